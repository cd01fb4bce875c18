// Numeric tables: growth of the record, the text form written and read back, and tables used as
// functions checked against the functions they tabulate.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "core/errors.h"
#include "expr/tree_ops.h"
#include "core/input_streams.h"
#include "numeric/calc_state.h"
#include "numeric/tables.h"
#include "numeric/value_stack.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

using Tables = CalcTest;

TEST_F(Tables, GrowthKeepsValuesBeyondTheCount) {
  std::vector<double> v{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Obj** t = NewR1Table(0, 1, 10, v.data());
  EXPECT_EQ(TableRec(t)->capacity, 10);
  ResizeTable(t, 11, false);
  EXPECT_EQ(TableRec(t)->capacity, 24);  // 11 + 10/2 + 8
  for (int32_t i = 11; i < 24; ++i) EXPECT_TRUE(std::isnan(TableValues(t)[i])) << i;
  ResizeTable(t, 5, false);
  ResizeTable(t, 10, false);
  for (int32_t i = 5; i < 10; ++i) EXPECT_EQ(TableValues(t)[i], i);
  ResizeTable(t, 5, false);
  ResizeTable(t, 10, true);
  for (int32_t i = 5; i < 10; ++i) EXPECT_TRUE(std::isnan(TableValues(t)[i]));
  DisposeObj(t);

  // The constructors copy values or fill NaN; a complex table holds pairs.
  cx c[2] = {{1, 2}, {3, -4}};
  Obj** z = NewC1Table(1, 0.5, 2, c);
  EXPECT_TRUE(IsComplexTable(z));
  EXPECT_EQ(TableRow(z, 1).im, -4);
  AppendC1Table(z, cx{5, 6});
  EXPECT_EQ(TableRec(z)->count, 3);
  EXPECT_EQ(TableRow(z, 2).re, 5);
  EXPECT_EQ(TableRow(z, 0).im, 2);
  Obj** e = NewR1Table(0, 1, 3, nullptr);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(TableRow(e, i).re));
  // A copy is a whole table of its own.
  Obj** copy = DupObj(z);
  SetTableRow(z, 0, cx{9, 9});
  EXPECT_EQ(TableRow(copy, 0).re, 1);
  DisposeObj(copy);
  DisposeObj(z);
  DisposeObj(e);
}

TEST_F(Tables, TextIsWrittenInFullAndReadBack) {
  double v[] = {1, 2.5, kNaN, kInf};
  Obj** t = NewR1Table(0, 1, 4, v);
  EXPECT_EQ(TableText(t), "1\n2.5\n?\n\xB0\n");
  Obj** back = NewR1Table(0, 1, 0, nullptr);
  std::string text = TableText(t);
  ReadTableText(back, text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(TableRec(back)->count, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(TableRow(back, i).re, v[i]));
  DisposeObj(t);
  double tenth = 0.1;
  t = NewR1Table(0, 1, 1, &tenth);
  EXPECT_EQ(TableText(t), "0.1\n");
  DisposeObj(t);
  cx c{1, -2};
  t = NewC1Table(0, 1, 1, &c);
  EXPECT_EQ(TableText(t), "1\t-2\n");
  DisposeObj(t);
  DisposeObj(back);

  // Random tables of every exponent, empty cells and infinities come back exactly.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> exponent(-1070, 1020), pick(0, 15);
  std::uniform_real_distribution<double> mantissa(-2, 2);
  for (bool complex : {false, true}) {
    std::vector<cx> rows;
    for (int i = 0; i < 400; ++i) {
      auto one = [&] {
        int p = pick(rng);
        return p == 0 ? kNaN : p == 1 ? kInf : p == 2 ? -kInf : std::ldexp(mantissa(rng), exponent(rng));
      };
      rows.push_back(cx{one(), complex ? one() : 0});
    }
    Obj** r = complex ? NewC1Table(0, 1, 400, rows.data()) : NewR1Table(0, 1, 0, nullptr);
    if (!complex)
      for (cx x : rows) AppendR1Table(r, x.re);
    std::string s = TableText(r);
    Obj** b = NewTable(1, complex, 0);
    ReadTableText(b, s.data(), static_cast<int32_t>(s.size()));
    ASSERT_EQ(TableRec(b)->count, 400);
    for (int32_t i = 0; i < 400; ++i) {
      EXPECT_TRUE(Same(TableRow(b, i).re, rows[i].re)) << i;
      EXPECT_TRUE(Same(TableRow(b, i).im, rows[i].im)) << i;
    }
    DisposeObj(r);
    DisposeObj(b);
  }
}

TEST_F(Tables, PastedTextFixesLayoutAndArguments) {
  struct Case {
    const char* text;
    bool complex;
    int16_t error;
    double start, step;
    std::vector<double> values;  // real parts, or re, im pairs
    bool uneven;
    const char* aux;
  } cases[] = {
      {"0\t1\n0.5\t4\n1\t9\n", false, 0, 0, 0.5, {1, 4, 9}, false, ""},
      {"1 2\n3 4\n", false, 0, 1, 2, {2, 4}, false, ""},
      {"1 2 3\n4 5 6\n", false, kErrTableThreeColumns, 0, 0, {}, false, ""},
      {"1 2 3\n4 5 6\n", true, 0, 1, 3, {2, 3, 5, 6}, false, ""},
      {"0 1\n1 2\n3 3\n", false, 0, 1, 1, {1, 2, 3}, true, ""},
      {"1 2\n\n", false, kErrTableInconsistent, 0, 0, {}, false, "\"\""},
      {"1 2\n\n", true, kErrTableInconsistent, 0, 0, {}, false, "\"\""},
      {"1 2 3 4\n", true, kErrTableTooManyColumns, 0, 0, {}, false, ""},
      {"0\r1\r", false, 0, 1, 1, {1}, true, ""},  // carriage returns only: one line
      {"1\n2 12345678901234\n", false, kErrTableInconsistent, 0, 0, {}, false, "\"12345678901..."},
      {"1\n2 1234567890123\n", false, kErrTableInconsistent, 0, 0, {}, false, "\"1234567890123\""},
      {"header text\n7\n-\n.\n", false, 0, 0, 1, {7, kNaN, kNaN}, false, ""},
      {"5\n6\n", true, 0, 0, 1, {5, 0, 6, 0}, false, ""},
      {"1 2", false, 0, 1, 1, {2}, true, ""},  // the first line completed at the end of the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Obj** t = c.complex ? NewC1Table(0, 1, 0, nullptr) : NewR1Table(0, 1, 0, nullptr);
    TableReadResult r;
    int16_t code = oCatchError([&] { r = ReadTableText(t, c.text, static_cast<int32_t>(strlen(c.text))); });
    EXPECT_EQ(code, c.error);
    if (code != 0) {
      if (*c.aux) {
        EXPECT_EQ(std::string(oGetErrorAuxString() ? oGetErrorAuxString() : ""), c.aux);
      }
      oDropError();
      DisposeObj(t);
      continue;
    }
    EXPECT_EQ(r.uneven, c.uneven);
    EXPECT_EQ(TableRec(t)->start, c.start);
    EXPECT_EQ(TableRec(t)->step, c.step);
    const int32_t stride = c.complex ? 2 : 1;
    ASSERT_EQ(TableRec(t)->count * stride, static_cast<int32_t>(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_TRUE(Same(TableValues(t)[i], c.values[i])) << i;
    DisposeObj(t);
  }
  // A token beyond the reader's buffer is refused, not cut.
  std::string longToken(150, '1');
  Obj** t = NewR1Table(0, 1, 0, nullptr);
  EXPECT_EQ(oCatchError([&] { ReadTableText(t, longToken.data(), 150); }), kErrTableInconsistent);
  oDropError();
  // With a count given (a notebook file), reading stops after it and a bad line is 13136.
  EXPECT_EQ(oCatchError([&] {
              const char* s = "1\n2 3\n";
              oIMemoryStream in(s, 6);
              ReadInTable(t, 3, &in);
            }),
            13136);
  oDropError();
  DisposeObj(t);
}

class TableCalls : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    CalcHooks().CalcTabulation = CalcTabulation;
  }
  // The value of y(a) with the table as y's definition.
  cx At(Obj** table, double a) {
    records_["y"].definition = table;
    char text[64];
    snprintf(text, sizeof text, "y(%.17g)", a);
    Obj** e = X(text);
    StartCalc(1);
    CalcObj(e);
    cx v = PopComplex();
    EndCalc();
    DisposeObj(e);
    records_["y"].definition = nullptr;
    return v;
  }
};

TEST_F(TableCalls, InterpolationRules) {
  double sq[] = {0, 1, 4, 9, 16};
  Obj** t = NewR1Table(0, 1, 5, sq);
  struct Case {
    double a, want;
  } cases[] = {{1.5, 2.25}, {0.5, 0.25}, {3.5, 12.25}, {4, 16}, {4.5, kNaN}, {-0.5, kNaN}, {2, 4}};
  for (const Case& c : cases) EXPECT_TRUE(Same(At(t, c.a).re, c.want)) << c.a;
  // An empty cell next to the interval lowers the order instead of spreading NaN.
  TableValues(t)[0] = kNaN;
  EXPECT_DOUBLE_EQ(At(t, 2.5).re, 6.25);  // quadratic through rows 2, 3, 4
  EXPECT_DOUBLE_EQ(At(t, 1.5).re, 2.25);  // quadratic through rows 1, 2, 3
  TableValues(t)[3] = kNaN;
  EXPECT_DOUBLE_EQ(At(t, 1.5).re, 2.5);  // straight line between rows 1 and 2
  EXPECT_TRUE(std::isnan(At(t, 0.5).re));  // its own end is empty
  DisposeObj(t);
  // Two rows: a straight line; one row: its value at its start only.
  double two[] = {1, 3};
  t = NewR1Table(0, 2, 2, two);
  EXPECT_DOUBLE_EQ(At(t, 0.5).re, 1.5);
  DisposeObj(t);
  double one = 7;
  t = NewR1Table(2, 1, 1, &one);
  EXPECT_EQ(At(t, 2).re, 7);
  EXPECT_TRUE(std::isnan(At(t, 2.001).re));
  EXPECT_TRUE(std::isnan(At(t, 1.999).re));
  DisposeObj(t);
  // A negative step: the last row's own argument still answers.
  double down[] = {0, 1, 4};
  t = NewR1Table(0, -1, 3, down);
  EXPECT_EQ(At(t, -2).re, 4);
  EXPECT_DOUBLE_EQ(At(t, -0.5).re, 0.25);
  DisposeObj(t);
}

TEST_F(TableCalls, ReproducesTheTabulatedFunctions) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coef(-5, 5), where(-100, 100), size(0.01, 3), u(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const double a = coef(rng), b = coef(rng), c = coef(rng), start = where(rng), step = size(rng);
    auto q = [&](double x) { return a * x * x + b * x + c; };
    std::vector<double> v;
    std::vector<cx> z;
    for (int i = 0; i < 20; ++i) {
      v.push_back(q(start + i * step));
      z.push_back(cx{q(start + i * step), -2 * q(start + i * step) + 1});
    }
    Obj** t = NewR1Table(start, step, 20, v.data());
    Obj** zt = NewC1Table(start, step, 20, z.data());
    for (int k = 0; k < 10; ++k) {
      const double x = start + step * 19 * u(rng);
      const double want = q(x);
      const double tol = 1e-12 * std::max(1.0, std::fabs(want));
      EXPECT_NEAR(At(t, x).re, want, tol) << x;
      cx got = At(zt, x);
      EXPECT_NEAR(got.re, want, tol);
      EXPECT_NEAR(got.im, -2 * want + 1, 3 * tol);
    }
    DisposeObj(t);
    DisposeObj(zt);
  }
  std::vector<double> s;
  for (int i = 0; i <= 700; ++i) s.push_back(std::sin(i * 0.01));
  Obj** t = NewR1Table(0, 0.01, 701, s.data());
  for (int k = 0; k < 50; ++k) {
    const double x = 7 * u(rng);
    EXPECT_NEAR(At(t, x).re, std::sin(x), 1e-7) << x;
  }
  DisposeObj(t);
}

TEST_F(TableCalls, ImplicitArgumentAndErrors) {
  double sq[] = {0, 1, 4, 9, 16};
  Obj** t = NewR1Table(0, 1, 5, sq);
  records_["y"].definition = t;
  // The plain name y reads the table at the value of its variable x.
  SetObj(t, kTableHead, X("y(x)"));
  Define("x", "1.5");
  EXPECT_EQ(Value("y"), "real 2.25");
  // A head that is not a call cannot supply the argument.
  SetObj(t, kTableHead, X("y"));
  EXPECT_EQ(ValueError("y"), kErrTableNotCall);
  EXPECT_EQ(ValueError("y([1, 2])"), kErrArgumentCount);
  records_["y"].definition = nullptr;
  DisposeObj(t);
}

}  // namespace
