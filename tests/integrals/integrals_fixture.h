// Fixture of the integrator's tests: the engine with the integral table installed for real, and
// an evaluator of the tests' own (dual numbers, apart from the calculator and sDerivative) that
// differentiates an answer back at random points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/integrate.h"
#include "calculus_fixture.h"
#include "core/effects.h"
#include "dual_numbers.h"
#include "expr/theories.h"
#include "integrals/integral_table.h"

// The result still holds an integral: there is no antiderivative to check.
struct Unevaluated {};

// Values of an expression tree and of its derivative in x.
class ObjEvaluator {
 public:
  explicit ObjEvaluator(double x) : x_(x) {
    const int32_t* ids = qintegrals::IntegralPlaceholderIds();
    for (int32_t c = 0; c < 128; ++c)
      if (ids[c] >= 256 || ids[c] == 32 || ids[c] == 307) letterOf_[ids[c]] = static_cast<char>(c);
  }
  dual::D Eval(Obj** e) {
    using namespace dual;
    auto k = [&](int32_t i) { return Eval(SubObj(e, i)); };
    switch ((*e)->type) {
      case 'i': return K(static_cast<double>(IntValue(e)));
      case 'r': return K(RealValue(e));
      case 'n': return K(NumToReal(e));  // an integer of more digits than a real shows
      case 'v': {
        const int32_t id = PredefID(e);
        if (id == kPredefPi) return K(M_PI);
        if (id == kPredefE) return K(M_E);
        if (ShowExpr(e) == "x") return {x_, 1};
        if (ShowExpr(e) == "a") return K(1.7);
        if (ShowExpr(e) == "b") return K(-0.6);
        return K(NAN);
      }
      case '_': return K(0.25);   // a constant of integration
      case '(': return k(0);
      case '+': {
        D s = K(0);
        for (int32_t i = 0; i < (*e)->count; ++i) s = s + k(i);
        return s;
      }
      case '*': {
        D p = K(1);
        for (int32_t i = 0; i < (*e)->count; ++i) p = p * k(i);
        return p;
      }
      case '-': return -k(0);
      case '/': return k(0) / k(1);
      case '^': return Pow(k(0), k(1));
      case '%': return Sqrt(k(0));
      case '$': {
        D u = k(0), r = k(1);
        int32_t idx;
        if (IsWhole(r.v, idx) && idx % 2 == 1 && u.v.imag() == 0 && u.v.real() < 0) return -Pow(-u, Inv(r));
        return Pow(u, Inv(r));
      }
      case '|': {
        D u = k(0);
        double m = std::abs(u.v);
        return {m, (std::conj(u.v) * u.d).real() / m};
      }
      case ';': {
        Obj** f = SubObj(e, 0);
        D u = k(1);
        if ((*f)->type == '_') return Log(u) / Log(Eval(SubObj(f, 1)));
        const int32_t id = PredefID(f);
        if (id == kPredefExp) return Exp(u);
        auto it = letterOf_.find(id);
        return it == letterOf_.end() ? K(NAN) : Call(it->second, u);
      }
      case 'j': throw Unevaluated{};
      case '{': {
        // A result by cases: the value of the first row whose condition holds at x.
        Obj** m = (*e)->count >= 1 ? SubObj(e, 0) : nullptr;
        if (m == nullptr || (*m)->type != 'm' || (MatrixDimsWord(m) & 0xFFFF) != 2) return K(NAN);
        for (int32_t r = 0; r < (MatrixDimsWord(m) >> 16) && 2 * r + 1 < (*m)->count; ++r)
          if (Holds(SubObj(m, 2 * r + 1))) return Eval(SubObj(m, 2 * r));
        return K(NAN);
      }
      default: return K(NAN);
    }
  }

 private:
  bool Holds(Obj** relation) {
    if (relation == nullptr || (*relation)->count != 2) return false;
    const double l = Eval(SubObj(relation, 0)).v.real(), r = Eval(SubObj(relation, 1)).v.real();
    switch ((*relation)->type) {
      case '<': return l < r;
      case '>': return l > r;
      case '[': return l <= r;
      case ']': return l >= r;
      case '=': return l == r;
      case '\\': return l != r;
      default: return false;
    }
  }

  dual::cd x_;
  std::map<int32_t, char> letterOf_;
};

class Integrals : public CalculusTest {
 protected:
  void SetUp() override {
    CalculusTest::SetUp();
    // Infinity named, as the program's notebooks name it when a result first holds it.
    InsertObj(main_, (*main_)->count, NewTestDeclaration("inf", 1, 3));
    Ready();
    // Definite integrals are held against the calculator's quadrature, as in the program.
    InstallCalcOperators();
    InstallIntegrator();
    qintegrals::InstallIntegralTable();
    ResetIntegralState();
    qintegrals::IntegralTableDialogs().load = [this] {
      ++asked_;
      return answer_;
    };
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      shown_.push_back(code);
      return 1;
    };
    TheoryHooks().ConstantName = [](int32_t) { return std::string("c"); };
    TheoryHooks().ConstantCounter = [this] { return counter_; };
    TheoryHooks().SetConstantCounter = [this](int32_t n) { counter_ = n; };
    AutoSimplifyMode = 1;
  }
  void TearDown() override {
    qintegrals::UnloadIntegralTables();
    qintegrals::IntegralTableDialogs() = {};
    ResetIntegralState();
    AutoSimplifyMode = 0;
    CalculusTest::TearDown();
  }
  // The integral written as text, simplified until it settles.
  Obj** Integral(const std::string& text) { return Settle(Bound(text)); }
  std::string Show(const std::string& text) {
    ObjHolder r(Integral(text));
    return ShowExpr(r.get());
  }
  int32_t Shown(int16_t code) const {
    return static_cast<int32_t>(std::count(shown_.begin(), shown_.end(), code));
  }
  // d/dx of the answer against the integrand at random points of [lo, hi] where the integrand is
  // real and finite; false when fewer than 5 points could be judged.
  ::testing::AssertionResult DifferentiatesBack(Obj** answer, const std::string& integrand, double lo,
                                                double hi, int32_t* judgedOut = nullptr) {
    ObjHolder f(Bound(integrand));
    return DifferentiatesBackTo(answer, f.get(), lo, hi, judgedOut);
  }
  // The same against an integrand given as a tree (the caller's).
  ::testing::AssertionResult DifferentiatesBackTo(Obj** answer, Obj** integrand, double lo, double hi,
                                                  int32_t* judgedOut = nullptr) {
    Obj** f = integrand;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> pick(lo, hi);
    int32_t judged = 0;
    for (int32_t i = 0; i < 40 && judged < 12; ++i) {
      const double x = pick(rng);
      ObjEvaluator ev(x);
      dual::D want = ev.Eval(f);
      if (!std::isfinite(want.v.real()) || std::fabs(want.v.imag()) > 1e-12 || std::fabs(want.v.real()) > 1e6)
        continue;
      dual::D got;
      try {
        got = ev.Eval(answer);
      } catch (const Unevaluated&) {
        return ::testing::AssertionFailure() << "still an integral: " << ShowExpr(answer);
      }
      if (!std::isfinite(got.d.real())) continue;
      ++judged;
      // Relative to the integrand's size: the answers are exact formulas, so only rounding of
      // a few dozen operations separates the two.
      if (std::abs(got.d - want.v) > 1e-7 * (1 + std::abs(want.v)))
        return ::testing::AssertionFailure() << ShowExpr(answer) << ": derivative " << got.d.real()
                                             << " against " << want.v.real() << " at x = " << x;
    }
    if (judgedOut != nullptr) *judgedOut = judged;
    if (judged < 5 && judgedOut == nullptr)
      return ::testing::AssertionFailure() << "too few points judged for " << ShowExpr(integrand);
    return ::testing::AssertionSuccess();
  }

  int32_t asked_ = 0;
  bool answer_ = true;
  int32_t counter_ = 100;
  std::vector<int16_t> shown_;
};

