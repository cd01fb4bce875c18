// The cost of checking the simplifier: generating a random expression, and checking one case
// (Simplify and the evaluation at four points); and one pass over sums of 10,000 terms of powers
// and roots, which ask the sign conditions of powers at every term, to show that the conditions
// cost nothing measurable on ordinary input. Runs on the program's own start-up.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "algebra/simplify.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"

namespace {

Obj** gTheory = nullptr;

void Generate(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    std::mt19937 rng(seed++);
    benchmark::DoNotOptimize(property::Text(property::Generate(rng, 5)));
  }
}
BENCHMARK(Generate);

void CheckOneCase(benchmark::State& state) {
  property::Checker checker(gTheory);
  uint32_t seed = 1;
  for (auto _ : state) {
    std::mt19937 rng(seed++);
    std::string text = property::Text(property::Generate(rng, 5));
    auto points = property::Checker::Points(rng, 4);
    benchmark::DoNotOptimize(checker.Check(text, property::Mode::kSimplifyPass, points));
  }
}
BENCHMARK(CheckOneCase);

// N terms: unlike powers x^k, powers of roots (sqrt(x))^k, or like terms k*sqrt(x)*y^2.
std::string Terms(int64_t n, int32_t shape) {
  std::string text;
  for (int64_t k = 1; k <= n; ++k) {
    if (k > 1) text += " + ";
    std::string ks = std::to_string(k);
    text += shape == 0 ? "x^" + ks : shape == 1 ? "@%[x]^" + ks : ks + "*@%[x]*y^2";
  }
  return text;
}

void LongSum(benchmark::State& state) {
  ObjHolder sum(ReadExpr(Terms(state.range(0), static_cast<int32_t>(state.range(1))),
                         {.encodeNumbers = true, .theory = gTheory}));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** copy = DupObjQuiet(sum.get());
    state.ResumeTiming();
    Obj** result = Simplify(copy);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    DisposeObjQuiet(result);
    state.ResumeTiming();
  }
}
BENCHMARK(LongSum)->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  return property::RunOnProgram([](Obj** theory) {
    SetObjDebugMoves(false);
    gTheory = theory;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
}
