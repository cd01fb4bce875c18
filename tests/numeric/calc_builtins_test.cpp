// Built-in functions, predefined constants and factorials through the calculator.
#include <cmath>
#include <string>

#include "calc_call_data.h"
#include "calc_fixture.h"
#include "core/special_reals.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "numeric/calc_state.h"
#include "numeric/predefined_constants.h"
#include "numeric/value_stack.h"
#include "stack_text.h"

namespace {

using CalcBuiltins = CalcTest;

// Each table row runs inside oCatchError, so an expression that raises an error fails with its own
// text and the loop still reaches the rows after it. Exact rows compare type and digits as text;
// near rows compare only the number, within an absolute tolerance.
TEST_F(CalcBuiltins, CallsAndConstants) {
  for (int32_t k = 0; k < kExactCallCount; ++k) {
    const CalcCase& c = kExactCalls[k];
    std::string got;
    EXPECT_EQ(oCatchError([&] { got = Value(c.expression); }), 0) << c.expression;
    EXPECT_EQ(got, c.value) << c.expression;
  }
  for (int32_t k = 0; k < kNearCallCount; ++k) {
    const CalcNearCase& c = kNearCalls[k];
    ObjHolder e(X(c.expression));
    EXPECT_NEAR(CalcToReal(e.get()), c.value, c.tolerance) << c.expression;
  }
  EXPECT_EQ(Calc("x + sin(2)"), "x + 0.9092974268256817");
  std::string shown;
  // The fixture declares Cint with id 6, which has no constant value, so evaluating it raises
  // 13182.
  EXPECT_EQ(ValueError("Cint + 1", &shown), 13182);
  EXPECT_EQ(ValueError("sin([1, 2])"), kErrNotScalar);
  EXPECT_EQ(ValueError("max(1)", &shown), kErrNoDefinition);
  EXPECT_EQ(shown, "max(1)");
  EXPECT_EQ(ValueError("undeclared(1)", &shown), kErrNotAFunction);
}

// The expected texts pin the type as well as the value: 12! still fits a 32-bit long, while 13! =
// 6227020800 does not and comes back real.
TEST_F(CalcBuiltins, Factorials) {
  for (int32_t k = 0; k < kFactorialCount; ++k) {
    const CalcCase& c = kFactorials[k];
    std::string got;
    EXPECT_EQ(oCatchError([&] { got = Value(c.expression); }), 0) << c.expression;
    EXPECT_EQ(got, c.value) << c.expression;
  }
  EXPECT_EQ(ValueError("@![[1, 2]]"), kErrNotScalar);
}

// Graph theories with ranges as children, without the graph subsystem: a range is a node whose
// first child is the lower end and whose second the upper end.
class GraphConstants : public CalcTest {
 protected:
  // The base SetUp resets the expression hooks, so it has to run before the two stubs are
  // installed.
  void SetUp() override {
    CalcTest::SetUp();
    ExprHooks().StopMovingGraphs = [] {};
    ExprHooks().InvalidateAnimatedGraph = [](Obj**) {};
  }
  // Ranges go in from the first child index of the given kind, and the node is sized to match;
  // slots below that index are not filled here.
  Obj** Graph(uint8_t kind, std::initializer_list<const char*> ranges) {
    int32_t first = FirstSubObjType(kind);
    Obj** g = NewNary(kind, first + static_cast<int32_t>(ranges.size()));
    int32_t k = first;
    for (const char* r : ranges) SetObj(g, k++, X(r));
    return g;
  }
  std::string Constant(int32_t id) {
    StartCalc(1);
    EvIntConstant(id);
    std::string out = PopText();
    EndCalc();
    return out;
  }
};

TEST_F(GraphConstants, ReadTheEnclosingGraph) {
  ObjHolder g2(Graph('G', {"-5:5", "0:10"}));
  ObjHolder inner(NewNary('T', 1));
  // Graph constants are looked up through TheTheory, so pointing it at the graph puts the
  // calculation inside it.
  TheTheory = g2.get();
  // Half the width of -5:5 is computed and therefore real, whereas the range ends below keep the
  // long type they were written with.
  EXPECT_EQ(Constant(72), "real 5");
  EXPECT_EQ(Constant(69), "real nan");
  EXPECT_EQ(Constant(64), "long -5");
  EXPECT_EQ(Constant(67), "long 10");
  EXPECT_EQ(Value("xmax - xmin"), "long 10");

  ObjHolder g3(Graph('Z', {"0:2", "1:4", "(-1):1"}));
  TheTheory = g3.get();
  EXPECT_EQ(Constant(64), "long 0");
  // With three ranges, ids 66 and 67 move to the third one, and 70 reads the lower end of the
  // second.
  EXPECT_EQ(Constant(69), "long 0");
  EXPECT_EQ(Constant(65), "long 2");
  EXPECT_EQ(Constant(68), "long 2");
  EXPECT_EQ(Constant(70), "long 1");
  EXPECT_EQ(Constant(66), "long -1");
  // The widths are 2 and 3, and (2 + 3) / 4 = 1.25; the third range does not count.
  EXPECT_EQ(Constant(72), "real 1.25");

  // A range end without a value passes its error on.
  ObjHolder gq(Graph('G', {"q:5", "0:10"}));
  TheTheory = gq.get();
  std::string shown;
  // The error shows q, the range end that failed, not the xmin that asked for it.
  EXPECT_EQ(ValueError("xmin", &shown), kErrNoValue);
  EXPECT_EQ(shown, "q");

  TheTheory = nullptr;
  EXPECT_EQ(Constant(64), "real nan");
  // 63 and 73 lie just outside the graph ids 64 to 72. Unlike a missing graph, which gives NaN, an
  // unknown id is an error.
  for (int32_t id : {0, 6, 63, 73}) {
    EXPECT_EQ(oCatchError([&] { Constant(id); }), 13182) << id;
    oDropError();
  }
}

}  // namespace
