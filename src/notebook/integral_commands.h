// Integrate by Parts: the command on the selected factors of an integrand and its replay.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;

enum : int16_t {
  kErrByPartsSelection = 13258,   // not factors of one integrand, or no variable of integration
  kErrByPartsShape = 13259,       // a selection under another kind, or the parts do not multiply back
};
inline constexpr int32_t kStepIntByParts = 15;

// The selected factors (sel, ended by a null entry) become u and the rest of their integral's
// integrand dv: the integral is replaced in its tree by u·∫dv − ∫(∫dv)·du. Shows 13258 or 13259
// and leaves the integral as it was when the parts do not qualify. Returns the node that now
// stands where the integral stood.
Obj** DoItByParts(Sel* sel);
void DoIntegrateByParts();
// The replay of a recorded step: the paths up to the word -5, then the same rewrite.
void ReIntByParts(Obj** conclusion, const int32_t* data, int32_t count);

void InstallIntegralCommands();
