// Rules: the rule statement 'H' and the lookup that applies the first matching rule of a kind
// from the current theory outward; also the product flattening the integral table uses.
//
// A rule statement has two children, slot 0 the pattern and slot 1 the replacement, and in its
// kind data a popup of menu 199 whose value is the rule kind: 1 simplification (every
// simplification pass), 2 expansion (Expand; Collect reads it right to left), 3 transform (the
// Transform command only). A rule applies in its theory and every theory nested in it.
//
// Building a rule for the integral table:
//   Obj** rule = NewSimplifyRule(pattern, antiderivative);   // takes both
//   ...
//   if (EqWild(integral, SubObj(rule, 0))) result = PlugInWildcards(DupObj(SubObj(rule, 1)));
#pragma once

#include <cstdint>
#include <vector>

#include "expr/obj.h"  // RuleData, the rule statement's kind data

struct Obj;

inline constexpr int32_t kRuleMenu = 199;
inline constexpr int32_t kSimplificationRule = 1;
inline constexpr int32_t kExpansionRule = 2;
inline constexpr int32_t kTransformRule = 3;

// A new transform rule (kind 3); takes pattern and replacement (also on an error).
Obj** NewRule(Obj** pattern, Obj** replacement);
// A new simplification rule (kind 1); takes pattern and replacement (also on an error).
Obj** NewSimplifyRule(Obj** pattern, Obj** replacement);
// The rule kind of a rule statement (0 for anything else).
int32_t RuleKind(Obj** rule);
// Sets the kind of a rule statement (1..3) and its popup's menu item.
void SetRuleKind(Obj** rule, int32_t kind);

// ---- Lookup state ----
// 0: slot 0 is matched and slot 1 replaces it; 1: the other way round.
extern uint8_t direction;
// Results of the rules that matched, in the order found, and the rule behind each. They hold
// as many as match (every matching transform rule is offered).
extern std::vector<Obj**> replacements;
extern std::vector<Obj**> txrules;
extern int32_t nreplacements;
// 1: stop at the first rule that matches; 0: collect every match.
extern uint8_t FirstOne;

// Matches one rule against subject; on a match adds the result and the rule to the lists.
// Raises 13176 (with the rule shown) when the stack runs short.
bool TryThisRule(Obj** subject, Obj** rule);
// The first rule of kind found in the current theory, then in each enclosing theory (a
// negative kind reads the rules of kind -kind right to left). When one matches: subject is
// disposed, the rule joins the dependencies of the conclusion being derived, and the
// replacement is returned. Otherwise null, subject untouched.
Obj** LookupTransformation(Obj** subject, int32_t kind);
// Whether the rule hook of the simplification pass may rewrite a node: a hook other than
// LookupTransformation may, LookupTransformation only when the current theory or one enclosing
// it holds a usable rule of kind.
bool RulesOfKindMayApply(int32_t kind);
// Scans theory and every theory enclosing it; stops at the first match when FirstOne is set.
// True when the scan stopped on a match.
bool allintheory(Obj** subject, int32_t kind, Obj** theory);
// Disposes every held result and empties both lists.
void ClearReplacements();

// Consumes a product (any other tree is returned as it is) and returns one product of all its
// factors and those of the products nested in it, depth first, each smoothed (SmoothObj2).
Obj** RemoveParensObj(Obj** product);
// Number of non-product factors of a product and of the products nested in it.
int32_t CountTheMults(Obj** product);
// Moves those factors into into's slots from *countme on, advancing it.
void CollectThemObj(Obj** product, Obj** into, int32_t* countme);

// The rule hook of the simplification pass (LookupTransformation) and the wildcard hooks of
// Equiv. Idempotent.
void InstallRuleHooks();
