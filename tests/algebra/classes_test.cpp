// Algebraic classes, commutation, and the variable of integration.
#include "algebra/classes.h"

#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra_fixture.h"

namespace {

using ClassTest = AlgebraTest;

TEST_F(ClassTest, ClassOfExpressions) {
  struct {
    const char* e;
    int cls;
  } cases[] = {
      {"2", 1},  {"2.5", 1}, {"?", 1}, {"pi", 1}, {"k", 1}, {"x", 2}, {"A", 3}, {"[1, x]", 3},
      {"@p[x | 100]", 4}, {"f", 5}, {"x + A", 3}, {"@|[A]", 2}, {"@d[A, M]", 2}, {"@c[x, y]", 3},
      {"f(x)", 2},  // a call has its argument's class
      {"f([1, x])", 2}, {"f([A; x])", 3}, {"@:[1, 2]", 4}, {"`a", 1}, {"`p", 4}, {"`t", 2},
      {"x*@p[x | 100]", 4},   // an operator last applies to the product
      {"@p[x | 100]*x", 2},   // the same factors with x last
      {"f*x", 2}, {"x*f", 5}, {"x_A", 3}, {"x_[1, y]", 2},
  };
  for (const auto& c : cases) {
    ObjHolder e(X(c.e));
    EXPECT_EQ(GetClass(e.get()), c.cls) << c.e;
  }
}

TEST_F(ClassTest, ClassOfBindingOperators) {
  ObjHolder x(X("x")), zero(X("0")), one(X("1")), xx(X("x")), xy(X("x*y"));
  EXPECT_EQ(cmEnclosing(xx.get(), x.get(), zero.get(), one.get()), 1);
  EXPECT_EQ(cmEnclosing(xy.get(), x.get(), nullptr, nullptr), 2);
  struct {
    const char* e;
    int cls;
  } cases[] = {
      {"@j[x*d*x, 0, 1]", 1},        // definite integral of x dx
      {"@j[x*y*d*x]", 2},            // indefinite: the bound is the variable itself
      {"@)[x^2, x = 3]", 1},         // evaluated at a point
      {"@)[x*A, x = 3]", 3},
      {"@l[x, 0, sin(x)/x | 0]", 1}, // limit of an expression in x as x approaches 0
      {"@x[x, x, 1, 5]", 1},         // product over a range with a bound
  };
  for (const auto& c : cases) {
    ObjHolder e(X(c.e));
    EXPECT_EQ(GetClass(e.get()), c.cls) << c.e;
  }
}

TEST_F(ClassTest, SymbolsAreBoundFirst) {
  ObjHolder u(X("undeclared")), m(NewSym("A"));
  EXPECT_EQ(GetClass(u.get()), 4);
  EXPECT_EQ(GetClass(m.get()), 3);
  EXPECT_EQ((*m.get())->type, 'v');
}

TEST_F(ClassTest, VariablesCommuteWhenIndependent) {
  ObjHolder x(X("x")), y(X("y")), indep(X("@I[x]"));
  static Obj** statement;
  statement = indep.get();
  EXPECT_TRUE(CommutesWith(x.get(), y.get()));  // classes 2 + 2
  ObjHolder a(X("A")), m(X("M"));
  EXPECT_FALSE(CommutesWith(a.get(), m.get()));
  TheoryHooks().KnowledgeIndep = [](void*) { return statement; };  // both named in one 'I'
  EXPECT_TRUE(CommutesWith(a.get(), m.get()));
}

TEST_F(ClassTest, Commutation) {
  AlgebraHooks().IsConstant = [](Obj** e, Obj** var) {
    ObjHolder v(DupObj(var));
    return !Equivalent(e, v.get());
  };
  struct {
    const char* a;
    const char* b;
    bool commute;
  } cases[] = {
      {"2", "[1, x]", true},
      {"2", "f", false},
      {"undeclared", "y", false},
      {"A", "[1, 2]", false},
      {"A", "A", true},           // equal things commute
      {"@p[x | 100]", "y", true},  // the operator's variable is not in y
      {"@p[x | 100]", "x", false},
      {"@p[x | 100]", "@p[y | 100]", true},
      {"f", "f", true},
      {"f(A)", "M", false},
      {"f(x)", "M", true},
  };
  for (const auto& c : cases) {
    ObjHolder a(X(c.a)), b(X(c.b));
    EXPECT_EQ(CommutesWith(a.get(), b.get()), c.commute) << c.a << " with " << c.b;
  }
}

TEST_F(ClassTest, VariableOfIntegration) {
  struct {
    const char* e;
    const char* var;  // "" when none
  } cases[] = {
      {"x^2*d*x", "x"},
      {"sin(y)*d*y + 1", "y"},
      {"x^2", ""},
      {"@j[x*d*x]", ""},
      {"2*@j[x*d*x]", ""},  // nested integrals are skipped
      {"(x*d*x)*(y*d*y)", "y"},  // children from the last
  };
  for (const auto& c : cases) {
    ObjHolder e(X(c.e));
    Obj** v = GetIntegralVar(e.get());
    EXPECT_EQ(v ? ShowExpr(v) : "", c.var) << c.e;
  }
  ObjHolder dx(X("d*x")), df(X("d*f")), dxy(X("d*x*y"));
  EXPECT_TRUE(IsDifferential(dx.get()));
  EXPECT_FALSE(IsDifferential(df.get()));
  EXPECT_FALSE(IsDifferential(dxy.get()));
}

}  // namespace
