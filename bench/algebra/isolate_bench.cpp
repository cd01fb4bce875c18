// Isolate of x at depth n in (...((x + 1)*2 + 1)*2 ...) = c for n = 10, 50 and 200: each level
// is a sum and a product undone on the frontier, one case all the way down. The relation sits
// in an assumption of the engine's main theory, as a command finds it; the copy of the
// statement and its disposal are not timed. Every run checks that x ends alone on the left.
#include <benchmark/benchmark.h>

#include <string>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/isolate.h"
#include "algebra/simplify.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

namespace {

BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}, {"c"}});
  AutoSimplifyMode = 0;
  return engine;
}

void BM_IsolateDeep(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  int64_t n = state.range(0);
  std::string e = "x";
  for (int64_t i = 0; i < n; ++i) e = "(" + e + " + 1)*2";
  ObjHolder relation(engine.Read(e + " = c"));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** s = NewAssum(DupObj(relation.get()));
    AppendProp(s, engine.theory);
    // The x at the bottom: the first child all the way down.
    Obj** part = SubObj(s, 0);
    while ((*part)->count > 0 && (*part)->type != 'v') part = SubObj(part, 0);
    SetTheory(engine.theory);
    state.ResumeTiming();
    oUnwrapState st;
    int16_t code = oCatchError([&] { EssentialUnWrap(st, part, true); });
    state.PauseTiming();
    bool alone = code == 0 && st.frontier.size() == 1 && (*SubObj(st.frontier[0].relation, 0))->type == 'v';
    SetTheory(nullptr);
    DeleteObj(engine.theory, (*engine.theory)->count - 1, (*engine.theory)->count);
    if (code) oDropError();
    if (!alone) {
      state.SkipWithError("x is not alone on the left");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IsolateDeep)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
