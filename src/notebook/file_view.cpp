// Document windows: file views, the opener, saving, autosave and closing.
#include "notebook/file_view.h"
#include "notebook/manip_replay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/messages.h"
#include "core/program_folders.h"
#include "core/trace_log.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef_names.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/commands.h"
#include "notebook/deferred_layout.h"
#include "notebook/key_handlers.h"
#include "notebook/file_head.h"
#include "notebook/file_names.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/owed_layout.h"
#include "notebook/recovery.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/window.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"

namespace {

int32_t untitledCounter = 1;

// Where the window of a new notebook goes (the screen placement keeps it on the screen).
constexpr oZone kNewWindowZone{40, 60, 640, 560, 0, 0};
constexpr int32_t kRecoveryStemCharacters = 27;
// Autosave writes once the changes times the idle turns since the last one pass this.
constexpr int32_t kAutoSaveThreshold = 10000;

// The name of a file as a window title, in the program's character set.
std::string TitleOf(const oFilename& file) {
  std::string title;
  oUtf8ToMacRoman(file.get_CFname(), title);
  return title;
}

// A message formatted with one argument; the message number when the message is missing.
std::string FormatMessage(int16_t n, const char* text) {
  const char* format = oGetString(n);
  char buf[512];
  if (format)
    std::snprintf(buf, sizeof buf, format, text);
  else
    std::snprintf(buf, sizeof buf, "%d %s", n, text);
  return buf;
}

// Attaches the file's name and the line being read as the extra text of the next error.
void AttachReadPlace(const oFilename& file, const NotebookReader& in) {
  const char* format = oGetString(kMsgReadErrorPlace);
  char buf[256];
  std::snprintf(buf, sizeof buf, format ? format : "%s, line %d", TitleOf(file).c_str(),
                in.Line());
  oErrorAuxString(buf);
}

// A head that failed after its version record must not leave the old precedences in force.
void ResetReadingState() { RetroGradePrecedence(0); }

// The window a view lives in.
oWindow* WindowOf(oPane* view) {
  oPane* p = view;
  while (p->parent && p->parent != oDesktop && p->parent != p) p = p->parent;
  return dynamic_cast<oWindow*>(p);
}

// The document window's view the command's event came from, or null.
FileView* FrontView() {
  if (auto* v = dynamic_cast<FileView*>(WorkingView())) return v;
  return nullptr;
}

void SetTypeLetters(const oFilename& name) {
  if (name.get_CFname().find(".vnp") != std::string::npos)
    oSetFileType(name, 'P', 'p');
  else if (mOptionModifier)
    oSetFileType(name, 't', 't');
  else
    oSetFileType(name, 'n', 't');
}

// Gives the view a new file name and title, and moves its Window-menu item along.
void Retitle(FileView* view, const oFilename& name) {
  view->file = name;
  const std::string title = TitleOf(name);
  view->setTitle(title.c_str());
  NBMAYBE(WindowMenuDelete, view);
  NBMAYBE(WindowMenuAppend, title.c_str(), view);
}

void MakeUntitled(FileView* view) {
  view->untitled = 1;
  view->claim.reset();
  view->diskStamp = oFileStamp{};
  Retitle(view, NewUntitledName());
}

// Tells other copies of the program that the view's file is open here, when none of them has
// said so first.
void ClaimFile(FileView* view) {
  auto claim = std::make_unique<oFileClaim>();
  int32_t holder = 0;
  if (claim->claim(view->file, &holder))
    view->claim = std::move(claim);
  else
    view->claim.reset();
}

// The active window steps back before a new document window takes the active state, so that
// its highlight and menus are put away while its own notebook is still the active one.
void DeactivateFrontWindow() {
  if (oActiveWindow && !oActiveWindow->floating()) oActiveWindow->deactivate();
}

// Asks where to save the view's notebook; false when the user cancelled.
bool AskSaveName(FileView* view, oFilename& name) {
  name = view->file;
  const char* prompt = oGetString(kMsgSaveAsPrompt);
  return oSaveFileDialog(prompt ? prompt : "", name);
}

bool SaveAs(FileView* view) {
  oFilename name;
  if (!AskSaveName(view, name)) return false;
  if (!view->saveUnderName(name)) return false;
  DropRecoveryCopy(view);
  view->notebook->userActions = 0;
  view->untitled = 0;
  Retitle(view, name);
  view->diskStamp = oStampFile(name);
  ClaimFile(view);
  return true;
}

// Save over the view's own file. When someone else wrote the file since this view read or
// wrote it, the user says whether to replace their changes, save under another name, or not
// save at all.
bool SaveOwnFile(FileView* view) {
  if (!oFileChangedSince(view->file, view->diskStamp)) return view->save();
  const std::string question = FormatMessage(kMsgChangedOnDisk, TitleOf(view->file).c_str());
  const int16_t hit =
      oEffects().alert ? oEffects().alert(kChangedOnDiskDialog, 0, question.c_str()) : 2;
  switch (hit) {
    case 1: return view->save();
    case 3: return SaveAs(view);
    default: return false;
  }
}

// Opens file as a document of its own; a notebook another copy of the program has open asks
// first, and is then opened without a claim.
FileView* OpenClaimed(const oFilename& file, uint8_t untitled) {
  if (untitled) return openFV(file, untitled);
  auto claim = std::make_unique<oFileClaim>();
  int32_t holder = 0;
  if (!claim->claim(file, &holder)) {
    claim.reset();
    if (holder >= 0) {
      const char* format = oGetString(kMsgAlreadyOpen);
      char question[512];
      std::snprintf(question, sizeof question, format ? format : "%s (%d)", TitleOf(file).c_str(),
                    holder);
      const int16_t hit =
          oEffects().alert ? oEffects().alert(kAlreadyOpenDialog, 0, question) : 1;
      if (hit != 1) return nullptr;
    }
  }
  FileView* view = openFV(file, untitled);
  if (view && !view->untitled) view->claim = std::move(claim);
  return view;
}

}  // namespace

int16_t WriteNotebookFile(Notebook* nb, const oFilename& name, oScrollPane* view) {
  // The window record holds the scroll extent, which is exact only once everything is sized.
  FinishDeferredLayout(*nb);
  oOFileStream* stream = nullptr;
  const int16_t code = oCatchError([&] {
    stream = oNewOFileStream(name, false);
    NotebookWriter out(stream);
    WriteOutFile(out, view, nb);
    oOFileStream* s = stream;
    stream = nullptr;
    s->close();  // deletes the stream, also when it raises
  });
  delete stream;  // an unfinished stream takes its temporary copy with it
  return code;
}

oFileViewHooks& FileViewHooks() {
  static oFileViewHooks hooks;
  return hooks;
}

// ---- the views ---------------------------------------------------------------------------

NotebookView::~NotebookView() = default;

FileView::FileView(Notebook* nb, const char* title, const oZone* zone) {
  nb->marry(this);
  notebook = nb;
  initFileView(title, zone);
}

void FileView::initFileView(const char* title, const oZone* zone) {
  initScrollPane(title, *zone, 7);
  pageMarkersShown = 0;
  nextView = Session.NBViewList;
  Session.NBViewList = this;
  NBMAYBE(WindowMenuAppend, title, this);
}

FileView::~FileView() {
  NBMAYBE(WindowMenuDelete, this);
  if (Session.ActiveNBView == this) Session.ActiveNBView = nullptr;
  if (Session.ActiveView == this) Session.ActiveView = nullptr;
  for (FileView** p = &Session.NBViewList; *p; p = &(*p)->nextView)
    if (*p == this) {
      *p = nextView;
      break;
    }
  Notebook* nb = notebook;
  notebook = nullptr;
  if (nb) nb->divorce(this);
}

bool FileView::keystroke(int32_t key) {
  FinishDeferredLayout(*notebook);
  oWorkingNotebook working(notebook, this);
  notebook->idleRounds = 0;
  notebook->keystroke(key);
  return true;
}

bool FileView::queuedKeystroke(int32_t key) {
  ScopedValue<Notebook*> queuedIn(Session.KeysQueuedIn, notebook);
  ScopedValue<oPane*> queuedView(Session.KeysQueuedView, this);
  return keystroke(key);
}

void FileView::settleLayout() {
  if (notebook) EnsureSized(*notebook);
}

bool FileView::asianKeystroke(uint16_t value) {
  FinishDeferredLayout(*notebook);
  oWorkingNotebook working(notebook, this);
  if (FileViewHooks().asianKeystroke) FileViewHooks().asianKeystroke(notebook, value);
  return true;
}

void FileView::cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) {
  EnsureSized(*notebook);
  oWorkingNotebook working(notebook, this);
  DrawContext& dc = ViewContext(*notebook, this);
  SetSizePort(dc, this);
  if (!FileViewHooks().cursor) {
    oScrollPane::cursor(p, code, value, zone);
    return;
  }
  FileViewHooks().cursor(dc, notebook, p, code, value, zone, std::max(panoWidth, portZone.right),
                         std::max(panoHeight, portZone.bottom));
}

void FileView::click(oPoint p) {
  FinishDeferredLayout(*notebook);
  EnsureSized(*notebook);
  if (Session.ActiveNotebook) Session.ActiveNotebook->idleRounds = 0;
  if (Session.ActiveNotebook != notebook) notebook->activate(this);
  Session.ActiveNBView = this;
  oWorkingNotebook working(notebook, this);
  if (FileViewHooks().click) FileViewHooks().click(ViewContext(*notebook, this), notebook, p);
}

void FileView::rclick(oPoint p) {
  FinishDeferredLayout(*notebook);
  EnsureSized(*notebook);
  notebook->idleRounds = 0;
  oWorkingNotebook working(notebook, this);
  if (FileViewHooks().rclick) FileViewHooks().rclick(ViewContext(*notebook, this), notebook, p);
}

void FileView::resize(oPoint delta) {
  oScrollPane::resize(delta);
  oWorkingNotebook working(notebook, this);
  ResizeToScrollPort(ViewContext(*notebook, this), this, notebook, nullptr, kWhole, nullptr);
  notebook->idleRounds = 0;
}

void FileView::repaintFrameGhost(uint8_t after) {
  if (FileViewHooks().HilitePageMarkers) FileViewHooks().HilitePageMarkers(ViewContext(*notebook, this), this, after);
}

void FileView::activate() {
  Session.ActiveNBView = this;
  notebook->activate(this);
  if (FileViewHooks().NBMenuEnable) FileViewHooks().NBMenuEnable(1);
  notebook->idleRounds = 0;
}

void FileView::deactivate() {
  notebook->idleRounds = 0;
  if (FileViewHooks().NBMenuEnable) FileViewHooks().NBMenuEnable(0);
  Session.ActiveNBView = nullptr;
  notebook->deactivate(this);
}

void FileView::blink() { notebook->blink(); }

bool FileView::background() { return notebook->background() != 0; }

void FileView::drawPanorama(const oZone* z) {
  if (FileViewHooks().InhibitNBDrawing && FileViewHooks().InhibitNBDrawing()) return;
  notebook->paint(z, this);
}

FileView* ViewOfHostWindow(int32_t id) {
  if (id == 0) return nullptr;
  for (FileView* v = Session.NBViewList; v; v = v->nextView) {
    oWindow* w = WindowOf(v);
    if (w && w->window && w->window->id == id) return v;
  }
  return nullptr;
}

// ---- saving ------------------------------------------------------------------------------

bool Notebook::save(const oFilename& name, oScrollPane* view) {
  const int16_t code = WriteNotebookFile(this, name, view);
  if (code != 0) {
    // The file on disk is unchanged and the notebook keeps its changes for the next try.
    std::string place = TitleOf(name);
    oErrorAuxString(place.c_str());
    oErrorDialog(code);
    oDropError();
    return false;
  }
  SetTypeLetters(name);
  changed = 0;
  if (oEffects().noteRecentFile) oEffects().noteRecentFile(name.fullPath());
  return true;
}

bool FileView::saveUnderName(const oFilename& name) { return notebook->save(name, this); }

bool FileView::save() {
  if (!saveUnderName(file)) {
    autoSaveFailedAt = notebook->userActions;
    return false;
  }
  diskStamp = oStampFile(file);
  notebook->userActions = 0;
  autoSaveFailedAt = -1;
  DropRecoveryCopy(this);
  return true;
}

int32_t Notebook::bgsaving() {
  if (!prefs.autoSave) return 0;
  ++idleRounds;
  for (FileView* v = Session.NBViewList; v; v = v->nextView) {
    Notebook* nb = v->notebook;
    // A notebook whose own autosave is off is never saved behind the user's back, and a save
    // that failed is tried again only after the next change.
    if (!nb->prefs.autoSave || nb->userActions == v->autoSaveFailedAt) continue;
    if (static_cast<int64_t>(nb->userActions) * idleRounds > kAutoSaveThreshold) {
      // Another writer's changes are never replaced behind the user's back: the next Save
      // asks about them, and the recovery copy keeps this notebook's changes meanwhile.
      if (oFileChangedSince(v->file, v->diskStamp)) {
        v->autoSaveFailedAt = nb->userActions;
        continue;
      }
      oBeep(1);
      // Saved as that notebook's own event, whichever notebook's idle turn found it due.
      oWorkingNotebook saving(nb, v);
      v->save();
    }
  }
  return 1;
}

oFilename RecoveryName(const oFilename& file) {
  const std::string& name = file.get_CFname();
  size_t cut = 0;
  for (int32_t n = 0; cut < name.size(); ++cut) {
    if ((static_cast<unsigned char>(name[cut]) & 0xC0) != 0x80 && n++ == kRecoveryStemCharacters)
      break;
  }
  return oFilename(file.folder(), name.substr(0, cut) + " rec");
}

// ---- closing -----------------------------------------------------------------------------

bool FileView::confirmClose() {
  if (notebook->viewCount > 1) return true;
  // Closing (a click on the window's close box, Close, Quit) works on this window's notebook.
  oWorkingNotebook working(notebook, this);
  if (Session.Lifeboats) {
    // Quitting because something went badly wrong, or on a signal: no questions; what changed
    // goes to a recovery copy that the next start offers, never over the file.
    WriteRecoveryCopy(this);
    const oFilename recovery = RecoveryName(file);
    file = recovery;
    setTitle(TitleOf(recovery).c_str());
    return true;
  }
  if (!notebook->changed) {
    DropRecoveryCopy(this);
    return true;
  }
  const std::string question = FormatMessage(kMsgSaveChanges, TitleOf(file).c_str());
  const int16_t hit =
      oEffects().alert ? oEffects().alert(kSaveChangesDialog, 0, question.c_str()) : 1;
  switch (hit) {
    case 1: return untitled ? SaveAs(this) : SaveOwnFile(this);  // a failed save keeps the window
    case 3:
      // The user discarded the changes: their recovery copy goes with them.
      DropRecoveryCopy(this);
      return true;
    default: return false;
  }
}

// ---- untitled names ----------------------------------------------------------------------

oFilename NewUntitledName() {
  oFilename desktop;
  oGetDesktopFilename(desktop);
  const std::string folder = desktop.fullPath();
  for (;;) {
    const char* format = oGetString(kMsgUntitledName);
    char buf[256];
    std::snprintf(buf, sizeof buf, format ? format : "Untitled %d", untitledCounter);
    ++untitledCounter;
    std::string utf8 = oMacRomanToUtf8(buf);
    oFilename name(folder, utf8);
    // An older file of that name would be overwritten by the first autosave.
    if (name.exists()) continue;
    bool taken = false;
    for (FileView* v = Session.NBViewList; v && !taken; v = v->nextView) taken = v->file.equals(name);
    if (!taken) return name;
  }
}

// ---- opening -----------------------------------------------------------------------------

namespace {
// The place of a notebook window standing at place: its left edge and its top or bottom edge
// within a few pixels of place's. (A window that made room for the palette keeps its bottom edge
// and gave up the top of the place asked for; one opened there next would cover it.)
std::optional<oZone> WindowAt(const oZone& place) {
  for (FileView* v = Session.NBViewList; v; v = v->nextView) {
    oZone z{};
    v->getLocation(&z);  // its window's place on the screen
    if (std::abs(z.left - place.left) < 8 &&
        (std::abs(z.top - place.top) < 8 || std::abs(z.bottom - place.bottom) < 8))
      return z;
  }
  return std::nullopt;
}
}  // namespace

FileView* NewNotebookWindow(const oFilename* file, const oZone* zone, uint8_t untitled) {
  const oFilename name = untitled || !file ? NewUntitledName() : *file;
  // A new window steps down and right of a notebook window at its place, so that it never
  // opens exactly over the previous one.
  // The step is taken from the window found, not from the place asked for: a window that moved
  // down to make room for the palette would otherwise have its title bar covered by the new one.
  oZone place = *zone;
  for (int32_t step = 0; step < 12; ++step) {
    const std::optional<oZone> at = WindowAt(place);
    if (!at) break;
    const int32_t dh = at->left + 24 - place.left, dv = std::max(place.top, at->top) + 24 - place.top;
    place.left += dh;
    place.right += dh;
    place.top += dv;
    place.bottom += dv;
  }
  auto* nb = new Notebook;
  FileView* view = nullptr;
  const int16_t code = oCatchError([&] {
    view = new FileView(nb, TitleOf(name).c_str(), &place);
  });
  if (code != 0) {
    delete nb;
    oError(code);
  }
  view->file = name;
  if (file) view->openedFile = *file;
  view->untitled = untitled;
  view->recoveryTicks = oHost().tickCount();
  nb->changed = 0;
  return view;
}

FileView* OpenFileView(const oFilename& file, uint8_t untitled) {
  for (FileView* v = Session.NBViewList; v; v = v->nextView)
    if (v->file.equals(file)) {
      v->focus();
      return v;
    }
  switch (oGetFileType(file)) {
    case 'c':
      return nullptr;
    case 'N':
      return openFV(file, 1);
    case 'h':
      oOpenUsingDoubleClick(file);
      if (FileViewHooks().StarterNotebooks) FileViewHooks().StarterNotebooks();
      return nullptr;
    default: {
      FileView* view = OpenClaimed(file, untitled);
      // A notebook opened as itself (not as an untitled copy) joins the desktop's recent files.
      if (view && !view->untitled && oEffects().noteRecentFile) oEffects().noteRecentFile(file.fullPath());
      return view;
    }
  }
}

FileView* openFV(const oFilename& file, uint8_t untitled) {
  // Only a regular file is a notebook: a FIFO would block the open, a device such as
  // /dev/zero would never end, a folder cannot be read.
  struct stat st;
  if (stat(file.fullPath().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    oErrorAuxString(TitleOf(file).c_str());
    oError(kErrNotAFile);
  }
  // Taken before reading: a change made while the file is read counts as someone else's.
  const oFileStamp stamp = oStampFile(file);
  char header1[kHeaderStringSize] = {}, header2[kHeaderStringSize] = {};
  oZone zone{};
  oPoint scroll{}, panorama{};
  // The head: the version record (and an older file's header strings) and the window record.
  NotebookReader in(new oLineCountingIStream(oNewIFileStream(file)));
  const int16_t headCode = oCatchError([&] {
    oIStream* text = in.stream();
    int c = text->getChar();
    if (c < 0) oError(kErrEmptyFile);
    if (c == 'x') c = text->getChar();
    if (c == 255) {
      if (text->getChar() != 'v') oError(kErrBadData);
      ReadVersion(in);
      text->skipToChar(255);
    } else {
      if (c != '~') text->skipToChar('~');
      while (text->getChar() != 'v') text->skipToChar('~');
      ReadVersionAndName(in, header1, header2);
    }
    text->skipToChar('w');
    ReadWinInfo(in, &zone, &scroll, &panorama);
  });
  if (headCode != 0) {
    AttachReadPlace(file, in);
    in.Close();
    ResetReadingState();
    oError(headCode);
  }

  auto& hooks = FileViewHooks();
  if (hooks.ClosePaletteWindow) {
    // Closing the palette switches it off in the front notebook, the one it is shown for; here
    // that notebook keeps its setting.
    Notebook* active = Session.ActiveNotebook;
    const int32_t palette = active ? active->prefs.palette : 0;
    bool closed = false;
    {
      oWorkingNotebook none(nullptr, nullptr);
      closed = hooks.ClosePaletteWindow();
    }
    if (closed && active) {
      active->prefs.palette = palette;
      Session.LastPaletteShown = palette;
    }
  }

  FileView* view = nullptr;
  const int16_t code = oCatchError([&] {
    DeactivateFrontWindow();
    view = NewNotebookWindow(&file, &zone, untitled);
  });
  if (code != 0) {
    in.Close();
    ResetReadingState();
    oError(code);
  }
  Session.ActiveNBView = nullptr;
  Session.ActiveView = nullptr;
  Notebook* nb = view->notebook;
  std::snprintf(nb->headerString1, kHeaderStringSize, "%s", header1);
  std::snprintf(nb->headerString2, kHeaderStringSize, "%s", header2);
  view->setPanorama(panorama.h, panorama.v, &scroll, 0);

  NotebookView* read = nullptr;
  {
    // Read with no view working: the reader's steps size the notebook for every view alike and
    // scroll none of them to a selection that the reading may still replace.
    oWorkingNotebook reading(nb, nullptr);
    read = ReadInSafely(view, in);
  }
  if (read == nullptr) return nullptr;
  view->diskStamp = stamp;
  QueueOutOfDate(nb);

  // The file stays closed while shown; a file that cannot be written is shown as an untitled
  // copy, so that saving does not fail on it again and again.
  if (!view->untitled) {
    const int16_t writable = oCatchError([&] { std::fclose(oFileOpen(file, "ab")); });
    if (writable != 0) {
      oDropError();
      MakeUntitled(view);
      oErrorDialog(kErrCannotHoldFile);
      oDropError();
    }
  }
  SpankBaby(view);
  return view;
}

FileView* RecoverNotebook(const oFilename& copy, const oFilename& origin, bool untitled) {
  FileView* view = openFV(copy, 0);
  if (!view) return nullptr;
  // A copy that could be read only in part stands for no file: its notebook is saved under a
  // name the user gives, never over the notebook it was made for.
  if (view->untitled) untitled = true;
  view->openedFile = untitled ? oFilename() : origin;
  view->untitled = untitled ? 1 : 0;
  Retitle(view, untitled ? NewUntitledName() : origin);
  // The copy holds changes to the notebook as it is now (a newer notebook drops the copy).
  view->diskStamp = oStampFile(view->file);
  if (!untitled) ClaimFile(view);
  view->recoveryCopy = copy;
  ClaimRecoveryCopy(view);
  // The changes are the user's, not yet saved: Save writes them, closing asks about them.
  view->notebook->changed = 1;
  view->notebook->userActions = 1;
  return view;
}

NotebookView* ReadInSafely(NotebookView* view, NotebookReader& in) {
  auto* fv = static_cast<FileView*>(view);
  Notebook* nb = fv->notebook;
  const oFilename file = fv->file;
  const int16_t code = oCatchError([&] {
    ZeroTheSel();
    Select(nb->mainTheory, kWhole);
    DeclareFileNamesFirst(in);
    ReadInObj(in);
  });
  // Typing the file in counted as changes; none of them is the user's.
  nb->changed = 0;
  nb->userActions = 0;
  if (code == 0 && in.stillReading) {
    // The file ended before the notebook's end record: it was cut short (a copy or a save that
    // stopped). What was read is shown as an untitled copy, so that saving cannot put less than
    // the file held in its place, and the user is told.
    AttachReadPlace(fv->openedFile.get_CFname().empty() ? file : fv->openedFile, in);
    in.Close();
    MakeUntitled(fv);
    oErrorDialog(kErrFileCutShort);
    oDropError();
    return view;
  }
  if (code == 0) {
    in.Close();
    return view;
  }
  if (code == kErrCancel) {
    // The user stopped the reading: nothing of it is shown.
    in.Close();
    fv->close();
    oDropError();
    return nullptr;
  }
  // Damage past some point: what was read before it is shown, as an untitled copy so that
  // saving cannot put less than the file held in its place, and the alert names the reason and
  // the line where reading stopped.
  oDropError();
  const oFilename named = fv->openedFile.get_CFname().empty() ? file : fv->openedFile;
  const int32_t line = in.Line();
  in.Close();
  MakeUntitled(fv);
  // What the reading left half made is finished as a whole reading finishes it.
  const int16_t settled = oCatchError([&] { SettleReadNotebook(); });
  if (settled != 0) oDropError();
  nb->changed = 0;
  nb->userActions = 0;
  const char* format = oGetString(kMsgReadStopped);
  char extra[256];
  std::snprintf(extra, sizeof extra, format ? format : "%s, line %d", TitleOf(named).c_str(), line);
  oErrorAuxString(extra);
  oErrorDialog(code);
  oDropError();
  in.TellKept();
  return view;
}

void SpankBaby(NotebookView* view) {
  auto* fv = static_cast<FileView*>(view);
  Notebook* nb = fv->notebook;
  DrawContext& dc = ViewContext(*nb, fv);
  SetUpdatePrefs(dc, &nb->prefs);
  SetDrawPort(dc, fv);
  std::optional<oWorkingNotebook> working(std::in_place, nb, fv);
  // The first compile of what was read declares the names the text uses without declaring them
  // (a hand-written file, or one saved with names left undeclared) instead of asking about each:
  // like typing the file in, it is part of reading, so it neither changes the notebook nor
  // journals anything.
  const uint8_t changed = nb->changed;
  const int32_t userActions = nb->userActions;
  DeclareNamesUnasked = 1;
  const int16_t code = oCatchError([&] { VirginCompile(nb->mainTheory); });
  DeclareNamesUnasked = 0;
  nb->changed = changed;
  nb->userActions = userActions;
  if (code != 0) {
    if (code != kErrCancel) oErrorDialog(code);
    oDropError();
  }
  Obj** main = nb->mainTheory;
  const int32_t first = FirstProp(main);
  if ((*main)->count > first) {
    Obj** last = SubObj(main, (*main)->count - 1);
    if ((*last)->type == oKind::Assumption && (*last)->count > 0 && (*SubObj(last, 0))->type == oKind::Unknown) {
      ZeroTheSel();
      Select(SubObj(last, 0), kWhole);
    }
  }
  Session.oInSpankBaby = 1;
  // A long notebook opened at its top sizes what the window shows; the rest waits.
  DeferLayout(*nb, fv);
  DeSizeObj(main);
  ResizeToScrollPort(dc, fv, nb, nullptr, kWhole, nullptr);
  SizeDeferredForView(*nb, fv);
  working.reset();
  fv->birth();
  fv->focus();
  Session.oInSpankBaby = 0;
}

// ---- commands ----------------------------------------------------------------------------

void DoOpenNotebook() {
  oFilename name;
  const char* prompt = oGetString(kMsgOpenPrompt);
  if (oOpenFileDialog(prompt ? prompt : "", name, "nNt")) OpenFileView(name, 0);
}

void OpenDefaultFiles() {
  // The chooser of a plain launch: a file handed over by a second launch meanwhile closes it and
  // opens at once.
  oFilename name;
  const char* prompt = oGetString(kMsgOpenPrompt);
  if (oOpenFileDialog(prompt ? prompt : "", name, "nNt", true)) OpenFileView(name, 0);
}

void DefaultProps(Notebook* nb) {
  Obj** main = nb->mainTheory;
  if (FileViewHooks().NewNotebookComment) {
    Obj** comment = FileViewHooks().NewNotebookComment();
    (*comment)->flags |= kFlagCollapsed;
    InsertObj(main, FirstProp(main), comment);
  }
  static const struct {
    const char* name;
    int32_t cls;
  } names[] = {{"x", 2}, {"y", 2}, {"z", 2}, {"a", 2}, {"c", 1}, {"n", 1}, {"k", 2}};
  for (const auto& d : names) Declare(d.name, d.cls, main);
  for (int32_t id : {1, 256, 257, 32, 16}) GeneratePreDef(main, id);
  Obj** placeholder = NewUnk();
  AppendProp(NewAssum(placeholder), main);
  ZeroSel(nb->sel);
  nb->sel[0] = Sel{placeholder, kWhole};
}

FileView* DoNewNotebook() {
  DeactivateFrontWindow();
  FileView* view = NewNotebookWindow(nullptr, &kNewWindowZone, 1);
  Notebook* nb = view->notebook;
  int16_t code = 0;
  {
    oWorkingNotebook making(nb, view);
    code = oCatchError([&] { DefaultProps(nb); });
  }
  nb->changed = 0;
  nb->userActions = 0;
  if (code != 0) {
    view->close();
    oError(code);
  }
  SpankBaby(view);
  return view;
}

bool DoSaveNotebook() {
  FileView* v = FrontView();
  if (!v) return false;
  return v->untitled ? SaveAs(v) : SaveOwnFile(v);
}

bool DoSaveAsNotebook() {
  FileView* v = FrontView();
  return v && SaveAs(v);
}

bool DoCloseNotebook() {
  FileView* v = FrontView();
  return v ? v->close() : true;
}

// Revert to Saved: once the user confirms, the front notebook's windows give way to its file as
// last saved, in the place of the front one. The file is read before any window closes, so a
// file that can no longer be read leaves the notebook as it is and its error says why.
bool DoRevertNotebook() {
  FileView* v = FrontView();
  if (!v) return false;
  if (v->untitled) {
    oInfoDialogNaming(kInfoRevertUntitled, TitleOf(v->file));
    return false;
  }
  Notebook* old = v->notebook;
  if (!old->changed && !oFileChangedSince(v->file, v->diskStamp)) {
    oInfoDialogNaming(kInfoRevertUnchanged, TitleOf(v->file));
    return false;
  }
  const int16_t hit = oEffects().alert ? oEffects().alert(kRevertDialog, 0, "") : 1;
  if (hit != 1) return false;
  const oFilename file = v->file;
  oWindow* front = WindowOf(v);
  const bool placed = front && front->window;
  const oZone place = placed ? front->window->placement : oZone{};
  FileView* fresh = openFV(file, 0);
  if (fresh == nullptr) return false;  // a read error it has shown
  // A file that could be read only in part is shown as an untitled copy beside the notebook,
  // which stays as it is: its changes are not given up for less than the file held.
  if (fresh->untitled) return false;
  // The changes are given up: no question, and their recovery copy goes with them.
  old->changed = 0;
  for (FileView* w = Session.NBViewList; w;) {
    if (w->notebook != old) {
      w = w->nextView;
      continue;
    }
    DropRecoveryCopy(w);
    if (!w->close()) break;
    w = Session.NBViewList;
  }
  oWindow* shown = WindowOf(fresh);
  if (placed && shown && shown->window) {
    oZone z = shown->window->placement;
    const int32_t dh = place.left - z.left, dv = place.top - z.top;
    z.left += dh;
    z.right += dh;
    z.top += dv;
    z.bottom += dv;
    oHost().placeWindow(shown->window, z);
  }
  ClaimFile(fresh);
  return true;
}

// ---- cached images -------------------------------------------------------------------------

void invtab(Obj** theory) {
  // Theories nest without a fixed limit: walk them with a list rather than the call stack.
  std::vector<Obj**> pending{theory};
  while (!pending.empty()) {
    Obj** t = pending.back();
    pending.pop_back();
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      const uint8_t kind = (*s)->type;
      if (kind == oKind::Table) {
        if (FileViewHooks().DePxCache) FileViewHooks().DePxCache(s);
      } else if (kind == oKind::CaseTheory || kind == oKind::Graph2D || kind == oKind::Graph3D || IsTheory(s)) {
        pending.push_back(s);
      }
    }
  }
}

void oInvalidatePixMaps() {
  NBMAYBE(InvalidatePalette);
  auto& h = FileViewHooks();
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) {
    if (h.DeDrawAllGraphs) h.DeDrawAllGraphs(nb);
    if (h.DeDrawAllComments) h.DeDrawAllComments(nb);
    invtab(nb->mainTheory);
  }
}

// ---- start-up ------------------------------------------------------------------------------

void InstallFileViews() {
  RegisterCommand("DoNewNotebook", [](CommandContext&) { return DoNewNotebook() ? 1 : 0; });
  RegisterCommand("DoOpenNotebook", [](CommandContext&) {
    DoOpenNotebook();
    return 1;
  });
  RegisterCommand("DoSaveNotebook", [](CommandContext&) { return DoSaveNotebook() ? 1 : 0; });
  RegisterCommand("DoSaveAsNotebook", [](CommandContext&) { return DoSaveAsNotebook() ? 1 : 0; });
  RegisterCommand("DoCloseNotebook", [](CommandContext&) { return DoCloseNotebook() ? 1 : 0; });
  RegisterCommand("DoRevertNotebook", [](CommandContext&) { return DoRevertNotebook() ? 1 : 0; });
  NotebookHooks().bgsaving = [] {
    RecoveryIdle();
    return WorkingNotebook() ? WorkingNotebook()->bgsaving() : 0;
  };
}

void ResetFileViews() {
  while (Session.NBViewList) {
    oWindow* w = WindowOf(Session.NBViewList);
    if (w) {
      w->deactivate();
      delete w;
    } else {
      delete Session.NBViewList;
    }
  }
  untitledCounter = 1;
  Session.oInSpankBaby = 0;
  Session.Lifeboats = 0;
  FileViewHooks() = oFileViewHooks{};
}
