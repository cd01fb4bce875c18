// The integral table at work: the one-time load with its match copies; the scan of an integral
// no rule matches, with the table cut at 100, 400, 800 and 1355 numbers (lookup cost as the
// table grows: a linear scan); and integrands answered by a rule near the start, the middle and
// the end of the table.
#include <benchmark/benchmark.h>

#include "algebra/integrate.h"
#include "bench_engine.h"
#include "integrals/integral_table.h"
#include "integrals/rule_table.h"

using namespace qintegrals;

namespace {

BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}});
  IntegralTableDialogs().load = [] { return true; };
  return engine;
}

void BM_LoadIntegralTables(benchmark::State& state) {
  TheEngine();
  for (auto _ : state) {
    UnloadIntegralTables();
    LoadIntegralTables();
  }
}

void BM_NoRuleMatches(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  UnloadIntegralTables();
  intrulecount() = static_cast<int32_t>(state.range(0));
  LoadIntegralTables();
  ObjHolder integral(engine.Read("@j[sin(x^2)*d*x]"));
  for (auto _ : state) {
    ObjHolder r(TableIntegral(DupObj(integral.get())));
    benchmark::DoNotOptimize(r.get());
  }
  UnloadIntegralTables();
  intrulecount() = kIntegralRuleCount;
}

// Integrands answered by rules 1, 693 and 1292.
void BM_RuleAnswers(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  static const char* const kIntegrals[] = {"@j[e^@%[x]/@%[x]*d*x]", "@j[e^(2*x)*sin(x)^2*d*x]",
                                           "@j[1/(x^2 + 3)^5*d*x]"};
  if (!IntegralTablesLoaded()) LoadIntegralTables();
  ObjHolder integral(engine.Read(kIntegrals[state.range(0)]));
  for (auto _ : state) {
    ObjHolder r(TableIntegral(DupObj(integral.get())));
    benchmark::DoNotOptimize(r.get());
  }
  state.counters["rule"] = LastIntegralRule();
}

}  // namespace

BENCHMARK(BM_LoadIntegralTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoRuleMatches)->Arg(100)->Arg(400)->Arg(800)->Arg(1355)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RuleAnswers)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
