// Contour plots.
#include "graphs/contours.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/effects.h"
#include "core/special_reals.h"
#include "expr/display_utils.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/surfaces.h"
#include "notebook/manip_replay.h"
#include "numeric/calculate.h"
#include "platform/popup_values.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

// Samples an expression over a grid of two parameters, turns each sample into a 16-bit level code
// kept in the sample's red and green bytes, and joins the points where cell edges cross whole
// levels. PrepContour must run first: it fills the sheet and makes the plot's label record
// current. ContourPanel then draws cells and notes where labels may go, and ContourLabel draws
// them from that record. PlotContour runs the whole sequence for one plot, while UseContour lets a
// caller switch between several prepared plots.
const int32_t kContourPlotIcon[3] = {15760, 15744, 15728};

namespace {

// Steps the colour item by 3 modulo 7: items 6, 9, 12, 8, 11, 7, 10, then 6 again, so seven plots
// in a row get different colours.
int32_t contoursMade = 0;

// The label positions of a prepared plot: a level index has a label once its cell recorded one.
struct Labels {
  uint8_t has[kMaxLabelledLevels] = {};
  oPoint at[kMaxLabelledLevels] = {};
  int32_t digits = 0;
  double first = 0, step = 0;
};
// Kept per plot, so that the cells of several contour plots may be drawn in any order (the
// depth-sorted drawing of a 3-D graph interleaves them).
std::map<Obj**, Labels> labelsOf;
// Points into a node of labelsOf. Map nodes stay put when other plots are added, but erasing the
// entry leaves this dangling, so it is nulled with every erase.
Labels* current = nullptr;

// Declared before InitRange at each use, so the loop is ended even when a calculation throws.
struct RangeEnd {
  RangeLoop* loop;
  ~RangeEnd() { EndRange(loop); }
};

bool Incomplete(Obj** plot) {
  for (int32_t i = 1; i <= 4; ++i)
    if (SubObj(plot, i) == nullptr || hasUnknown(SubObj(plot, i))) return true;
  return false;
}

}  // namespace

Obj** NewContourPlot(Obj** locus, Obj** range1, Obj** range2, Obj** expression, uint8_t resolution) {
  Obj** p = NewSheetPlot('O', static_cast<int32_t>(sizeof(ContourData)), locus, range1, range2, expression, resolution);
  ContourData* d = ContourRec(p);
  SetPopupItem(&d->levels, kMenuContourLevels, 4);
  SetPopupItem(&d->colourPopup, kMenuColour, 6 + (3 * contoursMade) % 7);
  ++contoursMade;
  oUnpackColor(&d->colour, static_cast<uint32_t>(d->colourPopup.value) & 0xFFFFFF, kConfPacked);
  d->colour.alpha = 255;
  SetPopupItem(&d->style, kMenuLineStyle, 1);
  SetPopupItem(&d->resolution, kMenuContourResolution, 1);
  SetPopupItem(&d->labels, kMenuContourLabels, 1);
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

void ResolveContourPlot(Obj** plot, int32_t direction) {
  if (ContourRec(plot)->resolution.value == 1) ResolveSurfacePlot(plot, direction);
}

// The high byte is 16 plus the whole steps above first, the low byte the fraction in 256ths. With
// first 0 and step 2, the value 5 gives 2.5 * 256 + 4096 = 0x1280: level index 18, half way to the
// next.
uint16_t ContourCode(double value, double first, double step, double last) {
  // A zero, negative or NaN step (every finite value equal, or no finite value) has no levels:
  // nothing is drawn, rather than dividing by zero.
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(value)) return kNoLevel;
  if (value < first - 16 * step || value > last + 16 * step) return kNoLevel;
  const double code = (value - first) / step * 256 + 0x1000;
  // Written as a negated test so that NaN fails too; the upper bound keeps a real code from
  // equalling kNoLevel.
  if (!(code >= 0 && code < kNoLevel)) return kNoLevel;
  return static_cast<uint16_t>(code);
}

// Works in two passes, because the levels depend on the extremes of all samples: values are
// collected first, and only then can they be coded.
void PrepContour(Obj** plot) {
  Labels& labels = labelsOf[plot];
  labels = Labels{};
  current = &labels;
  Obj** sch = PlotCacheHandle(plot);
  if (sch == nullptr || Incomplete(plot)) return;
  const int32_t rows = SheetHead(sch)->rows, columns = SheetHead(sch)->columns;
  Obj** vector = SubObj(plot, 1);
  uint8_t bounded = 0;
  double lo = 0, hi = 1;
  Obj** elexpr = ColouringBounds(SubObj(plot, 4), &bounded, &lo, &hi);
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  double minimum = oMAXREAL, maximum = -oMAXREAL;
  RangeLoop RL1, RL2;
  RangeEnd end1{&RL1};
  InitRange(SubObj(plot, 2), &RL1, rows - 1, 12);
  for (int32_t i = 0; i < rows; ++i) {
    // The outer variable gets its value before the inner range is set up, so the inner bounds may
    // depend on it; hence the inner loop is initialised again for each row.
    PutRange(&RL1, i * RL1.step + RL1.start);
    RangeEnd end2{&RL2};
    InitRange(SubObj(plot, 3), &RL2, columns - 1, 12);
    for (int32_t j = 0; j < columns; ++j) {
      PutRange(&RL2, j * RL2.step + RL2.start);
      // The point is copied out and stored back through a newly fetched handle, so no pointer into
      // the sheet is held across the calculation.
      Point3D p = *SheetAt(PlotCacheHandle(plot), i, j);
      CalcToP3D(vector, &p);
      const double v = CalcToReal(elexpr);
      *SheetAt(PlotCacheHandle(plot), i, j) = p;
      values[static_cast<size_t>(i) * columns + j] = v;
      if (std::isfinite(v)) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
      }
      oTakeABreath();
    }
  }
  const int32_t popup = ContourRec(plot)->levels.value;
  // Explicit bounds replace the sampled extremes and may come in either order. The zero-level mode
  // ignores them.
  if (bounded && popup != 1) {
    minimum = std::min(lo, hi);
    maximum = std::max(lo, hi);
  }
  double first = 0, step = 0, last = 0;
  if (popup == 1) {
    // The 10% margin keeps all finite samples strictly between -M and M, so zero is the one level
    // they can cross. Samples from -2 to 5 give M = 5.5 and codes 0x10A2 to 0x11E8, which cross
    // index 17 alone, the code of zero.
    const double M = 1.1 * std::max(std::fabs(minimum), std::fabs(maximum));
    first = -M;
    step = M;
    last = M;
  } else {
    // Items 2 to 6 divide the span by 2, 4, 8, 16 and 32 before the step is rounded.
    step = (maximum - minimum) / std::ldexp(1.0, std::max(popup - 1, 0));
    if (step > 0 && std::isfinite(step)) {
      step = FindInc(step);
      // Rounding outwards to multiples of the step puts the levels on round values and encloses
      // the extremes.
      first = std::floor(minimum / step) * step;
      last = std::ceil(maximum / step) * step;
    }
  }
  sch = PlotCacheHandle(plot);
  SheetHead(sch)->firstLevel = first;
  SheetHead(sch)->step = step;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      SetLevelCode(SheetAt(sch, i, j), ContourCode(values[static_cast<size_t>(i) * columns + j], first, step, last));
  labels.first = first;
  labels.step = step;
  labels.digits = step > 0 && std::isfinite(step) ? NDigits(step, first, 10 * step) + 3 : 3;
}

// PrepContour leaves the plot it prepared last as current, so interleaved drawing must call this
// before each change of plot.
void UseContour(Obj** plot) { current = &labelsOf[plot]; }

// From code 0x1180 to 0x1340 the high bytes differ by 2, giving levels 0x12 and 0x13 at 128/448
// and 384/448 of the edge. A code exactly on a level counts as above it in both directions, so a
// closed circuit of edges crosses each level an even number of times, which the pairing in
// ContourPanel relies on.
void FillEndpoints(const Point3D* A, const Point3D* B, oPoint a, oPoint b, oPoint* points, int32_t* levels,
                   int32_t* count) {
  const int32_t ca = LevelCode(A), cb = LevelCode(B);
  if (ca == kNoLevel || cb == kNoLevel) return;
  const int32_t n = std::abs((cb >> 8) - (ca >> 8));
  if (n == 0) return;
  const int32_t dir = cb > ca ? 256 : -256;
  int32_t L = cb > ca ? (ca & ~255) + 256 : (ca & ~255);
  const int64_t span = cb - ca;
  for (int32_t k = 0; k < n && *count < kMaxCellCrossings; ++k, L += dir) {
    const int64_t t = L - ca;
    points[*count] = oPoint{static_cast<int32_t>((t * b.h + (span - t) * a.h) / span),
                            static_cast<int32_t>((t * b.v + (span - t) * a.v) / span)};
    levels[*count] = L >> 8;
    ++*count;
  }
}

// Gathers the crossings in order around the cell and joins the first with the last, working
// inwards: levels met going up are met again in reverse going down, so equal levels nest like
// brackets.
int32_t ContourPanel(DrawContext& dc, Point3D* q1, Point3D* q2, Point3D* q3, Point3D* q4, uint8_t labelWanted, const oColor* colour,
                     int32_t style) {
  Point3D c[4] = {*q1, *q2, *q3, *q4};
  // A corner without a level takes its neighbour's place: the cell becomes a triangle.
  const int32_t neighbour[4] = {1, 0, 3, 2};
  for (int32_t k = 0; k < 4; ++k)
    if (LevelCode(&c[k]) == kNoLevel) {
      // One corner at most is replaced. A second one without a level leaves a single usable edge,
      // whose crossings all differ in level, so nothing is joined.
      c[k] = c[neighbour[k]];
      break;
    }
  oPoint px[4];
  for (int32_t k = 0; k < 4; ++k)
    if (!P3DToPix(&c[k], &px[k], k)) return kNoLevel;
  oPoint points[kMaxCellCrossings];
  int32_t levels[kMaxCellCrossings];
  int32_t count = 0;
  for (int32_t k = 0; k < 4; ++k) FillEndpoints(&c[k], &c[(k + 1) & 3], px[k], px[(k + 1) & 3], points, levels, &count);
  oGraphPort* port = dc.DrawPort;
  const int32_t pairs = count / 2;
  int32_t moves = 0;
  int32_t labelled = kNoLevel;
  for (int32_t k = 0; k < pairs; ++k) {
    const int32_t other = count - 1 - k;
    // Starting part way up a slope breaks the nesting. Levels 19 20 20 19 18 18 become 20 19 18 18
    // 19 20 after two moves and then pair. The limit on moves ends the loop when no rotation fits.
    if (levels[k] != levels[other]) {
      // Crossing k goes to the end of the unpaired ones and the test repeats.
      if (++moves > pairs) break;
      const oPoint pt = points[k];
      const int32_t lv = levels[k];
      for (int32_t m = k; m < other; ++m) {
        points[m] = points[m + 1];
        levels[m] = levels[m + 1];
      }
      points[other] = pt;
      levels[other] = lv;
      --k;
      continue;
    }
    if (port != nullptr) {
      gStartCurve(dc, colour, style);
      port->moveTo(points[k].h, points[k].v);
      port->lineTo(points[other].h, points[other].v);
      port->endLine();
    }
    const int32_t level = levels[k];
    // A cell records one label at most, and the first cell to reach a level keeps it. This happens
    // without a port too.
    if (labelWanted && labelled == kNoLevel && current != nullptr && level >= 0 && level < kMaxLabelledLevels &&
        !current->has[level]) {
      current->has[level] = 1;
      current->at[level] = points[k];
      labelled = level;
    }
  }
  return labelled;
}

// With 33 rows the mask is 3, so rows and columns 3, 7, 11 and so on qualify; below 10 rows it is
// 0 and every cell does.
bool ContourLabelCell(int32_t rows, int32_t i, int32_t j) {
  const int32_t m = (rows - 2) >> 3;
  return ((i + 1) & m) == 0 && ((j + 1) & m) == 0;
}

// Index 16 is the first level, matching the 0x1000 offset of the codes. With first -0.3 and step
// 0.1, index 19 computes to about 5.6e-17 and shows 0.
double ContourLevelShown(int32_t n, double first, double step) {
  const double value = (n - 16) * step + first;
  return step > 100 * std::fabs(value) ? 0 : value;
}

void ContourLabel(DrawContext& dc, int32_t level, const oColor* colour) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr || current == nullptr || level < 0 || level >= kMaxLabelledLevels || !current->has[level]) return;
  port->setColors(colour, &oWhite);
  DrawValue(dc, ContourLevelShown(level, current->first, current->step), current->at[level].h, current->at[level].v, 0, 0,
            current->digits);
  port->setColors(&oBlack, &oWhite);
}

void PlotContour(DrawContext& dc, Obj** plot) {
  // Runs on every way out, including a failed calculation, so no label record outlives the
  // drawing.
  struct Forget {
    Obj** plot;
    ~Forget() {
      labelsOf.erase(plot);
      current = nullptr;
    }
  } forget{plot};
  PrepContour(plot);
  if (Incomplete(plot)) return;
  const ContourData d = *ContourRec(plot);
  Obj** sch = PlotCacheHandle(plot);
  const int32_t rows = SheetHead(sch)->rows, columns = SheetHead(sch)->columns;
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < columns; ++j)
      ContourPanel(dc, SheetAt(sch, i, j), SheetAt(sch, i, j + 1), SheetAt(sch, i + 1, j + 1), SheetAt(sch, i + 1, j),
                   ContourLabelCell(rows, i, j), &d.colour, d.style.value);
  // Labels come after all cells, since only then is each level's position settled. The zero level
  // alone is never labelled.
  if (d.levels.value != 1 && d.labels.value == 1)
    for (int32_t n = 0; n < kMaxLabelledLevels; ++n) ContourLabel(dc, n, &d.colour);
}

void ForgetContourLabels() {
  labelsOf.clear();
  current = nullptr;
}
