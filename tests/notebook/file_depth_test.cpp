// Text nested deeper than any statement may go: a statement or case too deep is kept as the text
// read, with one message, and written back unchanged; a copy carries the text, an edit drops it;
// text typed too deep into a statement that was already there is refused.
#include <string>

#include "core/errors.h"
#include "expr/kept_text.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "file_fixture.h"
#include "notebook/session.h"

namespace {

std::string Repeat(const std::string& s, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += s;
  return out;
}
std::string Nested(const std::string& open, const std::string& inner, int32_t n) {
  return Repeat(open, n) + inner + std::string(static_cast<size_t>(n), ')');
}

struct DeepCase {
  const char* name;
  std::string text;
  int32_t kept;  // statements kept as text
};

TEST_F(FileTest, StatementsTooDeepAreKeptAsTheTextRead) {
  const std::string deepParens = "~A(" + Nested("(", "x", 6000) + ")~p0\n0 ";
  const std::string deepCases =
      Repeat("~T", kMaxCaseDepth + 40) + "~A(x=1)~p0\n0 " + Repeat("~t~p0\n0 ", kMaxCaseDepth + 40);
  const DeepCase cases[] = {
      {"parentheses", deepParens, 1},
      // Two levels a call (the call and the parentheses of its argument), with a line continuation.
      {"calls", "~A(" + Repeat("sin(", 1500) + "~\n  " + Nested("sin(", "x", 1500) + std::string(1500, ')') + ")~p0\n0 ", 1},
      {"a definition", "~A(y=" + Nested("x^(", "x", 3000) + ")~p1\n0 ~d", 1},
      // Just past the limit (two levels a power): the caret, looked at every so many characters,
      // is never too deep when looked at, so only measuring the finished statement finds it.
      {"just past the limit", "~A(" + Nested("x^(", "x", kMaxTreeDepth / 2 + 10) + ")~p0\n0 ", 1},
      {"cases", deepCases, 1},
      {"two statements", deepParens + "~A(y=1)~p0\n0 " + deepParens, 2},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    nb = NewActive();
    alerts.clear();
    ASSERT_EQ(Read(c.text), 0);
    EXPECT_EQ(KeptStatementCount(), c.kept);
    EXPECT_EQ(alerts, std::vector<int16_t>{kErrTooDeep});
    // (Compared whole; printed only by its length, the texts are long.)
    const std::string written = WriteTheory();
    EXPECT_TRUE(written == c.text) << "written back " << written.size() << " bytes of " << c.text.size();
    Session.reset();
    EXPECT_EQ(KeptStatementCount(), 0);
  }
}

TEST_F(FileTest, StatementsUpToTheLimitAreBuilt) {
  // x^(x^(...)) of n levels is 2n nodes below the statement's expression.
  nb = NewActive();
  const std::string text = "~A(" + Nested("x^(", "x", kMaxTreeDepth / 2 - 2) + ")~p0\n0 ";
  ASSERT_EQ(Read(text), 0);
  EXPECT_EQ(KeptStatementCount(), 0);
  EXPECT_TRUE(alerts.empty());
  Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
  const int32_t depth = TreeDepth(SubObj(s, 0), kMaxTreeDepth);
  EXPECT_LE(depth, kMaxTreeDepth);
  EXPECT_GT(depth, kMaxTreeDepth - 5);
}

TEST_F(FileTest, AKeptStatementsCopyKeepsTheTextAndAnEditDropsIt) {
  nb = NewActive();
  const std::string text = "~A(" + Nested("(", "x", 6000) + ")~p0\n0 ";
  ASSERT_EQ(Read(text), 0);
  Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
  ASSERT_NE(KeptTextOf(s), nullptr);
  Obj** copy = DupObj(s);
  ASSERT_NE(KeptTextOf(copy), nullptr);
  EXPECT_EQ(KeptTextOf(copy)->text, KeptTextOf(s)->text);
  EXPECT_EQ(KeptStatementCount(), 2);
  DisposeObj(copy);
  EXPECT_EQ(KeptStatementCount(), 1);
  // Typing replaces the placeholder: the statement is what was typed, and is written so.
  SetObj(s, 0, NewSym("y"));
  EXPECT_EQ(KeptTextOf(s), nullptr);
  EXPECT_EQ(WriteTheory(), "~A(y)~p0\n0 ");
}

TEST_F(FileTest, TextTypedTooDeepIntoAStatementThereBeforeIsRefused) {
  nb = NewActive();
  ASSERT_EQ(Read("~A(?)~p0\n0 "), 0);
  // The placeholder of the statement is where pasted text goes.
  Obj** s = SubObj(MainTheory, FirstProp(MainTheory));
  Obj** place = SubObj(s, 0);
  while ((*place)->type == '(') place = SubObj(place, 0);
  ASSERT_EQ((*place)->type, '?');
  ZeroTheSel();
  Select(place, kWhole);
  EXPECT_EQ(Read(Nested("(", "x", 6000), false), kErrTooDeep);
  EXPECT_EQ(KeptStatementCount(), 0);
  // Typing stopped at the limit (checked every 256 characters).
  ASSERT_GT((*MainTheory)->count, FirstProp(MainTheory));
  s = SubObj(MainTheory, FirstProp(MainTheory));
  EXPECT_LE(TreeDepth(SubObj(s, 0), 2 * kMaxTreeDepth), kMaxTreeDepth + 300);
}

}  // namespace
