// Size and draw handlers of the expression kinds: leaves, scripts, fractions, roots and calls,
// infix operators and relations, and the operators with limits.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;

// Leaves.
void sSym(Obj** n);
void dSym(Obj** n);
void sVarRef(Obj** n);
void dVarRef(Obj** n);
void sUnk(Obj** n);
void dUnk(Obj** n);
void sWildCard(Obj** n);
void dWildCard(Obj** n);
void sNum(Obj** n);
void dNum(Obj** n);
void sInt(Obj** n);
void dInt(Obj** n);
void sReal(Obj** n);
void dReal(Obj** n);
// Accent-mark suffixes of names ("DOT" ... "DBA"); mark numbers from 1, -1 for none.
char* CutOffSuffix(const char* name, char* base, int32_t* mark);
void sNumIntReal(const char* text);
void dNumIntReal(const char* text);
void dSymVar2(const char* name, int32_t leftPad, int32_t mark);
// Outlined letters; level -1 is the big palette form.
void DrawWildCard(const char* text, const oZone* z, int32_t level);

// Scripts, fractions, roots, calls.
void sPow(Obj** n);
void dPow(Obj** n);
void sIndex(Obj** n);
void dIndex(Obj** n);
void sFcall(Obj** n);
void dFcall(Obj** n);
void sDiv(Obj** n);
void dDiv(Obj** n);
void sPartial(Obj** n);
void dPartial(Obj** n);
void sSqrt(Obj** n);
void dSqrt(Obj** n);
void sRoot(Obj** n);
void dRoot(Obj** n);
void sConditional(Obj** n);
void dConditional(Obj** n);
void sAbs(Obj** n);
void dAbs(Obj** n);
void sFact(Obj** n);
void dFact(Obj** n);
void sAdjoint(Obj** n);
void dAdjoint(Obj** n);

// Infix operators and relations.
void SizeInfix(Obj** node, const char* sign, int32_t before, int32_t after);
void DrawInfix(Obj** node, const char* sign, int32_t before);
void sMult(Obj** n);
void dMult(Obj** n);
void sAdd(Obj** n);
void dAdd(Obj** n);
void sSub(Obj** n);
void dSub(Obj** n);
void sRange(Obj** n);
void dRange(Obj** n);
void sCrossProd(Obj** n);
void dCrossProd(Obj** n);
void sDotProd(Obj** n);
void dDotProd(Obj** n);
void sLt(Obj** n);
void dLt(Obj** n);
void sGt(Obj** n);
void dGt(Obj** n);
void sLe(Obj** n);
void dLe(Obj** n);
void sNe(Obj** n);
void dNe(Obj** n);
void sGe(Obj** n);
void dGe(Obj** n);
void sEq(Obj** n);
void dEq(Obj** n);

// Operators with limits.
void sSum(Obj** n);
void dSum(Obj** n);
void sProd(Obj** n);
void dProd(Obj** n);
void sInteg(Obj** n);
void dInteg(Obj** n);
void sEvalAt(Obj** n);
void dEvalAt(Obj** n);
void sLimit(Obj** n);
void dLimit(Obj** n);
