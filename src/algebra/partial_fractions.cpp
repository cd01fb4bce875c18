// Partial fractions by undetermined coefficients.
#include "algebra/partial_fractions.h"

#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/exact_poly.h"
#include "algebra/expand.h"
#include "algebra/number_guess.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

uint8_t AlwaysPartialFractions = 0;

namespace {

// Denominators of more factors than this are refused.
constexpr int32_t kMaxFractionFactors = 50;
// Multiplicities and degrees beyond this are not split.
constexpr int32_t kMaxFractionDegree = 255;
// Symbolic systems are inverted by cofactors, whose time grows as T!: larger ones are not
// tried.
constexpr int32_t kMaxSymbolicUnknowns = 8;
// Constant systems of more unknowns than this are solved numerically and recognised back.
constexpr int32_t kMaxExactUnknowns = 3;
// Expansion passes that bring the solution into matrix form.
constexpr int32_t kSolutionPasses = 10;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }
int32_t Slots(Obj** form) { return form ? (*form)->count : 0; }
Obj** Coef(Obj** form, int32_t k) { return SubObj(SubObj(form, k), 0); }

// Forms disposed on every exit.
struct Forms {
  std::vector<Obj**> v;
  ~Forms() {
    for (Obj** f : v) DisposeObjQuiet(f);
  }
};

// The form of p^e (p not consumed).
Obj** PowerForm(Obj** p, int32_t e) {
  ObjHolder r(FormPoly(nOne()));
  for (int32_t k = 0; k < e; ++k) r.reset(MultPoly(r.release(), DupObj(p)));
  return r.release();
}

struct Unknown {
  int32_t factor, power, k;
};

bool ConstantSystem(Obj** m) {
  for (int32_t i = 0; i < (*m)->count; ++i)
    if (!IsConstant(SubObj(m, i), nullptr)) return false;
  return true;
}

// The numeric solution with each element recognised as an exact number where possible; null
// when the calculation fails.
Obj** NumericSolution(Obj** s) {
  Obj** out = nullptr;
  int16_t code = oCatchError([&] {
    ObjHolder value(Calculate(DupObj(s)));
    if (!Is(value.get(), 'm')) return;
    for (int32_t i = 0; i < (*value)->count; ++i) {
      cx z = CalcToComplex(SubObj(value.get(), i));
      if (Obj** guess = GuessRoundComplex(z)) SetObj(value.get(), i, guess);
    }
    out = value.release();
  });
  if (code != 0) oDropError();
  return out;
}

// ---- Exact decomposition over the rationals ----------------------------------------------------

// A denominator factor: its polynomial, multiplicity and tree (not owned).
struct ExactFactor {
  QPoly f;
  int32_t mult = 1;
  Obj** tree = nullptr;
};

std::vector<QFactor> Polys(const std::vector<ExactFactor>& fs) {
  std::vector<QFactor> out;
  for (const ExactFactor& f : fs) out.push_back({f.f, f.mult});
  return out;
}

// The decomposition as a sum of terms x^k c / f^j (one for each non-zero coefficient c of each
// numerator, lowest power first), led by the polynomial part when there is one.
Obj** ExactTerms(const QPoly& whole, const std::vector<ExactFactor>& fs,
                 const std::vector<std::vector<QPoly>>& numerators, Obj** var) {
  std::vector<ObjHolder> terms;
  if (!whole.IsZero()) terms.emplace_back(QPolyTree(whole, var));
  QNum c;
  for (size_t i = 0; i < fs.size(); ++i) {
    for (int32_t j = 1; j <= fs[i].mult; ++j) {
      const QPoly& top = numerators[i][j - 1];
      for (int32_t k = 0; k <= top.Degree(); ++k) {
        fmpq_poly_get_coeff_fmpq(c.get(), top.get(), k);
        if (fmpq_is_zero(c.get())) continue;
        Obj** coef = ExactNumberTree(c.get());
        Obj** numerator = k == 0 ? coef : nTimes(k == 1 ? DupObj(var) : nPower(DupObj(var), NewInt(k)), coef);
        Obj** base = DupObj(fs[i].tree);
        terms.emplace_back(nDiv(numerator, j == 1 ? base : nPower(base, NewInt(j))));
      }
    }
  }
  return SumOfTerms(terms);
}

// Trees for FLINT's factors of a denominator (owned by the holder).
struct FactorTrees {
  std::vector<Obj**> v;
  ~FactorTrees() {
    for (Obj** t : v) DisposeObjQuiet(t);
  }
};

// num/den over den's irreducible factors over the rationals (each with coprime integer
// coefficients), or null when den has a single simple factor; trees keeps the factors' trees.
// The partial-fractions question is asked for more than three factors.
Obj** SplitOverFactors(const QPoly& num, const QPoly& den, Obj** var, FactorTrees* trees, bool proper) {
  QNum unit;
  std::vector<QFactor> factors;
  FactorOverQ(den, false, &unit, &factors);
  if (factors.empty() || (factors.size() == 1 && factors[0].mult == 1)) return nullptr;
  std::vector<ExactFactor> fs;
  for (const QFactor& f : factors) {
    trees->v.push_back(QPolyTree(f.f, var));
    fs.push_back({f.f, f.mult, trees->v.back()});
  }
  if (fs.size() > 3) {
    ObjHolder shown(nDiv(QPolyTree(num, var), QPolyTree(den, var)));
    int32_t answer = CallAlgebraHook(AlgebraHooks().AskConfirmation, "AskConfirmation", shown.get(),
                                     &AlwaysPartialFractions, static_cast<uint8_t>(0));
    if (answer == 0) return nullptr;
  }
  QPoly whole, rest;
  fmpq_poly_divrem(whole.get(), rest.get(), num.get(), den.get());
  if (proper && !whole.IsZero()) return nullptr;
  std::vector<std::vector<QPoly>> numerators;
  if (!PartialFractionParts(rest, unit, Polys(fs), &numerators)) return nullptr;
  return ExactTerms(whole, fs, numerators, var);
}

// PartialFractions with rational coefficients: exact, over the factors given when they are
// pairwise coprime, else over the irreducible factors of their product. Null when a factor or
// the numerator is not a polynomial with rational coefficients, or the fraction is not proper.
Obj** ExactOverGiven(Obj** n, const std::vector<Obj**>& list, Obj** var) {
  QPoly num;
  if (!ReadQPoly(n, var, &num)) return nullptr;
  QNum unit;
  fmpq_one(unit.get());
  std::vector<ExactFactor> fs;
  QPoly den;
  fmpq_poly_one(den.get());
  int32_t total = 0;
  for (Obj** f : list) {
    int32_t m = 1;
    Obj** base = f;
    if (Is(f, '^') && (*f)->count >= 2 && IsInt(SubObj(f, 1))) {
      base = SubObj(f, 0);
      m = GetInt(SubObj(f, 1));
    }
    if (m < 1 || m > kMaxFractionDegree) return nullptr;
    ExactFactor e;
    if (!ReadQPoly(base, var, &e.f) || e.f.IsZero()) return nullptr;
    if (static_cast<int64_t>(e.f.Degree()) * m + den.Degree() > kMaxExactDegree) return nullptr;
    QPoly power;
    fmpq_poly_pow(power.get(), e.f.get(), static_cast<ulong>(m));
    fmpq_poly_mul(den.get(), den.get(), power.get());
    if (e.f.Degree() == 0) {
      QNum c;
      fmpq_poly_get_coeff_fmpq(c.get(), power.get(), 0);
      fmpq_mul(unit.get(), unit.get(), c.get());
      continue;
    }
    total += e.f.Degree() * m;
    e.mult = m;
    e.tree = base;
    fs.push_back(e);
  }
  if (total <= 1 || num.Degree() >= total) return nullptr;
  std::vector<std::vector<QPoly>> numerators;
  QPoly none;
  if (PartialFractionParts(num, unit, Polys(fs), &numerators)) return ExactTerms(none, fs, numerators, var);
  FactorTrees trees;
  return SplitOverFactors(num, den, var, &trees, true);
}

}  // namespace

Obj** ExpandPartialFractions(Obj** n, Obj** d) {
  if (n == nullptr || d == nullptr || !Is(d, '+')) return nullptr;
  PolynomialVarGuard guard;
  if (!ChoosePolynomialVar(d)) return nullptr;
  ObjHolder fraction(nDiv(DupObj(n), DupObj(d)));
  QPoly num, den;
  if (!ReadQRational(fraction.get(), PolynomialVar, &num, &den) || den.Degree() < 2) return nullptr;
  FactorTrees trees;
  return SplitOverFactors(num, den, PolynomialVar, &trees, false);
}

Obj** PartialFractions(Obj** n, Obj** d) {
  if (n == nullptr || d == nullptr) return nullptr;
  bool product = Is(d, '*') && (*d)->count >= 2;
  if (product && (*d)->count > 3) {
    ObjHolder shown(nDiv(Simplify(DupObj(n)), Simplify(DupObj(d))));
    int32_t answer = CallAlgebraHook(AlgebraHooks().AskConfirmation, "AskConfirmation", shown.get(),
                                     &AlwaysPartialFractions, static_cast<uint8_t>(0));
    if (answer == 0) return nullptr;
  }
  std::vector<Obj**> list;
  if (product) {
    if ((*d)->count > kMaxFractionFactors) ErrorNObj(kErrTooManyFractionFactors, d);
    for (int32_t i = 0; i < (*d)->count; ++i) list.push_back(SubObj(d, i));
  } else {
    list.push_back(d);
  }
  PolynomialVarGuard guard;
  bool chosen = ChoosePolynomialVar(n);
  for (size_t i = 0; i < list.size() && !chosen; ++i) {
    Obj** f = list[i];
    if (Is(f, '^') && (*f)->count >= 2) f = SubObj(f, 0);
    chosen = ChoosePolynomialVar(f);
  }
  if (!chosen) return nullptr;
  if (Obj** exact = ExactOverGiven(n, list, PolynomialVar)) {
    DisposeObj(n);
    DisposeObj(d);
    return exact;
  }

  Forms forms;
  std::vector<Obj**> bases;
  std::vector<int32_t> mult, degree;
  int32_t total = 0;
  for (Obj** f : list) {
    int32_t m = 1;
    Obj** base = f;
    if (Is(f, '^') && (*f)->count >= 2 && IsInt(SubObj(f, 1))) {
      base = SubObj(f, 0);
      m = GetInt(SubObj(f, 1));
    }
    if (m < 1 || m > kMaxFractionDegree) return nullptr;
    Obj** form = FormPoly(DupObj(base));
    forms.v.push_back(form);
    int32_t g = Slots(form) - 1;
    if (g > kMaxFractionDegree) return nullptr;
    bases.push_back(base);
    mult.push_back(m);
    degree.push_back(g < 0 ? 0 : g);
    total += (g < 0 ? 0 : g) * m;
  }
  ObjHolder numerator(FormPoly(DupObj(n)));
  if (total <= 1 || Slots(numerator.get()) > total) return nullptr;

  std::vector<Unknown> unknowns;
  for (size_t i = 0; i < bases.size(); ++i)
    for (int32_t j = 1; j <= mult[i]; ++j)
      for (int32_t k = 0; k < degree[i]; ++k) unknowns.push_back({static_cast<int32_t>(i), j, k});
  const int32_t T = total;
  ObjHolder M(NewMatrix(T, T));
  ObjHolder B(NewMatrix(1, T));
  // The product of every factor's full power but one, shared by the basis polynomials.
  for (int32_t r = 0; r < T; ++r) {
    oTakeABreath();
    const Unknown& u = unknowns[r];
    ObjHolder basis(FormPoly(u.k == 0 ? nOne() : nPower(DupObj(PolynomialVar), NewInt(u.k))));
    basis.reset(MultPoly(basis.release(), PowerForm(forms.v[u.factor], mult[u.factor] - u.power)));
    for (size_t l = 0; l < bases.size(); ++l) {
      if (static_cast<int32_t>(l) == u.factor) continue;
      basis.reset(MultPoly(basis.release(), PowerForm(forms.v[l], mult[l])));
    }
    for (int32_t c = 0; c < T; ++c)
      SetObj(M.get(), r * T + c, c < Slots(basis.get()) ? Simplify(DupObj(Coef(basis.get(), c))) : nZero());
  }
  for (int32_t c = 0; c < T; ++c)
    SetObj(B.get(), c, c < Slots(numerator.get()) ? Simplify(DupObj(Coef(numerator.get(), c))) : nZero());
  bool constant = ConstantSystem(M.get()) && ConstantSystem(B.get());
  if (!constant && T > kMaxSymbolicUnknowns) return nullptr;

  ObjHolder S(nTimes(B.release(), nPower(M.release(), nMOne())));
  ObjHolder solution;
  if (constant && T > kMaxExactUnknowns) solution.reset(NumericSolution(S.get()));
  if (!solution) {
    struct Descend {
      uint8_t recursive = ExpandRecursive;
      int32_t counter = ExpandRecursiveCounter;
      Descend() {
        ExpandRecursive = 1;
        ExpandRecursiveCounter = 0;
      }
      ~Descend() {
        ExpandRecursive = recursive;
        ExpandRecursiveCounter = counter;
      }
    } descend;
    for (int32_t pass = 0; pass < kSolutionPasses && !Is(S.get(), 'm'); ++pass) S.reset(ExpandOne(S.release()));
    if (!Is(S.get(), 'm')) ErrorNObj(kErrFractionSystem, S.get());
    solution.reset(S.release());
  }
  if ((*solution)->count < T) ErrorNObj(kErrFractionSystem, solution.get());

  ObjHolder sum(NewNary('+', T));
  for (int32_t r = 0; r < T; ++r) {
    const Unknown& u = unknowns[r];
    Obj** c = Simplify(Simplify(DupObj(SubObj(solution.get(), r))));
    Obj** top = u.k == 0 ? c : nTimes(u.k == 1 ? DupObj(PolynomialVar) : nPower(DupObj(PolynomialVar), NewInt(u.k)), c);
    Obj** base = DupObj(bases[u.factor]);
    Obj** bottom = u.power == 1 ? base : nPower(base, NewInt(u.power));
    SetObj(sum.get(), r, nDiv(top, bottom));
  }
  DisposeObj(n);
  DisposeObj(d);
  return sum.release();
}
