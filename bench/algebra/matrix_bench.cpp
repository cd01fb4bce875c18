// Symbolic matrices: the determinant of an n x n matrix of distinct symbols by cofactors (n!
// terms) and by elimination, n = 2 to 7, and row reduction of integer matrices, n = 5, 10 and
// 20, on the engine as the program starts it with automatic simplification off. The matrix is
// read from text once; the copy each run works on is made untimed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "algebra/simplify.h"
#include "algebra/symbolic_matrix.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/tree_ops.h"

namespace {

// Symbols s0 .. s48, declared as variables.
BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}});
  static bool declared = false;
  if (!declared) {
    for (int32_t i = 0; i < 49; ++i)
      InsertObj(engine.theory, (*engine.theory)->count, NewTestDeclaration(("s" + std::to_string(i)).c_str(), 2, 0));
    Compile(engine.theory);
    declared = true;
  }
  AutoSimplifyMode = 0;
  return engine;
}

std::string SymbolMatrix(int32_t n) {
  std::string t = "[";
  for (int32_t i = 0; i < n * n; ++i)
    t += "s" + std::to_string(i) + (i + 1 == n * n ? "]" : (i + 1) % n == 0 ? "; " : ", ");
  return t;
}

// Small integers from a fixed linear congruential sequence, so every run reduces the same
// matrix.
std::string IntegerMatrix(int32_t n) {
  std::string t = "[";
  uint32_t x = 12345;
  for (int32_t i = 0; i < n * n; ++i) {
    x = x * 1103515245u + 12345u;
    t += std::to_string(static_cast<int32_t>((x >> 16) % 19) - 9) + (i + 1 == n * n ? "]" : (i + 1) % n == 0 ? "; " : ", ");
  }
  return t;
}

template <class Fn>
void Run(benchmark::State& state, const std::string& text, Fn fn) {
  BenchEngine& engine = TheEngine();
  ObjHolder m(engine.Read(text));
  for (auto _ : state) {
    Obj** result = nullptr;
    int16_t code = oCatchError([&] { result = fn(m.get()); });
    if (code != 0) {
      oDropError();
      state.SkipWithError(("error " + std::to_string(code)).c_str());
      break;
    }
    state.PauseTiming();
    DisposeObj(result);
    state.ResumeTiming();
  }
}

void BM_DeterminantByCofactors(benchmark::State& state) {
  Run(state, SymbolMatrix(static_cast<int32_t>(state.range(0))),
      [](Obj** m) { return Determinant(DupObj(m), false); });
}
void BM_DeterminantByElimination(benchmark::State& state) {
  Run(state, SymbolMatrix(static_cast<int32_t>(state.range(0))), UpperTriangulateDeterminant);
}
void BM_RowReduceIntegers(benchmark::State& state) {
  Run(state, IntegerMatrix(static_cast<int32_t>(state.range(0))), MatrixRowReduce);
}

BENCHMARK(BM_DeterminantByCofactors)->DenseRange(2, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeterminantByElimination)->DenseRange(2, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowReduceIntegers)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
