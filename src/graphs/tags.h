// Tag plots: the typeset text of the comment that follows a tag, placed in the graph at a
// calculated point, with an optional pointer line to a second point cut into pieces.
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrTagWithoutText = 13316;
inline constexpr int16_t kTagSentence = 329, kTagPointerSentence = 330;
extern const int32_t kTagPlotIcon[3];
inline constexpr int32_t kMenuTagAlignment = 211, kMenuTagPointer = 212;

// Kind data of a tag 'Y' (after its cache word and its two children: position, second point).
struct TagData {
  popm alignment;  // menu 211: tens digit vertical, units horizontal (1 start, 2 centre, 3 end)
  popm pointer;    // menu 212: 1 draws the pointer line
  popm colourPopup;
  oColor colour;
  LineStart lines[3];
  LineStart pointerLines[2];
};
inline TagData* TagRec(Obj** p) { return KindRecord<TagData>(p); }

// A new tag owning both points: alignment 22, no pointer, the preferences' graph colour.
Obj** NewTagPlot(const DrawContext& dc, Obj** position, Obj** second, uint8_t resolution);
// With no context: black, for a reader that sets the colour from its file.
Obj** NewTagPlot(Obj** position, Obj** second, uint8_t resolution);
// 2^(graph resolution) records with the pointer, else 1.
void ResolveTagPlot(Obj** tag, int32_t direction);
void PrepTagPlot(DrawContext& dc, Obj** tag);
// Element 0 the text, element i > 0 the pointer piece from point i - 1 to point i.
void PlotTagElement(DrawContext& dc, Obj** tag, int32_t i);
void PlotTagPlot(DrawContext& dc, Obj** tag);
