// Document windows: the file view that shows a notebook and ties it to its file. Opening a
// file into a new window (stationery and files already open included), untitled names, New,
// Save and Save As, autosave in idle time, closing with the question about unsaved changes,
// and the recovery copies an emergency quit leaves behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/file_claims.h"
#include "core/filename.h"
#include "platform/scroll_pane.h"

class Notebook;
class NotebookReader;
struct DrawContext;
struct Obj;

inline constexpr int16_t kErrCannotHoldFile = 13333;
inline constexpr int16_t kErrEmptyFile = 13341;
inline constexpr int16_t kErrNotAFile = 13344;  // a folder, device or pipe given as a notebook
inline constexpr int16_t kErrFileCutShort = 13473;  // the file ends before the end record
inline constexpr int16_t kMsgOpenPrompt = 596;
inline constexpr int16_t kMsgNewNotebookComment = 602;
inline constexpr int16_t kMsgUntitledName = 604;    // a format with one integer
inline constexpr int16_t kMsgSaveChanges = 605;     // a format with the notebook's name
inline constexpr int16_t kMsgSaveAsPrompt = 607;
inline constexpr int16_t kMsgReadErrorPlace = 608;  // the file's name and the line
// The extra of the alert about a file damaged past some point: its name and the line where
// reading stopped.
inline constexpr int16_t kMsgReadStopped = 674;
inline constexpr int16_t kSaveChangesDialog = 802;  // items: 1 Save, 2 Cancel, 3 Don't Save
inline constexpr int16_t kMsgChangedOnDisk = 625;   // a format with the notebook's name
inline constexpr int16_t kChangedOnDiskDialog = 1031;  // items: 1 Replace, 2 Cancel, 3 Save As
inline constexpr int16_t kMsgAlreadyOpen = 626;     // the notebook's name and a process id
inline constexpr int16_t kAlreadyOpenDialog = 1032;    // items: 1 Open, 2 Cancel
inline constexpr int16_t kRevertDialog = 845;          // items: 1 Revert, 2 Cancel
inline constexpr int16_t kInfoRevertUntitled = 13471;   // the notebook's name as ^0
inline constexpr int16_t kInfoRevertUnchanged = 13472;  // the notebook's name as ^0
inline constexpr int32_t kWindowMenu = 139;

// A scrolling view of a notebook.
class NotebookView : public oScrollPane {
 public:
  ~NotebookView() override;
};

class FileView : public NotebookView {
 public:
  // Marries nb (a fifth view raises 13342 and no view is made), then initFileView.
  FileView(Notebook* nb, const char* title, const oZone* zone);
  ~FileView() override;
  // The window with its bars, the view on NBViewList, and its Window-menu item.
  void initFileView(const char* title, const oZone* zone);

  bool keystroke(int32_t key) override;
  bool queuedKeystroke(int32_t key) override;
  void settleLayout() override;
  bool asianKeystroke(uint16_t value) override;
  void cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) override;
  void click(oPoint p) override;
  void rclick(oPoint p) override;
  // Asks about unsaved changes when this is the notebook's last view; during an emergency
  // quit renames the view to its recovery name and writes the recovery copy instead.
  bool confirmClose() override;
  void resize(oPoint delta) override;
  void repaintFrameGhost(uint8_t after) override;
  void activate() override;
  void deactivate() override;
  void blink() override;
  bool background() override;
  void drawPanorama(const oZone* z) override;

  // Writes the notebook to name; false when the write failed (the error has been shown and
  // the file on disk is as it was).
  virtual bool saveUnderName(const oFilename& name);
  // saveUnderName with the view's own file; userActions = 0 once written.
  virtual bool save();

  FileView* nextView = nullptr;
  Notebook* notebook = nullptr;
  oFilename file;        // where the view saves (an untitled view: its name on the desktop)
  oFilename openedFile;  // what it was opened from; empty for a new notebook
  uint8_t untitled = 0;  // no file of its own yet: Save asks for a name
  uint8_t pageMarkersShown = 0;
  // userActions when a save of this view last failed (-1: none since the last success);
  // autosave tries again only after a further change.
  int32_t autoSaveFailedAt = -1;
  // The recovery copy last written for the notebook (empty: none), the notebook's userActions
  // then, and when the copy was last written or the notebook last saved (host ticks).
  oFilename recoveryCopy;
  int32_t recoveryActions = -1;
  uint32_t recoveryTicks = 0;
  // Held with the recovery copy: another copy of the program never offers a copy whose
  // notebook is still open here.
  std::unique_ptr<oFileClaim> recoveryClaim;
  // The file as this view last read or wrote it: a save over a file someone else wrote since
  // asks first.
  oFileStamp diskStamp;
  // The claim that tells other copies of the program the file is open here; none for an
  // untitled view, or when another copy held it when this one opened.
  std::unique_ptr<oFileClaim> claim;
};

// What other parts of the program answer for a view; each may be absent.
// NewNotebookComment is filled by NotebookStart (app/document_hooks.cpp, the program's
// oApp().start), DeDrawAllComments by InstallHostServices (app/host_services.cpp); the others
// by the parts they name: menus, printing, palettes, the starter library, graphs and tables.
struct oFileViewHooks {
  // dc: the view's own context (ViewContext), which hit-testing reads.
  std::function<void(DrawContext& dc, Notebook* nb, oPoint p)> click;
  std::function<void(DrawContext& dc, Notebook* nb, oPoint p)> rclick;
  // Cursor code, value and zone at p; width and height: the larger of panorama and pane.
  std::function<void(DrawContext& dc, Notebook* nb, oPoint p, int32_t* code, int32_t* value, oZone* zone,
                     int32_t width, int32_t height)>
      cursor;
  std::function<void(Notebook* nb, uint16_t value)> asianKeystroke;
  std::function<void(uint8_t enable)> NBMenuEnable;  // the notebook menus, this view checked
  std::function<void(DrawContext& dc, FileView* view, uint8_t show)> HilitePageMarkers;
  std::function<bool()> InhibitNBDrawing;  // true while printing draws the notebook
  // The collapsed leading comment of a new notebook (message 602); absent: none.
  std::function<Obj**()> NewNotebookComment;
  // The palette window: closed while a file opens; answers whether one was open.
  std::function<bool()> ClosePaletteWindow;
  // The starter-notebook chooser, after a web page was handed to the browser.
  std::function<void()> StarterNotebooks;
  // Cached images dropped so that the next update draws them afresh.
  std::function<void(Notebook* nb)> DeDrawAllGraphs;
  std::function<void(Notebook* nb)> DeDrawAllComments;
  std::function<void(Obj** table)> DePxCache;
};
oFileViewHooks& FileViewHooks();

// Message 604 with the next counter value, as a file on the desktop; names that exist are
// skipped. Counts from 1.
oFilename NewUntitledName();
// A new window with a new notebook: untitled (a new untitled name) or for file.
FileView* NewNotebookWindow(const oFilename* file, const oZone* zone, uint8_t untitled);
// The opener: an open file's window comes to the front; stationery opens as an untitled copy;
// a web page goes to the browser. A notebook another copy of the program has open is opened
// only when the user says so. Null when no view results.
FileView* OpenFileView(const oFilename& file, uint8_t untitled);
// Reads file into a new view; raises for a bad head or a file that is not a regular file (a
// folder, device or pipe: 13344), null after a read error it has shown.
FileView* openFV(const oFilename& file, uint8_t untitled);
// Reads a recovery copy into a new view that stands for origin (its untitled name, for an
// untitled one): changed and not yet saved. Null after a read error it has shown.
FileView* RecoverNotebook(const oFilename& copy, const oFilename& origin, bool untitled);
// Writes nb to name by safe replacement; 0, or the code of the failure (the file on disk is
// then as it was and no temporary copy is left).
int16_t WriteNotebookFile(Notebook* nb, const oFilename& name, oScrollPane* view);
// Reads the rest of the opener's text into the view's notebook and closes the text. After an
// error the part read stays, as an untitled view, and the alert names the reason, the file and
// the line where reading stopped; after the user's cancel the window is closed and null
// returned.
NotebookView* ReadInSafely(NotebookView* view, NotebookReader& in);
// Shows a freshly read notebook: compiles, sizes, shows and activates it.
void SpankBaby(NotebookView* view);

// The Open command, and a launch without documents: the Open dialog, then OpenFileView.
void DoOpenNotebook();
void OpenDefaultFiles();
// The document view of a host window (by its id), or null for any other window or none.
FileView* ViewOfHostWindow(int32_t id);
// The New command: an untitled notebook with the default content, shown and active.
FileView* DoNewNotebook();
// The default content of a new notebook.
void DefaultProps(Notebook* nb);
// Save: the save of the view the command's event came from (WorkingView), or Save As for an
// untitled view; a file changed on disk since the view read or wrote it asks first (replace it,
// save under another name, or cancel). Save As: asks for a name, saves under it and makes it the
// view's file. Both answer whether the notebook was written.
bool DoSaveNotebook();
bool DoSaveAsNotebook();
// Close: the close of the command's document window; true when it closed or there was none.
bool DoCloseNotebook();
// Revert to Saved: after the user confirms (845), the command's notebook is read again from its
// file and shown in its window's place; an untitled or unchanged notebook says so instead. True
// when the notebook was read again.
bool DoRevertNotebook();

// The name an emergency quit gives a view: its file's name cut to 27 characters, then " rec".
oFilename RecoveryName(const oFilename& file);

// Every cached image is drawn afresh on the next update: the palette, and in every notebook
// the graphs, the comments and the tables (found by invtab).
void oInvalidatePixMaps();
// Drops the cached picture of every table in theory, in theories inside it at any depth.
void invtab(Obj** theory);

// Registers New, Open, Save, Save As and Close with the command dispatcher and fills the
// autosave hook.
void InstallFileViews();
// Tests: no views, the untitled counter back to 1, the hooks empty.
void ResetFileViews();
