// File types: the type letters that name kinds of files ("n" notebook, "t" text, "F" PDF...),
// their platform types and creators (kept in extended attributes), the open and save
// choosers, opening files for the C library, safe replacement and deletion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/filename.h"

// A four-character platform type or creator, first character in the high byte.
using OSType = uint32_t;
constexpr OSType oFourCC(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<OSType>(a) << 24 | static_cast<OSType>(b) << 16 |
         static_cast<OSType>(c) << 8 | d;
}

struct oFileTypeRow {
  uint8_t letter;
  uint8_t stationery;  // 1: the kind opens as an untitled copy
  int32_t creatorKind;
  OSType fileType;
};

inline constexpr int32_t kFileTypeRows = 26;
extern const oFileTypeRow typetab[kFileTypeRows];

inline constexpr OSType kFolderType = oFourCC(0xC4, 'l', 'd', 'r');
inline constexpr OSType kAnyType = oFourCC('*', '*', '*', '*');
inline constexpr OSType kNoCreator = oFourCC('?', '?', '?', '?');
inline constexpr OSType kCreatorProgram = oFourCC('E', 'x', 0xB9, 'r');
inline constexpr OSType kCreatorProgramX = oFourCC('E', 'X', 0xB9, 'r');

// The extended attributes that hold a file's platform type (four bytes, then a byte 1 for a
// stationery file) and creator (four bytes).
inline constexpr const char* kTypeAttribute = "user.quantora.type";
inline constexpr const char* kCreatorAttribute = "user.quantora.creator";

struct oPlatformType {
  OSType type = 0;
  OSType creator = 0;
  bool stationery = false;
};
// The platform type of a file: a folder reports the folder type; a file without the attributes
// (or on a file system that refuses them) has type 0.
oPlatformType oGetPlatformType(const oFilename& name);

// The type letter of a file: "?" without a folder; else by the name's extension; else by the
// platform type and stationery flag; "?" when nothing matches.
uint8_t oGetFileType(const oFilename& name);
// The file type of the first row with letter, or "****".
OSType mGetMacType(uint8_t letter);
// Stamps the first row of letter's type (with its stationery flag) and a creator on the file.
// A file system that refuses extended attributes leaves them absent; this never raises.
void oSetFileType(const oFilename& name, uint8_t letter, uint8_t creatorLetter);

// The name patterns ("*.vnb"...) a chooser for the given letters offers: the extensions that
// the extension table maps to them. Empty (any file) when some letter has none.
std::vector<std::string> oFileDialogPatterns(const char* letters);
// Runs the open chooser through the file-chooser hook; true and name set when a file was chosen.
// givesWayToLaunch: the chooser of a plain launch, closed by a file another launch hands over.
bool oOpenFileDialog(const char* prompt, oFilename& name, const char* letters, bool givesWayToLaunch = false);
// Runs the save chooser, proposing name; true and name set when the user confirmed. The chooser
// offers the choices, whose selected options become the ones chosen.
bool oSaveFileDialog(const char* prompt, oFilename& name, std::vector<oFileChoice>* choices = nullptr);
// Hands the file to the application the desktop assigns to it (the open-with-desktop hook).
void oOpenUsingDoubleClick(const oFilename& name);

// Opens the file by its full path with mode ("rb", "wb", "wt"...; "x" creates exclusively).
// The name is attached as the error's extra text while it works; failure raises errno, or -43
// when errno says nothing. Never changes the current folder. The file is closed on exec.
FILE* oFileOpen(const oFilename& name, const char* mode);
// Moves temporary over target in one rename, then syncs the folder. An empty name raises -43;
// failure raises errno and leaves target as it was.
void oRenameReplace(const oFilename& target, const oFilename& temporary);
// True when the file was deleted, false when it did not exist; any other failure raises errno.
bool oDeleteFile(const oFilename& name);
