// Symbolic differentiation. A derivative operator (the differential d or a partial operator
// 'p') in a product applies to the factors after it; the simplifier hands the pair
// (operator, expression) to sDerivative, which dispatches on the expression's kind through
// DerivativeMsg. What has no rule stays written as the product operator * expression.
#pragma once

#include <cstdint>

struct Obj;

// Raised (showing the operator) when a partial's variable is not a knowable variable of
// class 2.
inline constexpr int16_t kErrDerivativeVariable = 13212;
// Shown without unwinding when a relation is differentiated; it stays unevaluated.
inline constexpr int16_t kErrDerivativeOfRelation = 13221;

// Consumes a product of two factors (operator, expression) and returns the derivative. A
// request of any other shape is returned as it is.
Obj** sDerivative(Obj** request);
// The derivative of a call of predefined function id by the chain rule: f'(u) times the
// derivative of dop * u. Ids without a rule give dop * call (the call's argument simplified
// once). Consumes dop and call.
Obj** DerivIntFunction(Obj** dop, Obj** call, int32_t id);

// Registers the DerivativeMsg handlers and fills AlgebraHooks().sDerivative. Idempotent.
void InstallDerivatives();
