// Random expressions against plain arithmetic: a seeded generator of expressions, an evaluator
// of expression trees of its own (not the calculator, so that a fault there cannot hide one in
// the simplifier), and a checker that runs Simplify or Calculate on each expression and
// compares input and result at random points. A failing case is shrunk before it is reported.
// Shared by the property test and its benchmark; both run it on the program's own start-up.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "expr/obj.h"

namespace property {

// A generated expression: a leaf's text, or an operator with its operands.
struct Gen {
  enum Op : uint8_t { kLeaf, kSum, kDiff, kNeg, kProd, kQuot, kPow, kSqrt, kRoot, kAbs, kCall };
  Op op = kLeaf;
  std::string text;  // the leaf, the function's name, or the root's index
  std::vector<Gen> kids;
};

// Expressions of integers, fractions, reals, the names x y z a b, pi, e and i, sums,
// differences, products, quotients, powers with small integer and fractional exponents,
// square roots, roots, absolute values and calls of built-in functions, nested to maxDepth.
Gen Generate(std::mt19937& rng, int32_t maxDepth);
// The expression in the test syntax (tests/expr/expr_text.h).
std::string Text(const Gen& g);

// The names the generator uses; values at a point are given in this order.
inline constexpr const char* kNames[] = {"x", "y", "z", "a", "b"};
inline constexpr int32_t kNameCount = 5;

using Cx = std::complex<long double>;

// The value of a tree at a point, by plain complex arithmetic with the calculator's
// conventions for real numbers: a negative real to a rational power p/q is real when q is
// odd; 0^0 and a division by zero have no value. ok is false for kinds the evaluator does not
// know (then the value means nothing). size is the largest magnitude met on the way, the scale
// of the rounding error.
struct Value {
  Cx v;
  long double size = 0;
  bool ok = true;
};
class Evaluator {
 public:
  // theory declares the names of kNames (and the predefined names).
  // coarse: every intermediate value rounded to a double, as the calculator keeps it.
  explicit Evaluator(Obj** theory, bool coarse = false);
  Value Eval(Obj** e, const long double* point) const;
  // Asked first at every node: true when it has given the node's value in *out (kinds the
  // evaluator does not know itself, such as integrals, or names beyond kNames).
  std::function<bool(Obj** e, const long double* point, Value* out)> special;

 private:
  Obj** decls_[kNameCount] = {};
  bool coarse_;
};

enum class Mode : uint8_t { kSimplifyPass, kSimplifyAuto, kCalculate };
const char* ModeName(Mode mode);

// What running one expression gave.
enum class Outcome : uint8_t { kAgrees, kWrong, kError, kUnchecked };
struct CaseResult {
  Outcome outcome = Outcome::kUnchecked;
  std::string result;  // the result's text
  std::string detail;  // where it disagrees
  int16_t code = 0;    // the error raised
};

// Runs the engine on text (read in theory) and compares input and result at the points.
class Checker {
 public:
  explicit Checker(Obj** theory);
  CaseResult Check(const std::string& text, Mode mode,
                   const std::vector<std::vector<long double>>& points);
  // Random points for one case: each name a small integer or a real in [-2.5, 2.5], zero
  // avoided, negative as often as positive.
  static std::vector<std::vector<long double>> Points(std::mt19937& rng, int32_t n);

 private:
  Obj** theory_;
  Evaluator eval_, coarse_;
};

// The smallest expression reachable from g by replacing subtrees with one of their operands or
// a small leaf that still makes the checker answer kWrong.
Gen Shrink(const Gen& g, Checker& checker, Mode mode,
           const std::vector<std::vector<long double>>& points);

// A run of cases from one seed: case k uses seed + k. Every wrong case, shrunk, is reported in
// failures as one line each with its seed.
struct RunReport {
  int32_t checked = 0;    // cases compared at one point at least
  int32_t unchecked = 0;  // no point where both sides had a value
  int32_t errors = 0;     // the engine raised an error
  std::vector<std::string> failures;
};
RunReport Run(Checker& checker, Mode mode, uint32_t seed, int32_t cases, bool shrink = true);

}  // namespace property

namespace property {

// An engine step run on expressions read in the program's theory, with the confirmation
// questions answered by `answer` and counted in `asked` by the caller's dialog hook.
struct StepEnv {
  Obj** theory = nullptr;
  int32_t asked = 0;
  int32_t answer = 1;
  Obj** Read(const std::string& text) const;
  // f on text, shown; an error shows as "error N".
  std::string Run(Obj** (*f)(Obj**), const std::string& text) const;
};

// Input and result agree at five random points (every name in [-2, 2]) to the relative
// tolerance; "" when they do, else where they differ.
std::string AgreeAtPoints(Obj** theory, Obj** input, Obj** result, uint32_t seed, long double tolerance = 1e-9L);

// Runs the program headless (its own start-up, wired as main wires it) and calls body at the end
// of its oStart, with a compiled main theory that declares kNames, p (declared positive:
// p > 0) and every predefined name with a short name. Returns the program's exit code.
int32_t RunOnProgram(const std::function<void(Obj** theory)>& body);

}  // namespace property
