// The integrator on the benchmark's integrands (bench/integrals/integrands.txt), each simplified as
// the Simplify command does on an integral: the time of each, whether it was answered (no integral
// left) and whether the answer differentiates back (the integrator's own check, run again here).
// bench/integrals/integrate_vs_sympy.py runs it beside sympy's integrate.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "algebra/integrate.h"
#include "algebra/integrate_check.h"
#include "algebra/simplify.h"
#include "bench_engine.h"
#include "integrals/integral_table.h"

using namespace qintegrals;

namespace {

BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}});
  IntegralTableDialogs().load = [] { return true; };
  AutoSimplifyMode = 1;
  return engine;
}

const std::vector<std::string>& Integrands() {
  static const std::vector<std::string> list = [] {
    const char* path = std::getenv("QUANTORA_INTEGRANDS");
    std::ifstream in(path ? path : QUANTORA_SOURCE_DIR "/bench/integrals/integrands.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
  }();
  return list;
}

bool HoldsIntegral(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == oKind::Integral) *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

void BM_Integrate(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  const std::string& integrand = Integrands()[static_cast<size_t>(state.range(0))];
  if (!IntegralTablesLoaded()) LoadIntegralTables();
  ObjHolder answer;
  for (auto _ : state) {
    answer.reset();
    ObjHolder integral(engine.Read("@j[(" + integrand + ")*d*x]"));
    oCatchError([&] { answer.reset(DoAutoSimplify(integral.release())); });
  }
  const bool answered = answer && !HoldsIntegral(answer.get());
  bool checked = false;
  if (answered) {
    ObjHolder x(engine.Read("x")), f(engine.Read(integrand));
    checked = IsAntiderivative(answer.get(), f.get(), x.get());
  }
  state.SetLabel(integrand);
  state.counters["answered"] = answered ? 1 : 0;
  state.counters["checked"] = checked ? 1 : 0;
}

void Register() {
  benchmark::RegisterBenchmark("BM_Integrate", BM_Integrate)
      ->DenseRange(0, static_cast<int64_t>(Integrands().size()) - 1)
      ->Unit(benchmark::kMillisecond);
}
const bool kRegistered = (Register(), true);

}  // namespace
