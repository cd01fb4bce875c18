// Curve plots and the curve cache: a parametric curve sampled into fixed-point points at 16-bit
// parameter positions and refined in screen space until the drawn polyline turns less than the
// graph's resolution allows. Axis and grid lines are drawn through the same machinery.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "graphs/projection.h"
#include "typeset/color.h"

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrLinearIndependent = 13303;
inline constexpr int16_t kErrLinearComponents = 13304;

// One sample: the parameter position 0..65535 and its point.
struct CurvePoint {
  uint16_t position;
  Point3D p;
};
// The cache block: validity (255 invalid, 0 valid, 1 valid and linear), the count, the points.
struct CurveCacheHeader {
  uint8_t validity;
  uint8_t pad[3];
  int32_t n;
};
inline constexpr uint8_t kCacheInvalid = 255;
// The most records a notebook file holds for one curve cache.
inline constexpr int32_t kMaxSavedCurveRecords = 32000;

// Curve caches are object-heap handles (copied bytewise with their plot).
Obj** NewCurveCache(int32_t n);
void InvalLCache(Obj** cache);
void ResizeCurveCache(Obj** cache, int32_t n);
inline CurveCacheHeader* CacheHead(Obj** cache) { return reinterpret_cast<CurveCacheHeader*>(*cache); }
inline CurvePoint* CachePoints(Obj** cache) {
  return reinterpret_cast<CurvePoint*>(reinterpret_cast<uint8_t*>(*cache) + sizeof(CurveCacheHeader));
}
// Thins a cache when the resolution drops (direction < 0): first, odd interior and last records
// stay. A linear cache, or a rising resolution, keeps it. Returns the cache to keep.
Obj** ResolveCurve(Obj** cache, int32_t direction, Obj** plot);
void ResolveCurvePlot(Obj** plot, int32_t direction);

// A new curve plot owning expr and range: a cache of 3 << resolution records, style item 1,
// colour black.
Obj** NewCurvePlot(Obj** expr, Obj** range, uint8_t resolution);

// Makes the cache valid (computed and refined); *cacheRef receives the cache to keep.
void PrepCurve(Obj*** cacheRef, Obj** expr, Obj** range, uint8_t flag);
// Prepares and draws one curve on the draw port.
void PlotCurve(DrawContext& dc, Obj*** cacheRef, Obj** expr, Obj** range, uint8_t flag, const oColor* colour, int32_t style);
void PlotCurvePlot(DrawContext& dc, Obj** plot);

// A family of curves: a range child (t = a : b)·(s = c : d) draws one curve over t for each of
// CurveFamilyMembers values of s, c and d included. The plot's one cache holds the members' records
// one after the other, each member starting again at parameter position 0.
bool IsCurveFamily(Obj** range);
int32_t CurveFamilyMembers(uint8_t resolution);
// The two range equations of a family (t's, then s's).
Obj** FamilyCurveRange(Obj** range);
Obj** FamilyMemberRange(Obj** range);
// The [first, end) record spans of the members a cache holds, in order.
std::vector<std::pair<int32_t, int32_t>> CurveMemberSpans(Obj** cache);
// Runs fn(j) for each member j of a family plot with the family variable at the member's value.
void ForEachFamilyValue(Obj** plot, const std::function<void(int32_t member)>& fn);
// Runs member(j, cacheRef) for each member of a family plot with the family variable at its
// value, each member given its cached records when the plot's cache holds the family whole (else
// a new invalid cache), then stores the members' records back as the plot's cache.
void ForEachFamilyMember(Obj** plot, const std::function<void(int32_t member, Obj*** cacheRef)>& member);
// Starts a line of a style code 1..9 on the draw port.
void gStartCurve(DrawContext& dc, const oColor* colour, int32_t style);
// The parameter range of the last curve prepared.
void StealMinMax(double* start, double* end);
// Points calculated since start (tests: a redraw from a valid cache calculates nothing).
int64_t CurvePointsCalculated();
