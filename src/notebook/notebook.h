// The notebook document: one main theory, its selection, its own preferences and the
// bookkeeping of autosave, replay and graph imaging, shown in up to four views. Editing code
// works on the active notebook through globals that are switched together.
#pragma once

#include <cstdint>
#include <list>

#include "core/object_heap.h"
#include "core/zone.h"
#include "notebook/replay_queue.h"
#include "notebook/selection.h"
#include "typeset/prefs.h"

struct Obj;
class oPane;
class oGraphPort;
class oScrollPane;
class oMeasurePort;
class oFilename;

inline constexpr int32_t kMaxViews = 4;
inline constexpr int16_t kErrTooManyViews = 13342;

class Notebook : public oObject {
 public:
  Notebook();
  ~Notebook() override;

  void initNotebook();
  void marry(oPane* view);
  void divorce(oPane* view);
  void activate(oPane* view);
  void deactivate(oPane* view);
  void paint(const oZone* zone, oGraphPort* port);
  int32_t background();
  void blink();
  void keystroke(int32_t key);  // a key typed in one of its views (commands.cpp)
  // Writes the notebook to name (view: the window whose place is recorded, or null); false
  // after a failure, which has been shown and left the file as it was (file_view.cpp).
  bool save(const oFilename& name, oScrollPane* view);
  // Autosave in idle time: saves every view whose notebook's changes times this notebook's
  // idle turns passed the threshold; 0 while this notebook's autosave is off.
  int32_t bgsaving();

  Notebook* next = nullptr;
  oPane* views[kMaxViews] = {};
  int32_t viewCount = 0;
  Obj** mainTheory = nullptr;
  SelEntry sel[kSelPairs] = {};
  Prefs prefs{};
  char* headerString1 = nullptr;
  char* headerString2 = nullptr;
  uint8_t changed = 0;
  int32_t idleRounds = 0;
  int32_t userActions = 0;
  ReplayQueue reManipQueue;
  std::list<Obj**> graphQueue;
  Obj** pendingRotation = nullptr;
  Obj** pendingAnimation = nullptr;
};

void SetActiveNotebook(Notebook* nb);
void ResetActiveNotebook();
void ChangeNotebook();
void AutoSaveUserAction(int32_t count);

void WindowMenuItemHandler(void* view);
void ReLabelWindowsMenu(const char* title);

// where: a selection where code, or -1 for the whole object; zone: null, or the part to show
// relative to the object.
void ResizeToScrollPort(oPane* pane, Notebook* nb, Obj** obj, uint32_t where,
                        const oZone* zone);
void ResizeToBirddog(Obj** obj, uint32_t where, const oZone* zone);
void ScrollToSel(Obj** obj, uint32_t where);
// Invalidates z of a view (through the view hook when one is filled); the visible zone of a
// view in panorama coordinates.
void InvalidateView(oPane* view, const oZone* z);
oZone VisibleZone(oPane* pane);
void ScrollToCurrentSel();
void ResizeToPort(oMeasurePort* port, Notebook* nb);

// Fills the expression and typesetting layers' hooks that this layer owns.
void InstallNotebookHooks();
