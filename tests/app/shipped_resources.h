// Loads the shipped resource files into the application's resource file, as start-up does.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/resources.h"

inline void LoadShippedResources() {
  oAppResources().Clear();
  for (const auto& e : std::filesystem::directory_iterator(QUANTORA_SOURCE_DIR "/resources")) {
    if (e.path().extension() != ".rsrc") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    oAppResources().LoadText(ss.str(), e.path().filename().string());
  }
}
