// Printing a notebook of about 50 pages to PDF beside groff setting the same text and
// equations (ms macros and eqn) to PDF and to PostScript, in the same run: once text and
// equations only, once with a 2-D graph and a 3-D surface in every section (groff drawing the
// same number of curve points and of filled, framed surface panes). Each is a whole
// process (the program on an event script that prints, groff on its input) measured by the CPU
// time its children used; the program's start-up and reading of the notebook, measured by the
// same script without the print, is taken off its time. Counters: the PDF's pages and bytes, and
// the ratios of the print's CPU time to groff's PDF and PostScript.
// The graphs' case also counts the PDF's bytes against groff's and the bytes per 3-D surface.
//   bench/output/setup                     (once: installs groff and poppler's pdfinfo)
//   print_pdf_bench [--benchmark_...]   (the program is the quantora beside this binary)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSections = 152;  // 8 statements and a comment of four lines each: about 50 pages
// With a 2-D graph (160 points high) and a 3-D surface (320 points) a section fills about a page
// and a third.
constexpr int kGraphSections = 40;
constexpr int kSurfaceGrid = 16;    // panes each way of the surface's default resolution
constexpr int kCurvePoints = 200;   // points of groff's curve

// The bench's folder, made again after a case removed it.
fs::path Folder() {
  static const fs::path dir = fs::temp_directory_path() / ("quantora-print-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

std::string Program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "quantora").string(); }

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The notebook: the head of a notebook with a page header, then sections of a comment and eight
// statements; with graphs, each section also holds a graph of a sine and a 3-D surface (their
// declarations above the sections).
std::string Notebook(bool graphs) {
  std::ostringstream nb;
  nb << "~v300 200\n~w60 40 500 600 1136 1122 0 0 ~f? 14 12 10\n"
        "? 3 1 1 1 ? ? ? \"Times\" ? ? ? 1 ? 1 1\n\"Times\" 12 ? ? 15 0 c n 100 0 0 0 k 468\n"
        "\"Page ?p of ?n\"\n? 1 26177 26178 26115 26178 1 1 1 1 0 0\n8405120 0 -1 0 0 -1 -1 -1 -1 -1 1\n"
        "1 0 0 2 1 0 0 0 0 0 0 0 ? ? ? ? ? ? ? \n"
        "~V?v0 (c)~p0\n1 ~V?v0 (b)~p0\n1 ~V?v0 (a)~p0\n";
  if (graphs)
    nb << "1 ~V?v0 (y)~p0\n1 ~V?v0 (x)~p0\n1 ~V?v0 (u)~p0\n1 ~V?v0 (w)~p0\n1 ~V?f256 (sin)~p0\n"
          "1 ~V?c1 ('p)~p0\n";
  for (int s = 1; s <= (graphs ? kGraphSections : kSections); ++s) {
    nb << "0 ~Q\n]|Expr|[#b @`b___})b!.# b'4\" *~: ;bP8&c55*Section 1,N This comment|\n"
          "  | explains the statements that follow it in some detail,L so that|\n"
          "  | it wraps over several lines of text on the printed page and |\n"
          "  |may be split between two pages when it does not fit,N|\n"
          "  |}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[~p0\n";
    for (int k = 0; k < 8; ++k) nb << "0 ~A(a*" << k << "+b*" << k << "=c*" << s << ")~p0\n";
    if (!graphs) continue;
    nb << "0 ~G1 1 160 352\n0 1 5 4 10\n(0...2*'p):(-2...2):(~\n ?=0...2*'p):('p/5):(10)~L1 16711680 ? "
          "(x,sin(x)):(~\n x=0...2*'p)~p0\n0 ~X1 0 (x,0):(x=0...2*'p):(x)~p0\n"
          "0 ~X1 0 (0,y):(y=-2...2):(y)~p0\n0 ~t~p0\n";
    nb << "0 ~Z1 1 320 320 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n"
          "-0.41829 0.90257 -0.10198\n1 7 4 4 10 0 0 ? ?\n(~\n -1...1):(-1...1):(-1...1):(?=0...2*'p):"
          "('p/5):(~\n 10)~D2 4 3 1 ? ? (u,w,u*w):(u=-1...1):(w=-1...~\n 1):(u*w=-1...1)~p0\n"
          "0 ~X1 0 (~\n x,-1,-1):(x=-1...1):(x)~p0\n0 ~X1 0 (~\n -1,x,-1):(x=-1...1):(x)~p0\n0 ~t~p0\n";
  }
  nb << "0 ~e\n";
  return nb.str();
}

// groff's drawing of the same graphs: a framed curve of a sine, and a surface of framed panes
// each filled with a colour of its own, projected as the program's default view turns it; every
// pane drawn where it is (\\Z keeps the place), so the page's text flows on below.
std::string RoffGraphs() {
  std::ostringstream r;
  r << ".nf\n\\Z'\\D'p 4.8i 0 0 2i -4.8i 0''\\Z'\\v'1i'";
  for (int i = 1; i < kCurvePoints; ++i) {
    const double x0 = 6.283185 * (i - 1) / (kCurvePoints - 1), x1 = 6.283185 * i / (kCurvePoints - 1);
    r << "\\D'l " << 4.8 / (kCurvePoints - 1) << "i " << -0.5 * (std::sin(x1) - std::sin(x0)) << "i'";
  }
  r << "'\n.sp 2.2i\n";
  auto at = [](double u, double w, double* h, double* v) {
    const double z = u * w;
    *h = 2.2 + 1.6 * (0.90731 * u + 0.42048 * w);
    *v = 1.6 - 1.6 * (0.04288 * u - 0.09253 * w - 0.99478 * z) * 0.6;
  };
  for (int i = 0; i < kSurfaceGrid; ++i)
    for (int j = 0; j < kSurfaceGrid; ++j) {
      double h[4], v[4];
      const double u0 = -1 + 2.0 * i / kSurfaceGrid, u1 = -1 + 2.0 * (i + 1) / kSurfaceGrid;
      const double w0 = -1 + 2.0 * j / kSurfaceGrid, w1 = -1 + 2.0 * (j + 1) / kSurfaceGrid;
      at(u0, w0, &h[0], &v[0]);
      at(u1, w0, &h[1], &v[1]);
      at(u1, w1, &h[2], &v[2]);
      at(u0, w1, &h[3], &v[3]);
      std::ostringstream path;
      for (int k = 1; k < 4; ++k) path << ' ' << h[k] - h[k - 1] << "i " << v[k] - v[k - 1] << 'i';
      r << "\\Z'\\h'" << h[0] << "i'\\v'" << v[0] << "i'\\M[p" << i << '_' << j << "]\\D'P" << path.str()
        << "'\\D'p" << path.str() << "''\\c\n";
    }
  r << "\n.sp 3.4i\n.fi\n";
  return r.str();
}

// The same text for groff: a header with the page number, a paragraph and eight displayed
// equations a section, and with graphs the drawing of each section's graphs.
std::string Roff(bool graphs) {
  std::ostringstream r;
  r << ".ds CH Page % of notebook.vnb\n.EQ\ndelim off\n.EN\n";
  if (graphs)
    for (int i = 0; i < kSurfaceGrid; ++i)
      for (int j = 0; j < kSurfaceGrid; ++j)
        r << ".defcolor p" << i << '_' << j << " rgb " << (i + 1.0) / kSurfaceGrid << ' ' << (j + 1.0) / kSurfaceGrid
          << " 0.2\n";
  const std::string drawing = graphs ? RoffGraphs() : "";
  for (int s = 1; s <= (graphs ? kGraphSections : kSections); ++s) {
    r << ".PP\nSection 1. This comment explains the statements that follow it in some detail, so that it "
         "wraps over several lines of text on the printed page and may be split between two pages when it "
         "does not fit.\n";
    for (int k = 0; k < 8; ++k) r << ".EQ L\na cdot " << k << " + b cdot " << k << " = c cdot " << s << "\n.EN\n";
    r << drawing;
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

double ProgramSeconds(bool graphs, bool print) {
  const fs::path d = Folder();
  Write(d / "notebook.vnb", Notebook(graphs));
  Write(d / "print.qs", std::string("expect-window \"notebook.vnb\"\n") +
                            (print ? "choose-file " + (d / "out.pdf").string() + "\nmenu 129 13\n" : "") +
                            "expect-no-dialog\n");
  return ChildSeconds(Quiet("'" + Program() + "' --headless --script print.qs notebook.vnb"));
}

double GroffSeconds(bool graphs, const char* device, const char* out) {
  Write(Folder() / "notebook.ms", Roff(graphs));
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

// A notebook of the declarations and one 3-D surface printed alone: the PDF's bytes.
double SurfaceAloneBytes() {
  const fs::path d = Folder();
  std::string nb = Notebook(true);
  const size_t first = nb.find("0 ~Q\n"), surface = nb.find("0 ~Z1"), end = nb.find("~t~p0\n", surface) + 6;
  Write(d / "surface.vnb", nb.substr(0, first) + nb.substr(surface, end - surface) + "0 ~e\n");
  Write(d / "surface.qs", "expect-window \"surface.vnb\"\nchoose-file " + (d / "surface.pdf").string() +
                              "\nmenu 129 13\nexpect-no-dialog\n");
  ChildSeconds(Quiet("'" + Program() + "' --headless --script surface.qs surface.vnb"));
  return static_cast<double>(fs::file_size(d / "surface.pdf"));
}

// One round: the print (less start-up and reading), groff to PDF, groff to PostScript. Argument
// 1: every section with a 2-D graph and a 3-D surface.
void PrintFiftyPagesBesideGroff(benchmark::State& state) {
  const bool graphs = state.range(0) != 0;
  double print = 0, groffPdf = 0, groffPs = 0;
  for (auto _ : state) {
    const double whole = ProgramSeconds(graphs, true);
    const double startup = ProgramSeconds(graphs, false);
    print += whole - startup;
    groffPdf += GroffSeconds(graphs, "pdf", "groff.pdf");
    groffPs += GroffSeconds(graphs, "ps", "groff.ps");
    state.SetIterationTime(whole - startup);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["print_cpu_s"] = print / n;
  state.counters["groff_pdf_cpu_s"] = groffPdf / n;
  state.counters["groff_ps_cpu_s"] = groffPs / n;
  state.counters["ratio_to_groff_pdf"] = print / groffPdf;
  state.counters["ratio_to_groff_ps"] = print / groffPs;
  state.counters["pdf_pages"] = PdfPages(Folder() / "out.pdf");
  const double bytes = static_cast<double>(fs::file_size(Folder() / "out.pdf"));
  const double groffBytes = static_cast<double>(fs::file_size(Folder() / "groff.pdf"));
  state.counters["pdf_bytes"] = bytes;
  state.counters["groff_pdf_pages"] = PdfPages(Folder() / "groff.pdf");
  state.counters["groff_pdf_bytes"] = groffBytes;
  state.counters["bytes_ratio_to_groff"] = bytes / groffBytes;
  if (graphs) state.counters["surface_alone_pdf_bytes"] = SurfaceAloneBytes();
  fs::remove_all(Folder());
}
BENCHMARK(PrintFiftyPagesBesideGroff)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
