// The outline commands on the active notebook's selection.
#include "commands/outline_commands.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "notebook/shown_notebook.h"
#include "platform/pane.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/statement_walk.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/drag_manipulate.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

namespace {

bool Locked(Obj** p) { return ((*p)->flags & kFlagLocked) != 0; }

// Absolute zone of a node in the active view.
oZone AbsZone(DrawContext& dc, Obj** obj) {
  // SettWhere leaves its result in dc.tWhere, so the zone is copied out before another node is
  // measured.
  SettWhere(dc, obj);
  return dc.tWhere;
}

// A statement was collapsed or expanded: redraw it and re-size what follows its row.
void RedisplayRow(Obj** p) {
  DeDrawObj(p);
  Obj** theory = (*p)->parent;
  // Re-sizing starts at the first statement after the row, or at p itself when the row is the last
  // one.
  int32_t next = PropAndInlaws(theory, (*p)->index);
  DeSizeObj(next < (*theory)->count ? SubObj(theory, next) : p);
}

// The collapsed flags of every statement, theories inside statements included, in the order of
// a walk from the main theory: a statement's outline state is saved with the notebook, while an
// expression drawn collapsed is only a way of showing it and is not saved.
std::vector<bool> StatementsCollapsed(Obj** main) {
  // One flag per statement in walk order. Two such lists can be compared only while no statement
  // is added or moved in between.
  std::vector<bool> flags;
  ForEachStatement(main, [&flags](Obj** s) {
    flags.push_back(((*s)->flags & kFlagCollapsed) != 0);
    return true;
  });
  return flags;
}

// Makes p the only selection and marks its notebook changed, even when the caller did not move p.
void Reselect(Notebook& nb, oPane* view, Obj** p) {
  ZeroTheSel(nb, view);
  Select(nb, p, kWhole);
  InvalidateSizeUpward(p);
  DeSizeObj(p);
  ChangeObjNotebook(p);
}

// Expanding inside a collapsed sum or product obj: one term more or fewer is shown and view
// scrolls after it in four steps (the strip it leaves keeps its old pixels until the sum is
// drawn again). False when the ordinary expansion applies.
bool ExpandCollapsedTerms(DrawContext& dc, Notebook& nb, oPane* view, Obj** obj, int32_t entry) {
  int32_t where = static_cast<int32_t>(nb.sel[entry].where);
  int32_t step = 0;
  if (!StepCollapsedTerms(obj, &where, &step)) return false;
  // The stepped position is stored back in the selection entry, so the next expansion continues
  // from there.
  nb.sel[entry].where = static_cast<uint32_t>(where);
  if (step != 0) {
    int32_t k = (*obj)->level;
    int32_t n = (*obj)->count;
    oZone z = AbsZone(dc, obj);
    int32_t size = nb.prefs.fontSizes[(*obj)->flags2 >> 2 & 3];
    // The scrolled strip leaves out two font sizes on a side where terms remain hidden: with size
    // 12 that is 24 at the left when k is not 0, and 24 at the right when k is below n - 1.
    if (k != 0) z.left += 2 * size;
    if (k < n - 1) z.right -= 2 * size;
    int32_t quarter = (z.right - z.left) / 4;
    // A positive step moves the picture left, a negative one right. A strip 200 wide moves 50 each
    // time.
    for (int32_t i = 0; i < 4 && view; ++i) view->scrollZone(&z, step > 0 ? -quarter : quarter, 0);
  }
  DeSizeObj(dc, obj);
  return true;
}

bool InZone(const oZone& z, oPoint p) {
  // Left and top edges belong to the zone, right and bottom edges do not. An empty zone holds no
  // point, which is how TryOutline switches off a drop zone.
  return z.right > z.left && z.bottom > z.top && p.h >= z.left && p.h < z.right && p.v >= z.top &&
         p.v < z.bottom;
}

bool Overlap(const oZone& a, const oZone& b) {
  // Zones that merely share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

enum class Indent { Left, Right, RightRecurse };

void DoIndent(Notebook& nb, oPane* view, int32_t entry, Indent how) {
  if (entry < 0 || entry >= SelSize(nb.sel)) return;
  Obj** p = GetObjProp(nb.sel[entry].obj);
  if (p == nullptr || (*p)->parent == nullptr) return;
  // The first statement of a theory has none before it to be indented under, so it is only
  // reselected. The recursive form skips this test.
  if (how != Indent::RightRecurse && (*p)->index <= FirstProp((*p)->parent)) {
    Reselect(nb, view, p);
    return;
  }
  switch (how) {
    case Indent::Left:
      OutdentProp(p);
      Reselect(nb, view, p);
      break;
    case Indent::Right:
      // A statement that was indented may have landed under a collapsed one, so it is exposed
      // before it is selected.
      if (IndentProp(p)) ExposeInView(p);
      Reselect(nb, view, p);
      break;
    case Indent::RightRecurse:
      // No selection or redraw here: the recursive form leaves both to its caller, and so can run
      // without a view.
      IndentProp(p);
      break;
  }
}

}  // namespace

void DoCollapseAll(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  const int32_t collapse = ctx.code();
  // CollapseObj gets no arguments for these, so both globals are set before the walk. Collapsing
  // ignores expressions; expanding takes them in as well.
  collapseThem = ignoreExprs = collapse ? 1 : 0;
  HiliteSel(nb, ctx.view, 0);
  // Taken before the walk, to tell afterwards whether any statement's state really changed.
  const std::vector<bool> before = StatementsCollapsed(nb.mainTheory);
  TravObj(nb.mainTheory, CollapseObj, nothing);
  DeSizeNotebook(&nb);
  HiliteSel(nb, ctx.view, 1);
  // The tree is sized at once, because scrolling to the selection needs the new positions.
  SizeTree(ctx.dc(), nb.mainTheory, 0);
  ScrollToCurrentSel(nb, ctx.view);
  // Only what the file keeps asks to be saved.
  if (StatementsCollapsed(nb.mainTheory) != before) ChangeObjNotebook(nb.mainTheory);
  // The selection is dropped after collapsing, as what it marked may now be hidden.
  if (collapse) ZeroTheSel(nb, ctx.view);
}

void DoCollapse(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  const int32_t collapse = ctx.code();
  int32_t n = SelSize(nb.sel);
  if (n == 0) oError(kErrNothingSelected);
  collapseThem = collapse ? 1 : 0;
  ignoreExprs = 0;
  Obj** changedStatement = nullptr;
  for (int32_t entry = 0; entry < n; ++entry) {
    Obj** obj = nb.sel[entry].obj;
    if (obj == nullptr) continue;
    uint8_t t = (*obj)->type;
    // Expanding a collapsed sum or product first tries to show a term more or fewer. Only when
    // that does not apply does it fall through to opening the whole expression.
    if (!collapse && (t == oKind::Sum || t == oKind::Product) && ((*obj)->flags & kFlagCollapsed) &&
        ExpandCollapsedTerms(ctx.dc(), nb, ctx.view, obj, entry)) {
      continue;
    }
    if (IsProp(obj)) {
      if (Locked(obj) || (*obj)->parent == nullptr) continue;
      // The old flag is kept because CollapseProp may leave the statement as it was; only a real
      // change marks the notebook as changed.
      const uint8_t was = (*obj)->flags & kFlagCollapsed;
      CollapseProp(obj, collapseThem != 0);
      if (((*obj)->flags & kFlagCollapsed) != was) changedStatement = obj;
      RedisplayRow(obj);
    } else {
      SetCollapsed(obj, collapseThem != 0);
      InvalidateSizeUpward(obj);
      DeSizeObj(obj);
    }
  }
  HiliteSel(nb, ctx.view, 1);
  // A statement's outline state is saved with the notebook and asks to be saved; an expression
  // drawn collapsed or open is not kept in the file, so it leaves the notebook unchanged.
  if (changedStatement) ChangeObjNotebook(changedStatement);
  ScrollToCurrentSel(nb, ctx.view);
}

// Toggles each selected statement by itself, so a mixed selection stays mixed. The answer is true
// when at least one with outline kids was toggled.
bool DoOutline(CommandContext& ctx) {
  if (ctx.notebook == nullptr) return false;
  Notebook& nb = ctx.nb();
  bool result = false;
  HiliteSel(nb, ctx.view, 0);
  int32_t n = SelSize(nb.sel);
  for (int32_t entry = 0; entry < n; ++entry) {
    Obj** p = nb.sel[entry].obj;
    if (p == nullptr || !IsProp(p) || (*p)->parent == nullptr || Locked(p)) continue;
    if (HasOutlineKids(p)) {
      (*p)->flags ^= kFlagCollapsed;
      RedisplayRow(p);
      ChangeObjNotebook(p);
      result = true;
    } else {
      // Without kids there is no outline to fold, so the statement is just shown open. This does
      // not count towards the result.
      SetCollapsed(p, false);
    }
  }
  HiliteSel(nb, ctx.view, 1);
  ScrollToCurrentSel(nb, ctx.view);
  return result;
}

// Serves both phases of a drag. With doit false it only records the zones to highlight in
// DropTarget; with doit true it moves the statements. Both find the target by the same walk, so
// the drop lands where the highlight was.
bool TryOutline(DrawContext& dc, Notebook& nb, oPane* view, oPoint point, bool doit) {
  int32_t n = SelSize(nb.sel);
  if (n == 0) return false;
  std::vector<Obj**> props;
  Obj** theory = nullptr;
  // Everything selected must be a statement of one and the same theory; a single other entry
  // refuses the whole drag.
  for (int32_t e = 0; e < n; ++e) {
    Obj** p = nb.sel[e].obj;
    if (p == nullptr || !IsProp(p) || (*p)->parent == nullptr) return false;
    if (theory != nullptr && (*p)->parent != theory) return false;
    theory = (*p)->parent;
    props.push_back(p);
  }
  if (!IsTheory(theory) || (*theory)->count <= FirstProp(theory)) return false;
  Obj** fs = props[0];
  const int32_t icon = dc.dIconSize;
  const int32_t half = dc.dIconHalf;
  Obj** target = nullptr;
  int32_t mode = 0;  // 1 after, 2 kid, 3 inline
  oZone hit{};
  oZone square{};
  int32_t count = (*theory)->count;
  for (int32_t i = FirstProp(theory); i < count && target == nullptr;) {
    Obj** s = SubObj(theory, i);
    // Hidden statements have no place on screen, and a selected one cannot be dropped on itself.
    if (((*s)->flags & kFlagHidden) || std::find(props.begin(), props.end(), s) != props.end()) {
      ++i;
      continue;
    }
    // Rows that move with a selected statement (its kids) are no drop targets.
    bool moving = false;
    for (Obj** p : props) {
      moving = moving || (i > (*p)->index && i < PropAndKids(theory, (*p)->index));
    }
    if (moving) {
      ++i;
      continue;
    }
    // Below a collapsed statement the walk jumps over all its kids; otherwise it goes on to the
    // next row.
    int32_t next = ((*s)->flags & kFlagCollapsed) ? PropAndKids(theory, i) : PropAndInlaws(theory, i);
    bool inlineRow = (*s)->level == kInlineLevel;
    oZone z = AbsZone(dc, s);
    // The inline zone starts 4 inside the statement's right edge and reaches 28 beyond it.
    oZone inZ{z.right - 4, z.top, z.right + 28, z.bottom, 0, 0};
    // No inline drop on the statement that already starts the selected one's row.
    if ((*fs)->level == kInlineLevel && StartOfRowProp(fs) == s) inZ = oZone{};
    oZone kidZ{z.left + icon, z.bottom - half, z.left + 48, z.bottom + half, 0, 0};
    // Inline statements take no kids, and the zone is dropped as well when the first selected
    // statement is already the first kid here, since the drop would change nothing.
    if (inlineRow || ((*fs)->level == (*s)->level + 1 && (*fs)->index == PropAndInlaws(theory, i))) {
      kidZ = oZone{};
    }
    // f is the first statement after s and all its kids. The zone for dropping after s straddles
    // the top of f, or the bottom of the theory when s ends it.
    int32_t f = PropAndKids(theory, i);
    int32_t t = f < count ? AbsZone(dc, SubObj(theory, f)).top : AbsZone(dc, theory).bottom;
    oZone afterZ{z.left, t - half, z.left + icon, t + half, 0, 0};
    if (inlineRow || (f < count && SubObj(theory, f) == fs && (*fs)->level == (*s)->level)) {
      afterZ = oZone{};
    }
    // The zones can overlap, and the order of these tests decides: after, then kid, then inline.
    if (InZone(afterZ, point)) {
      mode = 1;
      hit = afterZ;
    } else if (InZone(kidZ, point)) {
      mode = 2;
      hit = kidZ;
    } else if (InZone(inZ, point)) {
      mode = 3;
      hit = inZ;
    }
    if (mode != 0) {
      target = s;
      square = oZone{z.left, z.bottom - half, z.left + icon, z.bottom + half, 0, 0};
    }
    i = next;
  }
  if (target == nullptr) return false;
  if (!doit) {
    DropTarget().region = {hit};
    // The square at the target's lower left is shown along with the zone that was hit, except when
    // it would overlap an "after" zone.
    if (!(mode == 1 && Overlap(square, hit))) DropTarget().region.push_back(square);
    DropTarget().row = DropTarget().col = -1;
    return true;
  }
  // Moved from last to first, since each lands directly by the target: A and B dropped after T
  // give T B, then T A B. Indices are read afresh each time because every move shifts them.
  for (size_t k = props.size(); k-- > 0;) {
    MovePropWithKids(theory, (*props[k])->index, (*target)->index, mode == 1, mode == 2, mode == 3);
  }
  // The selection is rebuilt from the statements themselves, as their positions have changed.
  ZeroTheSel(nb, view);
  for (Obj** p : props) Select(nb, p, kWhole);
  return true;
}

void IndentLeft(CommandContext& ctx) {
  if (ctx.notebook) DoIndent(ctx.nb(), ctx.view, ctx.code(), Indent::Left);
}
void IndentRight(CommandContext& ctx) {
  if (ctx.notebook) DoIndent(ctx.nb(), ctx.view, ctx.code(), Indent::Right);
}
// Passes no view, which the recursive form never uses.
void IndentRightRecurse(Notebook& nb, int32_t entry) { DoIndent(nb, nullptr, entry, Indent::RightRecurse); }

void InstallOutlineCommands() {
  RegisterCommand("DoCollapse", DoCollapse);
  RegisterCommand("DoCollapseAll", DoCollapseAll);
  RegisterCommand("DoOutline", [](CommandContext& ctx) { return DoOutline(ctx) ? 1 : 0; });
  RegisterCommand("TryOutline", [](CommandContext& ctx) {
    const CommandCall& call = ctx.call;
    // The call carries the point in a and b, and a nonzero c asks for the move itself.
    return ctx.notebook && TryOutline(ctx.dc(), ctx.nb(), ctx.view, oPoint{call.a, call.b}, call.c != 0) ? 1 : 0;
  });
  RegisterCommand("IndentLeft", IndentLeft);
  RegisterCommand("IndentRight", IndentRight);
}
