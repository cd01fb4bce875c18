// The Commute command and the replay of a recorded drag of terms or factors.
#include "commands/commute_commands.h"

#include "algebra/commute.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/isolate.h"
#include "algebra/knowledge.h"
#include "core/geometry.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "commands/apply_commands.h"
#include "notebook/command_registry.h"
#include "notebook/drag_manipulate.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/substitute_commands.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/zone.h"

namespace {
constexpr int32_t kStepCommute = 11;
constexpr int32_t kStepCommuteDrag = 1024 + kStepCommute;
// How far a drop band reaches over the children on either side of its place.
constexpr int32_t kBandReach = 3;

// A run [start, end) of the children of a sum, product or dot product.
struct DragRun {
  Obj** container = nullptr;
  int32_t start = 0, end = 0;
};

// The run the selection drags: a selected range of terms or factors, or else the selected
// object alone in its parent (a negated term moves with its sign). False when the selection
// is not one entry or the run lies in no sum or product.
bool SelectedRun(const Sel* sel, DragRun& r) {
  if (SelSize(sel) != 1) return false;
  Obj** o = sel[0].obj;
  const uint32_t where = sel[0].where;
  if (!o || where == kCaretBefore || where == kCaretAfter) return false;
  if (IsCommuteContainer(o) && IsRunCode(where)) {
    const int32_t start = RunStart(where), end = RunEnd(where);
    if (start >= end) return false;
    if (start > 0 || end < (*o)->count) {
      r = {o, start, end};
      return true;
    }
  }
  if (IsProp(o)) return false;
  Obj** p = (*o)->parent;
  if (p && !IsProp(p) && (*p)->type == oKind::Negate) {
    o = p;
    p = (*o)->parent;
  }
  if (!p || IsProp(p) || !IsCommuteContainer(p)) return false;
  r = {p, (*o)->index, (*o)->index + 1};
  return true;
}

// The place the point lies on: the first allowed position whose band holds it, or -1. band
// is that position's band.
int32_t PlaceAt(DrawContext& dc, const DragRun& r, const oPoint& point, oZone* band) {
  const oZone cz = NodeZone(dc, r.container);
  const int32_t icon = dc.dIconSize;
  const oZone wide{cz.left - icon, cz.top, cz.right + icon, cz.bottom, 0, 0};
  if (!oPtInZone(&wide, &point)) return -1;
  const int32_t n = (*r.container)->count;
  SetTheory(GetObjTheory(r.container));
  struct Reset {
    ~Reset() { SetTheory(nullptr); }
  } reset;
  for (int32_t p = 0; p <= n; ++p) {
    if (p >= r.start && p <= r.end) continue;
    if (!CommuteMoveAllowed(r.container, r.start, r.end, p)) continue;
    oZone b = cz;
    b.left = p == 0 ? cz.left - icon : NodeZone(dc, SubObj(r.container, p - 1)).right - kBandReach;
    b.right = p == n ? cz.right + icon : NodeZone(dc, SubObj(r.container, p)).left + kBandReach;
    if (oPtInZone(&b, &point)) {
      *band = b;
      return p;
    }
  }
  return -1;
}

}  // namespace

void DoCommute(CommandContext& ctx) {
  if (ctx.notebook) SingleManipulate(ctx.nb(), ctx.view, CommuteManip, kStepCommute);
}

void ReCommute(Obj** con, Sel* run, const int32_t* data, int32_t count) {
  Obj** c = run ? run->obj : nullptr;
  if (!c || !IsCommuteContainer(c) || count < 1) ErrorNObj(kErrStepPath, c ? c : SubObj(con, 0));
  int32_t n = (*c)->count;
  int32_t start = 0, end = n;
  if (IsRunCode(run->where)) {
    start = RunStart(run->where);
    end = RunEnd(run->where);
  }
  int32_t dest = data[0];
  if (dest < 0 || dest > n || start < 0 || end > n || start >= end) ErrorNObj(kErrStepPath, c);
  if (dest >= start && dest <= end) ErrorNObj(kErrCommuteBlocked, c);
  SetTheory(GetObjTheory(c));
  bool allowed = CommuteMoveAllowed(c, start, end, dest);
  SetTheory(nullptr);
  if (!allowed) ErrorNObj(kErrCommuteBlocked, c);
  MoveRun(c, start, end, dest);
}

bool TryCommute(DrawContext& dc, Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
  if (!where) return false;
  DragRun r;
  if (!SelectedRun(nb.sel, r)) return false;
  oZone band{};
  const int32_t p = PlaceAt(dc, r, *where, &band);
  if (p < 0) return false;
  if (!act) {
    DropTarget().region = {band};
    DropTarget().row = 0;
    DropTarget().col = 2;
    return true;
  }
  StopApplying(nb);
  HiliteSel(nb, view, 0);
  CheckReCompile();
  const uint32_t run = RunCode(r.start, r.end);
  Sel sel[2] = {{r.container, run}, {nullptr, 0}};
  ZeroTheSel(nb, view);
  MakeConclusions(nb, sel, nullptr, 0, 0);
  Obj** copy = sel[0].obj;
  Obj** conclusion = GetObjProp(copy);
  ChangeNotebook(nb);
  SetTheConclusion(conclusion);
  RememberStepSelection(conclusion, copy, run);
  RememberAdditionalStepData(&p, 1);
  const int32_t at = MoveRun(copy, r.start, r.end, p);
  RememberStep(kStepCommuteDrag, conclusion);
  SetTheConclusion(nullptr);
  Select(nb, copy, RunCode(at, at + r.end - r.start));
  DeSizeNDraw(dc, conclusion);
  ScrollToCurrentSel(nb, view);
  HiliteSel(nb, view, 1);
  return true;
}

void InstallCommuteCommands() {
  RegisterCommand("DoCommute", DoCommute);
  ReplayTable().step[kStepCommute] = CommuteManip;
  ReplayTable().ReCommute = [](Obj** con, Sel* sel, const int32_t* d, int32_t n, int32_t) { ReCommute(con, sel, d, n); };
  DropHandlers()[kDropCommute] = [](Notebook& nb, oPane* view, oPoint* where, uint8_t act) {
    return TryCommute(ViewContext(nb, view), nb, view, where, act);
  };
}
