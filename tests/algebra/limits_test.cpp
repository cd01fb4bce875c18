// Limits through the calculator: a table of classic limits against their exact values, random
// quotients with a common factor against plain arithmetic, and the numeric estimate that takes
// over where the series cannot decide, which must show only the digits it knows.
#include "algebra/limits.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "algebra/calc_operators.h"
#include "calculus_fixture.h"
#include "core/special_reals.h"
#include "numeric/calc_notes.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"

namespace {

class Limits : public CalculusTest {
 protected:
  void SetUp() override {
    CalculusTest::SetUp();
    for (const DeclSpec& s : {DeclSpec{"inf", 3, 1}, DeclSpec{"i", 4, 1}, DeclSpec{"floor", 36, 5}})
      InsertObj(main_, (*main_)->count, NewTestDeclaration(s.name, s.cls, s.id));
    Ready();
    InstallCalcOperators();
  }

  // What Calculate makes of a limit: its value, the error code when it raises one, and the note
  // of an estimate.
  struct Outcome {
    double value = oNAN;
    int16_t code = 0;
    oCalcNote note;
  };
  Outcome Calc(const std::string& text) {
    ObjHolder e(Bound(text));
    Outcome out;
    ClearCalcNotes();
    out.code = oCatchError([&] {
      StartCalc(1);
      CalcObj(e.get());
      out.value = PopReal();
      EndCalc();
    });
    oDropError();
    ResetErrorNObj();
    out.note = TakeCalcNote();
    return out;
  }
  double Exact(const std::string& text) {
    ObjHolder e(Bound(text));
    return CalcToReal(e.get());
  }
  static std::string Limit(const std::string& point, const std::string& f, char side = ' ') {
    return "@l[x, " + point + ", " + f + " | " + std::to_string(static_cast<int32_t>(side)) + "]";
  }

  // Whether an estimate's value agrees with want to within one unit of the last digit its note
  // shows (the note gives the value as "d.ddd..., error below ...").
  static bool WithinShownDigits(const Outcome& o, double want, std::string* why) {
    const std::string& t = o.note.text;
    std::string number = t.substr(0, t.find(','));
    size_t digits = 0;
    bool leading = true;
    int32_t exponent = 0;
    for (size_t k = 0; k < number.size(); ++k) {
      char c = number[k];
      if (c == 'e') {
        exponent = std::stoi(number.substr(k + 1));
        break;
      }
      if (c >= '1' && c <= '9') leading = false;
      if (c >= '0' && c <= '9' && !leading) ++digits;
    }
    double shown = std::strtod(number.c_str(), nullptr);
    if (shown == 0 && o.value == 0 && number == "0") {
      // A zero shows no digits; its note gives the bound instead (none when every value was 0).
      size_t at = t.find("error below ");
      double bound = at == std::string::npos ? 0 : std::strtod(t.c_str() + at + 12, nullptr);
      if (std::fabs(want) <= bound) return true;
      *why = "0 is further than " + std::to_string(bound) + " from the limit";
      return false;
    }
    if (shown != o.value || digits == 0) {
      *why = "the note shows " + number;
      return false;
    }
    double unit = std::pow(10.0, std::floor(std::log10(std::fabs(shown))) - static_cast<double>(digits) + 1);
    (void)exponent;
    if (std::fabs(shown - want) <= unit) return true;
    *why = "off by more than " + std::to_string(unit);
    return false;
  }
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The classic limits table: one row per line, "point | side | function | value" (side "+", "-"
// or blank). An absolute value is written @|[...], whose bar the split at "|" cuts; it is put
// back together here. Each row keeps its line for messages.
struct LimitRow {
  std::string line;
  std::vector<std::string> field;
};

std::vector<LimitRow> ReadClassicLimits() {
  std::ifstream in(std::string(QUANTORA_SOURCE_DIR) + "/tests/algebra/data/classic_limits.txt");
  EXPECT_TRUE(in) << "the table is missing";
  std::vector<LimitRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> field;
    std::stringstream fields(line);
    for (std::string f; std::getline(fields, f, '|');) field.push_back(Trim(f));
    while (field.size() > 4) {
      field[2] += "|" + field[3];
      field.erase(field.begin() + 3);
    }
    EXPECT_EQ(field.size(), 4u) << line;
    if (field.size() == 4) rows.push_back({line, field});
  }
  return rows;
}

// ---- The table ----

TEST_F(Limits, ClassicLimitsTable) {
  int32_t cases = 0, wrong = 0, estimated = 0;
  for (const LimitRow& row : ReadClassicLimits()) {
    const std::string& line = row.line;
    const std::vector<std::string>& field = row.field;
    ++cases;
    char side = field[1] == "+" ? '+' : field[1] == "-" ? '-' : ' ';
    Outcome got = Calc(Limit(field[0], field[2], side));
    const std::string& want = field[3];
    std::string why;
    bool ok;
    if (want == "differ") {
      ok = got.code == kErrLimitSidesDiffer;
    } else if (want == "oscillates") {
      ok = got.code == kErrLimitOscillates;
    } else if (want == "inf" || want == "-inf") {
      ok = got.code == 0 && got.value == (want == "inf" ? oInfinity : oNegInfinity);
    } else {
      double exact = Exact(want);
      if (got.code != 0) {
        ok = false;
      } else if (got.note.code == 0) {
        ok = std::fabs(got.value - exact) <= 1e-14 * std::max(1.0, std::fabs(exact));
      } else {
        ++estimated;
        ok = WithinShownDigits(got, exact, &why);
      }
    }
    if (!ok) ++wrong;
    EXPECT_TRUE(ok) << line << ": got " << got.value << " (code " << got.code << ", note "
                    << got.note.text << ") " << why;
  }
  EXPECT_GE(cases, 100);
  EXPECT_EQ(wrong, 0);
  // The classic limits are all decided exactly.
  EXPECT_EQ(estimated, 0);
}

// One-sided limits written out as expressions (what a definite integral puts in for its
// antiderivative at a limit where it has no number): over the same table, each side of each
// limit with a finite value, and each side that tends to infinity. An expression written out
// must calculate to the limit's value; an infinite side is never written out as a number.
TEST_F(Limits, OneSidedLimitsWrittenOutCalculateToTheirValues) {
  ObjHolder x(Bound("x"));
  auto written = [&](const std::string& point, const std::string& f, char side, LimitResult::Kind* kind) {
    ObjHolder at(Bound(point)), fx(Bound(f));
    Obj** e = nullptr;
    EXPECT_EQ(oCatchError([&] { e = ExactLimitExpression(x.get(), at.get(), fx.get(), side, kind); }), 0);
    return ObjHolder(e);
  };
  for (const LimitRow& row : ReadClassicLimits()) {
    const std::string& line = row.line;
    const std::vector<std::string>& field = row.field;
    const std::string& want = field[3];
    if (want == "differ" || want == "oscillates") continue;
    for (char side : {'+', '-'}) {
      if ((field[1] == "+" || field[1] == "-") && field[1][0] != side) continue;
      LimitResult::Kind kind;
      ObjHolder e(written(field[0], field[2], side, &kind));
      if (want == "inf" || want == "-inf") {
        EXPECT_EQ(e.get(), nullptr) << line << " side " << side;
        continue;
      }
      if (!e) continue;
      EXPECT_EQ(kind, LimitResult::kValue) << line;
      const double exact = Exact(want);
      double got = oNAN;
      EXPECT_EQ(oCatchError([&] { got = CalcToReal(e.get()); }), 0) << line;
      EXPECT_NEAR(got, exact, 1e-13 * std::max(1.0, std::fabs(exact))) << line << " side " << side;
    }
  }
  // Limits an integral's antiderivative meets at its limits, each with a closed form.
  const char* const closed[][3] = {
      {"0", "x*ln(x) - x", "0"},       {"0", "arctan(1/x)", "pi/2"}, {"0", "x^x", "1"},
      {"1", "(x^2 - 1)/(x - 1)", "2"}, {"0", "(1 + x)^(1/x)", "e"},  {"0", "2*x^(1/2)", "0"},
  };
  for (const auto& c : closed) {
    LimitResult::Kind kind;
    ObjHolder e(written(c[0], c[1], '+', &kind));
    ASSERT_NE(e.get(), nullptr) << c[1];
    EXPECT_NEAR(CalcToReal(e.get()), Exact(c[2]), 1e-13) << c[1];
  }
  LimitResult::Kind kind;
  ObjHolder infinite(written("0", "ln(x)", '+', &kind));
  EXPECT_EQ(infinite.get(), nullptr);
  EXPECT_EQ(kind, LimitResult::kMinusInfinity);
}

// ---- Plain arithmetic ----

// A quotient p q / (r q) with q vanishing at the point: the limit is p/r there, which plain
// arithmetic gives; and a continuous function's limit is its value.
TEST_F(Limits, RandomQuotientsWithACommonFactor) {
  std::mt19937 rng(83);
  std::uniform_int_distribution<int32_t> coefficient(-5, 5), root(-3, 3);
  auto poly = [&](int32_t degree, std::vector<int32_t>* c) {
    std::string s;
    c->clear();
    for (int32_t k = degree; k >= 0; --k) {
      int32_t a = coefficient(rng);
      if (k == degree && a == 0) a = 1;
      c->push_back(a);
      s += (s.empty() ? "" : " + ") + std::string("(") + std::to_string(a) + ")*x^" + std::to_string(k);
    }
    return s;
  };
  auto at = [](const std::vector<int32_t>& c, double x) {
    double v = 0;
    for (int32_t a : c) v = v * x + a;
    return v;
  };
  for (int32_t trial = 0; trial < 40; ++trial) {
    std::vector<int32_t> pc, rc;
    std::string p = poly(1 + trial % 3, &pc), r = poly(1 + trial % 2, &rc);
    int32_t z = root(rng);
    double pv = at(pc, z), rv = at(rc, z);
    if (rv == 0) continue;
    int32_t power = 1 + trial % 3;
    std::string q = "(x - (" + std::to_string(z) + "))^" + std::to_string(power);
    Outcome o = Calc(Limit(std::to_string(z), "((" + p + ")*" + q + ")/((" + r + ")*" + q + ")"));
    EXPECT_EQ(o.code, 0) << p << " / " << r << " at " << z;
    EXPECT_EQ(o.note.code, 0) << p << " / " << r << " at " << z;
    EXPECT_NEAR(o.value, pv / rv, 1e-14 * std::max(1.0, std::fabs(pv / rv))) << p << " / " << r << " at " << z;
  }
  std::uniform_real_distribution<double> point(-2, 2);
  for (int32_t trial = 0; trial < 10; ++trial) {
    double a = point(rng);
    char text[40];
    snprintf(text, sizeof text, "%.17g", a);
    Outcome o = Calc(Limit(text, "x^3 - 2*x + exp(x)*sin(x)"));
    EXPECT_NEAR(o.value, a * a * a - 2 * a + std::exp(a) * std::sin(a), 1e-12) << a;
  }
}

// ---- Estimates ----

// Where the series cannot decide (a function it has no series for, a constant that cancels only
// up to rounding), the numeric estimate answers with a note, and the digits it shows are right.
TEST_F(Limits, EstimatesShowOnlyTheDigitsTheyKnow) {
  const double euler = 0.57721566490153286;
  struct Case {
    const char* point;
    const char* f;
    double want;
  } cases[] = {
      {"0", "(Gamma(1 + x) - 1)/x", -euler},
      {"1", "(Gamma(x) - 1)/(x - 1)", -euler},
      // sin^2 + cos^2 of pi/5 cancels against 1 only to rounding: the series gives up rather
      // than divide that remainder by x.
      {"0", "(sin(pi/5)^2 + cos(pi/5)^2 - 1 + x)/x", 1},
      // Zero: once with values that shrink towards it, once with every value exactly 0.
      {"0", "floor(1/x)*x^2", 0},
      {"inf", "(x^100 + 1)^(1/100) - x", 0},
  };
  for (const Case& c : cases) {
    ObjHolder v(Bound("x")), target(Bound(c.point)), f(Bound(c.f));
    EXPECT_EQ(ExactLimit(v.get(), target.get(), f.get(), 0).kind, LimitResult::kUnknown) << c.f;
    Outcome o = Calc(Limit(c.point, c.f));
    ASSERT_EQ(o.code, 0) << c.f;
    EXPECT_EQ(o.note.code, kMsgLimitEstimated) << c.f;
    std::string why;
    EXPECT_TRUE(WithinShownDigits(o, c.want, &why)) << c.f << ": " << o.note.text << " " << why;
  }
  // An oscillation the series cannot see through (floor has no series) does not settle.
  Outcome o = Calc(Limit("0", "floor(1/x)*x - sin(1/x)"));
  EXPECT_EQ(o.code, kErrLimitUndetermined) << o.value;
  // Values that agree with 0 far out but run away nearer infinity: e^x floor(x)/x^31 is below
  // 1e-20 up to x = 64 and above 1e130 at x = 512; e^x/x^300, beyond the orders of the series,
  // is 0 as calculated once x^300 overflows. No estimate, rather than 0.
  for (const char* f : {"exp(x)*floor(x)/x^31", "exp(x)/x^300"}) {
    o = Calc(Limit("inf", f));
    EXPECT_EQ(o.code, kErrLimitUndetermined) << f << " is " << o.value;
  }
}

// At an end of the domain of arcsin, arccos, arccosh and arctanh the side outside has no real
// values and no limit; a two-sided limit there is the inside's.
TEST_F(Limits, InverseFunctionsAtTheEndsOfTheirDomain) {
  for (const auto& [point, f, side] : {std::tuple{"1", "arcsin(x)", '+'}, {"-1", "arccos(x)", '-'},
                                       {"1", "arccosh(x)", '-'}, {"1", "arctanh(x)", '+'}}) {
    Outcome o = Calc(Limit(point, f, side));
    EXPECT_NE(o.code, 0) << f << " at " << point << side << " is " << o.value;
  }
  Outcome o = Calc(Limit("-1", "arcsin(x)"));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.note.code, 0);
  EXPECT_NEAR(o.value, -M_PI / 2, 1e-15);
}

TEST_F(Limits, RoundingToDigits) {
  EXPECT_EQ(RoundToDigits(0.69314718055994531, 5), 0.69315);
  EXPECT_EQ(RoundToDigits(-1234.5678, 3), -1230);
  EXPECT_EQ(RoundToDigits(0, 4), 0);
}

// A limit inside the expression of another keeps the outer one's state, and a cancel reaches
// the user.
TEST_F(Limits, NestedLimitsAndErrors) {
  Outcome o = Calc(Limit("0", "(exp(x) - 1)/x + @l[y, inf, (1 + 1/y)^y | 32]"));
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.note.code, 0);
  EXPECT_NEAR(o.value, 1 + std::exp(1.0), 1e-14);
  // Not a number without a value for a.
  EXPECT_NE(Calc(Limit("0", "(exp(b*x) - 1)/x")).code, 0);
}

}  // namespace
