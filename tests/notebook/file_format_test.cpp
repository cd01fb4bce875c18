// Notebook text: the reading loop and its fields, statement paths, statement records and
// their levels, and round trips of record text through reading and writing.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/output_streams.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "notebook/infix_text.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "file_fixture.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/session.h"
#include "numeric/tables.h"
#include "platform/graphics.h"

namespace {

struct ReadCase {
  const char* text;
  int16_t error;     // expected error, 0 none
  const char* tree;  // the statements afterwards
  bool alt = false;  // the Alt key held
};

TEST_F(FileTest, ReadingLoopAndFields) {
  const ReadCase cases[] = {
      {"~Ax~p0\n0 ", 0, "A0 x"},
      {"~A~\n   x~p0\n0 ", 0, "A0 x"},          // a continuation and its blanks vanish
      {"~A~\nx~p0\n0 ", 13136, "A0 ?"},         // a continuation needs a blank
      {"~A~ x~p0\n0 ", 0, "A0 x"},              // a blank after the introducer does nothing
      {"\xFF" "Ax~p0\n0 ", 0, "A0 x"},          // 0xFF introduces as '~' does
      {"~k", 13136, ""},
      {"~C", 13136, ""},
      {"~@", 13136, ""},
      {"~x", 13136, ""},
      {"~G", 13134, ""},                        // a graph record before the graphs register
      {"~Ax~p?\n? ", 0, "A0 x"},                // '?' is the field's minimum
      {"~Ax~p5\n0 ", 13136, "A0 x"},            // flags are 0..3
      {"~Ax~p5\n0 ", 0, "A0cl x", true},        // ... clamped with Alt held
      {"~Ax~p-1\n0 ", 0, "A0 x", true},
      {"~Ax~p123456789012\n0 ", 13136, "A0 x"}, // a short holds at most 11 characters
      {"~Ax~p123456789012\n0 ", 13136, "A0 x", true},
      {"~Ax~pq\n0 ", 13136, "A0 x"},            // not a number
      {"~Ax~p0\n70000 ", 13136, "A0 x", true},  // beyond 16 bits even with Alt
      {"~Ax~p0", 13136, "A0 x"},                // the input ends where a field is expected
      {"~Ax~p0\n0 ~e\n~Ay~p0\n0 ", 0, "A0 x"},  // record e ends the reading
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    nb = NewActive();
    mOptionModifier = c.alt ? 1 : 0;
    EXPECT_EQ(Read(c.text), c.error);
    mOptionModifier = 0;
    EXPECT_EQ(Tree(), c.tree);
  }
}

TEST_F(FileTest, StringFields) {
  char buf[32];
  std::string text = "\"two words\" bare next";
  NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  EXPECT_EQ(in.LayoutString(buf, sizeof buf), ' ');
  EXPECT_STREQ(buf, "two words");
  EXPECT_EQ(in.LayoutString(buf, sizeof buf), ' ');
  EXPECT_STREQ(buf, "bare");
  EXPECT_EQ(oCatchError([&] { in.LayoutString(buf, 3); }), 13136);  // "next" does not fit
}

TEST_F(FileTest, LookAheadLeavesTheStreamWhereItWas) {
  char buf[300];
  std::string text = "1 ~\n 2:3 :4 rest";
  NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  ASSERT_NE(in.ReadNewData(buf, 2), nullptr);
  EXPECT_STREQ(buf, "12:3:");
  EXPECT_EQ(in.ReadNewData(buf, 3), nullptr);  // an older form without the third colon
  EXPECT_EQ(in.GetShort(0, 9), 1);
  std::string longer(300, 'a');
  NotebookReader all(oNewIMemoryStream(longer.data(), static_cast<int32_t>(longer.size())));
  EXPECT_EQ(all.ReadNewData(buf, 1), nullptr);
  EXPECT_EQ(all.stream()->tell(), 0);
}

// Reads a path below the main theory from its first statement slot.
Obj** Path(const char* text, int16_t* error) {
  Obj** found = nullptr;
  NotebookReader in(oNewIMemoryStream(text, static_cast<int32_t>(strlen(text))));
  in.bottomOffset = FirstProp(MainTheory);
  *error = oCatchError([&] { found = in.rs(MainTheory, 0); });
  return found;
}

TEST_F(FileTest, StatementPaths) {
  ASSERT_EQ(Read("~T~A(a)~p0\n0 ~A(b)~p0\n0 ~A(c)~p0\n0 ~t~p0\n0 ~A(d)~p0\n0 "), 0) << loggedInfo();
  Obj** theory = SubObj(MainTheory, FirstProp(MainTheory));
  int16_t err = 0;
  EXPECT_EQ(Path("-1 ", &err), MainTheory);
  EXPECT_EQ(Path("2 0 -1 ", &err), SubObj(theory, FirstProp(theory) + 2));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Path("1 -1 ", &err), SubObj(MainTheory, FirstProp(MainTheory) + 1));
  Path("3 0 -1 ", &err);
  EXPECT_EQ(err, 13136);  // beyond the theory's statements
  Path("0 1 -1 ", &err);
  EXPECT_EQ(err, 13136);  // the container is an assumption
  Path("0 x -1 ", &err);
  EXPECT_EQ(err, 13136);
}

TEST_F(FileTest, RecordTextAtTwoPlaces) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 "), 0);
  ZeroTheSel();
  Select(SubObj(MainTheory, FirstProp(MainTheory)), kWhole);
  Select(SubObj(MainTheory, FirstProp(MainTheory) + 1), kWhole);
  ASSERT_EQ(Read("~A(x+1)~p0\n0 ~A(y)~p0\n1 ", false), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a); A0 (x + #1); A1 (y); A0 (b); A0 (x + #1); A1 (y)");
  // With nothing selected the text goes to the end of the main theory.
  ZeroTheSel();
  ASSERT_EQ(Read("~A(z)~p0\n3 ", false), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a); A0 (x + #1); A1 (y); A0 (b); A0 (x + #1); A1 (y); A2 (z)");
}

// A reading sizes nothing, even into a notebook whose view is working: it ends at the last
// statement read, and scrolling there would size every statement above it, a whole sizing of a
// long notebook that the window showing it makes again for what it shows.
TEST_F(FileTest, ReadingSizesNothing) {
  std::string text;
  for (int32_t i = 0; i < 40; ++i) text += "~A(a_" + std::to_string(i) + "+2*b^2=c/(d+1))~p0\n0 ";
  ASSERT_EQ(Read(text), 0);
  ASSERT_EQ((*MainTheory)->count - FirstProp(MainTheory), 40);
  int32_t sized = 0;
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; ++i) {
    Obj** s = SubObj(MainTheory, i);
    if (HasObjZone(s) || ((*s)->flags & kFlagSizeValid)) ++sized;
  }
  EXPECT_EQ(sized, 0);
  EXPECT_EQ(WorkingSel()[0].obj, nullptr);
}

TEST_F(FileTest, AnErrorResetsTheVersionStateAndKeepsWhatWasRead) {
  ASSERT_NE(Read("~v150 163\n~A(a)~p0\n0 ~k"), 0);
  EXPECT_EQ(Tree(), "A0 (a)");
  EXPECT_EQ(precedtab, &precedtabcurrent);
}

TEST_F(FileTest, RecordTextRoundTrips) {
  const std::string cases[] = {
      "~A(a=b)~p0\n0 ",
      "~A(g=x^2)~p1\n0 ~d",
      "~T~A(a)~p0\n0 ~A(b)~p0\n1 ~A(a+b)~p0\n0 ~s" + StepsText() + "~t~p0\n0 ~c2\n2 0 -1 0 0 -1 1 0 -1 ",
      "~A(a)~p0\n0 ~B?~p0\n0 ",
      "~Hs(?x+0):(?x)~p0\n0 ~He(a):(b)~p0\n0 ~Ht(c):(d)~p0\n0 ~Ho(e):(f)~p0\n0 ",
      "~Ie(x)~p0\n0 ~Ia(y)~p2\n0 ",
      "~V?v0 (x)~p0\n0 ~V?c256 (s)~p0\n0 ",
      "~T~A(a)~p0\n0 ~T~t~p1\n1 ~A(b)~p0\n0 ~t~p0\n0 ~A(c)~p0\n0 ",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    nb = NewActive();
    ExpectRoundTrip(text);
  }
}

// The reader takes the character after an operator along as its operand when it starts a name
// or a number; the statement must be the one the same keys type, whatever follows the operator.
TEST_F(FileTest, ReadingBuildsWhatTheSameKeysType) {
  const char* texts[] = {
      "a_12+2*b^2=c/(d+1)",     // names and digits after each operator, parentheses after one
      "x+.5", "x*?", "x+?a",     // a point, a placeholder's own text
      "a<=b", "a<>2", "a>=b",    // operators that combine with the one before them
      "x**2", "x*@y", "x*#y",
      "a-b+-c", "a-2", "2*-x",   // subtraction and negation
      "(a,b;c,d)",               // matrix separators
      "(x1+1)*2", "(12)", "((yz))", // a statement that opens with parentheses
      "a+",                      // the record after an operator
      // Whole names and numbers after an operator, and the characters that end them.
      "abc+def*12345", "x2y+3", "(abc)", "f(xyz)", "12.75e3+1", "1e+25*k",
      "x'a+b", "a''+b",          // an apostrophe maps the letter after it, not another one
      "p+abcdefghijklmnopqrstuvwxyzabcde",   // the longest name
      "q*1234567890123456789012345678901+2",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    nb = NewActive();
    const int16_t error = Read(std::string("~A") + text + "~p0\n0 ");
    const std::string read = Tree();
    nb = NewActive();
    Session.Fortranish = 1;  // the notation a reading types in
    const int16_t typedError = oCatchError([&] { TypeKeys(text); });
    EXPECT_EQ(error, typedError);
    EXPECT_EQ(read, Tree());
  }
  // One letter too many, or one digit: typing refuses it, and the reading keeps the statement
  // as the text read, with the one alert typing shows, reads on and writes the text back.
  for (const char* tooLong : {"p+abcdefghijklmnopqrstuvwxyzabcdef", "q*12345678901234567890123456789012+2"}) {
    SCOPED_TRACE(tooLong);
    nb = NewActive();
    Session.Fortranish = 1;
    alerts.clear();
    TypeKeys(tooLong);
    EXPECT_EQ(alerts, std::vector<int16_t>{kErrNameTooLong});
    nb = NewActive();
    alerts.clear();
    const std::string record = std::string("~A(") + tooLong + ")~p0\n0 ";
    ASSERT_EQ(Read(record + "~A(b)~p0\n0 "), 0);
    EXPECT_EQ(alerts, std::vector<int16_t>{kErrNameTooLong});
    EXPECT_EQ(Tree(), "A0 ?; A0 (b)");
    EXPECT_EQ(WriteTheory(), record + "~A(b)~p0\n0 ");
  }
}

TEST_F(FileTest, RecordsBuildTheirStatements) {
  ASSERT_EQ(Read("~T~A(a)~p0\n0 ~A(b)~p0\n1 ~A(a+b)~p0\n0 ~s" + StepsText() + "~t~p0\n0 ~c2\n2 0 -1 0 0 -1 1 0 -1 "),
            0) << loggedInfo();
  Obj** theory = SubObj(MainTheory, FirstProp(MainTheory));
  Obj** c = SubObj(theory, FirstProp(theory) + 2);
  ASSERT_EQ((*c)->type, 'C');
  ASSERT_EQ(ContingCount(DependencyList(c)), 2);
  EXPECT_EQ(ContingAt(DependencyList(c), 0), SubObj(theory, FirstProp(theory)));
  EXPECT_EQ(ContingAt(DependencyList(c), 1), SubObj(theory, FirstProp(theory) + 1));
  EXPECT_NE(EqData(c)->steps, nullptr);

  nb = NewActive();
  ASSERT_EQ(Read("~Ho(e):(f)~p0\n0 ~H\x01(e):(f)~p0\n0 ~Ia(y)~p0\n0 ~Ix(y)~p0\n0 "), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "H0 (e) : (f); H0 (e) : (f); I0 (y); I0 (y)");
  Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
  EXPECT_EQ(KindRecord<RuleData>(s)->popup.value, 4);
  EXPECT_EQ(KindRecord<RuleData>(SubObj(MainTheory, FirstProp(MainTheory) + 1))->popup.value, 4);
  EXPECT_EQ(KindRecord<IndepData>(SubObj(MainTheory, FirstProp(MainTheory) + 2))->popup.value, 2);
  EXPECT_EQ(KindRecord<IndepData>(SubObj(MainTheory, FirstProp(MainTheory) + 3))->popup.value, 1);
}

TEST_F(FileTest, RecordChecks) {
  // A dependency count of 0 only makes the conclusion.
  ASSERT_EQ(Read("~A(a)~p0\n0 ~c0\n0 -1 "), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "C0 (a)");
  EXPECT_EQ(ContingCount(DependencyList(SubObj(MainTheory, FirstProp(MainTheory)))), 0);

  // A dependency that names nothing is shown and dropped; the rest of the text is read.
  nb = NewActive();
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 ~c2\n1 -1 9 -1 0 -1 ~A(z)~p0\n0 "), 0) << loggedInfo();
  EXPECT_EQ(alerts, std::vector<int16_t>{13280});
  EXPECT_EQ(Tree(), "A0 (a); C0 (b); A0 (z)");
  EXPECT_EQ(ContingCount(DependencyList(SubObj(MainTheory, FirstProp(MainTheory) + 1))), 0);

  // The conclusion's own path must name an equation.
  nb = NewActive();
  EXPECT_EQ(Read("~B?~p0\n0 ~c0\n0 -1 "), 13136);
  nb = NewActive();
  EXPECT_EQ(Read("~Hs(a):(b)~p0\n0 ~d"), 13136);
  nb = NewActive();
  EXPECT_EQ(Read("~Hs(a):(b)~p0\n0 ~s"), 13136);
  nb = NewActive();
  EXPECT_EQ(Read("~NX1 0 "), 13136);
  // A table record: its type letter, its dimension and the lines of its values.
  for (const char* bad : {"~NR2 0 0 1 1 ? ? ? ?\n5\n?~p0\n0 ", "~NR1 0 0 1 2 ? ? ? ?\n1 2\n3\n?~p0\n0 ",
                          "~NC1 0 0 1 2 ? ? ? ?\n1\t2\t3\n4\t5\n?~p0\n0 ", "~NR1 0 0 1 3 ? ? ? ?\n1\n2\n",
                          "~NR1 16 0 1 1 ? ? ? ?\n1\n?~p0\n0 "}) {
    nb = NewActive();
    EXPECT_EQ(Read(bad), 13136) << bad;
  }
  nb = NewActive();
  ASSERT_EQ(Read("~NC1 3 -1 0.5 2 ? ? ? ?\n1\t-2\n?\t\xB0\ny~p0\n0 "), 0);
  Obj** t = SubObj(MainTheory, FirstProp(MainTheory));
  ASSERT_EQ((*t)->type, 'N');
  EXPECT_EQ(TableRec(t)->flags, kTableComplex | kTableDetails | kTableDefinition);
  EXPECT_EQ(TableRec(t)->start, -1);
  EXPECT_EQ(TableRec(t)->step, 0.5);
  ASSERT_EQ(TableRec(t)->count, 2);
  EXPECT_EQ(TableRow(t, 0).im, -2);
  EXPECT_TRUE(std::isinf(TableRow(t, 1).im));
  EXPECT_EQ((*TableHead(t))->type, '\'');
}

TEST_F(FileTest, ADependencyThatCannotBeNamedIsLeftOut) {
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 "), 0);
  Obj** a = SubObj(MainTheory, FirstProp(MainTheory));
  Obj** c = SubObj(MainTheory, FirstProp(MainTheory) + 1);
  Obj** detached = NewAssum(NewSym("d"));
  TxConclusion(c, a);
  AppendConting(c, detached);
  NotebookWriter out;
  out.conclusionSteps = 0;
  out.lineBreakAt = 45;
  PutObj(out, MainTheory, 0);
  const std::string text = out.TakeText();
  // The record counts and names only the dependency that can be found again.
  EXPECT_EQ(text.substr(text.find("~c")), "~c1\r1 -1 0 -1 ");
  EXPECT_EQ(alerts, std::vector<int16_t>{13321});
  ZeroContings(c);
  DisposeObj(detached);
}

TEST_F(FileTest, DeclarationDomains) {
  alerts.clear();
  ASSERT_EQ(Read("~V?vnormal (x)~p0\n0 ~V?m256 (y)~p0\n0 ~V?d77 (z)~p0\n0 ~V?q-5 (w)~p0\n0 "), 0)
      << loggedInfo();
  EXPECT_EQ(alerts, std::vector<int16_t>{13200});  // 77 is on no item
  auto decl = [](int32_t k) { return KindRecord<VarDefData>(SubObj(MainTheory, FirstProp(MainTheory) + k)); };
  EXPECT_EQ(decl(0)->behaviorPopup.value, 0);
  EXPECT_EQ(decl(0)->classPopup.value, 2);
  EXPECT_EQ(decl(1)->behaviorPopup.value, 256);
  EXPECT_EQ(decl(1)->classPopup.value, 3);
  EXPECT_EQ(decl(2)->behaviorPopup.itemCode, 229 << 8 | 1);
  EXPECT_EQ(decl(2)->behaviorPopup.value, 0);
  EXPECT_EQ(decl(2)->classPopup.value, 4);
  EXPECT_EQ(decl(3)->behaviorPopup.value, 0);  // a negative value counts as 0
  EXPECT_EQ(decl(3)->classPopup.value, 5);
}

TEST_F(FileTest, OutlineLevels) {
  // Deeper than one below the row above: one below it, and no longer collapsed.
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n1 ~A(c)~p1\n5 "), 0);
  EXPECT_EQ(Tree(), "A0 (a); A1 (b); A2 (c)");
  // The first statement of a theory is at level 0 (and not collapsed when it said deeper).
  nb = NewActive();
  ASSERT_EQ(Read("~A(a)~p1\n3 ~T~A(b)~p0\n255 ~t~p0\n0 "), 0);
  EXPECT_EQ(Tree(), "A0 (a); T0 {A0 (b)}");
  // A statement continuing the row above keeps 255.
  nb = NewActive();
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n255 "), 0);
  EXPECT_EQ(Tree(), "A0 (a); A255 (b)");

  // Record text read under a level-2 statement gets 2 added, but not inside a theory it carries.
  nb = NewActive();
  ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n1 ~A(c)~p0\n2 ~A(d)~p0\n0 "), 0);
  ZeroTheSel();
  Select(SubObj(MainTheory, FirstProp(MainTheory) + 2), kWhole);
  ASSERT_EQ(Read("~A(x)~p0\n0 ~T~A(y)~p0\n0 ~A(z)~p0\n1 ~t~p0\n0 ", false), 0) << loggedInfo();
  EXPECT_EQ(Tree(), "A0 (a); A1 (b); A2 (c); A2 (x); T2 {A0 (y); A1 (z)}; A0 (d)");
}

// ---- infix text ----

std::string Infix(Obj** node) {
  NotebookWriter out;
  out.lineBreakAt = 1000;
  out.displayedDigits = 0;
  PutObj(out, node, 0);
  std::string s = out.TakeText();
  return s;
}

Obj** RealLeaf(double x) {
  Obj** h = NewObj('r', sizeof x);
  SetRealValue(h, x);
  return h;
}

// Typed parentheses stay in the tree as nodes; the written text has them only where they are
// needed, so trees are compared without them.
Obj** WithoutParens(Obj** e) {
  while ((*e)->type == '(' && (*e)->count > 0) {
    Obj** inner = TakeObj(e, 0);
    DisposeObj(e);
    e = inner;
  }
  if (!IsLeaf(e))
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
      if (SubObj(e, i) != nullptr) SetObj(e, i, WithoutParens(TakeObj(e, i)));
  return e;
}

struct InfixCase {
  const char* expr;  // test notation, or null for the node given
  const char* text;
  bool retype = true;  // typing the text rebuilds an equal tree
};

TEST_F(FileTest, InfixText) {
  const InfixCase cases[] = {
      {"a - b", "a-b"},
      {"(a + b)*c", "(a+b)*c"},
      {"a*b + c", "a*b+c"},
      {"f(x)/2", "(f(x))/2", false},  // typed, f( is a product unless f is a function
      {"x^(y^z)", "x^(y^z)"},
      {"(x^y)^z", "(x^y)^z"},
      {"[a, b; c, d]", "(a,b;c,d)"},
      {"[a, b; c, d] + 1", "(a,b;c,d)+1"},
      {"@j[f, x, a, b]", "Integral(f):(x):(a):(b)"},
      {"@l[f, x, a | 43]", "LimitP(f):(x):(a)"},
      {"@l[f, x, a | 0]", "Limit(f):(x):(a)"},
      {"@p[x | 112]", "Diff(x)"},
      {"@p[x | 100]", "Derivative(x)"},
      {"`x", "?x"},
      {"\\x8C", "'a"},  // alpha
      {"a - (b + c)", "a-(b+c)"},
      {"-a + b", "-a+b"},
      {"a <= b", "a<=b"},
      {"x_k", "x_k"},
      // A group the text closes, followed by an operator of an enclosing node: the caret stays
      // behind the group, so the node ending with it is written in parentheses of its own.
      {"2*(a + b) + 1", "(2*(a+b))+1"},
      {"x^(n + 1) + 2", "(x^(n+1))+2"},
      {"-(a + b) + 1", "(-(a+b))+1"},
      {"3*x^(n + 1)*y", "3*(x^(n+1))*y"},
      {"a - (b + c)*d - e", "a-(b+c)*d-e"},
      {"a = (b + c)*2", "a=(b+c)*2"},
      {"@%[2]/3", "(sqrt(2))/3"},
      {"@|[x] + 1", "(abs(x))+1"},
  };
  for (const InfixCase& c : cases) {
    SCOPED_TRACE(c.expr);
    Obj** e = nullptr;
    ASSERT_EQ(oCatchError([&] { e = ReadExpr(c.expr); }), 0);
    std::string text;
    ASSERT_EQ(oCatchError([&] { text = Infix(e); }), 0);
    EXPECT_EQ(text, c.text);
    if (c.retype) {
      nb = NewActive();
      ASSERT_EQ(Read(std::string("~A") + c.text + "~p0\n0 "), 0) << loggedInfo();
      Obj** typed = TakeObj(SubObj(MainTheory, FirstProp(MainTheory)), 0);
      typed = WithoutParens(typed);
      EXPECT_EQ(ShowExpr(typed), ShowExpr(e));
      DisposeObj(typed);
    }
    DisposeObj(e);
  }
  Obj** sum = NewNary('+', 0);
  EXPECT_EQ(Infix(sum), "0");
  DisposeObj(sum);
  Obj** r = RealLeaf(0.1);
  EXPECT_EQ(Infix(r), "0.1");
  {
    NotebookWriter out;
    out.displayedDigits = 1;  // clipboard text: the digits the notebook shows
    out.lineBreakAt = 1000;
    PutObj(out, r, 0);
    EXPECT_EQ(out.TakeText(), "0.1");
  }
  DisposeObj(r);
  r = RealLeaf(HUGE_VAL);
  EXPECT_EQ(Infix(r), "\xB0");
  DisposeObj(r);
  Obj** name = NewSym("x\x87");  // a letter without an apostrophe form types itself
  EXPECT_EQ(Infix(name), "x\x87");
  DisposeObj(name);
  Obj** unwritable = NewBin('f', NewSym("a"), NewSym("b"));
  EXPECT_EQ(Infix(unwritable), "?");
  EXPECT_TRUE(Logged("UnText"));
  DisposeObj(unwritable);
}

TEST_F(FileTest, LongExpressionsContinueOnANewLine) {
  std::string sum = "a";
  for (char k = 'b'; k <= 'z'; ++k) sum += std::string(" + ") + k;
  ASSERT_EQ(Read("~A(" + std::string("a1") + ")~p0\n0 "), 0);
  Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
  Obj** old = TakeObj(s, 0);
  DisposeObj(old);
  SetObj(s, 0, ReadExpr(sum));
  std::string text = WriteTheory();
  size_t at = text.find("~\n ");
  ASSERT_NE(at, std::string::npos);
  // The break comes before the first node that starts beyond 45 characters.
  EXPECT_GT(at, 45u);
  EXPECT_LT(at, 50u);
  EXPECT_EQ(text.substr(at - 1, 5), "+~\n w");
  nb = NewActive();
  ExpectRoundTrip(text);
}

}  // namespace
