// New graphs from the selection: the choice of variables, the kind of an existing graph, the
// automatic ranges, the graph's declarations, plots and axes, and the graph primitives. Plots
// are checked by calculating them back at random parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "graph_fixture.h"
#include "graphs/auto_range.h"
#include "graphs/contours.h"
#include "graphs/graph_kind.h"
#include "graphs/graph_records.h"
#include "graphs/graph_var_dialog.h"
#include "graphs/graph_vars.h"
#include "graphs/limits.h"
#include "graphs/new_graph.h"
#include "graphs/relation_graphs.h"
#include "graphs/surfaces.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "commands/table_commands.h"
#include "notebook/undo.h"
#include "numeric/calculate.h"
#include "numeric/tables.h"
#include "typeset/display_metrics.h"

namespace {

std::string Names(const gnVarList& l) {
  std::string out;
  for (int32_t i = 0; i < l.count; ++i) out += (out.empty() ? "" : " ") + ShowExpr(l.at(i));
  return out;
}

// Answers the graph-variable dialog as a user would: row i takes the variable named answer[i].name
// (null: the list's blank entry, a new variable or an axis of the complex plane) and is dependent
// when answer[i].dependent is set.
struct RowAnswer {
  const char* name;
  uint8_t dependent;
};
std::vector<RowAnswer> gRowAnswers;
// Answers of later dialogs of the same command, taken in turn when a dialog has been answered.
std::vector<std::vector<RowAnswer>> gLaterAnswers;

template <int N>
void AnswerRows(void* record) {
  auto* a = static_cast<GraphVarAnswers<N>*>(record);
  for (int32_t i = 0; i < N && i < static_cast<int32_t>(gRowAnswers.size()); ++i) {
    const RowAnswer& r = gRowAnswers[static_cast<size_t>(i)];
    a->rows[i].row = 0;
    a->rows[i].chosen = r.dependent;
    if (r.name == nullptr) continue;
    ObjHolder want(ReadExpr(r.name, ExprReadOptions{true, MainTheory}));
    for (int32_t k = 0; k <= VarListSize(); ++k) {
      ObjHolder v(GetVarListBox(k));
      if (v.get() != nullptr && IsSameThing(v.get(), want.get())) a->rows[i].row = k;
    }
  }
}

int32_t AnswerGraphVars(int16_t id, void* record, Obj**) {
  switch (id) {
    case 851: AnswerRows<2>(record); break;
    case 852: AnswerRows<3>(record); break;
    case 853: AnswerRows<4>(record); break;
    case 854: AnswerRows<5>(record); break;
    case 855: AnswerRows<6>(record); break;
    default: return 2;
  }
  if (!gLaterAnswers.empty()) {
    gRowAnswers = gLaterAnswers.front();
    gLaterAnswers.erase(gLaterAnswers.begin());
  }
  return 1;
}

class NewGraphs : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InitPredefTable();
    InstallComments();
    UseEngineDefaults();
    ASSERT_EQ(Read(kDeclarations + "~V?v0 (r)~p0\n0 ~V?v0 (z)~p0\n0 ~V?f257 (cos)~p0\n0 ~V?v0 ('q)~p0\n0 "), 0);
    Compile(MainTheory);
    ZeroTheSel();
  }
  void TearDown() override {
    gnResetVars();
    ResetVarList();
    GraphWork() = NewGraphWork{};
    ZeroComment();
    FreeComments();
    FreePredefTable();
    GraphTest::TearDown();
  }
  Obj** SelectStatement(const char* text) {
    Obj** s = CompiledStatement(text);
    Select(s, kWhole);
    return s;
  }
  int16_t Run(int32_t major, int32_t minor) {
    return oCatchError([&] { DoNewGraphStuff(Here().dc(), major, minor); });
  }
  Obj** Graph() { return GetAnyGraph(MainTheory); }
  // The statements of the graph: "kind level" each.
  std::string Kinds(Obj** g) {
    std::string out;
    for (int32_t i = FirstProp(g); i < (*g)->count; ++i) {
      Obj** s = SubObj(g, i);
      out += (out.empty() ? "" : " ") + std::string(1, static_cast<char>((*s)->type)) + std::to_string((*s)->level);
    }
    return out;
  }
  Obj** Last(Obj** g, uint8_t kind) {
    Obj** found = nullptr;
    for (int32_t i = FirstProp(g); i < (*g)->count; ++i)
      if ((*SubObj(g, i))->type == kind) found = SubObj(g, i);
    return found;
  }
  static void Remove(Obj** s) {
    ZeroTheSel();
    DeleteObj((*s)->parent, (*s)->index, (*s)->index + 1);
  }
  static std::string Range(Obj** g, int32_t axis) { return ShowExpr(GraphRange(g, axis)); }
};

// ---- choosing the variables ----

TEST_F(NewGraphs, VariablesComeFromTheSelectionAndTheTemplate) {
  struct Case {
    const char* selected;  // null: nothing selected
    int32_t minor;
    const char* spaces;
    const char* indeps;
    const char* deps;
  } cases[] = {
      {"y=sin(x)", kLinear, "x y", "x", "y"},
      {nullptr, kLinear, "x y", "x", "y"},
      {"r=1+cos(\\xCF)", kPolar, "r \\xCF", "\\xCF", "r"},
      // Written the other way round: the axis order still puts x first, now dependent.
      {"x=sin(y)", kLinear, "x y", "y", "x"},
  };
  for (const Case& c : cases) {
    ZeroTheSel();
    if (c.selected) SelectStatement(c.selected);
    GraphVars().spaces.wanted = 2;
    GraphVars().indeps.wanted = GraphVars().deps.wanted = 1;
    SetGraphTemplate(c.minor, 1);
    bool ok = false;
    ASSERT_EQ(oCatchError([&] { ok = PickOutVars(Here().dc(), c.minor); }), 0) << (c.selected ? c.selected : "nothing");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Names(GraphVars().spaces), c.spaces) << (c.selected ? c.selected : "nothing");
    EXPECT_EQ(Names(GraphVars().indeps), c.indeps);
    EXPECT_EQ(Names(GraphVars().deps), c.deps);
  }
}

TEST_F(NewGraphs, RefusedSelectionsRaiseTheirErrors) {
  // A table whose expression is a plain number cannot be plotted.
  ZeroTheSel();
  Obj** t = NewR1Table(0, 1, 3, nullptr);
  SetObj(t, kTableHead, ReadExpr("2", ExprReadOptions{true, MainTheory}));
  AppendProp(t, MainTheory);
  Select(t, kWhole);
  EXPECT_EQ(oCatchError([] { PickOutVars(Here().dc(), kLinear); }), kErrTableNotPlottable);
}

TEST_F(NewGraphs, MoreThanSevenVariablesAreRefusedBeforeAnythingIsBuilt) {
  ASSERT_EQ(Read("~V?v0 (a)~p0\n0 ~V?v0 (b)~p0\n0 ~V?v0 (c)~p0\n0 ~V?v0 (d)~p0\n0 ~V?v0 (w)~p0\n0 "), 0);
  Compile(MainTheory);
  ZeroTheSel();
  // Each equation brings its left side and the new names of its right side: nine in all.
  for (const char* e : {"y=a+b", "z=c", "w=d", "r=x"}) Select(CompiledStatement(e), kWhole);
  const int32_t before = (*MainTheory)->count;
  EXPECT_EQ(Run(2, kLinear), kErrTooManyGraphVars);
  EXPECT_EQ(Graph(), nullptr);
  EXPECT_EQ((*MainTheory)->count, before);
  EXPECT_LE(GraphVars().vars.size(), 7u);
}

TEST_F(NewGraphs, DialogLabelsNameTheTemplateLetters) {
  GraphVars().spaces.wanted = 2;
  GraphVars().abstracts.wanted = 2;
  SetGraphTemplate(kParametric, 1);
  // Space rows and other rows take their own texts, with the row's letter in place of "%c".
  EXPECT_EQ(GraphVarLabelText(0), "Axis x:");
  EXPECT_EQ(GraphVarLabelText(1), "Axis y:");
  EXPECT_EQ(GraphVarLabelText(2), "Variable t:");
  EXPECT_EQ(GraphVarLabelText(3), "Variable r:");
  SetGraphTemplate(kPolar, 1);
  EXPECT_EQ(GraphVarLabelText(1), "Axis \xCF:");
}

// ---- the kind of an existing graph ----

TEST_F(NewGraphs, KindOfAGraphComesFromItsPlots) {
  const std::string decls = "~V?f128 (pol)~p0\n0 ";
  struct Case {
    const char* plots;
    int32_t major;
    int32_t minor;
  } cases[] = {
      {"~L1 0 ? (pol(r,'q)):('q=0...2)~p0\n0 ", kAddLine, kPolar},
      {"~L1 0 ? (log(x),y):(x=1...2)~p0\n0 ", kAddLine, kSemilogX},
      {"~L1 0 ? (x,log(y)):(x=1...2)~p0\n0 ", kAddLine, kSemilog},
      {"~L1 0 ? (log(x),log(y)):(x=1...2)~p0\n0 ", kAddLine, kLogLog},
      {"~L1 0 ? (x,sin(x)):(x=1...2)~p0\n0 ", kAddLine, kLinear},
      {"~X1 0 (x,0):(x=0...2):(x)~p0\n0 ", kAddLine, kLinear},
      {"~X1 0 (x,0):(x=0...2):(x)~p0\n0 ", kAddSurface, kContour},
      {"~X1 0 (x,0):(x=0...2):(x)~p0\n0 ", kAddContour, kContour},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(kDeclarations + decls + GraphText("0...1", "0...1", c.plots)), 0) << c.plots;
    Compile(MainTheory);
    GraphWork() = NewGraphWork{};
    Obj** g = GetAnyGraph(MainTheory);
    EXPECT_EQ(DeriveMinorType(g, c.major), c.minor) << c.plots;
    Remove(g);
  }
}

// ---- automatic ranges ----

TEST_F(NewGraphs, AnalyzeOneGivesTheRangeOfTheSamples) {
  struct Case {
    std::vector<double> values;
    double low, high;
  } cases[] = {
      {std::vector<double>(30, 2.0), 0, 4},
      {std::vector<double>(30, 0.0), -1, 1},
      {{}, -3, 3},
      {{0}, -3, 3},
      {{2}, 0, 2},
      {{-1000, -5, -4, 1, 2, 3}, 3 / (-1.0 / 1000 - 1.0 / 5 - 1.0 / 4), 3},
      {{-4, -5, 1, 2, 3, 1000}, -5, 3 / (1.0 / 1000 + 1.0 / 3 + 1.0 / 2)},
  };
  for (Case& c : cases) {
    double low = 0, high = 0;
    AnalyzeOne(c.values.data(), static_cast<int32_t>(c.values.size()), &low, &high);
    EXPECT_NEAR(low, c.low, 1e-12);
    EXPECT_NEAR(high, c.high, 1e-12);
  }
  // Without outliers the range is the samples' extremes.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int round = 0; round < 50; ++round) {
    std::vector<double> v(30);
    for (double& x : v) x = u(gen);
    double lo = 1e9, hi = -1e9;
    for (double x : v) lo = std::min(lo, x), hi = std::max(hi, x);
    // Keep the ends within twice their neighbours, so that no value counts as isolated.
    v[0] = lo = -60, v[1] = -59;
    v[2] = hi = 60, v[3] = 59;
    double low = 0, high = 0;
    AnalyzeOne(v.data(), 30, &low, &high);
    EXPECT_EQ(low, lo);
    EXPECT_EQ(high, hi);
  }
}

TEST_F(NewGraphs, NewDefinedRangeFollowsTheDeclaredBounds) {
  struct Case {
    const char* bound;
    double low, high;
  } cases[] = {
      {"x>=0", 0, 3}, {"x>=1", 1, 2}, {"x>=-1", -1, 0}, {"x<-2", -4, -2}, {"x<=3", 0, 3}, {nullptr, -3, 3},
  };
  for (const Case& c : cases) {
    Obj** b = c.bound ? CompiledStatement(c.bound) : nullptr;
    Compile(MainTheory);
    SetTheory(MainTheory);
    ObjHolder x(ReadExpr("x", ExprReadOptions{true, MainTheory}));
    ObjHolder r(NewDefinedRange(x.get()));
    ASSERT_EQ((*r.get())->type, ':');
    EXPECT_EQ(CalcToReal(SubObj(r.get(), 0)), c.low) << (c.bound ? c.bound : "no bound");
    EXPECT_EQ(CalcToReal(SubObj(r.get(), 1)), c.high) << (c.bound ? c.bound : "no bound");
    ResetTheory();
    if (b) Remove(b);
  }
}

// A parametric curve is called periodic over a whole turn only when it is: each such case is
// calculated at random t and t + 2 pi and must agree. Cases it cannot tell keep the default range.
TEST_F(NewGraphs, PeriodicOverAWholeTurnOnlyWhenItIs) {
  ASSERT_EQ(Read("~V?v0 (t)~p0\n0 "), 0);
  Obj** w = CompiledStatement("w=cos(2*t)+cos(t)");
  MakeDefinition(w, 1, 1);
  Compile(MainTheory);
  SetTheory(MainTheory);
  struct Case {
    const char* curve;
    bool periodic;
    const char* asCalculated;  // the curve with its names' definitions put in (null: itself)
  } cases[] = {
      {"cos(t)", true, nullptr},
      {"[cos(t), cos(t+1)]", true, nullptr},
      {"[cos(3*t+1), cos(-2*t)]", true, nullptr},
      {"1/(2+cos(t))", true, nullptr},
      {"cos(cos(t))", true, nullptr},
      {"cos(t)^2+cos(2*t)", true, nullptr},
      {"[w, cos(t)]", true, "[cos(2*t)+cos(t), cos(t)]"},
      {"[2, 3]", true, nullptr},
      {"t*cos(t)", false, nullptr},
      {"[cos(t), t]", false, nullptr},
      {"cos(t/2)", false, nullptr},
      {"cos(5/2*t)", false, nullptr},
      {"cos(t^2)", false, nullptr},
      {"[w, t]", false, nullptr},
  };
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-10, 10);
  ObjHolder t(ReadExpr("t", ExprReadOptions{true, MainTheory}));
  for (const Case& c : cases) {
    ObjHolder curve;
    ASSERT_EQ(oCatchError([&] { curve.reset(ReadExpr(c.curve, ExprReadOptions{true, MainTheory})); }), 0) << c.curve;
    EXPECT_EQ(PeriodicOverWholeTurn(curve.get(), t.get()), c.periodic) << c.curve;
    if (!c.periodic) continue;
    ObjHolder calculated(ReadExpr(c.asCalculated ? c.asCalculated : c.curve, ExprReadOptions{true, MainTheory}));
    for (int32_t k = 0; k < 5; ++k) {
      const double at = u(gen);
      auto value = [&](double v) {
        ObjHolder number(NewReal(v));
        ObjHolder e(SubstAll(DupObj(calculated.get()), t.get(), number.get()));
        if ((*e.get())->type != 'm') return std::vector<double>{CalcToReal(e.get())};
        double a = 0, b = 0;
        CalcTo2Vector(e.get(), a, b);
        return std::vector<double>{a, b};
      };
      std::vector<double> here, turn;
      ASSERT_EQ(oCatchError([&] { here = value(at), turn = value(at + 2 * M_PI); }), 0) << c.curve;
      ASSERT_EQ(here.size(), turn.size()) << c.curve;
      for (size_t i = 0; i < here.size(); ++i) EXPECT_NEAR(here[i], turn[i], 1e-9) << c.curve << " at " << at;
    }
  }
  ResetTheory();
}

// ---- new graphs ----

TEST_F(NewGraphs, LinearGraphOfAnEquationPlotsTheEquation) {
  Obj** eq = SelectStatement("y=sin(x)");
  ASSERT_EQ(Run(2, kLinear), 0) << loggedInfo();
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  // One level below the equation, right after it.
  EXPECT_EQ((*g)->index, (*eq)->index + 1);
  EXPECT_EQ((*g)->level, (*eq)->level + 1);
  // The collapsed header over the window declarations (the last inserted first) and the axes,
  // then the curve.
  EXPECT_EQ(Kinds(g), "Q0 R1 R1 X1 X1 V1 V1 V1 V1 L0");
  EXPECT_TRUE((*SubObj(g, FirstProp(g)))->flags & kFlagCollapsed);
  Obj** curve = Last(g, 'L');
  // The curve of (x, y) over the window, and the ranges from the samples: x over the whole
  // window, y the extremes of sin rounded to 0.05.
  const std::string text = WriteTheory();
  EXPECT_NE(text.find("~L1 0 ? (x,y):(x=xmin...xmax)"), std::string::npos) << text;
  EXPECT_NE(text.find("(-3...3):(-1...1)"), std::string::npos) << text;
  EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? 0 : alerts[0]);
  // Points of the curve lie on the equation at random parameters.
  SetLimits(Metrics, g);
  SetTheory(g);
  Obj** x = SubObj(SubObj(curve, 2), 0);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 20; ++k) {
    const double t = u(gen);
    SetTempValue(x, t);
    double px = 0, py = 0;
    CalcTo2Vector(SubObj(curve, 1), px, py);
    EXPECT_NEAR(px, t, 1e-12);
    EXPECT_NEAR(py, std::sin(t), 1e-12);
  }
  ResetTempValue(x);
  ResetTheory();
  // Undo takes the graph away.
  DoUndo();
  EXPECT_EQ(Graph(), nullptr);
}

TEST_F(NewGraphs, PlotsAndFramesOfTheCurveKinds) {
  struct Case {
    const char* selected;
    int32_t minor;
    const char* curve;  // as the notebook file writes it
    int32_t frameRight;
    const char* grid;  // a grid of the kind (up to the file's line break): logarithmic, polar
  } cases[] = {
      {"y=sin(x)", kSemilog, "(x,log(y)):(x=xmin...xmax)", 352, "(x,log(y)):(x=xmin...xmax):(log(y)="},
      {"y=sin(x)", kSemilogX, "(log(x),y):(x=10^xmin...10^xmax)", 352,
       "(log(x),y):(y=ymin...ymax):(log(x)="},
      {"r=1+cos(\\xCF)", kPolar, "(polar(r,'q)):('q=0...2*'p)", 208, "(polar(r,'q)):('q=0...2*'p):(r=0..."},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(kDeclarations + "~V?f128 (polar)~p0\n0 "), 0);
    Compile(MainTheory);
    ZeroTheSel();
    // Each case's equation goes with its graph: one left behind would define y for the next.
    Obj** eq = SelectStatement(c.selected);
    ASSERT_EQ(Run(2, c.minor), 0) << c.selected << loggedInfo();
    Obj** g = Graph();
    ASSERT_NE(g, nullptr);
    const std::string text = WriteTheory();
    EXPECT_NE(text.find("~L1 0 ? " + std::string(c.curve)), std::string::npos) << text;
    EXPECT_NE(text.find("~R8405120 1 " + std::string(c.grid)), std::string::npos) << text;
    EXPECT_EQ(GraphRec(g)->frame.right, c.frameRight);
    Remove(g);
    Remove(eq);
  }
}

// Surfaces, contours and fields of each kind family on a graph whose variables were chosen: the
// records as the file writes them, their popups, and points of their loci calculated at random
// (x, y) against the defining equation by plain arithmetic.
TEST_F(NewGraphs, SurfacesContoursAndFieldsOfTheKinds) {
  struct Case {
    int32_t code;  // the primitive graph the plots go into
    const char* equation;
    int32_t minor;
    uint8_t kind;
    const char* record;  // as the notebook file writes it
    int32_t z;  // the locus: 0 (x, y), 1 (x, y, the equation), 2 (x, y, the floor), 3 (x, y) with a field
  } cases[] = {
      {0x7701, "D=x*y", kDensity, 'D', "(x,y):(x=xmin...xmax):(y=ymin...ymax):(D)", 0},
      {0x7701, "D=x*y", kContour, 'O', "(x,y):(x=xmin...xmax):(y=ymin...ymax):(D)", 0},
      {0x7701, "D=x*y", kZeroContour, 'O', "(x,y):(x=xmin...xmax):(y=ymin...ymax):(D)", 0},
      {0x7701, "D=[-y, x]", kField, 'F', "(x,y):(D):((x=xmin...xmax)*(y=ymin...ymax))", 3},
      {0x7702, "z=x*y", kIlluminated, 'D', "(x,y,z):(x=xmin...xmax):(y=ymin...ymax):(z=zmin...zmax)", 1},
      {0x7702, "z=x*y", kColor, 'D', "(x,y,z):(x=xmin...xmax):(y=ymin...ymax):(z=zmin...zmax)", 1},
      {0x7702, "z=x*y", kIlluminated, 'O', "(x,y,zmin):(x=xmin...xmax):(y=ymin...ymax):(z)", 2},
  };
  ASSERT_EQ(Read("~V?v0 (D)~p0\n0 "), 0);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-3, 3);
  for (const Case& c : cases) {
    ZeroTheSel();
    Obj** eq = CompiledStatement(c.equation);
    MakeDefinition(eq, 1, 1);
    ZeroTheSel();
    ASSERT_EQ(oCatchError([&] { DoInsertGraphPrimitive(Here().dc(), c.code); }), 0) << loggedInfo();
    Obj** g = Graph();
    ASSERT_NE(g, nullptr);
    // The primitive chose x, y (and z) as the axes; the plots run over x and y.
    GraphVarState& v = GraphVars();
    gnAddToList(&v.indeps, v.spaces.at(0));
    gnAddToList(&v.indeps, v.spaces.at(1));
    ObjHolder dep(ReadExpr(c.code == 0x7701 ? "D" : "z", ExprReadOptions{true, MainTheory}));
    gnAddToList(&v.deps, dep.get());
    GraphWork().TheNewGraph = g;
    SetTheory(g);
    if (c.kind == 'D') SpecialSurfacePlots(c.minor);
    else if (c.kind == 'O') SpecialContourPlots(c.minor);
    else SpecialFieldPlots(c.minor);
    ResetTheory();
    Compile(g);
    Obj** plot = SubObj(g, (*g)->count - 1);
    ASSERT_EQ((*plot)->type, c.kind) << c.minor;
    // The file breaks long lines with "~", a line break and a space.
    std::string text = WriteTheory();
    for (size_t at; (at = text.find("~\n ")) != std::string::npos;) text.erase(at, 3);
    EXPECT_NE(text.find(c.record), std::string::npos) << c.minor << "\n" << text;
    if (c.kind == 'D') {
      const SurfaceData* d = SurfaceRec(plot);
      // Flat maps are shaded plainly from black to white; a Color surface takes a colour map.
      const int32_t colouring = c.minor == kDensity ? 2 : c.minor == kColor ? 3 : 1;
      EXPECT_EQ(d->colouring.itemCode & 0xFF, colouring) << c.minor;
      if (c.minor == kDensity) {
        EXPECT_EQ(oPackColor2(&d->colour1), 0u);
        EXPECT_EQ(oPackColor2(&d->colour2), 0xFFFFFFu);
      }
    } else if (c.kind == 'O') {
      const ContourData* d = ContourRec(plot);
      EXPECT_EQ(d->levels.itemCode & 0xFF, c.minor == kZeroContour ? 1 : 4) << c.minor;
      if (c.minor != kIlluminated) {
        EXPECT_EQ(oPackColor2(&d->colour), 0u);
      }
    }
    SetLimits(Metrics, g);
    SetTheory(g);
    // A field's ranges are one product.
    Obj** x = SubObj(c.kind == 'F' ? SubObj(SubObj(plot, 3), 0) : SubObj(plot, 2), 0);
    Obj** y = SubObj(c.kind == 'F' ? SubObj(SubObj(plot, 3), 1) : SubObj(plot, 3), 0);
    for (int k = 0; k < 10; ++k) {
      const double a = u(gen), b = u(gen);
      SetTempValue(x, a);
      SetTempValue(y, b);
      double px = 0, py = 0, pz = 0;
      if (c.z == 0 || c.z == 3) ASSERT_EQ(oCatchError([&] { CalcTo2Vector(SubObj(plot, 1), px, py); }), 0) << c.minor;
      else CalcTo3Vector(SubObj(plot, 1), px, py, pz);
      EXPECT_NEAR(px, a, 1e-12);
      EXPECT_NEAR(py, b, 1e-12);
      if (c.z == 1) {
        EXPECT_NEAR(pz, a * b, 1e-12);
      } else if (c.z == 3) {
        // The field's arrow there is (-y, x).
        double fx = 0, fy = 0;
        ASSERT_EQ(oCatchError([&] { CalcTo2Vector(SubObj(plot, 2), fx, fy); }), 0);
        EXPECT_NEAR(fx, -b, 1e-12);
        EXPECT_NEAR(fy, a, 1e-12);
      } else {
        // The floor of the box; the colouring or level function is the equation's right side.
        if (c.z == 2) {
          EXPECT_NEAR(pz, -3, 1e-12);
        }
        EXPECT_NEAR(CalcToReal(SubObj(plot, 4)), a * b, 1e-12) << c.minor;
      }
      ResetTempValue(y);
      ResetTempValue(x);
    }
    ResetTheory();
    Remove(g);
    Remove(eq);
    gnResetVars();
  }
}

// Scatter plots of a matrix's rows and of a table's rows: every index value of the plot's range
// is calculated back and must give the row it stands for (a table of h(a) through the case that
// defines a by the index). A log kind takes the logarithm of y; a 3-D kind takes the third column.
TEST_F(NewGraphs, ScatterPointsSitWhereTheDataSay) {
  // rows(M) is calculated as the program does, by the calculator's list built-ins, and tables by
  // their interpolation.
  InstallCalcOperators();
  InstallTableCommands();
  ASSERT_EQ(Read(kDeclarations + "~V?m0 (M)~p0\n0 ~V?f0 (g)~p0\n0 ~V?v0 (a)~p0\n0 ~V?v0 (h)~p0\n0 ~V?f144 (rows)~p0\n0 ~V?v0 (k)~p0\n0 "), 0);
  Compile(MainTheory);
  const std::vector<std::vector<double>> matrix = {{1, 2}, {2, 3}, {3, 1}, {-1, 4}};
  const std::vector<std::vector<double>> matrix3 = {{1, 2, 3}, {4, 5, -6}};
  std::vector<double> values(11);
  for (int i = 0; i < 11; ++i) values[static_cast<size_t>(i)] = std::sin(0.5 * i) * 3;
  struct Case {
    const char* data;  // an equation, or "table" (a head g) / "table-call" (a head h(a))
    int32_t minor;
    int32_t first;  // the range's ends
    int32_t last;
  } cases[] = {
      {"M=[1, 2; 2, 3; 3, 1; -1, 4]", kScatter, 1, 4},
      {"M=[1, 2; 2, 3; 3, 1; -1, 4]", kScatSemilog, 1, 4},
      {"M=[1, 2, 3; 4, 5, -6]", kScatThreeD, 1, 2},
      {"table", kScatter, 0, 10},
      {"table-call", kScatter, 0, 10},
  };
  for (const Case& c : cases) {
    ZeroTheSel();
    const std::string data = c.data;
    Obj** source = nullptr;
    if (data.rfind("table", 0) == 0) {
      source = NewR1Table(data == "table" ? 0 : 1, data == "table" ? 0.5 : 0.25, 11, values.data());
      // A head g names a function; a head h(a) a variable that depends on a.
      SetObj(source, kTableHead, ReadExpr(data == "table" ? "g" : "h(a)", ExprReadOptions{true, MainTheory}));
      AppendProp(source, MainTheory);
      Compile(MainTheory);
      MakeDefinition(source, 1, 1);
    } else {
      // The command makes a selected equation a definition before it builds the plots.
      source = CompiledStatement(c.data);
      MakeDefinition(source, 1, 1);
    }
    ASSERT_EQ(oCatchError([&] { DoInsertGraphPrimitive(Here().dc(), Is3DMinor(c.minor) ? 0x7702 : 0x7701); }), 0) << loggedInfo();
    Obj** g = Graph();
    ASSERT_NE(g, nullptr);
    GraphVarState& v = GraphVars();
    if (source != nullptr && (*source)->type == 'N') v.table = source;
    else v.equation = SubObj(source, 0);
    GraphWork().TheNewGraph = g;
    SetTheory(g);
    ASSERT_EQ(oCatchError([&] { SpecialScatterPlots(Metrics, c.minor, kAddScatter); }), 0) << c.data << loggedInfo();
    ResetTheory();
    Compile(g);
    Obj** plot = SubObj(g, (*g)->count - 1);
    Obj** theory = g;
    if ((*plot)->type == 'T') {
      // The table of h(a) defines a by the index in a case of its own, then the points.
      EXPECT_EQ(data, "table-call");
      theory = plot;
      ASSERT_EQ(ShowExpr(SubObj(SubObj(theory, FirstProp(theory)), 0)).substr(0, 4), "a = ");
      plot = SubObj(theory, (*theory)->count - 1);
    }
    ASSERT_EQ((*plot)->type, 'S') << c.data;
    Obj** range = SubObj(plot, 2);
    SetLimits(Metrics, g);
    SetTheory(theory);
    double first = 0, last = 0;
    ASSERT_EQ(oCatchError([&] {
                first = CalcToReal(SubObj(SubObj(range, 1), 0));
                last = CalcToReal(SubObj(SubObj(range, 1), 1));
              }),
              0)
        << c.data << loggedInfo();
    EXPECT_EQ(first, c.first) << c.data;
    EXPECT_EQ(last, c.last) << c.data;
    Obj** k = SubObj(range, 0);
    for (int32_t n = c.first; n <= c.last; ++n) {
      SetTempValue(k, n);
      double px = 0, py = 0, pz = 0;
      if (Is3DMinor(c.minor)) {
        ASSERT_EQ(oCatchError([&] { CalcTo3Vector(SubObj(plot, 1), px, py, pz); }), 0) << c.data;
        const std::vector<double>& row = matrix3[static_cast<size_t>(n - 1)];
        EXPECT_EQ(px, row[0]);
        EXPECT_EQ(py, row[1]);
        EXPECT_EQ(pz, row[2]);
      } else {
        ASSERT_EQ(oCatchError([&] { CalcTo2Vector(SubObj(plot, 1), px, py); }), 0) << c.data << " " << n;
        double x = 0, y = 0;
        if (data == "table") x = 0.5 * n, y = values[static_cast<size_t>(n)];
        else if (data == "table-call") x = 1 + 0.25 * n, y = values[static_cast<size_t>(n)];
        else x = matrix[static_cast<size_t>(n - 1)][0], y = matrix[static_cast<size_t>(n - 1)][1];
        EXPECT_NEAR(px, x, 1e-12) << c.data << " " << n;
        EXPECT_NEAR(py, c.minor == kScatSemilog ? std::log10(y) : y, 1e-12) << c.data << " " << n;
      }
    }
    ResetTempValue(k);
    ResetTheory();
    Remove(g);
    Remove(source);
    gnResetVars();
  }
}

// A scatter plot needs points: without a matrix equation or a table a new scatter graph is taken
// out of the notebook again and 13381 raised; added to a graph, the graph is left as it was.
TEST_F(NewGraphs, ScatterWithoutDataIsRefusedAndLeavesNothing) {
  DialogSeams().RunDialogShowing = [](int16_t, void*, Obj**) -> int32_t { return 1; };
  SelectStatement("x<1");
  const int32_t before = (*MainTheory)->count;
  EXPECT_EQ(Run(2, kScatter), kErrNoScatterPoints);
  oDropError();
  EXPECT_EQ(Graph(), nullptr);
  EXPECT_EQ((*MainTheory)->count, before);
  ZeroTheSel();
  ASSERT_EQ(oCatchError([] { DoInsertGraphPrimitive(Here().dc(), 0x7701); }), 0);
  Obj** g = Graph();
  const int32_t statements = (*g)->count;
  EXPECT_EQ(Run(kAddScatter, 0), kErrNoScatterPoints);
  oDropError();
  EXPECT_EQ((*g)->count, statements);
  DialogSeams().RunDialogShowing = nullptr;
}

// An implicit graph of x^2 + y^2 = 4: the graph defines f_0 = x^2 + y^2 - 4 as a conclusion of
// the equation and draws its zero level over the window; f_0 calculated back at random points is
// the equation's lhs - rhs. A second implicit plot added to the graph gets a function of its own.
TEST_F(NewGraphs, ImplicitGraphDrawsTheZeroLevelOfItsFunction) {
  DialogSeams().RunDialogShowing = AnswerGraphVars;
  gRowAnswers = {{"x", 0}, {"y", 0}};
  Obj** eq = SelectStatement("x^2+y^2=4");
  ASSERT_EQ(Run(2, kImplicit), 0) << loggedInfo();
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  std::string text = WriteTheory();
  for (size_t at; (at = text.find("~\n ")) != std::string::npos;) text.erase(at, 3);
  EXPECT_NE(text.find("~V?v0 (f)"), std::string::npos) << text;
  EXPECT_NE(text.find("(f_0=x^2+y^2-4)"), std::string::npos) << text;
  EXPECT_NE(text.find("(x,y):(x=xmin...xmax):(y=ymin...ymax):(f_0)"), std::string::npos) << text;
  // The equation itself stays an assumption, not a definition.
  EXPECT_FALSE(EqFlags(eq) & kEquationDefinition);
  Obj** plot = Last(g, 'O');
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(ContourRec(plot)->levels.itemCode & 0xFF, 1);
  // The function is the conclusion's definition: a conclusion of the equation, marked so.
  Obj** fk = nullptr;
  for (int32_t i = FirstProp(g); i < (*g)->count; ++i)
    if ((*SubObj(g, i))->type == 'C') fk = SubObj(g, i);
  ASSERT_NE(fk, nullptr);
  EXPECT_TRUE(EqFlags(fk) & kEquationDefinition);
  EXPECT_TRUE(DependsOn(fk, eq));
  SetLimits(Metrics, g);
  SetTheory(g);
  Obj** x = SubObj(SubObj(plot, 2), 0);
  Obj** y = SubObj(SubObj(plot, 3), 0);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 10; ++k) {
    const double a = u(gen), b = u(gen);
    SetTempValue(x, a);
    SetTempValue(y, b);
    EXPECT_NEAR(CalcToReal(SubObj(plot, 4)), a * a + b * b - 4, 1e-12);
    ResetTempValue(y);
    ResetTempValue(x);
  }
  ResetTheory();
  // Add Implicit with another equation: f_k of its own, the first one untouched.
  ZeroTheSel();
  SelectStatement("y=x^3");
  ASSERT_EQ(Run(kAddImplicit, 0), 0) << loggedInfo();
  text = WriteTheory();
  for (size_t at; (at = text.find("~\n ")) != std::string::npos;) text.erase(at, 3);
  EXPECT_NE(text.find("(f_0=x^2+y^2-4)"), std::string::npos) << text;
  EXPECT_NE(text.find("-x^3)"), std::string::npos) << text;
  int32_t contours = 0;
  for (int32_t i = FirstProp(g); i < (*g)->count; ++i) contours += (*SubObj(g, i))->type == 'O';
  EXPECT_EQ(contours, 2);
  EXPECT_NE(ShowExpr(SubObj(Last(g, 'O'), 4)), "f_0");
  DialogSeams().RunDialogShowing = nullptr;
}

// Without an equation an implicit graph is refused: before anything is built, or, with the blank
// graph switch on (no variables are chosen), after the graph went in, which the refusal takes out.
TEST_F(NewGraphs, ImplicitGraphNeedsAnEquation) {
  SelectStatement("x<y");
  EXPECT_EQ(Run(2, kImplicit), kErrNoImplicitEquation);
  EXPECT_EQ(Graph(), nullptr);
  EXPECT_EQ(Run(kAddImplicit, 0), kErrNoGraphToAddTo);
  WorkingPrefs()->graphMenuSwitch = 1;
  EXPECT_EQ(Run(2, kImplicit), kErrNoImplicitEquation);
  WorkingPrefs()->graphMenuSwitch = 0;
  EXPECT_EQ(Graph(), nullptr);
}

// A complex-function surface of y = x^2: the graph defines x = Re + Im*i over its two axes,
// draws |y| over them and colours by y. At random points of the plane the surface's height is
// |(Re + Im i)^2| = Re^2 + Im^2 and its colouring y the complex square.
TEST_F(NewGraphs, ComplexSurfaceIsTheModulusOverThePlane) {
  DialogSeams().RunDialogShowing = AnswerGraphVars;
  gRowAnswers = {{nullptr, 0}, {nullptr, 0}, {"y", 1}, {"x", 1}};
  SelectStatement("y=x^2");
  ASSERT_EQ(Run(2, kComplex), 0) << loggedInfo();
  DialogSeams().RunDialogShowing = nullptr;
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  std::string text = WriteTheory();
  for (size_t at; (at = text.find("~\n ")) != std::string::npos;) text.erase(at, 3);
  EXPECT_NE(text.find("(x=Re+Im*i)"), std::string::npos) << text;
  EXPECT_NE(text.find("(Re=xmin...xmax):(Im=ymin...ymax):(y)"), std::string::npos) << text;
  // The axes of the plane are the graph's own names: the notebook does not declare them.
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i) {
    Obj** st = SubObj(MainTheory, i);
    if ((*st)->type == 'V') {
      EXPECT_NE(ShowExpr(SubObj(st, 0)), "Re");
    }
  }
  Obj** plot = Last(g, 'D');
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(SurfaceRec(plot)->colouring.itemCode & 0xFF, 5);
  SetLimits(Metrics, g);
  SetTheory(g);
  Obj** re = SubObj(SubObj(plot, 2), 0);
  Obj** im = SubObj(SubObj(plot, 3), 0);
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 10; ++k) {
    const double a = u(gen), b = u(gen);
    SetTempValue(re, a);
    SetTempValue(im, b);
    double px = 0, py = 0, pz = 0;
    ASSERT_EQ(oCatchError([&] { CalcTo3Vector(SubObj(plot, 1), px, py, pz); }), 0) << loggedInfo();
    EXPECT_NEAR(px, a, 1e-12);
    EXPECT_NEAR(py, b, 1e-12);
    EXPECT_NEAR(pz, a * a + b * b, 1e-9);
    cx w{};
    ASSERT_EQ(oCatchError([&] { w = CalcToComplex(SubObj(plot, 4)); }), 0);
    EXPECT_NEAR(w.re, a * a - b * b, 1e-9);
    EXPECT_NEAR(w.im, 2 * a * b, 1e-9);
    ResetTempValue(im);
    ResetTempValue(re);
  }
  ResetTheory();
}

// The solution-points operation on a selected pair (sin x, cos x): the pair is split into
// y_1 = sin x and y_2 = cos x, a Linear graph is made of the first, and the second's curve is
// added to it (the graph-variable dialog answered y_1, then y_2, over x).
TEST_F(NewGraphs, SolutionPointsGraphBothComponentsOfAPair) {
  DialogSeams().RunDialogShowing = AnswerGraphVars;
  gRowAnswers = {{"x", 0}, {"y_1", 1}};
  gLaterAnswers = {{{"x", 0}, {"y_2", 1}}};
  Obj** statement = CompiledStatement("r=[sin(x), cos(x)]");
  Select(PartAt(statement, {1}), kWhole);
  ASSERT_EQ(oCatchError([] { DoGraphSolutionPoints(Here().dc()); }), 0) << loggedInfo();
  DialogSeams().RunDialogShowing = nullptr;
  gLaterAnswers.clear();
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  std::string text = WriteTheory();
  for (size_t at; (at = text.find("~\n ")) != std::string::npos;) text.erase(at, 3);
  EXPECT_NE(text.find("(y_1=sin(x))"), std::string::npos) << text;
  EXPECT_NE(text.find("(y_2=cos(x))"), std::string::npos) << text;
  EXPECT_NE(text.find("~L1 0 ? (x,y_1):(x=xmin...xmax)"), std::string::npos) << text;
  EXPECT_NE(text.find("? (x,y_2):(x=xmin...xmax)"), std::string::npos) << text;
}

TEST_F(NewGraphs, BlankGraphSwitchGivesPlaceholdersAndNoPlots) {
  WorkingPrefs()->graphMenuSwitch = 1;
  SelectStatement("y=sin(x)");
  ASSERT_EQ(Run(2, kLinear), 0) << loggedInfo();
  WorkingPrefs()->graphMenuSwitch = 0;
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Kinds(g), "Q0 V1 V1 V1 V1");
  EXPECT_EQ(Range(g, 0), "?");
  EXPECT_EQ(Range(g, 1), "?");
}

TEST_F(NewGraphs, AddingCurvesNeedsAGraph) {
  Obj** eq = SelectStatement("y=sin(x)");
  EXPECT_EQ(Run(3, 0), kErrNoGraphToAddTo);
  // The refused command leaves the notebook as it was: the equation is not made a definition.
  EXPECT_EQ(Graph(), nullptr);
  EXPECT_NE(WriteTheory().find("~A(y=sin(x))~p0"), std::string::npos) << WriteTheory();
  EXPECT_EQ(WriteTheory().find("~d"), std::string::npos) << WriteTheory();
  (void)eq;
}

TEST_F(NewGraphs, SimpleFunctionBecomesARuleOverAWildcard) {
  ASSERT_EQ(Read("~V?f0 (f)~p0\n0 "), 0);
  Compile(MainTheory);
  // Not a function of its right side's variable: nothing happens.
  Obj** other = SelectStatement("f(y)=x^2+1");
  const int32_t before = (*MainTheory)->count;
  DoGraphSimpleFunction();
  EXPECT_EQ((*MainTheory)->count, before);
  ZeroTheSel();
  Obj** eq = SelectStatement("f(x)=x^2+1");
  DoGraphSimpleFunction();
  ASSERT_EQ((*MainTheory)->count, before + 2);
  Obj** c = SubObj(MainTheory, (*eq)->index + 1);
  EXPECT_EQ((*c)->type, 'C');
  EXPECT_EQ((*c)->level, (*eq)->level + 1);
  EXPECT_EQ(ShowExpr(SubObj(c, 0)), "f(`x) = `x^2 + 1");
  EXPECT_EQ(WorkingSel()[0].obj, c);
  (void)other;
}

// ---- graph primitives ----

TEST_F(NewGraphs, PrimitivesInsertEmptyGraphsAndPlots) {
  // A 2-D graph with nothing selected ends the main theory at level 0, with axes and no curve.
  ASSERT_EQ(oCatchError([] { DoInsertGraphPrimitive(Here().dc(), 0x7701); }), 0) << loggedInfo();
  Obj** g = Graph();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ((*g)->index, (*MainTheory)->count - 1);
  EXPECT_EQ((*g)->level, 0);
  EXPECT_EQ(Kinds(g), "Q0 R1 R1 X1 X1 V1 V1 V1 V1");
  EXPECT_NE(WriteTheory().find("(-3...3):(-3...3)"), std::string::npos);
  // A curve with a statement of the graph selected goes at the graph's end.
  Select(SubObj(g, FirstProp(g) + 1), kWhole);
  ASSERT_EQ(oCatchError([] { DoInsertGraphPrimitive(Here().dc(), 0x7703); }), 0);
  EXPECT_EQ(Kinds(g), "Q0 R1 R1 X1 X1 V1 V1 V1 V1 L0");
  EXPECT_EQ(ShowExpr(SubObj(Last(g, 'L'), 1)), "?");
  // Outside a graph an axis goes after the selected statement at its level.
  ZeroTheSel();
  Obj** a = SelectStatement("y=2");
  (*a)->level = 2;
  ASSERT_EQ(oCatchError([] { DoInsertGraphPrimitive(Here().dc(), 0x7709); }), 0);
  Obj** axis = SubObj(MainTheory, (*a)->index + 1);
  EXPECT_EQ((*axis)->type, 'X');
  EXPECT_EQ((*axis)->level, 2);
  DoUndo();
  EXPECT_NE((*SubObj(MainTheory, (*MainTheory)->count - 1))->type, 'X');
  // Codes without a row change nothing.
  const int32_t before = (*MainTheory)->count;
  for (int32_t code : {0x7700, 0x770B})
    EXPECT_EQ(oCatchError([&] { DoInsertGraphPrimitive(Here().dc(), code); }), 0);
  EXPECT_EQ((*MainTheory)->count, before);
  // An empty surface and an empty contour plot inside the graph: four placeholders each.
  Select(SubObj(g, FirstProp(g) + 1), kWhole);
  for (int32_t code : {0x7704, 0x7706}) {
    ASSERT_EQ(oCatchError([&] { DoInsertGraphPrimitive(Here().dc(), code); }), 0);
    Obj** plot = SubObj(g, (*g)->count - 1);
    EXPECT_EQ((*plot)->type, code == 0x7704 ? 'D' : 'O');
    for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(ShowExpr(SubObj(plot, i)), "?");
  }
}

}  // namespace
