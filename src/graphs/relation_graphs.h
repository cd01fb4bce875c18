// Graphs of what a relation means: the crossings of an equation's two sides, the solution set of
// an inequality on a number line, and the regions of one or two inequalities in the plane. Each
// command first copies the relation into a conclusion that names it (the grab steps), so the
// graph follows its source when the source changes and the steps replay.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;

inline constexpr int16_t kErrIntersectionNeedsEquation = 13375;
inline constexpr int16_t kErrNotAnInequality = 13376;
inline constexpr int16_t kErrIntersectionNeedsOneVariable = 13422;
inline constexpr int16_t kErrNotTwoInequalities = 13378;

// Step codes of the grab steps.
inline constexpr int32_t kStepGrabLHS = 32, kStepGrabRHS = 33, kStepGrabExpression = 34,
                         kStepGrabExpression2 = 35;

// The grab steps: y_p = the left side, y_(p+1) = the right side, GrabExp_p = the whole relation,
// GrabExp_(p+1) = the whole relation, p the subscript base of the macro that ran last. Each
// declares its name in the current theory when it is not knowable there.
Obj** GrabLHS(Obj** part);
Obj** GrabRHS(Obj** part);
Obj** GrabExpression(Obj** part);
Obj** GrabExpression2(Obj** part);

// The commands; each lays out and draws on dc, the context of its view.
void DoGraph2DIntersection(DrawContext& dc);
void DoGraph1DInequality(DrawContext& dc);
void DoGraph2DInequality(DrawContext& dc);
void DoGraphDouble2DInequality(DrawContext& dc);
// A new Linear graph of the selection, then curves of what stays selected after the first
// selected statement is unselected. No menu offers it.
void DoGraphSolutionPoints(DrawContext& dc);

// Registers the commands and the grab steps' replay.
void InstallRelationGraphs();
