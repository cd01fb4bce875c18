// The whole program as a user starts it, measured from outside, each case beside its peer in
// the same run (peer_ms, ratio = ours / peer's):
// - opening a notebook of 32,000 short statements against opening an empty one: the program
//   started headless on an event script that only lets the loop turn, until it has quit. Also
//   the memory each statement costs (KB_per_statement: the difference of the two runs' peak
//   resident memory over 32,000).
// - start-up under a display (skipped without one; run under xvfb-run): from the start of the
//   process until its first window is on the screen (the splash), and until the notebook window
//   is, against a GTK 3 hello-world's window with a menu bar. The windows are found by their
//   titles, mapped and viewable, by polling the display. Each side runs once untimed first, and
//   the order of the runs in an iteration goes through every permutation (ratio_ours_first and
//   ratio_ours_last: the ratio over the iterations where ours ran before and after the
//   hello-world's, whose gap is what the order alone would do; ratio_median: the median of the
//   iterations' own ratios, which one slowed run does not move; cpu_ratio: the processor time
//   each took until its window showed, which the load of a shared machine moves far less).
// QUANTORA_BENCH_PROGRAM names another build of the program to measure in place of this one's;
// QUANTORA_BENCH_BEFORE names an earlier build whose start-up is timed in the same iterations
// (before_ratio: its time over the same hello-world's), for a before-and-after comparison
// under the same load.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "peer_ratio.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kStatements = 32000;

// A private home for the runs (recovery copies and preferences stay there) with the notebooks
// and the script; removed at exit.
struct Home {
  fs::path dir;
  Home() {
    char pattern[] = "/tmp/quantora-process-bench-XXXXXX";
    dir = mkdtemp(pattern);
    for (const char* sub : {"state", "data", "config", "notes"}) fs::create_directories(dir / sub);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // Each run stands alone: without a session bus no run hands its file to another one (or
    // to one just ended), for the program and the hello-world alike.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    Write("empty.vnb", 0);
    Write("statements.vnb", kStatements);
    std::ofstream(dir / "turn.qs") << "wait 5\n";
  }
  ~Home() { fs::remove_all(dir); }
  // A notebook declaring a, b, c and d, then n assumptions with a short equation, a rule in
  // every ten.
  void Write(const char* name, int32_t n) const {
    std::ofstream out(dir / "notes" / name);
    out << "~v300 200\n~w60 40 500 600 0 220 0 133 ";
    for (const char* v : {"a", "b", "c", "d"}) out << "~V?v0 (" << v << ")~p0\n0 ";
    for (int32_t i = 0; i < n; ++i) {
      if (i % 10 == 0) out << "~Hs(?x*0):(0)~p0\n0 ";
      else out << "~A(a_" << i << "+2*b^2=c/(d+1))~p0\n0 ";
    }
    out << "~A(?)~p0\n0 ~e\n";
  }
  std::string Note(const char* name) const { return (dir / "notes" / name).string(); }
  std::string Script() const { return (dir / "turn.qs").string(); }
};

std::string Program() {
  const char* other = std::getenv("QUANTORA_BENCH_PROGRAM");
  return other && *other ? other : QUANTORA_PROGRAM;
}

std::string EarlierProgram() {
  const char* before = std::getenv("QUANTORA_BENCH_BEFORE");
  return before && *before ? before : "";
}

Home& TheHome() {
  static Home home;
  return home;
}

pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program's trace goes nowhere.
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

struct Finished {
  double seconds = -1;
  long peakKB = 0;
  int status = -1;
};

Finished RunToEnd(const std::vector<std::string>& args) {
  auto start = Clock::now();
  pid_t pid = Spawn(args);
  Finished f;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &f.status, 0, &use) != pid) return f;
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.peakKB = use.ru_maxrss;
  return f;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether a window title is one of those looked for: the title itself, or a window of the
// program named by it ("empty.vnb — Quantora"); the title "Quantora" stands for the program's
// first window, whichever it is (the splash, or a document window drawn before the splash shows).
bool Matches(const char* name, const char* title) {
  static const std::string kOfProgram = " \u2014 Quantora";
  const std::string n = name;
  if (n == title) return true;
  const bool ours = n.size() > kOfProgram.size() && n.compare(n.size() - kOfProgram.size(), kOfProgram.size(), kOfProgram) == 0;
  if (!ours) return false;
  return std::strcmp(title, "Quantora") == 0 || n == std::string(title) + kOfProgram;
}

// A window's title as UTF-8: the toolkit's _NET_WM_NAME, else WM_NAME (which holds a title
// outside Latin-1, such as one with an em dash, only in another encoding).
std::string TitleOf(Display* d, Window w) {
  static const Atom kNetName = XInternAtom(d, "_NET_WM_NAME", False);
  static const Atom kUtf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, kNetName, 0, 1024, False, kUtf8, &type, &format, &count, &after, &data) == Success &&
      data && type == kUtf8 && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// Whether a viewable window titled title is among the windows below w, down to depth levels.
bool Shows(Display* d, Window w, const char* title, int depth) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
  bool found = false;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    const std::string name = TitleOf(d, children[i]);
    if (!name.empty()) found = Matches(name.c_str(), title);
    if (!found && depth > 1) found = Shows(d, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Seconds the process has run on a processor so far (its scheduler statistics), or 0.
double ProcessorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  return stat >> nanoseconds ? nanoseconds * 1e-9 : 0;
}

// Seconds from the start of the process until a window titled title is on the screen (the
// process is then ended), or -1 after 20 s. *cpu gets the processor time the process took by
// then: on a loaded machine it varies far less than the time on the clock.
double TimeToWindow(Display* d, const std::vector<std::string>& args, const char* title, double* cpu) {
  auto start = Clock::now();
  pid_t pid = Spawn(args);
  double seconds = -1;
  *cpu = 0;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 20) {
    if (Shows(d, DefaultRootWindow(d), title, 2)) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      *cpu = ProcessorSeconds(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The windows go with the process; the next run must not find them.
  while (Shows(d, DefaultRootWindow(d), title, 2)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return seconds;
}

void BM_OpenStatements(benchmark::State& state) {
  const Home& home = TheHome();
  PeerRatio ratio;
  long full = 0, empty = 0;
  for (auto _ : state) {
    Finished ours = RunToEnd({Program(), "--headless", "--script", home.Script(), home.Note("statements.vnb")});
    Finished theirs = RunToEnd({Program(), "--headless", "--script", home.Script(), home.Note("empty.vnb")});
    if (ours.seconds < 0 || theirs.seconds < 0 || ours.status != 0 || theirs.status != 0) {
      state.SkipWithError("the program did not run to its end");
      break;
    }
    ratio.AddOurs(ours.seconds);
    ratio.AddPeer(theirs.seconds);
    full = ours.peakKB;
    empty = theirs.peakKB;
    ratio.Next(state);
  }
  ratio.Report(state);
  state.counters["KB_per_statement"] = static_cast<double>(full - empty) / kStatements;
}
BENCHMARK(BM_OpenStatements)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// state.range(0): 0 to the first window (the splash), 1 to the notebook window.
// The display stays open for the whole run: Xvfb resets itself when its last client goes, and a
// program started during the reset finds no display.
Display* TheDisplay() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

void BM_StartUp(benchmark::State& state) {
  Display* d = TheDisplay();
  if (!d) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  XSetErrorHandler(IgnoreXErrors);
  const Home& home = TheHome();
  const bool notebook = state.range(0) != 0;
  const std::string earlier = EarlierProgram();
  // Who runs: 0 this build, 1 the hello-world, 2 the earlier build (when one is named).
  enum { kOurs, kHello, kEarlier };
  // Processor seconds of each side over the iterations.
  double cpu[3] = {0, 0, 0};
  auto run = [&](int who) {
    double took = 0, seconds;
    if (who == kHello) {
      seconds = TimeToWindow(d, {QUANTORA_HELLO}, "Hello", &took);
    } else {
      const std::string& program = who == kOurs ? Program() : earlier;
      seconds = TimeToWindow(d, {program, "--gtk", home.Note("empty.vnb")}, notebook ? "empty.vnb" : "Quantora", &took);
    }
    cpu[who] += took;
    return seconds;
  };
  std::vector<int> order = {kOurs, kHello};
  if (!earlier.empty()) order.push_back(kEarlier);
  // A run finds the shared libraries, the font caches and the X server warmer after another
  // process used them, so the first run of all and a fixed order within an iteration would
  // favour one side: each runs once untimed first, and the order within an iteration goes
  // through every permutation in turn (the iteration count is a multiple of their number), so
  // each side comes first, in the middle and last equally often.
  for (int who : order)
    if (run(who) < 0) {
      state.SkipWithError("a window did not show");
      return;
    }
  std::fill(std::begin(cpu), std::end(cpu), 0.0);
  PeerRatio ratio;
  double before = 0, peer = 0;
  // Our time over the hello-world's, apart for the iterations where ours ran before it and after
  // it: how far apart they are shows what the order alone does to one iteration's figure.
  double oursFirst[2] = {0, 0}, oursLast[2] = {0, 0};
  // Each iteration's own ratio: their median stands firm against a run slowed by another
  // process on a shared machine, which moves the ratio of the sums.
  std::vector<double> ratios;
  for (auto _ : state) {
    double seconds[3] = {0, 0, 0};
    for (int who : order) seconds[who] = run(who);
    const bool ourFirst = std::find(order.begin(), order.end(), kOurs) < std::find(order.begin(), order.end(), kHello);
    std::next_permutation(order.begin(), order.end());
    if (seconds[kOurs] < 0 || seconds[kHello] < 0 || seconds[kEarlier] < 0) {
      state.SkipWithError("a window did not show");
      break;
    }
    ratio.AddOurs(seconds[kOurs]);
    ratio.AddPeer(seconds[kHello]);
    ratio.Next(state);
    ratios.push_back(seconds[kOurs] / seconds[kHello]);
    double* side = ourFirst ? oursFirst : oursLast;
    side[0] += seconds[kOurs];
    side[1] += seconds[kHello];
    before += seconds[kEarlier];
    peer += seconds[kHello];
  }
  ratio.Report(state);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["ratio_median"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  }
  if (oursFirst[1] > 0) state.counters["ratio_ours_first"] = oursFirst[0] / oursFirst[1];
  if (oursLast[1] > 0) state.counters["ratio_ours_last"] = oursLast[0] / oursLast[1];
  if (!earlier.empty() && peer > 0) state.counters["before_ratio"] = before / peer;
  // The processor time each side took until its window showed, over the hello-world's.
  if (cpu[kHello] > 0) {
    state.counters["cpu_ratio"] = cpu[kOurs] / cpu[kHello];
    if (!earlier.empty()) state.counters["before_cpu_ratio"] = cpu[kEarlier] / cpu[kHello];
  }
  state.SetLabel(notebook ? "to the notebook window" : "to the first window");
}
// 12 iterations: a multiple of the 2 orders of two programs and of the 6 of three.
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
