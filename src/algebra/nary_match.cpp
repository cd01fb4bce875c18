// N-ary pattern matching: candidates, distribution of terms over the pattern, and the
// reordering that brings partners together.
#include "algebra/nary_match.h"

#include <cstring>
#include <vector>

#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/wildcards.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

namespace {

Obj** Term(Obj** nary, int32_t i) { return SubObj(nary, i); }

bool IsWildTerm(Obj** t) { return t && (*t)->type == kWildcardKind; }

// Partner entries start at 17, which is no term index, because 0 would name the first term;
// patternPartner[16] holds 16 instead, the mark of the left leftover. The trees in gathered and in
// the two leftovers are not touched, so WildNary can clear the record between its two rounds
// without losing what they own.
void ClearRecord(NaryMatch* nc) {
  for (int32_t i = 0; i < 16; ++i) {
    nc->candidates[i] = 0;
    nc->patternPartner[i] = kNoPartner;
    nc->subjectPartner[i] = kNoPartner;
    nc->patternSeveral[i] = nc->patternAssigned[i] = 0;
    nc->subjectSeveral[i] = nc->subjectUsed[i] = 0;
  }
  nc->subjectPartner[16] = kNoPartner;
  nc->subjectSeveral[16] = nc->subjectUsed[16] = 0;
  nc->patternPartner[17] = kNoPartner;
  nc->patternSeveral[17] = nc->patternAssigned[17] = 0;
  nc->patternPartner[16] = 16;
  nc->patternSeveral[16] = nc->patternAssigned[16] = 0;
  nc->leftOp = nc->rightOp = 0;
}

// Which subject term can match which pattern term, by letter classes only (nothing binds).
bool BuildCandidates(Obj** s, Obj** p, NaryMatch* nc) {
  // The destructor puts the flag back on every way out, early returns included. Left at 1, it
  // would turn the later Equiv calls, which are meant to bind wildcards, into mere plausibility
  // checks.
  struct Restore {
    uint8_t saved = CheckPlausible;
    ~Restore() { CheckPlausible = saved; }
  } restore;
  CheckPlausible = 1;
  uint8_t kind = (*s)->type;
  for (int32_t i = 0; i < nc->subjectCount; ++i) {
    bool matched = false;
    for (int32_t j = 0; j < nc->patternCount; ++j) {
      if (!Equiv(Term(s, i), Term(p, j))) continue;
      // A second match only marks the term as contested; the partner entry keeps the first one
      // found. If subject terms 0 and 2 both fit pattern term 1, candidates[1] becomes 1 | 4 = 5,
      // patternSeveral[1] becomes 1 and patternPartner[1] stays 0.
      if (matched) nc->subjectSeveral[i] = 1;
      if (nc->candidates[j] != 0) nc->patternSeveral[j] = 1;
      nc->candidates[j] = static_cast<uint16_t>(nc->candidates[j] | (1u << i));
      if (nc->patternPartner[j] == kNoPartner) nc->patternPartner[j] = static_cast<uint8_t>(i);
      if (nc->subjectPartner[i] == kNoPartner) nc->subjectPartner[i] = static_cast<uint8_t>(j);
      matched = true;
    }
    // At the top level a term that fits nothing can still go into a leftover. Below it every
    // subject term must be used, so the match is lost here.
    if (!matched && levelfromtop > 0) return false;
    nc->leftOp = nc->rightOp = kind;
  }
  for (int32_t j = 0; j < nc->patternCount; ++j) {
    if (nc->candidates[j] == 0) return false;
  }
  return true;
}

// Only the pairing is recorded; a binding comes from the Equiv call made before, or for a group
// from SettleGroup later. A further call for the same j overwrites patternPartner[j], so for a
// group it names the term gathered last.
void Assign(NaryMatch* nc, int32_t i, int32_t j) {
  nc->patternAssigned[j] = 1;
  nc->subjectUsed[i] = 1;
  nc->patternPartner[j] = static_cast<uint8_t>(i);
  nc->subjectPartner[i] = static_cast<uint8_t>(j);
}

// A copy of subject term i goes in front of the group gathered for pattern term j.
void Gather(Obj** s, NaryMatch* nc, int32_t i, int32_t j) {
  InsertObj(nc->gathered[j], 0, DupObj(Term(s, i)));
}

int32_t FirstUnusedCandidate(const NaryMatch* nc, int32_t j) {
  for (int32_t i = 0; i < nc->subjectCount && i < 16; ++i) {
    if ((nc->candidates[j] >> i & 1u) && !nc->subjectUsed[i]) return i;
  }
  return -1;
}

// The first pattern term having subject term i as a candidate that is unassigned or a
// wildcard; -1 when none.
int32_t TakerOf(Obj** p, const NaryMatch* nc, int32_t i) {
  for (int32_t j = 0; j < nc->patternCount; ++j) {
    if ((nc->candidates[j] >> i & 1u) && (!nc->patternAssigned[j] || IsWildTerm(Term(p, j)))) {
      return j;
    }
  }
  return -1;
}

// Owns the pieces GetNewPat builds until they are placed.
struct PatternSlots {
  std::vector<Obj**> slots;
  ~PatternSlots() {
    for (Obj** s : slots) DisposeObjQuiet(s);
  }
};

// Four passes go from forced pairs to free ones: pattern terms with one candidate, subject terms
// with one taker, pattern terms still without a partner, then the remaining subject terms. Taking
// forced pairs first keeps a term that has a choice from using up the only partner of another. On
// failure the pieces built so far stay with ps and nc, whose owners dispose of them.
bool DistributeTerms(Obj** s, Obj** p, NaryMatch* nc, PatternSlots& ps) {
  uint8_t kind = (*s)->type;
  int32_t k = nc->patternCount;
  for (int32_t j = 0; j < k; ++j) {
    Obj** pj = Term(p, j);
    if (!nc->patternSeveral[j]) {
      int32_t i = nc->patternPartner[j];
      if (!Equiv(Term(s, i), pj) || nc->subjectUsed[i]) return false;
      Assign(nc, i, j);
      // The new pattern gets the subject's own term here, so a wildcard with a single candidate no
      // longer appears in it.
      ps.slots[static_cast<size_t>(j)] = DupObj(Term(s, i));
    } else if (IsWildTerm(pj)) {
      // A wildcard with several candidates starts as an empty group of the subject's kind; a
      // non-null gathered[j] is what tells the later passes to collect terms instead of comparing
      // them.
      nc->gathered[j] = NewNary(kind, 0);
    } else {
      ps.slots[static_cast<size_t>(j)] = DupObj(pj);
    }
  }
  // The walk runs from the last term down because Gather inserts in front: terms 1 and 3 gathered
  // in this pass end up in the order 1, 3. The test j >= 16 skips terms that have no partner.
  for (int32_t i = nc->subjectCount - 1; i >= 0; --i) {
    int32_t j = nc->subjectPartner[i];
    if (nc->subjectSeveral[i] || nc->subjectUsed[i] || j >= 16) continue;
    if (nc->gathered[j]) {
      Gather(s, nc, i, j);
    } else if (!Equiv(Term(s, i), Term(p, j))) {
      return false;
    }
    Assign(nc, i, j);
  }
  for (int32_t j = 0; j < k; ++j) {
    if (nc->patternAssigned[j]) continue;
    int32_t i = FirstUnusedCandidate(nc, j);
    if (i < 0) return false;
    if (nc->gathered[j]) {
      Gather(s, nc, i, j);
    } else if (!Equiv(Term(s, i), Term(p, j))) {
      return false;
    }
    Assign(nc, i, j);
  }
  for (int32_t i = 0; i < nc->subjectCount; ++i) {
    if (nc->subjectUsed[i] || nc->subjectPartner[i] == kNoPartner) continue;
    int32_t j = TakerOf(p, nc, i);
    // Running out of takers is no failure at this point. The terms not placed are judged in
    // WildNary, as leftovers at the top level or as a mismatch below it.
    if (j < 0) break;
    if (nc->gathered[j]) {
      Gather(s, nc, i, j);
    } else if (!Equiv(Term(s, i), Term(p, j))) {
      break;
    }
    Assign(nc, i, j);
  }
  return true;
}

// A gathered group binds its wildcard whole, or else the first of its terms that matches the
// wildcard stands alone for it.
bool SettleGroup(Obj** p, NaryMatch* nc, int32_t j) {
  // The smoothed tree is stored back at once, so the record owns the current group whichever way
  // this method ends.
  Obj** group = nc->gathered[j] = SmoothObj(nc->gathered[j]);
  if (ProcessWild(group, Term(p, j))) return true;
  // Trying single terms makes sense only while smoothing has left a non-empty sum or product of
  // the pattern's kind.
  if ((*group)->type != (*p)->type || (*group)->count == 0) return false;
  for (int32_t t = 0; t < (*group)->count; ++t) {
    if (!Equiv(Term(group, t), Term(p, j))) continue;
    if (nc->leftOp == 0) nc->leftOp = (*group)->type;
    // The chosen term replaces the group in the record before the rest is disposed of, so
    // gathered[j] never points to a freed tree.
    nc->gathered[j] = TakeObj(group, t);
    DisposeObj(group);
    int32_t given = nc->patternPartner[j];
    nc->patternPartner[17] = static_cast<uint8_t>(given);
    nc->patternAssigned[17] = 1;
    if (given < 17) {
      nc->subjectUsed[given] = 1;
      nc->subjectPartner[given] = kNoPartner;
    }
    return true;
  }
  return false;
}

void DisposeGathered(NaryMatch* nc) {
  for (Obj**& g : nc->gathered) {
    DisposeObjQuiet(g);
    g = nullptr;
  }
}

// ---- Reordering --------------------------------------------------------------------------

struct SavedArrays {
  uint8_t patternPartner[16];
  uint16_t candidates[16];
  uint8_t subjectPartner[17];
};

void Save(const NaryMatch* nc, SavedArrays* s) {
  memcpy(s->patternPartner, nc->patternPartner, sizeof s->patternPartner);
  memcpy(s->candidates, nc->candidates, sizeof s->candidates);
  memcpy(s->subjectPartner, nc->subjectPartner, sizeof s->subjectPartner);
}

void Restore(NaryMatch* nc, const SavedArrays* s) {
  memcpy(nc->patternPartner, s->patternPartner, sizeof s->patternPartner);
  memcpy(nc->candidates, s->candidates, sizeof s->candidates);
  memcpy(nc->subjectPartner, s->subjectPartner, sizeof s->subjectPartner);
}

// A copy of s with its terms in the order of `order` (old positions); the record renumbered.
Obj** Reorder(Obj** s, NaryMatch* nc, const std::vector<int32_t>& order) {
  int32_t n = static_cast<int32_t>(order.size());
  Obj** copy = NewNary((*s)->type, n);
  ObjHolder held(copy);
  for (int32_t k = 0; k < n; ++k) SetObj(copy, k, DupObj(Term(s, order[static_cast<size_t>(k)])));
  // newPos is the inverse of order. For order 0, 2, 3, 1 the old term 1 now stands at 3, so newPos
  // is 0, 3, 1, 2 and a candidate mask of 2 (bit 1) becomes 8 (bit 3).
  uint8_t newPos[17];
  for (int32_t k = 0; k < 17; ++k) newPos[k] = static_cast<uint8_t>(k);
  for (int32_t k = 0; k < n; ++k) newPos[order[static_cast<size_t>(k)]] = static_cast<uint8_t>(k);
  for (int32_t j = 0; j < nc->patternCount; ++j) {
    if (nc->patternPartner[j] < n) nc->patternPartner[j] = newPos[nc->patternPartner[j]];
    uint16_t bits = 0;
    for (int32_t i = 0; i < n && i < 16; ++i) {
      if (nc->candidates[j] >> i & 1u) bits = static_cast<uint16_t>(bits | (1u << newPos[i]));
    }
    nc->candidates[j] = bits;
  }
  // The entries are permuted from copies, because writing in place would overwrite values that are
  // still to be read.
  uint8_t sp[17], several[17], used[17];
  memcpy(sp, nc->subjectPartner, sizeof sp);
  memcpy(several, nc->subjectSeveral, sizeof several);
  memcpy(used, nc->subjectUsed, sizeof used);
  for (int32_t i = 0; i < n; ++i) {
    nc->subjectPartner[newPos[i]] = sp[i];
    nc->subjectSeveral[newPos[i]] = several[i];
    nc->subjectUsed[newPos[i]] = used[i];
  }
  return held.release();
}

// An empty range (from > to) counts as commuting. The range must not include `at` itself unless a
// term is to be compared with itself.
bool CommutesWithAll(Obj** s, int32_t at, int32_t from, int32_t to) {
  for (int32_t k = from; k <= to; ++k) {
    if (!CommutesWith(Term(s, at), Term(s, k))) return false;
  }
  return true;
}

// Positions 0..n-1 with the run [from, to] taken out and put in front of position `before`
// (a position outside the run).
std::vector<int32_t> MoveRun(int32_t n, int32_t from, int32_t to, int32_t before) {
  // For n = 5, from = to = 3 and before = 1 the result is 0, 3, 1, 2, 4. A `before` of n or more
  // is never met in the loop, so the run is appended after it.
  std::vector<int32_t> order;
  for (int32_t k = 0; k < n; ++k) {
    if (k == before) {
      for (int32_t m = from; m <= to; ++m) order.push_back(m);
    }
    if (k < from || k > to) order.push_back(k);
  }
  if (before >= n) {
    for (int32_t m = from; m <= to; ++m) order.push_back(m);
  }
  return order;
}

}  // namespace

// The scan starts above the current partner, so partners only move up and repeated calls come to
// an end. If term 0 holds subject 0 and may take 1, while term 1 holds 1 and may take 2, then term
// 1 moves to 2 and term 0 takes 1. A false result leaves the record unchanged, because a chain
// writes only once its last link has succeeded.
bool FindAnotheri(NaryMatch* nc, int32_t j) {
  int32_t current = nc->patternPartner[j];
  for (int32_t i = current + 1; i < 16 && i < nc->subjectCount; ++i) {
    if (!(nc->candidates[j] >> i & 1u)) continue;
    int32_t owner = nc->subjectPartner[i];
    // A term of no pattern term, or of this or an earlier one, is free to take; a later
    // owner must move on first (an augmenting chain).
    if (owner <= j || owner >= nc->patternCount || FindAnotheri(nc, owner)) {
      nc->subjectPartner[i] = static_cast<uint8_t>(j);
      nc->patternPartner[j] = static_cast<uint8_t>(i);
      return true;
    }
  }
  return false;
}

// Partners of pattern terms 0 to j-1 are expected to stand side by side already, from
// patternPartner[0] to p; this step joins the partner q of term j to the end of that block. It
// returns s itself when nothing has to move, a new copy when something does, and null when factors
// that do not commute are in the way.
Obj** ChangeOrder(Obj** s, NaryMatch* nc, uint8_t j) {
  int32_t n = nc->subjectCount;
  int32_t p = nc->patternPartner[j - 1], q = nc->patternPartner[j];
  if (q == p) {
    if (!nc->subjectSeveral[p] || !FindAnotheri(nc, j - 1)) return s;
    // Both pattern terms held the same subject term. The earlier one is advanced, then the two
    // entries are swapped so that the finished block keeps its end: with both at 2 and the next
    // candidate 4, p stays 2 and q becomes 4.
    std::swap(nc->patternPartner[j - 1], nc->patternPartner[j]);
    p = nc->patternPartner[j - 1];
    q = nc->patternPartner[j];
  }
  if (q == p + 1 || q >= n || p >= n) return s;
  bool product = (*s)->type == oKind::Product;
  int32_t first = nc->patternPartner[0];
  std::vector<int32_t> order;
  if (q < p) {
    // Either q crosses everything up to p, or the whole block crosses everything from q up to its
    // own start. With the block at 2..3, q = 0 and n = 5, the first way gives 1, 2, 3, 0, 4 and
    // the second 2, 3, 0, 1, 4. Terms of a sum need no check.
    if (!product || CommutesWithAll(s, q, q + 1, p)) {
      order = MoveRun(n, q, q, p + 1);
    } else {
      for (int32_t b = first; b <= p; ++b) {
        if (!CommutesWithAll(s, b, q, first - 1)) return nullptr;
      }
      order = MoveRun(n, first, p, q);
    }
  } else {
    // Here q lies to the right, and only the terms between p and q are crossed. With the block at
    // 0..1 and q = 3 of five terms, moving q gives 0, 1, 3, 2, 4 and moving the block gives 2, 0,
    // 1, 3, 4.
    if (!product || CommutesWithAll(s, q, p + 1, q - 1)) {
      order = MoveRun(n, q, q, p + 1);
    } else {
      for (int32_t b = first; b <= p; ++b) {
        if (!CommutesWithAll(s, b, p + 1, q - 1)) return nullptr;
      }
      order = MoveRun(n, first, p, q);
    }
  }
  return Reorder(s, nc, order);
}

// A backtracking search: `level` is the last pattern term already in place, -1 at the start, and
// each call places the next one and recurses. If the deeper levels fail, this level moves on to
// its next candidate. The result is s itself or a new tree that the caller owns.
Obj** GetNewOrg(Obj** s, NaryMatch* nc, int32_t level) {
  int32_t next = level + 1;
  if (next >= nc->patternCount) return s;
  SavedArrays saved;
  Obj** r = s;
  if (next > 0) {
    for (;;) {
      // The state is saved again after each move to another candidate, so that a later Restore
      // undoes the trial but keeps the candidate reached.
      Save(nc, &saved);
      r = ChangeOrder(s, nc, static_cast<uint8_t>(next));
      if (r) break;
      Restore(nc, &saved);
      if (!FindAnotheri(nc, next)) return nullptr;
    }
  } else {
    Save(nc, &saved);
  }
  for (;;) {
    Obj** t;
    {
      // A copy made at this level is disposed of unless the deeper call returns that very tree; s
      // belongs to the caller and is never held.
      ObjHolder owned(r != s ? r : nullptr);
      t = GetNewOrg(r, nc, next);
      if (t == r) owned.release();
    }
    if (t) return t;
    // Deeper levels and Reorder have renumbered the record for a copy that is now gone, so the
    // numbering that fits s must come back before another candidate is chosen.
    Restore(nc, &saved);
    if (!FindAnotheri(nc, next)) return nullptr;
    if (next == 0) {
      Save(nc, &saved);
      r = s;
      continue;
    }
    for (;;) {
      Save(nc, &saved);
      r = ChangeOrder(s, nc, static_cast<uint8_t>(next));
      if (r) break;
      Restore(nc, &saved);
      if (!FindAnotheri(nc, next)) return nullptr;
    }
  }
}

Obj** NewCommuteCheck(Obj** s, NaryMatch* nc) {
  uint8_t cls = GetClass(s);
  int32_t level = levelfromtop;
  Obj** r = GetNewOrg(s, nc, -1);
  levelfromtop = level;
  if (r == nullptr || cls == kClassOperator) return r;
  ObjHolder owned(r != s ? r : nullptr);
  if (GetClass(r) != kClassOperator) {
    owned.release();
    return r;
  }
  // The reordering left an operator last, where it would apply to nothing: a factor 1 closes
  // the product.
  if (r == s) owned.reset(r = DupObj(s));
  if ((*r)->type != oKind::Product) {
    owned.release();
    return nTimes(r, nOne());
  }
  // With 16 factors the count now reaches 17, which is why the subject arrays have one entry more
  // than kMaxNaryTerms.
  InsertObj(r, (*r)->count, nOne());
  ++nc->subjectCount;
  return owned.release();
}

// Even when null is returned, the leftovers and groups created here remain in nc, and the caller
// must dispose of them.
Obj** GetNewPat(Obj** s, Obj** p, NaryMatch* nc) {
  uint8_t kind = (*s)->type;
  nc->leftLeftover = NewNary(kind, 0);
  nc->rightLeftover = NewNary(kind, 0);
  for (Obj**& g : nc->gathered) g = nullptr;
  PatternSlots ps;
  ps.slots.assign(static_cast<size_t>(nc->patternCount), nullptr);
  if (!DistributeTerms(s, p, nc, ps)) return nullptr;
  for (int32_t j = 0; j < nc->patternCount; ++j) {
    if (nc->gathered[j] && !SettleGroup(p, nc, j)) return nullptr;
  }
  // Groups of the pattern's kind are spliced in term by term.
  std::vector<Obj**> terms;
  for (int32_t j = 0; j < nc->patternCount; ++j) {
    Obj** g = nc->gathered[j];
    if (g == nullptr) {
      terms.push_back(ps.slots[static_cast<size_t>(j)]);
      // Clearing the slot hands the term over to `terms`; otherwise the destructor of ps would
      // free a tree that the result uses.
      ps.slots[static_cast<size_t>(j)] = nullptr;
      continue;
    }
    nc->gathered[j] = nullptr;
    if ((*g)->type == (*p)->type && (*g)->count > 0) {
      ObjHolder group(g);
      while ((*g)->count > 0) {
        // The term is parked in ps.slots while the group is shortened and `terms` grows, so it has
        // an owner if one of these steps raises an error.
        ps.slots.push_back(TakeObj(g, 0));
        DeleteObj(g, 0, 1);
        terms.push_back(ps.slots.back());
        ps.slots.back() = nullptr;
      }
    } else {
      terms.push_back(g);
    }
  }
  // Splicing can make the new pattern longer than the old one: two pattern terms whose wildcard
  // gathered three subject terms give four. More than 16 would not fit the arrays of the record.
  if (static_cast<int32_t>(terms.size()) > kMaxNaryTerms) {
    for (Obj** t : terms) DisposeObj(t);
    return nullptr;
  }
  Obj** result = NewNary((*p)->type, static_cast<int32_t>(terms.size()));
  for (size_t k = 0; k < terms.size(); ++k) SetObj(result, static_cast<int32_t>(k), terms[k]);
  return result;
}

// The passes follow the order of DistributeTerms, but every pattern term now takes a single
// partner, since the groups have already been spliced in. A subject term without a taker in the
// last pass ends it without failure and is left for WildNary to judge.
bool FixNC(Obj** s, Obj** pp, NaryMatch* nc) {
  int32_t k = nc->patternCount;
  for (int32_t j = 0; j < k; ++j) {
    if (nc->patternSeveral[j]) continue;
    int32_t i = nc->patternPartner[j];
    if (!Equiv(Term(s, i), Term(pp, j)) || nc->subjectUsed[i]) return false;
    Assign(nc, i, j);
  }
  for (int32_t i = nc->subjectCount - 1; i >= 0; --i) {
    int32_t j = nc->subjectPartner[i];
    if (nc->subjectSeveral[i] || nc->subjectUsed[i] || j >= 16) continue;
    if (!Equiv(Term(s, i), Term(pp, j))) return false;
    Assign(nc, i, j);
  }
  for (int32_t j = 0; j < k; ++j) {
    if (nc->patternAssigned[j]) continue;
    int32_t i = FirstUnusedCandidate(nc, j);
    if (i < 0 || !Equiv(Term(s, i), Term(pp, j))) return false;
    Assign(nc, i, j);
  }
  for (int32_t i = 0; i < nc->subjectCount; ++i) {
    if (nc->subjectUsed[i] || nc->subjectPartner[i] == kNoPartner) continue;
    int32_t j = TakerOf(pp, nc, i);
    if (j < 0 || !Equiv(Term(s, i), Term(pp, j))) break;
    Assign(nc, i, j);
  }
  return true;
}

bool WildNary(Obj** s, Obj** p) {
  NaryMatch nc;
  ClearRecord(&nc);
  // These pointers must be null before cleanup exists, because its destructor disposes of them
  // even when the match ends at the first check.
  for (Obj**& g : nc.gathered) g = nullptr;
  nc.leftLeftover = nc.rightLeftover = nullptr;
  // Whatever the match built is disposed on every path, errors included.
  struct Cleanup {
    NaryMatch* nc;
    ~Cleanup() {
      DisposeGathered(nc);
      DisposeObjQuiet(nc->leftLeftover);
      DisposeObjQuiet(nc->rightLeftover);
    }
  } cleanup{&nc};
  nc.subjectCount = (*s)->count;
  nc.patternCount = (*p)->count;
  if (nc.subjectCount > kMaxNaryTerms || nc.patternCount > nc.subjectCount) return false;
  bool top = levelfromtop == 0;
  if (!BuildCandidates(s, p, &nc)) return false;
  ObjHolder newPattern(GetNewPat(s, p, &nc));
  if (newPattern == nullptr) return false;
  Obj** pp = newPattern.get();
  // The second round works with the new pattern, whose length can differ, so pairings found for
  // the old one mean nothing any more.
  ClearRecord(&nc);
  nc.patternCount = (*pp)->count;
  if (!BuildCandidates(s, pp, &nc)) return false;
  if (!FixNC(s, pp, &nc)) return false;
  Obj** r = NewCommuteCheck(s, &nc);
  if (r == nullptr) return false;
  ObjHolder reordered(r != s ? r : nullptr);
  // After reordering, the partners fill patternCount positions in a row from here. With five
  // terms, start 1 and three pattern terms, term 0 goes to the left leftover and term 4 to the
  // right one.
  int32_t start = nc.patternPartner[0];
  for (int32_t k = 0; k < start && k < (*r)->count; ++k) {
    InsertObj(nc.leftLeftover, (*nc.leftLeftover)->count, DupObj(Term(r, k)));
  }
  for (int32_t k = start + nc.patternCount; k < nc.subjectCount && k < (*r)->count; ++k) {
    InsertObj(nc.rightLeftover, (*nc.rightLeftover)->count, DupObj(Term(r, k)));
  }
  Obj** sides[2] = {nc.leftLeftover, nc.rightLeftover};
  uint8_t ops[2] = {nc.leftOp, nc.rightOp};
  for (int32_t side = 0; side < 2; ++side) {
    Obj** left = SmoothObj(sides[side]);
    // The smoothed tree goes back into the record so that cleanup frees the current one.
    if (side == 0) nc.leftLeftover = left; else nc.rightLeftover = left;
    if (!top) {
      // Below the top level nothing may be left over, so each side has to be the neutral element
      // of its operation, 1 for a product and 0 for a sum.
      bool identity = ops[side] == '*' ? IsOne(left) : IsZero(left);
      if (!identity) return false;
    } else if (!ProcessLEFTover(left, side == 0 ? kLeftOver : kRightOver)) {
      return false;
    }
  }
  if (top) {
    TopLeftOverOpL = nc.leftOp;
    TopLeftOverOpR = nc.rightOp;
  }
  return true;
}
