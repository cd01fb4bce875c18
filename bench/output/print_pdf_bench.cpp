// Printing a notebook of about 50 pages to PDF beside groff setting the same text and
// equations (ms macros and eqn) to PDF and to PostScript, in the same run. Each is a whole
// process (the program on an event script that prints, groff on its input) measured by the CPU
// time its children used; the program's start-up and reading of the notebook, measured by the
// same script without the print, is taken off its time. Counters: the PDF's pages and bytes, and
// the ratios of the print's CPU time to groff's PDF and PostScript.
//   print_pdf_bench [--benchmark_...]   (the program is the quantora beside this binary)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSections = 152;  // 8 statements and a comment of four lines each: about 50 pages

fs::path Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("quantora-print-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "quantora").string(); }

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The notebook: the head of a notebook with a page header, then sections of a comment and eight
// statements.
std::string Notebook() {
  std::ostringstream nb;
  nb << "~v300 200\n~w60 40 500 600 1136 1122 0 0 ~f? 14 12 10\n"
        "? 3 1 1 1 ? ? ? \"Times\" ? ? ? 1 ? 1 1\n\"Times\" 12 ? ? 15 0 c n 100 0 0 0 k 468\n"
        "\"Page ?p of ?n\"\n? 1 26177 26178 26115 26178 1 1 1 1 0 0\n8405120 0 -1 0 0 -1 -1 -1 -1 -1 1\n"
        "1 0 0 2 1 0 0 0 0 0 0 0 ? ? ? ? ? ? ? \n"
        "~V?v0 (c)~p0\n1 ~V?v0 (b)~p0\n1 ~V?v0 (a)~p0\n";
  for (int s = 1; s <= kSections; ++s) {
    nb << "0 ~Q\n]|Expr|[#b @`b___})b!.# b'4\" *~: ;bP8&c55*Section 1,N This comment|\n"
          "  | explains the statements that follow it in some detail,L so that|\n"
          "  | it wraps over several lines of text on the printed page and |\n"
          "  |may be split between two pages when it does not fit,N|\n"
          "  |}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[~p0\n";
    for (int k = 0; k < 8; ++k) nb << "0 ~A(a*" << k << "+b*" << k << "=c*" << s << ")~p0\n";
  }
  nb << "0 ~e\n";
  return nb.str();
}

// The same text for groff: a header with the page number, a paragraph and eight displayed
// equations a section.
std::string Roff() {
  std::ostringstream r;
  r << ".ds CH Page % of notebook.vnb\n.EQ\ndelim off\n.EN\n";
  for (int s = 1; s <= kSections; ++s) {
    r << ".PP\nSection 1. This comment explains the statements that follow it in some detail, so that it "
         "wraps over several lines of text on the printed page and may be split between two pages when it "
         "does not fit.\n";
    for (int k = 0; k < 8; ++k) r << ".EQ L\na cdot " << k << " + b cdot " << k << " = c cdot " << s << "\n.EN\n";
  }
  return r.str();
}

// Runs a shell command; the CPU seconds (user and system) its processes used.
double ChildSeconds(const std::string& command) {
  struct rusage before {}, after {};
  getrusage(RUSAGE_CHILDREN, &before);
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  getrusage(RUSAGE_CHILDREN, &after);
  auto seconds = [](const struct rusage& u) {
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  return seconds(after) - seconds(before);
}

// The command in the bench's folder with a private home; its output goes to `out` (a file in
// the folder, or nowhere) and its messages nowhere.
std::string Quiet(const std::string& command, const std::string& out = "/dev/null") {
  const fs::path d = Folder();
  return "cd '" + d.string() + "' && HOME='" + d.string() + "' XDG_STATE_HOME='" + d.string() +
         "/state' XDG_CONFIG_HOME='" + d.string() + "/config' XDG_DATA_HOME='" + d.string() + "/data' " + command +
         " >'" + out + "' 2>/dev/null";
}

double ProgramSeconds(bool print) {
  const fs::path d = Folder();
  Write(d / "notebook.vnb", Notebook());
  Write(d / "print.qs", std::string("expect-window \"notebook.vnb\"\n") +
                            (print ? "choose-file " + (d / "out.pdf").string() + "\nmenu 129 13\n" : "") +
                            "expect-no-dialog\n");
  return ChildSeconds(Quiet("'" + Program() + "' --headless --script print.qs notebook.vnb"));
}

double GroffSeconds(const char* device, const char* out) {
  Write(Folder() / "notebook.ms", Roff());
  return ChildSeconds(Quiet(std::string("groff -e -ms -T") + device + " notebook.ms", out));
}

int32_t PdfPages(const fs::path& pdf) {
  FILE* p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
  int32_t pages = 0;
  char line[256];
  while (p && std::fgets(line, sizeof line, p))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  if (p) pclose(p);
  return pages;
}

// One round: the print (less start-up and reading), groff to PDF, groff to PostScript.
void PrintFiftyPagesBesideGroff(benchmark::State& state) {
  double print = 0, groffPdf = 0, groffPs = 0;
  for (auto _ : state) {
    const double whole = ProgramSeconds(true);
    const double startup = ProgramSeconds(false);
    print += whole - startup;
    groffPdf += GroffSeconds("pdf", "groff.pdf");
    groffPs += GroffSeconds("ps", "groff.ps");
    state.SetIterationTime(whole - startup);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["print_cpu_s"] = print / n;
  state.counters["groff_pdf_cpu_s"] = groffPdf / n;
  state.counters["groff_ps_cpu_s"] = groffPs / n;
  state.counters["ratio_to_groff_pdf"] = print / groffPdf;
  state.counters["ratio_to_groff_ps"] = print / groffPs;
  state.counters["pdf_pages"] = PdfPages(Folder() / "out.pdf");
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(Folder() / "out.pdf"));
  state.counters["groff_pdf_pages"] = PdfPages(Folder() / "groff.pdf");
  state.counters["groff_pdf_bytes"] = static_cast<double>(fs::file_size(Folder() / "groff.pdf"));
  fs::remove_all(Folder());
}
BENCHMARK(PrintFiftyPagesBesideGroff)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
