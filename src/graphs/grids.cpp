// Grid plots.
#include "graphs/grids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "expr/obj.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "notebook/manip_replay.h"
#include "numeric/calculate.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/prefs.h"
#include "typeset/typeset_hooks.h"

// Draws a grid as a family of curves, one for each tick of the grid range, with the curve caches
// held in a growable array under the grid's cache word. PlotGrid walks the ticks; for each one
// PrepGLine makes sure that the entry exists and leaves the line's colour and style in two
// file-level variables, which are then handed to PlotCurve. Those variables describe the line
// prepared last, so they must be read before the next tick is prepared. The remaining functions
// create, grow, trim, invalidate, resolve and free the same array.
const int32_t kGridPlotIcon[3] = {15664, 15648, 15632};

namespace {

constexpr int32_t kNewGridEntries = 20;
constexpr int32_t kLineRecords = 30;

// The colour and style of the line being drawn.
oColor color2d{0, 0, 0, 255};
int32_t style2d = 1;

// The address comes from the handle's current block, so take it afresh after a call that may
// resize the cache.
Obj*** Entries(Obj** gch) {
  return reinterpret_cast<Obj***>(reinterpret_cast<uint8_t*>(*gch) + sizeof(GridCacheHeader));
}

int32_t Bytes(int32_t n) {
  return static_cast<int32_t>(sizeof(GridCacheHeader)) + std::max(n, 1) * static_cast<int32_t>(sizeof(Obj**));
}

// Grows the cache to n entries, the new ones empty.
void GrowTo(Obj** gch, int32_t n) {
  const int32_t old = GridCacheCount(gch);
  if (n <= old) return;
  if (_GetObjHandleSize(gch) < Bytes(n)) _ResizeObjHandle(gch, Bytes(n), 0);
  // New slots are emptied before the count is raised, so the count never covers an unset entry.
  for (int32_t i = old; i < n; ++i) Entries(gch)[i] = nullptr;
  reinterpret_cast<GridCacheHeader*>(*gch)->count = n;
}

bool Printing() {
  auto& f = TypesetHooks().doingPrinting;
  return f && f();
}

}  // namespace

Obj** NewGridCache(int32_t n) {
  Obj** gch = AllocObjHandle(Bytes(n));
  // The count starts at 0 so that GrowTo sees all n entries as new and empties them; starting at n
  // would make it return at once.
  reinterpret_cast<GridCacheHeader*>(*gch)->count = 0;
  reinterpret_cast<GridCacheHeader*>(*gch)->pad = 0;
  GrowTo(gch, n);
  return gch;
}

int32_t GridCacheCount(Obj** gch) { return gch != nullptr ? reinterpret_cast<GridCacheHeader*>(*gch)->count : 0; }

Obj** GridCacheEntry(Obj** gch, int32_t i) {
  return gch != nullptr && i >= 0 && i < GridCacheCount(gch) ? Entries(gch)[i] : nullptr;
}

// There is no bounds check and the old handle is not freed: i must be below the count.
void SetGridCacheEntry(Obj** gch, int32_t i, Obj** cache) { Entries(gch)[i] = cache; }

Obj** NewGrid(const DrawContext& dc, Obj** locus, Obj** lineRange, Obj** gridRange, Obj** spacing) {
  Obj** p = NewObj('R', RecordExtra('R', 5, sizeof(GridData)));
  (*p)->count = 5;
  SetPlotCacheHandle(p, NewGridCache(kNewGridEntries));
  SetObj(p, 1, locus);
  SetObj(p, 2, lineRange);
  SetObj(p, 3, gridRange);
  SetObj(p, 4, spacing);
  GridData* d = GridRec(p);
  const Prefs* prefs = dc.UpdatePrefs;
  d->colour = prefs != nullptr ? prefs->colour : oColor{0, 0, 0, 255};
  SetColorPopup(&d->colour, &d->colourPopup);
  SetPopupItem(&d->style, kMenuLineStyle, 1);
  for (LineStart& l : d->lines) l.offset = -1;
  return p;
}

Obj** NewGrid(Obj** locus, Obj** lineRange, Obj** gridRange, Obj** spacing) {
  const DrawContext none(TheDisplayStyle);
  return NewGrid(none, locus, lineRange, gridRange, spacing);
}

void AllocGridCache(Obj** gch, int32_t n) {
  if (n > kMaxGridLines) oError(kErrTooManyGridLines);
  const int32_t count = GridCacheCount(gch);
  // With 20 entries, n = 20 grows the cache to 40, while n = 19 leaves it alone.
  if (count <= n) GrowTo(gch, count + n);
}

void TrimBackGrid(Obj** gch, int32_t k) {
  for (int32_t i = std::max(k, 0); i < GridCacheCount(gch); ++i) {
    Obj** c = Entries(gch)[i];
    // PlotGrid fills entries from 0 upwards, so the first empty one ends the run. Going from 12
    // ticks to 9 frees entries 9, 10 and 11.
    if (c == nullptr) break;
    Entries(gch)[i] = nullptr;
    _DisposeObjHandle(c);
  }
}

void InvalGCache(Obj** gch) {
  for (int32_t i = 0; i < GridCacheCount(gch); ++i)
    if (Obj** c = Entries(gch)[i]) {
      ResizeCurveCache(c, kLineRecords);
      InvalLCache(c);
    }
}

void InvalGridOf(Obj** grid) { InvalGCache(PlotCacheHandle(grid)); }

void ResolveGrid(Obj** grid, int32_t direction) {
  Obj** gch = PlotCacheHandle(grid);
  for (int32_t i = 0; i < GridCacheCount(gch); ++i)
    if (Obj** c = Entries(gch)[i]) {
      // The result is held in a local so that the slot's address is worked out after the call.
      Obj** kept = ResolveCurve(c, direction, grid);
      Entries(gch)[i] = kept;
    }
}

void diGridCache(Obj** grid) {
  Obj** gch = PlotCacheHandle(grid);
  if (gch == nullptr) return;
  for (int32_t i = 0; i < GridCacheCount(gch); ++i)
    if (Obj** c = Entries(gch)[i]) _DisposeObjHandle(c);
  _DisposeObjHandle(gch);
  SetPlotCacheHandle(grid, nullptr);
}

void duGridCache(Obj** copy) {
  Obj** gch = PlotCacheHandle(copy);
  // Emptied without disposing, because the line handles in a fresh copy belong to the grid it was
  // copied from.
  for (int32_t i = 0; i < GridCacheCount(gch); ++i) Entries(gch)[i] = nullptr;
}

void PrepGLine(const DrawContext& dc, Obj** grid, Obj** gch, const AxisRangeLoop* L) {
  const int32_t i = L->loop.i, n = L->loop.last;
  if (n > kMaxGridLines) oError(kErrTooManyGridLines);
  // Growing past the last tick at once spares a resize per tick: with 20 entries and last = 30,
  // tick 20 grows the cache to 32.
  if (i >= GridCacheCount(gch)) GrowTo(gch, n + 2);
  if (Entries(gch)[i] == nullptr) {
    Obj** c = NewCurveCache(kLineRecords);
    Entries(gch)[i] = c;
  }
  double off;
  const double current = L->loop.current;
  if (L->mode == -2 || L->mode == -1) {
    const double q = (L->mode == -2 ? current : std::log10(current)) / L->loop.step;
    // The distance from the tick's number to the nearest multiple of ten: at step 0.5, tick 5
    // gives q = 10 and off = 0 (major), tick 4.5 gives q = 9 and off = 1.
    off = std::floor(q / 10 + 0.5) * 10 - q;
  } else {
    const double l = std::log10(current);
    // Here the nearest power of ten counts: 100 gives 0 (major), 20 gives about 0.301.
    off = l - std::floor(l + 0.5);
  }
  const bool major = std::fabs(off) <= 0.001;
  if (oScreenDepth < 2 && !Printing()) {
    color2d = oColor{0, 0, 0, 255};
    style2d = major ? 6 : 5;
    return;
  }
  const GridData* d = GridRec(grid);
  color2d = d->colour;
  style2d = d->style.value;
  if (major) return;
  if (style2d != 1) {
    style2d -= 1;
  } else if (dc.dHalf != dc.dQuarter) {
    style2d = 7;
  } else {
    // Halving and adding 128 moves each channel towards white without overflow: 0 becomes 128, 100
    // becomes 178, 255 stays 255.
    color2d.red = static_cast<uint8_t>((color2d.red >> 1) + 128);
    color2d.green = static_cast<uint8_t>((color2d.green >> 1) + 128);
    color2d.blue = static_cast<uint8_t>((color2d.blue >> 1) + 128);
  }
}

const oColor& GridLineColour() { return color2d; }
int32_t GridLineStyle() { return style2d; }

void PlotGrid(DrawContext& dc, Obj** grid) {
  Obj** vector = SubObj(grid, 1);
  Obj** range1 = SubObj(grid, 2);
  Obj** gridRange = SubObj(grid, 3);
  Obj** spacing = SubObj(grid, 4);
  if (range1 == nullptr || gridRange == nullptr || spacing == nullptr || hasUnknown(range1) || hasUnknown(gridRange) ||
      hasUnknown(spacing))
    return;
  const double s = CalcToReal(spacing);
  if ((*range1)->type != oKind::Equal) return;
  Obj** gch = PlotCacheHandle(grid);
  if (gch == nullptr) {
    gch = NewGridCache(kNewGridEntries);
    SetPlotCacheHandle(grid, gch);
  }
  AxisRangeLoop L;
  // Declared before SetAxisRange so that the loop is ended on every way out, errors included.
  struct End {
    AxisRangeLoop* l;
    ~End() { EndRange(&l->loop); }
  } end{&L};
  SetAxisRange(gridRange, &L, s);
  int32_t k = 0;
  for (;; ++k) {
    L.loop.i = k;
    if (BeyondRange(&L.loop)) break;
    PutAxisRange(&L, k);
    PrepGLine(dc, grid, gch, &L);
    Obj** cache = Entries(gch)[k];
    // PlotCurve gets the address of the local handle and may change it; the destructor stores the
    // result back even when drawing is cut short.
    struct Store {
      Obj** gch;
      int32_t k;
      Obj*** cache;
      ~Store() { Entries(gch)[k] = *cache; }
    } store{gch, k, &cache};
    const oColor colour = color2d;
    PlotCurve(dc, &cache, vector, range1, 0, &colour, style2d);
  }
  // k is now the number of ticks, so lines left from an earlier, denser grid are freed.
  TrimBackGrid(gch, k);
}
