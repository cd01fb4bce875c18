// Symbolic integration: the integral node's simplification (sIntegral), the dispatch of an
// integrand by kind (Integrate and its per-kind handlers), the unevaluated integral (cantdoit)
// and the coefficient of a variable (GetFactor). What no handler integrates goes to the
// integral table through AlgebraHooks().IntegralTable, which the integral table's layer fills.
#pragma once

#include <cstdint>

struct Obj;

enum : int16_t {
  kErrIllegalIntegrand = 13222,   // a relation or absolute value integrated (dialog)
  kErrIntegralNoVariable = 13230, // a constant, power, call ... integrated with no variable (dialog)
  kErrIntegralVarConstant = 13232 // the variable of integration is a constant (raised)
};

// The result of simplifying an integral node (consumed): an antiderivative, an evaluate-at
// node between the limits of a definite integral, or an integral left as it stands.
Obj** sIntegral(Obj** integral);
// The antiderivative of integrand in var (var may be null: the integrand then carries its own
// differential, or has none), or an unevaluated integral. Consumes both.
Obj** Integrate(Obj** var, Obj** integrand);
// The unevaluated integral of integrand in var (null: without differential); consumes both.
Obj** cantdoit(Obj** var, Obj** integrand);
// The coefficient of var in e: e's partial derivative in var, simplified twice; null when it is
// zero. Neither argument is consumed.
Obj** GetFactor(Obj** e, Obj** var);
// The antiderivative of a call of a logarithm to a base, log_b(u) with u linear in var:
// u·log_b(u/e) divided by the coefficient of var in u. Null (call disposed) when the base
// depends on var or u is not linear in var. Consumes call; var is the caller's.
Obj** inLog(Obj** var, Obj** call);

// What the integrator remembers between requests.
struct oIntegralState {
  uint8_t wedidntdoit = 0;          // set whenever an integral is left unevaluated
  Obj** illegalIntegrand = nullptr; // the last integrand 13222 was shown for (owned)
  int32_t illegalSeen = 0;          // counts integrands met that cannot be integrated at all
};
oIntegralState& IntegralState();
void ResetIntegralState();

// Whether new constants of integration are made (the casing preference; off while unset).
bool IntegrationCasing();
// No constants of integration are made while one lives: a definite integral's cancels between the
// limits, and the parts of one antiderivative the integrator puts together get one at the end.
class WithoutConstantsOfIntegration {
 public:
  WithoutConstantsOfIntegration();
  ~WithoutConstantsOfIntegration();
  WithoutConstantsOfIntegration(const WithoutConstantsOfIntegration&) = delete;
  WithoutConstantsOfIntegration& operator=(const WithoutConstantsOfIntegration&) = delete;
};

// The antiderivative of f in var by the rule for its kind alone, for the forms integrated at
// sight: a power, root or square root of a linear expression, a constant to a linear power, a
// predefined function or a logarithm to a base of a linear argument, the variable itself. Null for
// anything else. Neither argument is consumed.
Obj** IntegrateDirect(Obj** var, Obj** f);

// Fills AlgebraHooks().sIntegral. Idempotent.
void InstallIntegrator();
