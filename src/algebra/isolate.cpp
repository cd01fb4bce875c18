// Isolate and Move Over: the frontier of cases that the levels are undone on, each level split
// into the cases its handler plans (isolate_handlers.cpp, with the signs and domains of
// isolate_signs.cpp), and the case theories the cases are put into at the end.
//
// Every level is undone so that the cases together hold exactly where the level's relation
// holds, over the reals: squaring (a square root, an even root) keeps the condition that the
// other side is not negative, an even power or an absolute value below a bound gives both
// bounds at once, the inverse of a function keeps the range of that function's values, a
// division keeps the sign and the non-zero condition of what it divides by. A condition whose
// truth is known decides (the case is dropped, or it is the only one); an unknown one becomes
// the case's assumption.
#include "algebra/isolate_internal.h"

using namespace isolate_detail;

namespace {

// ---- the frontier ----------------------------------------------------------------------------

using Case = oUnwrapState::Case;

Obj** TwinIn(Obj** root, Obj** node, Obj** copy) {
  if (node == root) return copy;
  Obj** p = TwinIn(root, (*node)->parent, copy);
  return p ? Kid(p, (*node)->index) : nullptr;
}

// A copy of a case, with copies of its relations and assumptions.
Case CopyCase(const Case& from) {
  Case c;
  c.path = from.path;
  c.conjDone = from.conjDone;
  c.status = from.status;
  for (Obj** r : from.conj) c.conj.push_back(DupObj(r));
  for (const auto& level : from.levels) {
    oUnwrapState::Level copy{level.c, level.n, {}};
    for (Obj** a : level.assumptions) copy.assumptions.push_back(DupObj(a));
    c.levels.push_back(std::move(copy));
  }
  return c;
}

std::vector<Obj**> TakeAssumptions(oUnwrapState& st) {
  std::vector<Obj**> out = std::move(st.assumptions);
  st.assumptions.clear();
  return out;
}

// A theory around statement (or one around that) already assumes a: the case theory the step
// made when it was first taken, holding what the replay would assume again.
bool AssumedAround(Obj** statement, Obj** a) {
  for (Obj** t = statement ? (*statement)->parent : nullptr; t && IsTheory(t); t = (*t)->parent) {
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (s && (*s)->type == oKind::Assumption && (*s)->count > 0 && Equivalent(SubObj(s, 0), a)) return true;
    }
  }
  return false;
}

// Performs case c of the level on relation j of case i; returns how many relations now stand
// in its place (2 when it became two that hold together).
size_t UnWrapOne(oUnwrapState& st, size_t i, size_t j, int32_t c, int32_t k) {
  Obj** rel = st.frontier[i].conj[j];
  // The sides are handed to the handler, which keeps both valid trees on every exit; an error
  // puts back what it had then.
  Obj** L = TakeObj(rel, 0);
  Obj** R = TakeObj(rel, 1);
  uint8_t flip = 0, two = 0;
  int32_t cc = c;
  st.caseDone = false;
  st.newKind = 0;
  int16_t err = oCatchError([&] { CallHandler(st, &L, &R, k, kUnwrapPerform, &cc, &flip, (*rel)->type, &two); });
  SetObj(rel, 0, L);
  SetObj(rel, 1, R);
  if (err) oError(err);
  Case& kase = st.frontier[i];
  if (st.caseDone) kase.conjDone[j] = 1;
  if (two) {
    // lower r kept and kept r upper: the lower one turned round, so that both keep the part on
    // the left for the levels below.
    Obj** lower = TakeObj(rel, 0);
    Obj** upper = TakeObj(rel, 1);
    DisposeObj(rel);
    FlipRelational(lower);
    kase.conj[j] = lower;
    kase.conj.insert(kase.conj.begin() + static_cast<std::ptrdiff_t>(j) + 1, upper);
    kase.conjDone.insert(kase.conjDone.begin() + static_cast<std::ptrdiff_t>(j) + 1, kase.conjDone[j]);
    return 2;
  }
  if (st.newKind) (*rel)->type = st.newKind;
  else if (flip) (*rel)->type = MirrorRelation((*rel)->type);
  return 1;
}

using Work = std::deque<std::pair<size_t, size_t>>;

// Splits case i at its relation j into n cases: the copies first (each set up with its
// assumptions and queued for the relations after j), then case 0 in place.
size_t Split(oUnwrapState& st, size_t i, size_t j, int32_t k, int32_t n, Work& work) {
  if (st.frontier[i].path.size() >= static_cast<size_t>(kMaxCaseLevels) + 1) {
    st.error = kErrTooManyCases;
    return 1;
  }
  auto setUp = [&](int32_t c) {
    Obj** rel = st.frontier[i].conj[j];
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    uint8_t flip = 0, two = 0;
    int32_t cc = c;
    // Counting and case set-up only read the sides.
    CallHandler(st, &L, &R, k, kUnwrapSetUp, &cc, &flip, (*rel)->type, &two);
    return TakeAssumptions(st);
  };
  for (int32_t c = 1; c < n; ++c) {
    if (st.frontier.size() >= static_cast<size_t>(kMaxCases)) {
      st.error = kErrTooManyCases;
      break;
    }
    Case copy = CopyCase(st.frontier[i]);
    copy.levels.push_back({c, n, setUp(c)});
    copy.path.insert(copy.path.begin(), {c, n});
    st.frontier.push_back(std::move(copy));
    size_t at = st.frontier.size() - 1;
    size_t advance = UnWrapOne(st, at, j, c, k);
    work.emplace_back(at, j + advance);
  }
  if (st.error) return 1;
  st.frontier[i].levels.push_back({0, n, setUp(0)});
  st.frontier[i].path.insert(st.frontier[i].path.begin(), {0, n});
  return UnWrapOne(st, i, j, 0, k);
}

// Undoes the level whose kept child has index k on relation j of case i; returns how far the
// relation index moves on.
size_t UnWrapConjunct(oUnwrapState& st, size_t i, size_t j, int32_t k, Work& work) {
  Obj** rel = st.frontier[i].conj[j];
  uint8_t r = (*rel)->type;
  int32_t n = 0;
  uint8_t flip = 0, two = 0;
  st.ResetLevel();
  Learn(st.known, st.frontier[i].levels);
  {
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    CallHandler(st, &L, &R, k, kUnwrapCount, &n, &flip, r, &two);
  }
  if (flip) (*rel)->type = MirrorRelation(r);
  Case& kase = st.frontier[i];
  if (st.noSolution) {
    kase.status = Status::kNoSolution;
    return 1;
  }
  if (st.everyValue) {
    // A relation that always holds adds nothing to the others it holds together with.
    if (kase.conj.size() > 1) {
      DisposeObj(rel);
      kase.conj.erase(kase.conj.begin() + static_cast<std::ptrdiff_t>(j));
      kase.conjDone.erase(kase.conjDone.begin() + static_cast<std::ptrdiff_t>(j));
      return 0;
    }
    kase.status = Status::kEveryValue;
    return 1;
  }
  if (n == 0) {
    // Nothing to undo here: the relation stays as it is, also for the levels below.
    kase.conjDone[j] = 1;
    return 1;
  }
  if (st.replaying && n > 1) {
    if (st.replayNext >= st.replayPath.size()) ErrorNObj(kErrReplayNewCases, SubObj(rel, 0));
    auto [c, m] = st.replayPath[st.replayNext++];
    if (c >= n) ErrorNObj(kErrReplayCaseGone, SubObj(rel, 0));
    if (m != n && c == m - 1 && c > 0) ErrorNObj(kErrReplayCaseCount, SubObj(rel, 0));
    return UnWrapOne(st, i, j, c, k);
  }
  if (n == 1) {
    if (st.assumeAlone) {
      Obj** L = SubObj(rel, 0);
      Obj** R = SubObj(rel, 1);
      int32_t c0 = 0;
      CallHandler(st, &L, &R, k, kUnwrapSetUp, &c0, &flip, (*rel)->type, &two);
      std::vector<Obj**> as = TakeAssumptions(st);
      if (st.replaying) {
        // A replay finds its case theory made already, assuming what the step assumed. An
        // assumption no theory around the conclusion holds is a case the step did not make:
        // the conclusion without it would claim more than follows.
        const bool held = std::all_of(as.begin(), as.end(), [](Obj** a) { return AssumedAround(TheConclusion, a); });
        DisposeDetached(as);
        if (!held) ErrorNObj(kErrReplayNewCases, SubObj(rel, 0));
      } else {
        st.frontier[i].levels.push_back({0, 1, std::move(as)});
      }
    }
    return UnWrapOne(st, i, j, 0, k);
  }
  return Split(st, i, j, k, n, work);
}

void UnWrapFrontier(oUnwrapState& st, int32_t k) {
  Work work;
  for (size_t i = 0; i < st.frontier.size(); ++i) work.emplace_back(i, 0);
  while (!work.empty() && !st.error) {
    auto [i, j] = work.front();
    work.pop_front();
    while (!st.error) {
      const Case& kase = st.frontier[i];
      if (kase.status != Status::kOpen || j >= kase.conj.size()) break;
      if (kase.conjDone[j] || !IsUnwrapRelation(kase.conj[j])) {
        ++j;
        continue;
      }
      j += UnWrapConjunct(st, i, j, k, work);
    }
  }
}

// Undoes the levels from the top of the left side down to the one whose kept child is part
// (with null: the quadratic pair's sum), on every case of the frontier.
void UnWrapLeft(oUnwrapState& st, Obj** part, bool final) {
  oCheckStack();
  Obj** P;
  int32_t k;
  if (!part) {
    P = st.qsum;
    k = kKeepQuadratic;
  } else {
    P = (*part)->parent;
    k = (*part)->index;
  }
  if (!P) return;
  if (!IsUnwrapRelation((*P)->parent)) {
    UnWrapLeft(st, P, false);
    if (st.error) return;
  }
  st.finalLevel = final;
  UnWrapFrontier(st, k);
}

bool OnRightSide(Obj** part, Obj** rel) {
  Obj** p = part;
  while ((*p)->parent != rel) p = (*p)->parent;
  return (*p)->index == 1;
}

// Move Over of node e whose parent p is its relation or the relation's left side; the frontier
// is the one case holding that relation.
void MoveOne(oUnwrapState& st, Obj** e) {
  Obj** p = (*e)->parent;
  Obj** rel = IsUnwrapRelation(p) ? p : (*p)->parent;
  if (p == rel) {
    Obj** whole = TakeObj(rel, 0);
    SetObj(rel, 0, nZero());
    SetObj(rel, 1, nMinus(TakeObj(rel, 1), whole));
    return;
  }
  uint8_t kind = (*p)->type;
  int32_t at = (*e)->index;
  if (kind == oKind::Quotient) {
    if (at == 0) {
      UnWrapLeft(st, SubObj(p, 1), true);
      if ((*rel)->type == oKind::Equal && st.frontier.size() == 1 && st.frontier[0].conj.size() == 1 &&
          st.frontier[0].status == Status::kOpen) {
        Obj** done = st.frontier[0].conj[0];
        for (int32_t side = 0; side < 2; ++side) {
          Obj** s = TakeObj(done, side);
          if (KindOf(s) == oKind::Quotient) {
            Obj** a = TakeObj(s, 0);
            Obj** b = TakeObj(s, 1);
            SetObj(s, 0, b);
            SetObj(s, 1, a);
            SetObj(done, side, s);
          } else {
            SetObj(done, side, nRecip(s));
          }
        }
      }
    } else {
      UnWrapLeft(st, SubObj(p, 0), true);
    }
    return;
  }
  if (ObjMap[kind - 32] & kMapBinary) {
    UnWrapLeft(st, SubObj(p, 1 - at), true);
    return;
  }
  if (ObjMap[kind - 32] & kMapUnary) {
    UnWrapLeft(st, e, true);
    return;
  }
  if (!(ObjMap[kind - 32] & kMapNary)) return;
  bool first = false;
  if (kind == oKind::Product) {
    for (int32_t j = 0; j <= at; ++j) {
      uint8_t cl = GetClass(SubObj(p, j));
      if (cl == kClassOperator || cl == kClassFunction) {
        st.error = kErrMoveBlocked;
        return;
      }
      if (cl == kClassMatrix) {
        bool endsAtE = j == at && (at == 0 || at == (*p)->count - 1);
        if (!endsAtE) {
          st.error = kErrMoveBlocked;
          return;
        }
        first = at == 0;
      }
    }
  }
  Obj** rest = Others(p, at);
  Obj** moved = DupObj(e);
  Obj** left = first ? NewBin(kind, moved, rest) : NewBin(kind, rest, moved);
  SetObj(rel, 0, left);
  UnWrapLeft(st, SubObj(left, first ? 1 : 0), true);
}

// ---- the end: the cases into the notebook -------------------------------------------------------

bool SameRelation(Obj** a, Obj** b) {
  uint8_t ka = KindOf(a), kb = KindOf(b);
  if (ka == kb && Equivalent(Kid(a, 0), Kid(b, 0)) && Equivalent(Kid(a, 1), Kid(b, 1))) return true;
  return ka == MirrorRelation(kb) && Equivalent(Kid(a, 0), Kid(b, 1)) && Equivalent(Kid(a, 1), Kid(b, 0));
}

// The case's relation: its one relation, or the product of its relations (each once, a lower
// bound written with the part on the right, so that the product reads as a chain).
Obj** CaseRelation(Case& c) {
  std::vector<Obj**> keep;
  for (Obj** r : c.conj) {
    bool met = false;
    for (Obj** k : keep) met = met || SameRelation(k, r);
    if (met) DisposeObj(r);
    else keep.push_back(r);
  }
  c.conj.clear();
  c.conjDone.clear();
  if (keep.size() == 1) return keep[0];
  Obj** product = NewNary('*', static_cast<int32_t>(keep.size()));
  for (size_t i = 0; i < keep.size(); ++i) {
    Obj** r = keep[i];
    if ((*r)->type == oKind::Greater || (*r)->type == oKind::GreaterEqual) FlipRelational(r);
    SetObj(product, static_cast<int32_t>(i), r);
  }
  return product;
}

bool HasAssumptions(const Case& c) {
  for (const auto& level : c.levels)
    if (!level.assumptions.empty()) return true;
  return false;
}

// Puts the surviving cases into the notebook: the first case's relation takes the place of the
// original one in its statement S; the others go into copies of S. Splits become case theories
// (the first in S's place, the others after it), each starting with the assumptions of its case;
// a single case with assumptions gets a case theory of its own. Every insertion and removal in
// S's theory is journalled.
class Placer {
 public:
  Placer(oUnwrapState& st, Obj** statement, Obj** rel0) : st_(st), s_(statement), rel0_(rel0) {
    for (Obj** p = rel0; p != statement; p = (*p)->parent) path_.insert(path_.begin(), (*p)->index);
  }

  void Place(std::vector<Case*> cases) {
    Group(cases, 0, nullptr);
    if (movedFrom_) _oAssertionFailure(__FILE__, __LINE__, "Placer: S not placed");
  }
  int32_t made = 0;

 private:
  // The statement for a case: S the first time, a copy after.
  Obj** StatementFor(Case& c) {
    Obj** stmt = used_ ? DupObj(s_) : s_;
    Obj** slot = rel0_;
    if (used_) {
      slot = stmt;
      for (int32_t i : path_) slot = SubObj(slot, i);
      (*stmt)->level = 0;
    }
    used_ = true;
    Obj** rel = CaseRelation(c);
    SetMe(slot, rel);
    c.relation = rel;
    if (slot == rel0_) rel0_ = rel;
    return stmt;
  }

  // Takes S out of its theory (journalled) and puts theory t in its place, S's outline level
  // going to t.
  void ReplaceS(Obj** t) {
    Obj** theory = (*s_)->parent;
    int32_t index = (*s_)->index;
    // S holds the first case still to be placed: it goes into t itself and is journalled as a
    // move once it is there, so that Undo brings back this very statement, which conclusions may
    // name. Once placed, S leaves for good.
    if (!used_ && st_.moved) {
      movedFrom_ = theory;
      movedAt_ = index;
      movedLevel_ = (*s_)->level;
    } else if (st_.deleting) {
      st_.deleting(s_);
    }
    (*t)->level = (*s_)->level;
    (*s_)->level = 0;
    TakeObj(theory, index);
    DeleteObj(theory, index, index + 1);
    InsertObj(theory, index, t);
    last_ = t;
  }
  void Journal(Obj** t) {
    ++made;
    if (st_.inserted) st_.inserted(t);
  }

  static void AddAssumptions(Obj** theory, std::vector<Obj**>& as) {
    for (Obj** a : as) AppendProp(NewAssum(a), theory);
    as.clear();
  }

  // Places cases that share their first `depth` levels, into container (null: S's theory, at
  // S's place).
  void Group(std::vector<Case*> g, size_t depth, Obj** container) {
    oCheckStack();
    Case* first = g[0];
    size_t m = depth;
    std::vector<Obj**> singles;
    while (m < first->levels.size() && first->levels[m].n == 1) {
      for (Obj** a : first->levels[m].assumptions) singles.push_back(a);
      first->levels[m].assumptions.clear();
      for (size_t i = 1; i < g.size(); ++i) {
        DisposeDetached(g[i]->levels[m].assumptions);
        g[i]->levels[m].assumptions.clear();
      }
      ++m;
    }
    if (!container && !singles.empty()) {
      Obj** t = NewTheory();
      AddAssumptions(t, singles);
      ReplaceS(t);
      Rest(g, m, t);
      Journal(t);
      return;
    }
    if (container) AddAssumptions(container, singles);
    Rest(g, m, container);
  }

  void Rest(std::vector<Case*> g, size_t m, Obj** container) {
    // Cases whose levels end here (every case but one only when a split stopped early) are
    // placed as they are.
    std::vector<Case*> more;
    for (Case* c : g) {
      if (m < c->levels.size()) {
        more.push_back(c);
        continue;
      }
      Obj** stmt = StatementFor(*c);
      if (container) {
        AppendProp(stmt, container);
        if (stmt == s_ && movedFrom_) {
          st_.moved(s_, movedFrom_, movedAt_, movedLevel_);
          movedFrom_ = nullptr;
        }
      } else if (stmt != s_) {
        Obj** after = last_ ? last_ : s_;
        InsertObj((*after)->parent, (*after)->index + 1, stmt);
        last_ = stmt;
        Journal(stmt);
      }
    }
    if (more.empty()) return;
    g = std::move(more);
    // A split: the cases in order of their number at this level.
    std::stable_sort(g.begin(), g.end(), [m](Case* a, Case* b) { return a->levels[m].c < b->levels[m].c; });
    std::vector<std::vector<Case*>> subs;
    for (Case* c : g) {
      if (subs.empty() || subs.back()[0]->levels[m].c != c->levels[m].c) subs.emplace_back();
      subs.back().push_back(c);
    }
    if (subs.size() == 1 && subs[0][0]->levels[m].assumptions.empty()) return Group(subs[0], m + 1, container);
    bool firstTheory = true;
    for (auto& sub : subs) {
      Obj** t = NewTheory();
      (*t)->level = firstTheory ? 0 : kInlineLevel;
      AddAssumptions(t, sub[0]->levels[m].assumptions);
      for (size_t i = 1; i < sub.size(); ++i) {
        DisposeDetached(sub[i]->levels[m].assumptions);
        sub[i]->levels[m].assumptions.clear();
      }
      if (container) {
        Group(sub, m + 1, t);
        AppendProp(t, container);
      } else if (firstTheory) {
        ReplaceS(t);
        Group(sub, m + 1, t);
        Journal(t);
      } else {
        (*t)->level = kInlineLevel;
        Obj** theory = (*last_)->parent;
        Group(sub, m + 1, t);
        InsertObj(theory, (*last_)->index + 1, t);
        last_ = t;
        Journal(t);
      }
      firstTheory = false;
    }
  }

  oUnwrapState& st_;
  Obj** s_;
  Obj** rel0_;
  std::vector<int32_t> path_;
  bool used_ = false;
  Obj** last_ = nullptr;
  // Where S was before ReplaceS, until S is placed in the case theory.
  Obj** movedFrom_ = nullptr;
  int32_t movedAt_ = 0;
  uint8_t movedLevel_ = 0;
};

// Ends the unwrapping of the relation rel0 (its working copy unwrapped in st's frontier): drops
// the cases without solution and puts the others into the notebook, or leaves rel0 as it was
// when nothing is left or the relation holds for every value.
void Finish(oUnwrapState& st, Obj** rel0) {
  std::vector<Case*> alive;
  for (Case& c : st.frontier) {
    if (c.status == Status::kNoSolution) oUnwrapState::DropCase(c);
    else alive.push_back(&c);
  }
  if (alive.empty()) {
    st.outcome = oUnwrapState::Outcome::kNoSolution;
    st.frontier.clear();
    return;
  }
  if (alive.size() == 1 && alive[0]->status == Status::kEveryValue && !HasAssumptions(*alive[0])) {
    st.outcome = oUnwrapState::Outcome::kEveryValue;
    oUnwrapState::DropCase(*alive[0]);
    st.frontier.clear();
    return;
  }
  st.outcome = oUnwrapState::Outcome::kCases;
  Obj** s = GetObjProp(rel0);
  if (st.replaying || !s || !(*s)->parent) {
    // Without a theory to split in, the first case alone.
    for (size_t i = 1; i < alive.size(); ++i) oUnwrapState::DropCase(*alive[i]);
    // (erase, not resize: GCC's -O3 array-bounds check misreads the resize's growing path)
    alive.erase(alive.begin() + 1, alive.end());
    for (auto& level : alive[0]->levels) {
      DisposeDetached(level.assumptions);
      level.assumptions.clear();
    }
    alive[0]->levels.clear();
    Obj** rel = CaseRelation(*alive[0]);
    SetMe(rel0, rel);
    alive[0]->relation = rel;
  } else {
    Placer placer(st, s, rel0);
    placer.Place(alive);
    st.madeTheories = placer.made;
  }
  std::vector<Case> kept;
  for (Case* c : alive) kept.push_back(std::move(*c));
  st.frontier = std::move(kept);
}

}  // namespace

// ---- public --------------------------------------------------------------------------------------

oUnwrapState::~oUnwrapState() {
  for (Case& c : frontier) DropCase(c);
  DisposeObjQuiet(qvar);
  for (Obj** a : assumptions) DisposeObjQuiet(a);
}

void oUnwrapState::DropCase(Case& c) {
  for (Obj** r : c.conj) DisposeObjQuiet(r);
  c.conj.clear();
  c.conjDone.clear();
  for (auto& level : c.levels) {
    for (Obj** a : level.assumptions) DisposeObjQuiet(a);
    level.assumptions.clear();
  }
}

void oUnwrapState::ResetLevel() {
  otherFlags = kMayAnything;
  plan.clear();
  noSolution = everyValue = assumeAlone = caseDone = false;
  newKind = 0;
  for (Obj** a : assumptions) DisposeObjQuiet(a);
  assumptions.clear();
}


Obj** cuberoot1(bool negative) {
  Obj** i = NewPredef(kPredefI);
  Obj** im = nTimes(i, nDiv(nSqrt(nThree()), nTwo()));
  return nPlus(nNegate(nDiv(nOne(), nTwo())), negative ? nNegate(im) : im);
}

bool IsUnwrapRelation(Obj** e) {
  uint8_t t = KindOf(e);
  return t == oKind::Less || t == oKind::Equal || t == oKind::Greater || t == oKind::LessEqual ||
         t == oKind::GreaterEqual;
}

uint8_t MirrorRelation(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Less: return '>';
    case oKind::Greater: return '<';
    case oKind::LessEqual: return ']';
    case oKind::GreaterEqual: return '[';
    default: return kind;
  }
}

void FlipRelational(Obj** relation) {
  if (!IsRelational(relation)) _oAssertionFailure(__FILE__, __LINE__, "FlipRelational");
  else (*relation)->type = MirrorRelation((*relation)->type);
  Obj** a = TakeObj(relation, 0);
  Obj** b = TakeObj(relation, 1);
  SetObj(relation, 0, b);
  SetObj(relation, 1, a);
}

Obj** RelationAbove(Obj** part) {
  for (Obj** p = part ? (*part)->parent : nullptr; p; p = (*p)->parent) {
    if (ObjMap[(*p)->type - 32] & kMapStatement) return nullptr;
    if (IsUnwrapRelation(p)) return p;
  }
  return nullptr;
}

Obj** CheckWrap(oUnwrapState& st, Obj** part, Obj** second) {
  if (!part || (ObjMap[(*part)->type - 32] & kMapStatement)) return nullptr;
  // Up through parentheses that are not a call's argument parentheses.
  while ((*part)->parent && KindOf((*part)->parent) == oKind::Parens) {
    Obj** paren = (*part)->parent;
    Obj** above = (*paren)->parent;
    if (KindOf(above) == oKind::Call && (*paren)->index == 1) break;
    part = paren;
  }
  if (KindOf((*part)->parent) == oKind::Abs) {
    st.absValue = 1;
    st.qsum = part;
    return part;
  }
  if (!second) return part;
  if (ObjMap[(*second)->type - 32] & kMapStatement) return nullptr;
  // Which of the two is the base of a square. A statement as typed holds its exponent as number
  // text until it is compiled.
  auto isSquareBase = [](Obj** x) {
    Obj** p = (*x)->parent;
    if (KindOf(p) != oKind::Power || (*x)->index != 0) return false;
    Obj** e = Kid(p, 1);
    return IntIs(e, 2) || (KindOf(e) == oKind::NumberText && IsInt(e) && GetInt(e) == 2);
  };
  Obj** linear = part;
  Obj** square = second;
  if (isSquareBase(part) && !isSquareBase(second)) std::swap(linear, square);
  if (!isSquareBase(square)) return nullptr;
  if (!Equivalent(linear, square)) return nullptr;
  // Each climbs through products and negations (the square through its power first) to one sum.
  auto termOf = [](Obj** x, Obj** start) -> Obj** {
    Obj** t = start;
    (void)x;
    while ((*t)->parent && (KindOf((*t)->parent) == oKind::Product || KindOf((*t)->parent) == oKind::Negate))
      t = (*t)->parent;
    return KindOf((*t)->parent) == oKind::Sum ? t : nullptr;
  };
  Obj** t1 = termOf(linear, linear);
  Obj** t2 = termOf(square, (*square)->parent);
  if (!t1 || !t2 || (*t1)->parent != (*t2)->parent || t1 == t2) return nullptr;
  st.quadratic = 1;
  st.qsum = (*t1)->parent;
  st.qpos1 = (*t1)->index;
  st.qpos2 = (*t2)->index;
  DisposeObjQuiet(st.qvar);
  st.qvar = DupObj(linear);
  return st.qsum;
}

namespace {

bool IsProductOrQuotient(Obj** x) { return KindOf(x) == oKind::Product || KindOf(x) == oKind::Quotient; }

void AppendFactor(Obj** product, Obj** factor) { InsertObj(product, (*product)->count, factor); }

}  // namespace

bool CanRearrange(Obj**& part, Obj** rel) {
  constexpr int32_t kMostRounds = 4;
  for (int32_t round = 0;; ++round) {
    Obj** p = (*part)->parent;
    if (p == rel || (*p)->parent == rel) return true;
    Obj** g = (*p)->parent;
    if (round == kMostRounds || !IsProductOrQuotient(p) || !(IsProductOrQuotient(g) || KindOf(g) == oKind::Negate))
      return false;
    // A quotient a/b becomes the product a*(1/b); a part that was b is now 1/b.
    if (KindOf(p) == oKind::Quotient) {
      const bool denominator = (*part)->index == 1;
      Obj** a = TakeObj(p, 0);
      Obj** reciprocal = nDiv(nOne(), TakeObj(p, 1));
      Obj** product = nTimes(a, reciprocal);
      SetMe(p, product);
      p = product;
      if (denominator) part = reciprocal;
    }
    if (KindOf(g) == oKind::Negate) {
      // -(P) becomes P*(-1).
      AppendFactor(p, nNegate(nOne()));
      SetMe(g, TakeMe(p));
    } else if (KindOf(g) == oKind::Quotient && (*p)->index == 1) {
      // N/P becomes (1/part)*(N/P'), the part replaced by 1 in P.
      const int32_t k = (*part)->index;
      Obj** taken = TakeObj(p, k);
      SetObj(p, k, nOne());
      Obj** reciprocal = nDiv(nOne(), taken);
      Obj** holder = NewNary('*', 2);
      Obj** quotient = RepMe(g, holder);
      SetObj(holder, 0, reciprocal);
      SetObj(holder, 1, quotient);
      part = reciprocal;
    } else if (KindOf(g) == oKind::Quotient) {
      // P/d becomes P*(1/d).
      AppendFactor(p, nDiv(nOne(), TakeObj(g, 1)));
      SetMe(g, TakeMe(p));
    } else {
      // A product takes P's factors in P's place.
      const int32_t at = (*p)->index, n = (*p)->count;
      std::vector<Obj**> factors;
      for (int32_t i = 0; i < n; ++i) factors.push_back(TakeObj(p, i));
      DeleteObj(g, at, at + 1);
      for (int32_t i = 0; i < n; ++i) InsertObj(g, at + i, factors[static_cast<size_t>(i)]);
    }
  }
}

namespace {

// Move Over on the working copy: the part climbs through one-child parents and call arguments;
// products, quotients and negations above it are flattened when they can be; else its parent
// is isolated first and, in each case, the part is moved from there.
void MoveOver(oUnwrapState& st, Obj** part, Obj** work) {
  while ((*part)->parent != work) {
    Obj** p = (*part)->parent;
    bool unary = ObjMap[(*p)->type - 32] & kMapUnary;
    bool argument = KindOf(p) == oKind::Call && (*part)->index == 1;
    if (!unary && !argument) break;
    part = p;
  }
  Obj** p = (*part)->parent;
  if (p == work || (*p)->parent == work || CanRearrange(part, work)) {
    MoveOne(st, part);
    return;
  }
  p = (*part)->parent;
  int32_t at = (*part)->index;
  uint8_t kind = (*p)->type;
  UnWrapLeft(st, p, false);
  if (st.error) return;
  std::vector<Case> pending = std::move(st.frontier);
  st.frontier.clear();
  std::vector<Case> done;
  int16_t met = 0;
  for (Case& c : pending) {
    Obj** moving = nullptr;
    if (c.status == Status::kOpen && c.conj.size() == 1 && !c.conjDone[0]) {
      Obj** left = SubObj(c.conj[0], 0);
      if (KindOf(left) == kind && at < (*left)->count) moving = SubObj(left, at);
    }
    if (!moving) {
      done.push_back(std::move(c));
      continue;
    }
    st.frontier.clear();
    st.frontier.push_back(std::move(c));
    st.error = 0;
    MoveOne(st, moving);
    if (st.error) met = st.error;
    for (Case& d : st.frontier) done.push_back(std::move(d));
    st.frontier.clear();
  }
  st.frontier = std::move(done);
  st.error = met;
}

}  // namespace

void EssentialUnWrap(oUnwrapState& st, Obj** part, bool isolate) {
  st.error = 0;
  for (Case& c : st.frontier) oUnwrapState::DropCase(c);
  st.frontier.clear();
  st.outcome = oUnwrapState::Outcome::kCases;
  st.madeTheories = 0;
  Obj** rel = RelationAbove(part);
  if (!rel) ErrorNObj(kErrNotInRelation, GetObjProp(part));
  const bool flipped = OnRightSide(part, rel);
  // The unwrapping works on a copy; the statement changes only when it is done.
  Case whole;
  whole.conj = {DupObj(rel)};
  whole.conjDone = {0};
  Obj** work = whole.conj[0];
  if (!st.replaying) whole.path = {{0, 1}};
  st.frontier.push_back(std::move(whole));
  Obj** wpart = TwinIn(rel, part, work);
  if (st.qsum) st.qsum = TwinIn(rel, st.qsum, work);
  if (flipped) FlipRelational(work);
  if (isolate) {
    if (st.quadratic) UnWrapLeft(st, nullptr, true);
    else if ((*wpart)->parent != work) UnWrapLeft(st, wpart, true);
  } else if (!st.quadratic && !st.absValue) {
    MoveOver(st, wpart, work);
    // The part moved over ends on the side it came from.
    if (flipped)
      for (Case& c : st.frontier)
        for (Obj** r : c.conj)
          if (IsRelational(r)) FlipRelational(r);
  }
  Finish(st, rel);
}

Obj** SimplifyCaseRelation(Obj** relation) {
  H rel(relation);
  bool conjunction = KindOf(relation) == oKind::Product && (*relation)->count > 1;
  for (int32_t i = 0; conjunction && i < (*relation)->count; ++i) conjunction = IsRelational(SubObj(relation, i));
  if (!conjunction) return DoAutoSimplify(rel.release());
  std::vector<Obj**> kept;
  H out(NewNary('*', 0));
  for (int32_t i = 0; i < (*relation)->count; ++i) {
    Obj** one = DoAutoSimplify(TakeObj(relation, i));
    bool met = false;
    for (int32_t j = 0; j < (*out.get())->count && !met; ++j) met = SameRelation(SubObj(out.get(), j), one);
    if (met) DisposeObj(one);
    else InsertObj(out.get(), (*out.get())->count, one);
  }
  if ((*out.get())->count == 1) return TakeObj(out.get(), 0);
  return out.release();
}

