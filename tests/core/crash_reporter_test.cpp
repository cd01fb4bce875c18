// The crash reporter: the page text, page generation, and real crashes in child processes
// whose crash page is made by this test program started again in crash-page mode.
#include "core/crash_reporter.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/assertion_log.h"
#include "core/program_folders.h"
#include "file_test_support.h"

using filetest::ScopedEnv;
using filetest::TempDir;
namespace fs = std::filesystem;

// The crash handler starts this program again to make the page: answer that mode first.
int main(int argc, char** argv) {
  // This must run before GoogleTest sees the arguments. Otherwise the process started to make a
  // page would run the whole test suite, crash tests included.
  if (int exitCode; oRunCrashPageMode(argc, argv, exitCode)) return exitCode;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {
// Returns the full paths of the entries in folder whose names have both the prefix and the suffix.
// The size test comes before the subtraction, which would wrap around for a name shorter than the
// suffix.
std::vector<std::string> filesLike(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix) {
  std::vector<std::string> out;
  for (const std::string& n : filetest::listFolder(folder))
    if (n.rfind(prefix, 0) == 0 && n.size() >= suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(folder + "/" + n);
  return out;
}
}  // namespace

TEST(CrashPage, PlaceholdersAreFilledAndEscaped) {
  CrashReporter r;
  r.productVersion = "Quantora 1.0, build 1";
  r.platformInfo = "System: \"Linux\"";
  r.crashReport = "$loggedInfo$ must not expand again";
  r.loggedInfo = "Assertion failure (<b> & c) on (a/b:12)\n";
  r.dumpfileInfo = "<i>raw</i>";
  r.pageTemplate = oFilename("/opt/quantora/share/quantora/CrashPage", "crash.html");
  // Filling is a single pass: the $loggedInfo$ that arrives inside the crashReport value stays as
  // text, while the template's own two are both filled. Angle brackets and quotes are escaped but
  // & is not, dumpfileInfo goes in as raw HTML, and an unknown key is left standing.
  std::string page = r.FillCrashPage(
      "<head><!-- BASE --></head>[$productVersion$][$platformInfo$][$crashReport$]"
      "[$loggedInfo$][$loggedInfo$][$dumpfileInfo$][$unknown$]");
  EXPECT_EQ(page,
            "<head><base href=\"file:///opt/quantora/share/quantora/CrashPage/crash.html\"/></head>"
            "[Quantora 1.0, build 1][System: &quot;Linux&quot;][$loggedInfo$ must not expand again]"
            "[Assertion failure (&lt;b&gt; & c) on (a/b:12)\n]"
            "[Assertion failure (&lt;b&gt; & c) on (a/b:12)\n][<i>raw</i>][$unknown$]");
  r.dumpfileInfo.clear();
  EXPECT_EQ(r.FillCrashPage("$dumpfileInfo$"), "");
}

TEST(CrashPage, GeneratedInTheStateFolderOnlyFromAReadableTemplate) {
  TempDir dir;
  // Pages go below XDG_STATE_HOME, so this keeps them inside the temporary folder.
  ScopedEnv state("XDG_STATE_HOME", dir / "state");
  fs::create_directories(dir / "CrashPage");
  filetest::writeFile(dir / "CrashPage/crash.html", "<p>$productVersion$</p>");
  CrashReporter r;
  r.productVersion = "Q <1>";
  r.pageTemplate = oFilename(dir / "CrashPage", "crash.html");
  ASSERT_EQ(r.GenerateCrashReport(), 1);
  std::vector<std::string> pages = filesLike(dir / "state/Quantora", "KZCrashReport-", ".html");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(r.report.fullPath(), pages[0]);
  EXPECT_EQ(filetest::readFile(pages[0]), "<p>Q &lt;1&gt;</p>");

  // A template that can't be read gives -1 and makes no page, so the count below still finds just
  // the first one.
  r.pageTemplate = oFilename(dir / "CrashPage", "missing.html");
  EXPECT_EQ(r.GenerateCrashReport(), -1);
  EXPECT_EQ(filesLike(dir / "state/Quantora", "KZCrashReport-", ".html").size(), 1u);
}

TEST(CrashPage, ShippedTemplateHoldsEveryPlaceholder) {
  std::string text = filetest::readFile(oShippedDataFolder() + "/CrashPage/crash.html");
  for (const char* key : {"$productVersion$", "$platformInfo$", "$crashReport$", "$loggedInfo$",
                          "$dumpfileInfo$", "<!-- BASE -->"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}

TEST(CrashReporter, PlatformAndCommands) {
  std::string info = oDescribePlatform();
  EXPECT_EQ(info.rfind("System: Linux ", 0), 0u) << info;
  // With true, the line feeds are dropped inside the output as well as at its end; with false, the
  // output comes back unchanged.
  EXPECT_EQ(cmd2str("printf 'a\\nb\\n'", true), "ab");
  EXPECT_EQ(cmd2str("printf 'a\\nb\\n'", false), "a\nb\n");
}

namespace {
// The pointer itself is volatile, so the compiler must load it at run time and can't reason from
// its null value.
int* volatile gNowhere = nullptr;

// Without instrumentation the write reaches the processor and raises a real SIGSEGV, rather than
// ending in a sanitizer's own report.
__attribute__((no_sanitize("address", "undefined"))) void writeThroughNull() { *gNowhere = 1; }

// What one crashed child left behind: its raw waitpid status, the report files and pages in its
// state folder, and the arguments given to the fake xdg-open.
struct CrashRun {
  int status = 0;
  std::vector<std::string> crashFiles;
  std::vector<std::string> pages;
  std::vector<std::string> opened;
};

// Runs action in a child that has the crash reporter installed (the sanitizers' own signal
// handling off), then waits for the child and for every process it left behind.
CrashRun crashChild(const TempDir& dir, const std::function<void()>& action, bool withTemplate) {
  // Orphans of the crashed child (the page maker) come to this process, so they can be waited
  // for instead of slept on.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  filetest::makeFakeXdgOpen(dir);
  fs::create_directories(dir / "empty-share");
  pid_t child = fork();
  if (child == 0) {
    // The child inherits signal handlers through fork. They are reset before the reporter is
    // created, because doing it afterwards would remove the reporter's handlers too.
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(s, SIG_DFL);
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // The environment is changed in the child only, so the parent's state folder and PATH stay as
    // they were. The bin folder goes first in PATH to have the fake xdg-open found before a real
    // one.
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    setenv("PATH", (dir / "bin:" + std::string(getenv("PATH") ? getenv("PATH") : "")).c_str(), 1);
    // The empty folder has no CrashPage/crash.html, which is how the missing template is staged.
    if (!withTemplate) oSetShippedDataFolder(dir / "empty-share");
    // Lines inherited from the parent are cleared first, then one known assertion is logged for
    // the tests to look for in the report and the page.
    oResetAssertionLog();
    _oAssertionFailure("a/b", 12, "x > 0");
    auto* reporter = new mCrashReporter;
    reporter->setProductVersion("Quantora 9.9, build 42");
    action();
    // An exit code instead of a signal makes the callers' WIFSIGNALED check fail. _exit also skips
    // the exit handlers copied from the parent.
    _exit(99);  // not reached: the action crashes
  }
  CrashRun run;
  // The child is waited for by its pid first, to keep its status apart from those of the orphans.
  waitpid(child, &run.status, 0);
  int ignored;
  // wait fails once no children are left, so the page maker has finished before the folders are
  // read below.
  while (wait(&ignored) > 0) {
  }
  run.crashFiles = filesLike(dir / "state/Quantora", "KZError-", ".cr");
  run.pages = filesLike(dir / "state/Quantora", "KZCrashReport-", ".html");
  run.opened = filetest::fakeXdgOpenArguments(dir);
  return run;
}
}  // namespace

TEST(CrashReporter, FatalSignalsLeaveAReportAndAPage) {
  struct Case {
    const char* what;
    std::function<void()> action;
    int signal;
    const char* header;
  } cases[] = {
      {"null write", writeThroughNull, SIGSEGV, "Fatal Error: Segment Violation:\n"},
      {"abort", [] { abort(); }, SIGABRT, "Program Terminating.\n"},
      {"SIGFPE", [] { raise(SIGFPE); }, SIGFPE, "Signal Intercepted: 8\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CrashRun run = crashChild(dir, c.action, true);
    // The child must die of the signal itself, so the handler may not turn the crash into a normal
    // exit.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << c.what;
    EXPECT_EQ(WTERMSIG(run.status), c.signal) << c.what;
    ASSERT_EQ(run.crashFiles.size(), 1u) << c.what;
    std::string report = filetest::readFile(run.crashFiles[0]);
    EXPECT_EQ(report.rfind(c.header, 0), 0u) << c.what;
    EXPECT_NE(report.find("]\n"), std::string::npos) << c.what << ": a frame line";
    // The report file holds the assertion as plain text; the page below holds the same line with >
    // escaped.
    EXPECT_NE(report.find("Assertion failure (x > 0) on (a/b:12)"), std::string::npos) << c.what;

    ASSERT_EQ(run.pages.size(), 1u) << c.what;
    // The page is opened once, with its path as the sole argument.
    EXPECT_EQ(run.opened, (std::vector<std::string>{run.pages[0]})) << c.what;
    std::string page = filetest::readFile(run.pages[0]);
    EXPECT_NE(page.find("Quantora 9.9, build 42"), std::string::npos) << c.what;
    EXPECT_NE(page.find("System: Linux"), std::string::npos) << c.what;
    EXPECT_NE(page.find("Assertion failure (x &gt; 0) on (a/b:12)"), std::string::npos) << c.what;
    EXPECT_NE(page.find(c.header), std::string::npos) << c.what;
  }
}

TEST(CrashReporter, NoTemplateMeansNoPageButTheSignalStillEndsTheProgram) {
  TempDir dir;
  CrashRun run = crashChild(dir, [] { raise(SIGBUS); }, false);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGBUS);
  // The report file doesn't depend on the template; just the page and its opening are skipped.
  EXPECT_EQ(run.crashFiles.size(), 1u);
  EXPECT_TRUE(run.pages.empty());
  EXPECT_TRUE(run.opened.empty());
}

TEST(CrashReporter, HangupIsNotACrash) {
  TempDir dir;
  // The template is available here, so the empty results come from the signal and not from a
  // missing page source.
  CrashRun run = crashChild(dir, [] { raise(SIGHUP); }, true);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGHUP);
  EXPECT_TRUE(run.crashFiles.empty());
  EXPECT_TRUE(run.opened.empty());
}
