// The starter library: the chooser's columns, their rows, and the commands that open a
// starter and the starters folder.
#include "app/starter_notebooks.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "app/dialog_runner.h"
#include "app/menu_state.h"
#include "app/starter_download.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/file_types.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "notebook/session.h"
#include "platform/dialog_items.h"
#include "platform/dialog_engine.h"
#include "platform/fonts.h"
#include "platform/graphics.h"

namespace {

// The chooser's state, kept between openings while the program runs.
struct Chooser {
  oFilename selectedFile;                           // the entry chosen last
  // Element c is the name chosen in column c, so together they form the remembered path. They
  // outlive the templates, which are read from disk at each opening.
  std::string selectedNames[kStarterColumns];       // file names (UTF-8), empty when none
  std::vector<oFilename> templates[kStarterColumns];
  // Set by InitStarterListBox and valid only while the dialog is open; dropColumns nulls them
  // afterwards.
  oListBox* listboxes[kStarterColumns] = {};
  int32_t CountForAdScreen = 0;
};
Chooser gChooser;

// The screen's sixteen-point unit: row height and the place of a row's text.
constexpr int32_t kRowUnit = 16;
constexpr int16_t kOpenItem = 5;

uint8_t lowerAZ(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

bool endsWithNoCase(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lowerAZ(static_cast<uint8_t>(s[s.size() - n + i])) != lowerAZ(static_cast<uint8_t>(end[i])))
      return false;
  return true;
}

// An entry's name compared as the chooser sorts: A-Z as a-z, byte by byte.
int compareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so the bytes of non-ASCII UTF-8 letters sort after all ASCII
    // characters.
    const uint8_t x = lowerAZ(static_cast<uint8_t>(a[i])), y = lowerAZ(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is the beginning of the other, the shorter comes first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The kinds a starter may be: opened by the chooser.
bool openable(uint8_t type) { return type == 'n' || type == 't' || type == 'h'; }

oFilename asFolder(const oFilename& entry) { return oFilename(entry.fullPath(), ""); }

// Forgets what belongs to one opening of the dialog; the chosen file, the remembered names and the
// count stay.
void dropColumns() {
  for (auto& t : gChooser.templates) t.clear();
  for (auto*& l : gChooser.listboxes) l = nullptr;
}

// Raises 13361 unless the folder can be listed.
void checkListable(const oFilename& folder) {
  DIR* dir = opendir(folder.fullPath().c_str());
  // oError must not return here, or closedir would get a null pointer; DoStarterNotebook catches
  // the error with oCatchError.
  if (!dir) oError(kErrStartersFolder);
  closedir(dir);
}

}  // namespace

std::string StarterShownName(const std::string& fileName) {
  std::string text;
  oUtf8ToMacRoman(fileName, text);
  // "1) Plot" loses three characters and "1)Plot" two; any first character counts as a group mark.
  if (text.size() >= 2 && text[1] == ')') text.erase(0, text.size() >= 3 && text[2] == ' ' ? 3 : 2);
  // Each ending is looked for once, in this order, so "a.htm.vnb" shows as "a".
  for (const char* end : {".vnb", ".vnp", ".html", ".htm"})
    if (endsWithNoCase(text, end)) text.resize(text.size() - std::strlen(end));
  // Matches a four-character ending whose last character is free: "a.qtx" becomes "a", but "a.qt"
  // stays.
  if (text.size() >= 4) {
    const size_t at = text.size() - 4;
    if (text[at] == '.' && lowerAZ(static_cast<uint8_t>(text[at + 1])) == 'q' &&
        lowerAZ(static_cast<uint8_t>(text[at + 2])) == 't')
      text.resize(at);
  }
  // Runs on what the earlier endings left, so "My_Film.mov.vnb" goes to "My_Film.mov", then
  // "My_Film", and is finally shown as "My Film".
  for (const char* end : {".mov", ".ram", ".rm"})
    if (endsWithNoCase(text, end)) text.resize(text.size() - std::strlen(end));
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// Only name has to be grouped: "1) A" after "Intro" gets a line, "2) A" after "1) B" too, "1) B"
// after "1) A" none.
bool StarterGroupStarts(const std::string& previous, const std::string& name) {
  if (name.size() < 2 || name[1] != ')') return false;
  return previous.compare(0, 2, name, 0, 2) != 0;
}

void SortStarterEntries(std::vector<oFilename>& entries) {
  std::sort(entries.begin(), entries.end(), [](const oFilename& a, const oFilename& b) {
    const int c = compareNoCase(a.get_CFname(), b.get_CFname());
    // Names equal but for case fall back to byte order, so "A" comes before "a" and the order does
    // not depend on how the folder was read.
    return c != 0 ? c < 0 : a.get_CFname() < b.get_CFname();
  });
}

void openfolder(const oFilename& folder, int32_t column) {
  std::vector<oFilename>& t = gChooser.templates[column];
  oGetAllFiles(t, folder, 0);
  SortStarterEntries(t);
}

const std::vector<oFilename>& StarterColumn(int32_t column) { return gChooser.templates[column]; }

const oFilename& StarterSelectedFile() { return gChooser.selectedFile; }

void ResetStarterChooser() {
  dropColumns();
  gChooser = Chooser{};
}

void drawtemplate(oListBox* box, int32_t row, int32_t column) {
  const std::vector<oFilename>& t = gChooser.templates[column];
  // A list may ask for a row that its column no longer has, so the index is checked before use.
  if (row < 0 || row >= static_cast<int32_t>(t.size())) return;
  const std::string& name = t[static_cast<size_t>(row)].get_CFname();
  const oZone& z = box->portZone;
  if (row > 0 && StarterGroupStarts(t[static_cast<size_t>(row - 1)].get_CFname(), name)) {
    box->startLine(1);
    box->moveTo(z.left, z.top);
    box->lineTo(z.right - 1, z.top);
    box->endLine();
  }
  // With a unit of 16 the text starts 4 to the right of the row's left edge and 12 below its top.
  box->drawString(StarterShownName(name).c_str(), oGetDefaultFont('d'), z.left + kRowUnit / 4,
                  z.top + kRowUnit * 3 / 4);
}

void drawtemplate0(oListBox* box, int32_t row) { drawtemplate(box, row, 0); }
void drawtemplate1(oListBox* box, int32_t row) { drawtemplate(box, row, 1); }
void drawtemplate2(oListBox* box, int32_t row) { drawtemplate(box, row, 2); }

oListBox* InitStarterListBox(int32_t item, int32_t column) {
  // A draw procedure gets only the box and the row, so each column needs a function of its own
  // that knows its number.
  static const oListDrawProc draws[kStarterColumns] = {drawtemplate0, drawtemplate1, drawtemplate2};
  const std::vector<oFilename>& t = gChooser.templates[column];
  oListBox* box = oNewListBox(item, static_cast<int32_t>(t.size()), -1, kRowUnit, draws[column]);
  // Stored before the early return below, since ClickStarterListBox needs the box even when
  // nothing is remembered.
  gChooser.listboxes[column] = box;
  const std::string& remembered = gChooser.selectedNames[column];
  if (remembered.empty()) return box;
  for (size_t row = 0; row < t.size(); ++row) {
    // Matched by name, not by row number, because the folder may have changed since the last
    // opening.
    if (t[row].get_CFname() != remembered) continue;
    box->setValue(static_cast<int32_t>(row));
    const uint8_t type = oGetFileType(t[row]);
    if (openable(type)) {
      oEnableDItem(kOpenItem, 1);
      gChooser.selectedFile = t[row];
    } else {
      oEnableDItem(kOpenItem, 0);
      if (type != 'd') oBeep(1);
    }
    break;
  }
  return box;
}

void InitStarterDlg() {
  const oFilename& f = gChooser.selectedFile;
  oEnableDItem(kOpenItem, !f.get_CFname().empty() && openable(oGetFileType(f)) ? 1 : 0);
}

void ClickStarterListBox(int32_t, int32_t column) {
  // Columns to the right show the contents of the earlier choice, so they are emptied before the
  // new one is looked at, even when the click hit no entry.
  for (int32_t c = column + 1; c < kStarterColumns; ++c) {
    gChooser.templates[c].clear();
    gChooser.selectedNames[c].clear();
    if (oListBox* l = gChooser.listboxes[c]) {
      l->setValue(-1);
      l->setNCells(0);
      l->repaint();
    }
  }
  oListBox* box = gChooser.listboxes[column];
  const std::vector<oFilename>& t = gChooser.templates[column];
  const int32_t row = box ? box->getValue() : -1;
  if (row < 0 || row >= static_cast<int32_t>(t.size())) {
    oEnableDItem(kOpenItem, 0);
    return;
  }
  gChooser.selectedFile = t[static_cast<size_t>(row)];
  gChooser.selectedNames[column] = gChooser.selectedFile.get_CFname();
  const uint8_t type = oGetFileType(gChooser.selectedFile);
  if (type == 'd') {
    oEnableDItem(kOpenItem, 0);
    // A folder in the last column can be selected but has no column to open in, so Open just stays
    // off.
    if (column + 1 < kStarterColumns) {
      openfolder(asFolder(gChooser.selectedFile), column + 1);
      if (oListBox* next = gChooser.listboxes[column + 1]) {
        next->setNCells(static_cast<int32_t>(gChooser.templates[column + 1].size()));
        next->repaint();
        oTakeABreath();
        next->repaint();
      }
    }
  } else if (openable(type)) {
    oEnableDItem(kOpenItem, 1);
    // The first click of the pair has only selected the entry; this status is what makes the
    // second one open it.
    if (oDoubleClick) oDialogStatus = 1;
  } else {
    oEnableDItem(kOpenItem, 0);
    oBeep(1);
  }
}

void DoStarterNotebook() {
  oFilename folder;
  // A starters folder that cannot be found and one that cannot be listed both end in the same
  // message, before any dialog appears.
  const int16_t code = oCatchError([&] {
    oGetStarterDirectory(folder);
    checkListable(folder);
  });
  if (code != 0) {
    oDropError();
    oErrorDialog(kErrStartersFolder);
    return;
  }
  // Follow the path chosen last as far as it still exists.
  gChooser.selectedFile = folder;
  // Suppose "Math" and "Old.vnb" are remembered and "Old.vnb" is gone. Column 0 finds the folder
  // "Math", column 1 lists it and finds nothing, so its name is cleared and the walk stops.
  // selectedFile stays at "Math" and column 2 remains empty.
  bool walking = true;
  for (int32_t column = 0; column < kStarterColumns; ++column) {
    if (!walking) {
      gChooser.selectedNames[column].clear();
      continue;
    }
    openfolder(folder, column);
    const std::string& name = gChooser.selectedNames[column];
    const auto& t = gChooser.templates[column];
    const auto found = std::find_if(t.begin(), t.end(),
                                    [&](const oFilename& e) { return e.get_CFname() == name; });
    if (name.empty() || found == t.end()) {
      walking = false;
      gChooser.selectedNames[column].clear();
      continue;
    }
    gChooser.selectedFile = *found;
    if (oGetFileType(*found) == 'd')
      folder = asFolder(*found);
    else
      walking = false;
  }
  // Empties the columns on every way out, including the return after the story dialog.
  struct Drop {
    ~Drop() { dropColumns(); }
  } drop;
  // The story comes at counts 0, 3, 6 and so on. If it returns 0 the count is not raised, so the
  // next call shows it again.
  if (gChooser.CountForAdScreen % 3 == 0) {
    TellKZStoryAnswers story{};
    if (DoTellKZStoryDialog(&story) == 0) return;
  }
  ++gChooser.CountForAdScreen;
  StarterNotebookAnswers answers{};
  const int32_t status = DoStarterNotebookDialog(&answers);
  // The list boxes are done with once the dialog returns, so the pointers go before another view
  // is opened; selectedFile is kept for the code below.
  dropColumns();
  if (status == 0) {
    if (!Session.NBViewList) NBMenuEnable(0, nullptr, nullptr);
  } else if (status == 4) {
    DoOpenNotebook();
  } else {
    // A copy, so the name being opened stays the same even if the chooser's state changes
    // meanwhile.
    const oFilename chosen = gChooser.selectedFile;
    OpenFileView(chosen, 1);
  }
}

void DoEditStarters() {
  oFilename folder;
  oGetEditStarters(folder);
  oOpenUsingDoubleClick(folder);
}

void InstallStarterNotebooks() {
  RegisterPlainCommand("DoStarterNotebook", DoStarterNotebook);
  RegisterPlainCommand("DoEditStarters", DoEditStarters);
  RegisterPlainCommand("DoDownloadStarters", DoDownloadStarters);
  // A new library: the remembered path may name what is no longer there.
  SetStarterInstalledHook([] {
    // The columns need no clearing here, as DoStarterNotebook fills them again from disk at the
    // next opening.
    for (std::string& name : gChooser.selectedNames) name.clear();
    gChooser.selectedFile = oFilename();
  });
  FileViewHooks().StarterNotebooks = DoStarterNotebook;
  // The chooser dialog reaches its list and click handling through these hooks, so they must be
  // filled before it first opens.
  oStarterDialogHooks& h = StarterDialogHooks();
  h.InitStarterListBox = InitStarterListBox;
  h.InitStarterDlg = InitStarterDlg;
  h.ClickStarterListBox = ClickStarterListBox;
}
