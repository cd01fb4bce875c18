// Canonical order: AddOrder, MultOrder and the OrderMsg handlers.
#include "algebra/order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_kinds.h"
#include "algebra/classes.h"
#include "algebra/integral_var.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"

namespace {

Obj** Child(Obj** e, int32_t i) { return e && i < (*e)->count ? SubObj(e, i) : nullptr; }
uint8_t Kind(Obj** e) { return (*e)->type; }

uint8_t Rank(const std::array<uint8_t, kKindTableSize>& table, Obj** e) {
  uint8_t k = Kind(e);
  return k >= 32 && k < 128 ? table[k - 32] : 255;
}

// Compare by rank: the smaller rank first; equal ranks ask the first node's OrderMsg handler.
// A missing node goes first, two missing nodes are alike.
int32_t ByRank(const std::array<uint8_t, kKindTableSize>& table, Obj** a, Obj** b) {
  oCheckStack();
  if (a == nullptr || b == nullptr) return a == b ? kOrderAlike : a == nullptr ? kOrderBefore : kOrderAfter;
  uint8_t ra = Rank(table, a), rb = Rank(table, b);
  if (ra < rb) return kOrderBefore;
  if (ra > rb) return kOrderAfter;
  uint8_t result = kOrderAlike;
  OrderMsg[Kind(a)](a, b, &result);
  return result;
}

// Product ranks with the differential rule: of two products, a differential d·x goes after
// one that is not.
int32_t ByMultRank(Obj** a, Obj** b) {
  if (a && b && Kind(a) == oKind::Product && Kind(b) == oKind::Product) {
    bool da = IsDifferential(a), db = IsDifferential(b);
    if (da != db) return da ? kOrderAfter : kOrderBefore;
  }
  return ByRank(motab, a, b);
}

int32_t BySumRank(Obj** a, Obj** b) { return ByRank(aotab, a, b); }

bool SumPowerLike(Obj** e) { return Kind(e) == oKind::Power || Kind(e) == oKind::SquareRoot || Kind(e) == oKind::Root; }
bool MultPowerLike(Obj** e) { return Kind(e) == oKind::Power || Kind(e) == oKind::Subscript; }
bool Radical(Obj** e) { return Kind(e) == oKind::Root || Kind(e) == oKind::SquareRoot; }

bool IsNumberLeaf(Obj** e) {
  return e && (Kind(e) == oKind::Integer || Kind(e) == oKind::Real || Kind(e) == oKind::NumberText);
}
double NumberValue(Obj** e) {
  if (Kind(e) == oKind::Integer) return IntValue(e);
  if (Kind(e) == oKind::Real) return RealValue(e);
  return NumToReal(e);
}

// Numbers of different kinds that meet in a handler compare by value in its direction.
int32_t CompareValues(double x, double y, bool largerFirst) {
  if (x == y) return kOrderAlike;
  return (x > y) == largerFirst ? kOrderBefore : kOrderAfter;
}

// Text compared as signed characters over the shorter length, then the shorter first.
int32_t CompareText(const char* x, const char* y) {
  size_t nx = strnlen(x, kLeafTextSize), ny = strnlen(y, kLeafTextSize);
  size_t n = nx < ny ? nx : ny;
  for (size_t k = 0; k < n; ++k) {
    auto cx = static_cast<signed char>(x[k]), cy = static_cast<signed char>(y[k]);
    if (cx != cy) return cx < cy ? kOrderBefore : kOrderAfter;
  }
  if (nx == ny) return kOrderAlike;
  return nx < ny ? kOrderBefore : kOrderAfter;
}

// The text orStr compares: a name, number text, or a wildcard's letter.
std::string TextOf(Obj** e) {
  if (Kind(e) == oKind::Symbol || Kind(e) == oKind::NumberText)
    return std::string(LeafText(e), strnlen(LeafText(e), kLeafTextSize));
  if (Kind(e) == kWildcardKind) return std::string(1, static_cast<char>(WildLetter(e)));
  return std::string();
}

// The declared name of a declaration, under any parentheses; empty when it is not a symbol.
const char* DeclaredName(Obj** decl) {
  Obj** name = decl && (*decl)->count >= 1 ? SubObj(decl, 0) : nullptr;
  while (name && Kind(name) == oKind::Parens && (*name)->count >= 1) name = SubObj(name, 0);
  return name && Kind(name) == oKind::Symbol ? LeafText(name) : "";
}

// Whether a and b are the same tree of arithmetic kinds (sums, negations, products, powers,
// quotients) over integers, finite reals and variable references. Every order below calls two
// such trees alike (each handler of these kinds answers alike for equal children, and equal
// leaves are alike), so the long walk through the handlers can be skipped for them: products
// of many factors compare mostly equal factors. A finite real only, since NaN is not alike
// with itself.
bool SameArithmeticTree(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr || oStackOverflow()) return false;  // too deep: no shortcut
  const uint8_t k = Kind(a);
  if (k != Kind(b) || (*a)->count != (*b)->count) return false;
  switch (static_cast<oKind>(k)) {
    case oKind::Integer: return IntValue(a) == IntValue(b);
    case oKind::Real: return RealValue(a) == RealValue(b) && std::isfinite(RealValue(a));
    case oKind::VarRef: return VarRefDecl(a) == VarRefDecl(b);
    case oKind::Sum: case oKind::Negate: case oKind::Product: case oKind::Power: case oKind::Quotient:
      for (int32_t i = 0; i < (*a)->count; ++i) {
        if (!SameArithmeticTree(SubObj(a, i), SubObj(b, i))) return false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- MultOrder ----------------------------------------------------------------------------

int32_t MultOrderKey(Obj** a) { return a == nullptr ? -1 : GetClass(a); }

int32_t MultOrder(Obj** a, Obj** b) {
  // Two integers: both of the lowest class, ranked alike, so orInt decides (the larger first).
  if (a && b && Kind(a) == oKind::Integer && Kind(b) == oKind::Integer)
    return CompareValues(IntValue(a), IntValue(b), true);
  int32_t ka = MultOrderKey(a), kb = MultOrderKey(b);
  if (ka != kb) return ka < kb ? kOrderBefore : kOrderAfter;
  return MultOrderSameKey(a, b);
}

int32_t MultOrderSameKey(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr) return kOrderAlike;
  uint8_t ka = Kind(a), kb = Kind(b);
  if (ka == oKind::VarRef && kb == oKind::Sum) return kOrderBefore;
  if (ka == oKind::Sum && kb == oKind::VarRef) return kOrderAfter;
  // The imaginary unit goes after integers, names and roots.
  bool ia = IsI(a), ib = IsI(b);
  auto beforeI = [](uint8_t k) {
    return k == oKind::Integer || k == oKind::VarRef || k == oKind::SquareRoot || k == oKind::Root;
  };
  if (ia && !ib && beforeI(kb)) return kOrderAfter;
  if (ib && !ia && beforeI(ka)) return kOrderBefore;

  if (MultPowerLike(a)) {
    if (MultPowerLike(b) || Radical(b)) {
      int32_t r = ByMultRank(Child(a, 0), Child(b, 0));
      if (r != kOrderAlike) return r;
      if (ka != kb) return ka > kb ? kOrderBefore : kOrderAfter;
      return ByMultRank(Child(a, 1), Child(b, 1));
    }
    int32_t r = ByMultRank(Child(a, 0), b);
    return r == kOrderAlike ? kOrderAfter : r;
  }
  if (Radical(a)) {
    if (MultPowerLike(b) || Radical(b) || kb == oKind::VarRef) {
      Obj** x = Child(a, 0);
      Obj** y = kb == oKind::VarRef ? nullptr : Child(b, 0);
      if (IsNumberLeaf(x) && IsNumberLeaf(y) && NumberValue(x) == NumberValue(y)) {
        if (ka == kb) return kOrderAlike;
        return ka > kb ? kOrderBefore : kOrderAfter;
      }
      return ByMultRank(a, b);
    }
    int32_t r = ByMultRank(Child(a, 0), b);
    return r == kOrderAlike ? kOrderAfter : r;
  }
  if (MultPowerLike(b)) {
    int32_t r = ByMultRank(a, Child(b, 0));
    return r == kOrderAlike ? kOrderBefore : r;
  }
  if (Radical(b)) return kOrderBefore;
  return ByMultRank(a, b);
}

// ---- AddOrder ----------------------------------------------------------------------------

int32_t aorder(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr) return a == b ? kOrderAlike : a == nullptr ? kOrderBefore : kOrderAfter;
  bool pa = SumPowerLike(a), pb = SumPowerLike(b);
  if (!pa && !pb) return BySumRank(a, b);
  if (!pa) {
    int32_t r = BySumRank(a, Child(b, 0));
    return r == kOrderAlike ? kOrderAfter : r;
  }
  if (!pb) {
    int32_t r = BySumRank(Child(a, 0), b);
    return r == kOrderAlike ? kOrderBefore : r;
  }
  int32_t r = BySumRank(Child(a, 0), Child(b, 0));
  if (r != kOrderAlike) return r;
  bool powA = Kind(a) == oKind::Power, powB = Kind(b) == oKind::Power;
  if (powA && powB) return BySumRank(Child(a, 1), Child(b, 1));
  if (powA) return BySumRank(Child(a, 1), b);
  if (powB) return BySumRank(a, Child(b, 1));
  return BySumRank(a, b);
}

// The higher class first.
int32_t AddOrderKey(Obj** a) { return a == nullptr ? -1 : kClassFunction - GetClass(a); }

int32_t AddOrder(Obj** a, Obj** b) {
  int32_t ka = AddOrderKey(a), kb = AddOrderKey(b);
  if (ka != kb) return ka < kb ? kOrderBefore : kOrderAfter;
  return AddOrderSameKey(a, b);
}

int32_t AddOrderSameKey(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr) return kOrderAlike;
  bool ma = Kind(a) == oKind::Product, mb = Kind(b) == oKind::Product;
  if (ma && mb) {
    for (int32_t i = (*a)->count - 1, j = (*b)->count - 1; i >= 0 && j >= 0; --i, --j) {
      if (SameArithmeticTree(SubObj(a, i), SubObj(b, j))) continue;
      int32_t r = aorder(SubObj(a, i), SubObj(b, j));
      if (r != kOrderAlike) return r;
    }
    return aorder(a, b);
  }
  if (ma && (*a)->count > 0) {
    int32_t r = aorder(SubObj(a, (*a)->count - 1), b);
    return r != kOrderAlike ? r : aorder(a, b);
  }
  if (mb && (*b)->count > 0) {
    int32_t r = aorder(a, SubObj(b, (*b)->count - 1));
    return r != kOrderAlike ? r : aorder(a, b);
  }
  return aorder(a, b);
}

// ---- OrderMsg handlers -------------------------------------------------------------------

void orInt(Obj** a, Obj** b, uint8_t* result) {
  *result = static_cast<uint8_t>(CompareValues(NumberValue(a), IsNumberLeaf(b) ? NumberValue(b) : 0.0, true));
}

void orReal(Obj** a, Obj** b, uint8_t* result) {
  *result = static_cast<uint8_t>(CompareValues(NumberValue(a), IsNumberLeaf(b) ? NumberValue(b) : 0.0, false));
}

void orStr(Obj** a, Obj** b, uint8_t* result) {
  if (Kind(a) != Kind(b) && IsNumberLeaf(a) && IsNumberLeaf(b)) {
    *result = static_cast<uint8_t>(CompareValues(NumberValue(a), NumberValue(b), false));
    return;
  }
  *result = static_cast<uint8_t>(CompareText(TextOf(a).c_str(), TextOf(b).c_str()));
}

void orVarRef(Obj** a, Obj** b, uint8_t* result) {
  if (Kind(b) != oKind::VarRef) {
    *result = kOrderAlike;
    return;
  }
  Obj** da = VarRefDecl(a);
  Obj** db = VarRefDecl(b);
  if (da == db) {
    *result = kOrderAlike;
  } else if (IsI(a) != IsI(b)) {
    *result = IsI(a) ? kOrderAfter : kOrderBefore;
  } else {
    *result = static_cast<uint8_t>(CompareText(DeclaredName(da), DeclaredName(db)));
  }
}

void orUnkInf(Obj**, Obj**, uint8_t* result) { *result = kOrderAlike; }

void orUn(Obj** a, Obj** b, uint8_t* result) {
  *result = static_cast<uint8_t>(MultOrder(Child(a, 0), Child(b, 0)));
}

void orBin(Obj** a, Obj** b, uint8_t* result) {
  int32_t r = MultOrder(Child(a, 0), Child(b, 0));
  if (r == kOrderAlike) r = MultOrder(Child(a, 1), Child(b, 1));
  *result = static_cast<uint8_t>(r);
}

void orTrin(Obj** a, Obj** b, uint8_t* result) {
  int32_t r = kOrderAlike;
  for (int32_t i = 0; i < 3 && r == kOrderAlike; ++i) r = MultOrder(Child(a, i), Child(b, i));
  *result = static_cast<uint8_t>(r);
}

void orAdd(Obj** a, Obj** b, uint8_t* result) {
  int32_t n = (*a)->count, m = Kind(b) == oKind::Sum ? (*b)->count : 1;
  for (int32_t i = 0; i < n && i < m; ++i) {
    Obj** x = SubObj(a, i);
    Obj** y = Kind(b) == oKind::Sum ? SubObj(b, i) : b;
    bool nx = x && Kind(x) == oKind::Negate, ny = y && Kind(y) == oKind::Negate;
    if (SameArithmeticTree(x, y)) continue;
    int32_t r;
    if (nx && ny) {
      r = MultOrder(Child(x, 0), Child(y, 0));
    } else if (nx) {
      r = MultOrder(Child(x, 0), y);
      if (r == kOrderAlike) r = kOrderAfter;  // the plain term first
    } else if (ny) {
      r = MultOrder(x, Child(y, 0));
      if (r == kOrderAlike) r = kOrderBefore;
    } else {
      r = MultOrder(x, y);
    }
    if (r != kOrderAlike) {
      *result = static_cast<uint8_t>(r);
      return;
    }
  }
  *result = static_cast<uint8_t>(n == m ? kOrderAlike : n < m ? kOrderBefore : kOrderAfter);
}

void orAssoc(Obj** a, Obj** b, uint8_t* result) {
  int32_t n = (*a)->count, m = (*b)->count;
  for (int32_t i = n - 1, j = m - 1; i >= 0 && j >= 0; --i, --j) {
    if (SameArithmeticTree(SubObj(a, i), SubObj(b, j))) continue;
    int32_t r = MultOrder(SubObj(a, i), SubObj(b, j));
    if (r != kOrderAlike) {
      *result = static_cast<uint8_t>(r);
      return;
    }
  }
  *result = static_cast<uint8_t>(n == m ? kOrderAlike : n < m ? kOrderBefore : kOrderAfter);
}

// ---- Monomial terms of sums ------------------------------------------------------------------

namespace {

// A variable that a monomial may stand on: a reference that is not infinity.
bool MonomialVariable(Obj** v) { return v && Kind(v) == oKind::VarRef && VarRefDecl(v) != nullptr && !IsInf(v); }

// The variable and the power of a monomial's factor (1 for the variable alone); false when it
// is no such factor.
bool MonomialFactor(Obj** f, Obj*** var, int32_t* power) {
  if (f == nullptr) return false;
  if (Kind(f) == oKind::VarRef) {
    *var = f;
    *power = 1;
    return MonomialVariable(f);
  }
  if (Kind(f) != oKind::Power || (*f)->count != 2) return false;
  Obj** base = SubObj(f, 0);
  Obj** e = SubObj(f, 1);
  if (!MonomialVariable(base) || e == nullptr || Kind(e) != oKind::Integer || IntValue(e) < 2) return false;
  *var = base;
  *power = IntValue(e);
  return true;
}

}  // namespace

// Why the codes order as AddOrderSameKey does, for monomials:
// - Two factors (aorder): the variables by orVarRef; of one variable, the higher power first,
//   the variable alone (power 1) after every power of it. A factor's code is its variable's
//   rank in the upper half and 2^32 - 1 - power in the lower, so the smaller code goes first.
// - Two products compare their factors from the last; when the shorter runs out with all alike,
//   the product order (orAssoc) puts the product of fewer factors first: a product ends with the
//   code 0, below every factor's.
// - A product and a single factor whose last factors are alike: the product's rank among the
//   kinds of sums (aotab: '*' 29, 'v' 45, and a power is ranked by its base, a variable) puts
//   the product first: a single factor ends with the largest code.
int32_t MonomialCodes::Compare(int32_t a, int32_t b) const {
  const int32_t ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
  if (ka != kb) return ka < kb ? -1 : 1;
  // Each code list ends with an end code that no factor has, so two lists differ before either
  // ends unless they are the same.
  const uint64_t* x = codes.data() + starts[static_cast<size_t>(a)];
  const uint64_t* y = codes.data() + starts[static_cast<size_t>(b)];
  for (;; ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
    if (*x == 0 || *x == ~uint64_t{0}) return 0;
  }
}

bool IsMonomial(Obj** t, bool skipCoefficient) {
  if (t == nullptr) return false;
  int32_t from = 0;
  if (skipCoefficient && Kind(t) == oKind::Product && (*t)->count >= 2 && SubObj(t, 0) &&
      (Kind(SubObj(t, 0)) == oKind::Integer || Kind(SubObj(t, 0)) == oKind::Real)) {
    from = 1;
    if ((*t)->count == 2) {
      t = SubObj(t, 1);
      from = 0;
    }
  }
  Obj** var;
  int32_t power;
  if (t == nullptr || Kind(t) != oKind::Product) return MonomialFactor(t, &var, &power);
  if ((*t)->count - from < 2) return false;
  for (int32_t j = from; j < (*t)->count; ++j) {
    if (!MonomialFactor(SubObj(t, j), &var, &power)) return false;
  }
  return true;
}

bool AddOrderMonomialCodes(Obj** const* terms, int32_t n, MonomialCodes* out, bool skipCoefficient) {
  std::vector<int32_t>* keys = &out->keys;
  std::vector<int32_t>* starts = &out->starts;
  std::vector<uint64_t>* codes = &out->codes;
  static_assert(aotab['*' - 32] < aotab['v' - 32], "a product goes before a variable of a sum");
  constexpr uint64_t kProductEnd = 0;
  constexpr uint64_t kSingleEnd = ~uint64_t{0};
  codes->clear();
  starts->assign(static_cast<size_t>(n) + 1, 0);
  keys->assign(static_cast<size_t>(n), 0);
  // The distinct declarations, each with a reference to it and the reference's class, in order
  // of first appearance.
  std::vector<Obj**> decls, refs;
  std::vector<uint8_t> classes;
  std::vector<uint32_t> varOf;  // per code, the index into decls
  auto declIndex = [&](Obj** v) -> uint32_t {
    Obj** d = VarRefDecl(v);
    // The terms of a polynomial repeat a few variables: the last ones found are looked at first.
    for (size_t k = decls.size(); k-- > 0;) {
      if (decls[k] == d) return static_cast<uint32_t>(k);
    }
    decls.push_back(d);
    refs.push_back(v);
    classes.push_back(GetClass(v));
    return static_cast<uint32_t>(decls.size() - 1);
  };
  constexpr size_t kMaxVariables = 64;  // the look-up above is linear
  for (int32_t i = 0; i < n; ++i) {
    Obj** t = terms[i];
    (*starts)[static_cast<size_t>(i)] = static_cast<int32_t>(codes->size());
    if (t == nullptr) return false;
    Obj** var;
    int32_t power;
    // The term's class as GetClass gives it: a power's is its variable's (an integer exponent
    // is of the lowest class); a product's is its last factor's when that is an operator or a
    // function, else the highest of its factors' below the operators.
    uint8_t cls;
    int32_t from = 0;  // the first factor of the monomial
    if (skipCoefficient && Kind(t) == oKind::Product && (*t)->count >= 2 && SubObj(t, 0) &&
        (Kind(SubObj(t, 0)) == oKind::Integer || Kind(SubObj(t, 0)) == oKind::Real)) {
      from = 1;
      if ((*t)->count == 2) {  // a coefficient times one factor
        t = SubObj(t, 1);
        from = 0;
      }
    }
    if (Kind(t) == oKind::Product) {
      int32_t m = (*t)->count;
      if (m - from < 2) return false;
      uint8_t last = kClassConstant, highest = kClassConstant;
      for (int32_t j = m - 1; j >= from; --j) {
        if (!MonomialFactor(SubObj(t, j), &var, &power)) return false;
        uint32_t d = declIndex(var);
        uint8_t c = std::max(classes[d], kClassConstant);
        if (j == m - 1) last = c;
        if (c < kClassOperator) highest = std::max(highest, c);
        varOf.push_back(d);
        codes->push_back(static_cast<uint64_t>(0xFFFFFFFFu - static_cast<uint32_t>(power)));
      }
      cls = last >= kClassOperator ? last : highest;
      codes->push_back(kProductEnd);
      varOf.push_back(0);
    } else {
      if (!MonomialFactor(t, &var, &power)) return false;
      uint32_t d = declIndex(var);
      cls = power == 1 ? classes[d] : std::max(classes[d], kClassConstant);
      varOf.push_back(d);
      codes->push_back(static_cast<uint64_t>(0xFFFFFFFFu - static_cast<uint32_t>(power)));
      codes->push_back(kSingleEnd);
      varOf.push_back(0);
    }
    (*keys)[static_cast<size_t>(i)] = kClassFunction - cls;
    if (decls.size() > kMaxVariables) return false;
  }
  (*starts)[static_cast<size_t>(n)] = static_cast<int32_t>(codes->size());
  // The variables' ranks by orVarRef; two different declarations alike (by name) give up.
  std::vector<uint32_t> byOrder(decls.size());
  for (uint32_t k = 0; k < byOrder.size(); ++k) byOrder[k] = k;
  auto before = [&](uint32_t x, uint32_t y) {
    uint8_t r = kOrderAlike;
    orVarRef(refs[x], refs[y], &r);
    return r == kOrderBefore;
  };
  std::sort(byOrder.begin(), byOrder.end(), before);
  std::vector<uint64_t> rank(decls.size());
  for (size_t k = 0; k < byOrder.size(); ++k) {
    if (k > 0 && !before(byOrder[k - 1], byOrder[k])) return false;
    rank[byOrder[k]] = static_cast<uint64_t>(k + 1) << 32;
  }
  for (size_t k = 0; k < codes->size(); ++k) {
    uint64_t& c = (*codes)[k];
    if (c != kProductEnd && c != kSingleEnd) c |= rank[varOf[k]];
  }
  return true;
}
