// Context menus in a notebook view.
#include "notebook/context_menus.h"

#include <algorithm>

#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "notebook/click.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/popup_menu.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/size_draw.h"

namespace {

// Right presses go down the statement tree here and end in a pop-up or a command. NotebookRClick
// readies the session, RClickSel clears the entry and resets the origin, and RClickIsIn tests
// zones and dispatches on the kind through RClickMsg. Handlers call RClickIsIn again for their
// children, and a true result stops the walk. dc.tWhere holds the absolute zone of the object
// being handled, so handlers and tests depend on it being set on the way down. A menu choice comes
// back to ForwardCtxMessage, and InstallContextMenus must have filled the table before a press
// arrives.
bool InZone(const oZone& z, const oPoint* p) {
  // The right and bottom edges are outside, so two zones that touch do not both claim a point on
  // their common border.
  return p->h >= z.left && p->h < z.right && p->v >= z.top && p->v < z.bottom;
}

// Pops up menu at the point, as a pop-up one unit around it; a chosen item is run.
void PopUpMenuAt(DrawContext& dc, int32_t menu, int32_t initialItem, oPoint* point) {
  if (!WorkingView()) return;
  popm p{};
  p.menuId = menu;
  // The menu id sits above the low 8 bits and the item within them: menu 246 with item 1 gives 246
  // * 256 + 1 = 62977. ForwardCtxMessage unpacks the same layout.
  p.itemCode = menu << 8 | initialItem;
  // A point at (40, 30) gives the zone 39 to 41 by 29 to 31, so the press itself lies inside it.
  p.zone = oZone{point->h - 1, point->v - 1, point->h + 1, point->v + 1, 0, 0};
  Session.rsavemenuid = p.itemCode;
  // Result 2 is the one that runs something. itemCode is read again after the call because
  // oClickPopup works on p through its address.
  if (oClickPopup(&p, point, WorkingView(), dc.dSmallFont, 0, 0) == 2)
    ForwardCtxMessage(p.itemCode);
}

void GenericMenu(DrawContext& dc, oPoint* point) { PopUpMenuAt(dc, kContextMenu, 1, point); }

// Offers slots from up to but not including to, in order, and stops at the first one that takes
// the press. The bound is also cut at the object's count, so callers can pass a fixed end such as
// 2; null slots are passed over.
bool TrySlots(DrawContext& dc, Obj** obj, int32_t from, int32_t to, oPoint* a, oPoint* p, Sel* e) {
  for (int32_t i = from; i < to && i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && RClickIsIn(dc, c, a, p, e)) return true;
  }
  return false;
}

void rcExpr(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (!TrySlots(dc, obj, FirstSubObj(obj), (*obj)->count, a, p, e)) GenericMenu(dc, p);
}

// Does not descend: a press on a term or factor gets the menu for the whole sum or product.
void rcNary(DrawContext& dc, Obj**, oPoint*, oPoint* p, Sel*) { GenericMenu(dc, p); }

void rcNegate(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  rcExpr(dc, obj, a, p, e);
  // A double click on a negated term shows its sum.
  Obj** parent = (*obj)->parent;
  if (oDoubleClick && parent && (*parent)->type == oKind::Sum) SetWholeSel(e, parent, kWhole);
}

// Beside the cells no menu shows, yet the press still counts as taken, because RClickIsIn returns
// true once a handler has run.
void rcMat(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  TrySlots(dc, obj, FirstSubObj(obj), (*obj)->count, a, p, e);
}

// Names and numbers have no context menu.
void rcLeaf(DrawContext&, Obj**, oPoint*, oPoint*, Sel*) {}

void rcEquation(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  // When this returns true the press ends here, before the conclusion's expression is tried.
  if (QueueStaleConclusion(dc, obj, a)) return;
  const bool right = a->h > dc.tWhere.left + dc.dIconSize + dc.dTwo;
  Obj** x = (*obj)->count > 0 ? SubObj(obj, 0) : nullptr;
  if (x && RClickIsIn(dc, x, a, p, e)) return;
  // A press beside the expression, right of the icon, is moved to the nearest point in the
  // expression and tried once more.
  if (x && right && !((*x)->flags & kFlagHidden)) {
    const oZone& z = ObjZone(x);
    const int32_t lo = dc.tWhere.left + z.left + dc.dTwo;
    const int32_t hi = dc.tWhere.left + z.right - dc.dOne;
    // With the statement at 100 and the expression from 20 to 80, dOne 1 and dTwo 2, the range is
    // 122 to 179, so a press at 300 becomes 179, just inside the right edge 180. The vertical
    // position is kept, so a press above or below still misses. Both points are clamped since
    // RClickIsIn tests both.
    oPoint ca{std::max(lo, std::min(a->h, hi)), a->v}, cp{std::max(lo, std::min(p->h, hi)), p->v};
    if (RClickIsIn(dc, x, &ca, &cp, e)) return;
  }
  GenericMenu(dc, p);
}

void rcPageBreak(DrawContext& dc, Obj**, oPoint*, oPoint* p, Sel*) { GenericMenu(dc, p); }

void rcTheory(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (!TrySlots(dc, obj, FirstSubObj(obj), (*obj)->count, a, p, e)) GenericMenu(dc, p);
}

void rcTable(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  // The hook is optional and comes first; without it, or when it declines, slot 0 is tried and
  // then the generic menu.
  if (NotebookHooks().RClickTable && NotebookHooks().RClickTable(dc, obj, a, p, e)) return;
  if (!TrySlots(dc, obj, 0, 1, a, p, e)) GenericMenu(dc, p);
}

// A graph: its range and animation pop-ups as a click tries them; then the generic context menu on its icon square, elsewhere the graph's own when it takes
// the press (nothing selected), else the generic one.
void rcGraph(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (GraphPopupsTaken(dc, obj, a, p, e, true)) return;
  if (!InIconSquare(dc, dc.tWhere, a) && GraphMouse().rclick && GraphMouse().rclick(dc, obj, a)) {
    // With the entry empty, NotebookRClick inverts nothing and goes on to its update step.
    ZeroSel(e);
    return;
  }
  GenericMenu(dc, p);
}

void rcComment(DrawContext& dc, Obj**, oPoint*, oPoint* p, Sel*) { PopUpMenuAt(dc, kCommentContextMenu, 1, p); }

// A statement's pop-up at its origin: true when it was hit (then a change has been made).
template <class Changed>
bool PropPopup(DrawContext& dc, popm* popup, oPoint* p, Changed changedAction) {
  uint8_t changed = 0;
  if (!ClickPropPopup(dc, popup, p, &changed)) return false;
  // A hit without a change still returns true: the press is used up, but the statement is not
  // marked as changed.
  if (changed) changedAction();
  return true;
}

void rcRule(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (TrySlots(dc, obj, 0, 2, a, p, e)) return;
  // Tracking works on a copy. The record is looked up again to store it, and that happens before
  // PChangeObj so the change is announced with the new value in place.
  popm popup = KindRecord<RuleData>(obj)->popup;
  if (PropPopup(dc, &popup, p, [&] {
        KindRecord<RuleData>(obj)->popup = popup;
        PChangeObj(obj);
      }))
    return;
  GenericMenu(dc, p);
}

void rcIndep(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (TrySlots(dc, obj, 0, 1, a, p, e)) return;
  popm popup = KindRecord<IndepData>(obj)->popup;
  if (PropPopup(dc, &popup, p, [&] {
        KindRecord<IndepData>(obj)->popup = popup;
        PChangeObj(obj);
      }))
    return;
  GenericMenu(dc, p);
}

void rcVarDef(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  if (TrySlots(dc, obj, 0, 1, a, p, e)) return;
  if (!VarDefPopups(dc, obj, p, e, false)) GenericMenu(dc, p);
}

// A plot statement: its children, then its pop-ups as a click tries them, but only a new item
// counts as a change. A contour offers only its levels pop-up here and a grid only its colour.
// A pop-up hit ends the press; beside every pop-up the generic context menu shows.
void rcPlot(DrawContext& dc, Obj** obj, oPoint* a, oPoint* p, Sel* e) {
  for (int32_t slot : PlotChildSlots(obj))
    if (Obj** c = SubObj(obj, slot); c && RClickIsIn(dc, c, a, p, e)) return;
  const oStatementPopups& row = StatementPopups((*obj)->type);
  // A kind without a pop-up record gets a count of 0 and so goes straight to the generic menu.
  int32_t count = row.record ? static_cast<int32_t>(row.places.size()) : 0;
  if ((*obj)->type == oKind::ContourPlot || (*obj)->type == oKind::GridPlot) count = std::min(count, 1);
  for (int32_t i = 0; i < count; ++i) {
    popm popup = ReadPopup(obj, i);
    // Kept before tracking, which may overwrite popup; PlotPopupChanged is given both the old and
    // the new value.
    const int32_t old = popup.value;
    const int32_t r = TrackStatementPopup(dc, &popup, p);
    Session.rsavemenuid = Session.savemenuid;
    // 0 means the pop-up was missed and the next is tried; 2 means a new item was chosen; another
    // result ends the press with nothing changed.
    if (r == 0) continue;
    if (r == 2) PlotPopupChanged(obj, i, popup, old);
    return;
  }
  GenericMenu(dc, p);
}

// The fallback of RClickMsg: a kind without a registered handler ends in an assertion report
// instead of a menu.
void UnRClick(DrawContext&, Obj**, oPoint*, oPoint*, Sel*) {
  _oAssertionFailure(__FILE__, __LINE__, "UnRClick");
}

void Code(int32_t c) { tUserCommand(c, 0); }
void Named(const char* name) { RunCommand(name, 0); }
void Colour(int32_t r, int32_t g, int32_t b) {
  CommandCall call;
  call.a = r;
  call.b = g;
  call.c = b;
  RunCommand("SetComColor", call);
}

}  // namespace

bool RClickIsIn(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry) {
  // Handlers call back into this function for their children, so the depth follows the nesting of
  // the expression.
  oCheckStack();
  if (!obj || ((*obj)->flags & kFlagHidden)) return false;
  const oZone outer = dc.tWhere;
  const oZone& oz = ObjZone(obj);
  // Zones are stored relative to the parent. With the parent at (100, 50), an own zone of left 10,
  // top 5, right 40, bottom 20 becomes 110, 55, 140, 70.
  const oZone z{outer.left + oz.left, outer.top + oz.top, outer.left + oz.right,
                outer.top + oz.bottom, oz.math, oz.base};
  if (InZone(z, anchor) && InZone(z, point)) {
    // The children's zones count from this object's zone; the old value returns at the end of the
    // block, so the next sibling is measured from the parent again.
    ScopedValue where(dc.tWhere, z);
    RClickMsg[(*obj)->type](dc, obj, anchor, point, entry);
    return true;
  }
  Obj** parent = (*obj)->parent;
  if (parent && NeedsParens(parent, obj)) {
    // The parenthesis margin takes the press and shows nothing.
    const int32_t widen = (z.bottom - z.top) / 16 + dc.dFour;
    const oZone wide{z.left - widen, z.top, z.right + widen, z.bottom, 0, 0};
    if (InZone(wide, anchor) && InZone(wide, point)) return true;
  }
  return false;
}

bool RClickSel(DrawContext& dc, Obj** root, oPoint* anchor, oPoint* point, Sel* entry) {
  // Cleared before the null test, so the caller can read entry->obj whatever the result.
  ZeroSel(entry);
  if (!root) return false;
  // The root's zone counts from the origin, so a value left over from drawing would shift the hit
  // tests.
  dc.tWhere = oZone{};
  return RClickIsIn(dc, root, anchor, point, entry);
}

void ForwardCtxMessage(int32_t choice) {
  // 66050 splits into menu 258 and item 2, which runs kCmdRoot. Items count from 1, so the tables
  // below are indexed with item - 1, and a 0 or null entry keeps the place of an item without an
  // action.
  const int32_t menu = choice >> 8, item = choice & 255;
  switch (menu) {
    case 247:
    case 255: {
      static constexpr int32_t codes[] = {kCmdCut, kCmdCopy, kCmdCopyAsPicture, kCmdCopyAsExpression, kCmdPaste, kCmdClear};
      if (item >= 1 && item <= 6) Code(codes[item - 1]);
      return;
    }
    case 248: {
      static constexpr int32_t codes[] = {kCmdSubscript, kCmdPower, kCmdSquareRoot, kCmdRoot, kCmdAbsoluteValue, 0, kCmdPiecewise, kCmdEvaluateAt};
      if (item >= 1 && item <= 8 && codes[item - 1]) Code(codes[item - 1]);
      return;
    }
    case 249: {
      static constexpr int32_t codes[] = {kCmdPartialDerivative, kCmdDifferential, 0,      kCmdDefiniteIntegral, kCmdIntegral, 0,      kCmdLimit, kCmdLimitFromAbove,
                                          kCmdLimitFromBelow, 0,      kCmdDotProduct, kCmdCrossProduct, 0,      kCmdSum, kCmdProduct};
      if (item >= 1 && item <= 15 && codes[item - 1]) Code(codes[item - 1]);
      return;
    }
    case 251: {
      static constexpr const char* names[] = {"DoCalculate", "DoUnCalculate", "DoSimplify",
                                              "DoExpand",    nullptr,         "DoFactor",
                                              "DoCollect",   nullptr,         "DoIsolate",
                                              "DoTransform", "DoMoveOver"};
      if (item >= 1 && item <= 11 && names[item - 1]) Named(names[item - 1]);
      return;
    }
    case 252:
    case 253: {
      static constexpr const char* names[] = {"DoCalculate", "DoSimplify", "DoExpand", nullptr,
                                              "DoCollect",   "DoFactor",   "DoIsolate", "DoApply",
                                              "DoTransform"};
      const int32_t last = menu == 252 ? 12 : 18;
      // The names start at item 10: item 11 runs DoSimplify and item 13 nothing. Menu 252 ends at
      // item 12, menu 253 at 18, which is the last of the nine entries.
      if (item >= 10 && item <= last && names[item - 10]) Named(names[item - 10]);
      return;
    }
    case 254:
      if (item == 4) Code(kCmdFontSizeStyle);
      return;
    case 256: {
      static constexpr int32_t styles[] = {3, 0, 4, 5, 12};
      if (item >= 1 && item <= 5 && styles[item - 1]) RunCommand("SetComStyle", styles[item - 1]);
      return;
    }
    case 257: {
      struct Rgb {
        int32_t r, g, b;
      };
      // A red of -1 marks items 5, 14 and 17 as having no colour. Black has red 0, so the test
      // below must accept 0.
      static constexpr Rgb colours[] = {
          {255, 255, 255}, {182, 182, 182}, {73, 73, 73}, {0, 0, 0},     {-1, 0, 0},
          {255, 0, 0},     {255, 109, 0},   {255, 255, 0}, {0, 255, 0},  {0, 255, 255},
          {0, 0, 255},     {145, 0, 255},   {255, 0, 255}, {-1, 0, 0},   {255, 182, 36},
          {109, 36, 0},    {-1, 0, 0}};
      if (item == 18) {
        Named("SetOtherComColor");
      } else if (item >= 1 && item <= 17 && colours[item - 1].r >= 0) {
        Colour(colours[item - 1].r, colours[item - 1].g, colours[item - 1].b);
      }
      return;
    }
    case 258:
      if (item == 1) Code(kCmdSquareRoot);
      if (item == 2) Code(kCmdRoot);
      return;
    default:
      return;
  }
}

void NotebookRClick(DrawContext& dc, Notebook* nb, oPoint point) {
  if (!nb) return;
  SetUpdatePrefs(dc, &nb->prefs);
  // A press that ends a move in progress is used up here and reaches no statement.
  if (StopMovingOnPress(dc, &point)) return;
  if (CommandRegistered("StopApplying")) RunCommand("StopApplying", 0);
  // seldown serves as the anchor of the walk while p is a separate copy for the current point.
  Session.seldown = point;
  Session.oldselObj = nullptr;
  Sel local[2] = {};
  oPoint p = point;
  if (RClickSel(dc, nb->mainTheory, &Session.seldown, &p, local) && local->obj) {
    // Only a double click on a negated term yields an entry: its sum is shown inverted.
    InvertSel(dc, local);
    Session.oldselObj = local->obj;
    Session.oldselWhere = local->where;
  }
  if (!local->obj) {
    const Prefs& prefs = nb->prefs;
    if (!prefs.liveUpdate && ActiveSelCount() == 0) {
      // Results are recomputed before the redraw so that the redraw can show them.
      if (prefs.reManipulate) DoReManipulateAll(*nb);
      if (!prefs.manualRedraw && CommandRegistered("DoReDrawAll")) RunCommand("DoReDrawAll", 0);
    }
  }
}

void InstallContextMenus() {
  // The characters are kind codes. A new kind needs a registration here, or a press on it ends in
  // UnRClick.
  for (uint8_t k : "!#$%():;<=>?[\\]^_acdfjlpsx{|/`") RClickMsg.Register(k, rcExpr);
  RClickMsg.Register('*', rcNary);
  RClickMsg.Register('+', rcNary);
  RClickMsg.Register('-', rcNegate);
  RClickMsg.Register('m', rcMat);
  for (uint8_t k : "'nirv") RClickMsg.Register(k, rcLeaf);
  RClickMsg.Register('A', rcEquation);
  RClickMsg.Register('C', rcEquation);
  RClickMsg.Register('B', rcPageBreak);
  RClickMsg.Register('M', rcTheory);
  RClickMsg.Register('T', rcTheory);
  RClickMsg.Register('N', rcTable);
  RClickMsg.Register('Q', rcComment);
  RClickMsg.Register('H', rcRule);
  RClickMsg.Register('I', rcIndep);
  RClickMsg.Register('V', rcVarDef);
  RClickMsg.Register('G', rcGraph);
  RClickMsg.Register('Z', rcGraph);
  for (uint8_t k : "DFLORSXY") RClickMsg.Register(k, rcPlot);
  RClickMsg.SetFallback(UnRClick);
  FileViewHooks().rclick = NotebookRClick;
}
