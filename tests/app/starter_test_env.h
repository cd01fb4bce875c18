// What the starter tests share: the headless host with the shipped resources, menus and dialog
// seams, and a fresh data folder of their own as XDG_DATA_HOME with nothing shipped to copy.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dialog_start.h"
#include "core/effects.h"
#include "core/program_folders.h"
#include "platform/dialog_engine.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "platform/menu_primitives.h"
#include "shipped_resources.h"

// Sets everything up; answers the host and sets data to the new folder (named after what).
inline oHeadlessHost* OpenStarterTestEnv(const char* what, std::string& data) {
  auto h = std::make_unique<oHeadlessHost>();
  oHeadlessHost* host = h.get();
  oSetHost(std::move(h));
  LoadShippedResources();
  oAppMenus().Clear();
  oAppMenus().Load(oAppResources());
  mLastMenuInBar = 127;
  oDialogEngineHooks() = oDialogHooks{};
  InstallDialogSeams();
  std::string pattern = std::string("/tmp/quantora ") + what + " XXXXXX";
  data = mkdtemp(pattern.data());
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  oSetShippedDataFolder(data + "/nothing shipped");
  return host;
}

inline void CloseStarterTestEnv(const std::string& data) {
  if (mTheDialog) mCloseDialog();
  oDialogEngineHooks() = oDialogHooks{};
  oResetEffects();
  oSetShippedDataFolder("");
  unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(data);
  oAppMenus().Clear();
  oAppResources().Clear();
  oSetHost(nullptr);
}
