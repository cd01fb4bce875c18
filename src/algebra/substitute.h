// Substitution: putting definitions (equations such as a = 3 or f(?x) = ?x^2) into an
// expression. A node matches a definition when the definition's theory and the node's place
// see each other (one contains the other) and the node matches the definition's pattern with
// wildcards; the node is then replaced by the other side with the wildcards bound. Forward,
// the pattern is the left side; backward, the right side.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Obj;

inline constexpr int32_t kMaxSubstDefinitions = 32;
inline constexpr int16_t kErrSubstNotEquation = 13285;

struct oSubstDefinition {
  Obj** name;       // the left side, enclosing parentheses removed
  Obj** value;      // the right side, enclosing parentheses removed
  Obj** forbidden;  // the definition's equation: nothing is put into it
  Obj** inTheory;   // the theory that holds the definition's statement
  Obj** statement;  // the definition's statement
};

struct oSubstitution {
  std::vector<oSubstDefinition> defs;
  uint8_t backward = 0;
  // The side matched and the side put in for definition j.
  Obj** Pattern(int32_t j) const { return backward ? defs[j].value : defs[j].name; }
  Obj** Replacement(int32_t j) const { return backward ? defs[j].name : defs[j].value; }
};

// Adds the definition that statement (an assumption or conclusion whose expression is an
// equation '=') holds; false when it is no such statement or the table is full.
bool AddSubstDefinition(oSubstitution& s, Obj** statement);
// The first definition node matches at a place of theory place (null: the current theory),
// or -1; sets the matching theory current. Bindings of the match stay for SubstBound.
int32_t MatchSubstDefinition(const oSubstitution& s, Obj** node, Obj** place);
// A copy of definition j's replacement side with the last match's bindings put in.
Obj** SubstBound(const oSubstitution& s, int32_t j);
// A definite integral whose variable of integration is one of the patterns: only its limits
// take the definitions, so that x = 2 leaves the x of an integral over x alone.
bool SubstBoundIntegral(const oSubstitution& s, Obj** node);
// Replaces every match below node (node itself only when it has a parent) in place; a
// replacement is not searched again. Returns the number of replacements.
int32_t SubstituteEverywhere(const oSubstitution& s, Obj** node, Obj** place);
// Consumes part (a detached copy): the whole part replaced when it matches, else every match
// inside it. Returns the result.
Obj** SubstituteInPart(const oSubstitution& s, Obj** part, Obj** place);
// Visits every outermost match below node in slot order (hidden nodes skipped unless
// withHidden) until visit returns false; the walk gives up after limit matches.
void ForEachSubstMatch(const oSubstitution& s, Obj** node, Obj** place, bool withHidden,
                       const std::function<bool(Obj** match, int32_t which)>& visit,
                       int32_t limit = 16384);
