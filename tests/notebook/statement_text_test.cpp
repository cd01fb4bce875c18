// A statement built from its record text at once must be the very tree typing that text key by
// key builds: every notebook the project holds, statements of every form the builder takes and
// of forms it leaves to typing, and random statements (as written and as the program writes
// them back) are read both ways and their trees compared node by node. QUANTORA_STATEMENT_RUNS
// sets how many random notebooks (200 by default).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "file_fixture.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "notebook/file_read.h"
#include "notebook/session.h"
#include "notebook/statement_text.h"

namespace {

// Every node with everything typing may set: kind, slot count, flags, outline level, the second
// flags byte, a leaf's text, a wildcard's letter, a statement's kept text.
void Dump(Obj** node, std::string& out) {
  if (node == nullptr) {
    out += "_";
    return;
  }
  const Obj& o = **node;
  out += static_cast<char>(o.type);
  out += "[" + std::to_string(o.count) + " " + std::to_string(o.flags) + " " + std::to_string(o.level) + " " +
         std::to_string(o.flags2);
  if (o.type == oKind::Symbol || o.type == oKind::NumberText) out += " " + std::string(LeafText(node));
  if (o.type == kWildcardKind) out += " " + std::string(1, static_cast<char>(KindData(*node)[0]));
  if (const oKeptText* kept = IsProp(node) ? KeptTextOf(node) : nullptr) out += " kept:" + kept->text;
  out += "]";
  if (o.type == oKind::Wildcard || o.type == oKind::Symbol || o.type == oKind::NumberText || o.type == oKind::Unknown)
    return;
  out += "(";
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    if (i > FirstSubObj(node)) out += ",";
    Dump(SubObj(node, i), out);
  }
  out += ")";
}

class StatementTextTest : public FileTest {
 protected:
  void TearDown() override {
    SetDirectStatementText(true);
    FileTest::TearDown();
  }

  Notebook* fresh_ = nullptr;

  struct Reading {
    int16_t error;
    std::vector<std::string> alerts;
    std::string tree;
    std::string written;
  };

  // Reads text into a fresh notebook, built at once where it can be or typed throughout.
  Reading ReadWay(const std::string& text, bool direct) {
    SetDirectStatementText(direct);
    // One notebook for every reading, emptied before each (a new one is costly to make).
    if (fresh_ == nullptr) fresh_ = NewActive();
    ZeroTheSel();
    DeleteObj(MainTheory, FirstProp(MainTheory), (*MainTheory)->count);
    Reading r;
    // As a file opens: no view active while the text is read.
    oPane* active = Session.ActiveView;
    oPane* front = Session.ActiveNBView;
    Session.ActiveView = nullptr;
    Session.ActiveNBView = nullptr;
    // Every alert with its text: the line a kept statement is named by is part of it.
    const auto shownBefore = oEffects().alert;
    oEffects().alert = [&r](int16_t, int16_t code, const char* shown) {
      const char* extra = oGetErrorAuxString();
      r.alerts.push_back(std::to_string(code) + " " + (shown ? shown : "") + " " + (extra ? extra : ""));
      return int16_t{1};
    };
    // Through a stream that counts lines, as the opener reads.
    NotebookReader in(new oLineCountingIStream(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size()))));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    r.error = oCatchError([&] { ReadInObj(in); });
    oEffects().alert = shownBefore;
    Session.ActiveView = active;
    Session.ActiveNBView = front;
    Dump(MainTheory, r.tree);
    r.written = WriteTheory();
    SetDirectStatementText(true);
    return r;
  }

  // Reads text both ways: the same error, alerts, tree and written text. Returns how many
  // statements were built at once.
  int32_t ExpectSameBothWays(const std::string& text) {
    SCOPED_TRACE(text.substr(0, 300));
    const Reading typed = ReadWay(text, false);
    const int32_t before = StatementsBuiltFromText();
    const Reading built = ReadWay(text, true);
    EXPECT_EQ(built.error, typed.error);
    EXPECT_EQ(built.alerts, typed.alerts);
    EXPECT_EQ(built.tree, typed.tree);
    EXPECT_EQ(built.written, typed.written);
    return StatementsBuiltFromText() - before;
  }
};

// Statements of every form the builder follows, and of forms it leaves to typing (a call, an
// operator template, an implicit product, a name with an apostrophe, an exponent, a double
// operator, a leaf too long, a line continuation): the same trees either way, and each read the
// way it says.
TEST_F(StatementTextTest, BuildsWhatTypingBuilds) {
  struct Case {
    const char* text;
    int32_t atOnce;  // statements built at once
  };
  const Case cases[] = {
      {"~A(x)~p0\n0 ", 1},
      {"~A(a_1+2*b^2=c/(d+1))~p0\n0 ", 1},
      {"~Hs(?x*0):(0)~p0\n0 ", 1},
      {"~Ie(x+?y)~p0\n0 ", 1},
      {"~A(-x)~p0\n0 ", 1},
      {"~A(-(a+b)*c)~p0\n0 ", 1},
      {"~A(a-b-c+d)~p0\n0 ", 1},
      {"~A(a-b*c)~p0\n0 ", 1},
      {"~A(a-b^2)~p0\n0 ", 1},
      {"~A(-a^2+b)~p0\n0 ", 1},
      {"~A(a*-b)~p0\n0 ", 1},
      {"~A(a*-b+c)~p0\n0 ", 1},
      {"~A(a^-(b+c))~p0\n0 ", 1},
      {"~A(a^-b)~p0\n0 ", 1},
      {"~A(a^b^c)~p0\n0 ", 1},
      {"~A((a^b)^c)~p0\n0 ", 1},
      {"~A(a/b/c)~p0\n0 ", 1},
      {"~A(a/(b/c))~p0\n0 ", 1},
      {"~A(a=b=c)~p0\n0 ", 1},
      {"~A(x_1_2)~p0\n0 ", 1},
      {"~A(((a)))~p0\n0 ", 1},
      {"~A((a+b)*(c-d)/(e+f)^2-g)~p0\n0 ", 1},
      {"~A(2.5*x=10.)~p0\n0 ", 1},
      {"~A(\xB9*r\xB4^2)~p0\n0 ", 1},
      {"~A(-?x-(-y))~p0\n0 ", 1},
      {"~A(a+b)~p0\n0 ~A(c*d)~p0\n1 ~A(e)~p3\n0 ", 3},
      {"~A(x=1)~p0\n0 ~d", 1},
      // Declarations, and calls of what the declarations read before declare a function.
      {"~V?v0 (f)~p0\n0 ", 1},
      {"~V?f0 (f)~p0\n0 ~A(f(y))~p0\n0 ", 2},
      {"~V?f0 (f)~p0\n0 ~A(f(x+1)^2-f(f(2))/3)~p0\n0 ", 2},
      {"~V?f0 (f)~p0\n0 ~A(f(y)x+f(-y)2)~p0\n0 ", 2},
      {"~V?f0 (f)~p0\n0 ~V?v0 (g)~p0\n0 ~A(g(y)+f(y))~p0\n0 ", 2},
      {"~V?v0 (f)~p0\n0 ~A(f(y))~p0\n0 ", 1},
      {"~A(f(y))~p0\n0 ~V?f0 (f)~p0\n0 ", 1},
      {"~V?f0 (f(x))~p0\n0 ", 0},
      {"~V?f0 (sqrt)~p0\n0 ~A(sqrt(y))~p0\n0 ", 2},
      // Square roots and absolute values written as calls; other templates are typed.
      {"~A(sqrt(x+1))~p0\n0 ", 1},
      {"~A(abs(x)-sqrt(2)^2=sqrt(abs(y)))~p0\n0 ", 1},
      {"~A(root(x))~p0\n0 ", 0},
      {"~A(Integral(x))~p0\n0 ", 0},
      // Implicit products: a name or number right after an operand.
      {"~A(2x)~p0\n0 ", 1},
      {"~A(2x^2+3ab-x2y)~p0\n0 ", 1},
      {"~A((a+b)c=(a)2)~p0\n0 ", 1},
      {"~A(a*-2x+?xy)~p0\n0 ", 1},
      {"~A((a*-b)x)~p0\n0 ", 1},
      {"~A(2.5x/3.y)~p0\n0 ", 1},
      {"~A(2e)~p0\n0 ", 0},
      {"~A(2.5E)~p0\n0 ", 0},
      {"~A(a b)~p0\n0 ", 0},
      {"~A('p*r^2)~p0\n0 ", 0},
      {"~A(1e5)~p0\n0 ", 0},
      {"~A(a--b)~p0\n0 ", 0},
      {"~A(--a)~p0\n0 ", 0},
      {"~A(a**b)~p0\n0 ", 0},
      {"~A(x<=y)~p0\n0 ", 1},
      {"~A(a<b+1)~p0\n0 ", 1},
      {"~A(-a>=b^2)~p0\n0 ", 1},
      {"~A(a<>b)~p0\n0 ", 1},
      {"~A(a<b>c)~p0\n0 ", 1},
      {"~A(a=>b)~p0\n0 ", 0},
      {"~A(a<=-b)~p0\n0 ", 1},
      {"~A(1.2.3)~p0\n0 ", 0},
      {"~A(a+)~p0\n0 ", 0},
      {"~A(a))~p0\n0 ", 0},
      {"~A((a)~p0\n0 ", 1},
      {"~A(x=123456789012345678901234567890123456789)~p0\n0 ", 0},
      {"~A(abcdefghijklmnopqrstuvwxyzabcdefghij)~p0\n0 ", 0},
      {"~A(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z+a+b+c+d+e+f+g+~\n   h+i)~p0\n0 ", 1},
      {"~A(a+b~\nc)~p0\n0 ", 0},
      // Kept as its text (a number longer than a leaf holds): the alert names the line the
      // statement starts on, though its text was read ahead past a line end.
      {"~V?v0 (x)~p0\n0 ~A(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z+a+b+c+d+e+f+g+~\n   "
       "h+123456789012345678901234567890123456789)~p0\n0 ",
       1},
      {"~A(a+b~ c)~p0\n0 ", 0},
      {"~Hs(?x):(?x+1):(2)~p0\n0 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t built = ExpectSameBothWays(c.text);
    EXPECT_EQ(built, c.atOnce);
  }
}

// A statement read at once leaves the selection as typing leaves it: text read into a notebook
// at a selected statement goes on after it, and the record after the text finds its statement.
TEST_F(StatementTextTest, TextReadAtASelectionGoesWhereTypingPutsIt) {
  for (bool direct : {false, true}) {
    SetDirectStatementText(direct);
    nb = NewActive();
    ASSERT_EQ(Read("~A(a)~p0\n0 ~A(b)~p0\n0 "), 0);
    ZeroTheSel();
    Select(SubObj(MainTheory, FirstProp(MainTheory)), kWhole);
    ASSERT_EQ(Read("~A(c+d)~p1\n1 ~A(e)~p2\n0 ", false), 0);
    EXPECT_EQ(Tree(), "A0 (a); A1c (c + d); A0l (e); A0 (b)") << (direct ? "built at once" : "typed");
  }
}

// Every notebook the project holds (the tests' fixtures, the fuzzer's seeds and the starter
// notebooks), read both ways. Records this fixture has no reader for end the reading the same
// way both times.
TEST_F(StatementTextTest, EveryNotebookOfTheProjectReadsTheSameBothWays) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"/tests/fixtures/notebooks", "/fuzz/corpus/notebook_file", "/resources/Quantora"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(QUANTORA_SOURCE_DIR) + folder))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int32_t built = 0;
  for (const auto& path : files) {
    if (path.extension() != ".vnb" && path.parent_path().filename() != "notebook_file") continue;
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    built += ExpectSameBothWays(ss.str());
  }
  EXPECT_GT(built, 0);
}

// Random statements of names, numbers, wildcards, operators and parentheses, with now and then a
// character the builder leaves to typing; then the same notebooks as the program writes them.
class RandomStatements {
 public:
  explicit RandomStatements(uint32_t seed) : rng_(seed) {}

  int32_t Between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

  std::string Leaf() {
    static const char* const leaves[] = {"x", "y", "ab", "Q", "0", "7", "42", "3.5", "10.", "?x", "?b", "t"};
    return leaves[Between(0, 11)];
  }

  // Calls of f (declared a function when the notebook starts with its declaration), of g
  // (declared a variable) and of sqrt and abs; implicit products (no operator).
  std::string Expression(int32_t depth) {
    const int32_t pick = depth <= 0 ? 0 : Between(0, 11);
    if (pick <= 2) return Leaf();
    if (pick == 3) return "-" + Expression(depth - 1);
    if (pick == 4) return "(" + Expression(depth - 1) + ")";
    if (pick == 5) {
      static const char* const calls[] = {"f(", "g(", "sqrt(", "abs("};
      return calls[Between(0, 3)] + Expression(depth - 1) + ")";
    }
    static const char* const ops[] = {"+", "-", "*", "/", "^", "_", "=", "<", ">", "<=", ">=", "<>", ""};
    return Expression(depth - 1) + ops[Between(0, 12)] + Expression(depth - 1);
  }

  // Now and then a character out of the builder's way: a blank, a bracket, an apostrophe, a
  // relation, a dot, a letter right after a number.
  std::string Spoiled(std::string e) {
    if (Between(0, 5) != 0) return e;
    static const char junk[] = " ('.<>!|2x-)*";
    e.insert(static_cast<size_t>(Between(0, static_cast<int32_t>(e.size()))), 1, junk[Between(0, 12)]);
    return e;
  }

  std::string Notebook() {
    std::string text;
    if (Between(0, 1) == 0) text += "~V?f0 (f)~p0\n0 ~V?v0 (g)~p0\n0 ";
    const int32_t statements = Between(1, 8);
    for (int32_t i = 0; i < statements; ++i) {
      const std::string e = Spoiled(Expression(Between(0, 5)));
      switch (Between(0, 3)) {
        case 0: text += "~Hs(" + e + "):(" + Spoiled(Expression(Between(0, 3))) + ")~p0\n0 "; break;
        case 1: text += "~Ie(" + e + ")~p0\n0 "; break;
        default: text += "~A(" + e + ")~p0\n" + std::to_string(Between(0, 1)) + " "; break;
      }
    }
    return text;
  }

 private:
  std::mt19937 rng_;
};

TEST_F(StatementTextTest, RandomStatementsReadTheSameBothWays) {
  const char* env = std::getenv("QUANTORA_STATEMENT_RUNS");
  const int32_t runs = env ? std::max(1, std::atoi(env)) : 200;
  int32_t built = 0;
  for (int32_t run = 0; run < runs; ++run) {
    RandomStatements make(static_cast<uint32_t>(10300 + run));
    const std::string text = make.Notebook();
    SCOPED_TRACE("notebook " + std::to_string(run));
    built += ExpectSameBothWays(text);
    // As the program writes what typing built: its own parentheses and operators.
    const Reading typed = ReadWay(text, false);
    if (typed.error == 0) built += ExpectSameBothWays(typed.written);
  }
  EXPECT_GT(built, runs);
}

}  // namespace
