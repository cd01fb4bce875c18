// Expression trees as editor trees: the items each kind gives, brackets by precedence and their
// cycle, and an independent round trip through infix text written from the editor tree.
#include "editor/expr_to_editor.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algebra/equiv.h"
#include "algebra_fixture.h"
#include "core/errors.h"
#include "editor/echar.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "editor_render.h"
#include "expr/tree_ops.h"
#include "typeset/display_metrics.h"

namespace {

// Infix text of an editor string, written independently of the conversion: fences as brackets
// (a list or a matrix in a fence as the reader's [..]), fractions as (n)/(d), scripts as
// (b)^(s) and (b)_(s), roots as the reader's @%[..] and @$[..], a "!" word as @![..] around
// the item before it. Items written with no blank between them are joined (a call); operands
// apart are multiplied.
std::string Infix(eExpr* s);

// Cells in a row are parted by ", " and rows by "; ", with nothing before the first cell, so a two
// by two matrix reads "[1, 2; 3, 4]".
std::string Matrix(eMatrix* m) {
  std::string out = "[";
  for (int32_t r = 0; r < m->rows; r++)
    for (int32_t c = 0; c < m->columns; c++) out += (c ? ", " : r ? "; " : "") + Infix(m->getMat(r, c));
  return out + "]";
}

// Turns one item into text and calls Infix for the strings inside it. Words and matrices are
// tested first because the cast to eTemplate is unchecked. Blanks must not get here; Infix takes
// them out.
std::string Item(eExpr* e) {
  if (e->isWord()) return static_cast<eWord*>(e)->text();
  if (e->isMatrix()) return Matrix(static_cast<eMatrix*>(e));
  int32_t code = 0;
  static_cast<eTemplate*>(e)->getTCode(&code);
  // The top digit of the code marks a fence, whatever its bracket shape. 1111, 1221 and 1771 all
  // come back as round brackets, so the cycling of shapes does not affect the round trip.
  if ((code & 0xF000) == 0x1000) {
    eExpr* in = e->get(0);
    // The fence around a lone matrix is dropped, because Matrix writes its own brackets.
    if (in->count == 1 && in->get(0)->isMatrix()) return Matrix(static_cast<eMatrix*>(in->get(0)));
    // Only the fence's direct items are searched, so a comma inside an inner fence does not turn
    // the outer one into a list.
    for (int32_t i = 0; i < in->count; i++)
      if (in->get(i)->isWord() && std::strcmp(static_cast<eWord*>(in->get(i))->text(), ",") == 0)
        return "[" + Infix(in) + "]";
    return "(" + Infix(in) + ")";
  }
  // Both parts are bracketed whatever they hold, so nesting survives: a/b/z is written
  // "((a)/(b))/(z)".
  if (code == 0x12) return "(" + Infix(e->get(0)) + ")/(" + Infix(e->get(1)) + ")";
  if (code == 0x32)
    return e->get(1)->count ? "@$[" + Infix(e->get(0)) + ", " + Infix(e->get(1)) + "]" : "@%[" + Infix(e->get(0)) + "]";
  // Slot 0 is the base, slot 1 the subscript and slot 2 the superscript, and an empty script is
  // left out. The editor form "5003[x/k/]" becomes "(x)_(k)".
  if (code == 0x5003) {
    std::string out = "(" + Infix(e->get(0)) + ")";
    if (e->get(1)->count) out += "_(" + Infix(e->get(1)) + ")";
    if (e->get(2)->count) out += "^(" + Infix(e->get(2)) + ")";
    return out;
  }
  // Kinds with no infix form here are shown in their rendered form, so that a failure message
  // names them.
  return "<" + Render(e) + ">";
}

// Works in two passes. The first collects the pieces and whether a blank stood before each; the
// second chooses the separators, which needs the piece on both sides. The two vectors must grow
// together.
std::string Infix(eExpr* s) {
  static const char* const ops[] = {"+", "-", "=", "<", ">", ",", "..."};
  auto isOp = [](const std::string& t) {
    for (const char* o : ops)
      if (t == o) return true;
    return false;
  };
  std::vector<std::string> pieces;
  std::vector<bool> apart;  // a blank before the piece
  bool blank = false;
  for (int32_t i = 0; i < s->count; i++) {
    eExpr* e = s->get(i);
    if (e->isSpace()) {
      blank = true;
      continue;
    }
    std::string t = Item(e);
    // The sign wraps the piece already collected and adds none of its own, so "n" followed by "!"
    // gives "@![n]". A leading "!" has nothing to wrap and stays an ordinary piece.
    if (t == "!" && !pieces.empty()) {
      pieces.back() = "@![" + pieces.back() + "]";
      continue;
    }
    pieces.push_back(t);
    apart.push_back(blank);
    blank = false;
  }
  std::string out;
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i > 0) {
      // Pieces without a blank are joined, so "f" and "(x)" make a call. With a blank, "2" and "x"
      // become "2 * x", while an operator on either side gets plain blanks, as in "a + b".
      if (!apart[i])
        out += "";
      else if (!isOp(pieces[i - 1]) && !isOp(pieces[i]))
        out += " * ";
      else
        out += " ";
    }
    out += pieces[i];
  }
  return out;
}

class ExprToEditor : public AlgebraTest {
 protected:
  // The conversion is installed after the base fixture is set up and before any test converts a
  // tree.
  void SetUp() override {
    AlgebraTest::SetUp();
    InstallExprConversion();
  }
  // The holder owns the expression and the unique_ptr the editor tree, so both are released once
  // the rendered text has been made.
  std::string Convert(const char* text, bool parens = false) {
    ObjHolder e(X(text));
    VornOptions o;
    o.parensByPrecedence = parens;
    std::unique_ptr<eSimpString> s(VornToExpr(Metrics, e.get(), o));
    return Render(s.get());
  }
};

TEST_F(ExprToEditor, ItemsOfEachKind) {
  // In the expected text a template is its code followed by its slots in brackets, parted by "/",
  // and an empty slot leaves nothing between the marks. The product of two sums appears twice
  // because its fences depend on the parens flag: without it the brackets are lost.
  const struct {
    const char* expr;
    bool parens;
    const char* items;
  } cases[] = {
      {"a - b", false, "a|_|-|_|b"},
      {"-a", false, "-|_|a"},
      {"2*x", false, "2|_|x"},
      {"@p[x | 100]*f", false, "12[d/d|x]|f"},
      {"@p[x | 0]*f", false, "12[$\xB6/$\xB6|x]|f"},
      {"@([@([@([x]]]", false, "x"},
      {"(a + b)*(c + d)", true, "1111[a|_|+|_|b]|_|1111[c|_|+|_|d]"},
      {"(a + b)*(c + d)", false, "a|_|+|_|b|_|c|_|+|_|d"},
      {"x*@([(a + b)^2]", true, "x|_|1111[5003[1771[a|_|+|_|b]//2]]"},
      {"[1, 2, 3]", false, "1111[_|1|_|,|_|2|_|,|_|3|_]"},
      {"[1, 2; 3, 4]", false, "1111[{1;2/3;4}]"},
      {"@{[[a, b; c, d]]", false, "1201[{a;b/c;d}]"},
      {"a <= b", false, "a|_|$\xA3|_|b"},
      {"a <> b", false, "a|_|$\xB9|_|b"},
      {"@:[1, n]", false, "1|_|...|_|n"},
      {"@![n]", false, "n|!"},
      {"f(x)", false, "f|1111[x]"},
      {"x_k", false, "5003[x/k/]"},
      {"@%[x]", false, "32[x/]"},
      {"@$[x, 3]", false, "32[x/3]"},
      {"@|[x]", false, "1441[x]"},
      {"@a[A]", false, "5003[A//+]"},
      {"@j[f, 0, 1]", false, "2003[f/0/1]"},
      {"@)[f, x = 1]", false, "5093[1701[f]/x|_|=|_|1/]"},
      {"@s[k, 1, n]", false, "50E4[/$\xE5/k|_|=|_|1/n]"},
      {"@x[f, k, 1, n]", false, "50E4[f/$P/k|_|=|_|1/n]"},
      {"@l[x, 0, f | 0]", false, "50E4[f/lim/x|_|$\xAE|_|0/]"},
      {"?", false, "?"},
      {"`a", false, "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.expr, c.parens), c.items) << c.expr;
}

// Read from the inside out, the fences are 1111, 1221 and 1771, and the fourth is 1111 again.
TEST_F(ExprToEditor, BracketsCycleRoundSquareBraces) {
  // Three nested brackets by precedence, then round again.
  EXPECT_EQ(Convert("((((a + b)^2 + 1)^2 + 1)^2 + 1)^2", true),
            "5003[1111[5003[1771[5003[1221[5003[1111[a|_|+|_|b]//2]|_|+|_|1]//2]|_|+|_|1]//2]|_|+|_|1]//2]");
}

TEST_F(ExprToEditor, NamesSplitAtSymbolCharacters) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xB9 escape.
  ObjHolder sym(NewSym("a\xB9" "b"));
  std::unique_ptr<eSimpString> s(VornToExpr(Metrics, sym.get()));
  EXPECT_EQ(Render(s.get()), "a|$p|b");
  // The last run of letters is italic when names are set in italics.
  VornOptions italic;
  italic.italicNames = true;
  s.reset(VornToExpr(Metrics, sym.get(), italic));
  // Of the two letter runs only the one after the symbol slants, so "a" in slot 0 must stay as it
  // was while "b" in slot 2 changes.
  EXPECT_NE(SlantOf(static_cast<eChar*>(s->get(0))->style.attributes), 1);
  EXPECT_EQ(SlantOf(static_cast<eChar*>(s->get(2))->style.attributes), 1);
}

TEST_F(ExprToEditor, StatementsRaiseAndChangeNoStyle) {
  // A copy of the whole style table, compared after both failed conversions: an error that leaves
  // the conversion early must not leave a changed style behind.
  tsts before[kTypeStyleCount];
  std::memcpy(before, Metrics.style.TheTypeStyles, sizeof before);
  ObjHolder sum(X("a + b"));
  // Puts a statement inside a sum, so the error comes from within the tree. The second case has
  // the statement at the top.
  SetObj(sum.get(), 1, NewTestStatement('Q', 0));
  EXPECT_EQ(oCatchError([&] { delete VornToExpr(Metrics, sum.get()); }), kErrStatementNotExpression);
  ObjHolder statement(NewTestStatement('A', 0));
  EXPECT_EQ(oCatchError([&] { delete VornToExpr(Metrics, statement.get()); }), kErrStatementNotExpression);
  EXPECT_EQ(std::memcmp(before, Metrics.style.TheTypeStyles, sizeof before), 0);
}

TEST_F(ExprToEditor, RoundTripThroughInfixWithBracketsByPrecedence) {
  const char* cases[] = {
      "a - b + z",          "a - 2*x",           "-(a + b)",        "a - (b - z)",
      "2*x*(y + 1)",        "a*(b + z)*(x - y)", "(a + b)/(z - y)", "a/b/z",
      "(a/b)^2",            "(a + b)^2",         "x^(y^2)",         "(x^2)^3",
      "@![k + 1]",          "@![k]*2",           "f(x + 1)",        "sin(f(g(x)))",
      "x_k + y_(k + 1)",    "@%[x^2 + 1]",       "@$[x + 1, 3]",    "[1, 2; 3, x + 1]",
      "[a, b - z]",         "2.5*x",             "(a = b)",         "a*(b*z)",
  };
  for (const char* text : cases) {
    ObjHolder e(X(text));
    VornOptions o;
    // Without this flag the brackets of "(a + b)*(x - y)" would be missing from the editor tree
    // and the text would read back as another expression.
    o.parensByPrecedence = true;
    std::unique_ptr<eSimpString> s(VornToExpr(Metrics, e.get(), o));
    const std::string back = Infix(s.get());
    // Stays null if reading raises. The case is then reported once, the comparison is skipped and
    // the loop goes on to the next text.
    Obj** read = nullptr;
    EXPECT_EQ(oCatchError([&] { read = X(back); }), 0) << text << " came back as " << back;
    ObjHolder again(read);
    if (read) {
      // The trees are compared and not the texts, since the written form differs from the source:
      // "x^(y^2)" comes back as "(x)^((y)^(2))".
      EXPECT_TRUE(IsSameThing(e.get(), again.get())) << text << " came back as " << back;
    }
  }
}

}  // namespace
