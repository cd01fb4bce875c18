// New graphs from the selection: the command that builds a graph of a minor type (its window
// declarations, plots, axes and ranges) or adds plots and axes to the nearest graph, the
// builders it uses, and the graph primitives that insert one empty graph or plot to fill in.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrNoGraphToAddTo = 13363;
inline constexpr int16_t kErrComplexTable = 13371;
// A scatter plot is asked for but the selection holds neither a matrix equation nor a table.
inline constexpr int16_t kErrNoScatterPoints = 13381;
// A new graph's plot names something without a value (^0): the command made no graph.
inline constexpr int16_t kErrGraphNameNoValue = 13427;

// Predefined graph values: the window of a 2-D graph (left, right, bottom, top), the x and y
// ends of a 3-D graph (z uses bottom and top) and the radius of a polar window.
enum : int32_t {
  kPredefLeft = 64, kPredefRight = 65, kPredefBottom = 66, kPredefTop = 67,
  kPredefXHigh = 68, kPredefXLow = 69, kPredefYLow = 70, kPredefYHigh = 71, kPredefRadius = 72,
};

// The command: builds a new graph (major 2) of the minor type, or adds plots, axes, grids or a
// title to the nearest graph (minor 0: derived from the graph's plots). Kinds whose plots are
// not built yet are refused before anything changes.
void DoNewGraphStuff(DrawContext& dc, int32_t major, int32_t minor);
// Whether DoNewGraphStuff builds that major and minor type (else it raises before anything).
bool NewGraphStuffBuilt(int32_t major, int32_t minor);
// Inserts an empty graph or plot for the codes 0x7701 to 0x770A; other codes do nothing.
void DoInsertGraphPrimitive(DrawContext& dc, int32_t code);

// For a selected equation f(v) = e over v: the conclusion f(X) = e(X), X the wildcard of letter x,
// one level below the equation, selected. Anything else does nothing. No menu offers it.
void DoGraphSimpleFunction();
// Offered by no menu; does nothing.
void DoGraphTwoEquations();
// The collapsed header comment and the declarations of the window values of a new graph.
void DeclarationProps(Obj** graph, int32_t minor);
// The function of an implicit plot: f_k = lhs - rhs of the selected equation (k the number of
// contour plots counted), a conclusion of the equation and a definition of the graph. 13364
// without an equation.
void ExtraImplicitStuff();
// The ranges that a variable gets in a new graph: a selected table's domain, the variable's
// declared bounds, or -3 : 3.
Obj** NewDefinedRange(Obj** var);
// The same; unbounded (may be null) tells whether it is the default -3 : 3 of a variable with no
// bounds.
Obj** NewDefinedRange(Obj** var, bool* unbounded);
// Whether e, followed through the definitions of its names, is periodic in t with period 2 pi
// because t only enters it through circular functions of a t + b with a whole a (false when it
// cannot tell).
bool PeriodicOverWholeTurn(Obj** e, Obj** t);
// The numeric value of expr as a new real, or null when it has none or it is not finite;
// consumes expr and never raises.
Obj** secure(Obj** expr);
// Where an axis crosses the other: the low window value, or with axes through the origin 0
// clamped into the window.
Obj** CenterExtreme(int32_t low, int32_t high);
void SpecialPlots(const DrawContext& dc, int32_t minor, int32_t major);
void SpecialCurvePlots(int32_t minor);
void SpecialSurfacePlots(int32_t minor);
void SpecialContourPlots(int32_t minor);
void SpecialFieldPlots(int32_t minor);
// A scatter plot of the rows of a selected matrix equation or of a selected table; without
// either, 13381 (a new graph, major 2, then goes with the rest of the command that raised it).
void SpecialScatterPlots(const DrawContext& dc, int32_t minor, int32_t major);
// A title tag whose text the tag-text dialog asks for ("abcd" offered); Cancel adds nothing.
void SpecialTag(const DrawContext& dc, int32_t minor);
void SpecialAxes(const DrawContext& dc, int32_t minor);
// The grid lines of a minor type, as declarations of the graph being built.
void SpecialGrids(const DrawContext& dc, int32_t minor);
// Registers the commands.
void InstallNewGraphs();
// The packed colour of the n-th curve a graph gets (a cycle of ten).
int32_t CurvePlotLineColor(int32_t n);
