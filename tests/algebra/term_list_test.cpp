// Term lists: flattening, number parts, the exact constant and its overflow to a real.
#include "algebra/term_list.h"

#include "algebra_fixture.h"
#include "core/errors.h"

namespace {

class TermListTest : public AlgebraTest {
 protected:
  void SetUp() override {
    AlgebraTest::SetUp();
    InstallIdentityHandlers();
  }
  static std::string Digits(wint v) {
    char buf[48];
    WideDigits(v, buf);
    return (v < 0 ? "-" : "") + std::string(buf);
  }
  // "constant | num/den term, ..." with the entries in list order; "error N" when making the
  // list raises.
  std::string ListOf(const char* text, bool sum) {
    TermList* list = nullptr;
    int16_t code = oCatchError(
        [&] { list = sum ? NewTermList(X(text), '+', '-', '*') : NewTermList(X(text), '*', '/', '^'); });
    if (code != 0) return "error " + std::to_string(code);
    std::string out;
    char buf[40];
    WideQ exact;
    if (ExactConstant(list, &exact)) {
      out = Digits(exact.num);
      if (exact.den != 1) out += "/" + Digits(exact.den);
    } else if (list->constIsRational) {
      out = list->constNum == 0 ? "?" : list->constNum > 0 ? "inf" : "-inf";
    } else {
      snprintf(buf, sizeof buf, "real %.17g", list->realConst);
      out = buf;
    }
    out += " |";
    for (int32_t i = 0; i < list->count; ++i) {
      const TermEntry& e = list->entries[i];
      out += i ? ", " : " ";
      if (sum && ExactCoefficient(list, e, &exact)) {
        out += Digits(exact.num) + (exact.den != 1 ? "/" + Digits(exact.den) : "");
      } else if (sum && e.isReal) {
        snprintf(buf, sizeof buf, "real %.17g", e.real);
        out += buf;
      } else {
        out += std::to_string(e.num) + (e.den != 1 ? "/" + std::to_string(e.den) : "");
      }
      out += " " + ShowExpr(e.term);
    }
    DisposeTermList(list);
    return out;
  }
};

TEST_F(TermListTest, Sums) {
  struct {
    const char* e;
    const char* list;
  } cases[] = {
      {"2*x + 3 - x", "3 | 2 x, -1 x"},
      {"(3/4)*x + 1/3", "1/3 | 3/4 x"},
      {"x + 0.5", "real 0.5 | 1 x"},
      {"a + (b + (x - y))", "0 | 1 a, 1 b, 1 x, -1 y"},  // nested sums flattened
      {"-(2*x*y)", "0 | -2 x*y"},
      // Beyond 32 bits the constant and the coefficients stay exact, wider; past the 31 digits
      // of the bound the list is not made (a number kept as a term of its own would leave like
      // terms apart).
      {"2147483647 + 1 + x", "2147483648 | 1 x"},
      {"#30000000000000000*x + #30000000000000000*x", "0 | 30000000000000000 x, 30000000000000000 x"},
      {"(#100000000000000000/3)*x + 1/3", "1/3 | 100000000000000000/3 x"},
      {"#9999999999999999999999999999999 + #9999999999999999999999999999999", "error 13577"},
      {"#9999999999999999999999999999999 - 1/3", "error 13577"},
      {"x + 0.5 + #3000000000", "real 3000000000.5 | 1 x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListOf(c.e, true), c.list) << c.e;
}

TEST_F(TermListTest, Products) {
  struct {
    const char* e;
    const char* list;
  } cases[] = {
      {"x/(2*y)", "1/2 | -1 y, 1 x"},
      {"(-x)*y", "-1 | 1 x, 1 y"},
      {"@%[12]", "2 | 1 @%[3]"},
      {"@%[72]", "6 | 1 @%[2]"},
      {"@%[50]", "1 | 1 @%[50]"},
      {"1/@%[3]", "1/3 | 1/2 3"},
      {"2^(-3/2)", "1/4 | 1/2 2"},
      {"x^(2/3)*x^-2", "1 | 2/3 x, -2 x"},
      {"1/i", "-1 | 1 i"},
      {"65536*32768*x", "2147483648 | 1 x"},
      {"65536*32768*x/(#4294967296*#4294967296)", "1/8589934592 | 1 x"},
      {"#100000000000000000000*#100000000000000000000", "error 13577"},
      {"#100000000000000000000/#100000000000000000000", "1 |"},
      {"0.5*#3000000000", "real 1500000000 |"},
      {"x*(y*@p[x | 100]*z)", "1 | 1 x, 1 y, 1 @p[x | 100]*z"},  // an operator keeps what follows
  };
  for (const auto& c : cases) EXPECT_EQ(ListOf(c.e, false), c.list) << c.e;
}

// A power of an integer too large for the exact constant stays a factor (it used to make the
// constant a real 0), found in one step rather than a loop over the exponent.
TEST_F(TermListTest, LargePowersOfAnIntegerStayFactorsInOneStep) {
  EXPECT_EQ(ListOf("2^(-49999999/1)", false), "1 | -49999999 2");
  EXPECT_EQ(ListOf("2^(-61/1)", false), "1/4611686018427387904 | 1 2");
}

TEST_F(TermListTest, CountTermsCountsLeavesBelowTheOperator) {
  ObjHolder e(X("a + (b - (c + d)) + x*y"));
  EXPECT_EQ(CountTerms(e.get(), '+', '-'), 5);
}

TEST_F(TermListTest, AFullListGrowsAndSaysSo) {
  TermList* list = NewTermList(X("x"), '*', '/', '^');
  EXPECT_EQ(list->capacity, 18);
  for (int32_t k = 0; k < 40; ++k) AppTermRaw(list, 1, 1, X("y"));
  EXPECT_EQ(list->count, 41);
  EXPECT_TRUE(Logged("AppTermRaw"));
  DisposeTermList(list);
}

TEST_F(TermListTest, ACancelWhileBuildingFreesEverything) {
  int32_t breaths = 0;
  oEffects().breath = [&] {
    if (++breaths == 3) oError(kErrCancel);
  };
  EXPECT_EQ(oCatchError([&] { DisposeTermList(NewTermList(X("a + b + c + d"), '+', '-', '*')); }),
            kErrCancel);
}

}  // namespace
