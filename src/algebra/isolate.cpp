// Isolate and Move Over: the unwrapping handlers of each kind, the frontier of cases that the
// levels are undone on, and the case theories a split makes.
#include "algebra/isolate.h"

#include <algorithm>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/number_guess.h"
#include "core/errors.h"
#include "core/assertion_log.h"
#include "core/memory.h"
#include "expr/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;

Obj** Kid(Obj** e, int32_t i) { return e && i >= 0 && i < (*e)->count ? SubObj(e, i) : nullptr; }
uint8_t KindOf(Obj** e) { return e ? (*e)->type : 0; }
bool IsIntNode(Obj** e) { return e && (*e)->type == 'i'; }
bool IntIs(Obj** e, int32_t v) { return IsIntNode(e) && GetInt(e) == v; }

// 1/X for a scalar, X^(-1) otherwise, so that a matrix or operator keeps its side.
Obj** Inverse(Obj** x) {
  uint8_t c = GetClass(x);
  if (c == kClassConstant || c == kClassVariable) return nRecip(x);
  return nPower(x, nMOne());
}

// Copies of the children of an n-ary node except child k, as one node of its kind, smoothed.
Obj** Others(Obj** node, int32_t k) {
  int32_t n = (*node)->count;
  H rest(NewNary((*node)->type, n - 1));
  int32_t j = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    SetObj(rest.get(), j++, DupObj(SubObj(node, i)));
  }
  return SmoothObj(rest.release());
}

// a + t, with t appended when a already is a sum.
Obj** AddTerm(Obj** a, Obj** t) {
  if (KindOf(a) == '+') {
    InsertObj(a, (*a)->count, t);
    return a;
  }
  return nPlus(a, t);
}

// R^(1/e).
Obj** RootOf(Obj** r, Obj** e) { return nPower(r, nDiv(nOne(), DupObj(e))); }

void Replace(Obj*** slot, Obj** value) {
  DisposeObj(*slot);
  *slot = value;
}

// The sign of a product of factors with the given flags: definite when every one is.
int32_t CombineSigns(int32_t acc, int32_t f) {
  if (acc == kMayAnything || f == kMayAnything) return kMayAnything;
  if (acc == kMayNotReal || f == kMayNotReal) {
    return (acc == kMayNotReal || acc == kMayPositive || acc == kMayNegative) &&
                   (f == kMayNotReal || f == kMayPositive || f == kMayNegative)
               ? kMayNotReal
               : kMayAnything;
  }
  if ((acc != kMayPositive && acc != kMayNegative) || (f != kMayPositive && f != kMayNegative)) return kMayAnything;
  return acc == f ? kMayPositive : kMayNegative;
}
bool Definite(int32_t f) { return f == kMayPositive || f == kMayNegative || f == kMayNotReal; }
bool BlocksFront(Obj** factor) {
  uint8_t c = GetClass(factor);
  return c == kClassOperator || c == kClassFunction;
}

// ---- the handlers ----------------------------------------------------------------------------

void uwOther(Obj***, Obj***, int32_t, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 0;
}

void uwAdd(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) {
    *c = k >= 0 && k < (**L)->count ? 1 : 0;
    return;
  }
  if (mode != kUnwrapPerform) return;
  Obj** negated = SmoothObj(nNegate(Others(*L, k)));
  Obj** kept = TakeObj(*L, k);
  *R = AddTerm(*R, negated);
  Replace(L, kept);
}

void uwSub(Obj*** L, Obj*** R, int32_t, int32_t mode, int32_t* c, uint8_t* flip, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 1;
  if (mode != kUnwrapPerform) return;
  Replace(L, TakeObj(*L, 0));
  *R = SmoothObj(nNegate(*R));
  *flip = 1;
}

void uwSqrt(Obj*** L, Obj*** R, int32_t, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 1;
  if (mode != kUnwrapPerform) return;
  Replace(L, TakeObj(*L, 0));
  *R = nSquare(*R);
}

void uwRoot(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  // A part inside the index is not undone: the root always keeps its radicand.
  if (mode == kUnwrapCount) *c = k == 0 ? 1 : 0;
  if (mode != kUnwrapPerform) return;
  Obj** index = DupObj(SubObj(*L, 1));
  Replace(L, TakeObj(*L, 0));
  *R = nPower(*R, index);
}

void uwParen(Obj*** L, Obj***, int32_t, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 1;
  if (mode == kUnwrapPerform) Replace(L, TakeObj(*L, 0));
}

void uwMat(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  int32_t rows = 0, cols = 0;
  GetDimensions(*L, &rows, &cols);
  if (mode == kUnwrapCount) *c = k >= 0 && cols > 0 && k < rows * cols ? 1 : 0;
  if (mode != kUnwrapPerform) return;
  Replace(L, TakeObj(*L, k));
  *R = nIndex(*R, nList(NewInt(k / cols + 1), NewInt(k % cols + 1)));
}

void uwMult(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t*,
            oUnwrapState* st) {
  Obj** p = *L;
  int32_t n = (*p)->count;
  if (mode == kUnwrapCount) {
    st->pzero = false;
    st->pnonzero = true;
    int32_t sign = kMayPositive;
    for (int32_t j = 0; j < n; ++j) {
      Obj** f = SubObj(p, j);
      if (j <= k && BlocksFront(f)) {
        *c = 0;
        return;
      }
      if (j == k) continue;
      int32_t flags = Possible(f);
      if (flags & kMayZero) st->pzero = true;
      if (flags == kMayZero) st->pnonzero = false;
      sign = CombineSigns(sign, flags);
    }
    st->otherFlags = sign;
    if (r == '=') {
      *c = (st->pzero ? 1 : 0) + (st->pnonzero ? 1 : 0);
    } else {
      *c = Definite(sign) ? 1 : 2;
      if (sign == kMayNegative) *flip = 1;
    }
    return;
  }
  if (mode == kUnwrapSetUp) {
    Obj** q = Others(p, k);
    if (GetClass(q) == kClassMatrix) q = nAbs(q);
    uint8_t kind;
    if (r == '=') {
      kind = *c == 0 && st->pnonzero ? '\\' : '=';
    } else {
      kind = *c == 0 ? r : MirrorRelation(r);
      if (kind == '<' || kind == '[') *flip = 1;
    }
    st->assumption = NewBin(kind, q, nZero());
    return;
  }
  if (r == '=' && !(*c == 0 && st->pnonzero)) {
    Replace(L, nZero());
    return;
  }
  Obj** before = k > 0 ? ExtrObj(p, 0, k) : nullptr;
  Obj** after = k + 1 < n ? ExtrObj(p, k + 1, n) : nullptr;
  Obj** kept = TakeObj(p, k);
  Obj** prod = NewNary('*', (before ? 1 : 0) + 1 + (after ? 1 : 0));
  int32_t at = 0;
  if (before) SetObj(prod, at++, Inverse(before));
  SetObj(prod, at++, *R);
  if (after) SetObj(prod, at++, Inverse(after));
  *R = SmoothObj(prod);
  Replace(L, kept);
}

void uwDiv(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t*,
           oUnwrapState* st) {
  Obj** num = SubObj(*L, 0);
  Obj** den = SubObj(*L, 1);
  if (k != 0 && k != 1) {
    if (mode == kUnwrapCount) *c = 0;
    return;
  }
  Obj** other = k == 0 ? den : num;
  if (mode == kUnwrapCount) {
    if (r == '=') {
      st->otherFlags = Possible(*R);
      *c = k == 0 ? 1 : ((st->otherFlags & kMayZero) && (st->otherFlags & 13) ? 2 : 1);
      return;
    }
    for (int32_t j = 0; j <= k; ++j)
      if (BlocksFront(SubObj(*L, j))) {
        *c = 0;
        return;
      }
    st->otherFlags = Possible(other);
    *c = Definite(st->otherFlags) ? 1 : 2;
    if (st->otherFlags == kMayNegative) *flip = 1;
    return;
  }
  if (mode == kUnwrapSetUp) {
    if (r == '=') {
      uint8_t kind = *c == 0 && (st->otherFlags & 5) ? '\\' : '=';
      st->assumption = NewBin(kind, DupObj(*R), nZero());
      return;
    }
    Obj** q = DupObj(other);
    if (GetClass(q) == kClassMatrix) q = nAbs(q);
    uint8_t kind = *c == 0 && st->otherFlags != kMayNegative ? r : MirrorRelation(r);
    if (kind == '<' || kind == '[') *flip = 1;
    st->assumption = NewBin(kind, q, nZero());
    return;
  }
  if (k == 0) {
    Obj** d = DupObj(den);
    *R = nTimes(*R, d);
    Replace(L, TakeObj(*L, 0));
    return;
  }
  if (r == '=') {
    Obj** d = TakeObj(*L, 1);
    if (*c == 0 && (st->otherFlags & 5)) {
      *R = nDiv(DupObj(num), *R);
    } else {
      Obj** infinity = NewPredef(kPredefInfinity);
      DisposeObj(*R);
      *R = infinity;
    }
    Replace(L, d);
    return;
  }
  *R = nDiv(*R, DupObj(num));
  Replace(L, nRecip(DupObj(den)));
}

void uwPow(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
           oUnwrapState* st) {
  Obj** base = SubObj(*L, 0);
  Obj** e = SubObj(*L, 1);
  if (mode == kUnwrapCount) {
    st->nroots = -1;
    if (k == 1) {
      *c = 1;
    } else if (r == '=') {
      if (IntIs(e, 3) || IntIs(e, 4)) {
        st->nroots = GetInt(e);
        *c = st->nroots;
      } else if (IntIs(e, 2)) {
        st->nroots = 2;
        st->otherFlags = Possible(base);
        *c = (st->otherFlags & kMayZero) ? 2 : 1;
        if (st->otherFlags == kMayZero) *c -= 1;
      } else {
        *c = 1;
      }
    } else {
      st->retEven = IsEven(e);
      *c = st->retEven == kParityOdd ? 1 : (r == '>' || r == ']' ? 2 : 1);
    }
    return;
  }
  if (mode != kUnwrapPerform) return;
  if (k == 1) {
    // The function is found (which may ask for its name) before R is handed over.
    Obj** fn;
    if (IntIs(base, 10)) fn = NewPredef(kPredefLog10);
    else if (PredefID(base) == kPredefE) fn = NewPredef(kPredefLn);
    else fn = nIndex(NewPredef(kPredefLog10), DupObj(base));
    *R = nFFcall(fn, *R);
    Replace(L, TakeObj(*L, 1));
    return;
  }
  int32_t cc = *c;
  if (r == '=') {
    *R = RootOf(*R, e);
    if (IntIs(e, 2) && cc == 0 && !(st->otherFlags & kMayPositive)) cc = 1;
    if (cc >= 1 && st->nroots >= 1) {
      switch (cc * 360 / st->nroots) {
        case 90: *R = nTimes(NewPredef(kPredefI), *R); break;
        case 120: *R = nTimes(cuberoot1(false), *R); break;
        case 180: *R = nNegate(*R); break;
        case 240: *R = nTimes(cuberoot1(true), *R); break;
        case 270: *R = nNegate(nTimes(NewPredef(kPredefI), *R)); break;
        default: _oAssertionFailure(__FILE__, __LINE__, "uwPower");
      }
    }
    Replace(L, TakeObj(*L, 0));
    return;
  }
  if (st->retEven != kParityEven) {
    *R = RootOf(*R, e);
    if (cc > 0) *flip = 1;
    Replace(L, TakeObj(*L, 0));
    return;
  }
  if (r == '<' || r == '[') {
    Obj** root = RootOf(*R, e);
    Obj** lower = NewBin(r, nNegate(DupObj(root)), DupObj(base));
    *R = NewBin(r, DupObj(base), root);
    Replace(L, lower);
    *two = 1;
    return;
  }
  *R = RootOf(*R, e);
  if (cc != 0) {
    *R = nNegate(*R);
    *flip = 1;
  }
  Replace(L, TakeObj(*L, 0));
}

// The predefined function of a call, with the info bits of its inverse; 0 for none.
int32_t CallID(Obj** call) { return PredefID(Kid(call, 0)); }
bool IsLogSubscript(Obj** f) {
  if (KindOf(f) != '_') return false;
  int32_t id = PredefID(Kid(f, 0));
  return id == kPredefLog10 || id == kPredefLn;
}

void uwFcall(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t, uint8_t*,
             oUnwrapState* st) {
  Obj** f = SubObj(*L, 0);
  int32_t id = CallID(*L);
  if (mode == kUnwrapCount) {
    *c = 0;
    if (k != 1) return;
    if (id > 0) {
      int32_t inverse = -1, bits = 0;
      ArcInfo(id, &inverse, &bits);
      if (inverse < 1 && id != kPredefLog10) return;
      *c = (bits & 8) ? 2 : 1;
    } else if (IsLogSubscript(f)) {
      *c = 1;
    }
    return;
  }
  if (mode != kUnwrapPerform) return;
  if (id <= 0) {
    // log_b(u) = R: u = b^R.
    *R = nPower(DupObj(SubObj(f, 1)), *R);
    Replace(L, TakeObj(*L, 1));
    return;
  }
  int32_t inverse = -1, bits = 0;
  ArcInfo(id, &inverse, &bits);
  Obj** value = ArcPredef(id, *R);
  if (value) {
    DisposeObj(*R);
  } else {
    value = nFFcall(nPower(DupObj(f), nMOne()), *R);
  }
  int32_t cc = *c;
  H held(value);
  if (st->autoCasing) {
    if ((bits & 8) && cc >= 1) {
      held.reset(nNegate(held.release()));
      if (bits & 16) {
        Obj** pi = NewPredef(kPredefPi);
        held.reset(nPlus(pi, held.release()));
      }
    }
    if (bits & 1) {
      H pi(NewPredef(kPredefPi));
      H i((bits & 2) ? NewPredef(kPredefI) : nullptr);
      Obj** n = NewArbitraryConstant('i');
      Obj** t = i ? nTimes(nTwo(), pi.release(), i.release(), n) : nTimes(nTwo(), pi.release(), n);
      if (bits & 4) DeleteObj(t, 0, 1);
      t = SmoothObj(t);
      if (bits & 32) t = nList(nZero(), t);
      else if (bits & 64) t = nList(nZero(), t, nZero());
      else if (bits & 128) t = nList(nZero(), nZero(), t);
      held.reset(AddTerm(held.release(), t));
    }
  }
  *R = held.release();
  Replace(L, TakeObj(*L, 1));
  if (((id == 256 || id == 261 || id == 289) && cc > 0) || ((id == 257 || id == 260 || id == 293) && cc == 0) ||
      id == 292 || id == 294)
    *flip = 1;
}

// The quadratic formula for a selected pair x, x^2 in a sum (k = -2).
void uwQuadratic(Obj*** L, Obj*** R, int32_t mode, int32_t* c, oUnwrapState* st) {
  if (mode == kUnwrapCount) {
    *c = 2;
    return;
  }
  if (mode != kUnwrapPerform) return;
  Obj** sum = *L;
  if (KindOf(sum) != '+' || st->qpos1 < 0 || st->qpos2 < 0 || st->qpos1 >= (*sum)->count ||
      st->qpos2 >= (*sum)->count || !st->qvar)
    return;
  Obj** a = nDiv(DupObj(SubObj(sum, st->qpos2)), nSquare(DupObj(st->qvar)));
  Obj** b = nDiv(DupObj(SubObj(sum, st->qpos1)), DupObj(st->qvar));
  H ha(a), hb(b);
  SetObj(sum, st->qpos1, nZero());
  SetObj(sum, st->qpos2, nZero());
  Obj** cterm = nMinus(SmoothObj(DupObj(sum)), *R);
  Obj** disc = nPlus(nSquare(DupObj(b)), nNegate(nTimes(NewInt(4), DupObj(a), cterm)));
  Obj** s = nSqrt(disc);
  if (*c != 0) s = nNegate(s);
  *R = nDiv(nPlus(nNegate(hb.release()), s), nTimes(nTwo(), ha.release()));
  Replace(L, DupObj(st->qvar));
}

void uwAbsolute(Obj*** L, int32_t mode, int32_t* c) {
  if (mode == kUnwrapCount) *c = 2;
  if (mode != kUnwrapPerform) return;
  Obj** content = TakeObj(*L, 0);
  Replace(L, *c == 0 ? content : nNegate(content));
}

void CallHandler(oUnwrapState& st, Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip,
                 uint8_t r, uint8_t* two) {
                   oCheckStack();
  if (k == kKeepQuadratic) return uwQuadratic(L, R, mode, c, &st);
  if (k == kKeepAbsolute) {
    if (KindOf(*L) == '|') return uwAbsolute(L, mode, c);
    if (mode == kUnwrapCount) *c = 0;
    return;
  }
  UnWrapMsg[(**L)->type](L, R, k, mode, c, flip, r, two, &st);
}

// ---- the frontier ----------------------------------------------------------------------------

Obj** TwinIn(Obj** root, Obj** node, Obj** copy) {
  if (node == root) return copy;
  Obj** p = TwinIn(root, (*node)->parent, copy);
  return p ? Kid(p, (*node)->index) : nullptr;
}

void UnWrapOne(oUnwrapState& st, Obj** rel, int32_t c, int32_t k, size_t i, int32_t n) {
  // The sides are handed to the handler, which keeps both valid trees on every exit; an error
  // puts back what it had then.
  Obj** L = TakeObj(rel, 0);
  Obj** R = TakeObj(rel, 1);
  uint8_t flip = 0, two = 0;
  int32_t cc = c;
  int16_t err = oCatchError([&] { CallHandler(st, &L, &R, k, kUnwrapPerform, &cc, &flip, (*rel)->type, &two); });
  SetObj(rel, 0, L);
  SetObj(rel, 1, R);
  if (err) oError(err);
  if (two) (*rel)->type = '*';
  else if (flip) (*rel)->type = MirrorRelation((*rel)->type);
  if (st.replaying) return;
  if (c == 0) {
    if (n > 1) st.frontier[i].path.insert(st.frontier[i].path.begin(), {0, n});
    return;
  }
  if (st.frontier.size() >= static_cast<size_t>(kMaxCases)) {
    st.error = kErrTooManyCases;
    return;
  }
  oUnwrapState::Case added;
  added.relation = rel;
  added.path = st.frontier[i].path;
  added.path.insert(added.path.begin(), {c, n});
  st.frontier.push_back(added);
}

// Inserts a new case theory for case j of relation rel's statement, after `after` in the
// statement's theory; its first statements are the case's assumption and a copy of the
// statement. Returns the relation's copy.
Obj** NewCaseCopy(oUnwrapState& st, Obj** rel, Obj** after, Obj** assumption) {
  Obj** s = GetObjProp(rel);
  Obj** theory = (*after)->parent;
  Obj** kase = NewTheory();
  (*kase)->level = kInlineLevel;
  InsertObj(theory, (*after)->index + 1, kase);
  Obj** copy = DupObj(s);
  (*copy)->level = 0;
  if (assumption) AppendProp(NewAssum(assumption), kase);
  AppendProp(copy, kase);
  if (st.inserted) st.inserted(kase);
  return TwinIn(s, rel, copy);
}

void Split(oUnwrapState& st, size_t i, int32_t k, int32_t n) {
  Obj** rel = st.frontier[i].relation;
  Obj** s = GetObjProp(rel);
  if (!s || !(*s)->parent) {
    UnWrapOne(st, rel, 0, k, i, 1);
    return;
  }
  if (st.frontier[i].path.size() >= static_cast<size_t>(kMaxCaseLevels) + 1) {
    st.error = kErrTooManyCases;
    return;
  }
  Obj** theory = (*s)->parent;
  uint8_t level = (*s)->level;
  Obj** after = s;
  for (int32_t j = 1; j < n && !st.error; ++j) {
    uint8_t flip = 0, two = 0;
    int32_t cj = j;
    // Counting and case set-up only read the sides.
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    CallHandler(st, &L, &R, k, kUnwrapSetUp, &cj, &flip, (*rel)->type, &two);
    H assumption(st.assumption);
    st.assumption = nullptr;
    Obj** copy = NewCaseCopy(st, rel, after, assumption.release());
    after = (*GetObjProp(copy))->parent;
    if (flip) (*copy)->type = MirrorRelation((*copy)->type);
    UnWrapOne(st, copy, j, k, i, n);
  }
  if (st.error) return;
  // Case 0: a case theory takes the statement's place and the statement moves into it.
  uint8_t flip = 0, two = 0;
  int32_t c0 = 0;
  {
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    CallHandler(st, &L, &R, k, kUnwrapSetUp, &c0, &flip, (*rel)->type, &two);
  }
  H assumption(st.assumption);
  st.assumption = nullptr;
  if (st.deleting) st.deleting(s);
  int32_t index = (*s)->index;
  Obj** kase = NewTheory();
  (*kase)->level = level;
  TakeObj(theory, index);
  DeleteObj(theory, index, index + 1);
  InsertObj(theory, index, kase);
  (*s)->level = 0;
  if (assumption) AppendProp(NewAssum(assumption.release()), kase);
  AppendProp(s, kase);
  if (st.inserted) st.inserted(kase);
  if (flip) (*rel)->type = MirrorRelation((*rel)->type);
  UnWrapOne(st, rel, 0, k, i, n);
}

void UnWrapFrontier(oUnwrapState& st, int32_t k) {
  size_t count = st.frontier.size();
  for (size_t i = 0; i < count && !st.error; ++i) {
    Obj** rel = st.frontier[i].relation;
    if (!IsUnwrapRelation(rel)) continue;
    uint8_t r = (*rel)->type;
    int32_t n = 0;
    uint8_t flip = 0, two = 0;
    st.ResetLevel();
    {
      Obj** L = SubObj(rel, 0);
      Obj** R = SubObj(rel, 1);
      CallHandler(st, &L, &R, k, kUnwrapCount, &n, &flip, r, &two);
    }
    if (flip) (*rel)->type = MirrorRelation(r);
    bool oneCase = r == '=' && !st.autoCasing;
    if (st.replaying && n > 1 && !oneCase) {
      if (st.replayNext >= st.replayPath.size()) ErrorNObj(kErrReplayCaseGone, SubObj(rel, 0));
      auto [c, m] = st.replayPath[st.replayNext++];
      if (c >= n) ErrorNObj(kErrReplayCaseGone, SubObj(rel, 0));
      if (m != n && c == m - 1 && c > 0) ErrorNObj(kErrReplayCaseCount, SubObj(rel, 0));
      UnWrapOne(st, rel, c, k, i, n);
    } else if (n == 0) {
      continue;
    } else if (n == 1 || oneCase || st.replaying) {
      UnWrapOne(st, rel, 0, k, i, 1);
    } else {
      Split(st, i, k, n);
    }
  }
}

void UnWrapLeft(oUnwrapState& st, Obj** part) {
  oCheckStack();
  Obj** P;
  int32_t k;
  if (!part) {
    if (st.quadratic) {
      P = st.qsum;
      k = kKeepQuadratic;
    } else {
      P = (*st.qsum)->parent;
      k = kKeepAbsolute;
    }
  } else {
    P = (*part)->parent;
    k = (*part)->index;
  }
  if (!P) return;
  Obj** G = (*P)->parent;
  if (!IsUnwrapRelation(G)) {
    UnWrapLeft(st, P);
    if (!st.error) UnWrapFrontier(st, k);
    return;
  }
  if (st.frontier.size() == 1 && st.frontier[0].relation == G) {
    UnWrapFrontier(st, k);
    return;
  }
  st.frontier.clear();
  oUnwrapState::Case fresh;
  fresh.relation = G;
  if (!st.replaying) fresh.path = {{0, 1}};
  st.frontier.push_back(fresh);
  UnWrapFrontier(st, k);
}

bool OnRightSide(Obj** part, Obj** rel) {
  Obj** p = part;
  while ((*p)->parent != rel) p = (*p)->parent;
  return (*p)->index == 1;
}

// Move Over of node e whose parent p is its relation or the relation's left side.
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
  if (kind == '/') {
    if (at == 0) {
      UnWrapLeft(st, SubObj(p, 1));
      if ((*rel)->type == '=') {
        for (int32_t side = 0; side < 2; ++side) {
          Obj** s = TakeObj(rel, side);
          if (KindOf(s) == '/') {
            Obj** a = TakeObj(s, 0);
            Obj** b = TakeObj(s, 1);
            SetObj(s, 0, b);
            SetObj(s, 1, a);
            SetObj(rel, side, s);
          } else {
            SetObj(rel, side, nRecip(s));
          }
        }
      }
    } else {
      UnWrapLeft(st, SubObj(p, 0));
    }
    return;
  }
  if (ObjMap[kind - 32] & kMapBinary) {
    UnWrapLeft(st, SubObj(p, 1 - at));
    return;
  }
  if (ObjMap[kind - 32] & kMapUnary) {
    UnWrapLeft(st, e);
    return;
  }
  if (!(ObjMap[kind - 32] & kMapNary)) return;
  bool first = false;
  if (kind == '*') {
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
  UnWrapLeft(st, SubObj(left, first ? 1 : 0));
}

}  // namespace

// ---- public --------------------------------------------------------------------------------------

oUnwrapState::~oUnwrapState() {
  DisposeObjQuiet(qvar);
  DisposeObjQuiet(assumption);
}

void oUnwrapState::ResetLevel() {
  pzero = false;
  pnonzero = true;
  otherFlags = kMayAnything;
  nroots = -1;
  retEven = 0;
  DisposeObjQuiet(assumption);
  assumption = nullptr;
}

int32_t Possible(Obj** e) {
  oCheckStack();
  int32_t flags = kMayAnything;
  bool done = false;
  int16_t err = oCatchError([&] {
    if (IsConstant(e, nullptr) && GetClass(e) != kClassMatrix) {
      cx v = CalcToComplex(e);
      if (v.im != 0) flags = kMayNotReal;
      else flags = v.re > 0 ? kMayPositive : (v.re == 0 ? kMayZero : kMayNegative);
      done = true;
    }
  });
  if (err) oDropError();
  if (done) return flags;
  flags = kMayAnything;
  if (KindOf(e) != 'v' || PredefID(e) > 0) return flags;
  err = oCatchError([&] {
    if (!IsKnowable(e)) return;
    Obj** lo = nullptr;
    Obj** hi = nullptr;
    uint8_t inclusive = 0;
    GetVarBounds(e, &lo, &hi, &inclusive);
    if (lo) {
      int32_t f = Possible(lo);
      if (!(f & kMayNegative)) {
        flags &= ~kMayNegative;
        if (!(f & kMayZero) || !(inclusive & 2)) flags &= ~kMayZero;
      }
    }
    if (hi) {
      int32_t f = Possible(hi);
      if (!(f & kMayPositive)) {
        flags &= ~kMayPositive;
        if (!((f & kMayZero) && (inclusive & 1))) flags &= ~kMayZero;
      }
    }
  });
  if (err) {
    oDropError();
    return kMayAnything;
  }
  return flags;
}

namespace {
int32_t ParityOfNumber(Obj** e) {
  oCheckStack();
  if (IsIntNode(e)) return (GetInt(e) % 2 == 0) ? kParityEven : kParityOdd;
  if (KindOf(e) == '/' && (*e)->count == 2) {
    Obj** p = SubObj(e, 0);
    Obj** q = SubObj(e, 1);
    if (IsIntNode(p) && GetInt(p) % 2 == 0) return kParityEven;
    if (!IsIntNode(q)) return kParityOdd;
    return ParityOfNumber(q);
  }
  if (KindOf(e) == '-' && (*e)->count == 1) return ParityOfNumber(SubObj(e, 0));
  return -1;
}
}  // namespace

int32_t IsEven(Obj** e) {
  if (!e) return kParityUndetermined;
  bool knowable = false, constant = false;
  int16_t err = oCatchError([&] {
    knowable = KindOf(e) == 'v' && IsKnowable(e);
    constant = IsConstant(e, nullptr);
  });
  if (err) {
    oDropError();
    return kParityUndetermined;
  }
  int32_t direct = ParityOfNumber(e);
  if (direct >= 0) return direct;
  if (!knowable && !constant) return kParityUnknowable;
  if (!constant || GetClass(e) == kClassMatrix) return kParityUndetermined;
  int32_t result = kParityUndetermined;
  err = oCatchError([&] {
    H value(Calculate(DupObj(e)));
    H exact(UnCalculate(value.release()));
    int32_t p = ParityOfNumber(exact.get());
    if (p >= 0) result = p;
  });
  if (err) {
    oDropError();
    return kParityUndetermined;
  }
  return result;
}

Obj** cuberoot1(bool negative) {
  Obj** i = NewPredef(kPredefI);
  Obj** im = nTimes(i, nDiv(nSqrt(nThree()), nTwo()));
  return nPlus(nNegate(nDiv(nOne(), nTwo())), negative ? nNegate(im) : im);
}

bool IsUnwrapRelation(Obj** e) {
  uint8_t t = KindOf(e);
  return t == '<' || t == '=' || t == '>' || t == '[' || t == ']';
}

uint8_t MirrorRelation(uint8_t kind) {
  switch (kind) {
    case '<': return '>';
    case '>': return '<';
    case '[': return ']';
    case ']': return '[';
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
  while ((*part)->parent && KindOf((*part)->parent) == '(') {
    Obj** paren = (*part)->parent;
    Obj** above = (*paren)->parent;
    if (KindOf(above) == ';' && (*paren)->index == 1) break;
    part = paren;
  }
  if (KindOf((*part)->parent) == '|') {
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
    if (KindOf(p) != '^' || (*x)->index != 0) return false;
    Obj** e = Kid(p, 1);
    return IntIs(e, 2) || (KindOf(e) == 'n' && IsInt(e) && GetInt(e) == 2);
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
    while ((*t)->parent && (KindOf((*t)->parent) == '*' || KindOf((*t)->parent) == '-')) t = (*t)->parent;
    return KindOf((*t)->parent) == '+' ? t : nullptr;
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

bool IsProductOrQuotient(Obj** x) { return KindOf(x) == '*' || KindOf(x) == '/'; }

void AppendFactor(Obj** product, Obj** factor) { InsertObj(product, (*product)->count, factor); }

}  // namespace

bool CanRearrange(Obj**& part, Obj** rel) {
  constexpr int32_t kMostRounds = 4;
  for (int32_t round = 0;; ++round) {
    Obj** p = (*part)->parent;
    if (p == rel || (*p)->parent == rel) return true;
    Obj** g = (*p)->parent;
    if (round == kMostRounds || !IsProductOrQuotient(p) || !(IsProductOrQuotient(g) || KindOf(g) == '-'))
      return false;
    // A quotient a/b becomes the product a*(1/b); a part that was b is now 1/b.
    if (KindOf(p) == '/') {
      const bool denominator = (*part)->index == 1;
      Obj** a = TakeObj(p, 0);
      Obj** reciprocal = nDiv(nOne(), TakeObj(p, 1));
      Obj** product = nTimes(a, reciprocal);
      SetMe(p, product);
      p = product;
      if (denominator) part = reciprocal;
    }
    if (KindOf(g) == '-') {
      // -(P) becomes P*(-1).
      AppendFactor(p, nNegate(nOne()));
      SetMe(g, TakeMe(p));
    } else if (KindOf(g) == '/' && (*p)->index == 1) {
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
    } else if (KindOf(g) == '/') {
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

void EssentialUnWrap(oUnwrapState& st, Obj** part, bool isolate) {
  st.error = 0;
  st.frontier.clear();
  Obj** rel = RelationAbove(part);
  if (!rel) ErrorNObj(kErrNotInRelation, GetObjProp(part));
  bool flipped = OnRightSide(part, rel);
  if (flipped) FlipRelational(rel);
  oUnwrapState::Case whole;
  whole.relation = rel;
  if (!st.replaying) whole.path = {{0, 1}};
  if (isolate) {
    if (st.quadratic || st.absValue) UnWrapLeft(st, nullptr);
    else if ((*part)->parent == rel) st.frontier = {whole};
    else UnWrapLeft(st, part);
    if (st.frontier.empty()) st.frontier = {whole};
    return;
  }
  if (st.quadratic || st.absValue) return;  // Move Over does not take these forms
  while ((*part)->parent != rel) {
    Obj** p = (*part)->parent;
    bool unary = ObjMap[(*p)->type - 32] & kMapUnary;
    bool argument = KindOf(p) == ';' && (*part)->index == 1;
    if (!unary && !argument) break;
    part = p;
  }
  std::vector<oUnwrapState::Case> cases;
  std::vector<Obj**> moving;
  Obj** p = (*part)->parent;
  if (p != rel && (*p)->parent != rel && !CanRearrange(part, rel)) {
    p = (*part)->parent;
    // Isolate the part's parent first; in each case the part is then that parent's child.
    int32_t at = (*part)->index;
    uint8_t kind = (*p)->type;
    UnWrapLeft(st, p);
    if (st.error) return;
    for (auto& c : st.frontier) {
      Obj** left = SubObj(c.relation, 0);
      if (KindOf(left) == kind && at < (*left)->count) {
        cases.push_back(c);
        moving.push_back(SubObj(left, at));
      }
    }
  } else {
    cases.push_back(whole);
    moving.push_back(part);
  }
  std::vector<oUnwrapState::Case> done;
  for (size_t j = 0; j < cases.size(); ++j) {
    st.frontier = {cases[j]};
    st.error = 0;
    MoveOne(st, moving[j]);
    int16_t met = st.error;
    for (auto& c : st.frontier) {
      if (flipped && IsRelational(c.relation)) FlipRelational(c.relation);
      done.push_back(c);
    }
    if (met) st.error = met;
  }
  st.frontier = done;
}

void InstallUnwrapHandlers() {
  UnWrapMsg.Register('+', uwAdd);
  UnWrapMsg.Register('-', uwSub);
  UnWrapMsg.Register('%', uwSqrt);
  UnWrapMsg.Register('$', uwRoot);
  UnWrapMsg.Register('(', uwParen);
  UnWrapMsg.Register('m', uwMat);
  UnWrapMsg.Register(';', uwFcall);
  UnWrapMsg.Register('*', uwMult);
  UnWrapMsg.Register('/', uwDiv);
  UnWrapMsg.Register('^', uwPow);
  static const uint8_t kNothingToUndo[] = {'!', '\'', ')', ',', ':', '<', '=', '>', '?', '[', '\\', ']', '_', kWildcardKind,
                                           'a', 'c', 'd', 'i', 'j', 'l', 'n', 'p', 'r', 's', 'v', 'x', '{', '|'};
  for (uint8_t k : kNothingToUndo) UnWrapMsg.Register(k, uwOther);
}
