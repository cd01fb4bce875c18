// Copying and disposing large trees, and appending many statements to a theory.
#include <benchmark/benchmark.h>

#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

namespace {

// A balanced tree of about n nodes: sums of products over symbol and integer leaves.
Obj** BuildTree(int32_t n) {
  // n counts this node, and the other n - 1 are split between its two operands. A share of zero
  // still yields a leaf, nOne(), so the total can exceed n: for n = 2 the shares are 0 and 1,
  // which gives three nodes.
  if (n <= 1) return n == 1 ? NewSym("x") : nOne();
  int32_t rest = n - 1;
  return (n % 2 ? nPlus(BuildTree(rest / 2), BuildTree(rest - rest / 2))
                : nTimes(BuildTree(rest / 2), BuildTree(rest - rest / 2)));
}

void BM_DupObj(benchmark::State& state) {
  SetObjDebugMoves(false);
  Obj** tree = BuildTree(10000);
  for (auto _ : state) {
    Obj** copy = DupObj(tree);
    benchmark::DoNotOptimize(copy);
    // Only the copying is timed; each copy is disposed off the clock so that copies do not pile
    // up.
    state.PauseTiming();
    DisposeObj(copy);
    state.ResumeTiming();
  }
  DisposeObj(tree);
}
BENCHMARK(BM_DupObj);

void BM_DisposeObj(benchmark::State& state) {
  SetObjDebugMoves(false);
  for (auto _ : state) {
    state.PauseTiming();
    // DisposeObj consumes its tree, so each iteration needs a new one.
    Obj** tree = BuildTree(10000);
    state.ResumeTiming();
    DisposeObj(tree);
  }
}
BENCHMARK(BM_DisposeObj);

void BM_AppendStatements(benchmark::State& state) {
  SetObjDebugMoves(false);
  ExprHooks().DePxCache = [](Obj**) {};
  for (auto _ : state) {
    Obj** theory = NewObj('T', RecordExtra('T', 1, 0));
    (*theory)->count = 1;
    for (int32_t k = 0; k < 10000; ++k) {
      // The count is read again for each insertion, so the statement goes after the last one.
      InsertObj(theory, (*theory)->count, NewUn('A', NewSym("x")));
    }
    state.PauseTiming();
    DisposeObj(theory);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendStatements);

}  // namespace
