// Matching a sum or product against a pattern sum or product in any order (wildcard mode).
//
// Each pattern term finds a distinct subject term; a wildcard pattern term may gather several
// subject terms into one group; factors are brought together only when they commute; at the
// top level of a match the subject terms no pattern term used are bound as left and right
// leftovers (wildcards.h), below it every subject term must be used. The subject and pattern
// are never changed (apart from the in-place encoding Equiv does). The whole state of one call
// is a fixed-size record on the stack; the caller keeps the subject at 16 terms or fewer.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int32_t kMaxNaryTerms = 16;
inline constexpr uint8_t kNoPartner = 17;

// The state of one n-ary match.
struct NaryMatch {
  int32_t subjectCount;   // at most 16; one more when a factor 1 was appended
  int32_t patternCount;
  Obj** gathered[16];     // per pattern term: the subject terms gathered for a wildcard
  Obj** leftLeftover;     // subject terms before the matched block
  Obj** rightLeftover;    // subject terms after it
  uint8_t patternPartner[18];  // 17 none; [16] stands for the left leftover
  uint8_t patternSeveral[18];
  uint8_t patternAssigned[18];
  uint8_t subjectPartner[17];
  uint8_t subjectSeveral[17];
  uint8_t subjectUsed[17];
  uint8_t leftOp, rightOp;
  uint16_t candidates[16];  // per pattern term: bit i when subject term i can match it
};

// subject and pattern are sums (or products) of one kind, the subject with at least as many
// terms as the pattern and at most 16. Bindings made stay in WildArgs.
bool WildNary(Obj** subject, Obj** pattern);

// The steps, for tests that look at one.
// A new pattern with the terms distributed and the wildcards bound, or null.
Obj** GetNewPat(Obj** subject, Obj** pattern, NaryMatch* nc);
// Final assignment of subject terms to the new pattern's terms.
bool FixNC(Obj** subject, Obj** newPattern, NaryMatch* nc);
// The subject, or a reordered copy, in which the partners of the pattern terms stand together
// in pattern order; null when the factors cannot be brought together. Never changes subject.
Obj** NewCommuteCheck(Obj** subject, NaryMatch* nc);
Obj** GetNewOrg(Obj** subject, NaryMatch* nc, int32_t level);
Obj** ChangeOrder(Obj** subject, NaryMatch* nc, uint8_t level);
// Moves pattern term j to its next candidate, moving later owners along a chain if need be.
bool FindAnotheri(NaryMatch* nc, int32_t j);
