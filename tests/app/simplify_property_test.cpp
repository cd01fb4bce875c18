// Simplify and Calculate against plain arithmetic, on the program's own start-up: thousands of
// random expressions per run, each compared with its result at random points.
//
// QUANTORA_PROPERTY_SEED and QUANTORA_PROPERTY_CASES (per mode) choose another run, e.g. a
// longer one: QUANTORA_PROPERTY_CASES=200000 bin/simplify_property_tests
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_kinds.h"
#include "expr/handlers.h"
#include "algebra/simplify.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "loop_test_env.h"

namespace {

// A fresh headless program state for each run of the program.
class SimplifyProperty : public LoopTest {};

uint32_t EnvOr(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < 20; ++i) out += lines[i] + "\n";
  return out;
}

TEST_F(SimplifyProperty, ResultsEqualTheirInputAtRandomPoints) {
  const uint32_t seed = EnvOr("QUANTORA_PROPERTY_SEED", 20261214);
  const int32_t cases = static_cast<int32_t>(EnvOr("QUANTORA_PROPERTY_CASES", 5000));
  std::vector<property::RunReport> reports;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    property::Checker checker(theory);
    for (property::Mode mode : {property::Mode::kSimplifyPass, property::Mode::kSimplifyAuto,
                                property::Mode::kCalculate}) {
      reports.push_back(property::Run(checker, mode, seed, cases));
    }
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(reports.size(), 3u);
  for (const property::RunReport& r : reports) {
    EXPECT_TRUE(r.failures.empty()) << r.failures.size() << " wrong results, the first ones shrunk:\n"
                                    << Lines(r.failures);
    // Most cases must be compared somewhere, or the run proves nothing.
    EXPECT_GT(r.checked, cases * 3 / 4) << "unchecked " << r.unchecked << ", errors " << r.errors;
  }
}

// A deliberately broken rewrite (square roots dropped: the radicand stands for its root) is
// found, reported with its seed and shrunk to a small input.
TEST_F(SimplifyProperty, ABrokenRewriteIsFoundAndShrunk) {
  std::vector<std::string> failures;
  int32_t rc = property::RunOnProgram([&](Obj** theory) {
    SimplifyMsg.Register('%', [](Obj** node, Obj*** place) {
      ObjHolder held(node);
      *place = SimpOne(TakeObj(node, 0));
    });
    property::Checker checker(theory);
    failures = property::Run(checker, property::Mode::kSimplifyPass, 1, 300).failures;
    SimplifyMsg.Register('%', siSqrt);
  });
  EXPECT_EQ(rc, 0);
  ASSERT_FALSE(failures.empty());
  const std::string& first = failures.front();
  EXPECT_NE(first.find("seed "), std::string::npos) << first;
  // Shrunk to the root of a leaf: @%[...] around one name or number.
  const std::string input = first.substr(first.find(": ") + 2, first.find("  gives") - first.find(": ") - 2);
  EXPECT_LE(input.size(), 12u) << first;
  EXPECT_NE(input.find("@%["), std::string::npos) << first;
}

}  // namespace
