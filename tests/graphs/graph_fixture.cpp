/*
 * Builds notebook text for a graph, reads it into the main theory and hands back the compiled
 * graph, on top of the base fixture, which is set up first and torn down last.
 */
#include "graph_fixture.h"


#include "algebra/knowledge.h"
#include "commands/pref_commands.h"
#include "commands/substitute_commands.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "notebook/drag_manipulate.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/pixmap_cache.h"
#include "typeset/display_metrics.h"

void GraphTest::SetUp() {
  FileTest::SetUp();
  InstallGraphs();
  // The commands the graphs' own commands run through the registry.
  InstallPrefCommands();
  InstallSubstituteCommands();
  Metrics.tWhere = oZone{};
}

void GraphTest::TearDown() {
  DropHandlers()[kDropSubstitute] = nullptr;
  FlushPixCaches();
  FileTest::TearDown();
}

Obj** GraphTest::ReadGraph(const std::string& text) {
  // These checks do not stop the test, so the result can be null and callers must test it.
  EXPECT_EQ(Read(kDeclarations + text), 0) << text << loggedInfo();
  Obj** g = GetAnyGraph(MainTheory);
  EXPECT_NE(g, nullptr) << text;
  Compile(MainTheory);
  Metrics.tWhere = oZone{};
  return g;
}

std::string GraphTest::GraphText(const std::string& x, const std::string& y, const std::string& plots,
                                 const std::string& frame, const std::string& settings) {
  // The plots bring their own ~p0 endings; the closing ~t~p0 follows even when there are none.
  return "~G" + frame + "\n" + settings + "\n(" + x + "):(" + y + "):(?=0...2*'p):('p/5):(10)" + plots + "~t~p0\n0 ";
}

const std::string GraphTest::kDeclarations = "~V?v0 (x)~p0\n0 ~V?v0 (y)~p0\n0 ~V?c1 ('p)~p0\n0 ~V?f256 (sin)~p0\n0 ~V?f32 (log)~p0\n0 ";

// Counts every statement from 0, so after six declarations the first plot is 6.
Obj** GraphTest::Plot(Obj** graph, int32_t n) { return SubObj(graph, FirstProp(graph) + n); }
