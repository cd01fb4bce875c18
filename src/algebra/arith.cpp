// Sums, products and quotients: the handlers that flatten them into term lists, order and
// combine the entries, and rebuild a canonical tree with an exact constant.
#include "algebra/arith.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/classes.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/integrate_methods.h"
#include "algebra/order.h"
#include "algebra/sign_safety.h"
#include "algebra/simplify.h"
#include "algebra/term_list.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rational.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"

uint8_t newmadeproduct = 0;

namespace {

// Frees a term list when a step raises before the list was rebuilt.
struct ListGuard {
  TermList* list;
  ~ListGuard() {
    if (list) DisposeTermList(list);
  }
  TermList* release() {
    TermList* l = list;
    list = nullptr;
    return l;
  }
};

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

// The integer |v| as a node; INT32_MIN has no int32_t magnitude and becomes a real.
Obj** MagnitudeInt(int32_t v) {
  if (v == INT32_MIN) return NewReal(2147483648.0);
  return NewInt(v < 0 ? -v : v);
}

// Takes the non-null children of a node into a vector, in order.
std::vector<Obj**> TakeChildren(Obj** node) {
  std::vector<Obj**> out;
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    if (Obj** c = TakeObj(node, i)) out.push_back(c);
  }
  return out;
}

// Appends child as the next filled slot of an n-ary node built with room to spare.
void PutNext(Obj** node, int32_t* used, Obj** child) {
  if (*used < (*node)->count) SetObj(node, (*used)++, child);
  else {
    InsertObj(node, (*node)->count, child);
    *used = (*node)->count;
  }
}

// A real coefficient stays a real even when its value is whole (2.5*x + 1.5*x is 4.0*x).
Obj** RealLeaf(double v) {
  if (!std::isfinite(v) || v < 0) return NewReal(v);
  Obj** h = NewObj('r', 8);
  SetRealValue(h, v);
  return h;
}

// Drops the unused slots after the first used ones.
void TrimTo(Obj** node, int32_t used) {
  if (used < (*node)->count) DeleteObj(node, used, (*node)->count);
}

}  // namespace

bool IsDerivative(Obj** e) { return e != nullptr && ((*e)->type == oKind::Derivative || IsD(e)); }

bool IsSummation(Obj** e) {
  if (e == nullptr) return false;
  if ((*e)->type == oKind::Summation) return true;
  if ((*e)->type != oKind::Product) return false;
  for (int32_t i = 0; i < (*e)->count; ++i) {
    if (Is(SubObj(e, i), 's')) return true;
  }
  return false;
}

Obj** NewRatPower(Obj** t, int32_t p, int32_t q) {
  if (q == 1) return p == 1 ? t : nPower(t, NewInt(p));
  if (p != 1) return nPower(t, nDiv(NewInt(p), NewInt(q)));
  if (q == 2) return nSqrt(t);
  return nPower(t, nDiv(nOne(), NewInt(q)));
}

Obj** NewRatProd(Obj** t, int32_t p, int32_t q) {
  if (q == 1 && p == 1) {
    if (Is(t, '*') && (*t)->count == 1) {
      ObjHolder held(t);
      return TakeObj(t, 0);
    }
    return t;
  }
  ObjHolder held(t);
  Obj** coefficient = q == 1 ? NewInt(p) : nDiv(NewInt(p), NewInt(q));
  if (Is(t, '*')) {
    InsertObj(t, 0, coefficient);
    return held.release();
  }
  return nTimes(coefficient, held.release());
}

// ---- Sums -----------------------------------------------------------------------------------

void FlipForI(Obj** sum, int32_t n) {
  if (n < 2 || (*sum)->count < n) return;
  Obj** t = SubObj(sum, n - 2);
  if (Is(t, '-') && (*t)->count >= 1) t = SubObj(t, 0);
  if (Is(t, '*') && (*t)->count >= 1) t = SubObj(t, (*t)->count - 1);
  if (t == nullptr || !IsI(t)) return;
  Obj** constant = TakeObj(sum, n - 1);
  Obj** term = TakeObj(sum, n - 2);
  SetObj(sum, n - 2, constant);
  SetObj(sum, n - 1, term);
}

Obj** RecoverAdd(TermList* list) {
  ListGuard guard{list};
  ObjHolder sum(NewNary('+', list->count + 1));
  int32_t used = 0;
  for (int32_t k = 0; k < list->count; ++k) {
    TermEntry& entry = list->entries[k];
    Obj** term = entry.term;
    entry.term = nullptr;
    if (entry.isReal) {
      // A real coefficient goes in front as the term's first factor, its sign outside.
      if (entry.real == 0.0) {
        DisposeObjQuiet(term);
        continue;
      }
      ObjHolder held(term);
      Obj** c = RealLeaf(std::fabs(entry.real));
      if (Is(term, '*')) InsertObj(term, 0, c);
      else held.reset(nTimes(c, held.release()));
      term = held.release();
      if (entry.real < 0) term = nNegate(term);
      PutNext(sum.get(), &used, term);
      continue;
    }
    if (entry.isWide) {
      // A coefficient wider than 32 bits goes in front exactly, its sign outside.
      WideQ q;
      ExactCoefficient(list, entry, &q);
      bool negative = q.num < 0;
      if (negative) q.num = -q.num;
      ObjHolder held(term);
      Obj** c = WideRationalTree(q);
      if (Is(term, '*')) InsertObj(term, 0, c);
      else held.reset(nTimes(c, held.release()));
      term = held.release();
      if (negative) term = nNegate(term);
      PutNext(sum.get(), &used, term);
      continue;
    }
    if (entry.num == 0) {
      DisposeObjQuiet(term);
      continue;
    }
    if (entry.num == INT32_MIN) {
      term = nTimes(nDiv(NewReal(2147483648.0), NewInt(entry.den)), term);
    } else {
      term = NewRatProd(term, entry.num < 0 ? -entry.num : entry.num, entry.den);
    }
    if (entry.num < 0) term = nNegate(term);
    PutNext(sum.get(), &used, term);
  }
  Obj** constant = nullptr;
  WideQ wide;
  if (list->constIsRational && list->wideConst >= 0 && ExactConstant(list, &wide)) {
    constant = WideRationalTree(wide);
  } else if (list->constIsRational) {
    int32_t num = list->constNum, den = list->constDen;
    if (num != 0) {
      constant = MagnitudeInt(num);
      if (den != 1) constant = nDiv(constant, NewInt(den));
      if (num < 0) constant = nNegate(constant);
    }
  } else if (list->realConst != 0.0) {
    constant = NewReal(list->realConst);
  }
  if (constant) {
    PutNext(sum.get(), &used, constant);
    FlipForI(sum.get(), used);
  }
  DisposeTermList(guard.release());
  TrimTo(sum.get(), used);
  if (used == 0) return nZero();
  if (used == 1) return TakeObj(sum.get(), 0);
  return sum.release();
}

namespace {

// A sum with exactly one range absorbs the terms of a class no higher than its ends' into
// both ends.
Obj** AbsorbIntoRange(Obj** sum) {
  ObjHolder held(sum);
  int32_t range = -1;
  for (int32_t i = 0; i < (*sum)->count; ++i) {
    if (Is(SubObj(sum, i), ':')) {
      if (range >= 0) return held.release();
      range = i;
    }
  }
  if (range < 0) return held.release();
  Obj** r = SubObj(sum, range);
  if ((*r)->count < 2 || !SubObj(r, 0) || !SubObj(r, 1)) return held.release();
  uint8_t c = std::max(GetClass(SubObj(r, 0)), GetClass(SubObj(r, 1)));
  ObjHolder rangeNode(TakeObj(sum, range));
  ObjHolder lo(TakeObj(rangeNode.get(), 0)), hi(TakeObj(rangeNode.get(), 1));
  ObjHolder result(NewNary('+', 1));
  int32_t used = 1;
  for (Obj** t : TakeChildren(sum)) {
    ObjHolder term(t);
    if (GetClass(t) > c) {
      PutNext(result.get(), &used, term.release());
    } else {
      lo.reset(nPlus(lo.release(), DupObj(t)));
      hi.reset(nPlus(hi.release(), term.release()));
    }
  }
  SetObj(rangeNode.get(), 0, DoAutoSimplify(lo.release()));
  SetObj(rangeNode.get(), 1, DoAutoSimplify(hi.release()));
  SetObj(result.get(), 0, rangeNode.release());
  held.reset();
  return SmoothObj(result.release());
}

}  // namespace

namespace {

// Entries left and right (the next one) of a sum's list hold equal terms with integer
// coefficients, and every entry before them has one too. The sum of the two coefficients, when
// it fits 32 bits, becomes right's, left's term is freed and right's entry moves into left's
// place (the caller drops the last entry). The sorts are stable and keep equal terms together
// in their order, and TermCombine adds each into the next and keeps the last term's record.
// Integers add exactly whatever the grouping, and fewer than 2^31 of them never leave the
// 128-bit bound, so the sum comes out the same, record for record. After a real (whose
// additions round in their order), a wider integer or a fraction, nothing is joined.
bool JoinAdjacentLike(TermEntry& left, TermEntry& right) {
  if (left.den != 1 || right.den != 1) return false;
  rt sum;
  if (!raAdd(rt{left.num, 1}, rt{right.num, 1}, &sum)) return false;
  Obj** merged = left.term;
  right.num = sum.num;
  right.den = sum.den;
  left = right;
  right.term = nullptr;
  DisposeObjQuiet(merged);
  return true;
}

// Keeps the codes of the terms kept (ascending), in their order.
void KeepCodesOf(const std::vector<int32_t>& kept, MonomialCodes* codes) {
  MonomialCodes out;
  out.keys.reserve(kept.size());
  out.starts.reserve(kept.size() + 1);
  for (int32_t t : kept) {
    const auto k = static_cast<size_t>(t);
    out.keys.push_back(codes->keys[k]);
    out.starts.push_back(static_cast<int32_t>(out.codes.size()));
    out.codes.insert(out.codes.end(), codes->codes.begin() + codes->starts[k], codes->codes.begin() + codes->starts[k + 1]);
  }
  out.starts.push_back(static_cast<int32_t>(out.codes.size()));
  *codes = std::move(out);
}

// A sum the list may give back as it stands: two or more terms, each a variable, a power or a
// product, except the last, which may be an integer (the constant).
bool CanonicalSumCandidate(Obj** sum) {
  int32_t n = (*sum)->count;
  if ((*sum)->type != oKind::Sum || n < 2) return false;
  for (int32_t i = 0; i < n; ++i) {
    Obj** t = SubObj(sum, i);
    if (t == nullptr) return false;
    uint8_t k = (*t)->type;
    if (!(k == oKind::VarRef || k == oKind::Power || k == oKind::Product ||
          (k == oKind::Integer && i == n - 1)))
      return false;
  }
  return true;
}

// A term the list would rebuild as it stands, apart from records it makes anew: a monomial
// (AddOrderMonomialCodes) with a positive integer or real coefficient in front or none.
bool KeptTerm(Obj** t) {
  if (!Is(t, '*')) return true;  // a variable or a power: the codes decide
  Obj** c = SubObj(t, 0);
  if (Is(c, 'i')) return IntValue(c) >= 2;
  if (Is(c, 'r')) return std::isfinite(RealValue(c)) && RealValue(c) > 0;
  return true;
}

// The sum of node's terms (consumed), each simplified once in order as the list simplifies
// them. When they come out as monomials with positive coefficients in the sum's canonical order
// (each before the next, none alike) and a positive integer last, the list would give the same
// sum back, rebuilding the sum, the constant and each product of a coefficient and one factor
// in new records: the node is kept with those records cleared as new ones. Otherwise null, and
// *list gets the simplified terms as the list takes them, and *codes their codes when they are
// monomials (else it is left empty).
Obj** CanonicalSumOfPassedTerms(Obj** node, TermList** list, MonomialCodes* codes);

Obj** CanonicalSum(Obj** node, TermList** list, MonomialCodes* codes) {
  ObjHolder held(node);
  const int32_t n = (*node)->count;
  for (int32_t i = 0; i < n; ++i) SetObj(node, i, SimpOne(TakeObj(node, i)));
  return CanonicalSumOfPassedTerms(held.release(), list, codes);
}

// CanonicalSum once each term has had its pass.
Obj** CanonicalSumOfPassedTerms(Obj** node, TermList** list, MonomialCodes* codes) {
  ObjHolder held(node);
  const int32_t n = (*node)->count;
  const int32_t capacity = TermListCapacityOfCount(n);
  Obj** last = SubObj(node, n - 1);
  const bool constant = Is(last, 'i') && IntValue(last) >= 1;
  const int32_t terms = constant ? n - 1 : n;
  bool kept = terms >= 1;
  for (int32_t i = 0; i < terms && kept; ++i) {
    Obj** t = SubObj(node, i);
    kept = t != nullptr && !Is(t, 'i') && KeptTerm(t);
  }
  if (kept && terms == 1) {
    kept = IsMonomial(SubObj(node, 0), true);
  } else if (kept) {
    std::vector<Obj**> monomials(static_cast<size_t>(terms));
    for (int32_t i = 0; i < terms; ++i) monomials[static_cast<size_t>(i)] = SubObj(node, i);
    kept = AddOrderMonomialCodes(monomials.data(), terms, codes, true);
    // Codes of monomials are good for the list's sort of the same terms; any others go.
    if (!kept) *codes = MonomialCodes{};
    // Each strictly before the next: the order is a total one on monomials, so the sum is
    // sorted and nothing in it is alike.
    for (int32_t i = 1; i < terms && kept; ++i) kept = codes->Compare(i - 1, i) < 0;
  }
  // Before the constant, a term ending in the imaginary unit would change places with it.
  if (kept && constant) {
    Obj** t = SubObj(node, terms - 1);
    if (Is(t, '*')) t = SubObj(t, (*t)->count - 1);
    kept = !IsI(t);
  }
  if (kept) {
    for (int32_t i = 0; i < terms; ++i) {
      Obj** t = SubObj(node, i);
      if (!Is(t, '*') || !(Is(SubObj(t, 0), 'i') || Is(SubObj(t, 0), 'r'))) continue;
      ClearAsNew(SubObj(t, 0));
      if ((*t)->count == 2) ClearAsNew(t);
    }
    if (constant) ClearAsNew(last);
    ClearAsNew(node);
    return held.release();
  }
  ListGuard guard{NewEmptyTermList('+', capacity)};
  guard.list->estimated = 1;
  TermList* l = guard.list;
  // While each coded term makes one entry, entryTerm[k] is the term entry k came from. A term
  // alike to the one before it (equal codes) joins that entry at once, while both records are
  // fresh in the cache, rather than after the sort; see JoinAdjacentLike.
  bool oneEach = static_cast<int32_t>(codes->keys.size()) == terms && terms > 0;
  std::vector<int32_t> entryTerm;
  if (oneEach) entryTerm.reserve(static_cast<size_t>(terms));
  bool joined = false;
  bool integers = true;  // every entry so far has an integer coefficient
  for (int32_t i = 0; i < n; ++i) {
    Obj** t = TakeObj(node, i);
    if (t == nullptr) {
      oneEach = false;
      continue;
    }
    const int32_t before = l->count;
    AppSimplifiedTerm(l, t, '+', '-', '*', 1);
    if (!oneEach || i >= terms) continue;
    if (l->count != before + 1) {
      oneEach = false;
      continue;
    }
    const TermEntry& made = l->entries[before];
    integers = integers && !made.isReal && !made.isWide && made.den == 1;
    if (integers && before > 0 && entryTerm.back() == i - 1 && codes->Compare(i - 1, i) == 0 &&
        JoinAdjacentLike(l->entries[before - 1], l->entries[before])) {
      --l->count;
      entryTerm.back() = i;
      joined = true;
      continue;
    }
    entryTerm.push_back(i);
  }
  if (!oneEach || static_cast<int32_t>(entryTerm.size()) != l->count) *codes = MonomialCodes{};
  else if (joined) KeepCodesOf(entryTerm, codes);
  *list = guard.release();
  return nullptr;
}

}  // namespace

// ---- sin(u)^2 + cos(u)^2 --------------------------------------------------------------------

namespace {

// A term of a sum read as its sign and its factors.
struct SignedFactors {
  bool negated = false;
  std::vector<Obj**> factors;
};

SignedFactors ReadTerm(Obj** t) {
  SignedFactors r;
  if (Is(t, '-') && (*t)->count == 1) {
    r.negated = true;
    t = SubObj(t, 0);
  }
  if (Is(t, '*')) {
    for (int32_t i = 0; i < (*t)->count; ++i) r.factors.push_back(SubObj(t, i));
  } else {
    r.factors.push_back(t);
  }
  return r;
}

// The id of f when it is sin(u)^2 or cos(u)^2 (u in *arg), else 0.
int32_t SquareOfSinCos(Obj** f, Obj*** arg) {
  if (!Is(f, '^') || (*f)->count != 2) return 0;
  Obj** e = SubObj(f, 1);
  if (!Is(e, 'i') || IntValue(e) != 2) return 0;
  Obj** call = SubObj(f, 0);
  const int32_t id = CallId(call);
  if (id != kIdSin && id != kIdCos) return 0;
  *arg = SubObj(call, 1);
  return id;
}

// Whether a and b are the same term but for factor ia of a and factor ib of b.
bool SameCofactors(const SignedFactors& a, int32_t ia, const SignedFactors& b, int32_t ib) {
  if (a.negated != b.negated || a.factors.size() != b.factors.size()) return false;
  size_t j = 0;
  for (size_t i = 0; i < a.factors.size(); ++i) {
    if (static_cast<int32_t>(i) == ia) continue;
    if (static_cast<int32_t>(j) == ib) ++j;
    if (!IsSameThing(a.factors[i], b.factors[j])) return false;
    ++j;
  }
  return true;
}

// The term a without its factor skip: the cofactor, 1 when nothing else is left.
Obj** Cofactor(const SignedFactors& a, int32_t skip) {
  ObjHolder product;
  int32_t left = 0;
  for (size_t i = 0; i < a.factors.size(); ++i) {
    if (static_cast<int32_t>(i) == skip) continue;
    Obj** f = DupObj(a.factors[i]);
    if (left == 0) product.reset(f);
    else if (left == 1) product.reset(nTimes(product.release(), f));
    else InsertObj(product.get(), (*product.get())->count, f);
    ++left;
  }
  Obj** r = left == 0 ? nOne() : product.release();
  return a.negated ? nNegate(r) : r;
}

// c sin(u)^2 + c cos(u)^2 = c for every u, real or complex. Finds the first such pair of terms
// in sum (a simplified sum, consumed) and gives the sum with the pair replaced by c, simplified
// again (which joins any further pairs); the sum unchanged when there is none. Only sums that
// hold a square of sin or cos are read term by term.
Obj** JoinSinCosSquares(Obj** sum) {
  const int32_t n = (*sum)->count;
  std::vector<SignedFactors> terms;
  std::vector<int32_t> squares;  // terms holding sin(u)^2 or cos(u)^2
  for (int32_t i = 0; i < n; ++i) {
    Obj** t = SubObj(sum, i);
    if (t == nullptr) return sum;
    terms.push_back(ReadTerm(t));
    Obj** arg = nullptr;
    for (Obj** f : terms.back().factors) {
      if (SquareOfSinCos(f, &arg) != 0) {
        squares.push_back(i);
        break;
      }
    }
  }
  if (squares.size() < 2) return sum;
  for (int32_t a : squares) {
    const SignedFactors& ta = terms[static_cast<size_t>(a)];
    for (int32_t fa = 0; fa < static_cast<int32_t>(ta.factors.size()); ++fa) {
      Obj** argA = nullptr;
      const int32_t idA = SquareOfSinCos(ta.factors[static_cast<size_t>(fa)], &argA);
      if (idA == 0) continue;
      for (int32_t b : squares) {
        if (b == a) continue;
        const SignedFactors& tb = terms[static_cast<size_t>(b)];
        for (int32_t fb = 0; fb < static_cast<int32_t>(tb.factors.size()); ++fb) {
          Obj** argB = nullptr;
          const int32_t idB = SquareOfSinCos(tb.factors[static_cast<size_t>(fb)], &argB);
          if (idB == 0 || idB == idA || !IsSameThing(argA, argB) || !SameCofactors(ta, fa, tb, fb)) continue;
          ObjHolder held(sum);
          ObjHolder joined(Cofactor(ta, fa));
          ObjHolder rest(NewNary('+', n - 1));
          int32_t used = 0;
          for (int32_t i = 0; i < n; ++i) {
            if (i == a || i == b) continue;
            PutNext(rest.get(), &used, TakeObj(sum, i));
          }
          PutNext(rest.get(), &used, joined.release());
          held.reset();
          return SimpOne(SmoothObj(rest.release()));
        }
      }
    }
  }
  return sum;
}

// The sum of a sum's list (consumed): sorted, like terms combined, rebuilt. codes as
// CanonicalSum leaves them.
Obj** SumOfList(TermList* built, MonomialCodes& codes) {
  ListGuard guard{built};
  // Codes made for the terms as they came stand for the list's entries when there is one entry
  // per term, in order.
  const bool known = !codes.starts.empty() && static_cast<int32_t>(codes.keys.size()) == guard.list->count;
  std::vector<int32_t> shapes;
  // The monomial sort's groups are exact: terms of different groups have different codes, so
  // they are different terms, and TermCombine need not compare them.
  const bool monomials = TermSortMonomials(guard.list, &shapes, known ? &codes : nullptr);
  if (!monomials) TermSortKeyed(guard.list, 0, guard.list->count, AddOrderKey, AddOrderSameKey, &shapes);
  TermCombine(guard.list, '+', shapes.empty() ? nullptr : shapes.data(), monomials);
  Obj** r = RecoverAdd(guard.release());
  if (Is(r, '+')) r = JoinSinCosSquares(r);
  if (Is(r, '+')) r = AbsorbIntoRange(r);
  return r;
}

}  // namespace

void siAdd(Obj** node, Obj*** place) {
  TermList* built = nullptr;
  MonomialCodes codes;
  if (CanonicalSumCandidate(node)) {
    if (Obj** kept = CanonicalSum(node, &built, &codes)) {
      *place = kept;
      return;
    }
  } else {
    built = NewTermList(node, '+', '-', '*');
  }
  *place = SumOfList(built, codes);
}

Obj** SumOfPassedTerms(Obj** sum) {
  TermList* built = nullptr;
  MonomialCodes codes;
  if (Obj** kept = CanonicalSumOfPassedTerms(sum, &built, &codes)) return kept;
  return SumOfList(built, codes);
}

// ---- Products -------------------------------------------------------------------------------

void FactorSort(TermList* list) {
  int32_t n = list->count;
  if (n < 2) return;
  std::vector<uint8_t> cls(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    TermEntry& entry = list->entries[i];
    if (entry.cls == 0) entry.cls = GetClass(entry.term);
    cls[i] = entry.cls;
  }
  // Stable partition: the constants first.
  std::vector<TermEntry> front, back;
  std::vector<uint8_t> frontCls, backCls;
  for (int32_t i = 0; i < n; ++i) {
    if (cls[i] == kClassConstant) {
      front.push_back(list->entries[i]);
      frontCls.push_back(cls[i]);
    } else {
      back.push_back(list->entries[i]);
      backCls.push_back(cls[i]);
    }
  }
  int32_t k = 0;
  for (const TermEntry& e : front) list->entries[k++] = e;
  for (const TermEntry& e : back) list->entries[k++] = e;
  frontCls.insert(frontCls.end(), backCls.begin(), backCls.end());
  // Runs of class below 3 between barriers are sorted; the barriers keep their places. The
  // sort's key is the class, known already.
  std::vector<int32_t> keys(frontCls.begin(), frontCls.end());
  int32_t start = 0;
  for (int32_t i = 0; i <= n; ++i) {
    if (i == n || frontCls[i] >= kClassMatrix) {
      if (i - start > 1) TermSortKeyed(list, start, i, MultOrderKey, MultOrderSameKey, nullptr, keys.data() + start);
      start = i + 1;
    }
  }
}

Obj** recoverfactor(TermList* list, int32_t from, int32_t to) {
  ObjHolder num, den;
  int32_t numCount = 0, denCount = 0;
  auto add = [](ObjHolder& into, int32_t& count, Obj** f) {
    if (count == 0) into.reset(f);
    else if (count == 1) into.reset(nTimes(into.release(), f));
    else InsertObj(into.get(), (*into.get())->count, f);
    ++count;
  };
  for (int32_t k = from; k < to; ++k) {
    TermEntry& entry = list->entries[k];
    Obj** term = entry.term;
    if (term == nullptr) continue;
    entry.term = nullptr;
    if (entry.num > 0) add(num, numCount, NewRatPower(term, entry.num, entry.den));
    else if (entry.num < 0 && entry.num != INT32_MIN) add(den, denCount, NewRatPower(term, -entry.num, entry.den));
    else DisposeObjQuiet(term);
  }
  if (numCount >= 2) newmadeproduct = 1;
  Obj** n = numCount == 0 ? nOne() : num.release();
  if (denCount == 0) return n;
  return nDiv(n, den.release());
}

namespace {

// Puts f into the product: a product's factors spliced in when splice is set, a bare 1 left out.
void AddFactor(Obj** product, int32_t* used, Obj** f, bool splice) {
  if (IsOne(f) && !Is(f, '-')) {
    DisposeObjQuiet(f);
    return;
  }
  if (splice && Is(f, '*')) {
    ObjHolder held(f);
    for (Obj** c : TakeChildren(f)) PutNext(product, used, c);
    return;
  }
  PutNext(product, used, f);
}

}  // namespace

Obj** RecoverMult(TermList* list, uint8_t* resultClass) {
  ListGuard guard{list};
  ObjHolder product(NewNary('*', list->count + 5));
  int32_t used = 0;
  int32_t runStart = 0;
  // Factors below a matrix's class go into the product as powers, quotients and negations of
  // their terms, each of which takes the largest class of its parts, and the product then takes
  // the largest of its factors': the largest class of the terms kept, the constants' at least.
  uint8_t largest = kClassConstant;
  bool plain = true;
  for (int32_t k = 0; k < list->count; ++k) {
    TermEntry& entry = list->entries[k];
    Obj** term = entry.term;
    if (term == nullptr) continue;
    // The class FactorSort found, unless the term was replaced since.
    uint8_t cls = entry.cls != 0 ? entry.cls : GetClass(term);
#ifndef NDEBUG
    if (cls != GetClass(term)) _oAssertionFailure(__FILE__, __LINE__, "RecoverMult: class");
#endif
    bool productTerm = Is(term, '*');
    if (entry.num != 0) {
      if (entry.num == INT32_MIN || productTerm || cls >= kClassMatrix) plain = false;
      else largest = std::max(largest, cls);
    }
    if ((cls < kClassMatrix && !productTerm) || entry.num == 0) continue;
    newmadeproduct = 0;
    Obj** run = recoverfactor(list, runStart, k);
    AddFactor(product.get(), &used, run, newmadeproduct != 0);
    entry.term = nullptr;
    Obj** barrier;
    if (!productTerm || entry.num > 0) barrier = NewRatPower(term, entry.num, entry.den);
    else barrier = nRecip(NewRatPower(term, -entry.num, entry.den));
    PutNext(product.get(), &used, barrier);
    runStart = k + 1;
  }
  AddFactor(product.get(), &used, recoverfactor(list, runStart, list->count), true);
  // The constant.
  bool negate = false;
  ObjHolder constant;
  bool undefined = false;
  WideQ wide;
  if (list->constIsRational && list->wideConst >= 0 && ExactConstant(list, &wide)) {
    // A constant wider than 32 bits: its magnitude, the sign outside as below.
    negate = wide.num < 0;
    if (negate) wide.num = -wide.num;
    constant.reset(WideRationalTree(wide));
  } else if (list->constIsRational) {
    int32_t num = list->constNum, den = list->constDen;
    if (num < 0) {
      negate = true;
    }
    if (den == 0) {
      if (num == 0) {
        constant.reset(NewUnk());
        undefined = true;
        negate = false;
      } else {
        constant.reset(NewInfinity());
      }
    } else if (num == 0) {
      constant.reset(nZero());
    } else {
      Obj** c = num == 1 || num == -1 ? nullptr : MagnitudeInt(num);
      if (den != 1) c = nDiv(c ? c : nOne(), NewInt(den));
      constant.reset(c);
    }
  } else {
    double v = list->realConst;
    if (std::isnan(v)) {
      constant.reset(NewUnk());
      undefined = true;
    } else {
      if (v < 0) {
        negate = true;
        v = -v;
      }
      if (std::fabs(v - 1.0) > 1e-19) constant.reset(NewReal(v));
    }
  }
  DisposeTermList(guard.release());
  TrimTo(product.get(), used);
  Obj** whole;
  if (used == 0) whole = nOne();
  else if (used == 1) whole = TakeObj(product.get(), 0);
  else {
    Obj** last = SubObj(product.get(), used - 1);
    if (Is(last, '*')) {
      ObjHolder inner(TakeObj(product.get(), used - 1));
      DeleteObj(product.get(), used - 1, used);
      int32_t u = used - 1;
      for (Obj** c : TakeChildren(inner.get())) PutNext(product.get(), &u, c);
      TrimTo(product.get(), u);
    }
    whole = product.release();
  }
  ObjHolder wholeHeld(whole);
  // Split into N/D.
  ObjHolder n, d;
  if (Is(whole, '/') && (*whole)->count == 2) {
    n.reset(TakeObj(whole, 0));
    d.reset(TakeObj(whole, 1));
    wholeHeld.reset();
  } else {
    n.reset(wholeHeld.release());
  }
  if (n && IsOne(n.get()) && !Is(n.get(), '-')) n.reset();
  if (constant && (undefined || IsZero(constant.get()))) {
    if (resultClass) *resultClass = kClassConstant;
    return constant.release();
  }
  if (resultClass) *resultClass = plain ? largest : 0;
  if (d && GetClass(d.get()) == kClassConstant) {
    constant.reset(constant ? nDiv(constant.release(), d.release()) : nRecip(d.release()));
  }
  if (d && !n && constant &&
      (Is(constant.get(), 'i') || Is(constant.get(), 'r') || (*constant.get())->type == oKind::NumberText)) {
    // c/d, not c*(1/d): a factor 1 over the denominator reads as a stray factor.
    n.reset(nDiv(constant.release(), d.release()));
  }
  if (d) n.reset(nDiv(n ? n.release() : nOne(), d.release()));
  Obj** result;
  if (constant) {
    if (!n) result = constant.release();
    else {
      if (!Is(n.get(), '*')) {
        Obj** p = NewNary('*', 1);
        SetObj(p, 0, n.release());
        n.reset(p);
      }
      InsertObj(n.get(), 0, constant.release());
      result = n.release();
    }
  } else {
    result = n ? n.release() : nOne();
  }
  return negate ? nNegate(result) : result;
}

namespace {

// A variable that a product's list keeps as a factor of its own: not infinity (a number to
// the list) and of a class below the matrices (whose factors stay where they stand).
// *cls gets the variable's class when it is one.
bool PlainVariable(Obj** x, uint8_t* cls) {
  if (!Is(x, 'v') || IsInf(x)) return false;
  *cls = GetClass(x);
  return *cls < kClassMatrix;
}

// Whether the list gives this simplified factor back as it stands: a plain variable, or one
// to a whole power of 2 or more. *cls then gets the factor's class, its variable's (an integer
// exponent is a constant, the lowest class).
bool PlainPowerFactor(Obj** f, uint8_t* cls) {
  if (PlainVariable(f, cls)) return true;
  return Is(f, '^') && (*f)->count == 2 && PlainVariable(SubObj(f, 0), cls) && Is(SubObj(f, 1), 'i') &&
         IntValue(SubObj(f, 1)) >= 2;
}

Obj** ListMultiply(Obj** node, uint8_t* cls);
// cls: the class of product when the caller knows it, 0 to ask.
void FinishMult(Obj** product, uint8_t c0, Obj*** place, uint8_t cls = 0);

// Sorts, combines and rebuilds a product's list (consumed); cls as RecoverMult's.
Obj** ProductOfList(TermList* list, uint8_t* cls = nullptr) {
  ListGuard guard{list};
  FactorSort(guard.list);
  TermCombine(guard.list, '*');
  return RecoverMult(guard.release(), cls);
}

// c*f with c an integer (the commonest term of a polynomial): both factors are simplified in
// the list's order (f whole unless it is a product or quotient, which the list spreads). When
// they come out as an integer of 2 or more and a plain power factor, the list would rebuild the
// same product (the coefficient first, then the factor, in new records), so the node is kept
// with its records cleared as new ones, and *cls gets its class (the factor's: the integer's is
// the lowest); otherwise the simplified factors go into the list as they would have, and *cls
// is 0.
Obj** CoefficientTimesFactor(Obj** node, uint8_t* cls) {
  *cls = 0;
  ObjHolder held(node);
  // The list's room is counted from the product as it came; a second factor that is no
  // product, quotient or negation counts one, so the count waits until a list is needed.
  uint8_t second = (*SubObj(node, 1))->type;
  bool counted = second == '*' || second == '/' || second == '-';
  int32_t capacity = counted ? TermListCapacity(node, '*', '/') : 0;
  ObjHolder c(SimpOne(TakeObj(node, 0)));
  ObjHolder f;
  bool plain = Is(c.get(), 'i') && IntValue(c.get()) >= 2 && !Is(SubObj(node, 1), '*') &&
               !Is(SubObj(node, 1), '/');
  uint8_t factorClass = 0;
  if (plain) {
    f.reset(SimpOne(TakeObj(node, 1)));
    plain = PlainPowerFactor(f.get(), &factorClass);
  }
  if (plain) {
    *cls = factorClass;
    ClearAsNew(c.get());
    if (Is(f.get(), '^')) {
      ClearAsNew(f.get());
      ClearAsNew(SubObj(f.get(), 1));
    }
    SetObj(node, 0, c.release());
    SetObj(node, 1, f.release());
    ClearAsNew(node);
    return held.release();
  }
  if (!counted) capacity = TermListCapacityOfCount(2);
  ListGuard guard{NewEmptyTermList('*', capacity)};
  AppSimplifiedTerm(guard.list, c.release(), '*', '/', '^', 1);
  if (f) AppSimplifiedTerm(guard.list, f.release(), '*', '/', '^', 1);
  else if (Obj** rest = TakeObj(node, 1)) AppAnyTerm(guard.list, rest, '*', '/', '^', 1);
  held.reset();
  return ProductOfList(guard.release());
}

// Whether a product is a candidate for MonomialProduct: an optional integer first, then at least
// two factors each a variable or a power, none of them a derivative operator (which would apply
// to what follows it). The list takes such factors as they stand, each after one pass.
bool MonomialCandidate(Obj** node) {
  int32_t n = (*node)->count;
  int32_t first = Is(SubObj(node, 0), 'i') ? 1 : 0;
  if (n - first < 2) return false;
  for (int32_t i = first; i < n; ++i) {
    Obj** f = SubObj(node, i);
    if (f == nullptr || !(Is(f, 'v') || Is(f, '^')) || IsDerivative(f)) return false;
  }
  return true;
}

// The variable a plain power factor stands on.
Obj** PlainBase(Obj** f) { return Is(f, '^') ? SubObj(f, 0) : f; }

// c*f1*...*fm or f1*...*fm (m >= 2, MonomialCandidate), the commonest term of a polynomial in
// several variables: every factor is simplified in the list's order. When they come out as an
// integer of 2 or more (if there is one) and plain power factors whose variables are already
// in the order the list sorts them into (each before every later one, so none alike), the list
// would rebuild the same product in new records: the node is kept with its records cleared as
// new ones, and *cls gets its class (the highest of its factors'). Otherwise the simplified
// factors go into the list as they would have, and *cls is 0.
Obj** MonomialProduct(Obj** node, uint8_t* cls) {
  *cls = 0;
  ObjHolder held(node);
  const int32_t n = (*node)->count;
  const int32_t first = Is(SubObj(node, 0), 'i') ? 1 : 0;
  // Every factor counts one leaf of the list's room (none is a product, quotient or negation).
  const int32_t capacity = TermListCapacityOfCount(n);
  for (int32_t i = 0; i < n; ++i) SetObj(node, i, SimpOne(TakeObj(node, i)));
  bool plain = first == 0 || (Is(SubObj(node, 0), 'i') && IntValue(SubObj(node, 0)) >= 2);
  uint8_t highest = 0;
  uint8_t classes[8];
  constexpr int32_t kMostFactors = static_cast<int32_t>(sizeof classes);
  plain = plain && n - first <= kMostFactors;
  for (int32_t i = first; i < n && plain; ++i) {
    uint8_t& c = classes[i - first];
    plain = PlainPowerFactor(SubObj(node, i), &c);
    highest = std::max(highest, c);
  }
  // MultOrder of two variables: their classes, then (for one class) orVarRef, which is all
  // MultOrderSameKey asks of two variable references.
  for (int32_t i = first; i < n && plain; ++i) {
    for (int32_t j = i + 1; j < n && plain; ++j) {
      uint8_t ci = classes[i - first], cj = classes[j - first];
      if (ci != cj) {
        plain = ci < cj;
        continue;
      }
      uint8_t r = kOrderAlike;
      orVarRef(PlainBase(SubObj(node, i)), PlainBase(SubObj(node, j)), &r);
      plain = r == kOrderBefore;
    }
  }
  if (plain) {
    *cls = highest;
    for (int32_t i = 0; i < n; ++i) {
      Obj** f = SubObj(node, i);
      if (Is(f, 'v')) continue;  // the list keeps a variable's own record
      ClearAsNew(f);
      if (Is(f, '^')) ClearAsNew(SubObj(f, 1));
    }
    ClearAsNew(node);
    return held.release();
  }
  ListGuard guard{NewEmptyTermList('*', capacity)};
  for (int32_t i = 0; i < n; ++i) {
    if (Obj** f = TakeObj(node, i)) AppSimplifiedTerm(guard.list, f, '*', '/', '^', 1);
  }
  held.reset();
  return ProductOfList(guard.release());
}

}  // namespace

void siMult(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count == 2 && Is(SubObj(node, 0), 'i') && SubObj(node, 1)) {
    // An integer times f has f's class: the integer's is the lowest, and an operator or a
    // function standing last gives the product its own.
    uint8_t c0 = GetClass(SubObj(node, 1));
    uint8_t cls;
    Obj** r = CoefficientTimesFactor(held.release(), &cls);
    FinishMult(r, c0, place, cls);
    return;
  }
  uint8_t c0 = GetClass(node);
  if (MonomialCandidate(node)) {
    uint8_t cls;
    Obj** r = MonomialProduct(held.release(), &cls);
    FinishMult(r, c0, place, cls);
    return;
  }
  uint8_t cls = 0;
  Obj** r = ListMultiply(held.release(), &cls);
  FinishMult(r, c0, place, cls);
}

namespace {

// The general product: derivative operators applied, then the list; *cls as RecoverMult's.
Obj** ListMultiply(Obj** node, uint8_t* cls) {
  ObjHolder held(node);
  // Derivative operators apply to what follows them, the rightmost first.
  for (int32_t k = (*node)->count - 2; k >= 0; --k) {
    Obj** f = SubObj(node, k);
    if (!IsDerivative(f)) continue;
    ObjHolder rest;
    if ((*node)->count - k - 1 == 1) {
      rest.reset(TakeObj(node, k + 1));
    } else {
      Obj** p = NewNary('*', (*node)->count - k - 1);
      rest.reset(p);
      for (int32_t i = k + 1; i < (*node)->count; ++i) SetObj(p, i - k - 1, TakeObj(node, i));
    }
    DeleteObj(node, k + 1, (*node)->count);
    rest.reset(SimpOne(rest.release()));
    ObjHolder op(TakeObj(node, k));
    if (k == 0 && ProductRuleInPass(op.get(), rest.get())) {
      // The derivative comes back as the pass gives it, so it joins the list as it stands.
      held.reset();
      ObjHolder passed(PassedDerivativeOfProduct(op.release(), rest.release()));
      ListGuard guard{NewEmptyTermList('*', TermListCapacityOfCount(1))};
      AppSimplifiedTerm(guard.list, passed.release(), '*', '/', '^', 1);
      return ProductOfList(guard.release(), cls);
    }
    Obj** applied = CallAlgebraHook(AlgebraHooks().sDerivative, "sDerivative", nTimes(op.release(), rest.release()));
    if (k > 0) {
      SetObj(node, k, applied);
    } else {
      held.reset(applied);
      node = applied;
      break;
    }
  }
  return ProductOfList(NewTermList(held.release(), '*', '/', '^'), cls);
}

// A simplified product r (consumed) whose class rose above the class c0 of the product it came
// from gets a factor 1, and a product of quotients becomes one quotient.
void FinishMult(Obj** product, uint8_t c0, Obj*** place, uint8_t cls) {
  ObjHolder r(product);
#ifndef NDEBUG
  // A class handed in must be the one a walk of the product finds.
  if (cls != 0 && cls != GetClass(r.get())) _oAssertionFailure(__FILE__, __LINE__, "FinishMult: class");
#endif
  if (c0 < (cls != 0 ? cls : GetClass(r.get()))) {
    Obj** target = r.get();
    if (Is(target, '-') && (*target)->count >= 1) target = SubObj(target, 0);
    if (Is(target, '*')) {
      InsertObj(target, (*target)->count, nOne());
    } else if (target == r.get()) {
      r.reset(nTimes(r.release(), nOne()));
    } else {
      // Inside the leading negation: -(u) becomes -(u*1). The operand is taken from the
      // negation, never from inside the operand (a call's first child is its function).
      Obj** inner = TakeObj(r.get(), 0);
      SetObj(r.get(), 0, nTimes(inner, nOne()));
    }
  }
  Obj** R = r.get();
  if (Is(R, '*') && (*R)->count >= 1) {
    bool allQuotients = true;
    for (int32_t i = 0; i < (*R)->count && allQuotients; ++i) {
      Obj** f = SubObj(R, i);
      allQuotients = Is(f, '/') && (*f)->count == 2 && SubObj(f, 0) && SubObj(f, 1);
    }
    if (allQuotients) {
      int32_t n = (*R)->count;
      ObjHolder nums(NewNary('*', n)), dens(NewNary('*', n));
      for (int32_t i = 0; i < n; ++i) {
        Obj** q = SubObj(R, i);
        SetObj(nums.get(), i, TakeObj(q, 0));
        SetObj(dens.get(), i, TakeObj(q, 1));
      }
      r.reset();
      Obj** top = SimpOne(nums.release());
      ObjHolder topHeld(top);
      Obj** bottom = SimpOne(dens.release());
      *place = nDiv(topHeld.release(), bottom);
      return;
    }
  }
  *place = r.release();
}

}  // namespace

void siDiv(Obj** node, Obj*** place) {
  ListGuard guard{NewTermList(node, '*', '/', '^')};
  FactorSort(guard.list);
  TermCombine(guard.list, '*');
  Obj** r = RecoverMult(guard.release());
  if (Is(r, '*')) r = SimpOne(r);
  *place = r;
}

void siNiceMult(Obj** node, Obj*** place) {
  *place = RecoverMult(NewTermList(node, '*', '/', '^'));
}

Obj** SimpNiceOne(Obj** e) {
  if (e == nullptr) return nullptr;
  InitAlgebraTables();
  {
    ObjHolder held(e);
    oTakeABreath();
    held.release();
  }
  Obj** place = e;
  siNiceMult(e, &place);
  return place;
}

// ---- Combining like entries -----------------------------------------------------------------

namespace {

// The base and exponent of a factor entry: the entry's exponent times the node's own, with
// nested powers, roots and square roots flattened into the exponent. The base is borrowed.
struct BaseExp {
  Obj** base = nullptr;
  ObjHolder exp;
  uint8_t kind = 0;  // the entry term's kind
};

BaseExp SplitFactor(const TermEntry& entry) {
  BaseExp out;
  std::vector<Obj**> factors;
  struct Holder {
    std::vector<Obj**>* f;
    ~Holder() {
      for (Obj** o : *f) DisposeObjQuiet(o);
    }
  } hold{&factors};
  if (!(entry.num == 1 && entry.den == 1)) {
    factors.push_back(entry.den == 1 ? NewInt(entry.num)
                                     : nDiv(NewReal(entry.num), NewReal(entry.den)));
  }
  Obj** b = entry.term;
  out.kind = (*b)->type;
  // The exponent so far as an exact fraction (exact is cleared once a factor is not), so that a
  // nested power is taken apart only where the tower equals its flattened form.
  bool exact = entry.den != 0;
  int64_t accNum = entry.num, accDen = entry.den;
  for (;;) {
    uint8_t k = (*b)->type;
    ObjHolder inner;
    if (k == oKind::Power && (*b)->count >= 2 && SubObj(b, 0) && SubObj(b, 1)) {
      inner.reset(DupObj(SubObj(b, 1)));
    } else if (k == oKind::Root && (*b)->count >= 2 && SubObj(b, 0) && SubObj(b, 1)) {
      inner.reset(SimpOne(nRecip(DupObj(SubObj(b, 1)))));
    } else if (k == oKind::SquareRoot && (*b)->count >= 1 && SubObj(b, 0)) {
      inner.reset(nDiv(nOne(), nTwo()));
    } else {
      break;
    }
    bool fits = exact && accDen > 0 && accDen <= INT32_MAX && accNum > INT32_MIN && accNum <= INT32_MAX;
    ObjHolder outer(fits ? nDiv(NewInt(static_cast<int32_t>(accNum)), NewInt(static_cast<int32_t>(accDen)))
                         : NewUnk());
    if (FlattenPower(SubObj(b, 0), inner.get(), outer.get()) != Flatten::kFlatten) break;
    int32_t p, q;
    if (exact && ExactRational(inner.get(), &p, &q) &&
        !__builtin_mul_overflow(accNum, int64_t{p}, &accNum) &&
        !__builtin_mul_overflow(accDen, int64_t{q}, &accDen)) {
      int64_t g = std::gcd(accNum, accDen);
      if (g > 1) {
        accNum /= g;
        accDen /= g;
      }
    } else {
      exact = false;
    }
    factors.push_back(inner.release());
    b = SubObj(b, 0);
  }
  out.base = b;
  if (factors.empty()) out.exp.reset(nOne());
  else if (factors.size() == 1) out.exp.reset(factors[0]);
  else {
    Obj** p = NewNary('*', static_cast<int32_t>(factors.size()));
    out.exp.reset(p);
    for (size_t i = 0; i < factors.size(); ++i) SetObj(p, static_cast<int32_t>(i), factors[i]);
  }
  factors.clear();
  return out;
}

bool IsVarish(Obj** b) {
  if (Is(b, 'v')) return true;
  return Is(b, '_') && (*b)->count >= 1 && Is(SubObj(b, 0), 'v');
}

void Replace(TermEntry& entry, Obj** term) {
  DisposeObjQuiet(entry.term);
  entry.term = term;
  entry.cls = 0;
}

// a^e b^e = (a b)^e: for an integer e; for a or b non-negative; for real a and b and e = p/q
// with q odd (real odd roots multiply). Not for two negatives under a square root.
bool CommonExponentSafe(Obj** a, Obj** b, Obj** exponent) {
  if (KnownNonNegative(a) || KnownNonNegative(b)) return true;
  ObjHolder e(SimpOne(DupObj(exponent)));
  int32_t p, q;
  if (!ExactRational(e.get(), &p, &q)) return false;
  return q == 1 || (q % 2 == 1 && KnownReal(a) && KnownReal(b));
}

// b^e1 b^e2 = b^(e1 + e2). A negative real b to p/q is real with the sign (-1)^p when q is odd
// and |b|^(p/q) e^(i pi p/q) when q is even; the signs multiply to the sign of the sum when both
// denominators are odd, when both are even and the sum's is even or 1, and when one is odd only
// if that exponent is an integer. Exponents that are not exact numbers are added (x^2 x^a is
// x^(2 + a)): a negative base has no real power for them.
bool ExponentsAdd(int32_t p1, int32_t q1, int32_t p2, int32_t q2) {
  if (q1 <= 0 || q2 <= 0) return true;  // an entry already merged away
  bool odd1 = q1 % 2 == 1, odd2 = q2 % 2 == 1;
  if (odd1 && odd2) return true;
  if (odd1 != odd2) return odd1 ? q1 == 1 : q2 == 1;
  int64_t num = static_cast<int64_t>(p1) * q2 + static_cast<int64_t>(p2) * q1;
  int64_t den = static_cast<int64_t>(q1) * q2;
  int64_t g = std::gcd(num, den);
  den /= g == 0 ? 1 : g;
  return den % 2 == 0 || den == 1;
}

bool SameBaseSafe(Obj** base, Obj** e1, Obj** e2) {
  if (KnownNonNegative(base)) return true;
  ObjHolder a(SimpOne(DupObj(e1)));
  ObjHolder b(SimpOne(DupObj(e2)));
  int32_t p1, q1, p2, q2;
  bool exact1 = ExactRational(a.get(), &p1, &q1), exact2 = ExactRational(b.get(), &p2, &q2);
  return !exact1 || !exact2 || ExponentsAdd(p1, q1, p2, q2);
}

// Neither a product's exponent forms nor the merge rules of steps 2c and 2d apply: false.
// TermCombine calls it for neighbours it found neither equal nor additive inverses.
bool CombineFactors(TermEntry& left, TermEntry& right) {
  if (Is(left.term, 'V') || Is(right.term, 'V')) return false;
  // Two factors to the power 1 that are no powers or roots: their common exponent is 1, which
  // merges nothing, and their bases are the terms themselves, which are neither equal nor
  // inverses. Nothing to do (the commonest case: the factors of a product of sums).
  auto plain = [](const TermEntry& e) {
    uint8_t k = (*e.term)->type;
    return e.num == 1 && e.den == 1 && k != oKind::Power && k != oKind::Root && k != oKind::SquareRoot;
  };
  if (plain(left) && plain(right)) return false;
  BaseExp L = SplitFactor(left), R = SplitFactor(right);
  if (Is(L.base, 'V') || Is(R.base, 'V')) return false;
  if (!CommutesWith(L.base, R.base)) return false;
  bool bothSqrt = L.kind == oKind::SquareRoot && R.kind == oKind::SquareRoot;
  bool bothRoot = L.kind == oKind::Root && R.kind == oKind::Root;
  if (!Is(left.term, '+') && !Is(right.term, '+') && Equivalent(L.exp.get(), R.exp.get()) &&
      CommonExponentSafe(L.base, R.base, L.exp.get())) {
    Obj** merged = nullptr;
    if (bothSqrt) {
      Obj** expanded = DupObj(L.exp.get());
      if (AlgebraHooks().Expand) expanded = AlgebraHooks().Expand(expanded);
      ObjHolder e(SimpOne(expanded));
      Obj** q = e.get();
      bool negative = Is(q, '-') && (*q)->count >= 1;
      if (negative) q = SubObj(q, 0);
      Obj** bb = nTimes(DupObj(L.base), DupObj(R.base));
      int32_t wp = 0, wq = 0;
      if (ExactRational(e.get(), &wp, &wq) && wq == 1) {
        // Whole powers of square roots are powers of their radicands whatever their signs
        // ((sqrt a)^2 = a): sqrt((ab)^2) here was |ab|, and (sqrt x sqrt y)^2 came out as
        // sqrt((sqrt x sqrt y)^2), which is not xy where x y < 0.
        merged = wp == 1 ? bb : nPower(bb, NewInt(wp));
      } else if (Is(q, '/') && (*q)->count == 2) {
        if (IsOne(SubObj(q, 0))) merged = nSqrt(bb);
        else merged = nSqrt(nPower(bb, DupObj(SubObj(q, 0))));
        if (negative) merged = nRecip(merged);
      } else {
        merged = nSqrt(nPower(bb, nDiv(NewInt(left.num), NewInt(left.den))));
      }
    } else if (bothRoot) {
      merged = nRoot(nTimes(DupObj(L.base), DupObj(R.base)), SimpOne(nRecip(DupObj(L.exp.get()))));
    } else {
      ObjHolder e(SimpOne(DupObj(L.exp.get())));
      if (!IsOne(e.get()) && !IsMOne(e.get()) && !IsVarish(L.base) && !IsVarish(R.base)) {
        merged = nPower(nTimes(DupObj(L.base), DupObj(R.base)), e.release());
      }
    }
    if (merged) {
      Replace(right, merged);
      left.num = 0;
      left.den = 1;
      right.num = right.den = 1;
      return true;
    }
  }
  bool sameBase = Equivalent(L.base, R.base);
  bool inverseBase = !sameBase && IsAddInverse(L.base, R.base);
  if (!sameBase && !inverseBase) return false;
  if (!SameBaseSafe(L.base, L.exp.get(), R.exp.get())) return false;
  Obj** merged;
  if (bothSqrt) {
    merged = nSqrt(nTimes(DupObj(L.base), DupObj(R.base)));
  } else if (bothRoot) {
    Obj** el = SimpOne(DupObj(L.exp.get()));
    ObjHolder elHeld(el);
    Obj** er = SimpOne(DupObj(R.exp.get()));
    merged = nRoot(DupObj(L.base), SimpOne(nRecip(nPlus(elHeld.release(), er))));
  } else {
    merged = nPower(DupObj(R.base), nPlus(DupObj(L.exp.get()), DupObj(R.exp.get())));
  }
  ObjHolder mergedHeld(merged);
  if (inverseBase && !bothSqrt && !bothRoot) {
    // The sign is kept: (-b)^eL * b^eR = (-1)^eL * b^(eL + eR).
    Replace(left, nPower(nMOne(), L.exp.release()));
    left.num = left.den = 1;
  } else {
    left.num = 0;
    left.den = 1;
  }
  Replace(right, mergedHeld.release());
  right.num = right.den = 1;
  return true;
}

double Coef(const TermEntry& e) { return static_cast<double>(e.num) / static_cast<double>(e.den); }

// Whether a coefficient is an exact integer: an integer, or a whole real beyond the 32-bit
// integers up to 2^53, below which a double holds every integer and sums of two of them that
// fit in 32 bits again are exact.
bool WholeCoef(const TermList* list, const TermEntry& e) {
  WideQ q;
  if (ExactCoefficient(list, e, &q)) return q.den == 1;
  double m = std::fabs(e.real);
  return m >= 2147483648.0 && m <= 9007199254740992.0 && m == std::floor(m);
}

// Adds left's coefficient into right's when either is real: the sum is real, except that two
// exact integers whose sum fits in 32 bits give that integer.
void AddRealCoefs(const TermList* list, TermEntry& left, TermEntry& right) {
  double sum = CoefficientValue(list, left) + CoefficientValue(list, right);
  right.isWide = 0;
  if (WholeCoef(list, left) && WholeCoef(list, right) && std::fabs(sum) <= 2147483647.0) {
    right.num = static_cast<int32_t>(sum);
    right.den = 1;
    right.isReal = 0;
  } else {
    right.num = right.den = 1;
    right.isReal = 1;
    right.real = sum;
  }
}

// Adds left's exact coefficient into right's beyond 32 bits. A sum past the wide bound stops
// the operation: like terms left apart would never combine, and every later product of sums
// would multiply their count.
void AddWideCoefs(TermList* list, TermEntry& left, TermEntry& right) {
  WideQ a, b, sum;
  if (!ExactCoefficient(list, left, &a) || !ExactCoefficient(list, right, &b) || !wqAdd(a, b, &sum))
    oError(kErrTooManyDigits);
  SetExactCoefficient(list, right, sum);
}

}  // namespace

void TermCombine(TermList* list, uint8_t op, const int32_t* shapes, bool shapesExact) {
  for (int32_t k = 0; k + 1 < list->count; ++k) {
    oTakeABreath();
    TermEntry& left = list->entries[k];
    TermEntry& right = list->entries[k + 1];
    if (left.term == nullptr || right.term == nullptr) continue;
    // Terms of one shape are equal without a walk of both; of exact shapes, terms of two shapes
    // are not.
    bool equal = shapes && shapes[k] == shapes[k + 1] ? true
                 : shapes && shapesExact         ? false
                                                 : Equivalent(left.term, right.term);
    bool inverse = !equal && op == '*' && IsAddInverse(left.term, right.term);
    // Factors of one base: their exponents add only where the signs of the powers allow.
    if ((equal || inverse) && op == '*' && !KnownNonNegative(right.term) &&
        !ExponentsAdd(left.num, left.den, right.num, right.den)) {
      continue;
    }
    if (equal || inverse) {
      rt sum;
      if (op == '+' && (left.isReal || right.isReal)) {
        AddRealCoefs(list, left, right);
      } else if (op == '+' && (left.isWide || right.isWide)) {
        AddWideCoefs(list, left, right);
      } else if (raAdd(rt{left.num, left.den}, rt{right.num, right.den}, &sum)) {
        right.num = sum.num;
        right.den = sum.den;
      } else if (op == '+') {
        AddWideCoefs(list, left, right);  // beyond 32 bits: exact, wider
      } else {
        right.term = nPower(right.term, NewReal(Coef(left) + Coef(right)));
        right.cls = 0;
        right.num = right.den = 1;
      }
      if (equal) {
        left.num = 0;
        left.den = 1;
        left.isReal = 0;
        left.isWide = 0;
      } else {
        Replace(left, nMOne());
      }
      continue;
    }
    if (op == '*') CombineFactors(left, right);
  }
}
