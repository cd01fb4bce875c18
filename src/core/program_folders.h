// Program folders: the user's program folder ($XDG_DATA_HOME/Quantora), filled the first time
// from the shipped data folder (share/quantora beside the executable's prefix), the desktop, and
// listings of the files of a folder that have a given type letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/filename.h"

// The shipped data folder: oDefaultResourceFolder() unless a test chose another.
std::string oShippedDataFolder();
// For tests: an empty folder restores the default.
void oSetShippedDataFolder(const std::string& folder);

// $XDG_DATA_HOME/Quantora, or ~/.local/share/Quantora.
std::string oProgramFolderPath();
// $XDG_STATE_HOME/Quantora, or ~/.local/state/Quantora: where crash reports go.
std::string oStateFolderPath();

// name = fileName in the program folder, after copying the shipped program folder there when
// the user has none yet (only when the shipped folder holds one).
void oGetPrefsFilename(oFilename& name, const char* fileName);
// name = the "Starters" folder of the program folder (empty file name), copied from the shipped
// one when missing. A copy that fails leaves the folder missing; the name is returned all the
// same.
void oGetStarterDirectory(oFilename& name);
void oGetEditStarters(oFilename& name);
// name = the help folder "askzoral" of the program folder (empty file name), copied from the
// shipped one when missing, as the starters are. It may still be missing (no shipped copy).
void oGetHelpDirectory(oFilename& name);
// The desktop: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop when it exists, else home.
void oGetDesktopFilename(oFilename& name);
// The template file "VornText.cat" of the shipped data folder.
void oGetVornTextCat(oFilename& name);
// Moves name's folder into its subfolder folderName; the file name stays.
void oGetSubDirectoryFilename(oFilename& name, const char* folderName);

inline constexpr int32_t kMaxListedFiles = 100;
// The files of folder (one level) that have the type letter, in byte order of their names, at
// most 100.
void oGetAllFiles(std::vector<oFilename>& list, const oFilename& folder, uint8_t letter);
