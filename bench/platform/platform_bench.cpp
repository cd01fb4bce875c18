// Speed of the drawing layer: measuring a string and inverting a large zone.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/widget.h"

namespace {
void init() {
  static const bool done = [] {
    setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
    mInitGraphics();
    oSetHost(std::make_unique<oHeadlessHost>());
    return true;
  }();
  (void)done;
}

void StringWidth20(benchmark::State& state) {
  init();
  oMeasurePort* port = oNewMeasurePort(16, 0);
  const int32_t font = oGetDefaultFont('t');
  for (auto _ : state) benchmark::DoNotOptimize(port->stringWidth("The quick brown fox!", font));
  delete port;
}
BENCHMARK(StringWidth20);

void Invert500(benchmark::State& state) {
  init();
  oHostWindow* w = oHost().newWindow({"bench", false, oZone{0, 0, 500, 500, 0, 0}});
  oWidget widget(w, oZone{0, 0, 500, 500, 0, 0}, 0, 0);
  oZone z{0, 0, 500, 500, 0, 0};
  for (auto _ : state) widget.invertZone(&z);
  mResetThePort();
}
BENCHMARK(Invert500);
}  // namespace

BENCHMARK_MAIN();
