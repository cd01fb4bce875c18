// The starter-library download dialog on the headless host: from a file:// source through
// libcurl, and through a stand-in transfer where the network's behaviour is the point (no
// announced length, a failure). Nothing here reaches the network.
#include "app/starter_download.h"

#include <archive.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/dialog_start.h"
#include "app/download_libraries.h"
#include "app/starter_install.h"
#include "core/effects.h"
#include "core/filename.h"
#include "core/errors.h"
#include "core/program_folders.h"
#include "platform/dialog_engine.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "starter_test_env.h"

namespace {

namespace fs = std::filesystem;

// Entries whose data starts with "->" are symbolic links to the rest.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, path.c_str());
  for (const auto& [name, data] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_perm(e, 0644);
    if (data.rfind("->", 0) == 0) {
      archive_entry_set_filetype(e, AE_IFLNK);
      // The link's target goes into the header's symlink field and no data follows, so
      // "->/etc/passwd" becomes a link to /etc/passwd of size 0.
      archive_entry_set_symlink(e, data.substr(2).c_str());
      archive_entry_set_size(e, 0);
      archive_write_header(a, e);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      // The size has to stand in the entry before the header is written: libarchive takes the
      // entry's length from it and writes no data beyond it.
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
      archive_write_header(a, e);
      archive_write_data(a, data.data(), data.size());
    }
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory. Only after this is the file a complete archive
  // whose checksum can be taken.
  archive_write_close(a);
  archive_write_free(a);
}

// A transfer that hands out the bytes of a file a piece per step, announcing its length or not,
// and may fail half way.
class SteppedTransfer : public oStarterTransfer {
 public:
  // The whole source is read here, so rewriting the file later does not change a transfer already
  // made. A source that cannot be read leaves data_ empty: the first step() then reports Done, or
  // Failed when a failure was asked for.
  SteppedTransfer(std::string from, std::string to, bool announce, bool failHalfWay)
      : from_(std::move(from)), to_(std::move(to)), announce_(announce), fail_(failHalfWay) {
    std::ifstream in(from_, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), {});
  }
  State step() override {
    // A quarter of the data per step, rounded down, but at least one byte so that a tiny file
    // still moves on. 203 bytes give pieces of 50 and five steps: 50, 100, 150, 200, 203.
    const size_t piece = std::max<size_t>(1, data_.size() / 4);
    // The check comes before the next piece, so a failing transfer has already written part of the
    // file. With 200 bytes, two steps bring it to 100 and the third one fails.
    if (fail_ && sent_ >= data_.size() / 2) return State::Failed;
    sent_ = std::min(data_.size(), sent_ + piece);
    // Each step writes the file anew from its first byte. The temporary stream closes at the end
    // of the statement, so the bytes are on disk before the caller sees Running or Done.
    std::ofstream(to_, std::ios::binary) << data_.substr(0, sent_);
    return sent_ == data_.size() ? State::Done : State::Running;
  }
  int64_t received() const override { return static_cast<int64_t>(sent_); }
  // -1 stands for a length that was not announced, which is what keeps the dialog's bar
  // indeterminate.
  int64_t expected() const override { return announce_ ? static_cast<int64_t>(data_.size()) : -1; }
  std::string error() const override { return "The connection was reset."; }

 private:
  std::string from_, to_, data_;
  bool announce_, fail_;
  size_t sent_ = 0;
};

// Runs the modal dialog from a queue. A test first fills `steps`, then calls DoDownloadStarters(),
// which returns only when the dialog closes; meanwhile the engine's noEvent hook runs one step
// each time no event is waiting. The steps must therefore be queued before the call and normally
// end with hit(5), the Close button.
class StarterDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    host = OpenStarterTestEnv("download", dir);
    program = fs::path(dir) / "Quantora";
    fs::create_directories(program / "Starters");
    std::ofstream(program / "Starters" / "own.vnb") << "mine";
    source = fs::path(dir) / "server" / "starters";
    fs::create_directories(source);
    writeZip((source / "StartersFull.zip").string(), {{"Starters/new.vnb", "~v300 200\n"}});
    // Belongs to the archive just written; a test that writes the zip again needs a new checksum,
    // as the https test does.
    sum = oFileSHA256((source / "StartersFull.zip").string());
    oDialogEngineHooks().noEvent = [this] {
      ++turns;
      // Runs ahead of the turn's step and on turns without one, so a test can sample the dialog on
      // every idle turn.
      if (watch) watch();
      if (steps.empty()) {
        // With the queue empty the dialog may go on idling, but not for ever: once more than 200
        // turns have passed, oError(1) is called instead of letting the test hang. `turns` counts
        // across all dialogs of one test and is not set back between them.
        if (turns > 200) oError(1);
        return;
      }
      // The step is copied out and removed before it runs, because a step may put a new one at the
      // front, as downloadUntilEnded does. Removing it afterwards would take away the new one.
      auto step = steps.front();
      steps.pop_front();
      step();
    };
  }
  void TearDown() override {
    // Tests put lambdas here that may refer to their own locals, so the real maker has to be back
    // before the next test runs.
    StarterTransferMaker() = oNewCurlTransfer;
    oClearStarterTestSource();
    CloseStarterTestEnv(dir);
  }
  void hit(int16_t item) {
    steps.push_back([this, item] {
      oHostEvent e;
      e.kind = oHostEvent::DialogItem;
      e.key = static_cast<uint32_t>(item);
      // Looked up when the step runs, not when it is queued: at queueing time the dialog has not
      // been opened yet.
      e.window = mDialogWindow->id;
      e.when = host->tickCount();
      host->postEvent(e);
    });
  }
  // Idle turns with nothing to answer.
  void idle(int32_t n) {
    for (int32_t i = 0; i < n; ++i) steps.push_back([] {});
  }
  // Needs the open dialog, so it is called from within a step and the text is copied out before
  // Close.
  std::string statusText() const { return mTheDialog->Item(3)->text; }
  // Download, then idle turns until the status says how the transfer ended (or `seconds` pass),
  // then Close: the status text shown before Close. A real server answers in its own time, so
  // a fixed count of turns would be a guess that load can beat.
  std::string downloadUntilEnded(int32_t seconds) {
    std::string status;
    hit(4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The check puts a copy of itself back at the front of the queue, ahead of Close, until an
    // ending shows. Past the deadline it is not queued again, so Close follows and the caller gets
    // the last status seen. The references it holds stay valid because DoDownloadStarters()
    // returns before this function does.
    std::function<void()> check = [&] {
      status = statusText();
      for (const char* end : {"installed", "Failed", "checksum"})
        if (status.find(end) != std::string::npos) return;
      if (std::chrono::steady_clock::now() < deadline) steps.push_front(check);
    };
    steps.push_back(check);
    hit(5);
    DoDownloadStarters();
    return status;
  }
  // Download, n idle turns, Close: the status text shown before Close.
  std::string downloadFor(int32_t n) {
    std::string status;
    hit(4);
    // The turns must be enough for the transfer and the installation to finish, since Close
    // follows whatever the state is then.
    idle(n);
    steps.push_back([&] { status = statusText(); });
    hit(5);
    DoDownloadStarters();
    return status;
  }
  // What the program folder holds, but for the test's own folders.
  std::vector<std::string> programFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(program)) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order; sorting lets the result be compared with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
  void useStepped(bool announce, bool fail) {
    const std::string from = (source / "StartersFull.zip").string();
    // Everything is captured by value because the maker outlives this call. The address asked for
    // is ignored, so the test may name any https source while the bytes come from the local
    // archive.
    StarterTransferMaker() = [from, announce, fail](const std::string&, const std::string& to, bool) {
      return std::make_unique<SteppedTransfer>(from, to, announce, fail);
    };
  }

  oHeadlessHost* host = nullptr;
  std::string dir, sum;
  fs::path program, source;
  std::deque<std::function<void()>> steps;
  std::function<void()> watch;
  int32_t turns = 0;
};

TEST_F(StarterDownload, AsShippedTheLibraryIsNotAvailableAndNothingChanges) {
  std::string status;
  // Starts as true so that the test fails if the step below never runs.
  bool downloadEnabled = true;
  steps.push_back([&] {
    status = statusText();
    // A highlight of 255 marks a disabled item.
    downloadEnabled = mTheDialog->Item(4)->highlight != 255;
  });
  hit(4);  // a disabled Download does nothing
  idle(3);
  hit(5);
  DoDownloadStarters();
  EXPECT_NE(status.find("No starter library is set up"), std::string::npos) << status;
  EXPECT_FALSE(downloadEnabled);
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
}

TEST_F(StarterDownload, AGoodArchiveFromAFileSourceReplacesStarters) {
  // The source is the folder above "starters"; the path below it, starters/StartersFull.zip, is
  // not part of the address given here. Encoding keeps characters such as blanks from breaking the
  // URL.
  oSetStarterTestSource("file://" + oPercentEncodePath(dir + "/server"), sum);
  int32_t installed = 0;
  SetStarterInstalledHook([&] { ++installed; });
  const std::string status = downloadFor(20);
  // The hook refers to the local counter, so it is removed before that goes out of scope.
  SetStarterInstalledHook(nullptr);
  EXPECT_NE(status.find("installed"), std::string::npos) << status;
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters", "Starters-old"}));
  EXPECT_TRUE(fs::exists(program / "Starters" / "new.vnb"));
  EXPECT_TRUE(fs::exists(program / "Starters-old" / "own.vnb"));
}

TEST_F(StarterDownload, AChecksumMismatchChangesNothing) {
  // 64 hex digits, the length of a real SHA-256 digest, so the archive is refused for its content
  // and not for a malformed checksum.
  oSetStarterTestSource("file://" + oPercentEncodePath(dir + "/server"), std::string(64, 'a'));
  const std::string status = downloadFor(20);
  EXPECT_NE(status.find("checksum"), std::string::npos) << status;
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
  EXPECT_TRUE(fs::exists(program / "Starters" / "own.vnb"));
}

TEST_F(StarterDownload, OnlyHttpsAddressesAreFetched) {
  // Two schemes other than https, an https address without a host, and one with a blank in the
  // host.
  for (const char* base : {"http://example.org", "ftp://example.org", "https://", "https://a b"}) {
    SCOPED_TRACE(base);
    oSetStarterTestSource(base, sum);
    int32_t made = 0;
    // Returns no transfer at all: the address has to be refused before one is made, which the
    // count of 0 confirms.
    StarterTransferMaker() = [&](const std::string&, const std::string&, bool) {
      ++made;
      return std::unique_ptr<oStarterTransfer>();
    };
    std::string status;
    hit(4);
    steps.push_back([&] { status = statusText(); });
    hit(5);
    DoDownloadStarters();
    EXPECT_EQ(made, 0);
    EXPECT_NE(status.find("Invalid or unsupported URL"), std::string::npos) << status;
    EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
  }
}

TEST_F(StarterDownload, WithoutAnAnnouncedLengthTheBarStaysIndeterminateToTheEnd) {
  oSetStarterTestSource("https://example.org", sum);
  useStepped(false, false);
  // From the first indeterminate turn (the transfer started) on.
  std::vector<bool> determinate;
  watch = [&] {
    // Nothing is recorded until the bar first turns indeterminate; from then on every turn is, so
    // a later switch to determinate would appear as true.
    if (!determinate.empty() || !StarterDownloadBar().determinate)
      determinate.push_back(StarterDownloadBar().determinate);
  };
  hit(4);
  idle(10);
  hit(5);
  DoDownloadStarters();
  // Makes sure the loop below has turns to look at; over an empty list it would pass without
  // checking anything.
  ASSERT_GE(determinate.size(), 4u);
  for (bool d : determinate) EXPECT_FALSE(d);
  EXPECT_TRUE(fs::exists(program / "Starters" / "new.vnb"));
}

TEST_F(StarterDownload, WithAnAnnouncedLengthTheBarFollowsIt) {
  oSetStarterTestSource("https://example.org", sum);
  useStepped(true, false);
  std::vector<double> fractions;
  watch = [&] {
    if (StarterDownloadBar().determinate) fractions.push_back(StarterDownloadBar().fraction);
  };
  hit(4);
  idle(10);
  hit(5);
  DoDownloadStarters();
  ASSERT_FALSE(fractions.empty());
  // Equal neighbours are allowed, as several turns may pass at the same fraction, but the bar must
  // not go back.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(StarterDownload, AFailedOrClosedTransferLeavesEverythingAsItWas) {
  oSetStarterTestSource("https://example.org", sum);
  useStepped(true, true);  // fails half way
  const std::string status = downloadFor(10);
  EXPECT_NE(status.find("The connection was reset."), std::string::npos) << status;
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
  // Close in the middle: the partial archive goes.
  useStepped(true, false);
  hit(4);
  // A single idle turn between Download and Close, while the stepped transfer needs at least four
  // steps, so Close arrives with pieces still due.
  steps.push_back([] {});
  hit(5);
  DoDownloadStarters();
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
  EXPECT_TRUE(fs::exists(program / "Starters" / "own.vnb"));
}

// The transfer and archive libraries are loaded on first use: when either cannot be, the
// dialog says so in its status and the starters stay as they were.
TEST_F(StarterDownload, ALibraryThatCannotBeLoadedIsReportedAndNothingChanges) {
  // A copy, not a reference: the names behind DownloadLibraryNames() are overwritten in the loop,
  // and these are needed to put them back.
  const oDownloadLibraryNames shipped = DownloadLibraryNames();
  struct Restore {
    oDownloadLibraryNames names;
    // Puts the names back on every way out of the test, so later tests load the real libraries.
    ~Restore() { DownloadLibraryNames() = names; }
  } restore{shipped};
  const struct {
    const char* what;
    oDownloadLibraryNames names;
    const char* status;
  } cases[] = {
      {"transfer", {"libquantora-absent.so.4", shipped.archive}, "download library libquantora-absent.so.4 could not be loaded"},
      {"archive", {shipped.curl, "libquantora-absent.so.13"}, "archive library libquantora-absent.so.13 could not be loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadLibraryNames() = c.names;
    oSetStarterTestSource("file://" + oPercentEncodePath(dir + "/server"), sum);
    const std::string status = downloadFor(20);
    EXPECT_NE(status.find("Failed"), std::string::npos) << status;
    EXPECT_NE(status.find(c.status), std::string::npos) << status;
    EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
    EXPECT_TRUE(fs::exists(program / "Starters" / "own.vnb"));
  }
  // Back to the libraries the build found: the same download installs.
  DownloadLibraryNames() = shipped;
  // The source set in the last pass of the loop still holds. Success here also shows that an
  // earlier failed load is not remembered.
  EXPECT_NE(downloadFor(20).find("installed"), std::string::npos);
}

TEST(DownloadLibraries, EachCallIsResolvedOrTheFailureNamed) {
  const struct {
    std::string curl, archive;
    const char* why;  // null: both load
  } cases[] = {
      {DownloadLibraryNames().curl, DownloadLibraryNames().archive, nullptr},
      {"libquantora-absent.so.1", "libquantora-absent.so.1", "could not be loaded"},
      // Libraries that load but are not the ones asked for.
      {"libz.so.1", "libz.so.1", "lacks the function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curl);
    oCurlCalls curl;
    oArchiveCalls ar;
    std::string whyCurl, whyArchive;
    const bool curlLoaded = oLoadCurlCalls(c.curl, curl, whyCurl);
    const bool archiveLoaded = oLoadArchiveCalls(c.archive, ar, whyArchive);
    EXPECT_EQ(curlLoaded, c.why == nullptr) << whyCurl;
    EXPECT_EQ(archiveLoaded, c.why == nullptr) << whyArchive;
    if (c.why) {
      EXPECT_NE(whyCurl.find(c.why), std::string::npos) << whyCurl;
      EXPECT_NE(whyArchive.find(c.why), std::string::npos) << whyArchive;
      // A failed load leaves the table without calls, also for libz, where the library itself
      // opens but a function is missing.
      EXPECT_EQ(curl.easy_init, nullptr);
      EXPECT_EQ(ar.read_new, nullptr);
    } else {
      // Calls that answer as the libraries do.
      EXPECT_STREQ(curl.easy_strerror(CURLE_OK), "No error");
      archive* a = ar.read_new();
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(ar.read_support_format_zip(a), ARCHIVE_OK);
      EXPECT_EQ(ar.read_free(a), ARCHIVE_OK);
    }
  }
}

// The whole path over https from a server on this machine whose self-signed certificate only
// this test trusts: a good archive is installed; a wrong checksum, an entry outside the folder
// and a symbolic link are refused and leave the starters as they were; without trusting the
// certificate nothing is fetched.
class HttpsServer {
 public:
  // Starts the server as a child whose standard output is a pipe, then waits for its first line.
  // If the pipe, the program or the line fails, port_ stays 0, which the test checks before using
  // the server.
  HttpsServer(const std::string& root, const std::string& certs) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl("/usr/bin/python3", "python3", QUANTORA_SOURCE_DIR "/tests/app/https_test_server.py", root.c_str(),
             certs.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent gives up its write end; otherwise fgets would never see the end of the pipe if
    // the child died before printing its line.
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[4096] = {};
    if (in && std::fgets(line, sizeof line, in)) {
      // The port, a blank, and the certificate's path (which may hold blanks) to the line's end.
      std::string text(line);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      const size_t blank = text.find(' ');
      // Split at the first blank only: "4433 /tmp/a b/c.pem" gives port 4433 and the path "/tmp/a
      // b/c.pem".
      if (blank != std::string::npos) {
        port_ = std::atoi(text.substr(0, blank).c_str());
        certificate_ = text.substr(blank + 1);
      }
    }
    if (in) std::fclose(in);
  }
  ~HttpsServer() {
    if (pid_ > 0) {
      // The wait after the signal blocks until the server has gone, so no zombie is left and its
      // folder can be removed afterwards.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  const std::string& certificate() const { return certificate_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string certificate_;
};

TEST_F(StarterDownload, OverHttpsFromALocalServer) {
  const fs::path certs = fs::path(dir) / "certs";
  fs::create_directories(certs);
  HttpsServer server((fs::path(dir) / "server").string(), certs.string());
  ASSERT_GT(server.port(), 0) << "the test server did not start";
  const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
  const std::string zip = (source / "StartersFull.zip").string();
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    bool wrongSum, trusted;
    const char* status;
  } cases[] = {
      {"untrusted certificate", {{"Starters/new.vnb", "~v300 200\n"}}, false, false, "Failed"},
      {"wrong checksum", {{"Starters/new.vnb", "~v300 200\n"}}, true, true, "checksum"},
      {"outside the folder", {{"Starters/new.vnb", "x"}, {"../escaped.vnb", "x"}}, false, true, "Failed"},
      {"symbolic link", {{"Starters/new.vnb", "x"}, {"Starters/link", "->/etc/passwd"}}, false, true, "Failed"},
      {"good", {{"Starters/new.vnb", "~v300 200\n"}}, false, true, "installed"},
  };
  // The good case has to come last: it replaces "Starters", while the others expect the folder as
  // SetUp made it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeZip(zip, c.entries);
    // Taken after the zip is rewritten, so except in the wrong checksum case a refusal has a cause
    // other than the digest.
    const std::string digest = c.wrongSum ? std::string(64, 'a') : oFileSHA256(zip);
    oSetStarterTestSource(base, digest, c.trusted ? server.certificate() : std::string());
    const std::string status = downloadUntilEnded(120);
    EXPECT_NE(status.find(c.status), std::string::npos) << status;
    if (std::string(c.what) != "good") {
      EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters"}));
      EXPECT_TRUE(fs::exists(program / "Starters" / "own.vnb"));
    }
    // The folder above the program folder, where "../escaped.vnb" would land if it were resolved
    // against the program folder.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "escaped.vnb"));
  }
  EXPECT_EQ(programFolder(), (std::vector<std::string>{"Starters", "Starters-old"}));
  EXPECT_TRUE(fs::exists(program / "Starters" / "new.vnb"));
}

}  // namespace
