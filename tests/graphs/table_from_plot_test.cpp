// New Table on curve plots: the rows sample the plot's curve at twice its cached points over its
// range, each row the curve's value there (checked against the function itself), and the table
// follows the graph one outline level deeper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/equiv.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "graph_fixture.h"
#include "graphs/curves.h"
#include "graphs/graph_records.h"
#include "graphs/table_graphs.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/table_commands.h"
#include "notebook/undo.h"
#include "numeric/tables.h"

namespace {

class TableFromPlot : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InstallTableCommands();
    // The dialog is answered OK with the variable it preselects (the settings' variable).
    NewTableDialogHook() = [this](Obj**, const char* from, const char* to, const char* count, const char*,
                                  int32_t radio) {
      asked.push_back(std::string(from) + " " + to + " " + count);
      NewTableChoice c;
      c.status = 1;
      c.radio = radio;
      for (int32_t row = 0; row < VarListSize(); ++row) {
        Obj** v = GetVarListBox(row);
        const bool same = v && TableSettings().variable && IsSameThing(v, TableSettings().variable);
        if (v) DisposeObj(v);
        if (same) c.varRow = row;
      }
      return c;
    };
  }
  void TearDown() override {
    // The settings keep the last variable for the program's run; the journal the last table.
    if (Obj** v = TableSettings().variable) DisposeObj(v);
    TableSettings() = NewTableSettings{};
    ResetUndo();
    ResetVarList();
    NewTableDialogHook() = nullptr;
    TableGraphSeam() = oTableGraphSeam{};
    GraphTest::TearDown();
  }
  // A graph over x 0..2π holding the plots.
  Obj** Graph(const std::string& plots) { return ReadGraph(GraphText("0...2*'p", "-2...2", plots)); }
  // Gives a plot a valid cache of n points.
  static void CacheOf(Obj** plot, int32_t n) {
    Obj** cache = PlotCacheHandle(plot);
    ResizeCurveCache(cache, n);
    CacheHead(cache)->validity = 0;
  }
  // The statement after the graph in the main theory.
  static Obj** After(Obj** graph) {
    const int32_t i = (*graph)->index + 1;
    return i < (*MainTheory)->count ? SubObj(MainTheory, i) : nullptr;
  }
  // Each row against f at its argument: start + i·step.
  template <class F>
  static void ExpectRows(Obj** t, F f) {
    const TableData d = *TableRec(t);
    for (int32_t i = 0; i < d.count; ++i) {
      const double x = d.start + i * d.step;
      EXPECT_NEAR(TableRow(t, i).re, f(x), 1e-14 * std::max(1.0, std::fabs(f(x)))) << "row " << i;
    }
  }
  std::vector<std::string> asked;
};

TEST_F(TableFromPlot, ACachedCurveGivesTwiceItsPointsOverItsRange) {
  Obj** graph = Graph("~L1 0 ? (x,sin(x)):(x=0.5...2.5)~p0\n0 ");
  ASSERT_NE(graph, nullptr);
  Obj** plot = Plot(graph, 0);
  CacheOf(plot, 40);
  ZeroTheSel();
  Select(SubObj(plot, 1), kWhole);  // a part of the plot selects it
  DoNewTable(Here());
  Obj** t = After(graph);
  ASSERT_TRUE(t && (*t)->type == 'N');
  EXPECT_EQ(asked, std::vector<std::string>{"0.5 2.5 80"});
  EXPECT_EQ(TableRec(t)->count, 80);
  EXPECT_EQ(TableRec(t)->start, 0.5);
  EXPECT_EQ(TableRec(t)->step, (2.5 - 0.5) / 79);
  ExpectRows(t, [](double x) { return std::sin(x); });
  EXPECT_EQ((*t)->level, (*graph)->level + 1);
}

TEST_F(TableFromPlot, AParametricCurveTabulatesItsLastElement) {
  // No valid cache: 100 rows.
  Obj** graph = Graph("~L1 0 ? (cos(x),sin(2*x)):(x=0...1)~p0\n0 ");
  ASSERT_NE(graph, nullptr);
  Obj** plot = Plot(graph, 0);
  CacheHead(PlotCacheHandle(plot))->validity = kCacheInvalid;
  ZeroTheSel();
  Select(plot, kWhole);
  DoNewTable(Here());
  Obj** t = After(graph);
  ASSERT_TRUE(t && (*t)->type == 'N');
  EXPECT_EQ(TableRec(t)->count, 100);
  EXPECT_EQ(TableRec(t)->step, 1.0 / 99);
  ExpectRows(t, [](double x) { return std::sin(2 * x); });
}

TEST_F(TableFromPlot, NothingSelectedSamplesTheNearestGraphsFirstCurve) {
  // The graph's first curve plot: the axis before it is no curve.
  Obj** graph = Graph("~X1 0 (x,0):(x=0...2*'p):(x)~p0\n0 ~L1 0 ? (x,x^2):(x=0...3)~p0\n0 ");
  ASSERT_NE(graph, nullptr);
  Obj** plot = FirstCurvePlot(graph);
  ASSERT_NE(plot, nullptr);
  CacheOf(plot, 5);
  ZeroTheSel();
  DoNewTable(Here());
  Obj** t = After(graph);
  ASSERT_TRUE(t && (*t)->type == 'N');
  EXPECT_EQ(TableRec(t)->count, 10);
  ExpectRows(t, [](double x) { return x * x; });
}

TEST_F(TableFromPlot, ARangeThatIsNoVariableRangeIsRefused) {
  Obj** graph = Graph("~L1 0 ? (x,sin(x)):(0...1)~p0\n0 ");
  ASSERT_NE(graph, nullptr);
  const int32_t before = (*MainTheory)->count;
  ZeroTheSel();
  Select(Plot(graph, 0), kWhole);
  int16_t code = oCatchError([] { DoNewTable(Here()); });
  oDropError();
  EXPECT_EQ(code, 13177);
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
