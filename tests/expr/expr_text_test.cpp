// The expression text reader and printer that every algebra test relies on.
#include <string>

#include "core/errors.h"
#include "expr/tree_ops.h"
#include "predef_fixture.h"

namespace {

using ExprTextTest = PredefTest;

// Each text is printed back as written (infix), and both the infix and the structure text
// read back to a tree that prints the same.
TEST_F(ExprTextTest, RoundTripsEveryKind) {
  // Each text must be spelled exactly as the printer writes it, spaces included, because the first
  // check compares the two. "a^(-1)" can stand here, while "a^-1" would read well but print
  // differently.
  const char* cases[] = {
      "a + b + c", "a - b", "-a + b", "a - -b", "-a*b", "--a", "a*b*c", "a*b/c", "a/b/c",
      "a/(b/c)", "a/(b*c)", "(a + b)*c", "a*(-b)", "a^b^c", "(a^b)^c", "a^(-1)", "x_1",
      "x_(i + 1)", "x_1_2", "f(x)", "f(x)(y)", "f(x)^2", "(a + b)(x)", "log_10(x)", "sin(x)^2",
      "a = b", "a < b", "a > b", "a <= b", "a >= b", "a <> b", "a:b", "(a = b) = c", "a:b = c",
      "(a:b):c", "[a, b; c, d]", "[1]", "[x + 1, y]", "?", "`a", "`\\x80", "\\xB9*r^2",
      "x''", "7", "2.5", "3000000000.0", "1e20", "1e-5", "#12.5", "#1e-5", "#?", "#\\xB0",
      "#-\\xB0", "-(a + b)", "sin(arcsin(x))", "@%[x]", "@$[x, 3]", "@![n]", "@([a + b]",
      "@|[x - 1]", "@a[M]", "@c[u, v]", "@d[u, v]", "@j[f(x)]", "@s[k = 1, n, k^2]",
      "@x[k = 1, n, k, _]", "@p[x | 100]", "@p[x, f | 117]", "@l[x, 0, 1/x | 43]",
      "@{[[x, x > 0; -x, x < 0]]", "@f[a, b]", "@)[f, x = 1, _]", "@+[a]", "@*[a, _]",
      "@m[| 0, 0]", "@,[a, b]", "@A[x = 1]", "@H[a = b]", "@B[]", "@I[x]", "@M[@V[q | 2, 0]]",
      "@M[@V[s | 5, 256], @T[@V[t | 2, 0]]]",
  };
  for (const char* text : cases) {
    Obj** a = X(text);
    std::string infix = ShowExpr(a);
    std::string structure = ShowStructure(a);
    // The checks are EXPECT and not ASSERT, so a mismatch lets the loop run on to DisposeObj and
    // the other texts are still tried.
    EXPECT_EQ(infix, text);
    ObjHolder b(X(infix));
    ObjHolder c(X(structure));
    EXPECT_EQ(ShowExpr(b.get()), infix) << text;
    EXPECT_EQ(ShowStructure(b.get()), structure) << text;
    EXPECT_EQ(ShowStructure(c.get()), structure) << text;
    DisposeObj(a);
  }
}

// Compares structure text, which shows the grouping that infix text leaves implicit. The input may
// be spelled freely here, with tabs, line ends or no spaces.
TEST_F(ExprTextTest, ReadsOperatorsWithTheirPrecedence) {
  struct Case {
    const char* text;
    const char* structure;
  } cases[] = {
      {"a-b", "@+[a, @-[b]]"},
      {"a - b*c^2", "@+[a, @-[@*[b, @^[c, 2]]]]"},
      {"-a*b", "@-[@*[a, b]]"},
      {"a*b/c", "@*[a, @/[b, c]]"},
      {"a/b/c", "@/[@/[a, b], c]"},
      {"x^-2", "@^[x, @-[2]]"},
      {"a = b + c:d", "@=[a, @:[@+[b, c], d]]"},
      {"[1, 2; 3, 4]", "@m[1, 2, 3, 4 | 2, 2]"},
      {"f(x + 1)_2", "@_[@;[f, @+[x, 1]], 2]"},
      {" a\t+\nb ", "@+[a, b]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowS(X(c.text)), c.structure) << c.text;
}

TEST_F(ExprTextTest, NumbersAreTextUnlessEncoded) {
  // With the second argument true, numbers stay 'n' text. The 'e' of 1.5e has no digits after it
  // and is still kept, as a space follows.
  ObjHolder text(X("12 + 2.5 + 1e-5 + 1.5e + .5", true));
  EXPECT_EQ(ShowExpr(text.get()), "#12 + #2.5 + #1e-5 + #1.5e + #.5");
  EXPECT_EQ((*SubObj(text.get(), 0))->type, 'n');
  // 2147483647 is the largest value that fits 'i', so the next number turns real. 1e2 is real
  // because its text is not digits only.
  ObjHolder encoded(X("12 + 2.5 + 2147483647 + 2147483648 + 1e2"));
  EXPECT_EQ(ShowExpr(encoded.get()), "12 + 2.5 + 2147483647 + 2147483648.0 + 100.0");
}

TEST_F(ExprTextTest, DeclaredNamesReadAsReferences) {
  // sin and x are declared in the theory the fixture reads with, while q is not and stays a
  // symbol. ReadExpr without options has no theory, so there even sin is a symbol.
  ObjHolder e(X("sin(x) + q"));
  Obj** call = SubObj(e.get(), 0);
  EXPECT_EQ((*SubObj(call, 0))->type, 'v');
  EXPECT_EQ((*SubObj(call, 1))->type, 'v');
  EXPECT_EQ((*SubObj(e.get(), 1))->type, '\'');
  ObjHolder plain(ReadExpr("sin(x)"));
  EXPECT_EQ((*SubObj(plain.get(), 0))->type, '\'');
  ObjHolder decl(X("@V[pi2 | 1, 1]"));
  EXPECT_EQ(KindRecord<VarDefData>(decl.get())->behaviorPopup.value, 1);
  EXPECT_EQ(KindRecord<VarDefData>(decl.get())->classPopup.value, 1);
}

// Bad text raises 13136 with the column and what was expected, and leaves nothing allocated.
TEST_F(ExprTextTest, BadTextIsRefusedWithItsColumn) {
  // The columns count from 1 and mark where reading stopped. The last case fails inside a matrix
  // inside a sum, after several operands were read, so a partly built tree has to be freed at each
  // level.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a +", "column 4: expected an operand"},
      {"(a + b", "column 7: expected ')'"},
      {"a b", "column 3: unexpected text"},
      {"[a, b; c]", "column 9: matrix rows of different lengths"},
      {"@i[]", "column 3: leaves are written as leaves"},
      {"@W[a]", "column 3: not a kind code"},
      {"@p[x | 1, 2]", "column 13: wrong number of kind-data words"},
      {"@m[a, b | 2, 2]", "column 16: matrix size does not match its elements"},
      {"\\xZ1", "column 1: bad \\x escape"},
      {"#", "column 2: expected number text after '#'"},
      {"12345678901234567890123456789012", "column 33: number longer than 31 characters"},
      {"f(x) + [a, b, @+[c, d | 1]]", "column 27: wrong number of kind-data words"},
  };
  for (const Case& c : cases) {
    int16_t code = oCatchError([&] { X(c.text); });
    EXPECT_EQ(code, kErrBadData) << c.text;
    // The text is read before oDropError ends the error. A null text is turned into an empty
    // string, so a missing message shows up as a failed comparison.
    const char* aux = oGetErrorAuxString();
    EXPECT_EQ(std::string(aux ? aux : ""), c.message) << c.text;
    oDropError();
  }
}

}  // namespace
