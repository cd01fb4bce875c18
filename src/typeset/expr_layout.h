// Size and draw handlers of the expression kinds: leaves, scripts, fractions, roots and calls,
// infix operators and relations, and the operators with limits.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Leaves.
void sSym(DrawContext& dc, Obj** n);
void dSym(DrawContext& dc, Obj** n);
void sVarRef(DrawContext& dc, Obj** n);
void dVarRef(DrawContext& dc, Obj** n);
void sUnk(DrawContext& dc, Obj** n);
void dUnk(DrawContext& dc, Obj** n);
void sWildCard(DrawContext& dc, Obj** n);
void dWildCard(DrawContext& dc, Obj** n);
void sNum(DrawContext& dc, Obj** n);
void dNum(DrawContext& dc, Obj** n);
void sInt(DrawContext& dc, Obj** n);
void dInt(DrawContext& dc, Obj** n);
void sReal(DrawContext& dc, Obj** n);
void dReal(DrawContext& dc, Obj** n);
// Accent-mark suffixes of names ("DOT" ... "DBA"); mark numbers from 1, -1 for none.
char* CutOffSuffix(const char* name, char* base, int32_t* mark);
void sNumIntReal(DrawContext& dc, const char* text);
void dNumIntReal(DrawContext& dc, const char* text);
void dSymVar2(DrawContext& dc, const char* name, int32_t leftPad, int32_t mark);
// Outlined letters; level -1 is the big palette form.
void DrawWildCard(DrawContext& dc, const char* text, const oZone* z, int32_t level);

// Scripts, fractions, roots, calls.
void sPow(DrawContext& dc, Obj** n);
void dPow(DrawContext& dc, Obj** n);
void sIndex(DrawContext& dc, Obj** n);
void dIndex(DrawContext& dc, Obj** n);
void sFcall(DrawContext& dc, Obj** n);
void dFcall(DrawContext& dc, Obj** n);
void sDiv(DrawContext& dc, Obj** n);
void dDiv(DrawContext& dc, Obj** n);
void sPartial(DrawContext& dc, Obj** n);
void dPartial(DrawContext& dc, Obj** n);
void sSqrt(DrawContext& dc, Obj** n);
void dSqrt(DrawContext& dc, Obj** n);
void sRoot(DrawContext& dc, Obj** n);
void dRoot(DrawContext& dc, Obj** n);
void sConditional(DrawContext& dc, Obj** n);
void dConditional(DrawContext& dc, Obj** n);
void sAbs(DrawContext& dc, Obj** n);
void dAbs(DrawContext& dc, Obj** n);
void sFact(DrawContext& dc, Obj** n);
void dFact(DrawContext& dc, Obj** n);
void sAdjoint(DrawContext& dc, Obj** n);
void dAdjoint(DrawContext& dc, Obj** n);

// Infix operators and relations.
void SizeInfix(DrawContext& dc, Obj** node, const char* sign, int32_t before, int32_t after);
void DrawInfix(DrawContext& dc, Obj** node, const char* sign, int32_t before);
// True when node lays out its children in a row (SizeInfix, a parenthesis, a power, a
// subscript, a call) so that child only widening by d, keeping its height and axis, widens node
// by d and moves the children after it over by d and nothing else; childLevel receives the size
// level node gives child.
bool WidensAsARow(Obj** node, Obj** child, int32_t* childLevel);
bool ScriptWidensAsARow(Obj** node, Obj** child, int32_t* childLevel);
// True when node's layout reads more of its child than the child's box and kind: what lies
// below the child (whether a product's factor is a power of a number, which shows a dot).
bool ReadsBelowChild(Obj** node, Obj** child);
void sMult(DrawContext& dc, Obj** n);
void dMult(DrawContext& dc, Obj** n);
void sAdd(DrawContext& dc, Obj** n);
void dAdd(DrawContext& dc, Obj** n);
void sSub(DrawContext& dc, Obj** n);
void dSub(DrawContext& dc, Obj** n);
void sRange(DrawContext& dc, Obj** n);
void dRange(DrawContext& dc, Obj** n);
void sCrossProd(DrawContext& dc, Obj** n);
void dCrossProd(DrawContext& dc, Obj** n);
void sDotProd(DrawContext& dc, Obj** n);
void dDotProd(DrawContext& dc, Obj** n);
void sLt(DrawContext& dc, Obj** n);
void dLt(DrawContext& dc, Obj** n);
void sGt(DrawContext& dc, Obj** n);
void dGt(DrawContext& dc, Obj** n);
void sLe(DrawContext& dc, Obj** n);
void dLe(DrawContext& dc, Obj** n);
void sNe(DrawContext& dc, Obj** n);
void dNe(DrawContext& dc, Obj** n);
void sGe(DrawContext& dc, Obj** n);
void dGe(DrawContext& dc, Obj** n);
void sEq(DrawContext& dc, Obj** n);
void dEq(DrawContext& dc, Obj** n);

// Operators with limits.
void sSum(DrawContext& dc, Obj** n);
void dSum(DrawContext& dc, Obj** n);
void sProd(DrawContext& dc, Obj** n);
void dProd(DrawContext& dc, Obj** n);
void sInteg(DrawContext& dc, Obj** n);
void dInteg(DrawContext& dc, Obj** n);
void sEvalAt(DrawContext& dc, Obj** n);
void dEvalAt(DrawContext& dc, Obj** n);
void sLimit(DrawContext& dc, Obj** n);
void dLimit(DrawContext& dc, Obj** n);
