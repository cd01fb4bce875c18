// Speed of typesetting on the cairo port: sizing and drawing a long sum, a notebook-like list
// of equations, a list of assumptions, conclusions and declarations, and re-sizing the list of
// equations after one leaf changed.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/leaf_text.h"
#include "expr/tree_ops.h"
#include "numeric/tables.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/native_port.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/table_layout.h"
#include "typeset/typeset_hooks.h"

namespace {

// Shared by the benchmarks below: init() fills it and hands its address to SetUpdatePrefs, so a
// benchmark that changes a field must put it back for those that run later.
Prefs prefs{};
cairo_surface_t* surface = nullptr;
oNativePort* port = nullptr;

// A family name too long for the spec's field is cut to fit, and the style bits become separate 0
// or 1 flags.
int32_t HostFont(const char* family, int32_t size, uint8_t style) {
  oFontSpec spec{};
  std::snprintf(spec.family, sizeof spec.family, "%s", family);
  spec.size = size;
  spec.bold = style & kStyleBold ? 1 : 0;
  spec.italic = style & kStyleItalic ? 1 : 0;
  return oCreateFont(&spec);
}

// Each benchmark calls this first, because a command-line filter may run any one of them alone.
// The static's initialiser runs once, so later calls return at once.
void init() {
  static const bool done = [] {
    // Set before any graphics call, since fontconfig reads this variable when it loads its
    // configuration; the fixture's configuration is then used in place of the machine's.
    setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
    mInitGraphics();
    InitObjTables();
    InitTypesetTables();
    InstallStatementDrawingCache();
    TypesetHooks().createFont = HostFont;
    std::strcpy(prefs.fontFamily, "Times");
    const int32_t sizes[3] = {14, 10, 9};
    for (int i = 0; i < 3; ++i) {
      prefs.fontSizes[i] = sizes[i];
      prefs.plainFonts[i] = prefs.nameFonts[i] = HostFont("Times", sizes[i], 0);
      prefs.wildFonts[i] = HostFont("Times", sizes[i], kStyleBold);
      prefs.symbolFonts[i] = HostFont("Symbol", sizes[i], 0);
    }
    prefs.iconMode = 3;
    SetUpdatePrefs(Metrics, &prefs);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 800);
    port = new oNativePort(surface, oZone{0, 0, 1200, 800, 0, 0}, 16, 0, 0);
    SetDrawPort(Metrics, port);
    Metrics.VisDrawArea = port->portZone;
    ExprHooks().DeFrockConclusion = [](Obj**) {};
    return true;
  }();
  (void)done;
}

Obj** Sym(const char* n) { return NewSym(n); }

// a_k^2 * b / (c + 1), a thousand times over.
Obj** LongSum() {
  Obj** sum = NewNary('+', 1000);
  for (int32_t i = 0; i < 1000; ++i)
    SetObj(sum, i, nTimes(nSquare(Sym("a")), nDiv(Sym("b"), nPlus(Sym("c"), nOne()))));
  return sum;
}

Obj** Notebook1000() {
  // Room for 1,002 children, of which the loop fills 2 to 1,001, giving 1,000 statements. The
  // count is set by hand before the children are stored.
  Obj** m = NewObj('M', RecordExtra('M', 1002, 0));
  (*m)->count = 1002;
  for (int32_t i = 2; i < 1002; ++i) {
    Obj** s = NewObj('A', RecordExtra('A', 1, sizeof(EquationData)));
    (*s)->count = 1;
    SetObj(s, 0, nEqual(nPlus(Sym("x"), nSquare(Sym("y"))), nDiv(nOne(), Sym("z"))));
    SetObj(m, i, s);
  }
  return m;
}

// Assumptions, conclusions (every fourth one failed to replay) and declarations in turn.
Obj** NotebookOfStatements() {
  Obj** m = NewObj('M', RecordExtra('M', 1002, 0));
  (*m)->count = 1002;
  for (int32_t i = 2; i < 1002; ++i) {
    Obj** s;
    // The remainder picks the kind: 0 an 'A', 1 a 'C', 2 a 'V'. Over i = 2 to 1,001 that gives
    // 333, 333 and 334 of them.
    switch (i % 3) {
      case 0:
      case 1:
        s = NewObj(i % 3 ? 'C' : 'A', RecordExtra(i % 3 ? 'C' : 'A', 1, sizeof(EquationData)));
        (*s)->count = 1;
        SetObj(s, 0, nEqual(nPlus(Sym("x"), nSquare(Sym("y"))), nDiv(nOne(), Sym("z"))));
        // An 'A' never gets the error, as its i % 3 is 0. Both tests hold for i = 4, 16, 28 and so
        // on, while the conclusions at 7, 10 and 13 stay without.
        if (i % 3 && i % 4 == 0) KindRecord<EquationData>(s)->error = 13000;
        break;
      default:
        s = NewObj('V', RecordExtra('V', 1, sizeof(VarDefData)));
        (*s)->count = 1;
        SetObj(s, 0, Sym("alpha"));
        KindRecord<VarDefData>(s)->classPopup.value = 1;
        break;
    }
    SetObj(m, i, s);
  }
  return m;
}

// Clears these two bits and keeps the node's other flags. It is run over the tree before each
// SizeTree, so that no iteration starts from sizes marked valid by the one before.
void DeSizeAll(Obj** n, void*) { (*n)->flags &= static_cast<uint8_t>(~(kFlagSizeValid | kFlagDrawn)); }
void Nothing(Obj**, void*) {}

void SizeAndDrawLongSum(benchmark::State& state) {
  init();
  Obj** t = LongSum();
  for (auto _ : state) {
    // The clearing walk lies inside the timed loop, so its cost counts in the result; building and
    // disposing the tree do not.
    TravObj(t, DeSizeAll, Nothing);
    SizeTree(Metrics, t, 0);
    DrawTree(Metrics, t);
  }
  DisposeObj(t);
}
BENCHMARK(SizeAndDrawLongSum)->Unit(benchmark::kMillisecond);

// A 1,000-term sum shown in a dialog item: copied, sized, centred and drawn each time.
void LongSumInDialogItem(benchmark::State& state) {
  init();
  Obj** t = LongSum();
  const oZone item{0, 0, 400, 64, 0, 0};
  for (auto _ : state) DrawExprInZone(Metrics, port, item, t);
  DisposeObj(t);
}
BENCHMARK(LongSumInDialogItem)->Unit(benchmark::kMillisecond);

void SizeAndDrawNotebook(benchmark::State& state) {
  init();
  Obj** m = Notebook1000();
  for (auto _ : state) {
    TravObj(m, DeSizeAll, Nothing);
    SizeTree(Metrics, m, 0);
    DrawTree(Metrics, m);
  }
  DisposeObj(m);
}
BENCHMARK(SizeAndDrawNotebook)->Unit(benchmark::kMillisecond);

void SizeAndDrawStatements(benchmark::State& state) {
  init();
  Obj** m = NotebookOfStatements();
  for (auto _ : state) {
    TravObj(m, DeSizeAll, Nothing);
    SizeTree(Metrics, m, 0);
    DrawTree(Metrics, m);
  }
  DisposeObj(m);
}
BENCHMARK(SizeAndDrawStatements)->Unit(benchmark::kMillisecond);

void ResizeNotebookAfterOneLeaf(benchmark::State& state) {
  init();
  Obj** m = Notebook1000();
  // Sized once outside the loop, so that the first timed change already meets a sized tree.
  SizeTree(Metrics, m, 0);
  static int32_t storage;
  // The address only serves as a handle: the hooks set here never read through it, and the theory
  // hook ignores its argument and returns m.
  Notebook* nb = reinterpret_cast<Notebook*>(&storage);
  TypesetHooks().activeNotebook = [nb] { return nb; };
  TypesetHooks().activeView = [] { return static_cast<oGraphPort*>(port); };
  TypesetHooks().notebookMainTheory = [m](Notebook*) { return m; };
  // From the notebook down: child 500, its equation, the left-hand sum, and that sum's first term,
  // the leaf x.
  Obj** leaf = SubObj(SubObj(SubObj(SubObj(m, 500), 0), 0), 0);
  for (auto _ : state) {
    SetLeafText(leaf, (*leaf)->flags & kFlagDrawn ? "xx" : "x");
    DeSizeObj(Metrics, leaf);
  }
  TypesetHooks().activeNotebook = nullptr;
  DisposeObj(m);
}
BENCHMARK(ResizeNotebookAfterOneLeaf)->Unit(benchmark::kMicrosecond);

// A preference change that changes sizes (the font size toggles between two sets): the notebook's
// sizes and caches are dropped as the preference change drops them, then the 1,000 statements
// are sized and drawn again.
void ResizeNotebookAfterPreferenceChange(benchmark::State& state) {
  init();
  Obj** m = NotebookOfStatements();
  static int32_t storage;
  Notebook* nb = reinterpret_cast<Notebook*>(&storage);
  TypesetHooks().activeNotebook = [nb] { return nb; };
  TypesetHooks().notebookMainTheory = [m](Notebook*) { return m; };
  const Prefs saved = prefs;
  const int32_t sizes[2][3] = {{14, 10, 9}, {18, 12, 10}};
  int32_t fonts[2][3];
  // Made before the loop so that creating fonts is not timed. Set 0 repeats the sizes init()
  // chose.
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i = 0; i < 3; ++i) fonts[k][i] = HostFont("Times", sizes[k][i], 0);
  int32_t which = 0;
  for (auto _ : state) {
    // The first pass goes to set 1, from 14, 10, 9 to 18, 12, 10, so each pass is a real change of
    // size. Only the plain and name fonts follow it.
    which = 1 - which;
    for (int32_t i = 0; i < 3; ++i) {
      prefs.fontSizes[i] = sizes[which][i];
      prefs.plainFonts[i] = prefs.nameFonts[i] = fonts[which][i];
    }
    SetUpdatePrefs(Metrics, &prefs);
    DeSizeNotebook(nb);
    SizeTree(Metrics, m, 0);
    DrawTree(Metrics, m);
  }
  // Later benchmarks use the same prefs, so the sizes and fonts from init() are put back and
  // passed on again.
  prefs = saved;
  SetUpdatePrefs(Metrics, &prefs);
  // Cleared while m still exists, because the theory hook holds a plain pointer to it.
  TypesetHooks().activeNotebook = nullptr;
  TypesetHooks().notebookMainTheory = nullptr;
  DisposeObj(m);
}
BENCHMARK(ResizeNotebookAfterPreferenceChange)->Unit(benchmark::kMillisecond);

}  // namespace

// A table of 100,000 rows with its details shown: sized (one pass over the values for the bar
// display's range), then drawn with only the rows inside the port's visible area.
void SizeAndDrawLongTable(benchmark::State& state) {
  init();
  StatementHooks().sizeTable = SizeTable;
  StatementHooks().drawTable = DrawTable;
  std::vector<double> values(100000);
  // The argument runs from 0 to 99.999, nearly sixteen periods, so the values cover almost the
  // whole range from -1 to 1.
  for (size_t i = 0; i < values.size(); ++i) values[i] = std::sin(0.001 * static_cast<double>(i));
  Obj** t = NewR1Table(0, 0.001, static_cast<int32_t>(values.size()), values.data());
  TableRec(t)->flags |= kTableDetails;
  for (auto _ : state) {
    TravObj(t, DeSizeAll, Nothing);
    SizeTree(Metrics, t, 0);
    DrawTree(Metrics, t);
  }
  DisposeObj(t);
}
BENCHMARK(SizeAndDrawLongTable)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
