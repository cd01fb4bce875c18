// The notebook document and the active state: lifetime shared by its views, switching the
// active notebook and view, painting, the idle order, marking changes, and re-sizing and
// scrolling after every command.
#include <vector>

#include "notebook/notebook.h"

#include "editor/editing.h"
#include "expr/handlers.h"
#include "notebook/file_view.h"

#include "notebook/commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_steps.h"

#include <cstring>

#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "core/not_built.h"
#include "expr/tree_ops.h"
#include "notebook/deferred_layout.h"
#include "notebook/hilite.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook_hooks.h"
#include "notebook/owed_layout.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "platform/popup_menu.h"
#include "platform/scroll_pane.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

namespace {

constexpr int32_t kHeaderBytes = 32;

bool IsWorkingView(const oGraphPort* port) {
  oPane* view = WorkingView();
  return view && static_cast<const oGraphPort*>(view) == port;
}

}  // namespace

void InvalidateView(oPane* view, const oZone* z) {
  if (NotebookHooks().Invalidate)
    NotebookHooks().Invalidate(view, z);
  else
    view->invalidate(z);
}

oZone VisibleZone(oPane* pane) {
  if (NotebookHooks().VisibleZone) return NotebookHooks().VisibleZone(pane);
  return pane->portZone;
}

namespace {

void SetPanorama(oPane* pane, int32_t w, int32_t h, const oPoint* p) {
  if (NotebookHooks().SetPanorama) {
    NotebookHooks().SetPanorama(pane, w, h, p);
    return;
  }
  if (auto* sp = dynamic_cast<oScrollPane*>(pane)) sp->setPanorama(w, h, p, 0);
}

bool ScrollContent(oPane* pane) {
  if (NotebookHooks().ScrollContent) return NotebookHooks().ScrollContent(pane);
  return dynamic_cast<oScrollPane*>(pane) != nullptr;
}

bool Inside(const oPoint& p, const oZone& z) {
  return p.h >= z.left && p.h < z.right && p.v >= z.top && p.v < z.bottom;
}

void InvalidateViews(Notebook* nb) {
  for (int32_t i = 0; i < nb->viewCount; ++i) InvalidateView(nb->views[i], nullptr);
}

}  // namespace

// ---- the notebook ----------------------------------------------------------------------------

namespace {

// The place being scrolled to while the notebook is sized for it (sizing may drop a node).
Sel* scrollTarget = nullptr;

void Follow(Sel* s, Obj** gone, Obj** kept) {
  if (s->obj != gone) return;
  if (gone == kept) {
    // Reshaped in place: a run of operands (a position outside the codes for the whole node and
    // its carets) no longer exists.
    const auto code = static_cast<int32_t>(s->where);
    if (code < -8 || code > -1) s->where = kWhole;
    return;
  }
  s->obj = kept;
  if (s->where != kCaretBefore && s->where != kCaretAfter) s->where = kWhole;
}

// The selections of every notebook (and the place being scrolled to) that point at gone point
// at kept instead: a caret keeps its side, anything else selects kept whole.
void SelectionsFollow(Obj** gone, Obj** kept) {
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next)
    for (Sel* s = nb->sel; s->obj; ++s) Follow(s, gone, kept);
  if (scrollTarget) Follow(scrollTarget, gone, kept);
}

}  // namespace

namespace {

// Whether a tree may be left to the end of the process: it holds only statements whose disposal
// frees their own blocks and nothing outside them that another part of the program might still
// walk (graphs stop animations, comments end their editing, pictures free their bitmaps).
bool LeavesToExit(Obj** theory) {
  // Cases nest as deep as a file makes them: walked with a list, not by recursion.
  std::vector<Obj**> pending{theory};
  while (!pending.empty()) {
    Obj** t = pending.back();
    pending.pop_back();
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (s == nullptr) continue;
      switch (static_cast<oKind>((*s)->type)) {
        case oKind::Assumption: case oKind::Conclusion: case oKind::PageBreak: case oKind::Rule:
        case oKind::Independent: case oKind::Declaration:
          break;
        case oKind::CaseTheory:
          pending.push_back(s);
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

void FreeTreesLeftToExit() {
  std::vector<Obj**> trees = std::move(Session.treesLeftToExit);
  Session.treesLeftToExit.clear();
  for (Obj** t : trees) DisposeObjQuiet(t);
}

Notebook::Notebook() {
  ExprHooks().NodeGivesWay = SelectionsFollow;
  // A new notebook takes the preferences of the front window's notebook, when one is active.
  if (Session.ActiveNotebook)
    prefs = Session.ActiveNotebook->prefs;
  else
    DefaultPrefs(&prefs);
  initNotebook();
  next = Session.NotebookList;
  Session.NotebookList = this;
}

void Notebook::initNotebook() {
  mainTheory = NewMainTheory(this);
  ZeroSel(sel);
  reManipQueue.clear();
  graphQueue.clear();
  delete[] headerString1;
  delete[] headerString2;
  headerString1 = new char[kHeaderBytes]();
  headerString2 = new char[kHeaderBytes]();
  pendingAnimation = pendingRotation = nullptr;
  userActions = 0;
}

Notebook::~Notebook() {
  if (NotebookHooks().PageBreaksOff) NotebookHooks().PageBreaksOff();
  ResetTheory();
  // The comment editor's journal of this notebook would hold handles into the tree about to go.
  eForgetUndoOf(nullptr, this);
  ResetUndo(*this);
  oWorkingNotebook::Forget(this);
  if (Session.ActiveNotebook == this) ResetActiveNotebook();
  // The display source must not go on pointing into these preferences.
  ForgetPrefsInEveryContext(&prefs);
  if (MainTheory == mainTheory) MainTheory = nullptr;
  // An Apply under way on one of this notebook's conclusions ends with the notebook: its Apply
  // state is the notebook's own and goes with it. Its tree goes with this notebook worked on: a
  // comment of it being edited ends here, whichever notebook is in front.
  if (Session.Quitting && LeavesToExit(mainTheory)) {
    // The process ends after this quit: the tree's blocks go with the object heap.
    SetTheoryNotebook(mainTheory, nullptr);
    Session.treesLeftToExit.push_back(mainTheory);
  } else {
    oWorkingNotebook disposing(this, nullptr);
    DisposeObjQuiet(mainTheory);
  }
  mainTheory = nullptr;
  ForgetDeferredLayout(*this);
  reManipQueue.clear();
  graphQueue.clear();
  delete[] headerString1;
  delete[] headerString2;
  for (Notebook** p = &Session.NotebookList; *p; p = &(*p)->next)
    if (*p == this) {
      *p = next;
      break;
    }
}

void Notebook::marry(oPane* view) {
  if (viewCount >= kMaxViews) oError(kErrTooManyViews);
  viewContexts[viewCount] = std::make_unique<DrawContext>(TheDisplayStyle);
  views[viewCount++] = view;
}

namespace {
// The context of the view that is port (a notebook paints only into its views).
DrawContext& PortContext(Notebook& nb, const oGraphPort* port) {
  for (int32_t i = 0; i < nb.viewCount; ++i)
    if (static_cast<const oGraphPort*>(nb.views[i]) == port) return ViewContext(nb, nb.views[i]);
  oMissingHook("ViewContext.port");
}
}  // namespace

DrawContext& ViewContext(Notebook& nb, oPane* view) {
  int32_t i = 0;
  if (view != nullptr)
    while (i < nb.viewCount && nb.views[i] != view) ++i;
  if (i >= nb.viewCount || !nb.viewContexts[i]) oMissingHook("ViewContext.view");
  DrawContext& dc = *nb.viewContexts[i];
  if (dc.SizePort == nullptr) {
    SetUpdatePrefs(dc, &nb.prefs);
    SetDrawPort(dc, nb.views[i]);
  }
  dc.PageWidthScreenUnits = dc.style.printPageWidth;
  return dc;
}

void Notebook::divorce(oPane* view) {
  int32_t i = 0;
  while (i < viewCount && views[i] != view) ++i;
  if (i == viewCount) {
    _oAssertionFailure(__FILE__, __LINE__, "My view haven't found...");
    return;
  }
  if (owed.view == view) owed.view = nullptr;
  for (; i + 1 < viewCount; ++i) {
    views[i] = views[i + 1];
    viewContexts[i] = std::move(viewContexts[i + 1]);
  }
  views[--viewCount] = nullptr;
  viewContexts[viewCount].reset();
  if (viewCount == 0) delete this;
}

void Notebook::activate(oPane* view) {
  Session.ActiveView = view;
  SetActiveNotebook(this);
  oWorkingNotebook working(this, view);
  // Activation readies the view's own context.
  DrawContext& dc = ViewContext(*this, view);
  SetUpdatePrefs(dc, &prefs);
  ActualizePrefs();
  SetDrawPort(dc, view);
  HiliteSel(1);
}

void Notebook::deactivate(oPane* view) {
  {
    oWorkingNotebook working(this, view);
    DrawContext& dc = ViewContext(*this, view);
    SetUpdatePrefs(dc, &prefs);
    SetDrawPort(dc, view);
    NBMAYBE(StopMovingGraphs);
    HiliteSel(0);
    ResetBlink();
    NBMAYBE(ZeroComment);
  }
  if (Session.ActiveNotebook == this) ResetActiveNotebook();
  if (Session.ActiveView == view) Session.ActiveView = nullptr;
}

int32_t Notebook::background() {
  oWorkingNotebook working(this, OwnView(*this));
  // The statements still waiting to be sized come first: the other idle work (replays, graphs,
  // autosave) reads the layout.
  if (SizeDeferredSlice(*this)) return 1;
  auto& h = NotebookHooks();
  if (h.bgmanips && h.bgmanips()) return 1;
  if (h.bggraphs && h.bggraphs(this)) return 1;
  if (h.bgsaving && h.bgsaving()) return 1;
  return 0;
}

void Notebook::blink() {
  oPane* view = Session.ActiveNotebook == this ? Session.ActiveView : nullptr;
  oWorkingNotebook working(this, view);
  if (view && hilite.blink) {
    for (const oZone& z : hilite.blink->zones) {
      if (NotebookHooks().InvertZone)
        NotebookHooks().InvertZone(view, z);
      else
        view->invertZone(&z);
    }
    hilite.blinkThere = !hilite.blinkThere;
  }
  NBMAYBE(IdleComment);
  NBMAYBE(IdlePictureEdits);
}

void Notebook::paint(const oZone* zone, oGraphPort* port) {
  if (!KnowledgeHandle(mainTheory)) return;
  EnsureSized(*this);
  SizeDeferredForPaint(*this, *zone);
  oWorkingNotebook working(this, Session.ActiveNotebook == this ? Session.ActiveView : nullptr);
  Obj** theory = TheTheory;
  ResetTheory();
  if (this == Session.ActiveNotebook) CheckReMiniCompile();
  port->clipToZone(zone);
  // The selection is shown by inversion, its own inverse: it is taken off the zone before the
  // zone is erased, so that showing it again after drawing leaves it shown. Inverting it on
  // the erased zone would turn the caret into a stray line that the second inversion wipes.
  bool active = IsWorkingView(port);
  DrawContext& dc = PortContext(*this, port);
  if (active) HiliteThem(dc);
  port->eraseZone(zone);
  SetUpdatePrefs(dc, &prefs);
  SetDrawPort(dc, port);
  dc.VisDrawArea = *zone;
  oPoint at{dc.dEight, dc.dEight};
  DrawMainTheory(dc, mainTheory, &at);
  if (active) HiliteThem(dc);
  port->clipToZone(nullptr);
  if (theory) SetTheory(theory);
  if (pendingAnimation) {
    Obj** g = pendingAnimation;
    pendingAnimation = nullptr;
    NBMAYBE(StartAnimating, g);
  }
  if (pendingRotation) {
    Obj** g = pendingRotation;
    pendingRotation = nullptr;
    if (NotebookHooks().StartRotating) {
      // Limits that cannot be computed only mean that the graph does not spin.
      int16_t err = oCatchError([&] { NotebookHooks().StartRotating(g); });
      if (err) {
        oDropError();
        NBMAYBE(StopRotating);
      }
    }
  }
}

// ---- the active state --------------------------------------------------------------------

namespace {

// The settings of a notebook's record that typing, number formatting and graph pictures read.
void TakeSettings(const Prefs& p) {
  Session.Fortranish = p.fortranish;
  gDisplayedDigits = p.displayedDigits;
  Session.PostScriptInPict = p.postScriptInPict;
}

// The engine's inputs are the working notebook's: its main theory, its automatic
// simplification and casing modes (which a command may then switch for its steps), and the
// settings above.
void FollowNotebook(Notebook* nb) {
  MainTheory = nb ? nb->mainTheory : nullptr;
  if (!nb) return;
  AutoSimplifyMode = nb->prefs.autoSimplify;
  Session.AutoCasingMode = nb->prefs.autoCasing;
  TakeSettings(nb->prefs);
}

}  // namespace

Notebook& HoldingNotebook(Obj** obj) {
  Notebook* nb = GetObjNotebook(obj);
  if (!nb) oMissingHook("NotebookOf");
  return *nb;
}

oPane* OwnView(const Notebook& nb) { return Session.ActiveNotebook == &nb ? Session.ActiveView : nb.views[0]; }

// Activation only says which window is in front, for the menus and the palette; the engine's
// inputs stay those of the notebook the event being handled works on.
void SetActiveNotebook(Notebook* nb) { Session.ActiveNotebook = nb; }

void ResetActiveNotebook() { Session.ActiveNotebook = nullptr; }

Notebook* WorkingNotebook() { return Session.NotebookFixed ? Session.FixedNotebook : nullptr; }

oPane* WorkingView() { return Session.NotebookFixed ? Session.FixedView : nullptr; }

void FollowWorkingNotebook() { FollowNotebook(Session.NotebookFixed ? Session.FixedNotebook : nullptr); }

void FollowWorkingPrefs() {
  if (Notebook* nb = WorkingNotebook()) TakeSettings(nb->prefs);
}

void FollowPrefs(const Notebook& nb) { TakeSettings(nb.prefs); }

oWorkingNotebook::oWorkingNotebook(Notebook* nb, oPane* view)
    : savedNotebook_(Session.FixedNotebook),
      savedView_(Session.FixedView),
      savedFixed_(Session.NotebookFixed != 0),
      savedTheory_(MainTheory),
      savedSimplify_(AutoSimplifyMode),
      savedCasing_(Session.AutoCasingMode),
      savedTypedMath_(Session.Fortranish),
      savedPostScript_(Session.PostScriptInPict),
      savedDigits_(gDisplayedDigits),
      outer_(Innermost()) {
  Session.FixedNotebook = nb;
  Session.FixedView = view;
  Session.NotebookFixed = 1;
  Innermost() = this;
  // Inside a command on the same notebook the modes stay as that command set them (a replayed
  // step or Isolate may switch casing for its own steps); any other start takes them from nb.
  if (!(savedFixed_ && savedNotebook_ == nb)) FollowNotebook(nb);
}

oWorkingNotebook::~oWorkingNotebook() {
  Innermost() = outer_;
  Notebook* const fixed = Session.FixedNotebook;
  Session.FixedNotebook = savedNotebook_;
  Session.FixedView = savedView_;
  Session.NotebookFixed = savedFixed_ ? 1 : 0;
  // The same notebook keeps what its own command set (a switch of the preferences); otherwise
  // the engine's inputs go back to what they were before: the outer notebook's, or none.
  if (savedFixed_ && savedNotebook_ == fixed && fixed) {
    MainTheory = fixed->mainTheory;
    return;
  }
  MainTheory = savedFixed_ && savedNotebook_ ? savedNotebook_->mainTheory : savedTheory_;
  AutoSimplifyMode = savedSimplify_;
  Session.AutoCasingMode = savedCasing_;
  Session.Fortranish = savedTypedMath_;
  Session.PostScriptInPict = savedPostScript_;
  gDisplayedDigits = savedDigits_;
}

oWorkingNotebook*& oWorkingNotebook::Innermost() {
  static oWorkingNotebook* innermost = nullptr;
  return innermost;
}

void oWorkingNotebook::Forget(Notebook* nb) {
  for (oWorkingNotebook* w = Innermost(); w; w = w->outer_) {
    if (w->savedNotebook_ == nb) w->savedNotebook_ = nullptr;
    if (w->savedTheory_ == nb->mainTheory) w->savedTheory_ = nullptr;
  }
  if (Session.FixedNotebook == nb) Session.FixedNotebook = nullptr;
}

uint8_t& AutoCasing() { return Session.AutoCasingMode; }

namespace {
template <class T>
T& ScratchOf() {
  static T scratch;
  scratch = T{};
  return scratch;
}
}  // namespace

CommandState& WorkingCommand() {
  // A command run with no notebook (New, Open, the start window's) keeps its state here until
  // the next such command: what it changed is still read after it returns.
  static CommandState withoutNotebook;
  Notebook* nb = WorkingNotebook();
  return nb ? nb->command : withoutNotebook;
}

ApplyState& WorkingApply() {
  Notebook* nb = WorkingNotebook();
  return nb ? nb->apply : ScratchOf<ApplyState>();
}

HiliteState& WorkingHilite() {
  Notebook* nb = WorkingNotebook();
  if (nb) return nb->hilite;
  static HiliteState scratch;
  scratch.on = scratch.blinkThere = 0;
  scratch.blink.reset();
  return scratch;
}

Obj**& EditedComment() {
  Notebook* nb = WorkingNotebook();
  if (nb) return nb->editedComment;
  static Obj** scratch;
  scratch = nullptr;
  return scratch;
}

void AutoSaveUserAction(int32_t count) {
  Notebook* nb = WorkingNotebook();
  if (!nb) return;
  nb->userActions += count;
  nb->idleRounds = 0;
}

void ChangeNotebook(Notebook& nb) {
  nb.changed = 1;
  nb.userActions += 1;
  ++nb.edits;
  nb.idleRounds = 0;
  nb.command.changeThisTime = 1;
}

void ChangeNotebook() {
  if (Notebook* nb = WorkingNotebook())
    ChangeNotebook(*nb);
  else
    WorkingCommand().changeThisTime = 1;
}

void WindowMenuItemHandler(void* view) {
  auto* pane = static_cast<oPane*>(view);
  if (NotebookHooks().Focus)
    NotebookHooks().Focus(pane);
  else
    pane->focus();
}

void ReLabelWindowsMenu(const char* title) {
  if (!Session.ActiveNBView) return;
  NBMAYBE(WindowMenuDelete, Session.ActiveNBView);
  NBMAYBE(WindowMenuAppend, title, Session.ActiveNBView);
}

// ---- sizing and scrolling ---------------------------------------------------------------

void ResizeToScrollPort(DrawContext& dc, oPane* pane, Notebook* nb, Obj** obj, uint32_t where, const oZone* zone) {
  // Sizing may replace the node scrolled to (parentheses dropped around a declared name): the
  // place follows it.
  Sel target{obj, where};
  struct Tracking {
    Sel* outer = scrollTarget;
    explicit Tracking(Sel* t) { scrollTarget = t; }
    ~Tracking() { scrollTarget = outer; }
  } tracking(&target);
  int32_t m = ResizeToPort(dc, pane, nb);
  obj = target.obj;
  where = target.where;
  const oZone& mz = ObjZone(nb->mainTheory);
  int32_t width = mz.right + m, height = mz.bottom + m;
  if (!obj) {
    SetPanorama(pane, width, height, nullptr);
    return;
  }
  oZone z;
  if (zone) {
    SettWhere(dc, obj);
    z = *zone;
    oOffsetZone(&z, dc.tWhere.left, dc.tWhere.top);
  } else {
    OneSelZone(dc, obj, where, &z);
  }
  oZone vis = VisibleZone(pane);
  int32_t zw = z.right - z.left, zh = z.bottom - z.top;
  oPoint p{z.left, z.top};
  if (zw < vis.right - vis.left) p.h += zw / 2;
  if (zh < vis.bottom - vis.top) p.v += zh / 2;
  bool use;
  uint8_t kind = (*obj)->type;
  if (kind == oKind::Graph2D || kind == oKind::Graph3D) {
    if (GraphFlagByte(obj) & 1) p.v = z.top;
    Obj** parent = (*obj)->parent;
    if (parent && (*parent)->type == oKind::CaseTheory) {
      p.v += 20;
    } else {
      p = oPoint{ObjZone(obj).left, ObjZone(obj).top};
    }
    use = true;
  } else if (kind == oKind::Table && !((*obj)->flags & kFlagCollapsed)) {
    p.h = z.left;
    use = true;
  } else {
    use = !Inside(p, vis) && !(zw < 1 && zh < 1);
  }
  SetPanorama(pane, width, height, use ? &p : nullptr);
}

void ResizeKeepingPlace(Notebook& nb, bool extent) {
  for (int32_t i = 0; i < nb.viewCount; ++i) {
    oPane* v = nb.views[i];
    const int32_t m = ResizeToPort(ViewContext(nb, v), v, &nb);
    if (!extent || !ScrollContent(v)) continue;
    const oZone& mz = ObjZone(nb.mainTheory);
    const oZone shown = VisibleZone(v);
    const oPoint at{shown.left, shown.top};
    SetPanorama(v, mz.right + m, mz.bottom + m, &at);
  }
}

void ResizeToBirddog(Notebook& nb, oPane* view, Obj** obj, uint32_t where, const oZone* zone) {
  // With no document window in front, only an event's own view is sized: a notebook being read
  // (no view working) is sized once it is shown, after its statements are compiled.
  if (!Session.ActiveNBView && !view) return;
  for (int32_t i = 0; i < nb.viewCount; ++i) {
    oPane* v = nb.views[i];
    DrawContext& dc = ViewContext(nb, v);
    if (ScrollContent(v)) {
      if (v == view)
        ResizeToScrollPort(dc, v, &nb, obj, where, zone);
      else
        ResizeToScrollPort(dc, v, &nb, nullptr, kWhole, nullptr);
    } else {
      ResizeToPort(dc, v, &nb);
    }
  }
}

void ResizeToBirddog(Obj** obj, uint32_t where, const oZone* zone) {
  Notebook* nb = WorkingNotebook();
  oPane* view = WorkingView();
  if (!Session.ActiveNBView && !(Session.NotebookFixed && view)) {
    if (!view) return;
    _oAssertionFailure(__FILE__, __LINE__, "");
    if (nb) ResizeKeepingPlace(*nb, false);
    return;
  }
  if (nb) ResizeToBirddog(*nb, view, obj, where, zone);
}

void ScrollToSel(Notebook& nb, oPane* view, Obj** obj, uint32_t where) {
  ResizeToBirddog(nb, view, obj, where, nullptr);
  InvalidateViews(&nb);
}

void ScrollToSel(Obj** obj, uint32_t where) {
  ResizeToBirddog(obj, where, nullptr);
  if (Notebook* nb = WorkingNotebook()) InvalidateViews(nb);
}

void ScrollToCurrentSel(Notebook& nb, oPane* view) {
  Obj** comment = NotebookHooks().theComment ? NotebookHooks().theComment() : nullptr;
  if (comment)
    ScrollToSel(nb, view, comment, kWhole);
  else
    ScrollToSel(nb, view, nb.sel[0].obj, nb.sel[0].where);
}

void ScrollToCurrentSel() {
  if (Notebook* nb = WorkingNotebook()) ScrollToCurrentSel(*nb, WorkingView());
}

Obj** ExposeInView(Obj** obj) {
  Obj** shown = ExposeThis(obj);
  ScrollToCurrentSel();
  return shown;
}

void ExposeAndSelect(Obj** obj) {
  Obj** shown = ExposeInView(obj);
  if (shown && WorkingNotebook()) {
    ZeroTheSel();
    Select(shown, kWhole);
  }
}

namespace {

// Selects what a check of the theory found before the alert about it: found if it can be shown,
// else otherwise, with found exposed beside it when both can.
void ShowFound(Obj** found, Obj** otherwise) {
  ZeroTheSel();
  ExposeAndSelect(found);
  if (otherwise == nullptr) return;
  Notebook* nb = WorkingNotebook();
  if (nb && nb->sel[0].obj == found) {
    ExposeInView(otherwise);
  } else {
    ZeroTheSel();
    ExposeAndSelect(otherwise);
  }
}

}  // namespace

int32_t ResizeToPort(DrawContext& dc, oMeasurePort* port, Notebook* nb) {
  SetSizePort(dc, port);
  SetUpdatePrefs(dc, &nb->prefs);
  dc.dShowIcons = (nb->prefs.iconMode & 1) ? 1 : 0;
  dc.gShowIcons = (nb->prefs.iconMode & 4) ? 1 : 0;
  if (NotebookHooks().SizeMainTheory)
    NotebookHooks().SizeMainTheory(dc, nb->mainTheory);
  else
    SizeTree(dc, nb->mainTheory, 0);
  const int32_t m = port->sixteenPoints / 2;
  OffsetObj(nb->mainTheory, m, m);
  return m;
}

ShownTheory ShownTheoryOf(Notebook& nb, oPane* view) {
  ShownTheory shown;
  shown.mainTheory = nb.mainTheory;
  shown.view = view;
  shown.prefs = &nb.prefs;
  if (nb.viewCount > 0) {
    int32_t i = 0;
    while (i < nb.viewCount && nb.views[i] != view) ++i;
    shown.dc = &ViewContext(nb, i < nb.viewCount ? view : nullptr);
  }
  return shown;
}

void RepaintShown(Notebook& nb, const ShownTheory& shown) {
  for (const ShownTheory::Repaint& r : shown.repaints)
    for (int32_t i = 0; i < nb.viewCount; ++i) InvalidateView(nb.views[i], r.whole ? nullptr : &r.area);
}

void DeSizeObj(Notebook& nb, oPane* view, Obj** node) {
  ShownTheory shown = ShownTheoryOf(nb, view);
  DeSizeShown(shown, node);
  RepaintShown(nb, shown);
}

void DeDrawObj(Notebook& nb, oPane* view, Obj** node) {
  ShownTheory shown = ShownTheoryOf(nb, view);
  DeDrawShown(shown, node);
  RepaintShown(nb, shown);
}

void DeSizeNDraw(Notebook& nb, oPane* view, Obj** node) {
  ShownTheory shown = ShownTheoryOf(nb, view);
  DeSizeNDrawShown(shown, node);
  RepaintShown(nb, shown);
}

void RepaintViews(Notebook& nb) { InvalidateViews(&nb); }

namespace {
// Sizing asked for with no notebook handed (the engine changed a statement, or a caller that
// keeps no context): the notebook its event works on hands the typesetter its main theory, the
// event's view with the view's own context and its preferences. Outside every event only the
// cached boxes and pictures are dropped. A null node sizes the whole theory again.
void ResizeForEngine(void (*step)(ShownTheory& shown, Obj** node), Obj** node) {
  Notebook* nb = WorkingNotebook();
  ShownTheory shown = nb ? ShownTheoryOf(*nb, WorkingView()) : ShownTheory{};
  if (step) step(shown, node);
  else DeSizeTheory(shown);
  if (nb) RepaintShown(*nb, shown);
}
}  // namespace

void DeSizeObj(Obj** node) { ResizeForEngine(DeSizeShown, node); }
void DeDrawObj(Obj** node) { ResizeForEngine(DeDrawShown, node); }
void DeSizeNDraw(Obj** node) { ResizeForEngine(DeSizeNDrawShown, node); }

// ---- start state and hooks ----------------------------------------------------------------

void InstallNotebookHooks() {
  InitHiliteTable();
  oTheoryHooks& t = TheoryHooks();
  t.ChangeNotebook = [](Notebook*) { ChangeNotebook(); };
  t.DeclarationInserted = [](Obj** decl) { UndoSaveDeclarationIns(decl); };
  t.DeSizeObj = [](Obj** o) { ResizeForEngine(o ? DeSizeShown : nullptr, o); };
  t.DeDrawObj = [](Obj** o) { ResizeForEngine(o ? DeDrawShown : nullptr, o); };
  t.DeSizeNotebook = [] { ResizeForEngine(nullptr, nullptr); };
  t.ConstantName = [](int32_t kind) -> std::string {
    if (!WorkingPrefs()) return kind == oKind::Real ? "c" : (kind == oKind::Integer ? "n" : "k");
    return kind == oKind::Real ? WorkingPrefs()->realConstName
                       : (kind == oKind::Integer ? WorkingPrefs()->intConstName : WorkingPrefs()->otherConstName);
  };
  t.ConstantCounter = [] { return WorkingPrefs() ? WorkingPrefs()->nextConstNumber : 100; };
  t.SetConstantCounter = [](int32_t n) {
    if (WorkingPrefs()) WorkingPrefs()->nextConstNumber = n;
  };

  oKnowledgeEffects& k = KnowledgeEffects();
  k.AutoDefinitions = [] {
    if (!WorkingNotebook()) return false;
    return WorkingPrefs() ? WorkingPrefs()->knowledgeSwitch != 0 : true;
  };
  k.ReDeriveDependants = [] { return WorkingPrefs() ? WorkingPrefs()->liveUpdate && WorkingPrefs()->reManipulate : true; };
  k.ApplyMode = [] { return ApplyMode() != 0; };
  k.FromKeyboard = [] { return Session.FromKeyboard != 0; };
  k.Replaying = [] { return Session.ReManipulating != 0; };
  // QueueReManipulate and DeQueueReManipulate are the manipulation driver's (InstallManipHooks).
  k.ElevateUndo = [](Obj** o) { ElevateUndo(o); };
  k.LiteDeSize = [](Obj** o) { LiteDeSize(o); };
  k.ScrollToSel = [](Obj** o, int32_t where) { ScrollToSel(o, static_cast<uint32_t>(where)); };
  k.HiliteSel = [](bool on) { HiliteSel(on ? 1 : 0); };
  k.ShowFound = ShowFound;

  oTypesetHooks& ts = TypesetHooks();
  ts.activeNotebook = [] { return WorkingNotebook(); };
  ts.activeView = []() -> oGraphPort* { return WorkingView(); };
  ts.viewCount = [](Notebook* nb) { return nb ? nb->viewCount : 0; };
  ts.invalidateView = [](Notebook* nb, int32_t view, const oZone* area) {
    if (nb && view >= 0 && view < nb->viewCount) InvalidateView(nb->views[view], area);
  };
  ts.notebookMainTheory = [](Notebook* nb) { return nb ? nb->mainTheory : nullptr; };
  ts.notebookPrefs = [](Notebook* nb) { return nb ? &nb->prefs : nullptr; };
  // The typesetter drops a table's cached drawing through the view that keeps it.
  StatementHooks().dropTableDrawing = [](Obj** table) {
    if (FileViewHooks().DePxCache) FileViewHooks().DePxCache(table);
  };
  // The pop-ups of sentence statements (a declaration's class and meaning, a rule's kind).
  StatementHooks().sizePopup = oSizePopup;
  StatementHooks().drawPopup = oDrawPopup;
  InstallManipHooks();
}
