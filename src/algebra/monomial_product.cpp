// Products of two sums of monomials multiplied out through exponent vectors.
//
// The general path forms every product of a term of f and a term of acc as a tree, a part of f's
// terms at a time, simplifies each part (which collects like terms) and adds it into the result.
// For sums of monomials with positive coefficients the outcome of that is fixed by a few rules,
// which this file follows exactly, so that both paths give the same trees:
// - Coefficients are exact integers up to the digits a number leaf holds (expr/wide_rational.h):
//   an integer leaf, a whole real beyond 32 bits or wide number text. A product's coefficient is
//   the product of the two, like terms of a part are added in the order of the products (the
//   terms of f outer, those of acc inner), and a part's sum is added to the running result's
//   after it (the result's term first). Each leaf of the result is the one the general path's
//   exact arithmetic makes of its value.
// - Coefficients are positive, so no term cancels and no sum on the way is larger than the
//   result's coefficient: a product or a sum past the bound means a coefficient of the result
//   past it, where the general path stops with kErrTooManyDigits, and so does this one. The
//   constant term follows the same rules.
// - The result is the canonical sum: terms ordered as AddOrder orders them (read from the same
//   codes as the monomial sort of sums), each a coefficient (none for 1) and the factors in the
//   order of a product (class, then name), the constant last.
#include "algebra/monomial_product.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/order.h"
#include "algebra/rules.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"

namespace {

bool enabled = true;
int32_t given = 0;

constexpr size_t kMostVariables = 16;
constexpr int32_t kBreathEvery = 4096;  // products between two breaths

// A coefficient: a positive exact integer within the bound of a number leaf.
struct Coef {
  wint value;
};

Coef Times(const Coef& a, const Coef& b) {
  wint p;
  if (__builtin_mul_overflow(a.value, b.value, &p) || !WideInBound(p)) oError(kErrTooManyDigits);
  return Coef{p};
}

Coef Plus(const Coef& a, const Coef& b) {
  // Both are below the bound (< 2^104): the sum cannot overflow.
  const wint s = a.value + b.value;
  if (!WideInBound(s)) oError(kErrTooManyDigits);
  return Coef{s};
}

// A variable a monomial may hold: one the product's list keeps as a commuting factor of its
// own and the power handler leaves alone.
bool PlainVariable(Obj** v) {
  if (v == nullptr || (*v)->type != oKind::VarRef || VarRefDecl(v) == nullptr) return false;
  if (IsInf(v) || IsI(v) || IsDerivative(v) || PredefID(v) != 0) return false;
  uint8_t cls = GetClass(v);
  if (cls != kClassConstant && cls != kClassVariable) return false;
  // A variable of a declared order vanishes from that power on.
  if (AlgebraHooks().GetVarOrder && THOOK(IsKnowable, v) && AlgebraHooks().GetVarOrder(v) >= 0) return false;
  return true;
}

struct Variable {
  Obj** decl;
  Obj** ref;    // a reference to copy
  uint8_t cls;
};

// The terms of one sum: per term its coefficient and its exponents (kMostVariables per term).
struct Terms {
  std::vector<Coef> coefs;
  std::vector<int32_t> exponents;
};

class Reader {
 public:
  std::vector<Variable> variables;

  // False when a term of sum is no monomial with a positive coefficient.
  bool Read(Obj** sum, Terms* out) {
    int32_t n = (*sum)->count;
    out->coefs.reserve(static_cast<size_t>(n));
    out->exponents.assign(static_cast<size_t>(n) * kMostVariables, 0);
    for (int32_t i = 0; i < n; ++i) {
      Obj** t = SubObj(sum, i);
      if (t == nullptr) return false;
      int32_t* e = out->exponents.data() + static_cast<size_t>(i) * kMostVariables;
      Coef c{1};
      switch (static_cast<oKind>((*t)->type)) {
        case oKind::Integer:
        case oKind::Real:
        case oKind::NumberText:
          if (!Number(t, &c, 1)) return false;
          break;
        case oKind::VarRef:
        case oKind::Power:
          if (!Factor(t, e)) return false;
          break;
        case oKind::Product: {
          int32_t m = (*t)->count, first = 0;
          Obj** lead = m > 0 ? SubObj(t, 0) : nullptr;
          if (lead && ((*lead)->type == oKind::Integer || (*lead)->type == oKind::Real ||
                       (*lead)->type == oKind::NumberText)) {
            if (!Number(lead, &c, 2)) return false;
            first = 1;
          }
          if (m - first < 1 || (first == 0 && m < 2)) return false;
          for (int32_t k = first; k < m; ++k) {
            if (!Factor(SubObj(t, k), e)) return false;
          }
          break;
        }
        default:
          return false;
      }
      out->coefs.push_back(c);
    }
    return true;
  }

 private:
  // An integer of at least least, or an exact integer beyond 32 bits: a whole real (where an
  // integer that outgrew 32 bits goes) or wide number text. Other reals are approximate.
  static bool Number(Obj** t, Coef* c, int32_t least) {
    if ((*t)->type == oKind::Integer) {
      if (IntValue(t) < least) return false;
      *c = Coef{IntValue(t)};
      return true;
    }
    WideQ q;
    if (!WideLeafValue(t, &q) || q.num <= INT32_MAX) return false;
    *c = Coef{q.num};
    return true;
  }

  // A variable or a variable to a whole power of 2 or more, added into the exponents.
  bool Factor(Obj** f, int32_t* e) {
    if (f == nullptr) return false;
    Obj** v = f;
    int32_t power = 1;
    if ((*f)->type == oKind::Power) {
      if ((*f)->count != 2) return false;
      v = SubObj(f, 0);
      Obj** p = SubObj(f, 1);
      if (p == nullptr || (*p)->type != oKind::Integer || IntValue(p) < 2) return false;
      power = IntValue(p);
    }
    int32_t k = Index(v);
    if (k < 0) return false;
    return !__builtin_add_overflow(e[k], power, &e[k]);
  }

  int32_t Index(Obj** v) {
    if (v == nullptr || (*v)->type != oKind::VarRef) return -1;
    Obj** d = VarRefDecl(v);
    for (size_t k = 0; k < variables.size(); ++k) {
      if (variables[k].decl == d) return static_cast<int32_t>(k);
    }
    if (variables.size() == kMostVariables || !PlainVariable(v)) return -1;
    variables.push_back(Variable{d, v, GetClass(v)});
    return static_cast<int32_t>(variables.size() - 1);
  }
};

// Coefficients by packed exponents, in order of first insertion. Beside each coefficient, the
// pass in which its last addend was exactly 1 (plus one; 0 for none): a term made of one power
// whose last addend in its last pass was the power alone keeps that power's record, marked as a
// result of the pass, where any other is rebuilt unmarked.
class CoefMap {
 public:
  void Reserve(size_t n) {
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }
  size_t Size() const { return keys_.size(); }
  uint64_t Key(size_t k) const { return keys_[k]; }
  const Coef& At(size_t k) const { return coefs_[k]; }
  uint32_t OnePass(size_t k) const { return onePass_[k]; }
  // Adds c into the coefficient of key (the one there first) in pass; a key met for the first
  // time notes an addend of 1 only when fresh (a term new to the result in a later pass is
  // simplified again there, which rebuilds it).
  void Add(uint64_t key, const Coef& c, uint32_t pass, bool fresh) {
    const uint32_t one = c.value == 1 ? pass + 1 : 0;
    if (2 * (keys_.size() + 1) > slots_.size()) Rehash(slots_.empty() ? 1024 : 2 * slots_.size());
    size_t mask = slots_.size() - 1;
    for (size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
      int32_t at = slots_[s];
      if (at == 0) {
        slots_[s] = static_cast<int32_t>(keys_.size()) + 1;
        keys_.push_back(key);
        coefs_.push_back(c);
        onePass_.push_back(fresh ? one : 0);
        slotOf_.push_back(s);
        return;
      }
      if (keys_[static_cast<size_t>(at - 1)] == key) {
        Coef& old = coefs_[static_cast<size_t>(at - 1)];
        old = Plus(old, c);
        onePass_[static_cast<size_t>(at - 1)] = one;
        return;
      }
    }
  }
  // Empties the map, keeping its table: only the slots in use are cleared.
  void Clear() {
    for (size_t s : slotOf_) slots_[s] = 0;
    keys_.clear();
    coefs_.clear();
    onePass_.clear();
    slotOf_.clear();
  }

 private:
  static size_t Hash(uint64_t key) {
    key *= 0x9E3779B97F4A7C15u;
    return static_cast<size_t>(key ^ (key >> 29));
  }
  void Rehash(size_t size) {
    slots_.assign(size, 0);
    size_t mask = size - 1;
    for (size_t k = 0; k < keys_.size(); ++k) {
      size_t s = Hash(keys_[k]) & mask;
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = static_cast<int32_t>(k) + 1;
      slotOf_[k] = s;
    }
  }
  std::vector<int32_t> slots_;  // 1 + the entry, 0 = empty
  std::vector<uint64_t> keys_;
  std::vector<Coef> coefs_;
  std::vector<uint32_t> onePass_;
  std::vector<size_t> slotOf_;
};

// The leaf of a coefficient, as the general path's exact arithmetic writes it.
Obj** CoefLeaf(const Coef& c) { return WideIntTree(c.value); }

}  // namespace

void SetMonomialProducts(bool on) { enabled = on; }
int32_t MonomialProductsGiven() { return given; }

Obj** MultiplyMonomialSums(Obj** f, ObjHolder& acc, int32_t rowsPerPart, bool passed) {
  if (!enabled || (*f)->type != oKind::Sum || (*acc.get())->type != oKind::Sum) return nullptr;
  if (RulesOfKindMayApply(kSimplificationRule)) return nullptr;
  Reader reader;
  Terms tf, ta;
  if (!reader.Read(f, &tf) || !reader.Read(acc.get(), &ta)) return nullptr;
  std::vector<Variable>& vars = reader.variables;
  const size_t nv = vars.size();
  const auto nf = static_cast<int32_t>(tf.coefs.size()), na = static_cast<int32_t>(ta.coefs.size());

  // Packed exponents: each variable a field wide enough for its highest power in f plus that
  // in acc, so that a product's key is the sum of its factors' keys.
  std::vector<int32_t> shift(nv, 0), highest(nv, 0);
  int32_t bits = 0;
  for (size_t v = 0; v < nv; ++v) {
    int32_t hf = 0, ha = 0;
    for (int32_t i = 0; i < nf; ++i) hf = std::max(hf, tf.exponents[static_cast<size_t>(i) * kMostVariables + v]);
    for (int32_t j = 0; j < na; ++j) ha = std::max(ha, ta.exponents[static_cast<size_t>(j) * kMostVariables + v]);
    int64_t top = static_cast<int64_t>(hf) + ha;
    int32_t width = 1;
    while ((int64_t{1} << width) <= top) ++width;
    shift[v] = bits;
    bits += width;
    if (bits > 64) return nullptr;
  }
  auto pack = [&](const Terms& t, int32_t i) {
    uint64_t key = 0;
    for (size_t v = 0; v < nv; ++v)
      key |= static_cast<uint64_t>(t.exponents[static_cast<size_t>(i) * kMostVariables + v]) << shift[v];
    return key;
  };
  std::vector<uint64_t> kf(static_cast<size_t>(nf)), ka(static_cast<size_t>(na));
  for (int32_t i = 0; i < nf; ++i) kf[static_cast<size_t>(i)] = pack(tf, i);
  for (int32_t j = 0; j < na; ++j) ka[static_cast<size_t>(j)] = pack(ta, j);

  // The parts, each collected on its own and then added into the result.
  CoefMap result, part;
  int32_t breath = 0;
  const int32_t per = std::max<int32_t>(1, rowsPerPart);
  uint32_t pass = 0;  // the pass that made the result: one per part
  for (int32_t from = 0; from < nf; from += per) {
    CoefMap& into = from == 0 ? result : part;
    into.Reserve(static_cast<size_t>(std::min(nf - from, per)) * static_cast<size_t>(na));
    for (int32_t i = from; i < std::min(nf, from + per); ++i) {
      const Coef& c = tf.coefs[static_cast<size_t>(i)];
      const uint64_t k = kf[static_cast<size_t>(i)];
      for (int32_t j = 0; j < na; ++j) {
        into.Add(k + ka[static_cast<size_t>(j)], Times(c, ta.coefs[static_cast<size_t>(j)]), 0, true);
        if (++breath == kBreathEvery) {
          breath = 0;
          oTakeABreath();
        }
      }
    }
    if (from == 0) continue;
    ++pass;
    for (size_t k = 0; k < part.Size(); ++k) result.Add(part.Key(k), part.At(k), pass, false);
    part.Clear();
  }
  const size_t count = result.Size();

  auto exponent = [&](uint64_t key, size_t v) {
    int32_t width = (v + 1 < nv ? shift[v + 1] : bits) - shift[v];
    return static_cast<int32_t>((key >> shift[v]) & ((uint64_t{1} << width) - 1));
  };
  // The result must fit the free memory: about a hundred bytes per record (the record, its
  // slots, its master pointer), twice over as room for the simplification that follows.
  int64_t records = 0;
  for (size_t k = 0; k < count; ++k) {
    records += 2;  // the product and the coefficient, at most
    for (size_t v = 0; v < nv; ++v) {
      int32_t e = exponent(result.Key(k), v);
      if (e != 0) records += e == 1 ? 1 : 3;
    }
  }
  if (2 * 100 * records > mMemoryBudget() - mAllocatedBytes()) oError(kErrMemFull);

  // The factor order of a product (class, then name) and the variables' ranks in a sum.
  std::vector<size_t> productOrder(nv), byName(nv);
  for (size_t v = 0; v < nv; ++v) productOrder[v] = byName[v] = v;
  auto nameBefore = [&](size_t a, size_t b) {
    uint8_t r = kOrderAlike;
    orVarRef(vars[a].ref, vars[b].ref, &r);
    return r == kOrderBefore;
  };
  std::sort(byName.begin(), byName.end(), nameBefore);
  for (size_t k = 1; k < nv; ++k) {
    if (!nameBefore(byName[k - 1], byName[k])) return nullptr;  // two variables of one name
  }
  std::vector<uint64_t> rank(nv);
  for (size_t k = 0; k < nv; ++k) rank[byName[k]] = static_cast<uint64_t>(k + 1) << 32;
  std::sort(productOrder.begin(), productOrder.end(), [&](size_t a, size_t b) {
    if (vars[a].cls != vars[b].cls) return vars[a].cls < vars[b].cls;
    return nameBefore(a, b);
  });

  // The terms' codes (AddOrderMonomialCodes) and keys; the constant goes last.
  struct Sorted {
    int32_t key;
    uint32_t entry;
    uint64_t code0;
  };
  std::vector<uint64_t> codes;
  std::vector<uint32_t> starts;
  std::vector<Sorted> order;
  size_t constant = count;
  for (size_t k = 0; k < count; ++k) {
    uint64_t key = result.Key(k);
    if (key == 0) {
      constant = k;
      continue;
    }
    starts.push_back(static_cast<uint32_t>(codes.size()));
    uint8_t cls = kClassConstant;
    int32_t factors = 0;
    for (size_t p = nv; p-- > 0;) {
      size_t v = productOrder[p];
      int32_t e = exponent(key, v);
      if (e == 0) continue;
      codes.push_back(rank[v] | static_cast<uint64_t>(0xFFFFFFFFu - static_cast<uint32_t>(e)));
      cls = std::max(cls, vars[v].cls);
      ++factors;
    }
    codes.push_back(factors >= 2 ? 0 : ~uint64_t{0});
    order.push_back(Sorted{kClassFunction - cls, static_cast<uint32_t>(k), codes[starts.back()]});
  }
  std::vector<uint32_t> startOf(count, 0);
  for (size_t s = 0; s < order.size(); ++s) startOf[order[s].entry] = starts[s];
  oTakeABreath();
  std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.code0 != b.code0) return a.code0 < b.code0;
    const uint64_t* x = codes.data() + startOf[a.entry];
    const uint64_t* y = codes.data() + startOf[b.entry];
    for (;; ++x, ++y) {
      if (*x != *y) return *x < *y;
      if (*x == 0 || *x == ~uint64_t{0}) return false;
    }
  });

  // Every term of acc is read: its records go back before the result's are made, so that those
  // take its room (the running product of a long expansion is nearly as large as the result).
  // The variables' references to copy, which may lie in acc, are copied out first.
  std::vector<ObjHolder> refs;
  refs.reserve(nv);
  for (Variable& v : vars) {
    refs.emplace_back(DupObj(v.ref));
    v.ref = refs.back().get();
  }
  acc.reset();

  // The sum.
  const int32_t terms = static_cast<int32_t>(order.size()) + (constant < count ? 1 : 0);
  ObjHolder sum(NewNary('+', terms));
  int32_t at = 0;
  for (const Sorted& s : order) {
    uint64_t key = result.Key(s.entry);
    const Coef& c = result.At(s.entry);
    std::vector<Obj**> parts;
    struct Parts {
      std::vector<Obj**>* p;
      ~Parts() {
        for (Obj** o : *p) DisposeObjQuiet(o);
      }
    } held{&parts};
    bool one = c.value == 1;
    if (!one) parts.push_back(CoefLeaf(c));
    int32_t factors = 0;
    for (size_t v = 0; v < nv; ++v) factors += exponent(key, v) != 0 ? 1 : 0;
    for (size_t v : productOrder) {
      int32_t e = exponent(key, v);
      if (e == 0) continue;
      ObjHolder x(DupObj(vars[v].ref));
      (*x.get())->flags |= kFlagFresh;
      if (e == 1) {
        parts.push_back(x.release());
        continue;
      }
      Obj** power = NewInt(e);
      parts.push_back(nPower(x.release(), power));
      // A further pass rebuilds every term of a coefficient and one power unmarked.
      if (factors == 1 && !passed && result.OnePass(s.entry) == pass + 1) (*parts.back())->flags |= kFlagFresh;
    }
    // The records a simplification pass marks as its results: every variable, a term that is one
    // factor, and a product of two or more factors (a coefficient times one factor is put
    // together anew when the sum is rebuilt).
    Obj** term;
    if (parts.size() == 1) {
      term = parts[0];
      (*term)->flags |= kFlagFresh;
    } else {
      term = NewNary('*', static_cast<int32_t>(parts.size()));
      for (size_t p = 0; p < parts.size(); ++p) SetObj(term, static_cast<int32_t>(p), parts[p]);
      if (factors >= 2) (*term)->flags |= kFlagFresh;
    }
    parts.clear();
    SetObj(sum.get(), at++, term);
    if (at % kBreathEvery == 0) oTakeABreath();
  }
  if (constant < count) SetObj(sum.get(), at++, CoefLeaf(result.At(constant)));
  ++given;
  if (terms == 1) return TakeObj(sum.get(), 0);
  (*sum.get())->flags |= kFlagFresh;  // a result of a simplification pass, as the general path's
  return sum.release();
}
