// Depth-sorted drawing of 3-D graphs.
#include "graphs/depth_sort.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/effects.h"
#include "algebra/definitions.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/kinds.h"
#include "expr/range_loop.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "graphs/axes.h"
#include "graphs/contours.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook.h"
#include "numeric/calculate.h"
#include "platform/pane.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

// Paints a 3-D graph back to front: its plots are broken into small elements (cells, line
// segments, points, axis marks), each with a depth, and the elements are sorted and drawn from the
// greatest depth down. SortNDrawGraph runs the steps in order: count for a first capacity, fill,
// sort, draw. The fill functions leave computed points in the plots' own caches, and an element
// holds just a plot, an index and a depth, so the caches must stay unchanged between filling and
// drawing. The array and the progress counters live in the shared `sw`, so one drawing can be
// under way at a time.
uint8_t gInhibitBarGraph = 0;

namespace {

// The drawing under way: the element array, the progress bar and its counters.
struct SortWork {
  // Owned by the drawing: allocated in SortNDrawGraph and freed there, either before a larger
  // array replaces it or when the drawing ends.
  SortElement* elements = nullptr;
  int32_t capacity = 0;
  int32_t filled = 0;
  bool bar = false;
  Notebook* notebook = nullptr;
  oZone barZone{};
  // The horizontal position that parts the bar: left of it shows filling, right of it sorting.
  int32_t divide = 0;
  // Partition steps done so far, measured against `expected`, which is an estimate that `placed`
  // may pass.
  int64_t placed = 0;
  int64_t expected = 1;
};
SortWork sw;
// A copy of the sorted elements that outlives the array. It keeps plot handles without owning
// them, until the next drawing clears it.
std::vector<SortElement> lastDrawn;
// Not reset between drawings, so it counts every painting of the bar since the program started.
int32_t barPaints = 0;

const oColor kBarDone{64, 64, 64, 255};
const oColor kBarToDo{180, 180, 255, 255};

struct RangeEnd {
  RangeLoop* loop;
  ~RangeEnd() { EndRange(loop); }
};

int32_t Depth(const Point3D* p) { return static_cast<int32_t>(GetPDZ(p)); }

// A full array is reported as an error rather than grown here: SortNDrawGraph catches
// kErrElementsFull, doubles the capacity and fills again from the start. The bar is repainted once
// per 128 elements to keep its cost low.
void Add(Obj** plot, uint32_t index, int32_t depth) {
  if (sw.filled >= sw.capacity) oError(kErrElementsFull);
  sw.elements[sw.filled++] = SortElement{plot, index, depth};
  if ((sw.filled & 127) == 0) drawEitherBargraph(0, sw.filled, sw.capacity);
}

// Children count from 1, so two needed children ask for a count of at least 3. A missing child or
// one with unknowns makes the caller skip the plot, as its points could not be evaluated.
bool Complete(Obj** plot, int32_t children) {
  for (int32_t i = 1; i <= children; ++i)
    if ((*plot)->count <= i || SubObj(plot, i) == nullptr || hasUnknown(SubObj(plot, i))) return false;
  return true;
}

int32_t CacheCount(Obj** cache) { return cache != nullptr ? std::max(CacheHead(cache)->n, 0) : 0; }

// The cap of a quarter of INT32_MAX leaves room for SortNDrawGraph to double the capacity without
// overflow.
int32_t Saturated(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX / 4)); }

// One corner of a surface computed at (i + a, j + b) steps from the ranges' starts.
void SurfaceCorner(Obj** plot, RangeLoop* R1, RangeLoop* R2, int32_t i, int32_t j, double a, double b) {
  // Works on a copy and looks the corner up again to store it, so no pointer into the cache is
  // held across the evaluation.
  Point3D p = *SheetAt(PlotCacheHandle(plot), i, j);
  // A corner shared by neighbouring cells is evaluated once, and a later drawing reuses it. The
  // variables are then left as they were, so a caller that needs them must put them itself.
  if (p.flags & kPointComputed) return;
  PutRange(R1, R1->start + (i + a) * R1->step);
  PutRange(R2, R2->start + (j + b) * R2->step);
  CalcToP3D(SubObj(plot, 1), &p);
  *SheetAt(PlotCacheHandle(plot), i, j) = p;
}

void FillSurface(Obj** plot) {
  if (!SurfaceComplete(plot) || PlotCacheHandle(plot) == nullptr) return;
  const int32_t rows = SheetHead(PlotCacheHandle(plot))->rows, columns = SheetHead(PlotCacheHandle(plot))->columns;
  Obj** spec = SubObj(plot, 4);
  uint8_t bounded = 0;
  double lo = 0, hi = 1;
  Obj** shade = ColouringBounds(spec, &bounded, &lo, &hi);
  // When no bounds are found, an equation is replaced by its first child as the expression to
  // colour by.
  if (!bounded && (*spec)->type == oKind::Equal && (*spec)->count >= 2) shade = SubObj(spec, 0);
  RangeLoop R1, R2;
  RangeEnd e1{&R1}, e2{&R2};
  // Corners outnumber steps by one: 5 rows make 4 steps, with corner i at start + i * step.
  InitRange(SubObj(plot, 2), &R1, rows - 1, 2);
  InitRange(SubObj(plot, 3), &R2, columns - 1, 2);
  for (int32_t i = 0; i + 1 < rows; ++i) {
    for (int32_t j = 0; j + 1 < columns; ++j) {
      // Samples sit a ten-thousandth of a step past the grid values, off exact values such as 0.
      SurfaceCorner(plot, &R1, &R2, i, j, 0.0001, 0.0001);
      // Copied after SurfaceCorner has run: the copy is written back with the colour, and an
      // earlier one would overwrite the computed point.
      Point3D p = *SheetAt(PlotCacheHandle(plot), i, j);
      if (!(p.flags & kPaneColoured)) {
        // The cell's colour is taken near its middle but stored with its (i, j) corner, so the
        // last row and column carry no cell colour.
        PutRange(&R1, R1.start + (i + 0.5001) * R1.step);
        PutRange(&R2, R2.start + (j + 0.5001) * R2.step);
        CalcColor(plot, shade, &p, bounded, lo, hi);
        *SheetAt(PlotCacheHandle(plot), i, j) = p;
      }
      SurfaceCorner(plot, &R1, &R2, i + 1, j + 1, 0.0001, 0.0001);
      Obj** sch = PlotCacheHandle(plot);
      // The index packs row and column, 16 bits each, for DrawElement to unpack. The depth is the
      // mean of two opposite corners plus 1, while contour cells take 1 off. With corner depths
      // 100 and 110 a surface cell gets 106, a curve segment there 105 and a contour cell 104, so
      // they are painted in that order and the lines are not covered by the surface.
      Add(plot, static_cast<uint32_t>(i << 16 | j),
          (Depth(SheetAt(sch, i, j)) + Depth(SheetAt(sch, i + 1, j + 1))) / 2 + 1);
    }
  }
  // The loop visits corners (i, j) and (i + 1, j + 1), which leaves out exactly two corners of the
  // sheet. For 3 by 3 these are (2, 0) and (0, 2); DrawElement needs them for the cells beside
  // them.
  SurfaceCorner(plot, &R1, &R2, rows - 1, 0, 0, 0);
  SurfaceCorner(plot, &R1, &R2, 0, columns - 1, 0, 0);
  oTakeABreath();
}

void FillContour(Obj** plot) {
  if (!Complete(plot, 4) || PlotCacheHandle(plot) == nullptr) return;
  // Must come before the depths are read, and the cache handle is fetched again after it. Unlike
  // FillSurface, this function evaluates no corner itself.
  PrepContour(plot);
  Obj** sch = PlotCacheHandle(plot);
  const int32_t rows = SheetHead(sch)->rows, columns = SheetHead(sch)->columns;
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < columns; ++j) {
      sch = PlotCacheHandle(plot);
      Add(plot, static_cast<uint32_t>(i << 16 | j),
          (Depth(SheetAt(sch, i, j)) + Depth(SheetAt(sch, i + 1, j + 1))) / 2 - 1);
      oTakeABreath();
    }
}

void FillPoints(DrawContext& dc, Obj** plot) {
  const PlotProtocol& row = PlotKindProtocol((*plot)->type);
  if (row.prepare3D == nullptr) return;
  row.prepare3D(dc, plot);
  Obj** cache = PlotCacheHandle(plot);
  // The record number serves as the index, which DrawElement passes on to the kind's own
  // drawElement3D.
  for (int32_t i = 0; i < CacheCount(cache); ++i) {
    const Point3D p = CachePoints(PlotCacheHandle(plot))[i].p;
    Add(plot, static_cast<uint32_t>(i), Depth(&p));
  }
}

void FillCurvePlot(Obj** plot) {
  if (!Complete(plot, 2)) return;
  Obj** range = SubObj(plot, 2);
  if (IsCurveFamily(range)) {
    // The members' segments are numbered along the cache the family keeps: member after member.
    uint32_t first = 0;
    ForEachFamilyMember(plot, [&](int32_t, Obj*** cache) {
      FillCurve(plot, cache, SubObj(plot, 1), FamilyCurveRange(range), first, 1);
      // Advances by records, not segments, to match positions in the joined cache. Members of 5
      // and 4 records give indices 0 to 3 and 5 to 7; index 4 would join the end of one member to
      // the start of the next, and is not added.
      first += static_cast<uint32_t>(CacheCount(*cache));
    });
    return;
  }
  Obj** cache = PlotCacheHandle(plot);
  // PrepCurve may put another cache in `cache`. The destructor hands whichever one is current back
  // to the plot, also when an error ends the fill early.
  struct Store {
    Obj** plot;
    Obj*** cache;
    ~Store() { SetPlotCacheHandle(plot, *cache); }
  } store{plot, &cache};
  FillCurve(plot, &cache, SubObj(plot, 1), SubObj(plot, 2), 0, 1);
}

void FillGrid(DrawContext& dc, Obj** grid) {
  if (!Complete(grid, 4) || (*SubObj(grid, 2))->type != oKind::Equal) return;
  const double s = CalcToReal(SubObj(grid, 4));
  Obj** gch = PlotCacheHandle(grid);
  if (gch == nullptr) {
    gch = NewGridCache(20);
    SetPlotCacheHandle(grid, gch);
  }
  AxisRangeLoop L;
  RangeEnd end{&L.loop};
  SetAxisRange(SubObj(grid, 3), &L, s);
  int32_t k = 0;
  for (;; ++k) {
    L.loop.i = k;
    if (BeyondRange(&L.loop)) break;
    PutAxisRange(&L, k);
    // Prepares line k before its cache entry is read below; the variable must already stand at the
    // line's value.
    PrepGLine(dc, grid, gch, &L);
    Obj** cache = GridCacheEntry(gch, k);
    struct Store {
      Obj** gch;
      int32_t k;
      Obj*** cache;
      ~Store() { SetGridCacheEntry(gch, k, *cache); }
    } store{gch, k, &cache};
    FillCurve(grid, &cache, SubObj(grid, 1), SubObj(grid, 2), static_cast<uint32_t>(k) << 16, 0);
  }
  // Here k is the number of lines the range gave, since the loop stops at the first value beyond
  // it.
  TrimBackGrid(gch, k);
}

void FillAxis(Obj** axis) {
  if (!AxisComplete(axis)) return;
  Obj** locus = SubObj(axis, 1);
  Obj** range = SubObj(axis, 2);
  // A range returned here belongs to this function and is disposed of on leaving; null means the
  // axis's own range is used for the line.
  Obj** temporary = AxisLineRange(range);
  struct Dispose {
    Obj** t;
    ~Dispose() {
      if (t) DisposeObj(t);
    }
  } dispose{temporary};
  Obj** cache = PlotCacheHandle(axis);
  {
    // The inner block ends before the ticks are evaluated, so the axis already has its cache back
    // if one of them fails.
    struct Store {
      Obj** plot;
      Obj*** cache;
      ~Store() { SetPlotCacheHandle(plot, *cache); }
    } store{axis, &cache};
    FillCurve(axis, &cache, locus, temporary != nullptr ? temporary : range, 0, 0);
  }
  AxisRangeLoop L;
  RangeEnd end{&L.loop};
  SetAxisRange(range, &L, 0);
  // Evaluates the axis line at the variable's present value, so PutAxisRange must come just before
  // each call.
  auto depthHere = [&] {
    Point3D p{};
    CalcToP3D(locus, &p);
    return Depth(&p);
  };
  for (int32_t k = 0;; ++k) {
    L.loop.i = k;
    if (BeyondRange(&L.loop)) break;
    PutAxisRange(&L, k);
    Add(axis, kAxisTickElement | static_cast<uint32_t>(k), depthHere());
  }
  // The axis name is sorted as a mark of its own, with the depth of the line at kAxisMiddle.
  PutAxisRange(&L, kAxisMiddle);
  Add(axis, kAxisNameElement, depthHere());
}

// Sorts a[lo, hi) by descending depth.
void Sort(SortElement* a, int32_t lo, int32_t hi) {
  // A quicksort in place. Elements of equal depth end in no particular order, so a plot that must
  // lie over another needs a different depth, as surface and contour cells have.
  const int32_t n = hi - lo;
  if (n < 2) return;
  if (n == 2) {
    if (a[lo].depth < a[lo + 1].depth) std::swap(a[lo], a[lo + 1]);
    ++sw.placed;
    return;
  }
  // Taking the middle element as pivot keeps input that is already in order from splitting badly.
  std::swap(a[lo], a[lo + n / 2]);
  const int32_t pivot = a[lo].depth;
  // Elements before f are at least as deep as the pivot, those after b at most as deep, and those
  // from f to b are still unseen. Each turn moves just one of the two, so the parity of f ^ b
  // flips. With five equal depths at 0 to 4 the loop ends with f = 3, and the pivot lands at 2
  // with two elements on each side.
  int32_t f = lo + 1, b = hi - 1;
  while (f <= b) {
    const int32_t d = a[f].depth;
    // Equal depths go front and back in turn, so that long runs of one depth split evenly.
    if (d > pivot || (d == pivot && ((f ^ b) & 1))) {
      ++f;
    } else {
      // f stays put, because the element just swapped in from the back has not been looked at yet.
      std::swap(a[f], a[b]);
      --b;
    }
    if ((++sw.placed & 255) == 0) drawEitherBargraph(1, sw.placed, sw.expected);
  }
  // f - 1 is the last place of the front part, so the pivot is now final and both recursive calls
  // leave it out. With an empty front part this swaps the pivot with itself.
  std::swap(a[lo], a[f - 1]);
  GoDeeper(a[lo].plot);
  Sort(a, lo, f - 1);
  Sort(a, f, hi);
}

void DrawElement(DrawContext& dc, const SortElement& e) {
  Obj** plot = e.plot;
  // Row and column for cells, line and segment for grids. Curves and point plots use the whole
  // index as one number instead.
  const uint32_t i = e.index >> 16, j = e.index & 0xFFFF;
  switch (static_cast<oKind>((*plot)->type)) {
    case oKind::SurfacePlot: {
      Obj** sch = PlotCacheHandle(plot);
      // The corners go round the cell, not row by row, so that the outline does not cross itself.
      Point3D c[4] = {*SheetAt(sch, i, j), *SheetAt(sch, i, j + 1), *SheetAt(sch, i + 1, j + 1),
                      *SheetAt(sch, i + 1, j)};
      const SurfaceData& d = *SurfaceRec(plot);
      gDrawPane(dc, &c[0], &c[1], &c[2], &c[3], d.outline.value - 1, d.shading.value);
      break;
    }
    case oKind::ContourPlot: {
      Obj** sch = PlotCacheHandle(plot);
      const ContourData d = *ContourRec(plot);
      // Sorting can mix the cells of several contour plots, so the plot is selected anew for each
      // cell.
      UseContour(plot);
      const int32_t level =
          ContourPanel(dc, SheetAt(sch, i, j), SheetAt(sch, i, j + 1), SheetAt(sch, i + 1, j + 1), SheetAt(sch, i + 1, j),
                       ContourLabelCell(SheetHead(sch)->rows, static_cast<int32_t>(i), static_cast<int32_t>(j)),
                       &d.colour, d.style.value);
      if (level != kNoLevel && d.levels.value != 1 && d.labels.value == 1) ContourLabel(dc, level, &d.colour);
      break;
    }
    case oKind::CurvePlot: {
      const CurveData d = *CurveRec(plot);
      DrawLineSeg(dc, PlotCacheHandle(plot), static_cast<int32_t>(e.index), &d.colour, d.style.value == 9 ? 1 : d.style.value);
      break;
    }
    case oKind::GridPlot:
      DrawLineSeg(dc, GridCacheEntry(PlotCacheHandle(plot), static_cast<int32_t>(i)), static_cast<int32_t>(j),
                  &GridRec(plot)->colour, 1);
      break;
    case oKind::Axis:
      // Indices below kAxisTickElement are segments of the axis line; from there on they are
      // ticks, with the number in the low 16 bits, or the name.
      if (e.index < kAxisTickElement) {
        const oColor c = AxisRec(plot)->colour;
        DrawLineSeg(dc, PlotCacheHandle(plot), static_cast<int32_t>(e.index), &c, 1);
      } else {
        // The scopes of FillElements have ended by now, so the axis's theory is made current
        // again. ResetTheory undoes this at the end of the drawing.
        SetTheory(GetObjTheory(plot));
        DrawAxisMark(dc, plot, e.index == kAxisNameElement ? kAxisMiddle : static_cast<int32_t>(j));
      }
      break;
    default:
      if (auto draw = PlotKindProtocol((*plot)->type).drawElement3D) draw(dc, plot, static_cast<int32_t>(e.index));
      break;
  }
}

// The theory current while a statement of it is filled: the graph, or a case inside it.
struct TheoryScope {
  Obj** saved;
  explicit TheoryScope(Obj** theory) : saved(TheTheory) { SetTheory(theory); }
  ~TheoryScope() {
    // With no theory current before, the new one stays current until SortNDrawGraph resets it.
    if (saved != nullptr) SetTheory(saved);
  }
};

}  // namespace

// Gives a first capacity, not an exact count: curves are refined only during the fill and may then
// hold more records than their caches do now.
int32_t CountElements(Obj** theory) {
  oCheckStack();
  int64_t n = 0;
  for (int32_t k = FirstProp(theory); k < (*theory)->count; ++k) {
    Obj** s = SubObj(theory, k);
    if (s == nullptr) continue;
    switch (static_cast<oKind>((*s)->type)) {
      case oKind::SurfacePlot:
      case oKind::ContourPlot:
        // Counts corners, which is always enough for the cells: 5 by 5 corners make 16 cells.
        if (Obj** sch = PlotCacheHandle(s)) n += static_cast<int64_t>(SheetHead(sch)->rows) * SheetHead(sch)->columns;
        break;
      case oKind::FieldPlot:
      case oKind::ScatterPlot:
      case oKind::Tag: n += CacheCount(PlotCacheHandle(s)); break;
      case oKind::CurvePlot: {
        int64_t records = CacheCount(PlotCacheHandle(s));
        // A family not computed yet: each member is sampled afresh, at most 4 << resolution seeds.
        if ((*s)->count > 2 && IsCurveFamily(SubObj(s, 2))) {
          const uint8_t r = std::min<uint8_t>(GetGraphResolution(s), 12);
          // At resolution 3 each member is allowed 4 << 3 = 32 records. The limit of 12 on r keeps
          // the shift small, at 16384.
          records = std::max<int64_t>(records, static_cast<int64_t>(CurveFamilyMembers(r)) * (4 << r));
        }
        // Doubled to leave room for records added by refinement.
        n += 2 * records;
        break;
      }
      case oKind::GridPlot: {
        Obj** gch = PlotCacheHandle(s);
        for (int32_t i = 0; i < GridCacheCount(gch); ++i) {
          Obj** c = GridCacheEntry(gch, i);
          n += c != nullptr ? CacheCount(c) : 4;
        }
        break;
      }
      // The 7 extra places are for ticks and the name; an axis with more marks relies on the array
      // growing.
      case oKind::Axis: n += CacheCount(PlotCacheHandle(s)) + 7; break;
      case oKind::CaseTheory: n += CountElements(s); break;
      default: break;
    }
  }
  return Saturated(n);
}

void FillElements(DrawContext& dc, Obj** theory) {
  oCheckStack();
  TheoryScope scope(theory);
  for (int32_t k = FirstProp(theory); k < (*theory)->count; ++k) {
    Obj** s = SubObj(theory, k);
    if (s == nullptr) continue;
    switch (static_cast<oKind>((*s)->type)) {
      case oKind::SurfacePlot: FillSurface(s); break;
      case oKind::ContourPlot: FillContour(s); break;
      case oKind::FieldPlot:
      case oKind::ScatterPlot:
      case oKind::Tag: FillPoints(dc, s); break;
      case oKind::CurvePlot: FillCurvePlot(s); break;
      case oKind::GridPlot: FillGrid(dc, s); break;
      case oKind::Axis: FillAxis(s); break;
      case oKind::CaseTheory: FillElements(dc, s); break;
      default: break;
    }
  }
}

// Adds one element per pair of neighbouring records, so n records give n - 1 segments, and an
// empty or single-record cache gives none. `base` is added to each segment number, and callers use
// it to tell lines or family members apart.
void FillCurve(Obj** plot, Obj*** cacheRef, Obj** expr, Obj** range, uint32_t base, uint8_t flag) {
  PrepCurve(cacheRef, expr, range, flag);
  RangeLoop loop;
  RangeEnd end{&loop};
  // One step per parameter position, so position 0 is the start of the range and 65535 its end.
  InitRange(range, &loop, 65535, 2);
  // Read after PrepCurve, which may change both the cache and its number of records.
  const int32_t n = CacheCount(*cacheRef);
  for (int32_t i = 0; i < n; ++i) {
    CurvePoint c = CachePoints(*cacheRef)[i];
    // Points that PrepCurve left uncomputed are evaluated here, because both the depth and the
    // later drawing need them.
    if (!(c.p.flags & kPointComputed)) {
      PutRange(&loop, loop.start + c.position * loop.step);
      CalcToP3D(expr, &c.p);
      CachePoints(*cacheRef)[i] = c;
    }
    if (i > 0) {
      const CurvePoint before = CachePoints(*cacheRef)[i - 1];
      Add(plot, base + static_cast<uint32_t>(i - 1), (Depth(&before.p) + Depth(&c.p)) / 2);
    }
  }
}

void SortElements(SortElement* first, SortElement* end) {
  Sort(first, 0, static_cast<int32_t>(end - first));
}

void DrawLineSeg(DrawContext& dc, Obj** cache, int32_t i, const oColor* colour, int32_t style) {
  oGraphPort* port = dc.DrawPort;
  // Segment i needs record i + 1 too, so the last record starts no segment.
  if (port == nullptr || cache == nullptr || i < 0 || i + 1 >= CacheHead(cache)->n) return;
  const Point3D a = CachePoints(cache)[i].p, b = CachePoints(cache)[i + 1].p;
  oPoint pa{}, pb{};
  // A segment with an end that has no pixel is dropped whole, not cut.
  if (!P3DToPix(&a, &pa, 0) || !P3DToPix(&b, &pb, 1)) return;
  gStartCurve(dc, colour, style);
  port->moveTo(pa.h, pa.v);
  port->lineTo(pb.h, pb.v);
  port->endLine();
}

void drawEitherBargraph(int32_t phase, int64_t done, int64_t total) {
  if (!sw.bar || sw.notebook == nullptr) return;
  const int32_t start = phase == 0 ? sw.barZone.left : sw.divide;
  const int32_t end = phase == 0 ? sw.divide : sw.barZone.right;
  // Avoids a division by zero when there is nothing to count.
  total = std::max<int64_t>(total, 1);
  // For a part from 100 to 200, 64 of 256 puts the split at 125. 300 of 256 would give 217 and is
  // held at 200, which can happen because the sorting total is an estimate.
  const int32_t split = static_cast<int32_t>(std::min<int64_t>(start + (end - start) * done / total, end));
  const oZone doneZone{start, sw.barZone.top, split, sw.barZone.bottom, 0, 0};
  const oZone toDoZone{split, sw.barZone.top, end, sw.barZone.bottom, 0, 0};
  for (int32_t v = 0; v < sw.notebook->viewCount; ++v) {
    oPane* view = sw.notebook->views[v];
    if (view == nullptr) continue;
    if (split > start) view->paintZone(&doneZone, &kBarDone);
    if (end > split) view->paintZone(&toDoZone, &kBarToDo);
  }
  ++barPaints;
}

namespace {

// The rectangle on the port that holds the projected corners of the graph's box, a unit wider
// on each side for outlines; false when a corner has no pixel (behind the viewer).
bool BoxScreenZone(const DrawContext& dc, oZone* out) {
  const SFixed e = 4096;
  oZone z{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0, 0};
  // The three low bits of c choose the signs, so 0 to 7 reach all eight corners: 5 is +x, -y, +z.
  for (int32_t c = 0; c < 8; ++c) {
    Point3D p{};
    p.x = c & 1 ? e : -e;
    p.y = c & 2 ? e : -e;
    p.z = c & 4 ? e : -e;
    oPoint q{};
    if (!P3DToPix(&p, &q, 0)) return false;
    z.left = std::min(z.left, q.h);
    z.top = std::min(z.top, q.v);
    z.right = std::max(z.right, q.h);
    z.bottom = std::max(z.bottom, q.v);
  }
  const int32_t one = std::max(dc.dOne, 1);
  *out = oZone{z.left - one, z.top - one, z.right + one + 1, z.bottom + one + 1, 0, 0};
  return true;
}

}  // namespace

void SortNDrawGraph(DrawContext& dc, Obj** graph) {
  sw = SortWork{};
  lastDrawn.clear();
  // Runs on errors as well. Resetting `sw` also turns the bar off, so later calls to
  // drawEitherBargraph paint nothing.
  struct Finish {
    ~Finish() {
      delete[] sw.elements;
      sw = SortWork{};
      ForgetContourLabels();
      ResetTheory();
    }
  } finish;
  const CurrentGraph& g = GraphNow();
  sw.notebook = GetObjNotebook(graph);
  sw.bar = !(GraphRec(graph)->flags & kGraphImageComplete) && gInhibitBarGraph == 0 && sw.notebook != nullptr;
  if (sw.bar) {
    const oZone& b = g.vbounds;
    // For bounds 0 to 800 across and 0 to 400 down, the bar runs from 100 to 700 with its top at
    // 300, and divides at 625: seven eighths for filling, the rest for sorting.
    const int32_t top = (3 * b.bottom + b.top) / 4;
    sw.barZone = oZone{(7 * b.left + b.right) / 8, top, (7 * b.right + b.left) / 8, top + std::max(dc.dFour, 1), 0, 0};
    sw.divide = (7 * sw.barZone.right + sw.barZone.left) / 8;
    drawEitherBargraph(0, 0, 1);
    drawEitherBargraph(1, 0, 1);
  }
  sw.capacity = std::max(CountElements(graph), 16);
  for (;;) {
    sw.elements = new SortElement[static_cast<size_t>(sw.capacity)];
    sw.filled = 0;
    const int16_t err = oCatchError([&] { FillElements(dc, graph); });
    if (err == 0) break;
    delete[] sw.elements;
    // Cleared before the error is passed on, or Finish would delete the same array twice.
    sw.elements = nullptr;
    if (err != kErrElementsFull || sw.capacity > INT32_MAX / 4) oError(err);
    oDropError();
    // The next pass adds every element again, but points already stored in the caches need no new
    // evaluation.
    sw.capacity *= 2;
  }
  const int32_t n = sw.filled;
  if (sw.bar) drawEitherBargraph(0, 1, 1);
  // Estimates the partition steps as 1.6 n ln n, about 11052 for 1000 elements.
  sw.expected = n > 1 ? static_cast<int64_t>(1.6 * n * std::log(static_cast<double>(n))) : 1;
  SortElements(sw.elements, sw.elements + n);
  oGraphPort* port = dc.DrawPort;
  // Erased only after sorting, so the earlier picture and the bar stay visible during the long
  // part of the work.
  if (port != nullptr) port->eraseZone(&g.vbounds);
  lastDrawn.assign(sw.elements, sw.elements + n);
  // Sheets are kept inside the screen rectangle of the graph's box: after the ranges shrink
  // (a knife cut, a zoom) the parts of a surface beyond them would otherwise cover the whole
  // frame. Axes, labels and curves keep the frame's clip.
  const oZone outer = port != nullptr ? port->clipZone : oZone{};
  oZone sheets{};
  // False without a port, when a box corner has no pixel, or when the box lies outside the present
  // clip; sheets are then drawn with the clip unchanged.
  const bool clipSheets = port != nullptr && BoxScreenZone(dc, &sheets) && oSectZone(&sheets, &outer, &sheets);
  bool clipped = false;
  for (int32_t k = 0; k < n; ++k) {
    oTakeABreath();
    const uint8_t kind = (*sw.elements[k].plot)->type;
    const bool sheet = kind == oKind::SurfacePlot || kind == oKind::ContourPlot;
    // The clip changes only where sheets and other elements alternate, not for every element.
    if (clipSheets && sheet != clipped) {
      port->clipToZone(sheet ? &sheets : &outer);
      clipped = sheet;
    }
    DrawElement(dc, sw.elements[k]);
  }
  // Needed when the last element drawn was a sheet, as its narrower clip would otherwise stay on
  // the port.
  if (clipped) port->clipToZone(&outer);
  if (dc.DrawPort != nullptr) dc.DrawPort->setColors(&oBlack, &oWhite);
}

const std::vector<SortElement>& LastDrawnElements() { return lastDrawn; }
int32_t BarGraphPaints() { return barPaints; }
