// Grid plots: a family of grid lines, one curve for each tick value of a grid variable, the
// ticks placed as an axis places them. Each line has its own curve cache, kept in the grid
// cache; every tenth line (every power of ten on a logarithmic grid) is major and the others
// are drawn thinner or lighter.
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;
struct AxisRangeLoop;

inline constexpr int16_t kErrTooManyGridLines = 13309;
inline constexpr int32_t kMaxGridLines = 500;
inline constexpr int16_t kGridSentence = 317;
extern const int32_t kGridPlotIcon[3];

// Kind data of a grid 'R' (after its cache word and its four children: line locus, line
// range, grid range, spacing).
struct GridData {
  popm colourPopup;  // menu 228
  oColor colour;
  popm style;        // menu 216
  LineStart lines[6];
};
inline GridData* GridRec(Obj** p) { return KindRecord<GridData>(p); }

// The grid cache: a count and that many curve-cache handles (null where no line was drawn yet).
struct GridCacheHeader {
  int32_t count;
  int32_t pad;
};
Obj** NewGridCache(int32_t n);
int32_t GridCacheCount(Obj** gch);
Obj** GridCacheEntry(Obj** gch, int32_t i);
void SetGridCacheEntry(Obj** gch, int32_t i, Obj** cache);

// A new grid owning its arguments, with a grid cache of 20 empty entries, the preferences'
// graph colour and line style item 1.
Obj** NewGrid(const DrawContext& dc, Obj** locus, Obj** lineRange, Obj** gridRange, Obj** spacing);
// With no context: black, for a reader that sets the colour from its file.
Obj** NewGrid(Obj** locus, Obj** lineRange, Obj** gridRange, Obj** spacing);
// Grows the cache by n empty entries when it holds no more than n; n above 500 raises 13309.
void AllocGridCache(Obj** gch, int32_t n);
// Frees the curve caches from entry k on, up to the first empty entry.
void TrimBackGrid(Obj** gch, int32_t k);
// Every present line: 30 records, invalidated.
void InvalGCache(Obj** gch);
void InvalGridOf(Obj** grid);
// ResolveCurve on every present line.
void ResolveGrid(Obj** grid, int32_t direction);
// The dispose and duplicate handlers' parts: free every line and the cache; empty every entry
// of a copy's cache (it keeps its length and recomputes its lines).
void diGridCache(Obj** grid);
void duGridCache(Obj** copy);

// Readies entry i of the cache for the tick L is on, and the colour and style of its line.
void PrepGLine(const DrawContext& dc, Obj** grid, Obj** gch, const AxisRangeLoop* L);
// The colour and style PrepGLine chose for the current line.
const oColor& GridLineColour();
int32_t GridLineStyle();
void PlotGrid(DrawContext& dc, Obj** grid);
