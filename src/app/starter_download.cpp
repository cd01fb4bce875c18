// The starter-library download: the dialog, its transfer from idle turns, and the libcurl
// transfer.
#include "app/starter_download.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>

#include "app/dialog_runner.h"
#include "app/download_libraries.h"
#include "app/starter_install.h"
#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "platform/app_hooks.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/host/host.h"
#include "typeset/color.h"

namespace {

// Items of the download dialog.
constexpr int16_t kBarItem = 2, kStatusItem = 3, kDownloadItem = 4;
// Its messages.
constexpr int16_t kMsgNotAvailable = 690, kMsgBadURL = 691, kMsgFailed = 692, kMsgFailedNoReason = 693,
                  kMsgDownloading = 694, kMsgInstalled = 695, kMsgReady = 696, kMsgChecking = 697;
// 256 shifted left by 20 is 268,435,456 bytes (256 MiB), handed to libcurl as the largest file it
// may fetch.
constexpr int64_t kMaxArchiveBytes = int64_t{256} << 20;

std::string text(int16_t n) {
  const char* s = oGetString(n);
  return s ? s : "";
}

// While set is true, these values replace the settings file for both the address and the checksum,
// and file URLs are accepted too.
struct TestSource {
  bool set = false;
  std::string base, sha256;
  std::string certificate;  // a CA file trusted for the test's own server
};
TestSource gTestSource;

// Where the real library comes from: the user's settings file
// $XDG_CONFIG_HOME/Quantora/starter-library, lines "address=https://…" and "sha256=…" (64 hex
// digits). Without the file, or with either missing, there is nothing to download.
struct Configured {
  std::string address, sha256;
};
// Reads the file anew on each call. When a key is repeated the last line wins, and a missing file
// leaves both strings empty.
Configured configured() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder.
  std::string folder = xdg && *xdg == '/' ? xdg : std::string(home ? home : "") + "/.config";
  std::ifstream in(folder + "/Quantora/starter-library");
  Configured c;
  // Trailing spaces and carriage returns go first, since either would make a 64-digit checksum too
  // long and get it dropped below.
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("address=", 0) == 0) c.address = line.substr(8);
    if (line.rfind("sha256=", 0) == 0) c.sha256 = line.substr(7);
  }
  bool hex = c.sha256.size() == 64;
  for (char& ch : c.sha256) {
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!std::isxdigit(static_cast<unsigned char>(ch))) hex = false;
  }
  // A checksum of the wrong length or with a non-hex character becomes empty, which callers read
  // as nothing to download.
  if (!hex) c.sha256.clear();
  return c;
}

// The state of the one download. The transfer exists only while bytes are arriving; the partial
// path outlives it until the archive has been installed or dropped.
struct Download {
  std::unique_ptr<oStarterTransfer> transfer;
  std::string partial;  // the archive being written
  oStarterBar bar;
  std::function<void()> installed;
};
Download gDownload;

// An empty result means no download is on offer; a checksum configured without an address counts
// as none.
std::string checksum() {
  if (gTestSource.set) return gTestSource.sha256;
  const Configured c = configured();
  return c.address.empty() ? std::string() : c.sha256;
}

void status(const std::string& s) {
  oSetDText(kStatusItem, s.c_str());
  oLogCall("download %s", s.c_str());
}

void repaintBar() {
  if (mTheDialog) MyUserItemProc(kBarItem);
}

// The transfer goes first because its destructor closes the file that is then unlinked. Calling
// this with nothing under way does nothing.
void dropPartial() {
  gDownload.transfer.reset();
  if (!gDownload.partial.empty()) unlink(gDownload.partial.c_str());
  gDownload.partial.clear();
}

// ---- libcurl ----

// libcurl's process-wide set-up, made once before the first transfer and undone at exit.
struct CurlGlobal {
  // Used again by the destructor at process exit, so the table of calls must live that long.
  const oCurlCalls& curl;
  explicit CurlGlobal(const oCurlCalls& c) : curl(c) { curl.global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl.global_cleanup(); }
};

// One libcurl download, advanced by step() without a thread of its own. A constructor that fails
// only records the reason, and the first step() reports it.
class CurlTransfer final : public oStarterTransfer {
 public:
  CurlTransfer(const std::string& url, const std::string& path, bool allowFile) {
    std::string why;
    curl_ = oCurl(why);
    if (!curl_) {
      fail(why);
      return;
    }
    // Being a static local, it is built by the first transfer that gets the libcurl calls and
    // shared by later ones.
    static CurlGlobal global(*curl_);
    // Opening by path empties the file made beforehand; the "e" keeps the descriptor out of child
    // programs.
    file_ = std::fopen(path.c_str(), "wbe");
    easy_ = curl_->easy_init();
    multi_ = curl_->multi_init();
    if (!file_ || !easy_ || !multi_) {
      fail("The download could not be started.");
      return;
    }
    // file URLs are for the test source only, and redirects are held to https in both cases.
    const char* protocols = allowFile ? "https,file" : "https";
    const auto set = curl_->easy_setopt;
    set(easy_, CURLOPT_URL, url.c_str());
    set(easy_, CURLOPT_PROTOCOLS_STR, protocols);
    set(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    set(easy_, CURLOPT_MAXREDIRS, 5L);
    set(easy_, CURLOPT_FAILONERROR, 1L);
    set(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    set(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!gTestSource.certificate.empty()) set(easy_, CURLOPT_CAINFO, gTestSource.certificate.c_str());
    set(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxArchiveBytes));
    set(easy_, CURLOPT_NOSIGNAL, 1L);
    set(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    set(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::write);
    set(easy_, CURLOPT_WRITEDATA, this);
    curl_->multi_add_handle(multi_, easy_);
  }
  // The easy handle leaves the multi handle before either is freed, and the file closes last
  // because the write callback uses it. Handles that were never made are skipped.
  ~CurlTransfer() override {
    if (multi_ && easy_) curl_->multi_remove_handle(multi_, easy_);
    if (easy_) curl_->easy_cleanup(easy_);
    if (multi_) curl_->multi_cleanup(multi_);
    if (file_) std::fclose(file_);
  }
  // Does what can be done now and returns, so the dialog stays responsive. Once Failed or Done,
  // further calls give the same answer without touching libcurl.
  State step() override {
    if (failed_) return State::Failed;
    if (done_) return State::Done;
    int running = 0;
    if (curl_->multi_perform(multi_, &running) != CURLM_OK) return fail("The download could not go on.");
    // libcurl gives -1 while the length is unknown, and the caller then keeps the bar
    // indeterminate.
    curl_off_t length = -1;
    if (curl_->easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      expected_ = length;
    int left = 0;
    while (CURLMsg* m = curl_->multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      // The error is taken here, after libcurl returned: the write callback only answers that
      // it stopped.
      if (writeFailed_) return fail("The downloaded library could not be written to disk.");
      if (m->data.result != CURLE_OK)
        return fail(errorBuffer_[0] ? errorBuffer_ : curl_->easy_strerror(m->data.result));
      // Buffered bytes are flushed and synced before Done is reported, because the installer opens
      // the archive by its path.
      if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)
        return fail("The downloaded library could not be written to disk.");
      done_ = true;
      return State::Done;
    }
    return State::Running;
  }
  int64_t received() const override { return received_; }
  int64_t expected() const override { return expected_; }
  std::string error() const override { return error_; }

 private:
  // libcurl takes any count other than the one it offered as an error, so a short write ends the
  // transfer.
  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    if (std::fwrite(data, 1, n, t->file_) != n) {
      t->writeFailed_ = true;
      return 0;  // libcurl's abort
    }
    t->received_ += static_cast<int64_t>(n);
    return n;
  }
  State fail(const std::string& why) {
    failed_ = true;
    error_ = why;
    return State::Failed;
  }
  const oCurlCalls* curl_ = nullptr;
  FILE* file_ = nullptr;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  // libcurl holds the address of this buffer and of the object itself, so a transfer must stay
  // where it was built.
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  bool failed_ = false, done_ = false, writeFailed_ = false;
  int64_t received_ = 0, expected_ = -1;
  std::string error_;
};

// Runs after the transfer has been destroyed and its file closed. The archive is deleted whether
// or not the install succeeded, and the button is enabled again either way.
void finishInstall() {
  status(text(kMsgChecking));
  std::string error, oldName;
  oFilename program;
  oGetPrefsFilename(program, "");
  const bool ok = InstallStarterArchive(gDownload.partial, checksum(), program.folder(), oStarterLimits{},
                                        error, oldName);
  dropPartial();
  if (!ok) {
    status(text(kMsgFailed) + ": " + error);
  } else {
    std::string done = text(kMsgInstalled);
    // A non-empty old name is added to the message in curly quotes, which are the bytes D2 and D3
    // in Mac Roman, hence the conversion from UTF-8.
    if (!oldName.empty()) {
      std::string old;
      oUtf8ToMacRoman(oldName, old);
      done += " \xD2" + old + "\xD3";
    }
    status(done);
    if (gDownload.installed) gDownload.installed();
  }
  oEnableDItem(kDownloadItem, 1);
}

}  // namespace

// Returns a reference so that a caller can put another maker in place of the libcurl one.
oStarterTransferMaker& StarterTransferMaker() {
  static oStarterTransferMaker maker = oNewCurlTransfer;
  return maker;
}

std::unique_ptr<oStarterTransfer> oNewCurlTransfer(const std::string& url, const std::string& path,
                                                   bool allowFile) {
  return std::make_unique<CurlTransfer>(url, path, allowFile);
}

void oSetStarterTestSource(const std::string& base, const std::string& sha256, const std::string& certificate) {
  gTestSource = TestSource{true, base, sha256, certificate};
}

void oClearStarterTestSource() { gTestSource = TestSource{}; }

// Returns an empty string and fills why when the address is refused; why is left alone on success.
std::string oStarterArchiveURL(std::string& why) {
  const std::string url = gTestSource.set ? gTestSource.base + "/starters/StartersFull.zip" : configured().address;
  bool plain = true;
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7F) plain = false;
  const bool https = url.compare(0, 8, "https://") == 0 && url.size() > 8 && url[8] != '/';
  const bool file = gTestSource.set && url.compare(0, 8, "file:///") == 0;
  if (!plain || !(https || file)) {
    why = text(kMsgBadURL);
    return {};
  }
  return url;
}

const oStarterBar& StarterDownloadBar() { return gDownload.bar; }

void SetStarterInstalledHook(std::function<void()> hook) { gDownload.installed = std::move(hook); }

void DrawStarterBar(oDlgWidget* w, int32_t) {
  const oZone z = w->portZone;
  const oColor fill{60, 120, 220, 255};
  w->frameZone(&z, 1, &oBlack, oLineStyle{}, 1);
  const int32_t inner = z.right - z.left - 4;
  if (inner <= 0) return;
  if (gDownload.bar.determinate) {
    // The fraction is clamped to 0..1. With a zone 204 wide, inner is 200, so 0.25 fills 50 pixels
    // starting 2 in from the left.
    const int32_t width = static_cast<int32_t>(inner * std::min(1.0, std::max(0.0, gDownload.bar.fraction)));
    if (width > 0) {
      const oZone done{z.left + 2, z.top + 2, z.left + 2 + width, z.bottom - 2, 0, 0};
      w->paintZone(&done, &fill);
    }
  } else {
    // A block that moves along with the clock while the length is unknown.
    const int32_t block = inner / 5;
    // With inner 200 the block is 40 wide and the offset runs from 0 to 160, so its right edge
    // stops at the frame's margin. The divisor is at least 2 even for an inner width of 1.
    const int32_t at = static_cast<int32_t>(oHost().tickCount() * 4 % static_cast<uint32_t>(inner - block + 1));
    const oZone moving{z.left + 2 + at, z.top + 2, z.left + 2 + at + block, z.bottom - 2, 0, 0};
    w->paintZone(&moving, &fill);
  }
}

// Only the checksum decides whether the button works; the address is checked when the download
// starts.
void InitDownloadDialog() {
  gDownload.bar = oStarterBar{};
  if (checksum().empty()) {
    status(text(kMsgNotAvailable));
    oEnableDItem(kDownloadItem, 0);
  } else {
    status(text(kMsgReady));
  }
}

void StartStarterDownload() {
  // A second request during a transfer is ignored, so there is one partial file at a time.
  if (gDownload.transfer || checksum().empty()) return;
  std::string why;
  const std::string url = oStarterArchiveURL(why);
  if (url.empty()) {
    status(why);
    return;
  }
  oFilename program;
  oGetPrefsFilename(program, "");
  std::string pattern = program.folder() + "/.StartersFull-XXXXXX.zip";
  // mkstemps replaces the six X's in place and keeps the 4-character ".zip" ending. The descriptor
  // is closed at once because the transfer opens the file by name.
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) {
    status(text(kMsgFailed) + ": " + text(kMsgFailedNoReason));
    return;
  }
  close(fd);
  gDownload.partial = pattern;
  gDownload.bar = oStarterBar{false, 0};
  gDownload.transfer = StarterTransferMaker()(url, pattern, gTestSource.set);
  oEnableDItem(kDownloadItem, 0);
  status(text(kMsgDownloading));
  repaintBar();
}

// Called on idle turns; each call takes one step, then updates the bar. With 64 of 256 MiB
// received the fraction is 0.25.
void IdleStarterDownload() {
  if (!gDownload.transfer) return;
  const oStarterTransfer::State s = gDownload.transfer->step();
  const int64_t expected = gDownload.transfer->expected();
  if (expected > 0) {
    gDownload.bar.determinate = true;
    gDownload.bar.fraction = static_cast<double>(gDownload.transfer->received()) / static_cast<double>(expected);
  }
  if (s == oStarterTransfer::State::Failed) {
    // The reason is copied out before dropPartial destroys the transfer that holds it.
    std::string why = gDownload.transfer->error();
    if (why.empty()) why = text(kMsgFailedNoReason);
    dropPartial();
    gDownload.bar = oStarterBar{};
    status(text(kMsgFailed) + ": " + why);
    oEnableDItem(kDownloadItem, 1);
  } else if (s == oStarterTransfer::State::Done) {
    // Destroying the transfer closes the archive before it is installed; the partial path stays
    // set for finishInstall to read and then delete.
    gDownload.transfer.reset();
    if (gDownload.bar.determinate) gDownload.bar.fraction = 1;
    repaintBar();
    finishInstall();
    return;
  }
  repaintBar();
}

// Ending in mid-transfer abandons the download and deletes what had arrived. The installed hook is
// kept for the next time.
void EndStarterDownload() {
  dropPartial();
  gDownload.bar = oStarterBar{};
}

void DoDownloadStarters() {
  NoAnswers none;
  // The destructor does the clean-up after the dialog returns, however it was closed.
  struct End {
    ~End() { EndStarterDownload(); }
  } end;
  oRunDialog(kDownloadDialog, &none);
}
