// Learn > Download the Starter Library…: a modal dialog fetches the full starter library over
// https while the dialog waits for input (a step of the transfer per idle turn), checks it and
// installs it (starter_install.h). The transfer sits behind a small interface so that tests
// can stand in for the network.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class oDlgWidget;

inline constexpr int16_t kDownloadDialog = 1050;

// One fetch of an address into a file.
class oStarterTransfer {
 public:
  enum class State { Running, Done, Failed };
  virtual ~oStarterTransfer() = default;
  // Does the work that is ready without waiting for the network.
  virtual State step() = 0;
  virtual int64_t received() const = 0;
  // The length the source announced; 0 or less when it announced none.
  virtual int64_t expected() const = 0;
  // Why it failed, for the user.
  virtual std::string error() const = 0;
};
// Makes the transfer of url into the file at path; allowFile lets file:// addresses through.
using oStarterTransferMaker =
    std::function<std::unique_ptr<oStarterTransfer>(const std::string& url, const std::string& path,
                                                    bool allowFile)>;
// The libcurl transfer unless a test put another here.
oStarterTransferMaker& StarterTransferMaker();
std::unique_ptr<oStarterTransfer> oNewCurlTransfer(const std::string& url, const std::string& path,
                                                   bool allowFile);

// Where the library comes from: its address and the archive's SHA-256. As shipped both are
// settings of the user's (the file $XDG_CONFIG_HOME/Quantora/starter-library), empty by default;
// tests set a base (file:// or their own https server) and a checksum here, and may trust the
// certificate of their server (a CA file) for their own transfers only.
void oSetStarterTestSource(const std::string& base, const std::string& sha256,
                           const std::string& certificate = std::string());
void oClearStarterTestSource();
// The archive's address, or empty with why when it is not an address the program fetches.
std::string oStarterArchiveURL(std::string& why);

// The progress bar as shown now.
struct oStarterBar {
  bool determinate = true;
  double fraction = 0;  // 0..1 when determinate
};
const oStarterBar& StarterDownloadBar();

void DoDownloadStarters();
// The dialog's parts, used by its row in the dialog table.
void InitDownloadDialog();
void StartStarterDownload();
void IdleStarterDownload();
void DrawStarterBar(oDlgWidget* w, int32_t index);
// Runs after the dialog ended however it ended: a transfer still running is abandoned and its
// partial file removed.
void EndStarterDownload();
// Called once the new library is installed (the chooser forgets its path).
void SetStarterInstalledHook(std::function<void()> hook);
