// Field plots: a vector field drawn as arrows at the points of a grid of one to three range
// variables. Arrow lengths are scaled to a typical magnitude of the field (the few largest
// components left out), or drawn at true size from the location to location + vector.
#pragma once

#include <cstdint>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kFieldSentence = 332;
extern const int32_t kFieldPlotIcon[3];
inline constexpr int32_t kMenuFieldStyle = 223, kMenuFieldHeads = 224, kMenuFieldDensity = 225,
                         kMenuFieldLength = 226;
// Arrow-style bits and the length value that draws true size.
inline constexpr int32_t kFieldCentred = 2, kFieldNormalised = 4, kFieldTrueSize = 5;

// Kind data of a field plot 'F' (after its cache word and its three children: location, field,
// ranges).
struct FieldData {
  popm style;    // menu 223
  popm heads;    // menu 224
  popm density;  // menu 225
  popm length;   // menu 226
  popm colourPopup;
  oColor colour;
  LineStart lines[8];
};
inline FieldData* FieldRec(Obj** p) { return KindRecord<FieldData>(p); }

// A new field plot owning its arguments. When the active notebook's selection starts with an
// equation whose right side is a constant vector (of the location's dimension), the plot draws
// that vector once from the origin at true size.
Obj** NewFieldP(Obj** location, Obj** field, Obj** ranges, uint8_t resolution);
void PrepOneArrow(Obj** cache, int32_t i);
// Computes every arrow's base, tip and codes.
void PrepFieldP(DrawContext& dc, Obj** plot);
// The typical magnitude of the last preparation.
double FieldTypicalMagnitude();
void DrawArrow(DrawContext& dc, Obj** plot, int32_t i);
void PlotFieldP(DrawContext& dc, Obj** plot);
