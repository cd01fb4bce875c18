// The starter library: ready-made notebooks in the user's "Starters" folder, chosen in a
// dialog of three cascading lists (a list per folder level) and opened as untitled copies. The
// chooser remembers the path chosen last while the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/filename.h"
#include "platform/list_box.h"

inline constexpr int16_t kErrStartersFolder = 13361;  // the starters folder cannot be listed
inline constexpr int32_t kStarterColumns = 3;

// What a row shows for an entry named fileName (UTF-8): the program's character set ('?' for
// what it lacks), without a group prefix such as "1) ", without the endings of notebooks, web
// pages and movies (each removed at most once, in a fixed order), underscores as blanks.
std::string StarterShownName(const std::string& fileName);
// True when a separator line goes above the entry name after previous: both are grouped names
// ("1) ...") whose first two characters differ.
bool StarterGroupStarts(const std::string& previous, const std::string& name);
// Orders entries by name, ignoring the case of A-Z; names equal but for that case keep byte
// order.
void SortStarterEntries(std::vector<oFilename>& entries);

// Fills column with the entries of folder (a folder name with an empty file name), sorted.
void openfolder(const oFilename& folder, int32_t column);
// The entries of a column now.
const std::vector<oFilename>& StarterColumn(int32_t column);
// The column's list on the chooser's item, with the remembered row selected.
oListBox* InitStarterListBox(int32_t item, int32_t column);
// Enables Open exactly when the chosen entry is a notebook, a text file or a web page.
void InitStarterDlg();
// A click in a column's list: the columns to its right are emptied, a folder opens in the next
// column, a notebook enables Open and a double click on one opens it.
void ClickStarterListBox(int32_t item, int32_t column);
void drawtemplate(oListBox* box, int32_t row, int32_t column);
void drawtemplate0(oListBox* box, int32_t row);
void drawtemplate1(oListBox* box, int32_t row);
void drawtemplate2(oListBox* box, int32_t row);

// File > New from Starter Library…: the story page every third time, then the chooser.
void DoStarterNotebook();
// Edit > Edit Starter Library…: the starters folder handed to the desktop's file manager.
void DoEditStarters();

// The entry chosen last, the remembered names and the count of openings back to a fresh start.
void ResetStarterChooser();
const oFilename& StarterSelectedFile();

// Registers the starter commands and fills the hooks that reach them (start-up).
void InstallStarterNotebooks();
