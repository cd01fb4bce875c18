// Integrate by Parts and Integrate by Substitution: the commands on selected parts of an
// integrand and their replays.
#pragma once

struct CommandContext;

#include <cstdint>

#include "notebook/selection.h"

struct Obj;

enum : int16_t {
  kErrByPartsSelection = 13258,   // not factors of one integrand, or no variable of integration
  kErrByPartsShape = 13259,       // a selection under another kind, or the parts do not multiply back
  kErrSubstitution = 13260,       // the selected part does not make the integrand one in u
};
inline constexpr int32_t kStepIntByParts = 15;
inline constexpr int32_t kStepIntByUSub = 46;

// The selected factors (sel, ended by a null entry) become u and the rest of their integral's
// integrand dv: the integral is replaced in its tree by u·∫dv − ∫(∫dv)·du. Shows 13258 or 13259
// and leaves the integral as it was when the parts do not qualify. Returns the node that now
// stands where the integral stood.
Obj** DoItByParts(Sel* sel);
void DoIntegrateByParts(CommandContext& ctx);
// The replay of a recorded step: the paths up to the word -5, then the same rewrite.
void ReIntByParts(Obj** conclusion, const int32_t* data, int32_t count);

// The selected part g(x) (the first entry of sel) becomes a new variable u, the first of u, v,
// w, r, s, U, V, W, R, S the integrand does not use: the integral is replaced by the integral
// in u evaluated at u = g(x) (between x's limits for a definite integral), simplified
// automatically. Raises 13260 (with the equation u = g shown) when the integrand cannot be
// written in u alone; a name not yet declared is declared only once the substitution works.
Obj** DoItByUSub(Sel* sel);
void DoIntegrateByUSub(CommandContext& ctx);
void ReIntByUSub(Obj** conclusion, const int32_t* data, int32_t count);

void InstallIntegralCommands();
