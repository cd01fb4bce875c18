// The variable of integration found in an integrand, and differentials d·x.
#pragma once

struct Obj;

// The variable of integration inside e, or null: e itself gives x when it is a product whose
// last two factors are the differential d and a knowable x; otherwise its children are
// searched from the last to the first, depth first, skipping nested integrals. An integral
// 'j' gives null. The node returned is inside e.
Obj** GetIntegralVar(Obj** e);
// e is a product of exactly two factors: d and a knowable variable of class below 5.
bool IsDifferential(Obj** e);
