// Operations on zones and points (the records themselves are in core/geometry.h), and the quarter
// turns used to draw turned text and integral signs.
#pragma once

#include <cstdint>

#include "core/geometry.h"

// left, top, right, bottom and math := 0; base keeps its value.
void oZeroZone(oZone* z);
// Sets the four edges; math and base are stored only when greater than 0.
void oSetZone(oZone* z, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t math,
              int32_t base);
oZone* oOffsetZone(oZone* z, int32_t dh, int32_t dv);
// Shrinks by dh on the left and right and dv on top and bottom (negative values enlarge); math
// and base lose dv, so axis and baseline stay where they were.
void oInsetZone(oZone* z, int32_t dh, int32_t dv);
// Moves the zone, size kept, so that its top-left corner is (h, v).
oZone* oMoveZone(oZone* z, int32_t h, int32_t v);
// Moves the zone, size kept, so that left = h and the math axis lies at v.
void oMathZone(oZone* z, int32_t h, int32_t v);
bool oPtInZone(const oZone* z, const oPoint* p);
// Every edge of inner lies within outer (edges may coincide).
bool oZoneInZone(const oZone* outer, const oZone* inner);
// Clamps p into z, both ends inclusive (a point past right lands on right itself).
void oPinZone(const oZone* z, oPoint* p);
// Smallest zone holding a and b; its math and base are 0. out may be a or b.
void oUnionZone(oZone* out, const oZone* a, const oZone* b);
// out's edges := the intersection; out's math and base are left alone. True only when the
// intersection is not empty. out may be a or b.
bool oSectZone(const oZone* a, const oZone* b, oZone* out);
// Shrinks z so that it no longer reaches over the obstacle's edges on the side away from p.
void oTrimZone(oZone* z, const oPoint* p, const oZone* obstacle);

// Quarter turns, angles in hundredths of a degree. 9000 maps (h, v) to (v, -h) (a quarter turn
// counter-clockwise on the screen), -9000 to (-v, h), +-18000 to (-h, -v); any other angle
// leaves the point unchanged.
void oRotateCoords(int32_t angle, int32_t* h, int32_t* v);
// Turns the corners (left, top) and (right, bottom), then orders them; math and base unchanged.
void oRotateZone(int32_t angle, oZone* z);

// A double in device units rounded to the nearest integer (halves away from zero); NaN gives 0
// and values beyond the 32-bit range give the nearest limit. Every conversion of a measured
// double to a coordinate goes through here.
int32_t oRoundToUnits(double x);
