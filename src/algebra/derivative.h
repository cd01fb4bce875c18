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

// Within a simplification pass, the derivative op * product of a product that has had its pass
// (the product rule's sum of n terms, each the product with one factor replaced by that
// factor's derivative) is built term by term as the pass would leave it, so the other n - 1
// factors of each term are not simplified, sorted and rebuilt once per term. Whether the
// shortcut takes the pair: the real derivative hook, no simplification rule that could rewrite
// a part, and a product of three or more factors that the product rule takes whole (each
// commuting, none a product, quotient, negation or derivative operator). Changes nothing.
bool ProductRuleInPass(Obj** op, Obj** product);
// What SimpOne(sDerivative(op * product)) gives, record for record, for a pair
// ProductRuleInPass takes; consumes both. A term whose factor's derivative comes out as 1
// (x + k for a partial in x), in a product whose factors the pass keeps in their order with none
// alike, is put together from the factors' own results; any other term has its pass.
Obj** PassedDerivativeOfProduct(Obj** op, Obj** product);
// Off, ProductRuleInPass always says no: tests compare the shortcut with the general path.
void SetPassedProductRule(bool on);
// Terms the shortcut put together since the program started.
int32_t PassedProductTermsGiven();

// Registers the DerivativeMsg handlers and fills AlgebraHooks().sDerivative. Idempotent.
void InstallDerivatives();
