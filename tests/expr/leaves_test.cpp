// Leaves and number text: constructors, tests, number text in and out, values of nodes.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/leaf_text.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "predef_fixture.h"

namespace {

// Checks the leaf nodes for numbers and names: how constructors choose a node, how number text
// turns into values and back, and how callers read a value out of a tree. Signs normally sit in a
// separate minus node above the leaf, so many cases compare structure and not only printed text.
// EncodeNum turns a text leaf into an integer or real in place, and DecodeInt, DecodeReal and
// DecodeVar turn leaves back into text. In number text the byte \x90 stands where 'e' would mark
// the exponent, and \xB0 reads as infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using LeavesTest = PredefTest;

// Values that are whole, or within rounding of it, become integers if they fit: 2.9999999999999996
// gives 3. 3e9 is too large for int32 and stays real. So does -2147483648.0, because its leaf
// holds the magnitude 2147483648, one above the largest int32.
TEST_F(LeavesTest, NewRealPicksTheTidiestNode) {
  struct Case {
    double x;
    const char* want;
  } cases[] = {
      {2.9999999999999996, "3"}, {-0.5, "-0.5"}, {-0.0, "0"}, {3e9, "3000000000.0"},
      {kNaN, "?"}, {kInf, "inf"}, {-kInf, "-inf"}, {-7.0, "-7"}, {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648.0"}, {0.1, "0.1"}, {1e-300, "1e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(NewReal(c.x)), c.want) << c.x;
  ObjHolder inf(NewReal(kInf));
  // Infinity is a reference to the predefined name, not a number leaf holding an infinite value.
  EXPECT_EQ(VarRefDecl(inf.get()), Decl("inf"));
  EXPECT_EQ(ShowS(NewReal(-0.5)), "@-[0.5]");
}

TEST_F(LeavesTest, NewIntKeepsSignsOutOfLeaves) {
  EXPECT_EQ(ShowS(NewInt(-5)), "@-[5]");
  EXPECT_EQ(ShowS(NewInt(0)), "0");
  EXPECT_EQ(ShowS(NewInt(INT32_MAX)), "2147483647");
  // The magnitude of INT32_MIN does not fit in an int32, so the leaf under the minus becomes a
  // real.
  EXPECT_EQ(ShowS(NewInt(INT32_MIN)), "@-[2147483648.0]");
  EXPECT_EQ(Show(nMOne()), "-1");
}

// A part that is zero, or tiny beside the other, is left out: 1e-20 vanishes next to 1. When both
// parts are zero the result is 0, not an empty sum.
TEST_F(LeavesTest, NewComplexDropsNegligibleParts) {
  EXPECT_EQ(ShowS(NewComplex(0, 2)), "@*[2, i]");
  EXPECT_EQ(Show(NewComplex(1, 1e-20)), "1");
  EXPECT_EQ(Show(NewComplex(1, 2)), "1 + 2*i");
  EXPECT_EQ(Show(NewComplex(-1.5, -2)), "-1.5 + (-2)*i");
  EXPECT_EQ(Show(NewComplex(0, 0)), "0");
  ObjHolder z(NewComplex(0, 2));
  EXPECT_EQ(VarRefDecl(SubObj(z.get(), 1)), Decl("i"));
}

// A text leaf's record holds its text, at most 31 characters, in the bytes that text needs: a
// new leaf no more, and a leaf whose text changed, or a node turned into a leaf in place, at
// least that (a record short of its text would spill into the next block of its slab, which
// the sanitizers do not see).
TEST_F(LeavesTest, TextLeavesTakeTheRoomTheirTextNeeds) {
  // Bytes left in the record from the place where its kind data starts.
  auto room = [](Obj** h) { return _GetObjHandleSize(h) - KindDataOffset((*h)->type, (*h)->count); };
  auto holds = [&](Obj** h, const std::string& want) {
    EXPECT_EQ(LeafText(h), want);
    // At least and not exactly, since a leaf whose text became shorter may keep its larger record.
    EXPECT_GE(room(h), LeafTextBytes(want.size())) << want;
  };
  // Characters asked for, and the bytes after the header: the text and its NUL in 4s.
  const std::pair<size_t, int32_t> sizes[] = {{0, 4}, {1, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 12}, {15, 16}, {16, 20}, {31, 32}, {40, 32}};
  // Three characters and the NUL fill 4 bytes, while four need 5 and so take 8. Asking for 40
  // keeps 31, which with the NUL makes 32.
  for (auto [n, bytes] : sizes) {
    const std::string digits(n, '7'), letters(n, 'q');
    const size_t kept = std::min<size_t>(n, 31);
    ObjHolder num(NewNum(digits.c_str())), sym(NewSym(letters.c_str()));
    holds(num.get(), digits.substr(0, kept));
    holds(sym.get(), letters.substr(0, kept));
    EXPECT_EQ(room(sym.get()), bytes) << n;
    EXPECT_EQ(room(num.get()), bytes) << n;
  }

  ObjHolder s(NewSym("a"));
  SetLeafText(s.get(), "abcdefghijklmnopqrstuvwxyz");
  holds(s.get(), "abcdefghijklmnopqrstuvwxyz");
  // The source points into the record being rewritten, so the text must survive both the overlap
  // and a possible resize.
  SetLeafText(s.get(), LeafText(s.get()) + 3);  // from its own text
  holds(s.get(), "defghijklmnopqrstuvwxyz");
  ObjHolder t(NewSym("b"));
  // The buffer takes 31 characters and the NUL whatever the old text was. The pointer leads into
  // the record, so it should not be kept across a call that may resize it.
  char* text = LeafTextRoom(t.get());
  memset(text, 'z', 31);
  text[31] = 0;
  holds(t.get(), std::string(31, 'z'));
  ObjHolder copy(DupObj(t.get()));
  holds(copy.get(), std::string(31, 'z'));

  // Integers, reals and references turned into text where they stand.
  ObjHolder i(NewInt(2147483647));
  EXPECT_EQ(DecodeInt(i.get()), 'n');
  holds(i.get(), "2147483647");
  ObjHolder r(X("2.5"));
  // Setting the value directly puts a sign inside the leaf, which NewReal would have kept in a
  // minus node. The decoded text is therefore longer than usual.
  SetRealValue(r.get(), -1.0 / 3);
  DecodeReal(r.get(), nullptr);
  EXPECT_EQ((*r)->type, 'n');
  EXPECT_GE(room(r.get()), LeafTextBytes(strlen(LeafText(r.get()))));
  ObjHolder v(X("x"));
  ASSERT_EQ((*v)->type, 'v');
  DecodeVar(v.get());
  holds(v.get(), "x");
}

// Up to nine digits make an integer. 1234567890 has ten and becomes a real although it would fit
// in an int32. An unfinished exponent is ignored, but a value that overflows, such as 1e999, stays
// text.
TEST_F(LeavesTest, EncodeNumMakesIntegersOnlyOfShortDigitText) {
  struct Case {
    const char* text;
    uint8_t kind;
    const char* shown;
  } cases[] = {
      {"123456789", 'i', "123456789"},  {"1234567890", 'r', "1234567890.0"},
      {"1.0", 'r', "1.0"},              {"?", 'n', "#?"},
      {"\xB0", 'n', "#\\xB0"},          {"-\xB0", 'n', "#-\\xB0"},
      {"1\x90" "5", 'r', "100000.0"},   {".5", 'r', "0.5"},
      {"007", 'i', "7"},                {"1\x90" "999", 'n', "#1e999"},
      {"1.5\x90-", 'r', "1.5"},          {"12.", 'r', "12.0"},
      // Bad text from outside stays as it is.
      {"abc", 'n', "#\\x61\\x62\\x63"}, {"", 'n', "#"},
      {"1.2.3", 'n', "#1.2.3"},         {"-5", 'n', "#-5"},
      {".", 'n', "#."},                 {"1\x90" "5x", 'n', "#1e5\\x78"},
  };
  for (const Case& c : cases) {
    ObjHolder n(NewNum(c.text));
    EXPECT_EQ(EncodeNum(n.get()), c.kind) << EscapeBytes(c.text);
    EXPECT_EQ(ShowExpr(n.get()), c.shown);
  }
}

TEST_F(LeavesTest, StringToRealReadsNumberText) {
  // Literals are split after \x90 because a hex escape would otherwise take the following digits
  // as part of itself.
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"1.5\x90", 1.5}, {"1.5\x90-", 1.5}, {".5", 0.5}, {"-\xB0", -kInf}, {"\xB0", kInf},
      {"1\x90" "5", 100000.0}, {"2.5\x90-3", 0.0025}, {"", 0.0}, {"abc", 0.0},
      {"1\x90" "999", kInf}, {"1\x90-999", 0.0},
  };
  // Text that is no number gives 0 and does not raise; overflow gives infinity and underflow 0.
  for (const Case& c : cases) EXPECT_EQ(StringToReal(c.text), c.want) << EscapeBytes(c.text);
  // Kept out of the table because NaN never compares equal, not even to itself.
  EXPECT_TRUE(std::isnan(StringToReal("?")));
}

TEST_F(LeavesTest, NumberTests) {
  // With asText set, numbers stay text leaves, so the test sees the characters and not an encoded
  // value.
  auto is = [&](bool (*test)(Obj**), const char* text, bool asText = false) {
    ObjHolder h(X(text, asText));
    return test(h.get());
  };
  // The form decides, not the value: 1e5 is whole but is not written in plain digits.
  EXPECT_FALSE(is(IsInt, "1e5", true));
  EXPECT_TRUE(is(IsInt, "123456789", true));
  EXPECT_FALSE(is(IsInt, "1234567890", true));
  EXPECT_FALSE(is(IsInt, "#?", true));
  EXPECT_TRUE(is(IsZero, "@-[@-[0.0]]"));
  EXPECT_FALSE(is(IsZero, "@-[@-[0.5]]"));
  EXPECT_TRUE(is(IsCoefficient, "@/[-1, 2.5]"));
  EXPECT_TRUE(is(IsCoefficient, "#3/(-(4/5))", true));
  EXPECT_FALSE(is(IsCoefficient, "1/x"));
  EXPECT_TRUE(is(IsOne, "1.0"));
  EXPECT_TRUE(is(IsMOne, "-1"));
  EXPECT_FALSE(is(IsMOne, "--1"));
  EXPECT_TRUE(is(IsTwo, "2"));
  EXPECT_TRUE(is(IsInteger, "-3"));
  EXPECT_FALSE(is(IsInteger, "-3.5"));
  EXPECT_TRUE(is(IsReal, "-3.5"));
  EXPECT_TRUE(is(IsUnk, "?"));
  // Prime marks after the letter do not count as further characters.
  EXPECT_TRUE(OneCharSym("x''"));
  EXPECT_TRUE(OneCharSym("x"));
  EXPECT_FALSE(OneCharSym("xy"));
  EXPECT_FALSE(OneCharSym(""));
}

// One FormatReal call and its result. keepE writes 'e' in place of \x90. Mode 0 follows
// gDisplayedDigits, so 1/3 at 6 gives 0.333333; mode 2 gives 14 digits despite the same setting,
// and mode 1 writes full precision.
struct FormatCase {
  double x;
  bool keepE;
  int32_t mode;
  int32_t digits;
  const char* want;
};
const FormatCase kFormatCases[] = {
    {1e-5, false, 0, 15, "1\x90-5"},
    {0.9999999999999991, false, 0, 15, "1"},
    {0.9999999999999991, false, 0, 14, "1"},
    {0.99, false, 0, 15, "0.99"},
    {1e20, true, 1, 15, "1e20"},
    {1e20, false, 0, 15, "1\x90" "20"},
    {1.0 / 3, false, 0, 6, "0.333333"},
    {1.0 / 3, false, 2, 6, "0.33333333333333"},
    {0.1, false, 1, 15, "0.1"},
    {2.7, true, 1, 15, "2.7"},
    {100000.0, true, 1, 15, "100000"},
    {1e-7, true, 1, 15, "1e-7"},
    {-2.5e-300, true, 0, 15, "-2.5e-300"},
    {kNaN, false, 0, 15, "?"},
    {-kInf, false, 0, 15, "-\xB0"},
    {kInf, true, 1, 15, "\xB0"},
    {1234.5, false, 0, 15, "1234.5"},
};

// Shared by the plain test and the locale test, so both demand the same bytes. It leaves
// gDisplayedDigits at the last case's value.
void CheckFormatCases() {
  for (const FormatCase& c : kFormatCases) {
    gDisplayedDigits = c.digits;
    char buf[40];
    FormatReal(c.x, buf, c.keepE, c.mode);
    EXPECT_EQ(EscapeBytes(buf), EscapeBytes(c.want)) << c.x << " mode " << c.mode;
  }
}

TEST_F(LeavesTest, FormatRealWritesCText) { CheckFormatCases(); }

// Full precision writes the shortest text that reads back as the same double: it reads back
// exactly, and its digits less one do not.
TEST_F(LeavesTest, FullPrecisionIsTheShortestTextThatReadsBack) {
  const double cases[] = {2.7, 0.1 + 0.2, -2.7, 1.0 / 3, 123456789.123, 1e300, 1.7976931348623157e308,
                          4.9e-324, 2.2250738585072014e-308, -1e-7, 0.9999999999999999, 100.0};
  for (double x : cases) {
    char buf[40];
    FormatReal(x, buf, true, 1);
    // Exact equality is intended: the text must restore the very same double.
    EXPECT_EQ(StringToReal(buf), x) << buf;
    // Its significant digits, without the zeros that only place the point.
    std::string digits;
    // Stops at the exponent and skips leading zeros, so 0.30000000000000004 yields 17 digits.
    for (const char* p = buf; *p && *p != 'e'; ++p)
      if (isdigit(static_cast<unsigned char>(*p)) && !(digits.empty() && *p == '0')) digits += *p;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // A single digit cannot be shortened, and the precision below would become negative.
    if (digits.size() <= 1) continue;
    char shorter[40];
    // %e writes one digit before the point, so size - 2 decimals make size - 1 digits. For 2.7 the
    // digits are "27", the precision is 0 and the text is 3e+00, which is not 2.7.
    snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, x);
    EXPECT_NE(StringToReal(shorter), x) << buf << " is not the shortest: " << shorter;
  }
}

TEST_F(LeavesTest, FormatRealIgnoresACommaDecimalLocale) {
  // Copied into a string because a later setlocale call may overwrite the returned buffer.
  std::string old = setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  const char* built = getenv("QUANTORA_DECIMAL_COMMA_LOCALE");
  // The locale named in the environment is tried first. A failed setlocale changes nothing, so
  // skipping below needs no restore.
  for (const char* name : {built ? built : "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    if (setlocale(LC_ALL, name)) {
      comma = name;
      break;
    }
  }
  if (comma == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
  // Without a real decimal comma the checks that follow would prove nothing.
  EXPECT_EQ(*localeconv()->decimal_point, ',');
  CheckFormatCases();
  EXPECT_EQ(StringToReal("2.5"), 2.5);
  // The locale belongs to the whole process, so later tests would inherit it.
  setlocale(LC_ALL, old.c_str());
}

TEST_F(LeavesTest, DecodeRealMovesTheCaretToTheEditingText) {
  gDisplayedDigits = 6;
  ObjHolder r(X("0.25"));
  SetRealValue(r.get(), 1.0 / 3);
  // The selection packs start and end into the high and low 16 bits. The caret sits after the 8
  // characters of 0.333333, and must move to the end of the 16-character editing text.
  int32_t sel = 8 << 16 | 8;
  EXPECT_EQ(DecodeReal(r.get(), &sel), 'n');
  EXPECT_EQ(ShowExpr(r.get()), "#0.33333333333333");
  EXPECT_EQ(sel, 16 << 16 | 16);

  // A caret inside the shown digits stays on the same digit; a whole-node code stays as it is.
  ObjHolder q(X("2.5"));
  SetRealValue(q.get(), 1.0 / 3);
  int32_t inside = 3 << 16 | 3;
  DecodeReal(q.get(), &inside);
  EXPECT_EQ(inside, 3 << 16 | 3);
  ObjHolder w(X("2.5"));
  int32_t whole = -2;
  DecodeReal(w.get(), &whole);
  EXPECT_EQ(whole, -2);
  EXPECT_EQ(ShowExpr(w.get()), "#2.5");
  ObjHolder big(X("2.5"));
  SetRealValue(big.get(), 1.5e20);
  // A null selection is accepted when there is no caret to move.
  DecodeReal(big.get(), nullptr);
  EXPECT_EQ(ShowExpr(big.get()), "#1.5e20");
}

TEST_F(LeavesTest, DecodeIntWritesDecimalText) {
  ObjHolder i(X("1234"));
  EXPECT_EQ(DecodeInt(i.get()), 'n');
  EXPECT_EQ(ShowExpr(i.get()), "#1234");
  EXPECT_EQ(EncodeNum(i.get()), 'i');
  EXPECT_EQ(ShowExpr(i.get()), "1234");
}

// Text with a fraction is truncated, so #12.7 gives 12, but a real leaf such as 2.5 is refused.
// The leaf is converted before its sign is applied, so -#2147483648 fails although the negated
// value would fit in an int32.
TEST_F(LeavesTest, GetIntReadsIntegersAndRefusesTheRest) {
  struct Case {
    const char* text;
    int32_t want;
  } good[] = {{"--7", 7}, {"#12.7", 12}, {"-#12.7", -12}, {"#2147483647", 2147483647},
              {"-2147483647", -2147483647}, {"#1e3", 1000}};
  for (const Case& c : good) {
    ObjHolder h(X(c.text));
    EXPECT_EQ(GetInt(h.get()), c.want) << c.text;
  }
  // Each bad input raises 13172 showing the leaf at fault.
  struct Bad {
    const char* text;
    const char* shown;
  } bad[] = {{"#1e10", "#1e10"}, {"#?", "#?"}, {"#1.2.3", "#1.2.3"}, {"-x", "x"}, {"2.5", "2.5"}, {"-#2147483648", "#2147483648"},
             {"a+b", "a + b"}};
  for (const Bad& b : bad) {
    ObjHolder h(X(b.text));
    int16_t code = oCatchError([&] { GetInt(h.get()); });
    EXPECT_EQ(code, kErrNotANumber) << b.text;
    // Stops before a null error object is printed.
    ASSERT_NE(ErrorObj, nullptr) << b.text;
    EXPECT_EQ(ShowExpr(ErrorObj), b.shown);
    // Clears the object so that the null check in the next pass cannot succeed on this one.
    ResetErrorNObj();
  }
}

// The name inf reads as a number, yet pi, also a name, is refused and reported.
TEST_F(LeavesTest, GetRealReadsEveryNumberForm) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {{"-2.5", -2.5}, {"7", 7.0}, {"#1e-3", 1e-3}, {"inf", kInf}, {"--inf", kInf}, {"-inf", -kInf}};
  for (const Case& c : cases) {
    ObjHolder h(X(c.text));
    EXPECT_EQ(GetReal(h.get()), c.want) << c.text;
  }
  ObjHolder pi(X("pi"));
  EXPECT_EQ(oCatchError([&] { GetReal(pi.get()); }), kErrNotANumber);
  EXPECT_EQ(ShowExpr(ErrorObj), "pi");
  ResetErrorNObj();
  ObjHolder bad(X("-#1.2.3"));
  EXPECT_EQ(oCatchError([&] { GetReal(bad.get()); }), kErrNotANumber);
  EXPECT_EQ(ShowExpr(ErrorObj), "#1.2.3");
  // The failed read leaves the caller's tree as it was, sign included.
  EXPECT_EQ(ShowExpr(bad.get()), "-#1.2.3");
}

}  // namespace
