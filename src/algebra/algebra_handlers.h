// The per-kind handlers of this part of the engine, as the kind list (algebra_kinds.h) names
// them. They are reached through the kind tables; they are declared here for the table
// builder and for tests that call one directly.
#pragma once

#include <cstdint>

struct Obj;

// Simplification (node, place): consume the node, leave the result in the place.
void siVarInt(Obj** node, Obj*** place);
void siNum(Obj** node, Obj*** place);
void siSym(Obj** node, Obj*** place);
void siParen(Obj** node, Obj*** place);
void siOther(Obj** node, Obj*** place);
void siLimit(Obj** node, Obj*** place);
void siIntegral(Obj** node, Obj*** place);
void siAdd(Obj** node, Obj*** place);
void siMult(Obj** node, Obj*** place);
void siDiv(Obj** node, Obj*** place);
void siNiceMult(Obj** node, Obj*** place);
void siPow(Obj** node, Obj*** place);
void siRoot(Obj** node, Obj*** place);
void siSqrt(Obj** node, Obj*** place);
void siFact(Obj** node, Obj*** place);
void siAbs(Obj** node, Obj*** place);
void siFcall(Obj** node, Obj*** place);
void siEvalAt(Obj** node, Obj*** place);
void siIndex(Obj** node, Obj*** place);
void siAdjoint(Obj** node, Obj*** place);
void siConditional(Obj** node, Obj*** place);

// Expansion (node, place): consume the node, leave the result in the place.
void exMult(Obj** node, Obj*** place);
void exPow(Obj** node, Obj*** place);
void exDiv(Obj** node, Obj*** place);
void exAddSub(Obj** node, Obj*** place);
void exAbs(Obj** node, Obj*** place);
void exDotProd(Obj** node, Obj*** place);
void exCrossProd(Obj** node, Obj*** place);
void exAdjoint(Obj** node, Obj*** place);
void exSqrt(Obj** node, Obj*** place);
void exRoot(Obj** node, Obj*** place);
void exPiProd(Obj** node, Obj*** place);
void exIntegral(Obj** node, Obj*** place);
void exFcall(Obj** node, Obj*** place);
void exLimit(Obj** node, Obj*** place);
void exIndex(Obj** node, Obj*** place);
void exNum(Obj** node, Obj*** place);
void exOther(Obj** node, Obj*** place);

// Collection (node, place): consume the node, leave the result in the place.
void coAdd(Obj** node, Obj*** place);
void coMultDiv(Obj** node, Obj*** place);
void coPow(Obj** node, Obj*** place);
void coEvalAt(Obj** node, Obj*** place);
void coOther(Obj** node, Obj*** place);

// Order (a, b, result): called for two nodes of equal rank; 1 a first, 2 b first, 3 alike.
void orUn(Obj** a, Obj** b, uint8_t* result);
void orBin(Obj** a, Obj** b, uint8_t* result);
void orTrin(Obj** a, Obj** b, uint8_t* result);
void orAdd(Obj** a, Obj** b, uint8_t* result);
void orAssoc(Obj** a, Obj** b, uint8_t* result);
void orInt(Obj** a, Obj** b, uint8_t* result);
void orReal(Obj** a, Obj** b, uint8_t* result);
void orStr(Obj** a, Obj** b, uint8_t* result);
void orVarRef(Obj** a, Obj** b, uint8_t* result);
void orUnkInf(Obj** a, Obj** b, uint8_t* result);

// Equality (subject, pattern, result): 1 equal, 0 not.
void eqUnk(Obj** a, Obj** b, uint8_t* result);
void eqInt(Obj** a, Obj** b, uint8_t* result);
void eqWild(Obj** a, Obj** b, uint8_t* result);
void eqSym(Obj** a, Obj** b, uint8_t* result);
// Number text: two wide integers by value, any other text as written.
void eqNum(Obj** a, Obj** b, uint8_t* result);
void eqReal(Obj** a, Obj** b, uint8_t* result);
void eqVarRef(Obj** a, Obj** b, uint8_t* result);
void eqVarDef(Obj** a, Obj** b, uint8_t* result);
void eqNary(Obj** a, Obj** b, uint8_t* result);
void eqInteg(Obj** a, Obj** b, uint8_t* result);
void eqMat(Obj** a, Obj** b, uint8_t* result);
void eqOther(Obj** a, Obj** b, uint8_t* result);
void eqProp(Obj** a, Obj** b, uint8_t* result);
void eqSurfacePlot(Obj** a, Obj** b, uint8_t* result);
void eqFieldPlot(Obj** a, Obj** b, uint8_t* result);
void eqCurvePlot(Obj** a, Obj** b, uint8_t* result);
void eqContourPlot(Obj** a, Obj** b, uint8_t* result);
void eqGridPlot(Obj** a, Obj** b, uint8_t* result);
void eqScatPlot(Obj** a, Obj** b, uint8_t* result);
void eqAxisPlot(Obj** a, Obj** b, uint8_t* result);
void eqTagPlot(Obj** a, Obj** b, uint8_t* result);
void eqGraph(Obj** a, Obj** b, uint8_t* result);
void eqG3D(Obj** a, Obj** b, uint8_t* result);

// Class (expression, class byte): store the class 1..5.
void cmCon(Obj** e, uint8_t* cls);
void cmUnk(Obj** e, uint8_t* cls);
void cmUndef(Obj** e, uint8_t* cls);
void cmRange(Obj** e, uint8_t* cls);
void cmDLinear(Obj** e, uint8_t* cls);
void cmWild(Obj** e, uint8_t* cls);
void cmVarRef(Obj** e, uint8_t* cls);
void cmSym(Obj** e, uint8_t* cls);
void cmFact(Obj** e, uint8_t* cls);
void cmSqrt(Obj** e, uint8_t* cls);
void cmParen(Obj** e, uint8_t* cls);
void cmAdjoint(Obj** e, uint8_t* cls);
void cmRoot(Obj** e, uint8_t* cls);
void cmDiv(Obj** e, uint8_t* cls);
void cmPow(Obj** e, uint8_t* cls);
void cmArgs(Obj** e, uint8_t* cls);
void cmMult(Obj** e, uint8_t* cls);
void cmMat(Obj** e, uint8_t* cls);
void cmCrossProd(Obj** e, uint8_t* cls);
void cmDotProd(Obj** e, uint8_t* cls);
void cmAbs(Obj** e, uint8_t* cls);
void cmIndex(Obj** e, uint8_t* cls);
void cmFcall(Obj** e, uint8_t* cls);
void cmConditional(Obj** e, uint8_t* cls);
void cmLimit(Obj** e, uint8_t* cls);
void cmIntegral(Obj** e, uint8_t* cls);
void cmEvalAt(Obj** e, uint8_t* cls);
void cmPiProd(Obj** e, uint8_t* cls);
