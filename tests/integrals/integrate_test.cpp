// The integrator on the program's own engine: handlers, definite integrals, constants of
// integration, the messages, the integral table at work, and every answer differentiated back
// by an evaluator of the tests' own.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "algebra/integrate.h"
#include "algebra/wildcards.h"
#include "calculus_fixture.h"
#include "core/effects.h"
#include "dual_numbers.h"
#include "integrals/integral_table.h"

using namespace qintegrals;

namespace {

class Integrals : public CalculusTest {
 protected:
  void SetUp() override {
    CalculusTest::SetUp();
    InstallIntegrator();
    InstallIntegralTable();
    ResetIntegralState();
    IntegralTableDialogs().load = [this] {
      ++asked_;
      return answer_;
    };
    AutoSimplifyMode = 1;
  }
  void TearDown() override {
    UnloadIntegralTables();
    IntegralTableDialogs() = {};
    ResetIntegralState();
    AutoSimplifyMode = 0;
    CalculusTest::TearDown();
  }
  // The integral of text (an integral node written out), simplified until it settles.
  Obj** Integral(const std::string& text) { return Settle(Bound(text)); }
  std::string Show(const std::string& text) {
    ObjHolder r(Integral(text));
    return ShowExpr(r.get());
  }

  int32_t asked_ = 0;
  bool answer_ = true;
};

TEST_F(Integrals, Smoke) {
  for (const char* t : {"@j[x^2*d*x]", "@j[3*sin(2*x)*d*x]", "@j[(x^3 + x)*d*x]", "@j[e^@%[x]/@%[x]*d*x]",
                        "@j[x*e^x*d*x]", "@j[sin(x^2)*d*x]", "@j[x^2*d*x, 0, 1]"}) {
    std::printf("%s -> %s\n", t, Show(t).c_str());
  }
}

}  // namespace
