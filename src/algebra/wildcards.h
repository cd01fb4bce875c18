// Wildcards and their bindings: the matching entry point EqWild, the per-letter test and
// binding of one pattern wildcard, the leftover terms of a top-level n-ary match, and
// PlugInWildcards, which builds a rule's result from its replacement side.
//
// A wildcard is a '`' leaf holding one letter; its letter names what it accepts while unbound:
//   a..h  an expression constant in every variable (IsConstant with no variable)
//   i..n  an integer leaf 'i' (a negative integer is a negation and does not qualify)
//   o..r  anything
//   s..z  a constant, or an expression of algebraic class 2
// Only a..z have binding slots. A wildcard of any other letter binds nothing and matches only
// a subject wildcard of the same letter; PlugInWildcards leaves it as it is.
//
// The bindings are global and belong to the match in progress: a letter met twice needs the
// same subexpression both times; a failed match keeps what it bound until the next EqWild
// starts from an empty table. Matching is deterministic, because replayed steps rely on it.
//
// Typical use (the integral table and the rule lookup):
//   if (EqWild(subject, pattern)) result = PlugInWildcards(DupObj(replacement));
#pragma once

#include <array>
#include <cstdint>

struct Obj;

inline constexpr int32_t kWildLeftSlot = 26;   // terms left over before the matched block
inline constexpr int32_t kWildRightSlot = 27;  // terms left over after it
inline constexpr int32_t kWildSlotCount = 28;
// ProcessLEFTover's which: 16 the left leftover, 17 the right one (slot = which + 10).
inline constexpr int32_t kLeftOver = 16;
inline constexpr int32_t kRightOver = 17;

// Binding slots: 0..25 the letters a..z, 26 and 27 the leftovers; null = unbound. Every bound
// slot owns a private copy.
extern std::array<Obj**, kWildSlotCount> WildArgs;
// 1 while every slot is null.
extern uint8_t WildcardsFree;
// While set, an unbound wildcard only tests its letter's class and binds nothing (the n-ary
// matcher's plausibility rounds).
extern uint8_t CheckPlausible;
// '+' or '*': the kind of the top-level sum or product whose leftovers are in slots 26 and 27;
// 0 when none.
extern uint8_t TopLeftOverOpL, TopLeftOverOpR;

// Whether subject matches pattern, wildcards of the pattern binding. Starts from an empty
// table. A subject Equivalent to the pattern matches with nothing bound. Leaves UseWild set.
bool EqWild(Obj** subject, Obj** pattern);
// Tests or binds one pattern wildcard against subject (called by Equiv in wildcard mode and by
// the n-ary matcher for a gathered group of terms).
bool ProcessWild(Obj** subject, Obj** wildcard);
// Binds a leftover (which 16: left, 17: right), or checks it against the one bound.
bool ProcessLEFTover(Obj** leftover, int32_t which);
// Consumes replacement (a copy the caller gives up, also on an error) and returns it with every
// bound wildcard replaced by a copy of its binding and the leftovers put back around it.
Obj** PlugInWildcards(Obj** replacement);
// The substitution step alone: consumes tree, returns it with bound wildcards replaced.
Obj** plugin(Obj** tree);

// Disposes every binding and clears the leftover kinds (what EqWild does first).
void ClearWildArgs();

// Placeholder letters (the integral table's upper-case letters and digits). While a table of
// 128 predefined ids by letter is set, a pattern wildcard whose letter has a non-zero id
// matches any reference to the predefined object of that id, and PlugInWildcards makes a new
// reference to it (NewPredef) in the current theory. Null sets placeholders off.
void SetWildPlaceholders(const int32_t* idsByLetter);
const int32_t* WildPlaceholders();
// The algebra hooks ProcessWild and WildNary, so Equiv matches wildcards (idempotent; EqWild
// calls it).
void InstallWildcardHooks();
