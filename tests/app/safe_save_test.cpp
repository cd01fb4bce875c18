// Safe save on the program's own start-up when the disk refuses one of its last steps: the
// temporary file's fsync, its close, or the rename over the notebook fails once. Save must say
// so, leave the old file as it was with no temporary beside it, and keep the notebook unsaved,
// so that closing it still asks and a second Save writes it. The system calls are replaced in
// this test program (its own definitions come before the C library's for every caller) and
// fail only for files in the test's folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "picture_support.h"
#include "platform/startup.h"

namespace {

enum class Step { kNone, kFsync, kClose, kRename };

// What fails, for which folder, and what the steps on the files of that folder were.
struct Faults {
  std::string folder;
  Step failing = Step::kNone;
  int32_t failures = 0;  // how many times the failing step failed
  std::vector<std::string> steps;
  std::string synced;  // the file fsync was last asked for: the one a save writes
  // The folder as the next save after the failure found it at its first step (the fsync of what
  // it wrote): its files but that one, and the target's bytes.
  bool seenAfter = false;
  std::set<std::string> filesAfter;
  std::string targetAfter;
} faults;

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool Watched(const std::string& path) {
  return !faults.folder.empty() && path.compare(0, faults.folder.size() + 1, faults.folder + "/") == 0;
}

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Records the step on path (the file written, or the target of a rename); true when it is to
// fail now (once per run).
bool Fails(Step step, const char* name, const std::string& path) {
  if (step == Step::kFsync && faults.failures > 0 && !faults.seenAfter) {
    faults.seenAfter = true;
    const std::string own = std::filesystem::path(path).filename().string();
    for (const auto& e : std::filesystem::directory_iterator(faults.folder))
      if (e.path().filename().string() != own) faults.filesAfter.insert(e.path().filename().string());
    faults.targetAfter = Text(faults.folder + "/old.vnb");
  }
  faults.steps.push_back(name);
  if (faults.failing != step || faults.failures > 0) return false;
  ++faults.failures;
  return true;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  const std::string path = PathOf(fd);
  if (Watched(path)) faults.synced = path;
  if (Watched(path) && Fails(Step::kFsync, "fsync", path)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" int fclose(FILE* file) {
  static const auto real = Next<int (*)(FILE*)>("fclose");
  const int fd = file ? fileno(file) : -1;
  // Only the close of the file a save wrote (others open the notebook, to hold it, say).
  const std::string path = fd >= 0 ? PathOf(fd) : std::string();
  if (Watched(path) && path == faults.synced && Fails(Step::kClose, "close", path)) {
    real(file);
    errno = ENOSPC;
    return EOF;
  }
  return real(file);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  if (Watched(to) && Fails(Step::kRename, "rename", from)) {
    errno = EXDEV;
    return -1;
  }
  return real(from, to);
}

namespace {

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class SafeSave : public LoopTest {
 protected:
  void TearDown() override {
    faults = Faults{};
    LoopTest::TearDown();
  }
  // The program, wired as main wires it, opening path and running the script.
  int32_t Run(const std::string& dir, const std::string& lines, const std::string& path) {
    const std::string script = dir + "/script.qs";
    WriteFileBytes(script, reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    InstallProgram();
    char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
    std::string scriptPath = script, notebook = path;
    char* argv[] = {prog, headless, scriptFlag, scriptPath.data(), notebook.data(), nullptr};
    mResetMemory();
    return oRunProgram(5, argv);
  }
};

// Each failing step in turn: the error is shown, the old notebook stays byte for byte with no
// temporary left, and the notebook is still unsaved: closing it asks, and Save from that
// question writes it whole.
TEST_F(SafeSave, AFailingFsyncCloseOrRenameKeepsTheOldFile) {
  const struct {
    Step step;
    const char* name;
    int code;
  } cases[] = {{Step::kFsync, "fsync", EIO}, {Step::kClose, "close", ENOSPC}, {Step::kRename, "rename", EXDEV}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string run = ScratchFolder(std::string("safe_save_") + c.name);
    const std::string dir = run + "/notebooks";
    std::filesystem::create_directory(dir);
    const std::string old = "~v300 200\n~w60 40 500 600 0 220 0 133 ~A(x=1)~p0\n0 ~e\n";
    const std::string path = dir + "/old.vnb";
    WriteFileBytes(path, reinterpret_cast<const uint8_t*>(old.data()), old.size());
    faults = Faults{};
    faults.folder = dir;
    faults.failing = c.step;
    ASSERT_EQ(Run(run,
                  "wait 5\n"
                  "menu 145 1\n"
                  "type \"y=2\"\n"
                  "menu 129 7\n"
                  "expect-log \"dialog 803 " + std::to_string(c.code) + " \"\n"
                  "wait 1\n"
                  "dialog-hit 1\n"
                  "menu 129 5\n"
                  "wait 2\n",
                  path),
              0);
    EXPECT_EQ(faults.failures, 1);
    // Between the two saves: the old notebook as it was, and nothing beside it.
    ASSERT_TRUE(faults.seenAfter);
    EXPECT_EQ(faults.targetAfter, old);
    EXPECT_EQ(faults.filesAfter, std::set<std::string>{"old.vnb"});
    // The second save, from the question, wrote the notebook with both statements, and its
    // steps came in the safe order: the data on disk before the rename.
    const std::string saved = Text(path);
    EXPECT_NE(saved.find("~A(x=1)"), std::string::npos) << saved;
    EXPECT_NE(saved.find("~A(y=2)"), std::string::npos) << saved;
    EXPECT_EQ(Files(dir), std::set<std::string>{"old.vnb"});
    ASSERT_GE(faults.steps.size(), 3u);
    const std::vector<std::string> last(faults.steps.end() - 3, faults.steps.end());
    EXPECT_EQ(last, (std::vector<std::string>{"fsync", "close", "rename"}));
  }
}

}  // namespace
