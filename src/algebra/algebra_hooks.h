// What the algebra engine needs from layers and issues above it: knowledge lookups, rules,
// wildcard matching, calculus and notebook preferences. Filled at start-up by the knowledge
// install (InstallKnowledge), the rules and wildcards (their own installs), the engine's
// start-up in app/engine_start.cpp (Expand, the four matrix hooks, AutoCasing, PartialFractions),
// the graphs' start-up (GraphSettingsEqual) and the manipulation layer (AskConfirmation). Tests
// put doubles in. Calling a hook that is unset logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>

struct Obj;

using StepFunction = Obj** (*)(Obj** e);

struct oAlgebraHooks {
  // Knowledge (IsKnowable is the declarations layer's hook, TheoryHooks): whether expr is
  // constant with respect to var (var null: in every variable); the variable of a range (null
  // when none).
  std::function<bool(Obj** expr, Obj** var)> IsConstant;
  std::function<Obj**(Obj** range)> GetRangeVar;
  // Rules: the first rule of kind ruleKind (1: simplification) of the current theory chain
  // that matches tree. When one applies, tree is disposed and the replacement returned; else
  // null and tree untouched. On an error tree stays the caller's.
  std::function<Obj**(Obj** tree, int32_t ruleKind)> LookupTransformation;
  // Wildcard matching (UseWild set): a pattern wildcard against the subject; a sum or product
  // matched in another order.
  std::function<bool(Obj** subject, Obj** wildcard)> ProcessWild;
  std::function<bool(Obj** subject, Obj** pattern)> WildNary;
  // Calculus: the derivative of a product (operator times operand), consumed; an integral
  // node, consumed, integrated or returned as it is.
  std::function<Obj**(Obj** product)> sDerivative;
  std::function<Obj**(Obj** integral)> sIntegral;
  // The integral table: an unevaluated integral (consumed) answered by the first rule that
  // matches it, or returned as it is. Unset, no table is consulted.
  std::function<Obj**(Obj** integral)> IntegralTable;
  // Whether the table's rules are loaded: once the user has declined loading them, the integrator
  // asks the table no more during that request. Unset: not loaded.
  std::function<bool()> IntegralTableLoaded;
  // Expand of a tree, consumed. Unset, trees are taken as they are (merging square roots
  // compares their exponents unexpanded).
  std::function<Obj**(Obj** e)> Expand;
  // Symbolic matrices: the product of two factors at least one of which is a matrix (both
  // consumed); the determinant of a square matrix, the norm of a vector and the inverse of a
  // square matrix (each consumes its matrix).
  std::function<Obj**(Obj** left, Obj** right)> ExpMatrix;
  std::function<Obj**(Obj** m)> Determinant;
  std::function<Obj**(Obj** m)> VectorNorm;
  std::function<Obj**(Obj** m)> InvertMatrix;
  // Partial fractions of n/d in the polynomial variable: the decomposition (n and d consumed)
  // or null (both untouched).
  std::function<Obj**(Obj** n, Obj** d)> PartialFractions;
  // An integral node whose children Expand has expanded, consumed: integrated or kept.
  std::function<Obj**(Obj** integral)> ExpandIntegrate;
  // The large-expansion question about shown (not consumed): 0 declined, 1 go ahead, 2 the
  // numeric choice (offered when numeric is set). *remembered keeps an answer the user asked to
  // keep; while it is non-zero the question is not shown.
  std::function<int32_t(Obj** shown, uint8_t* remembered, uint8_t numeric)> AskConfirmation;
  // The declared order of a variable (x^m = 0 from m on), -1 when none; filled by the
  // knowledge layer. Unset: no variable has an order.
  std::function<int32_t(Obj** var)> GetVarOrder;
  // True when a notebook is active and its automatic case-splitting preference is on.
  std::function<bool()> AutoCasing;
  // The popup and option settings of two plots or graphs of one kind agree; filled by the
  // graphs' start-up. Unset (the engine without graphs), plots and graphs compare as statements.
  std::function<bool(Obj** subject, Obj** pattern)> GraphSettingsEqual;
};

oAlgebraHooks& AlgebraHooks();
// All hooks unset.
void ResetAlgebraHooks();
// Fills the four matrix hooks with the symbolic matrix operations; byElimination says, when a
// determinant or an inverse is asked for, whether to go by elimination in place of cofactors.
void InstallMatrixHooks(bool (*byElimination)());

// Logs name and raises 13134 (kErrUnimplemented). Used when a hook is unset.
[[noreturn]] void MissingAlgebraHook(const char* name);

// Calls the hook, or raises 13134 naming it when it is unset.
template <class Fn, class... Args>
auto CallAlgebraHook(const Fn& hook, const char* name, Args&&... args) {
  if (!hook) MissingAlgebraHook(name);
  return hook(static_cast<Args&&>(args)...);
}
