// Test set-up of the document windows: the notebook test set-up on a headless host, a
// scratch home folder with a Desktop, and the alert, file-chooser and beep effects answered
// from queues and recorded.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/resources.h"
#include "expr/predef.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/graphics.h"
#include "platform/menu_model.h"
#include "platform/host/headless/headless_host.h"
#include "platform/window.h"

namespace fs = std::filesystem;


inline constexpr oZone kZone{40, 60, 640, 560, 0, 0};

// Makes writing into folder fail for the length of the object: the folder refuses new files,
// and, since the super-user ignores that, files also may not grow beyond a few bytes.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const fs::path& folder) : folder_(folder) {
    chmod(folder_.c_str(), 0500);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~UnwritableFolder() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldSignal_);
    chmod(folder_.c_str(), 0700);
  }

 private:
  fs::path folder_;
  rlimit saved_{};
  void (*oldSignal_)(int) = nullptr;
};

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class FileViewTest : public ::testing::Test {
 protected:
  // Runs f as a menu choice or key in the front document window runs: on that window's
  // notebook, which the program's event fixes (none while no window is open).
  template <class F>
  static void InFront(F&& f) {
    std::optional<oWorkingNotebook> event;
    if (Session.ActiveNotebook) event.emplace(Session.ActiveNotebook, Session.ActiveView);
    f();
  }
  void SetUp() override {
    SetUpNotebookTest(&rec);
    if (oAppResources().Count() == 0) mInitResources();
    // The pop-up value tables that declarations read their domain through.
    if (oAppMenus().Menus().empty()) oAppMenus().Load(oAppResources());
    auto h = std::make_unique<oHeadlessHost>();
    oSetHost(std::move(h));
    oInitWindows();
    // Real scroll panes here, not the recording views of the notebook tests.
    oNotebookHooks& nh = NotebookHooks();
    nh.VisibleZone = nullptr;
    nh.SetPanorama = nullptr;
    nh.Invalidate = nullptr;
    nh.ScrollContent = nullptr;
    InitPredefTable();
    InstallCommandDispatch();
    InstallRecordReaders();
    InstallTextWriters();
    InstallFileViews();
    char pattern[] = "/tmp/qfileviewXXXXXX";
    home = mkdtemp(pattern);
    fs::create_directories(home / "Desktop");
    // Every folder the program finds through the environment lies in the scratch home, even
    // where the caller's environment names its own: recovery copies and preferences written
    // here must never reach another run.
    for (const auto& [variable, under] : kHomeFolders) {
      const char* old = getenv(variable);
      savedEnv.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(variable, under[0] ? (home / under).c_str() : home.c_str(), 1);
    }
    oEffects().alert = [this](int16_t dialog, int16_t code, const char* text) -> int16_t {
      shown.push_back(std::to_string(dialog) + " " + std::to_string(code) + " " +
                      (text ? text : ""));
      const char* extra = oGetErrorAuxString();
      extras.push_back(extra ? extra : "");
      if (answers.empty()) return 1;
      const int16_t a = answers.front();
      answers.pop_front();
      return a;
    };
    oEffects().fileChooser = [this](const oFileChooserRequest&, std::string& folder,
                                    std::string& name) {
      if (chosen.empty()) return false;
      folder = chosen.front().parent_path();
      name = chosen.front().filename();
      chosen.pop_front();
      return true;
    };
    oEffects().beep = [this](int16_t) { ++beeps; };
  }
  void TearDown() override {
    ResetFileViews();
    ResetCommandRegistry();
    FreePredefTable();
    TearDownNotebookTest();
    oFreeWindows();
    oActiveWindow = mNextActiveWindow = mFrontmostWindow = mCloseAfterDeactivate = nullptr;
    mResetThePort();
    oSetHost(nullptr);
    oResetEffects();
    mOptionModifier = 0;
    for (const auto& [variable, value] : savedEnv) {
      if (value) setenv(variable, value->c_str(), 1);
      else unsetenv(variable);
    }
    savedEnv.clear();
    fs::remove_all(home);
  }

  fs::path desktop() const { return home / "Desktop"; }
  oFilename nameIn(const fs::path& folder, const std::string& leaf) const {
    return oFilename(folder.string(), leaf);
  }
  std::string title(FileView* v) {
    std::string t;
    v->getTitle(&t);
    return t;
  }
  int32_t views() const {
    int32_t n = 0;
    for (FileView* v = Session.NBViewList; v; v = v->nextView) ++n;
    return n;
  }

  NotebookRecord rec;
  fs::path home;
  // The variables set to folders of the scratch home ("" = the home itself), and their values
  // before the test.
  static constexpr std::pair<const char*, const char*> kHomeFolders[] = {
      {"HOME", ""},
      {"XDG_CONFIG_HOME", ".config"},
      {"XDG_DATA_HOME", ".local/share"},
      {"XDG_STATE_HOME", ".local/state"},
      {"XDG_CACHE_HOME", ".cache"}};
  std::vector<std::pair<const char*, std::optional<std::string>>> savedEnv;
  std::vector<std::string> shown;   // "dialog code text" of every alert
  std::vector<std::string> extras;  // the extra text each alert carried
  std::deque<int16_t> answers;
  std::deque<fs::path> chosen;
  int32_t beeps = 0;
};

