// The crash reporter.
#include "core/crash_reporter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "core/trace_log.h"

// The work is split between two processes. In the running program, the mCrashReporter constructor
// fills gPrepared and then installs _KZ_signalHandler, which writes the crash file from gPrepared,
// a fresh backtrace and the assertion log, then forks and executes the program again. In that
// second process oRunCrashPageMode splits the file with oReadCrashFile, fills the template and
// opens the page. The section markers tie the two together: setProductVersion writes them and
// oReadCrashFile looks for them in the same order, so a change to one must be made to the other.
extern char** environ;

mCrashReporter* g_CrashReporter = nullptr;

namespace {
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMaxFrames = 100;

// Markers between the parts of a crash file, so the page mode can take it apart.
constexpr const char* kProductMarker = "\n--- Product ---\n";
constexpr const char* kPlatformMarker = "\n--- Platform ---\n";
constexpr const char* kLogMarker = "\n--- Assertion log ---\n";

// What the handler uses, prepared while the program is sound. Fixed arrays: the handler runs
// with the program's state possibly damaged and must not allocate.
struct Prepared {
  struct sigaction old[kSignalCount];
  bool installed = false;
  char crashFolder[PATH_MAX] = {};
  char executable[PATH_MAX] = {};
  char pageTemplate[PATH_MAX] = {};
  char tail[8192] = {};  // product and platform parts of the crash file
  size_t tailLength = 0;
  uint32_t counter = 0;
};
Prepared gPrepared;
char gAltStack[64 * 1024];

// Cuts text that does not fit and terminates the result: with size 4, "abcdef" becomes "abc". size
// must be at least 1, since size - 1 would wrap around at 0.
void copyTo(char* out, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
  out[n] = 0;
}

// Async-signal-safe writing.
void put(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}
void put(int fd, const char* text) { put(fd, text, strlen(text)); }
// Digits are produced from the lowest up, so the buffer is filled from its end: 0x1f stores f, 1,
// x, 0 and reads "0x1f". The loop body runs before the test, so zero still gives "0x0".
void putHex(int fd, uintptr_t value) {
  char buf[2 + 2 * sizeof value];
  char* p = buf + sizeof buf;
  do {
    *--p = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value);
  *--p = 'x';
  *--p = '0';
  put(fd, p, static_cast<size_t>(buf + sizeof buf - p));
}
void putDecimal(int fd, uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 bytes are enough without a terminator; put gets
  // the length.
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  put(fd, p, static_cast<size_t>(buf + sizeof buf - p));
}

// Creates KZError-XXXXXX.cr in the crash folder exclusively; path receives its name.
int createCrashFile(char* path, size_t size) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  size_t folder = strlen(gPrepared.crashFolder);
  // The name needs 19 bytes after the folder: 9 for "/KZError-", 6 letters and 4 for ".cr" with
  // its terminator. An empty folder means that nothing was prepared, and the result is -1.
  if (folder == 0 || folder + 32 > size) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The counter goes up on each attempt, so a retry gets a new value even when the clock has not
    // moved.
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 20) ^
                   (static_cast<uint64_t>(++gPrepared.counter) * 0x9E3779B97F4A7C15ull);
    memcpy(path, gPrepared.crashFolder, folder);
    char* p = path + folder;
    memcpy(p, "/KZError-", 9);
    p += 9;
    // Takes six base-36 digits, lowest first: a mix of 37 gives "bbaaaa".
    for (int i = 0; i < 6; ++i) {
      *p++ = letters[mix % 36];
      mix /= 36;
    }
    memcpy(p, ".cr", 4);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a name already taken is worth another attempt. Any other error, such as a missing
    // folder, would meet the next name too, so it is returned at once as a negative descriptor.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes one line per frame. For a library loaded at 0x7000, a symbol at 0x7100 and a frame at
// 0x7123, the line is the file name, then "+0x123(symbol+0x23) [0x7123]". The offset from the load
// base stays meaningful when the next run loads the library elsewhere. Without a known symbol the
// part in parentheses is left out.
void writeFrames(int fd) {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  for (int i = 0; i < n; ++i) {
    auto address = reinterpret_cast<uintptr_t>(frames[i]);
    Dl_info info;
    if (dladdr(frames[i], &info) && info.dli_fname) {
      put(fd, info.dli_fname);
      put(fd, "+");
      putHex(fd, address - reinterpret_cast<uintptr_t>(info.dli_fbase));
      if (info.dli_sname) {
        put(fd, "(");
        put(fd, info.dli_sname);
        put(fd, "+");
        putHex(fd, address - reinterpret_cast<uintptr_t>(info.dli_saddr));
        put(fd, ")");
      }
    } else {
      put(fd, "--unknown--");
    }
    put(fd, " [");
    putHex(fd, address);
    put(fd, "]\n");
  }
}

// Clearing installed makes a second call do nothing, so the destructor does not put the old
// handlers back again once the handler has done so.
void restoreHandlers() {
  if (!gPrepared.installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrepared.old[i], nullptr);
  gPrepared.installed = false;
}

extern "C" void _KZ_signalHandler(int signal) {
  int savedErrno = errno;
  // Done before anything else, so that a further fatal signal raised while the report is written
  // goes to the previous handler instead of entering this one again.
  restoreHandlers();
  char path[PATH_MAX + 32];
  int fd = createCrashFile(path, sizeof path);
  // Without a crash file there is nothing to build a page from, so the report is skipped and the
  // signal still ends the program below.
  if (fd >= 0) {
    // Writes to the descriptor directly, past the stream's buffer and lock, which the crashed code
    // may have been holding.
    int traceFd = KZDebugStream ? fileno_unlocked(KZDebugStream) : 2;
    put(traceFd, "Crash report put in ");
    put(traceFd, path);
    put(traceFd, "\n");
    put(fd, oCrashHeader(signal));
    writeFrames(fd);
    // The tail ends with the log marker, so the log must follow it immediately.
    put(fd, gPrepared.tail, gPrepared.tailLength);
    size_t logLength;
    const char* log = oAssertionLogData(&logLength);
    put(fd, log, logLength);
    if (size_t dropped = oAssertionLinesDropped()) {
      put(fd, "(");
      putDecimal(fd, dropped);
      put(fd, " more assertion failures not logged)\n");
    }
    close(fd);
    // The page is made by a fresh copy of the program: nothing of this damaged process is
    // trusted beyond this point. The parent does not wait for it.
    if (gPrepared.executable[0]) {
      pid_t child = _Fork();
      if (child == 0) {
        // The signal being handled is blocked here, and a blocked mask survives both fork and
        // execve. Without this the new program would start with that signal blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        char option[64];
        copyTo(option, sizeof option, kCrashPageOption);
        char* argv[] = {gPrepared.executable, option, path, gPrepared.pageTemplate, nullptr};
        execve(gPrepared.executable, argv, environ);
        // Reached only when execve failed. The child must end here, without exit handlers, or it
        // would go on to raise the signal as a second copy of the crashed program.
        _exit(127);
      }
    }
  }
  errno = savedErrno;
  // Pending until the handler returns; the restored handler (normally the default) then ends
  // the program.
  raise(signal);
}

// ok tells only whether the file could be opened, so an empty file gives an empty string with ok
// true, while a missing one gives an empty string with ok false.
std::string readFile(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string escapeHTML(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}
}  // namespace

// Returns string literals only, so the handler can call it without any formatting.
const char* oCrashHeader(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "Fatal Error: Segment Violation:\n";
    case SIGABRT:
      return "Program Terminating.\n";
    case SIGBUS:
      return "Signal Intercepted: 7\n";
    case SIGILL:
      return "Signal Intercepted: 4\n";
    case SIGFPE:
      return "Signal Intercepted: 8\n";
    default:
      return "Signal Intercepted\n";
  }
}

std::string oDescribePlatform() {
  std::string info;
  struct utsname u;
  if (uname(&u) == 0)
    info += std::string("System: ") + u.sysname + " " + u.release + " " + u.version + " " +
            u.machine + "\n";
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    // /proc/cpuinfo repeats this line for each logical processor; the first is enough. When there
    // is none, the "Processor:" line is left out.
    if (line.compare(0, 10, "model name") != 0) continue;
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t start = line.find_first_not_of(" \t", colon + 1);
      info += "Processor: " + (start == std::string::npos ? "" : line.substr(start)) + "\n";
    }
    break;
  }
  std::ifstream mem("/proc/meminfo");
  while (std::getline(mem, line)) {
    if (line.compare(0, 9, "MemTotal:") != 0) continue;
    size_t start = line.find_first_not_of(" \t", 9);
    info += "Memory: " + (start == std::string::npos ? "" : line.substr(start)) + "\n";
    break;
  }
  return info;
}

std::string cmd2str(const char* command, bool stripNewlines) {
  std::string out;
  FILE* pipe = popen(command, "r");
  if (!pipe) return out;
  char line[512];
  // fgets takes at most 510 characters here, so a longer line arrives in pieces. Only the piece
  // that holds the line feed is shortened, and the pieces join up unchanged in out.
  while (fgets(line, sizeof line - 1, pipe)) {
    size_t n = strlen(line);
    if (stripNewlines && n > 0 && line[n - 1] == '\n') line[--n] = 0;
    out.append(line, n);
  }
  pclose(pipe);
  return out;
}

void CrashReporter::AttachCrashReportFile(const oFilename& name) {
  crashReport += readFile(name.fullPath());
}

// Walks the template once. For "a$crashReport$b" the "a" is copied, the key matches at position 1
// and its 13 characters are skipped, and copying resumes with "b" at 14. A key cut off by the end
// of the text does not match and is copied as it stands.
std::string CrashReporter::FillCrashPage(const std::string& text) const {
  struct Placeholder {
    const char* key;
    const std::string* value;
    bool escape;
  };
  const Placeholder placeholders[] = {
      {"$productVersion$", &productVersion, true}, {"$platformInfo$", &platformInfo, true},
      {"$crashReport$", &crashReport, true},       {"$loggedInfo$", &loggedInfo, true},
      {"$dumpfileInfo$", &dumpfileInfo, false},
  };
  // The base path is percent-encoded, so no character of it can end the attribute.
  const std::string base = "<base href=\"" + pageTemplate.getFileURL() + "\"/>";
  // One pass, going on after each inserted text, so a text that holds a placeholder is never
  // expanded again.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const Placeholder& p : placeholders) {
      size_t n = strlen(p.key);
      if (text.compare(i, n, p.key) == 0) {
        out += p.escape ? escapeHTML(*p.value) : *p.value;
        i += n;
        replaced = true;
        break;
      }
    }
    if (!replaced && text.compare(i, 13, "<!-- BASE -->") == 0) {
      out += base;
      i += 13;
      replaced = true;
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

int32_t CrashReporter::GenerateCrashReport() {
  oTrace("Bundle location is: %s", pageTemplate.folder().c_str());
  bool ok = false;
  std::string text = readFile(pageTemplate.fullPath(), &ok);
  // Checked before the page file is created, so a missing template leaves no empty page behind.
  if (!ok || pageTemplate.get_CFname().empty()) return -1;
  std::string folder = oStateFolderPath();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string name = folder + "/KZCrashReport-XXXXXX.html";
  // Replaces the X's inside name itself with the letters chosen; 5 is the length of the ".html"
  // that follows them. A folder that could not be created shows up here as a failure.
  int fd = mkostemps(name.data(), 5, O_CLOEXEC);
  if (fd < 0) return -1;
  std::string page = FillCrashPage(text);
  put(fd, page.data(), page.size());
  if (close(fd) != 0) return -1;
  size_t slash = name.rfind('/');
  // Set only at the end, so after a failure in a new reporter report keeps its empty name, which
  // SendCrashReport takes as nothing to open.
  report = oFilename(name.substr(0, slash), name.substr(slash + 1));
  return 1;
}

void CrashReporter::SendCrashReport() {
  if (!report.get_CFname().empty() && oEffects().openWithDesktop)
    oEffects().openWithDesktop(report.fullPath());
}

void oReadCrashFile(CrashReporter& reporter, const std::string& contents) {
  // Each search starts at the marker before it, and a missing marker passes npos down to log. One
  // test therefore covers all three, and a file without all the markers in order goes whole into
  // crashReport.
  size_t product = contents.find(kProductMarker);
  size_t platform = product == std::string::npos ? product : contents.find(kPlatformMarker, product);
  size_t log = platform == std::string::npos ? platform : contents.find(kLogMarker, platform);
  if (log == std::string::npos) {
    reporter.crashReport += contents;
    return;
  }
  reporter.crashReport += contents.substr(0, product);
  // p0 and p1 are the first characters after their markers. With a product marker at 1, which is
  // 17 long, p0 is 18; a platform marker at 19 then leaves one character of product text.
  size_t p0 = product + strlen(kProductMarker), p1 = platform + strlen(kPlatformMarker);
  reporter.productVersion = contents.substr(p0, platform - p0);
  reporter.platformInfo = contents.substr(p1, log - p1);
  reporter.loggedInfo = contents.substr(log + strlen(kLogMarker));
}

bool oRunCrashPageMode(int argc, char** argv, int& exitCode) {
  // The four arguments match the argv that the handler builds. For any other command line exitCode
  // is left untouched and the normal start goes on.
  if (argc != 4 || strcmp(argv[1], kCrashPageOption) != 0) return false;
  CrashReporter reporter;
  std::string templatePath = argv[3];
  size_t slash = templatePath.rfind('/');
  reporter.pageTemplate = slash == std::string::npos
                              ? oFilename("", templatePath)
                              : oFilename(templatePath.substr(0, slash), templatePath.substr(slash + 1));
  oReadCrashFile(reporter, readFile(argv[2]));
  exitCode = 1;
  if (reporter.GenerateCrashReport() == 1) {
    reporter.SendCrashReport();
    exitCode = 0;
  }
  return true;
}

mCrashReporter::mCrashReporter() {
  productVersion = oProductVersion.empty() ? "Quantora" : oProductVersion;
  platformInfo = oDescribePlatform();
  // A line for the trace log of a run that asked for one; the terminal of every start gets none.
  if (oTraceGoesToFile()) oTrace("HW info reported is: %s", platformInfo.c_str());
  pageTemplate = oFilename(oShippedDataFolder() + "/CrashPage", "crash.html");
  std::string folder = oStateFolderPath();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  copyTo(gPrepared.crashFolder, sizeof gPrepared.crashFolder, folder);
  copyTo(gPrepared.pageTemplate, sizeof gPrepared.pageTemplate, pageTemplate.fullPath());
  // readlink adds no terminator, hence the byte kept free and the zero written below. On failure
  // the path becomes empty, and the handler then starts no second process.
  ssize_t n = readlink("/proc/self/exe", gPrepared.executable, sizeof gPrepared.executable - 1);
  gPrepared.executable[n > 0 ? n : 0] = 0;
  // Builds the tail, so platformInfo must already be filled in.
  setProductVersion(productVersion);
  // The first backtrace loads the unwinder, which allocates: do it now, not in the handler.
  void* warmUp[4];
  backtrace(warmUp, 4);
  // Room to run the handler when the stack itself overflowed.
  stack_t current;
  // An alternate stack that someone else has set up is kept. The setting holds for the calling
  // thread only.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alt = {};
    alt.ss_sp = gAltStack;
    alt.ss_size = sizeof gAltStack;
    sigaltstack(&alt, nullptr);
  }
  struct sigaction action = {};
  action.sa_handler = _KZ_signalHandler;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Comes after all of gPrepared is filled, because a signal may arrive as soon as the first
  // handler is in place.
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &gPrepared.old[i]);
  gPrepared.installed = true;
  g_CrashReporter = this;
}

mCrashReporter::~mCrashReporter() {
  restoreHandlers();
  if (g_CrashReporter == this) g_CrashReporter = nullptr;
}

void mCrashReporter::setProductVersion(const std::string& text) {
  productVersion = text;
  std::string tail = kProductMarker + productVersion + kPlatformMarker + platformInfo + kLogMarker;
  copyTo(gPrepared.tail, sizeof gPrepared.tail, tail);
  // Measured on the copy, since the text may have been cut to fit.
  gPrepared.tailLength = strlen(gPrepared.tail);
}
