// File types, file choosers, opening files and safe replacement.
#include "core/file_types.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/effects.h"
#include "core/errors.h"

// Maps files to one-letter kinds and back, and carries out the choosing, opening, replacing and
// deleting of files. Two tables drive the mapping, the extension rules and typetab; typetab is
// scanned from the top and the first match wins, so its row order matters. Reading a kind tries
// the extension before the type kept in extended attributes, which stamping a file writes. The
// choosers go through the effects hooks, while opening, renaming and deleting call the C library
// and raise failures into the innermost error frame.
const oFileTypeRow typetab[kFileTypeRows] = {
    {'t', 0, 33, oFourCC('T', 'E', 'X', 'T')},
    {'e', 0, 632, oFourCC('E', 'x', 0xB9, 'r')},
    {'E', 1, 632, oFourCC('E', 'x', 0xB9, 'r')},
    {'E', 1, 632, oFourCC('s', 'x', 0xB9, 'r')},
    {'o', 0, 34, oFourCC('E', 'P', 'r', 0x91)},
    {'c', 0, 34, oFourCC('E', 'C', 0x8A, 't')},
    {'n', 0, 632, oFourCC('V', 'o', 0x91, '2')},
    {'N', 1, 632, oFourCC('V', 'o', 0x91, '2')},
    {'m', 0, 0, oFourCC('M', 'C', 'A', 'D')},
    {'d', 0, 0, kFolderType},
    {'P', 0, 632, oFourCC('V', 'o', 0x91, '2')},
    {'p', 0, 33, oFourCC('E', 'P', 'S', 'F')},
    {'q', 0, 33, oFourCC('M', 'o', 'o', 'V')},
    {0x96, 0, 632, oFourCC('Q', 'N', 'o', 't')},
    {0x84, 1, 632, oFourCC('Q', 'S', 't', 'a')},
    {0xB7, 0, 0, oFourCC(0xB7, 'x', 'p', 'r')},
    {0xB8, 0, 0, oFourCC(0xB7, 'P', 'r', 'f')},
    {0xB9, 0, 33, oFourCC('P', 'I', 'C', 'T')},
    {0xA4, 0, 33, oFourCC('P', 'I', 'C', 'S')},
    {0xA8, 0, 0, oFourCC('S', 'C', 'R', 'N')},
    {'i', 0, 0, oFourCC(0x94, 0xD0, 0x82, 0xBF)},
    {'g', 0, 632, oFourCC('P', 'N', 'G', 'f')},
    {'l', 0, 632, oFourCC('M', 'a', 'M', 'L')},
    {'s', 0, 632, oFourCC('S', 'p', 'T', 'x')},
    {0xBA, 0, 632, oFourCC(0xB8, 'I', 'C', 'T')},
    {'F', 0, 632, oFourCC('P', 'D', 'F', ' ')},
};

namespace {
struct ExtensionRule {
  const char* extension;  // lower case, with its dot
  uint8_t letter;
};

// Letters may repeat: 'n' has .vnb and .vnp, and a chooser offers both in this order. 'h' and 'w'
// have no row in typetab, so mGetMacType answers "****" for them and oSetFileType stamps nothing.
constexpr ExtensionRule kExtensions[] = {
    {".vnb", 'n'}, {".vnp", 'n'}, {".ksa", 'N'},  {".exp", 'e'}, {".eps", 'p'},
    {".pdf", 'F'}, {".cat", 'c'}, {".pict", 0xB9}, {".mcd", 'm'}, {".htm", 'h'},
    {".html", 'h'}, {".png", 'g'}, {".vyx", 'e'}, {".mml", 'l'}, {".xml", 'l'},
    {".doc", 'w'}, {".qt", 'w'},  {".mov", 'w'},  {".ram", 'w'}, {".rm", 'w'},
};

// Shifts rather than a memory copy put the high byte first whatever the machine's byte order, so
// 'TEXT' is stored as the bytes T, E, X, T and getOSType reads it back the same.
void putOSType(OSType t, unsigned char* out) {
  out[0] = static_cast<unsigned char>(t >> 24);
  out[1] = static_cast<unsigned char>(t >> 16);
  out[2] = static_cast<unsigned char>(t >> 8);
  out[3] = static_cast<unsigned char>(t);
}

OSType getOSType(const unsigned char* in) { return oFourCC(in[0], in[1], in[2], in[3]); }

// Callers set errno to 0 first, so a failure that sets none, such as an empty path that is never
// opened, becomes -43 instead of a stale code.
int16_t errnoCode() {
  int e = errno;
  return (e == 0 || e == -1) ? static_cast<int16_t>(-43) : static_cast<int16_t>(e);
}
}  // namespace

oPlatformType oGetPlatformType(const oFilename& name) {
  oPlatformType result;
  struct stat st;
  if (name.getFSRef(&st) != 0) return result;
  if (S_ISDIR(st.st_mode)) {
    result.type = kFolderType;
    return result;
  }
  std::string path = name.fullPath();
  // Larger than the longest valid value (5 bytes), so an attribute of 6 to 8 bytes shows its real
  // length and is rejected below; a longer one makes getxattr fail with -1, which is rejected too.
  unsigned char value[8];
  ssize_t n = getxattr(path.c_str(), kTypeAttribute, value, sizeof value);
  if (n == 4 || n == 5) {
    result.type = getOSType(value);
    result.stationery = n == 5 && value[4] == 1;
  }
  n = getxattr(path.c_str(), kCreatorAttribute, value, sizeof value);
  if (n == 4) result.creator = getOSType(value);
  return result;
}

uint8_t oGetFileType(const oFilename& name) {
  if (name.folder().empty()) return '?';
  const std::string& text = name.get_CFname();
  size_t dot = text.rfind('.');
  if (dot != std::string::npos) {
    // Only the last dot counts, and only ASCII letters are lowered: "a.b.PDF" gives ".pdf" and so
    // 'F'.
    std::string ext = text.substr(dot);
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const ExtensionRule& rule : kExtensions)
      if (ext == rule.extension) return rule.letter;
  }
  oPlatformType p = oGetPlatformType(name);
  // The flag separates rows that share a type: 'Ex\xB9r' is 'e' without it and 'E' with it. 'n'
  // stands before 'P' with the same type and flag, so 'P' is never answered here. Type 0, a file
  // without the attribute, matches no row.
  for (const oFileTypeRow& row : typetab)
    if (row.fileType == p.type && (row.stationery == 1) == p.stationery) return row.letter;
  return '?';
}

OSType mGetMacType(uint8_t letter) {
  for (const oFileTypeRow& row : typetab)
    if (row.letter == letter) return row.fileType;
  return kAnyType;
}

void oSetFileType(const oFilename& name, uint8_t letter, uint8_t creatorLetter) {
  const oFileTypeRow* row = nullptr;
  for (const oFileTypeRow& r : typetab)
    if (r.letter == letter) {
      row = &r;
      break;
    }
  if (!row) return;
  OSType creator = kNoCreator;
  if (row->creatorKind == 632) {
    if (creatorLetter == 'F' || creatorLetter == 'e') creator = kCreatorProgram;
  } else if (creatorLetter == 'e') {
    creator = kCreatorProgramX;
  }
  std::string path = name.fullPath();
  unsigned char value[5];
  putOSType(row->fileType, value);
  // The fifth byte is always set, but it reaches the file only when the row is stationery and the
  // length passed is 5.
  value[4] = 1;
  // A refusal (no user attributes on this file system) leaves the type absent on purpose.
  (void)setxattr(path.c_str(), kTypeAttribute, value, row->stationery ? 5 : 4, 0);
  putOSType(creator, value);
  (void)setxattr(path.c_str(), kCreatorAttribute, value, 4, 0);
}

std::vector<std::string> oFileDialogPatterns(const char* letters) {
  std::vector<std::string> patterns;
  for (const char* l = letters; l && *l; ++l) {
    bool any = false;
    // The cast matters for letters above 0x7F such as 0xB9: a signed char would be negative and
    // equal no rule.
    for (const ExtensionRule& rule : kExtensions)
      if (rule.letter == static_cast<uint8_t>(*l)) {
        patterns.push_back(std::string("*") + rule.extension);
        any = true;
      }
    // One letter without an extension drops the whole filter, since the patterns gathered so far
    // would hide its files: "n" gives *.vnb and *.vnp, but "nt" gives none.
    if (!any) return {};
  }
  return patterns;
}

bool oOpenFileDialog(const char* prompt, oFilename& name, const char* letters, bool givesWayToLaunch) {
  if (!oEffects().fileChooser) return false;
  oFileChooserRequest request;
  request.givesWayToLaunch = givesWayToLaunch;
  request.prompt = prompt ? prompt : "";
  request.patterns = oFileDialogPatterns(letters);
  request.folder = name.folder();
  std::string folder, chosen;
  // A cancelled chooser or an empty choice returns before name is assigned, so the caller's name
  // stays as it was.
  if (!oEffects().fileChooser(request, folder, chosen) || chosen.empty()) return false;
  name = oFilename(folder, chosen);
  return true;
}

bool oSaveFileDialog(const char* prompt, oFilename& name, std::vector<oFileChoice>* choices) {
  if (!oEffects().fileChooser) return false;
  oFileChooserRequest request;
  request.save = true;
  request.prompt = prompt ? prompt : "";
  request.folder = name.folder();
  request.name = name.get_CFname();
  if (choices) request.choices = *choices;
  std::string folder, chosen;
  if (!oEffects().fileChooser(request, folder, chosen) || chosen.empty()) return false;
  name = oFilename(folder, chosen);
  if (choices)
    for (size_t i = 0; i < choices->size() && i < request.chosen.size(); ++i) {
      oFileChoice& c = (*choices)[i];
      // An index outside the options, negative ones included, keeps the option that was selected
      // before.
      if (request.chosen[i] >= 0 && request.chosen[i] < static_cast<int32_t>(c.options.size()))
        c.selected = request.chosen[i];
    }
  return true;
}

void oOpenUsingDoubleClick(const oFilename& name) {
  if (oEffects().openWithDesktop) oEffects().openWithDesktop(name.fullPath());
}

FILE* oFileOpen(const oFilename& name, const char* mode) {
  std::string path = name.fullPath();
  // Attached before the open so that a raise carries the name, and cleared after success so that a
  // later, unrelated error does not show it.
  oErrorAuxString(name.get_Cname());
  // "e": the descriptor is not inherited by programs the process starts.
  std::string m = std::string(mode ? mode : "rb") + "e";
  errno = 0;
  FILE* f = path.empty() ? nullptr : fopen(path.c_str(), m.c_str());
  if (!f) oError(errnoCode());
  oErrorAuxString(nullptr);
  return f;
}

namespace {
// Makes a rename durable: the folder's entry is written by syncing the folder.
void syncFolder(const std::string& folder) {
  // An empty folder means the current one. Failures are ignored because the rename has already
  // taken place by then.
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}
}  // namespace

void oRenameReplace(const oFilename& target, const oFilename& temporary) {
  std::string to = target.fullPath(), from = temporary.fullPath();
  if (target.get_CFname().empty() || temporary.get_CFname().empty()) oError(kErrFileNotFound);
  errno = 0;
  if (rename(from.c_str(), to.c_str()) != 0) {
    oErrorAuxString(target.get_Cname());
    oError(errnoCode());
  }
  syncFolder(target.folder());
}

bool oDeleteFile(const oFilename& name) {
  std::string path = name.fullPath();
  errno = 0;
  if (!path.empty() && unlink(path.c_str()) == 0) return true;
  // A missing file, a path running through something that is not a folder, and an empty path all
  // count as nothing to delete.
  if (path.empty() || errno == ENOENT || errno == ENOTDIR) return false;
  oErrorAuxString(name.get_Cname());
  oError(errnoCode());
}
