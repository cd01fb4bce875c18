// Exact forms of constant calls and the test that lets evaluate-at substitute.
#pragma once

#include <cstdint>

struct Obj;

// Raised by evaluate-at when its second or third child is not an equation.
inline constexpr int16_t kErrEvalAtNotEquation = 13215;

// The outcome of a numeric fold run in an error frame: a failure only means "not folded" and
// its error is dropped, but a user cancel (13091) is raised again. Returns code.
int16_t QuietFold(int16_t code);
// The exact form of the constant e when its value is recognised; else e. Consumes e.
Obj** SimpIntFunction(Obj** e);
// True when every integral in e has a variable of integration independent of var and every
// derivative operator's first child is independent of var.
bool eaOK(Obj** e, Obj** var);
