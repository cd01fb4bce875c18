// Speed of the drawing layer: measuring a string and inverting a large zone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "platform/dialog_engine.h"
#include "platform/list_box.h"
#include "platform/widget.h"

namespace {
// The library may call a benchmark function several times, and each case calls this first; the
// static local makes the set-up run on the first call only.
void init() {
  static const bool done = [] {
    // Set before the graphics start, since fontconfig reads this variable when it loads its
    // configuration; the 1 replaces a value inherited from the environment.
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

// Draw callback handed to the list box. The longest text, "Row -2147483648", takes 16 bytes with
// its terminator, so 32 are enough.
void drawRow(oListBox* box, int32_t row) {
  char text[32];
  std::snprintf(text, sizeof text, "Row %d", static_cast<int>(row));
  box->drawString(text, oGetDefaultFont('d'), 3, 12);
}

// A list box of n rows scrolled to its last row and repainted: the cost must not grow with n.
void ListBoxRepaintAtLastRow(benchmark::State& state) {
  init();
  mDialogWindow = oHost().newWindow({"list", false, oZone{0, 0, 440, 300, 0, 0}});
  const auto n = static_cast<int32_t>(state.range(0));
  oListBox box(1, oZone{20, 20, 420, 280, 0, 0}, n, 16, drawRow);
  // Rows count from zero: with n = 100 this is row 99.
  box.setValue(n - 1);
  for (auto _ : state) box.repaint();
  mResetThePort();
  oHost().disposeWindow(mDialogWindow);
  // Cleared so that the global does not keep pointing at the disposed window.
  mDialogWindow = nullptr;
}
// The row counts span a factor of 1000, so a repaint that visited every row would show plainly in
// the times.
BENCHMARK(ListBoxRepaintAtLastRow)->Arg(100)->Arg(10000)->Arg(100000);
}  // namespace

BENCHMARK_MAIN();
