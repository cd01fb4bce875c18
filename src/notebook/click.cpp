// Clicking, hit-testing and drag selection in a notebook view.
//
// A press walks the statement tree from the main theory down: each object whose zone holds
// both the anchor and the current point hands the press to its kind's handler, which tries its
// children first, so the deepest object holding both points decides. The walk reads the zones
// of the last size pass; nothing is sized while the mouse moves.
#include "notebook/click.h"

#include <algorithm>
#include <cstring>

#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/comments.h"
#include "notebook/context_menus.h"
#include "notebook/commands.h"
#include "notebook/drag_manipulate.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/graphics.h"
#include "platform/menu_primitives.h"
#include "platform/platform_services.h"
#include "platform/popup_menu.h"
#include "platform/scroll_pane.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

namespace {

constexpr int32_t kColourMenu = 228;
constexpr int32_t kOtherColourItem = 20;
constexpr int16_t kMsgColourPrompt = 308;

bool InZone(const oZone& z, const oPoint* p) {
  return p->h >= z.left && p->h < z.right && p->v >= z.top && p->v < z.bottom;
}

// The absolute zone of obj inside the zone its parent holds in tWhere.
oZone AbsoluteIn(const oZone& parent, Obj** obj) {
  const oZone& z = ObjZone(obj);
  return oZone{parent.left + z.left, parent.top + z.top, parent.left + z.right,
               parent.top + z.bottom, z.math, z.base};
}

Sel Ghost() { return Sel{Session.oldselObj, Session.oldselWhere}; }
bool SameEntry(const Sel& a, const Sel& b) { return a.obj == b.obj && a.where == b.where; }

void SetGhost(const Sel& s) {
  Session.oldselObj = s.obj;
  Session.oldselWhere = s.where;
}

// Shows the local entry as the ghost in place of the old one.
void ReplaceGhost(DrawContext& dc, Sel* entry) {
  Sel old = Ghost();
  if (old.obj) InvertSel(dc, &old);
  if (entry->obj) InvertSel(dc, entry);
  SetGhost(*entry);
}

void GhostOff(DrawContext& dc) {
  Sel old = Ghost();
  if (old.obj) InvertSel(dc, &old);
  SetGhost(Sel{nullptr, 0});
}

Obj** MainTheoryOf(Notebook* nb) { return nb ? nb->mainTheory : nullptr; }

// A statement's pop-up number i and the colour of a colour pop-up, read from and written to its
// record (copies: the record may move while a pop-up is tracked).
uint8_t* PlaceOf(Obj** obj, int32_t i, bool colour) {
  const oStatementPopups& row = StatementPopups((*obj)->type);
  const oPopupPlace& place = row.places[static_cast<size_t>(i)];
  return row.record(obj) + (colour ? place.colour : place.popup);
}
template <class T>
T ReadPlace(Obj** obj, int32_t i, bool colour) {
  T v{};
  std::memcpy(&v, PlaceOf(obj, i, colour), sizeof v);
  return v;
}
template <class T>
void WritePlace(Obj** obj, int32_t i, bool colour, const T& v) {
  std::memcpy(PlaceOf(obj, i, colour), &v, sizeof v);
}
void WritePopup(Obj** obj, int32_t i, const popm& p) { WritePlace(obj, i, false, p); }
oColor ReadColour(Obj** obj, int32_t i) { return ReadPlace<oColor>(obj, i, true); }
void WriteColour(Obj** obj, int32_t i, const oColor& c) { WritePlace(obj, i, true, c); }
bool HasColour(Obj** obj, int32_t i) {
  return StatementPopups((*obj)->type).places[static_cast<size_t>(i)].colour >= 0;
}

Obj** GraphAbove(Obj** obj) {
  for (Obj** o = obj; o; o = (*o)->parent)
    if (IsGraph(o)) return o;
  return nullptr;
}

// The menus whose pop-ups do more than change their record.
constexpr int32_t kMenuSpeed = 214, kMenuAnimationEnd = 215, kMenuScales = 202;
constexpr int32_t kMenuShading = 203, kMenuOutline = 204, kMenuColouring = 206, kMenuSheetResolution = 219;
// The graph's flag bits that show its range sentences and plot rows, and its animation sentence.
constexpr uint8_t kGraphShowsDetails = 0x01, kGraphShowsAnimation = 0x10;
// The child slot of a surface's colouring expression.
constexpr int32_t kSurfaceColouringSlot = 4;

// A surface's new colouring mode sets its two colour pop-ups anew: one colour (menu 228 item 1),
// a gradient between two (items 4 and 1), a colour map (menu 207 item 3), a complex value (none)
// or a vector in a colour space (menu 208 item 1). A pop-up the mode does not show is hidden (its
// zone emptied); a colour pop-up's colour is taken from its item.
void SetColouringPopups(Obj** plot, int32_t mode) {
  struct Shown {
    int32_t menu, item;
  };
  Shown first{0, 0}, second{0, 0};
  switch (mode) {
    case 1: first = {kColourMenu, 1}; break;
    case 2: first = {kColourMenu, 4}; second = {kColourMenu, 1}; break;
    case 3: first = {207, 3}; break;
    case 5: break;
    case 6: first = {208, 1}; break;
    default: return;  // 0, 4 and values past 6 leave them as they are
  }
  const oStatementPopups& row = StatementPopups((*plot)->type);
  int32_t n = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(row.places.size()); ++i) {
    if (!HasColour(plot, i)) continue;
    const Shown& s = n++ == 0 ? first : second;
    popm p = ReadPopup(plot, i);
    if (s.menu == 0) {
      p.zone = oZone{};
    } else {
      oInitPopup(&p, s.menu, s.menu << 8 | s.item);
      if (s.menu == kColourMenu) {
        oColor c{};
        oUnpackColor(&c, static_cast<uint32_t>(p.value), kConfPacked);
        WriteColour(plot, i, c);
      }
    }
    WritePopup(plot, i, p);
  }
}

// ---- expressions ----

void cExpr(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  for (int32_t i = FirstSubObj(obj); i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  }
  const int32_t x1 = dc.tWhere.left + dc.dTwo;
  const int32_t x2 = dc.tWhere.right - dc.dTwo;
  uint32_t where = kWhole;
  if (anchor->h < x1 && point->h < x1) where = kCaretBefore;
  else if (anchor->h > x2 && point->h > x2) where = kCaretAfter;
  SetWholeSel(entry, obj, where);
}

// A placeholder ("?") is a slot waiting to be filled: a press anywhere on it selects it whole, so
// that what is typed next takes its place rather than standing beside it.
void cUnknown(DrawContext&, Obj** obj, oPoint*, oPoint*, Sel* entry) { SetWholeSel(entry, obj, kWhole); }

void cNegate(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  cExpr(dc, obj, anchor, point, entry);
  if (!oDoubleClick || !entry->obj) return;
  Obj** parent = (*entry->obj)->parent;
  if (parent && (*parent)->type == oKind::Sum) SetWholeSel(entry, parent, kWhole);
}

void cSym(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, static_cast<int32_t>(std::strlen(LeafText(obj))), obj, a, p,
               e, partStrWidth, 0);
}
void cNum(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, static_cast<int32_t>(std::strlen(LeafText(obj))), obj, a, p,
               e, partNumWidth, 0);
}
void cWild(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) { cExpr(dc, obj, a, p, e); }
void cVarRef(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, 32, obj, a, p, e, partVarWidth, 0);
}
void clReal(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, 32, obj, a, p, e, partRealWidth, 0);
}
void cInt(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, 32, obj, a, p, e, partIntWidth, 0);
}
void cNary(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  CAllStrTypes(dc, dc.tWhere.left, (*obj)->count - FirstSubObj(obj), obj, a, p, e,
               partNaryWidth, 1);
}

void cMat(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  for (int32_t i = FirstSubObj(obj); i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  }
  const oZone z = dc.tWhere;
  const int32_t left = std::min(anchor->h, point->h) - z.left;
  const int32_t right = std::max(anchor->h, point->h) - z.left;
  const int32_t top = std::min(anchor->v, point->v) - z.top;
  const int32_t bottom = std::max(anchor->v, point->v) - z.top;
  int32_t rows = 0, cols = 0;
  GetDimensions(obj, &rows, &cols);
  if (rows < 1 || cols < 1) {
    SetWholeSel(entry, obj, kWhole);
    return;
  }
  int32_t r1 = 0, r2 = 1, c1 = 0, c2 = 0;
  if (rows == 1) {
    Sel run[2] = {};
    if (CAllStrTypes(dc, z.left, cols, obj, anchor, point, run, partNaryWidth, 1)) {
      *entry = run[0];  // a child took the press
      return;
    }
    c1 = GetSelStart(run, cols);
    c2 = GetSelEnd(run, cols);
  } else {
    const int32_t d = dc.dFour;
    const int32_t cw = std::max((z.right - z.left) / cols, 1);
    const int32_t rh = std::max((z.bottom - z.top) / rows, 1);
    c1 = (left + d) / cw;
    c2 = (right - d + cw) / cw;
    r1 = (top + d) / rh;
    r2 = (bottom - d + rh) / rh;
  }
  c1 = std::max(c1, 0);
  r1 = std::max(r1, 0);
  c2 = std::min(c2, cols);
  r2 = std::min(r2, rows);
  if (c1 == c2) {
    r1 = 0;
    r2 = rows;
  } else if (r1 == r2) {
    c1 = 0;
    c2 = cols;
  }
  if (oDoubleClick)
    SetWholeSel(entry, obj, kWhole);
  else
    SetMatSel(entry, obj, r1, c1, r2, c2);
}

// ---- statements ----

bool InIconColumn(DrawContext& dc, const oPoint* p) { return p->h < dc.tWhere.left + dc.dIconSize; }

void cTheory(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  for (int32_t i = FirstSubObj(obj); i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  }
  cAllProps(dc, obj, anchor, point, entry, 0);
}

void cPageBreak(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  cAllProps(dc, obj, anchor, point, entry, 0);
}

// A graph: what is shown below its frame (range sentences, plot rows, animation sentence) and
// its pop-ups come first; its icon square is the statement's; elsewhere the graph takes the
// press and nothing is selected.
void cGraph(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  if (GraphPopupsTaken(dc, obj, anchor, point, entry, false)) return;
  if (InIconSquare(dc, dc.tWhere, anchor)) {
    cAllProps(dc, obj, anchor, point, entry, 1);
    return;
  }
  if (GraphMouse().click) GraphMouse().click(dc, obj, anchor);
  ZeroSel(entry);
}

void cComment(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  if (InIconColumn(dc, anchor)) {
    cAllProps(dc, obj, anchor, point, entry, 1);
    return;
  }
  ZeroSel(entry);
  ClickComment(dc, obj, anchor);
}

// A conclusion that waits for replay, or whose replay failed when it was saved.
bool Stale(Obj** obj) {
  if ((*obj)->type != oKind::Conclusion) return false;
  return (EqFlags(obj) & kEquationOutOfDate) || EqData(obj)->error == kErrSavedWithError;
}

}  // namespace

// A press right of the icon of a stale conclusion queues its replay; true when it did. One that
// waits for an answer replays with its questions shown.
bool QueueStaleConclusion(DrawContext& dc, Obj** obj, const oPoint* anchor) {
  const bool right = anchor->h > dc.tWhere.left + dc.dIconSize + dc.dTwo;
  if (right && AskWaitingConclusion(obj)) return true;
  if (!right || !Stale(obj)) return false;
  EqData(obj)->flags |= kEquationOutOfDate;
  NoteDerivationChange();
  QueueReManipulate(obj);
  return true;
}

namespace {

void cEquation(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  if (QueueStaleConclusion(dc, obj, anchor)) return;
  const bool right = anchor->h > dc.tWhere.left + dc.dIconSize + dc.dTwo;
  Obj** e = (*obj)->count > 0 ? SubObj(obj, 0) : nullptr;
  if (e && ClickIsIn(dc, e, anchor, point, entry)) return;
  if (e && right && !((*e)->flags & kFlagHidden)) {
    const oZone ez = AbsoluteIn(dc.tWhere, e);
    auto clamp = [&](oPoint* p) {
      p->h = std::max(ez.left + dc.dTwo, std::min(p->h, ez.right - dc.dOne));
    };
    clamp(anchor);
    clamp(point);
    if (ClickIsIn(dc, e, anchor, point, entry)) return;
  }
  cAllProps(dc, obj, anchor, point, entry, 0);
}

void clTable(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  if (NotebookHooks().ClickTable && NotebookHooks().ClickTable(dc, obj, anchor, point, entry)) return;
  Obj** c = (*obj)->count > 0 ? SubObj(obj, 0) : nullptr;
  if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  cAllProps(dc, obj, anchor, point, entry, 1);
}

// A statement's pop-up, tracked by the pop-up rule: not hit gives cAllProps(always 1); hit and
// changed runs changedAction; hit and unchanged selects nothing.
template <class Changed>
void StatementPopup(DrawContext& dc, Obj** obj, popm* popup, oPoint* anchor, oPoint* point, Sel* entry,
                    Changed changedAction) {
  uint8_t changed = 0;
  if (!ClickPropPopup(dc, popup, anchor, &changed)) {
    cAllProps(dc, obj, anchor, point, entry, 1);
    return;
  }
  ZeroSel(entry);
  if (changed) changedAction();
}

void cRule(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  for (int32_t i = 0; i < 2 && i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  }
  popm popup = KindRecord<RuleData>(obj)->popup;
  StatementPopup(dc, obj, &popup, anchor, point, entry, [&] {
    KindRecord<RuleData>(obj)->popup = popup;
    PChangeObj(obj);
  });
}

void cIndep(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  Obj** c = (*obj)->count > 0 ? SubObj(obj, 0) : nullptr;
  if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  popm popup = KindRecord<IndepData>(obj)->popup;
  StatementPopup(dc, obj, &popup, anchor, point, entry, [&] {
    KindRecord<IndepData>(obj)->popup = popup;
    PChangeObj(obj);
  });
}

}  // namespace

// Tracks the class pop-up of a declaration; a predefined name offers only its own class. The
// five class items are enabled again whatever happens while it is tracked.
bool ClickVarDefClass(DrawContext& dc, Obj** decl, popm* popup, oPoint* point, uint8_t* changed) {
  const int32_t id = KindRecord<VarDefData>(decl)->behaviorPopup.value;
  const int32_t cls = popup->value;
  auto enableAll = [] {
    for (int32_t i = 1; i <= 5; ++i) oEnableMenu(196 << 8 | i, 1);
  };
  if (id != 0)
    for (int32_t i = 1; i <= 5; ++i) oEnableMenu(196 << 8 | i, i == cls ? 1 : 0);
  bool hit = false;
  const int16_t err = oCatchError([&] { hit = ClickPropPopup(dc, popup, point, changed); });
  enableAll();
  if (err) oError(err);
  return hit;
}

// A new behaviour of a declaration: its class follows, an empty declaration takes the name
// of its predefined meaning, and the knowledge is compiled again.
void ChangeVarDefBehavior(Obj** decl) {
  SetVarDefClass(decl);
  const int32_t id = KindRecord<VarDefData>(decl)->behaviorPopup.value;
  Obj** name = (*decl)->count > 0 ? SubObj(decl, 0) : nullptr;
  if (name && IsUnk(name) && id != 0 && id != 1023 && id != -1) {
    char buf[64];
    IDToShortName(id, buf);
    SetObj0(decl, NewSym(buf));
  }
  PChangeObj(decl);
  if (WorkingNotebook()) Compile(WorkingNotebook()->mainTheory);
}

bool VarDefPopups(DrawContext& dc, Obj** decl, oPoint* point, Sel* entry, bool resize) {
  popm cls = KindRecord<VarDefData>(decl)->classPopup;
  uint8_t changed = 0;
  if (ClickVarDefClass(dc, decl, &cls, point, &changed)) {
    ZeroSel(entry);
    if (changed) {
      KindRecord<VarDefData>(decl)->classPopup = cls;
      PChangeObj(decl);
      if (resize && WorkingNotebook()) DeSizeNotebook(WorkingNotebook());
    }
    return true;
  }
  popm behavior = KindRecord<VarDefData>(decl)->behaviorPopup;
  if (ClickPropPopup(dc, &behavior, point, &changed)) {
    ZeroSel(entry);
    if (changed) {
      KindRecord<VarDefData>(decl)->behaviorPopup = behavior;
      ChangeVarDefBehavior(decl);
    }
    return true;
  }
  return false;
}

namespace {

void cVarDef(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  Obj** c = (*obj)->count > 0 ? SubObj(obj, 0) : nullptr;
  if (c && ClickIsIn(dc, c, anchor, point, entry)) return;
  if (!VarDefPopups(dc, obj, anchor, entry, true)) cAllProps(dc, obj, anchor, point, entry, 1);
}

// A plot statement: its children, then its pop-ups in its kind's order by the pop-up rule. A hit
// without a change selects nothing; beside every pop-up the press selects the statement.
void cPlot(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  for (int32_t slot : PlotChildSlots(obj))
    if (Obj** c = SubObj(obj, slot); c && ClickIsIn(dc, c, anchor, point, entry)) return;
  const oStatementPopups& row = StatementPopups((*obj)->type);
  for (int32_t i = 0; row.record && i < static_cast<int32_t>(row.places.size()); ++i) {
    popm popup = ReadPopup(obj, i);
    const int32_t old = popup.value;
    uint8_t changed = 0;
    if (!ClickPropPopup(dc, &popup, anchor, &changed)) continue;
    ZeroSel(entry);
    if (changed) PlotPopupChanged(obj, i, popup, old);
    return;
  }
  cAllProps(dc, obj, anchor, point, entry, 1);
}

void UnClick(DrawContext&, Obj**, oPoint*, oPoint*, Sel* entry) {
  _oAssertionFailure(__FILE__, __LINE__, "UnClick");
  ZeroSel(entry);
}

// Tracks the rest of a press that has done its work.
void SwallowPress() {
  TrackInActiveView(nullptr, nullptr, nullptr);
}

// The Alt-release search: every node below obj, depth first in child order (child slots
// only), is visited after obj itself.
void VisitSubtree(Obj** obj, const std::function<void(Obj**)>& visit) {
  oCheckStack();
  visit(obj);
  for (int32_t i = FirstSubObj(obj); i < (*obj)->count; ++i)
    if (Obj** c = SubObj(obj, i)) VisitSubtree(c, visit);
}

void SelectAllEqual(Obj** statement, Obj** pattern) {
  FindAndSelectThis(statement);
  for (int32_t i = FirstSubObj(statement); i < (*statement)->count; ++i) {
    Obj** c = SubObj(statement, i);
    if (!c) continue;
    VisitSubtree(c, [pattern](Obj** n) {
      if (Equivalent(n, pattern)) SelectSmart(n, kWhole);
    });
  }
}

}  // namespace

bool CAllStrTypes(DrawContext& dc, int32_t origin, int32_t n, Obj** obj, oPoint* anchor, oPoint* point,
                  Sel* entry, int32_t (*width)(DrawContext&, Obj**, int32_t), uint8_t withChildren) {
  const int32_t a = std::min(anchor->h, point->h) - origin;
  const int32_t b = std::max(anchor->h, point->h) - origin;
  int32_t start = 0, end = 0;
  if (n >= 0) {
    int32_t prev = 0;
    const int32_t first = withChildren ? FirstSubObj(obj) : 0;
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t w = width(dc, obj, i);
      const int32_t mid = (prev + w) / 2;
      // A one-character run: the start moves past the character only beyond mid - 1 and the
      // end only from mid + 1 on, so a press near the middle still selects the character.
      const bool single = n == 1 && i == 1;
      if (a > (single ? mid - 1 : mid)) start = i;
      if (b >= (single ? mid + 1 : mid)) end = i;
      prev = w;
      if (withChildren && i < n) {
        Obj** c = SubObj(obj, first + i);
        if (c && ClickIsIn(dc, c, anchor, point, entry)) return true;
      }
    }
  }
  // Ends in order: a point within a unit of a single character's middle gives (0, 1).
  if (start > end) std::swap(start, end);
  if (oDoubleClick)
    SetWholeSel(entry, obj, kWhole);
  else
    SetStrSel(entry, obj, start, end);
  return false;
}

void cAllProps(DrawContext& dc, Obj** statement, oPoint* anchor, oPoint* point, Sel* entry, uint8_t always) {
  ZeroSel(entry);
  const bool inColumn = (*statement)->parent && InIconColumn(dc, anchor) && InIconColumn(dc, point);
  if (!inColumn && !always) return;
  Obj** theory = (*statement)->parent;
  if (oDoubleClick && theory && IsTheory(theory) && (*statement)->level != kInlineLevel &&
      !((*statement)->flags & kFlagLocked)) {
    const int32_t i = (*statement)->index;
    if (PropAndKids(theory, i) > PropAndInlaws(theory, i)) {
      (*statement)->flags ^= kFlagCollapsed;
      DeDrawObj(dc, statement);
      const int32_t next = PropAndInlaws(theory, i);
      DeSizeObj(dc, next < (*theory)->count ? SubObj(theory, next) : statement);
      ChangeNotebook();
      ScrollToSel(statement, kWhole);
      SwallowPress();
      return;
    }
  }
  SetWholeSel(entry, statement, kWhole);
}

bool ClickIsIn(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  oCheckStack();
  if (!obj) {
    // A missing child has no zone: it is not hit.
    _oAssertionFailure(__FILE__, __LINE__, "obj");
    return false;
  }
  if ((*obj)->flags & kFlagHidden) return false;
  const oZone z = AbsoluteIn(dc.tWhere, obj);
  if (InZone(z, anchor) && InZone(z, point)) {
    // The object's handler and its children measure from the object's own zone.
    ScopedValue where(dc.tWhere, z);
    if (((*obj)->flags & kFlagCollapsed) && !IsProp(obj) && !IsNary(obj)) {
      SetWholeSel(entry, obj, kWhole);
    } else {
      ZeroSel(entry);
      ClickMsg[(*obj)->type](dc, obj, anchor, point, entry);
    }
    return true;
  }
  Obj** parent = (*obj)->parent;
  if (parent && NeedsParens(parent, obj)) {
    const int32_t widen = (z.bottom - z.top) / 16 + dc.dFour;
    const oZone wide{z.left - widen, z.top, z.right + widen, z.bottom, 0, 0};
    if (InZone(wide, anchor) && InZone(wide, point)) {
      if (anchor->h <= z.left + dc.dTwo && point->h <= z.left + dc.dTwo)
        SetWholeSel(entry, obj, kCaretBefore);
      else if (anchor->h >= z.right - dc.dTwo && point->h >= z.right - dc.dTwo)
        SetWholeSel(entry, obj, kCaretAfter);
      else
        SetWholeSel(entry, obj, kWholeParens);
      return true;
    }
  }
  return false;
}

bool ClickSel(DrawContext& dc, Obj** root, oPoint* anchor, oPoint* point, Sel* entry) {
  ZeroSel(entry);
  if (!root) return false;
  dc.tWhere = oZone{};
  return ClickIsIn(dc, root, anchor, point, entry);
}

int32_t TrackStatementPopup(DrawContext& dc, popm* popup, oPoint* point) {
  Session.savemenuid = popup->itemCode;
  if (!WorkingView()) return 0;
  return oClickPopup(popup, point, WorkingView(), dc.dSmallFont, dc.tWhere.left,
                     dc.tWhere.top);
}

bool ClickPropPopup(DrawContext& dc, popm* popup, oPoint* point, uint8_t* changed) {
  *changed = 0;
  const int32_t r = TrackStatementPopup(dc, popup, point);
  const bool otherColour =
      popup->menuId == kColourMenu && popup->itemCode == (kColourMenu << 8 | kOtherColourItem);
  *changed = otherColour ? r != 0 : r == 2;
  return r != 0;
}

void GetMenuColor(popm* popup, oColor* colour, int32_t savedItem) {
  if (popup->itemCode == (kColourMenu << 8 | kOtherColourItem)) {
    oColor chosen = *colour;
    const char* prompt = oGetString(kMsgColourPrompt);
    if (oColorWheelDialog(prompt ? prompt : "", &chosen))
      *colour = chosen;
    else
      oInitPopup(popup, kColourMenu, savedItem);
    return;
  }
  oUnpackColor(colour, static_cast<uint32_t>(popup->value), kConfPacked);
}

void TrackRectButton(const oZone* zone, const std::function<void()>& proc) {
  oPane* view = WorkingView();
  if (!view) return;
  const oZone z = *zone;
  auto invert = [view, &z] {
    if (NotebookHooks().InvertZone)
      NotebookHooks().InvertZone(view, z);
    else
      view->invertZone(&z);
  };
  bool inverted = true;
  invert();
  auto drag = [&](oPoint* p) {
    if (InZone(z, p) != inverted) {
      invert();
      inverted = !inverted;
    }
  };
  auto release = [&](oPoint* p) {
    drag(p);
    if (!inverted) return 0;
    invert();
    inverted = false;
    proc();
    return 1;
  };
  const int16_t err = oCatchError([&] { TrackInActiveView(drag, release, nullptr); });
  if (err) {
    if (inverted) invert();
    oError(err);
  }
}

int32_t TrackInActiveView(const std::function<void(oPoint*)>& drag,
                          const std::function<int32_t(oPoint*)>& release,
                          const std::function<void(oPoint*)>& ghost) {
  oPane* view = WorkingView();
  if (!view) return 0;
  if (auto* sp = dynamic_cast<oScrollPane*>(view)) return sp->track(drag, release, ghost, 0);
  return view->track(drag, release);
}

void seltrack(DrawContext& dc, oPoint* point) {
  Notebook* nb = WorkingNotebook();
  Sel local[2] = {};
  if (ClickSel(dc, MainTheoryOf(nb), &Session.seldown, point, local) && !SameEntry(*local, Ghost()))
    ReplaceGhost(dc, local);
}

void selghost(DrawContext& dc, oPoint*) {
  Sel g = Ghost();
  if (g.obj) InvertSel(dc, &g);
}

int32_t selrelease(DrawContext& dc, oPoint* point) {
  if (!Session.oldselObj) return 0;
  Obj** root = MainTheoryOf(WorkingNotebook());
  Sel local[2] = {};
  if (mOptionModifier) {
    HiliteSel(0);
    if (ClickSel(dc, root, &Session.seldown, point, local) && local->obj) {
      Session.testObj = local->obj;
      // The ghost goes: the selection's highlight takes its place.
      GhostOff(dc);
      ZeroTheSel();
      if (Obj** statement = GetObjProp(local->obj)) SelectAllEqual(statement, local->obj);
      Session.testObj = nullptr;
    } else {
      GhostOff(dc);
    }
    HiliteSel(1);
    return 1;
  }
  if (mShiftModifier) {
    GhostOff(dc);
    HiliteSel(0);
    if (ClickSel(dc, root, &Session.seldown, point, local) && local->obj) {
      Select(local->obj, local->where);
      if (oDoubleClick) Select(local->obj, local->where);
    }
    HiliteSel(1);
    return 1;
  }
  if (ClickSel(dc, root, &Session.seldown, point, local) && local->obj) {
    if (!SameEntry(*local, Ghost())) ReplaceGhost(dc, local);
    // The ghost's inversion becomes the selection's highlight.
    SetGhost(Sel{nullptr, 0});
    Select(local->obj, local->where);
  } else {
    GhostOff(dc);
  }
  return 1;
}

void NotebookClick(DrawContext& dc, Notebook* nb, oPoint point) {
  if (!nb) return;
  SetUpdatePrefs(dc, &nb->prefs);
  if (StopMovingOnPress(dc, &point)) return;
  if (mCommandModifier && PointInSel(dc, &point, nullptr, nullptr)) {
    ClickManipulate(dc, &point);
    return;
  }
  if (CommandRegistered("StopApplying")) RunCommand("StopApplying", 0);
  if (!mShiftModifier) {
    HiliteSel(0);
    ZeroTheSel();
    HiliteSel(1);
  }
  Session.seldown = point;
  SetGhost(Sel{nullptr, 0});
  Sel local[2] = {};
  oPoint p = point;
  if (ClickSel(dc, nb->mainTheory, &Session.seldown, &p, local) && !SameEntry(*local, Ghost()))
    ReplaceGhost(dc, local);
  if (!local->obj) {
    const Prefs& prefs = nb->prefs;
    if (!prefs.liveUpdate && ActiveSelCount() == 0) {
      if (prefs.reManipulate) DoReManipulateAll(*nb);
      if (!prefs.manualRedraw && CommandRegistered("DoReDrawAll")) RunCommand("DoReDrawAll", 0);
    }
    if (WorkingView()) {
      const oZone vis = VisibleZone(WorkingView());
      InvalidateView(WorkingView(), &vis);
    }
    // The rest of the press belongs to nothing.
    Session.oldselObj = nullptr;
    return;
  }
  // An error while the mouse is tracked takes the ghost off before it travels on.
  const int16_t err = oCatchError([&] {
    TrackInActiveView([&](oPoint* p) { seltrack(dc, p); }, [&](oPoint* p) { return selrelease(dc, p); },
                      [&](oPoint* p) { selghost(dc, p); });
  });
  if (err) {
    GhostOff(dc);
    oError(err);
  }
  SetGhost(Sel{nullptr, 0});
}

bool StopMovingOnPress(DrawContext& dc, oPoint* point) {
  if (GraphMouse().stopMoving) return GraphMouse().stopMoving(dc, point) != 0;
  if (NotebookHooks().StopMovingGraphs) NotebookHooks().StopMovingGraphs();
  return false;
}

oStatementPopups& StatementPopups(uint8_t kind) {
  static oStatementPopups rows[96];
  return rows[kind >= 32 && kind < 128 ? kind - 32 : 95];
}

popm ReadPopup(Obj** statement, int32_t i) { return ReadPlace<popm>(statement, i, false); }

oGraphPopupServices& GraphPopupServices() {
  static oGraphPopupServices services;
  return services;
}

std::vector<int32_t> PlotChildSlots(Obj** plot) {
  const oStatementPopups& row = StatementPopups((*plot)->type);
  std::vector<int32_t> slots;
  for (int32_t i = row.firstChild; i < row.endChild && i < (*plot)->count; ++i) slots.push_back(i);
  // A surface of one colour shows no colouring expression: its slot has no place on the page.
  for (int32_t i = 0; row.record && i < static_cast<int32_t>(row.places.size()); ++i) {
    const popm p = ReadPopup(plot, i);
    if (p.menuId == kMenuColouring && p.value == 1)
      slots.erase(std::remove(slots.begin(), slots.end(), kSurfaceColouringSlot), slots.end());
  }
  return slots;
}

bool GraphPopupsTaken(DrawContext& dc, Obj** graph, oPoint* anchor, oPoint* point, Sel* entry, bool context) {
  const uint8_t flags = GraphFlagByte(graph);
  if (!(flags & (kGraphShowsDetails | kGraphShowsAnimation))) return false;
  for (int32_t i = FirstSubObj(graph); i < (*graph)->count; ++i) {
    Obj** c = SubObj(graph, i);
    if (c && (context ? RClickIsIn(dc, c, anchor, point, entry) : ClickIsIn(dc, c, anchor, point, entry))) return true;
  }
  const oStatementPopups& row = StatementPopups((*graph)->type);
  const oGraphPopupServices& gs = GraphPopupServices();
  for (int32_t i = 0; row.record && i < static_cast<int32_t>(row.places.size()); ++i) {
    popm popup = ReadPopup(graph, i);
    const bool animation = popup.menuId == kMenuSpeed || popup.menuId == kMenuAnimationEnd;
    if (!(flags & (animation ? kGraphShowsAnimation : kGraphShowsDetails))) continue;
    // A pop-up hit without a change lets the next one be tried.
    if (TrackStatementPopup(dc, &popup, anchor) != 2) continue;
    WritePopup(graph, i, popup);
    ZeroSel(entry);
    switch (popup.menuId) {
      case kMenuSpeed:
        DeSizeNDraw(dc, graph);
        break;
      case kMenuAnimationEnd:
        if (KnowledgeEffects().FixAniParms) KnowledgeEffects().FixAniParms(graph, nullptr);
        if (gs.InvalidateAnimatedGraph) gs.InvalidateAnimatedGraph(graph);
        PChangeObj(graph);
        break;
      case kMenuScales:
        PChangeObj(graph);
        break;
      default:
        // The margin, magnification and perspective: the plot area moves, the plots keep their
        // points; the graph is laid out and imaged again.
        Session.FromFile = 0;
        Session.FromKeyboard = 1;
        DeSizeObj(dc, graph);
        if (gs.DeDrawGraph) gs.DeDrawGraph(graph, 0);
        ChangeNotebook();
        break;
    }
    return true;
  }
  return false;
}

void PlotPopupChanged(Obj** plot, int32_t i, const popm& changed, int32_t oldValue) {
  popm popup = changed;
  WritePopup(plot, i, popup);
  const oGraphPopupServices& gs = GraphPopupServices();
  if (popup.menuId == kMenuShading || popup.menuId == kMenuOutline) {
    // How a surface is shaded and outlined changes its picture only.
    ChangeNotebook();
    DeSizeNDraw(plot);
    if (Obj** g = GraphAbove(plot); g && gs.DeDrawGraph) gs.DeDrawGraph(g, 0);
    return;
  }
  if (popup.menuId == kMenuColouring) {
    SetColouringPopups(plot, popup.value);
  } else if (popup.menuId == kMenuSheetResolution) {
    // Value 1 follows the graph's resolution g; a value v >= 2 is the sheet of resolution
    // 11 - v. The sheet is made coarser (positive steps) or finer one step at a time.
    const int32_t g = gs.GetGraphResolution ? gs.GetGraphResolution((*plot)->parent) : 8;
    const int32_t v = popup.value, o = oldValue;
    int32_t steps = v == 1 ? 11 - o - g : o == 1 ? g + v - 11 : v - o;
    while (steps != 0) {
      PChangeObj(plot);
      if (gs.ResolveSurfacePlot) gs.ResolveSurfacePlot(plot, steps > 0 ? -1 : 1);
      steps += steps > 0 ? -1 : 1;
    }
  } else if (HasColour(plot, i) && popup.menuId == kColourMenu) {
    oColor colour = ReadColour(plot, i);
    GetMenuColor(&popup, &colour, Session.savemenuid);
    WritePopup(plot, i, popup);
    WriteColour(plot, i, colour);
  }
  PChangeObj(plot);
}

oGraphMouse& GraphMouse() {
  static oGraphMouse mouse;
  return mouse;
}

bool InIconSquare(DrawContext& dc, const oZone& zone, const oPoint* point) {
  return point->h < zone.left + dc.dIconSize && point->v < zone.top + dc.dIconSize;
}

void InstallClicking() {
  for (uint8_t k : "!#$%():;<=>?[\\]^_acdfjlpsx{|/") ClickMsg.Register(k, cExpr);
  ClickMsg.Register('?', cUnknown);
  ClickMsg.Register('`', cWild);
  ClickMsg.Register('*', cNary);
  ClickMsg.Register('+', cNary);
  ClickMsg.Register('-', cNegate);
  ClickMsg.Register('\'', cSym);
  ClickMsg.Register('n', cNum);
  ClickMsg.Register('i', cInt);
  ClickMsg.Register('r', clReal);
  ClickMsg.Register('v', cVarRef);
  ClickMsg.Register('m', cMat);
  ClickMsg.Register('A', cEquation);
  ClickMsg.Register('C', cEquation);
  ClickMsg.Register('B', cPageBreak);
  ClickMsg.Register('M', cTheory);
  ClickMsg.Register('T', cTheory);
  ClickMsg.Register('N', clTable);
  ClickMsg.Register('Q', cComment);
  ClickMsg.Register('H', cRule);
  ClickMsg.Register('I', cIndep);
  ClickMsg.Register('V', cVarDef);
  ClickMsg.Register('G', cGraph);
  ClickMsg.Register('Z', cGraph);
  for (uint8_t k : "DFLORSXY") ClickMsg.Register(k, cPlot);
  ClickMsg.SetFallback(UnClick);
  NotebookHooks().ClickSel = [](DrawContext& dc, oPoint p) -> Obj** {
    Sel local[2] = {};
    oPoint a = p;
    ClickSel(dc, MainTheoryOf(WorkingNotebook()), &a, &p, local);
    return local->obj;
  };
  FileViewHooks().click = NotebookClick;
}
