// Powers and roots: the numeric folds the power handler tries first. The handlers themselves
// (siPow, siRoot, siSqrt) are in algebra_handlers.h.
#pragma once

#include <cstdint>

struct Obj;

// B^E folded into an exact form when both are constants and the value is recognised (a form
// that is itself a power does not count). 0: done, the result in *place and both inputs
// disposed; 1: not folded, the inputs untouched. A zero or infinite base is never folded here.
int32_t powPrecalc(Obj** base, Obj** exponent, Obj*** place);
// A number base: 1^E = 1; 0^E and infinity^E by the sign of E's real part (0, '?' or
// infinity) when E is constant. 0: done (inputs disposed); 1: not handled.
int32_t Sbaseintreal(Obj** base, Obj** exponent, Obj*** place);
