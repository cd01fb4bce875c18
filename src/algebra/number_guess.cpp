// Number recognition by continued fractions: a finite expansion gives a fraction, a periodic
// one a quadratic surd; scaled searches find multiples of pi and e and roots.
#include "algebra/number_guess.h"

#include <cmath>

#include "algebra/algebra_hooks.h"
#include "core/effects.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rational.h"
#include "expr/tree_ops.h"

namespace {

// A double's last digits are noise: forms within this of x count as equal to it.
constexpr double kGuessTolerance = 1e-13;
constexpr int32_t kMaxCoefficients = 24;
// A huge partial quotient means x is already within noise of the previous convergent, or is
// too large to be a simple form: no guess rather than a fraction made of noise.
constexpr double kMaxCoefficient = 1000000.0;
// Only small fractions are believed; larger ones fit almost any double to 1e-13.
constexpr int32_t kMaxFractionPart = 65535;
constexpr int32_t kMaxPeriod = 17;
// A period is believed once this many further coefficients repeat it.
constexpr int32_t kPeriodConfirmations = 6;
// A form is believed only when it equals x to the precision of a double computed in a few
// steps. The looser tolerance above only steers the expansion; a periodic expansion confirmed
// over a few terms (the golden ratio's 1, 1, 1, ...) can be far from x, and so can a fraction
// found from a value with few digits.
constexpr double kVerifyTolerance = 1e-14;
constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 2.71828182845904523536;

double tolerance = kGuessTolerance;

bool EqualsToPrecision(double form, double x) {
  return std::fabs(form - x) <= kVerifyTolerance * std::fabs(x);
}

Obj** Fraction(rt f) {
  Obj** n = NewInt(f.num < 0 ? -f.num : f.num);
  if (f.den != 1) n = nDiv(n, NewInt(f.den));
  return f.num < 0 ? nNegate(n) : n;
}

bool FractionOk(rt f) {
  return f.den > 0 && f.num >= -kMaxFractionPart && f.num <= kMaxFractionPart &&
         f.den <= kMaxFractionPart;
}

// The surd a +- sqrt(b) as a tree.
Obj** SurdTree(const Radicalish& s) {
  rt a{s.aNum, s.aDen};
  if (s.bNum == 0) return Fraction(a);
  int32_t nd;
  Obj** root;
  if (intMult(s.bNum, s.bDen, &nd)) {
    root = nSqrt(NewInt(nd));
    if (s.bDen != 1) root = nDiv(root, NewInt(s.bDen));
  } else {
    root = nSqrt(s.bDen == 1 ? NewInt(s.bNum) : nDiv(NewInt(s.bNum), NewInt(s.bDen)));
  }
  if (s.minus) root = nNegate(root);
  if (a.num == 0) return root;
  return nPlus(Fraction(a), root);
}

double SurdValue(const Radicalish& s) {
  double a = static_cast<double>(s.aNum) / s.aDen;
  double r = std::sqrt(static_cast<double>(s.bNum) / s.bDen);
  return s.minus ? a - r : a + r;
}

// Folds the coefficients before the periodic block into the surd: s = 1/(c + s) for each.
bool FoldPrefix(Radicalish* s, const int32_t* coef, int32_t start) {
  for (int32_t i = start - 1; i >= 0; --i) {
    rt a;
    if (!raAdd(rt{s->aNum, s->aDen}, raRational(coef[i]), &a)) return false;
    s->aNum = a.num;
    s->aDen = a.den;
    Radicalish r;
    if (!rshRecip(s, &r)) return false;
    *s = r;
  }
  return true;
}

Obj** PeriodicGuess(double x, const int32_t* coef, int32_t n) {
  int32_t period = 0, start = 0;
  for (int32_t p = 1; p <= kMaxPeriod && period == 0; ++p) {
    int32_t last = 0;
    for (int32_t j = 1; j <= n - 1 - p; ++j) {
      if (coef[j - 1] != coef[j - 1 + p]) last = j;
      if (j - last > kPeriodConfirmations) {
        period = p;
        start = last;
        break;
      }
    }
  }
  if (period == 0) return nullptr;
  int32_t A = 0, B = 1, C = 1, D = 0;
  for (int32_t i = start + period - 1; i >= start; --i) {
    int32_t c = coef[i], cA, cB, nA, nB;
    if (!intMult(c, A, &cA) || !intMult(c, B, &cB) || !intAdd(C, cA, &nA) || !intAdd(D, cB, &nB))
      return nullptr;
    C = A;
    D = B;
    A = nA;
    B = nB;
  }
  if (A == 0) return nullptr;
  // a = (C - B)/(2A), b = ((C - B)^2 + 4AD)/(4A^2).
  int32_t cb, twoA, cb2, ad, fourAD, top, a2, fourA2;
  if (!intAdd(C, -B, &cb) || !intMult(2, A, &twoA) || !intMult(cb, cb, &cb2) || !intMult(A, D, &ad) ||
      !intMult(4, ad, &fourAD) || !intAdd(cb2, fourAD, &top) || !intMult(A, A, &a2) ||
      !intMult(4, a2, &fourA2))
    return nullptr;
  rt a{cb, twoA}, b{top, fourA2};
  if (!raNormalize(&a) || !raNormalize(&b) || b.num < 0) return nullptr;
  Radicalish cand[2];
  for (int32_t k = 0; k < 2; ++k) {
    cand[k] = Radicalish{a.num, a.den, b.num, b.den, static_cast<uint8_t>(k)};
    if (!FoldPrefix(&cand[k], coef, start)) return nullptr;
  }
  double p = SurdValue(cand[0]), q = SurdValue(cand[1]);
  const Radicalish& chosen = (x - p) / (q - p) > 0.5 ? cand[1] : cand[0];
  if (chosen.bNum < 0 || chosen.bDen <= 0) return nullptr;
  if (!EqualsToPrecision(SurdValue(chosen), x)) return nullptr;
  return SurdTree(chosen);
}

bool IsIntQuotient(Obj** e) {
  return e && (*e)->type == oKind::Quotient && (*e)->count == 2 && SubObj(e, 0) && SubObj(e, 1) &&
         (*SubObj(e, 0))->type == oKind::Integer && (*SubObj(e, 1))->type == oKind::Integer;
}

Obj** Scaled(Obj** guess, Obj** factor) { return guess ? nTimes(guess, factor) : nullptr; }

// g times i; unit multiples read i and -i rather than 1*i.
// g i (consumes g). g is held while i is made: a theory without i raises there.
Obj** TimesI(Obj** g) {
  ObjHolder held(g);
  Obj** i = NewPredef(kPredefI);
  if (IsOne(g) || IsMOne(g)) return IsMOne(g) ? nNegate(i) : i;
  return nTimes(held.release(), i);
}

}  // namespace

bool rshRecip(const Radicalish* in, Radicalish* out) {
  rt a{in->aNum, in->aDen}, b{in->bNum, in->bDen}, a2, t, t2, oa, ob;
  if (!raMult(a, a, &a2) || !raSub(a2, b, &t) || t.num == 0) return false;
  if (!raDiv(a, t, &oa) || !raMult(t, t, &t2) || !raDiv(b, t2, &ob)) return false;
  *out = Radicalish{oa.num, oa.den, ob.num, ob.den, static_cast<uint8_t>(in->minus ? 0 : 1)};
  return true;
}

Obj** GetRationalGuess(double x) {
  if (x == 0.0) return nZero();
  if (!std::isfinite(x)) return nullptr;
  int32_t coef[kMaxCoefficients];
  int32_t n = 0;
  double u = 1.0, v = x;
  bool finished = false;
  while (n < kMaxCoefficients) {
    double a = std::floor(u / v + kGuessTolerance);
    if (!(a >= -kMaxCoefficient && a <= kMaxCoefficient)) return nullptr;
    double r = u - a * v;
    coef[n++] = static_cast<int32_t>(a);
    if (std::fabs(r) < 20 * kGuessTolerance) {
      finished = true;
      break;
    }
    u = v;
    v = r;
  }
  if (finished) {
    rt c{0, 1};
    bool ok = true;
    for (int32_t i = n - 1; i >= 0 && ok; --i) {
      rt s;
      ok = raAdd(c, raRational(coef[i]), &s) && s.num != 0 && raRecip(s, &c) && raNormalize(&c);
    }
    if (ok && FractionOk(c) && EqualsToPrecision(static_cast<double>(c.num) / c.den, x)) return Fraction(c);
  }
  return PeriodicGuess(x, coef, n);
}

Obj** mySqrt(Obj** e) {
  if (e && (*e)->type == oKind::SquareRoot && (*e)->count >= 1) {
    ObjHolder held(e);
    return nPower(TakeObj(e, 0), nDiv(nOne(), NewInt(4)));
  }
  return nSqrt(e);
}

Obj** GuessRoundNumber(double x, uint8_t deep) {
  if (x == 0.0) return nZero();
  if (!std::isfinite(x)) return nullptr;
  if (Obj** g = GetRationalGuess(x / kPi)) return Scaled(g, NewPredef(kPredefPi));
  if (Obj** g = GetRationalGuess(x)) return g;
  if (Obj** g = GetRationalGuess(x / kE)) return Scaled(g, NewPredef(kPredefE));
  double x2 = x * x;
  if (std::isfinite(x2) && x2 != 0.0) {
    if (Obj** g = GetRationalGuess(x2)) {
      Obj** root;
      if (IsIntQuotient(g)) {
        ObjHolder held(g);
        int32_t p = IntValue(SubObj(g, 0)), q = IntValue(SubObj(g, 1)), pq;
        if (intMult(p, q, &pq)) root = nDiv(nSqrt(NewInt(pq)), NewInt(q));
        else root = nDiv(mySqrt(TakeObj(g, 0)), mySqrt(TakeObj(g, 1)));
      } else if (g && (*g)->type == oKind::Quotient && (*g)->count == 2) {
        ObjHolder held(g);
        Obj** top = mySqrt(TakeObj(g, 0));
        root = nDiv(top, mySqrt(TakeObj(g, 1)));
      } else {
        root = mySqrt(g);
      }
      return x < 0 ? nNegate(root) : root;
    }
  }
  if (!deep) return nullptr;
  if (Obj** g = GetRationalGuess(x / (kPi * kPi))) return Scaled(g, nSquare(NewPredef(kPredefPi)));
  if (x > 0) {
    if (Obj** g = GetRationalGuess(std::log(x))) return nPower(NewPredef(kPredefE), g);
  }
  double x3 = x * x * x;
  if (std::isfinite(x3) && x3 != 0.0) {
    if (Obj** g = GetRationalGuess(x3)) {
      if (g && (*g)->type == oKind::Quotient && (*g)->count == 2) {
        ObjHolder held(g);
        Obj** top = nRoot(TakeObj(g, 0), nThree());
        return nDiv(top, nRoot(TakeObj(g, 1), nThree()));
      }
      return nRoot(g, nThree());
    }
  }
  return nullptr;
}

Obj** GuessRoundComplex(cx z) {
  if (z.re != 0.0 && std::fabs(z.im / z.re) < 1e-8) return GuessRoundNumber(z.re, 0);
  if (z.im != 0.0 && (z.re == 0.0 || std::fabs(z.re / z.im) < 1e-8)) {
    Obj** g = GuessRoundNumber(z.im, 0);
    return g ? TimesI(g) : nullptr;
  }
  if (z.re == 0.0 && z.im == 0.0) return nZero();
  Obj** re = GuessRoundNumber(z.re, 0);
  if (re == nullptr) return nullptr;
  ObjHolder reHeld(re);
  Obj** im = GuessRoundNumber(z.im, 0);
  if (im == nullptr) return nullptr;
  Obj** imaginary = TimesI(im);
  return nPlus(reHeld.release(), imaginary);
}

Obj** UnCalculate(Obj** e) {
  tolerance = kGuessTolerance;
  return UnCalcObj(e);
}

Obj** UnCalcObj(Obj** e) {
  oCheckStack();
  if (e == nullptr) return nullptr;
  uint8_t k = (*e)->type;
  if (k == oKind::Real || k == oKind::NumberText) {
    if (k == oKind::NumberText && !IsNumberText(LeafText(e))) return e;
    double value = k == oKind::Real ? RealValue(e) : NumToReal(e);
    if (std::fabs(value) < tolerance) {
      DisposeObjQuiet(e);
      return nZero();
    }
    if (k == oKind::NumberText && IsIntegerText(LeafText(e))) return e;
    if (Obj** g = GuessRoundNumber(value, 1)) {
      DisposeObjQuiet(e);
      return g;
    }
    return e;
  }
  ObjHolder held(e);
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    if (Obj** c = TakeObj(e, i)) SetObj(e, i, UnCalcObj(c));
    oTakeABreath();
  }
  return held.release();
}
