// Printing: pagination of a notebook of 20 to 100 pages of statements, comments and cases,
// headless print jobs (PDF on US Letter at 300 dots per inch) of 20 to 100 pages, a PostScript
// job of 100 pages, and the conversion of DejaVu Sans to Type 42.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "output/pagination.h"
#include "output/print_session.h"
#include "output/type42.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/ps_fonts.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

// A main theory of statements 60 units high with a 10-line comment every 20 statements and a
// case of 30 statements every 200, for pages of 2633 units.
struct Layout {
  Obj** main = nullptr;
  std::map<Obj**, oZone> zones;
  std::map<Obj**, std::vector<int32_t>> lines;
  int32_t bottom = 0;

  void add(Obj** theory, uint8_t kind, int32_t height) {
    Obj** s = kind == 'T' ? NewTheory() : NewObj(kind, 0);
    InsertObj(theory, (*theory)->count, s);
    zones[s] = oZone{0, bottom, 1900, bottom + height, 0, 0};
    if (kind == 'Q')
      for (int32_t i = 1; i <= 10; ++i) lines[s].push_back(i * height / 10);
    if (kind != 'T') bottom += height;
  }
  explicit Layout(int32_t pages) {
    main = NewMainTheory(nullptr);
    for (int32_t i = 0; bottom < pages * 2633; ++i) {
      if (i % 200 == 199) {
        add(main, 'T', 0);
        Obj** t = SubObj(main, (*main)->count - 1);
        const int32_t top = bottom;
        for (int32_t k = 0; k < 30; ++k) add(t, 'A', 60);
        zones[t] = oZone{0, top, 1900, bottom, 0, 0};
      } else {
        add(main, i % 20 == 0 ? 'Q' : 'A', i % 20 == 0 ? 600 : 60);
      }
    }
  }
};

void InstallLayout(Layout& l) {
  oExprHooks& x = ExprHooks();
  x.DisposeComment = [](Obj**) {};
  x.DePxCache = [](Obj**) {};
  x.ResetTheory = []() -> Obj** { return nullptr; };
  x.FreeKnowledge = [](void*) {};
  oPageFacts& f = PageFacts();
  f.zone = [&l](DrawContext&, Obj** o) { return l.zones.at(o); };
  f.commentLines = [&l](Obj** c, bool* table) {
    *table = false;
    return l.lines[c];
  };
  f.insertSpacer = [](DrawContext&, Obj** theory, int32_t index) {
    InsertObj(theory, index, NewObj('Q', 0));
    return 20;
  };
  Metrics.dOne = 4;
  Metrics.dTwo = 8;
  Metrics.dFour = 16;
  Metrics.dIconSize = 67;
  Pagination().PageHeight = 2633;
  Pagination().PageWidth = 1950;
}

void Paginate(benchmark::State& state) {
  mInitMemory();
  Layout layout(static_cast<int32_t>(state.range(0)));
  InstallLayout(layout);
  for (auto _ : state) {
    PaginateMainTheory(Metrics, layout.main);
    RemoveSpacers();
    benchmark::DoNotOptimize(Pagination().totalpages);
  }
  state.counters["pages"] = Pagination().totalpages;
}
BENCHMARK(Paginate)->Arg(20)->Arg(100);

// A whole print job of n pages on the headless service: each page's raster is drawn (a few
// lines of ink) and placed into the PDF, which is written by safe save.
void HeadlessPrintJob(benchmark::State& state) {
  mInitMemory();
  oSetHost(std::make_unique<oHeadlessHost>());
  const std::string folder = "/tmp", name = "quantora-bench-" + std::to_string(getpid()) + ".pdf";
  oEffects().fileChooser = [&](const oFileChooserRequest&, std::string& f, std::string& n) {
    f = folder;
    n = name;
    return true;
  };
  const int32_t pages = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    oDoPrintingDialog(1, "bench");
    oPrintPages(1, "bench", pages, [](oGraphPort* port, int32_t page) {
      for (int32_t y = 100; y < 2600; y += 60) {
        const oZone line{50, y, 50 + 300 + (page * 37 + y) % 1500, y + 40, 0, 0};
        port->paintZone(&line, &oBlack);
      }
    });
  }
  unlink((folder + "/" + name).c_str());
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(HeadlessPrintJob)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The same job as one PostScript document (a destination ending in ".ps"): each page written
// by the PostScript port, with lines of text in the system face, which the prolog embeds.
void PostScriptPrintJob(benchmark::State& state) {
  mInitMemory();
  mInitGraphics();
  oSetHost(std::make_unique<oHeadlessHost>());
  const std::string folder = "/tmp", name = "quantora-bench-" + std::to_string(getpid()) + ".ps";
  oEffects().fileChooser = [&](const oFileChooserRequest&, std::string& f, std::string& n) {
    f = folder;
    n = name;
    return true;
  };
  oFontID system{mSystemID, 12, 0};
  const int32_t font = oGetFontIndex(&system, 12);
  opsResetDocFonts();
  opsIncludeDocFont(font);
  const int32_t pages = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    oDoPrintingDialog(1, "bench");
    oPrintPages(1, "bench", pages, [font](oGraphPort* port, int32_t page) {
      for (int32_t y = 100; y < 2600; y += 60) {
        const oZone line{50, y, 50 + 300 + (page * 37 + y) % 1500, y + 20, 0, 0};
        port->paintZone(&line, &oBlack);
        port->drawString("The quick brown fox jumps over the lazy dog", font, 50, y + 50);
      }
    });
  }
  unlink((folder + "/" + name).c_str());
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(PostScriptPrintJob)->Arg(100)->Unit(benchmark::kMillisecond);

// DejaVu Sans, read through FreeType, converted to Type 42.
void DejaVuSansToType42(benchmark::State& state) {
  mInitMemory();
  mInitGraphics();
  oFontID system{mSystemID, 12, 0};
  std::string sfnt, out;
  bool cff = false;
  mFontSfnt(oGetFontIndex(&system, 12), &sfnt, &cff);
  for (auto _ : state) {
    oSfntToType42(sfnt, "DejaVuSans", false, &out, nullptr);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sfnt.size()));
}
BENCHMARK(DejaVuSansToType42)->Unit(benchmark::kMillisecond);

}  // namespace
