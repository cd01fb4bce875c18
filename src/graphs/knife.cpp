// The zoom box and the knife of an armed tool button.
#include "graphs/knife.h"

#include <algorithm>
#include <cstdlib>

#include "algebra/definitions.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/auto_range.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "notebook/click.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "numeric/calculate.h"
#include "platform/pane.h"
#include "typeset/draw_context.h"
#include "typeset/size_draw.h"

namespace {

// Runs two mouse tools that narrow a graph's ranges to what the user drags over. ZoomDrag
// stretches a pixel box on a 2-D graph; KnifeDrag finds the nearest sheet cell under the press and
// extends a block of cells from it. Both fill the shared tool record first, since the drag and
// release callbacks read their state from there, and both releases turn the selection into new
// limits and then disqualify the graph. Feedback is drawn by inversion, so whatever is drawn once
// must be drawn again, unchanged, to remove it.
constexpr int64_t kNoDepth = 2000000000;

struct Tool {
  Obj** graph = nullptr;
  oPoint downpoint{}, lasthere{};
  // Pixels for the zoom box, but columns (left, right) and rows (top, bottom) for the knife, with
  // right and bottom exclusive.
  oZone dragzone{}, lastzone{};
  // Knife cells as (column, row).
  oPoint startpanel{}, lastpanel{};
  Obj** sheet = nullptr;
  int32_t increment = 1;
  // Stays at kNoDepth until KnifeSearch hits a cell; KnifeDrag reads that value as a miss.
  int64_t bestZ = kNoDepth;
  Obj** bestPlot = nullptr;
} tool;

int32_t ercount = 0;

oPane* View() { return WorkingView(); }

// One point on the screen, in the units of the view the tool draws in.
int32_t OnePoint() {
  const oPane* view = View();
  return std::max<int32_t>(view != nullptr ? view->onePoint : 1, 1);
}

void OutlineBox() {
  oPane* view = View();
  const oZone& z = tool.dragzone;
  // An empty zone is skipped, so the first move has nothing to erase, yet a box flat in one
  // direction is still outlined.
  if (view != nullptr && (z.right > z.left || z.bottom > z.top)) view->outlineZone(&z, OnePoint());
}

void knife2drag(oPoint* p) {
  if (p->h == tool.lasthere.h && p->v == tool.lasthere.v) return;
  OutlineBox();
  // Ordered whichever way the pointer goes: from (50, 40) to (20, 90) gives left 20, top 40, right
  // 50, bottom 90.
  tool.dragzone = oZone{std::min(tool.downpoint.h, p->h), std::min(tool.downpoint.v, p->v), std::max(tool.downpoint.h, p->h),
                        std::max(tool.downpoint.v, p->v), 0, 0};
  OutlineBox();
  tool.lasthere = *p;
}

int32_t knife2release(DrawContext& dc, oPoint*) {
  OutlineBox();
  const oZone box = tool.dragzone;
  // A box small in both directions counts as a click and changes nothing; a long thin one still
  // zooms.
  if (box.right - box.left <= 4 * OnePoint() && box.bottom - box.top <= 4 * OnePoint()) return 0;
  Obj** graph = tool.graph;
  SettWhere(dc, graph);
  SetLimits(dc, graph);
  const CurrentGraph& g = GraphNow();
  const oZone gb = g.gbounds;
  Obj** x = GraphRange(graph, 0);
  Obj** y = GraphRange(graph, 1);
  // Both new ends are offsets from the old lower end: with low 0, 0.5 units per pixel and a left
  // edge 20 pixels in, the new low is 10.
  Obj** xl = nPlus(DupObj(SubObj(x, 0)), NewReal((box.left - gb.left) * g.hperpixel));
  Obj** xh = nPlus(DupObj(SubObj(x, 0)), NewReal((box.right - gb.left) * g.hperpixel));
  // Pixels grow downwards, so offsets are taken from the upper end: with high 10, 0.1 per pixel
  // and a box 20 to 60 pixels below the top, the range becomes 4 to 8.
  Obj** yl = nPlus(DupObj(SubObj(y, 1)), NewReal((gb.top - box.bottom) * g.vperpixel));
  Obj** yh = nPlus(DupObj(SubObj(y, 1)), NewReal((gb.top - box.top) * g.vperpixel));
  SetTheory(graph);
  // The error is held until ResetTheory has run, then raised again, so a failure doesn't leave the
  // graph's theory set.
  const int16_t err = oCatchError([&] { ResetLimits2(graph, xl, xh, yl, yh); });
  ResetTheory();
  if (err != 0) oError(err);
  DeQualifyGraph(dc, graph, 1);
  return 1;
}

// ---- the knife ----

bool Project(Obj** sheet, int32_t i, int32_t j, int32_t corner, oPoint* out) {
  return P3DToPix(SheetAt(sheet, i, j), out, corner);
}

// A corner that has no pixel is stood in for by the first neighbour that has one.
bool ProjectNear(Obj** sheet, int32_t i, int32_t j, int32_t corner, int32_t s, oPoint* out) {
  if (Project(sheet, i, j, corner, out)) return true;
  if (s == 1) return false;
  const SheetHeader* h = SheetHead(sheet);
  for (int32_t r = i - 1; r <= i + 1; ++r)
    for (int32_t c = j - 1; c <= j + 1; ++c)
      if (r >= 0 && r < h->rows && c >= 0 && c < h->columns && Project(sheet, r, c, corner, out)) return true;
  return false;
}

int64_t Cross(const oPoint& p, const oPoint& a, const oPoint& b) {
  // 64-bit differences keep the products from overflowing; the sign tells on which side of P the
  // turn from a to b goes.
  const int64_t ux = a.h - p.h, uy = a.v - p.v, vx = b.h - p.h, vy = b.v - p.v;
  return ux * vy - uy * vx;
}

void hilitepane(int32_t row, int32_t column) {
  oPane* view = View();
  const SheetHeader* h = SheetHead(tool.sheet);
  if (view == nullptr || row + 1 >= h->rows || column + 1 >= h->columns) return;
  oPoint q[4];
  // A cell with a corner that has no pixel is skipped when marking and when unmarking alike, so
  // the inversions stay paired.
  if (!Project(tool.sheet, row, column, 0, &q[0]) || !Project(tool.sheet, row, column + 1, 1, &q[1]) ||
      !Project(tool.sheet, row + 1, column + 1, 2, &q[2]) || !Project(tool.sheet, row + 1, column, 3, &q[3]))
    return;
  view->invertPolygon(4, q, 0);
}

bool InBlock(const oZone& z, int32_t row, int32_t column) {
  return z.left != -1 && column >= z.left && column < z.right && row >= z.top && row < z.bottom;
}

void InvertBlock(const oZone& z) {
  if (z.left == -1) return;
  for (int32_t r = z.top; r < z.bottom; ++r)
    for (int32_t c = z.left; c < z.right; ++c) hilitepane(r, c);
}

void kndrag(oPoint* p) {
  int32_t row = -1, column = -1;
  int64_t depth = 0;
  FindCell(tool.sheet, p, &row, &column, &depth, tool.increment);
  if (row < 0 || (column == tool.lastpanel.h && row == tool.lastpanel.v)) return;
  const int32_t s = tool.increment;
  // Adding s takes in the far cell whole: with start column 4 and s = 2, pointer column 8 gives 4
  // to 10 and column 0 gives 0 to 6.
  const oZone next{std::min(column, tool.startpanel.h), std::min(row, tool.startpanel.v),
                   std::max(column, tool.startpanel.h) + s, std::max(row, tool.startpanel.v) + s, 0, 0};
  // Only the cells that change side are inverted.
  const oZone& last = tool.lastzone;
  const int32_t top = std::min(last.top, next.top), bottom = std::max(last.bottom, next.bottom);
  const int32_t left = std::min(last.left, next.left), right = std::max(last.right, next.right);
  for (int32_t r = top; r < bottom; ++r)
    for (int32_t c = left; c < right; ++c)
      if (InBlock(last, r, c) != InBlock(next, r, c)) hilitepane(r, c);
  // Updated only after the loop, because last refers to tool.lastzone itself.
  tool.dragzone = tool.lastzone = next;
  tool.lastpanel = oPoint{column, row};
}

int32_t knrelease(DrawContext& dc, oPoint*) {
  // The block is unmarked before the clip is lifted, so the same pixels are inverted back.
  InvertBlock(tool.lastzone);
  if (oPane* view = View()) view->clipToZone(nullptr);
  const oZone b = tool.lastzone;
  if (b.left == -1 || (b.right <= b.left + tool.increment && b.bottom <= b.top + tool.increment)) return 0;
  const SheetHeader* h = SheetHead(tool.sheet);
  int32_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32767, -32767, -32767};
  // Bounds are inclusive here because cells need their far corners: rows 4 to 5 (bottom 6) read
  // samples 4, 5 and 6, clamped to the sheet.
  for (int32_t r = b.top; r <= std::min(b.bottom, h->rows - 1); ++r)
    for (int32_t c = b.left; c <= std::min(b.right, h->columns - 1); ++c) {
      const Point3D* p = SheetAt(tool.sheet, r, c);
      const SFixed v[3] = {p->x, p->y, p->z};
      for (int32_t k = 0; k < 3; ++k) {
        if (v[k] == kSFixedNone) continue;
        lo[k] = std::min<int32_t>(lo[k], v[k]);
        hi[k] = std::max<int32_t>(hi[k], v[k]);
      }
    }
  Obj** graph = EnclosingGraph(tool.graph);
  if (graph == nullptr) return 0;
  const CurrentGraph& g = GraphNow();
  double wlo[3], whi[3];
  for (int32_t k = 0; k < 3; ++k) {
    // Turns sheet coordinates back into graph units: 2048 with ratio 0.5 and centre 3 gives 2048 /
    // 2048 + 3 = 4.
    wlo[k] = lo[k] / (g.ratio[k] * 4096) + g.center[k];
    whi[k] = hi[k] / (g.ratio[k] * 4096) + g.center[k];
    // A flat block would give an empty range, so it is stretched to zero: 5 to 5 becomes 0 to 5,
    // -3 to -3 becomes -3 to 0, and 0 to 0 becomes -1 to 1.
    if (wlo[k] == whi[k]) {
      if (wlo[k] > 0) wlo[k] = 0;
      if (whi[k] < 0) whi[k] = 0;
      if (wlo[k] == whi[k]) {
        wlo[k] = -1;
        whi[k] = 1;
      }
    }
  }
  SetTheory(graph);
  const int16_t err = oCatchError([&] {
    Obj** ends[6];
    for (int32_t k = 0; k < 3; ++k) {
      Obj** range = GraphRange(graph, k);
      for (int32_t e = 0; e < 2; ++e) {
        Obj** old = SubObj(range, e);
        const double target = e == 0 ? wlo[k] : whi[k];
        // The old end's expression is kept and the difference added: an end of 2 with target 5
        // becomes 2 + 3.
        ends[2 * k + e] = nPlus(DupObj(old), NewReal(target - CalcToReal(old)));
      }
    }
    ResetLimits3(graph, ends[0], ends[1], ends[2], ends[3], ends[4], ends[5]);
  });
  ResetTheory();
  if (err != 0) oError(err);
  DeQualifyGraph(dc, graph, 1);
  return 1;
}

void KnifeSearch(Obj** theory, oPoint* point) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    const uint8_t kind = (*s)->type;
    if (kind == oKind::CaseTheory) {
      KnifeSearch(s, point);
      continue;
    }
    if ((kind != oKind::SurfacePlot && kind != oKind::ContourPlot) || PlotCacheHandle(s) == nullptr) continue;
    Obj** sheet = PlotCacheHandle(s);
    int32_t row = -1, column = -1;
    int64_t depth = 0;
    FindCell(sheet, point, &row, &column, &depth, KnifeStep(sheet));
    // The comparison is strict, so of two equally deep hits the plot met first wins; lastpanel
    // always belongs to bestPlot.
    if (row >= 0 && depth < tool.bestZ) {
      tool.lastpanel = oPoint{column, row};
      tool.bestPlot = s;
      tool.bestZ = depth;
    }
  }
}

}  // namespace

int32_t& KnifeMisses() { return ercount; }

int32_t KnifeStep(Obj** sheet) {
  const SheetHeader* h = SheetHead(sheet);
  // Coarser steps on large sheets bound the hit testing: 100 rows and 60 columns give step 5.
  return h->rows + h->columns < 32 ? 1 : (h->rows + h->columns) / 32;
}

void FindCell(Obj** sheet, const oPoint* point, int32_t* row, int32_t* column, int64_t* depth, int32_t s) {
  *row = *column = -1;
  int64_t best = kNoDepth;
  const SheetHeader* h = SheetHead(sheet);
  if (s < 1 || h->rows - s < 1) return;
  const oPoint P = *point;
  // Only cells with a full step of samples are tested: 11 rows at step 3 start at 0, 3 and 6,
  // leaving the last row out.
  for (int32_t i = 0; i < h->rows - s; i += s)
    for (int32_t j = 0; j < h->columns - s; j += s) {
      oPoint k[4];
      if (!ProjectNear(sheet, i, j, 0, s, &k[0]) || !ProjectNear(sheet, i, j + s, 1, s, &k[1]) ||
          !ProjectNear(sheet, i + s, j + s, 2, s, &k[2]) || !ProjectNear(sheet, i + s, j, 3, s, &k[3]))
        continue;
      // The cell is the two triangles K0 K1 K2 and K0 K2 K3; an edge counts on its non-negative side.
      const int64_t o = Cross(P, k[0], k[2]);
      const int64_t t1 = Cross(P, k[2], k[1]), t2 = Cross(P, k[1], k[0]);
      const int64_t t3 = Cross(P, k[2], k[3]), t4 = Cross(P, k[3], k[0]);
      // The side of the diagonal K0 K2 picks the sign to expect, so either winding works. For K0
      // (0,0), K1 (4,0), K2 (4,4), K3 (0,4) and P (3,1), o is -8 and t1 and t2 are both -4:
      // inside.
      const bool inside = o < 0 ? ((t1 < 0 && t2 < 0) || (t3 < 0 && t4 < 0)) : ((t1 >= 0 && t2 >= 0) || (t3 >= 0 && t4 >= 0));
      if (!inside) continue;
      const int64_t d = (GetPDZ(SheetAt(sheet, i, j)) + GetPDZ(SheetAt(sheet, i + s, j + s))) / 2;
      if (d < best) {
        best = d;
        *row = i;
        *column = j;
        *depth = d;
      }
    }
}

void ZoomDrag(DrawContext& dc, oPoint* point, Obj** graph) {
  tool.dragzone = oZone{};
  // An impossible position, so that the first move inside the view isn't taken for a repeat.
  tool.lasthere = oPoint{-1, -1};
  tool.downpoint = *point;
  tool.graph = graph;
  TrackInActiveView(knife2drag, [&dc](oPoint* p) { return knife2release(dc, p); }, nullptr);
}

void KnifeDrag(DrawContext& dc, oPoint* point, Obj** graph) {
  tool.graph = graph;
  // Must come before the search, which projects sheet points with the current graph's limits.
  SetLimits(dc, graph);
  tool.bestZ = kNoDepth;
  tool.bestPlot = nullptr;
  KnifeSearch(graph, point);
  tool.startpanel = tool.lastpanel;
  if (tool.bestZ == kNoDepth) {
    // Beeps on every eighth miss in a row; the dialog comes once, on the 31st.
    if ((ercount & 7) == 7) oBeep(1);
    if (ercount == 30) oErrorDialog(kErrKnifeMissed);
    ++ercount;
    return;
  }
  ercount = 0;
  tool.sheet = PlotCacheHandle(tool.bestPlot);
  tool.increment = KnifeStep(tool.sheet);
  oPane* view = View();
  if (view != nullptr) view->clipToZone(&GraphNow().vbounds);
  const int32_t s = tool.increment;
  tool.lastzone = tool.dragzone = oZone{tool.lastpanel.h, tool.lastpanel.v, tool.lastpanel.h + s, tool.lastpanel.v + s, 0, 0};
  InvertBlock(tool.lastzone);
  // Errors are caught so that the clip is lifted below even when tracking fails before knrelease
  // does it.
  const int16_t err = oCatchError([&] { TrackInActiveView(kndrag, [&dc](oPoint* p) { return knrelease(dc, p); }, nullptr); });
  if (view != nullptr) view->clipToZone(nullptr);
  if (err != 0) oError(err);
}
