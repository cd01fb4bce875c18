// Term lists: flattening sums and products into entries with an exact constant.
#include "algebra/term_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "algebra/classes.h"
#include "algebra/order.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rational.h"
#include "expr/tree_ops.h"

namespace {

constexpr int32_t kSmallListCapacity = 18;
// Exponent fractions pulled out of a power keep numerators and denominators below this, so
// that combining them later stays far from overflow.
constexpr int32_t kMaxExponentPart = 50000000;

TermEntry* AllocEntries(int32_t capacity) {
  return static_cast<TermEntry*>(oAllocMem(sizeof(TermEntry) * static_cast<size_t>(capacity)));
}

bool IsIntLeaf(Obj** e) { return e && (*e)->type == oKind::Integer; }

// The value of a number c that AppConstant accepts, with c's sign; false for anything else.
bool ConstantValue(Obj** c, double* value) {
  double sign = 1.0;
  if ((*c)->type == oKind::Negate && (*c)->count >= 1 && SubObj(c, 0)) {
    sign = -1.0;
    c = SubObj(c, 0);
  }
  switch (static_cast<oKind>((*c)->type)) {
    case oKind::Integer: *value = sign * IntValue(c); return true;
    case oKind::Real: *value = sign * RealValue(c); return true;
    case oKind::NumberText:
      if (!IsWideIntegerText(LeafText(c))) return false;
      *value = sign * NumToReal(c);
      return true;
    default:
      if (IsInf(c)) {
        *value = sign * std::numeric_limits<double>::infinity();
        return true;
      }
      return false;
  }
}

void MakeConstantReal(TermList* list) {
  if (!list->constIsRational) return;
  WideQ q;
  list->realConst = list->wideConst >= 0 && ExactConstant(list, &q)
                        ? WideToReal(q)
                        : static_cast<double>(list->constNum) / static_cast<double>(list->constDen);
  list->constIsRational = 0;
  list->wideConst = -1;
}

int32_t KeepWide(TermList* list, const WideQ& q) {
  if (list->wides == nullptr) list->wides = new std::vector<WideQ>();
  list->wides->push_back(q);
  return static_cast<int32_t>(list->wides->size() - 1);
}

// Folds the exact value v, standing with multiplier e, into the exact constant in the wide
// arithmetic; false, the constant unchanged, when the result would leave the bound (or divide
// by zero, which the 32-bit path decides).
bool FoldWide(TermList* list, const WideQ& v, uint8_t op, int32_t e) {
  WideQ c, r;
  if (!ExactConstant(list, &c)) return false;
  bool ok;
  if (op == '*') {
    ok = e > 0 ? wqMult(c, v, &r) : wqDiv(c, v, &r);
  } else {
    WideQ ev;
    ok = wqMult(v, WideFromInt(e), &ev) && wqAdd(c, ev, &r);
  }
  if (!ok) return false;
  SetExactConstant(list, r);
  return true;
}

// Divides the constant by base^n (base an integer leaf, n >= 1): exactly while base^n and the
// quotient stay within the wide bound, as a real when the constant is real. False, the constant
// unchanged, when an exact constant cannot take it exactly: the power then stays a factor.
bool DivideConstantByPower(TermList* list, Obj** base, int32_t n) {
  int32_t b = IntValue(base), p = 1;
  if (b <= 1) n = 1;  // 0^n and 1^n need one factor
  bool fits = true;
  for (int32_t k = 0; k < n && fits; ++k) fits = intMult(p, b, &p);
  if (fits) {
    AppConstant(list, NewInt(p), '*', -1);
    return true;
  }
  WideQ power, constant;
  if (ExactConstant(list, &constant)) {
    return wqPow(WideFromInt(b), n, &power) && FoldWide(list, power, '*', -1);
  }
  MakeConstantReal(list);
  list->realConst /= std::pow(static_cast<double>(b), static_cast<double>(n));
  return true;
}

// Removes the first factor of a product (its number part); the rest is returned, a single
// remaining factor taking the product's place.
Obj** RestAfterFirstFactor(Obj** product) {
  ObjHolder held(product);
  if ((*product)->count == 2) {
    // Two factors: the second is the rest, and the product goes with its first.
    ObjHolder rest(TakeObj(product, 1));
    held.reset();
    return rest.release();
  }
  DeleteObj(product, 0, 1);
  if ((*product)->count == 1) return TakeObj(product, 0);
  return held.release();
}

}  // namespace

int32_t CountTerms(Obj** e, uint8_t op, uint8_t inv) {
  if (e == nullptr) return 0;
  uint8_t k = (*e)->type;
  if (k != op && k != inv && k != oKind::Negate) return 1;
  oCheckStack();
  int32_t n = 0;
  for (int32_t i = 0; i < (*e)->count; ++i) {
    int32_t c = CountTerms(SubObj(e, i), op, inv);
    if (!intAdd(n, c, &n)) n = INT32_MAX - 1;
  }
  return n;
}

int32_t TermListCapacity(Obj** e, uint8_t op, uint8_t inv) {
  uint8_t k = (*e)->type;
  if (k != op && k != inv && k != oKind::Negate) return kSmallListCapacity;
  return TermListCapacityOfCount(CountTerms(e, op, inv));
}

int32_t TermListCapacityOfCount(int32_t terms) {
  int64_t n = 2 * static_cast<int64_t>(terms) + 16;
  return n > kSmallListCapacity ? static_cast<int32_t>(std::min<int64_t>(n, 1 << 24)) : kSmallListCapacity;
}

TermList* NewEmptyTermList(uint8_t op, int32_t capacity) {
  auto* list = static_cast<TermList*>(oAllocMem(sizeof(TermList)));
  *list = TermList{0, 1, 0.0, 1, 0, 0, nullptr};
  struct Guard {
    TermList* list;
    ~Guard() {
      if (list) DisposeTermList(list);
    }
  } guard{list};
  list->entries = AllocEntries(capacity);
  list->capacity = capacity;
  if (op == '*') list->constNum = 1;
  guard.list = nullptr;
  return list;
}

TermList* NewTermList(Obj** e, uint8_t op, uint8_t inv, uint8_t pow) {
  ObjHolder held(e);
  uint8_t k = (*e)->type;
  // A sum's terms are not walked twice, once to count the leaves of sums within it and once to
  // take them: its room is counted from its own terms.
  bool sum = op == '+' && k == op;
  TermList* list = NewEmptyTermList(op, sum ? TermListCapacityOfCount((*e)->count) : TermListCapacity(e, op, inv));
  list->estimated = sum ? 1 : 0;
  struct Guard {
    TermList* list;
    ~Guard() {
      if (list) DisposeTermList(list);
    }
  } guard{list};
  if (op == '*' && k == oKind::Product) {
    for (int32_t i = 0; i < (*e)->count; ++i) {
      if (Obj** f = TakeObj(e, i)) AppAnyTerm(list, f, op, inv, pow, 1);
    }
  } else {
    AppAnyTerm(list, held.release(), op, inv, pow, 1);
  }
  guard.list = nullptr;
  return list;
}

void AppAnyTerm(TermList* list, Obj** t, uint8_t op, uint8_t inv, uint8_t pow, int32_t e) {
  ObjHolder held(t);
  oCheckStack();
  Obj** cur = held.get();
  if (cur == nullptr) return;
  uint8_t k = (*cur)->type;
  if (k == op) {
    if (op != '*') {
      for (int32_t i = 0; i < (*cur)->count; ++i) {
        if (Obj** c = TakeObj(cur, i)) AppAnyTerm(list, c, op, inv, pow, e);
      }
      return;
    }
    // A product inside a product: its factors join the list up to the first operator or
    // function, which applies to everything after it and so keeps the rest together.
    while ((*cur)->count > 0) {
      Obj** f = SubObj(cur, 0);
      if (f && GetClass(f) > kClassMatrix) break;
      Obj** taken = TakeObj(cur, 0);
      DeleteObj(cur, 0, 1);
      if (taken) AppAnyTerm(list, taken, op, inv, pow, e);
    }
    if ((*cur)->count == 0) return;
    AppLiveTerm(list, SimpOne(held.release()), op, inv, pow, e);
    return;
  }
  if (k == inv && k == oKind::Negate && (*cur)->count >= 1) {
    if (Obj** c = TakeObj(cur, 0)) AppAnyTerm(list, c, op, inv, pow, -e);
    return;
  }
  if (k == inv && k == oKind::Quotient && (*cur)->count >= 2) {
    Obj** den = TakeObj(cur, 1);
    Obj** num = TakeObj(cur, 0);
    ObjHolder numHeld(num);
    if (den) AppAnyTerm(list, den, op, inv, pow, -e);
    if (num) AppAnyTerm(list, numHeld.release(), op, inv, pow, e);
    return;
  }
  AppSimplifiedTerm(list, SimpOne(held.release()), op, inv, pow, e);
}

void AppSimplifiedTerm(TermList* list, Obj** s, uint8_t op, uint8_t inv, uint8_t pow, int32_t e) {
  ObjHolder held(s);
  if (op == '*' && (*s)->type == oKind::Negate && (*s)->count >= 1) {
    AppConstant(list, nMOne(), '*', e);
    Obj** operand = TakeObj(s, 0);  // placed next; the negation goes
    held.reset();
    AppAnyTerm(list, operand, op, inv, pow, e);
    return;
  }
  // A term that simplified to a negation (x*(-1) to -x) is its operand with the opposite sign,
  // as a negation met before simplifying is: kept whole it would read --x and never combine
  // with its like terms.
  if (op == '+' && inv == '-' && (*s)->type == oKind::Negate && (*s)->count == 1 && SubObj(s, 0)) {
    Obj** operand = TakeObj(s, 0);
    held.reset();
    AppAnyTerm(list, operand, op, inv, pow, -e);
    return;
  }
  double value;
  WideQ exact;
  if (((IsInteger(s) || IsReal(s) || IsInf(s)) && ConstantValue(s, &value)) || WideLeafValue(s, &exact)) {
    AppConstant(list, held.release(), op, e);
    return;
  }
  if (op == '+' && (*s)->type == oKind::Quotient && (*s)->count == 2 && IsIntLeaf(SubObj(s, 0)) &&
      IsIntLeaf(SubObj(s, 1)) && IntValue(SubObj(s, 1)) != 0) {
    int32_t p = IntValue(SubObj(s, 0)), q = IntValue(SubObj(s, 1));
    int32_t ep;
    rt sum;
    if (list->constIsRational && list->wideConst < 0 && intMult(e, p, &ep) &&
        raAdd(rt{list->constNum, list->constDen}, rt{ep, q}, &sum)) {
      list->constNum = sum.num;
      list->constDen = sum.den;
    } else if (!FoldWide(list, WideFromInt(p, q), op, e)) {
      WideQ constant;
      if (ExactConstant(list, &constant)) oError(kErrTooManyDigits);
      MakeConstantReal(list);
      list->realConst += static_cast<double>(e) * p / q;
    }
    return;
  }
  // A quotient of exact numbers wider than 32 bits adds to the constant exactly.
  if (op == '+' && (*s)->type == oKind::Quotient && WideExactValue(s, &exact)) {
    WideQ constant;
    if (ExactConstant(list, &constant)) {
      if (!FoldWide(list, exact, op, e)) oError(kErrTooManyDigits);
      return;
    }
    MakeConstantReal(list);
    list->realConst += static_cast<double>(e) * WideToReal(exact);
    return;
  }
  AppLiveTerm(list, held.release(), op, inv, pow, e);
}

void AppLiveTerm(TermList* list, Obj** s, uint8_t op, uint8_t, uint8_t pow, int32_t e) {
  ObjHolder held(s);
  if (op == '+' && (*s)->type == oKind::Product && (*s)->count >= 2) {
    // A real first factor is the term's coefficient.
    Obj** first = SubObj(s, 0);
    double sign = 1.0;
    if (first && (*first)->type == oKind::Negate && (*first)->count >= 1) {
      sign = -1.0;
      first = SubObj(first, 0);
    }
    WideQ exact;
    if (first && !IsIntLeaf(first) && WideExactValue(first, &exact)) {
      // An exact coefficient wider than 32 bits (a whole real up to 2^53, wide number text, or
      // a quotient of such) stays exact.
      WideQ value;
      if (sign < 0) exact.num = -exact.num;
      if (!wqMult(exact, WideFromInt(e), &value)) oError(kErrTooManyDigits);
      ObjHolder rest(RestAfterFirstFactor(held.release()));
      AppTermRaw(list, 1, 1, rest.get());
      rest.release();
      SetExactCoefficient(list, list->entries[list->count - 1], value);
      return;
    }
    if (first && (*first)->type == oKind::Real) {
      double value = sign * RealValue(first) * static_cast<double>(e);
      ObjHolder rest(RestAfterFirstFactor(held.release()));
      AppTermRaw(list, 1, 1, rest.get());
      rest.release();
      list->entries[list->count - 1].isReal = 1;
      list->entries[list->count - 1].real = value;
      return;
    }
  }
  if ((*s)->type == pow && (*s)->count >= 2) {
    Obj** part = pow == '^' ? SubObj(s, 1) : SubObj(s, 0);
    int32_t sign = 1;
    if (part && (*part)->type == oKind::Negate && (*part)->count >= 1) {
      sign = -1;
      part = SubObj(part, 0);
    }
    int32_t c;
    if (IsIntLeaf(part) && intMult(sign * IntValue(part), e, &c)) {
      Obj** rest = op == '*' ? TakeObj(s, 0) : RestAfterFirstFactor(held.release());
      ObjHolder restHeld(rest);
      AppTermRaw(list, c, 1, rest);
      restHeld.release();
      return;
    }
    if (part && (*part)->type == oKind::Quotient && (*part)->count == 2 && IsIntLeaf(SubObj(part, 0)) &&
        IsIntLeaf(SubObj(part, 1))) {
      int32_t a = IntValue(SubObj(part, 0)), b = IntValue(SubObj(part, 1));
      int64_t wide = static_cast<int64_t>(sign) * a * e;
      if (a < kMaxExponentPart && b < kMaxExponentPart && b != 0 && wide > -kMaxExponentPart &&
          wide < kMaxExponentPart) {
        int32_t p = static_cast<int32_t>(wide);
        if (op == '*') {
          ObjHolder base(TakeObj(s, 0));
          held.reset();
          if (IsIntLeaf(base.get()) && p < 0) {
            // b^(p/q) with p < 0: the whole powers go into the constant, leaving 0 < p/q <= 1.
            int32_t w = (-p) / b;
            if (DivideConstantByPower(list, base.get(), w + 1)) p += b * (w + 1);
          }
          AppTermRaw(list, p, b, base.get());
          base.release();
        } else {
          ObjHolder rest(RestAfterFirstFactor(held.release()));
          AppTermRaw(list, p, b, rest.get());
          rest.release();
        }
        return;
      }
    }
  }
  if (pow == '^' && (*s)->type == oKind::SquareRoot && (*s)->count >= 1 && IsIntLeaf(SubObj(s, 0))) {
    Obj** u = SubObj(s, 0);
    if (e < 0) {
      // 1/sqrt(u) = sqrt(u)/u.
      AppConstant(list, DupObj(u), '*', -1);
      ObjHolder radicand(DupObj(u));
      held.reset();
      AppTermRaw(list, 1, 2, radicand.get());
      radicand.release();
      return;
    }
    int32_t v = IntValue(u);
    if (v != 0) {
      // Only the square factors 4 and 9 are taken out of the root.
      while (v % 4 == 0) {
        AppConstant(list, NewInt(2), '*', e);
        v /= 4;
      }
      while (v % 9 == 0) {
        AppConstant(list, NewInt(3), '*', e);
        v /= 9;
      }
      SetIntValue(u, v);
    }
  }
  if (pow == '^' && IsI(s) && e < 0) {
    // 1/i = -i.
    AppConstant(list, nMOne(), '*', 1);
    e = -e;
  }
  AppTermRaw(list, e, 1, s);
  held.release();
}

void AppConstant(TermList* list, Obj** c, uint8_t op, int32_t e) {
  ObjHolder held(c);
  Obj** v = c;
  int32_t sign = 1;
  if ((*v)->type == oKind::Negate && (*v)->count >= 1 && SubObj(v, 0)) {
    sign = -1;
    v = SubObj(v, 0);
  }
  if (list->constIsRational && list->wideConst < 0 && (*v)->type == oKind::Integer) {
    int32_t value = sign * IntValue(v);
    rt r{list->constNum, list->constDen};
    bool ok;
    if (op == '*') {
      ok = e > 0 ? intMult(r.num, value, &r.num) : intMult(r.den, value, &r.den);
      ok = ok && raNormalize(&r);
    } else {
      int32_t ev;
      ok = intMult(e, value, &ev) && raAdd(r, raRational(ev), &r);
    }
    if (ok) {
      list->constNum = r.num;
      list->constDen = r.den;
      return;
    }
  }
  // Exact values beyond 32 bits: the wide arithmetic. Past its bound the operation stops: the
  // constant never turns into a rounded real, and a number kept as an entry of its own would
  // make like terms unlike (their coefficients split between numbers). A division by zero (a
  // zero constant and e < 0) was decided above.
  WideQ exact, constant;
  if (ExactConstant(list, &constant) && WideLeafValue(c, &exact) && (exact.num != 0 || op != '*' || e > 0)) {
    if (!FoldWide(list, exact, op, e)) oError(kErrTooManyDigits);
    return;
  }
  double x;
  if (!ConstantValue(c, &x)) {
    _oAssertionFailure(__FILE__, __LINE__, "AppConstant");
    return;
  }
  MakeConstantReal(list);
  if (op == '*') {
    if (e > 0) list->realConst *= x;
    else list->realConst /= x;
  } else {
    list->realConst += static_cast<double>(e) * x;
  }
}

void AppTermRaw(TermList* list, int32_t num, int32_t den, Obj** term) {
  if (list->count >= list->capacity) {
    // The capacity rule leaves room for every entry; growing keeps a wrong count harmless.
    if (!list->estimated) _oAssertionFailure(__FILE__, __LINE__, "AppTermRaw");
    int32_t grown = list->capacity * 2 + 16;
    TermEntry* entries = AllocEntries(grown);
    if (list->count > 0) memcpy(entries, list->entries, sizeof(TermEntry) * static_cast<size_t>(list->count));
    _oDisposeMem(list->entries);
    list->entries = entries;
    list->capacity = grown;
  }
  list->entries[list->count++] = TermEntry{num, den, term};
}

namespace {

// Bottom-up merge sort of entries lo..hi-1; after(i, j) says whether the entry now at i must go
// after the one at j, and moved(to, from) follows each move of an entry into scratch and back.
// Each merge writes into scratch and copies back, so an interruption between merges leaves
// every entry in the list.
template <class After, class Moved>
void MergeSort(TermList* list, int32_t lo, int32_t hi, After after, Moved moved) {
  if (lo < 0) lo = 0;
  if (hi > list->count) hi = list->count;
  int32_t n = hi - lo;
  if (n < 2) return;
  TermEntry* scratch = AllocEntries(n);
  struct Free {
    TermEntry* p;
    ~Free() { _oDisposeMem(p); }
  } freeScratch{scratch};
  TermEntry* a = list->entries + lo;
  for (int32_t width = 1; width < n; width *= 2) {
    for (int32_t left = 0; left + width < n; left += 2 * width) {
      oTakeABreath();
      int32_t mid = left + width;
      int32_t right = mid + width < n ? mid + width : n;
      // Runs already in order (the left one's last entry not after the right one's first) merge
      // to themselves: a list that comes sorted, as the factors of a product taken from a
      // simplified one do, costs one comparison per run instead of a merge.
      if (!after(mid - 1, mid)) continue;
      int32_t i = left, j = mid, k = 0;
      // The right run's entry goes first only when the left one goes after it, so alike
      // entries keep their order.
      while (i < mid && j < right) {
        if (after(i, j)) {
          moved(k, j, true);
          scratch[k++] = a[j++];
        } else {
          moved(k, i, true);
          scratch[k++] = a[i++];
        }
      }
      while (i < mid) {
        moved(k, i, true);
        scratch[k++] = a[i++];
      }
      while (j < right) {
        moved(k, j, true);
        scratch[k++] = a[j++];
      }
      memcpy(a + left, scratch, sizeof(TermEntry) * static_cast<size_t>(k));
      for (int32_t m = 0; m < k; ++m) moved(left + m, m, false);
    }
  }
}

// Shapes of terms, for sorts that ask the order of the same two shapes many times (the terms
// of a long sum over few monomials). A shape is a tree of arithmetic operators over integers,
// reals and variable references: the order of such a tree against any other reads only kinds,
// counts, leaf values and the declarations referred to, and changes nothing in it, so two trees
// of one shape give the same answers against everything and the order of two shapes need be
// asked only once. Names not yet encoded are left out: asking their class encodes them.
constexpr int32_t kMinShapedSort = 32;     // shorter sorts gain nothing from it
constexpr int32_t kMaxShapes = 256;        // more distinct shapes than this: no shapes at all
constexpr int32_t kMaxShapeNodes = 64;     // larger trees get no shape

bool ShapeKind(uint8_t k) {
  switch (static_cast<oKind>(k)) {
    case oKind::Sum: case oKind::Negate: case oKind::Product: case oKind::Quotient: case oKind::Power:
    case oKind::SquareRoot:
    case oKind::Integer: case oKind::Real: case oKind::VarRef:
      return true;
    default:
      return false;
  }
}

// Hash of e's shape, or false when e is not a shape (or has more than *budget nodes); *name is
// set when what stops it is a name not yet encoded.
bool ShapeHash(Obj** e, uint64_t* hash, int32_t* budget, bool* name) {
  if (e == nullptr) {
    *hash = *hash * 1099511628211u + 1;
    return true;
  }
  if (--*budget < 0) return false;
  uint8_t k = (*e)->type;
  if (!ShapeKind(k)) {
    if (k == oKind::Symbol) *name = true;
    return false;
  }
  uint64_t h = *hash * 1099511628211u + k;
  switch (static_cast<oKind>(k)) {
    case oKind::Integer: h = h * 31 + static_cast<uint32_t>(IntValue(e)); break;
    case oKind::Real: {
      // A real that is not finite is not equal to itself: it has no shape, so that terms of
      // one shape are always equal.
      if (!std::isfinite(RealValue(e))) return false;
      uint64_t bits;
      memcpy(&bits, KindData(*e), sizeof bits);
      h = h * 31 + bits;
      break;
    }
    case oKind::VarRef: h = h * 31 + ObjHandleNumber(VarRefDecl(e)); break;
    default:
      h = h * 31 + static_cast<uint32_t>((*e)->count);
      *hash = h;
      for (int32_t i = 0; i < (*e)->count; ++i) {
        if (!ShapeHash(SubObj(e, i), hash, budget, name)) return false;
      }
      return true;
  }
  *hash = h;
  return true;
}

// Whether two shapes are the same tree of kinds, counts and leaf values.
bool SameShape(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr) return a == b;
  uint8_t k = (*a)->type;
  if (k != (*b)->type) return false;
  switch (static_cast<oKind>(k)) {
    case oKind::Integer: return IntValue(a) == IntValue(b);
    case oKind::Real: return memcmp(KindData(*a), KindData(*b), 8) == 0;
    case oKind::VarRef: return VarRefDecl(a) == VarRefDecl(b);
    default:
      if ((*a)->count != (*b)->count) return false;
      for (int32_t i = 0; i < (*a)->count; ++i) {
        if (!SameShape(SubObj(a, i), SubObj(b, i))) return false;
      }
      return true;
  }
}

// Numbers the shapes of the n entries from 0 in order of first appearance, into shapes[0..n-1];
// -1 for a term that is no shape. Returns the number of shapes, or 0 (every entry -1) when the
// sort is short or the terms have too many shapes for a table of answers to pay. *name is set
// when a term is no shape for a name not yet encoded (which asking its class would encode).
int32_t NumberShapes(const TermEntry* a, int32_t n, int32_t* shapes, bool* name) {
  *name = false;
  for (int32_t i = 0; i < n; ++i) shapes[i] = -1;
  if (n < kMinShapedSort) return 0;
  // Open addressing on the hash: slot holds 1 + the entry where a shape first appeared.
  constexpr uint32_t kSlots = 4 * kMaxShapes;
  std::vector<uint64_t> hashes(kSlots);
  std::vector<int32_t> firsts(kSlots, 0);
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint64_t hash = 14695981039346656037u;
    int32_t budget = kMaxShapeNodes;
    oCheckStack();
    if (!ShapeHash(a[i].term, &hash, &budget, name)) continue;
    uint32_t slot = static_cast<uint32_t>(hash ^ (hash >> 29)) % kSlots;
    for (; firsts[slot] != 0; slot = (slot + 1) % kSlots) {
      int32_t first = firsts[slot] - 1;
      if (hashes[slot] == hash && SameShape(a[first].term, a[i].term)) {
        shapes[i] = shapes[first];
        break;
      }
    }
    if (shapes[i] >= 0) continue;
    if (count == kMaxShapes) {
      for (int32_t j = 0; j < n; ++j) shapes[j] = -1;
      return 0;
    }
    shapes[i] = count++;
    hashes[slot] = hash;
    firsts[slot] = i + 1;
  }
  return count;
}

}  // namespace

void TermSort(TermList* list, int32_t lo, int32_t hi, TermOrder order) {
  TermEntry* a = list->entries + (lo < 0 ? 0 : lo);
  MergeSort(
      list, lo, hi, [&](int32_t i, int32_t j) { return order(a[i].term, a[j].term) == kOrderAfter; },
      [](int32_t, int32_t, bool) {});
}

namespace {

// The merge sort of MergeSort, comparison for comparison, run on items that stand for the
// entries when every entry has a shape: an item is the entry's key and shape and where the
// entry stood, so a merge step moves twelve bytes and asks a table, and the entries are put in
// their new order once at the end. An interruption leaves the entries as they were.
struct ShapedItem {
  int32_t key;
  int32_t shape;
  int32_t at;
};

template <class After>
void MergeSortShaped(TermList* list, int32_t lo, int32_t n, const int32_t* keys, const int32_t* shapes,
                     After after, std::vector<int32_t>* sortedShapes) {
  std::vector<ShapedItem> items(static_cast<size_t>(n)), scratch(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) items[i] = ShapedItem{keys[i], shapes[i], i};
  for (int32_t width = 1; width < n; width *= 2) {
    for (int32_t left = 0; left + width < n; left += 2 * width) {
      oTakeABreath();
      int32_t mid = left + width;
      int32_t right = mid + width < n ? mid + width : n;
      if (!after(items[mid - 1], items[mid])) continue;  // in order already (MergeSort)
      int32_t i = left, j = mid, k = 0;
      while (i < mid && j < right) scratch[k++] = after(items[i], items[j]) ? items[j++] : items[i++];
      while (i < mid) scratch[k++] = items[i++];
      while (j < right) scratch[k++] = items[j++];
      std::copy(scratch.begin(), scratch.begin() + k, items.begin() + left);
    }
  }
  TermEntry* a = list->entries + lo;
  std::vector<TermEntry> sorted(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) sorted[k] = a[items[k].at];
  std::copy(sorted.begin(), sorted.end(), a);
  if (sortedShapes) {
    sortedShapes->resize(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) (*sortedShapes)[k] = items[k].shape;
  }
}

// Few shapes among many terms: when the order of the shapes is a ranking (a shape goes after
// another exactly when its rank is higher), the merge sort's result is the entries by rank, alike
// ones in their order, which a counting sort gives in one pass. Asking the order of every pair of
// shapes costs less than the merge's comparisons while the shapes are at most the square root
// of the entries. False, with the entries untouched, when it does not apply.
bool SortByShapeRanks(TermList* list, int32_t lo, int32_t n, const int32_t* keys, const int32_t* shapes,
                      int32_t shapeCount, std::vector<uint8_t>& answers, TermOrder sameKey,
                      std::vector<int32_t>* sortedShapes) {
  if (static_cast<int64_t>(shapeCount) * shapeCount > n) return false;
  TermEntry* a = list->entries + lo;
  auto count = static_cast<size_t>(shapeCount);
  std::vector<int32_t> first(count, -1);
  for (int32_t i = 0; i < n; ++i) {
    int32_t& f = first[static_cast<size_t>(shapes[i])];
    if (f < 0) f = i;
    else if (keys[f] != keys[i]) return false;  // a shape has one key; anything else: merge
  }
  auto after = [&](size_t s, size_t t) {
    int32_t x = first[s], y = first[t];
    if (keys[x] != keys[y]) return keys[x] > keys[y];
    uint8_t& answer = answers[s * count + t];
    if (answer == 0) answer = static_cast<uint8_t>(sameKey(a[x].term, a[y].term));
    return answer == kOrderAfter;
  };
  std::vector<int32_t> rank(count, 0);
  for (size_t s = 0; s < count; ++s) {
    oTakeABreath();
    for (size_t t = 0; t < count; ++t) rank[s] += after(s, t) ? 1 : 0;
  }
  for (size_t s = 0; s < count; ++s)
    for (size_t t = 0; t < count; ++t)
      if (after(s, t) != (rank[s] > rank[t])) return false;
  // Entries already in the order of their ranks (all of one shape, say) stay where they are.
  bool inOrder = true;
  for (int32_t i = 1; i < n && inOrder; ++i) {
    inOrder = rank[static_cast<size_t>(shapes[i - 1])] <= rank[static_cast<size_t>(shapes[i])];
  }
  if (inOrder) {
    if (sortedShapes) sortedShapes->assign(shapes, shapes + n);
    return true;
  }
  // Counting sort by rank; ranks run below shapeCount.
  std::vector<int32_t> start(count + 1, 0);
  for (int32_t i = 0; i < n; ++i) ++start[static_cast<size_t>(rank[static_cast<size_t>(shapes[i])]) + 1];
  for (size_t r = 0; r < count; ++r) start[r + 1] += start[r];
  std::vector<TermEntry> sorted(static_cast<size_t>(n));
  std::vector<int32_t> sortedShape(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t at = start[static_cast<size_t>(rank[static_cast<size_t>(shapes[i])])]++;
    sorted[static_cast<size_t>(at)] = a[i];
    sortedShape[static_cast<size_t>(at)] = shapes[i];
  }
  std::copy(sorted.begin(), sorted.end(), a);
  if (sortedShapes) sortedShapes->swap(sortedShape);
  return true;
}

}  // namespace

namespace {

// Each of the n entries' key into keys[0..n-1] and shape number into shapes[0..n-1]; returns
// the number of shapes (NumberShapes).
int32_t KeysAndShapes(const TermEntry* a, int32_t n, TermKey key, int32_t* keys, int32_t* shapes,
                      const int32_t* givenKeys) {
  bool name;
  int32_t shapeCount = NumberShapes(a, n, shapes, &name);
  if (givenKeys) {
    // The caller asked each term's key already, which encoded its names.
    std::copy(givenKeys, givenKeys + n, keys);
    return shapeCount;
  }
  if (shapeCount > 0 && std::all_of(shapes, shapes + n, [](int32_t s) { return s >= 0; })) {
    // Terms of one shape have one key: it is asked of the first term of each shape only.
    std::vector<int32_t> shapeKeys(static_cast<size_t>(shapeCount));
    std::vector<uint8_t> known(static_cast<size_t>(shapeCount), 0);
    for (int32_t i = 0; i < n; ++i) {
      auto s = static_cast<size_t>(shapes[i]);
      if (!known[s]) {
        shapeKeys[s] = key(a[i].term);
        known[s] = 1;
      }
      keys[i] = shapeKeys[s];
    }
    return shapeCount;
  }
  for (int32_t i = 0; i < n; ++i) keys[i] = key(a[i].term);
  // Asking a key encodes the names it meets, which can give a term a shape.
  return name ? NumberShapes(a, n, shapes, &name) : shapeCount;
}

}  // namespace

void TermSortKeyed(TermList* list, int32_t lo, int32_t hi, TermKey key, TermOrder sameKey) {
  TermSortKeyed(list, lo, hi, key, sameKey, nullptr);
}

void TermSortKeyed(TermList* list, int32_t lo, int32_t hi, TermKey key, TermOrder sameKey,
                   std::vector<int32_t>* shapesOut, const int32_t* givenKeys) {
  if (shapesOut) shapesOut->clear();
  if (lo < 0) lo = 0;
  if (hi > list->count) hi = list->count;
  int32_t n = hi - lo;
  if (n < 2) return;
  // keys[i] and shapes[i] belong to the entry at lo + i; moves into scratch carry them to
  // keys[n + k] and shapes[n + k].
  auto* keys = static_cast<int32_t*>(oAllocMem(sizeof(int32_t) * 4 * static_cast<size_t>(n)));
  struct Free {
    int32_t* p;
    ~Free() { _oDisposeMem(p); }
  } freeKeys{keys};
  int32_t* shapes = keys + 2 * n;
  TermEntry* a = list->entries + lo;
  int32_t shapeCount = KeysAndShapes(a, n, key, keys, shapes, givenKeys);
  // answers[s * shapeCount + t]: sameKey of a term of shape s and one of shape t, 0 until asked.
  auto shapesAcross = static_cast<size_t>(shapeCount);
  std::vector<uint8_t> answers(shapesAcross * shapesAcross, 0);
  if (shapeCount > 0 && std::all_of(shapes, shapes + n, [](int32_t s) { return s >= 0; })) {
    if (SortByShapeRanks(list, lo, n, keys, shapes, shapeCount, answers, sameKey, shapesOut)) return;
    MergeSortShaped(list, lo, n, keys, shapes, [&](const ShapedItem& x, const ShapedItem& y) {
      if (x.key != y.key) return x.key > y.key;
      uint8_t& answer = answers[static_cast<size_t>(x.shape) * shapesAcross + static_cast<size_t>(y.shape)];
      if (answer == 0) answer = static_cast<uint8_t>(sameKey(list->entries[lo + x.at].term, list->entries[lo + y.at].term));
      return answer == kOrderAfter;
    }, shapesOut);
    return;
  }
  if (shapeCount == 0) {
    // No shapes: every comparison of equal keys asks the order.
    MergeSort(
        list, lo, hi,
        [keys, a, sameKey](int32_t i, int32_t j) {
          if (keys[i] != keys[j]) return keys[i] > keys[j];
          return sameKey(a[i].term, a[j].term) == kOrderAfter;
        },
        [keys, n](int32_t to, int32_t from, bool intoScratch) {
          if (intoScratch) keys[n + to] = keys[from];
          else keys[to] = keys[n + from];
        });
    return;
  }
  uint8_t* answered = answers.data();
  MergeSort(
      list, lo, hi,
      [keys, shapes, a, sameKey, answered, shapesAcross](int32_t i, int32_t j) {
        if (keys[i] != keys[j]) return keys[i] > keys[j];
        int32_t si = shapes[i], sj = shapes[j];
        if (si < 0 || sj < 0) return sameKey(a[i].term, a[j].term) == kOrderAfter;
        uint8_t& answer = answered[static_cast<size_t>(si) * shapesAcross + static_cast<size_t>(sj)];
        if (answer == 0) answer = static_cast<uint8_t>(sameKey(a[i].term, a[j].term));
        return answer == kOrderAfter;
      },
      [keys, shapes, n](int32_t to, int32_t from, bool intoScratch) {
        if (intoScratch) {
          keys[n + to] = keys[from];
          shapes[n + to] = shapes[from];
        } else {
          keys[to] = keys[n + from];
          shapes[to] = shapes[n + from];
        }
      });
}

bool TermSortMonomials(TermList* list, std::vector<int32_t>* shapesOut, const MonomialCodes* known) {
  constexpr int32_t kMinMonomialSort = 16;  // shorter sums gain nothing from it
  const int32_t n = list->count;
  if (n < kMinMonomialSort) return false;
  std::vector<Obj**> terms(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) terms[static_cast<size_t>(i)] = list->entries[i].term;
  MonomialCodes made;
  if (!known && !AddOrderMonomialCodes(terms.data(), n, &made)) return false;
  const MonomialCodes& mc = known ? *known : made;
  const std::vector<uint64_t>& codes = mc.codes;
  const std::vector<int32_t>& starts = mc.starts;
  const std::vector<int32_t>& termKeys = mc.keys;
  auto at = [](auto& v, int32_t i) -> auto& { return v[static_cast<size_t>(i)]; };
  auto compareCodes = [&](int32_t a, int32_t b) {
    const uint64_t* x = codes.data() + at(starts, a);
    const uint64_t* y = codes.data() + at(starts, b);
    for (;; ++x, ++y) {
      if (*x != *y) return *x < *y ? -1 : 1;
      if (*x == 0 || *x == ~uint64_t{0}) return 0;
    }
  };
  // Equal codes are equal terms, and alike terms are equal: the terms fall into groups of equal
  // terms (many terms of a long sum over few monomials share one), the groups are sorted, and
  // the entries are put group after group, each group's in their order, as a stable sort of the
  // entries puts them.
  std::vector<int32_t> groupOf(static_cast<size_t>(n));
  std::vector<int32_t> firsts;  // each group's first entry
  {
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(n)) slots *= 2;
    std::vector<int32_t> table(slots, -1);  // a group, by the hash of its codes
    for (int32_t i = 0; i < n; ++i) {
      uint64_t h = 0;
      for (int32_t k = at(starts, i); k < at(starts, i + 1); ++k) h = (h ^ at(codes, k)) * 0x9E3779B97F4A7C15u;
      for (size_t slot = static_cast<size_t>(h ^ (h >> 29)) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
        int32_t g = table[slot];
        if (g < 0) {
          at(groupOf, i) = table[slot] = static_cast<int32_t>(firsts.size());
          firsts.push_back(i);
          break;
        }
        if (compareCodes(at(firsts, g), i) == 0) {
          at(groupOf, i) = g;
          break;
        }
      }
    }
  }
  const auto groups = static_cast<int32_t>(firsts.size());
  // The groups sorted by key, then by codes; most pairs differ in their key or first two codes,
  // which are compared from a copy beside the group.
  struct Group {
    int32_t key;
    int32_t group;
    uint64_t code0, code1;
  };
  std::vector<Group> byOrder(firsts.size());
  for (int32_t g = 0; g < groups; ++g) {
    const uint64_t* c = codes.data() + at(starts, at(firsts, g));
    // A code list holds at least a factor and its end.
    at(byOrder, g) = Group{at(termKeys, at(firsts, g)), g, c[0], c[1]};
  }
  oTakeABreath();
  std::sort(byOrder.begin(), byOrder.end(), [&](const Group& a, const Group& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.code0 != b.code0) return a.code0 < b.code0;
    if (a.code1 != b.code1) return a.code1 < b.code1;
    return compareCodes(at(firsts, a.group), at(firsts, b.group)) < 0;
  });
  // A counting sort of the entries by their groups' ranks.
  std::vector<int32_t> rankOf(firsts.size()), start(firsts.size() + 1, 0);
  for (int32_t r = 0; r < groups; ++r) at(rankOf, at(byOrder, r).group) = r;
  for (int32_t i = 0; i < n; ++i) ++at(start, at(rankOf, at(groupOf, i)) + 1);
  for (int32_t r = 0; r < groups; ++r) at(start, r + 1) += at(start, r);
  std::vector<TermEntry> sorted(static_cast<size_t>(n));
  if (shapesOut) shapesOut->resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t r = at(rankOf, at(groupOf, i));
    int32_t to = at(start, r)++;
    at(sorted, to) = list->entries[i];
    if (shapesOut) at(*shapesOut, to) = r;
  }
  std::copy(sorted.begin(), sorted.end(), list->entries);
  return true;
}

void DisposeTermList(TermList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; ++i) DisposeObjQuiet(list->entries[i].term);
  if (list->entries) _oDisposeMem(list->entries);
  delete list->wides;
  _oDisposeMem(list);
}

bool ExactConstant(const TermList* list, WideQ* out) {
  // A rational constant over 0 (infinity or undefined, from a division by zero) is no value.
  if (!list->constIsRational || (list->wideConst < 0 && list->constDen == 0)) return false;
  if (list->wideConst >= 0) *out = (*list->wides)[static_cast<size_t>(list->wideConst)];
  else *out = WideFromInt(list->constNum, list->constDen);
  return true;
}

void SetExactConstant(TermList* list, const WideQ& q) {
  list->constIsRational = 1;
  if (WideToInt(q, &list->constNum, &list->constDen)) {
    list->wideConst = -1;
    return;
  }
  list->wideConst = KeepWide(list, q);
}

bool ExactCoefficient(const TermList* list, const TermEntry& entry, WideQ* out) {
  if (entry.isReal) return false;
  if (entry.isWide) *out = (*list->wides)[static_cast<size_t>(entry.num)];
  else *out = WideFromInt(entry.num, entry.den);
  return true;
}

void SetExactCoefficient(TermList* list, TermEntry& entry, const WideQ& q) {
  entry.isReal = 0;
  if (WideToInt(q, &entry.num, &entry.den)) {
    entry.isWide = 0;
    return;
  }
  entry.num = KeepWide(list, q);
  entry.den = 1;
  entry.isWide = 1;
}

double CoefficientValue(const TermList* list, const TermEntry& entry) {
  if (entry.isReal) return entry.real;
  WideQ q;
  ExactCoefficient(list, entry, &q);
  return WideToReal(q);
}
