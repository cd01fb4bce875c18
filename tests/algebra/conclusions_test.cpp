// Conclusions: the cascade after edits and deletions. (The commands that cut or swap
// derivations are the notebook's: engine_commands_test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "algebra/derivation_steps.h"
#include "knowledge_fixture.h"

namespace {

class ConclusionsTest : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    a_ = Assume("x = 1");
    c1_ = Conclude("x = 2", {a_});
    c2_ = Conclude("x = 3", {a_});
    c3_ = Conclude("x = 4", {c1_});
  }
  bool OutOfDate(Obj** c) { return (EqFlags(c) & kEquationOutOfDate) != 0; }
  Obj** a_ = nullptr;
  Obj** c1_ = nullptr;
  Obj** c2_ = nullptr;
  Obj** c3_ = nullptr;
};

TEST_F(ConclusionsTest, EditMarksAndQueuesDependants) {
  ChangeObj(SubObj(a_, 0));
  EXPECT_TRUE(OutOfDate(c1_) && OutOfDate(c2_) && OutOfDate(c3_));
  EXPECT_EQ(queued_, (std::vector<Obj**>{c1_, c3_, c2_}));
  EXPECT_EQ(ReCompile & ReMiniCompile, 1);
  queued_.clear();
  ChangeObj(SubObj(a_, 0));
  EXPECT_TRUE(queued_.empty()) << "conclusions already out of date are not visited again";
}

TEST_F(ConclusionsTest, EditWithReDerivationOffOnlyMarks) {
  reDerive_ = false;
  ChangeObj(SubObj(a_, 0));
  EXPECT_TRUE(OutOfDate(c1_) && OutOfDate(c2_) && OutOfDate(c3_));
  EXPECT_TRUE(queued_.empty());
}

TEST_F(ConclusionsTest, DeletingASourceCutsItsDirectConclusionsLoose) {
  int32_t at = (*a_)->index;
  PropFuneral(a_);
  DeleteObj(main_, at, at + 1);
  EXPECT_EQ((*c1_)->type, 'A');
  EXPECT_EQ((*c2_)->type, 'A');
  EXPECT_EQ(EqData(c1_)->contingencies, nullptr);
  EXPECT_EQ((*c3_)->type, 'C') << "its source still exists";
}

TEST_F(ConclusionsTest, DeletingADeclarationUnbindsItsReferences) {
  Obj** s = NewAssum(Bound("x + y"));
  InsertObj(main_, (*main_)->count, s);
  PropFuneral(DeclOf("x"));
  EXPECT_EQ((*SubObj(SubObj(s, 0), 0))->type, '\'');
  EXPECT_EQ((*SubObj(SubObj(s, 0), 1))->type, 'v');
}

TEST_F(ConclusionsTest, EditedTableNumbersAreFlagged) {
  Obj** table = NewTestStatement('N', 0);
  SetObj(table, 0, NewNum("12"));
  InsertObj(main_, (*main_)->count, table);
  ChangeObj(SubObj(table, 0));
  EXPECT_EQ(tableOptions_[table] & 8, 8);
  Obj** s = Assume("1 + 2");
  ChangeObj(SubObj(SubObj(s, 0), 0));
  EXPECT_EQ(tableOptions_.count(s), 0u);
}

TEST_F(ConclusionsTest, CopiesOwnTheirListsAndSteps) {
  auto* step = static_cast<ManipStep*>(oAllocObjBlock(sizeof(ManipStep) + 8));
  step->next = nullptr;
  step->code = 4;
  EqData(c1_)->steps = step;
  ObjHolder copy(DupObj(c1_));
  ASSERT_NE(EqData(copy.get())->steps, nullptr);
  EXPECT_NE(EqData(copy.get())->steps, step);
  EXPECT_EQ(EqData(copy.get())->steps->code, 4);
  EXPECT_NE(EqData(copy.get())->contingencies, EqData(c1_)->contingencies);
  EXPECT_EQ(ContingAt(EqData(copy.get())->contingencies, 0), a_);
}

}  // namespace

namespace {

TEST_F(ConclusionsTest, GatheringStopsAtTheFirstErrorAndShowsItOnce) {
  Obj** bad = Assume("x^1 = 0");
  EqData(bad)->flags |= kEquationDefinition;
  Obj** later = Assume("y = 2");
  EqData(later)->flags |= kEquationDefinition;
  Compile(main_);
  EXPECT_EQ(dialogs_, (std::vector<int16_t>{kErrOrderRange}));
  SetTheory(main_);
  ObjHolder y(Bound("y"));
  EXPECT_TRUE(GetVarKnowledge(y.get())->value.notLookedUp()) << "the statements after it are skipped";
}

}  // namespace

namespace {

TEST_F(ConclusionsTest, MadeFromASource) {
  Obj** s = Assume("x = 5");
  TxConclusion(s, a_);
  EXPECT_EQ((*s)->type, 'C');
  EXPECT_TRUE(EqFlags(s) & kEquationWasAssumption);
  ASSERT_EQ(ContingCount(EqData(s)->contingencies), 1);
  EXPECT_EQ(ContingAt(EqData(s)->contingencies, 0), a_);
  // The step records the source, the first statement of its dependencies.
  ASSERT_EQ(StepCount(s), 1);
  EXPECT_EQ(StepAt(s, 0)->code, 1023) << "the source is a relation";
  EXPECT_EQ(StepOf(StepAt(s, 0))->count, 1);
  EXPECT_EQ(StepOf(StepAt(s, 0))->data[0], 0);
  Obj** plain = Assume("x + 1");
  Obj** t = Assume("y = 1");
  TxConclusion(t, plain);
  ASSERT_EQ(StepCount(t), 1);
  EXPECT_EQ(StepAt(t, 0)->code, 1022);
  AppendConting(t, SubObj(a_, 0));
  AppendConting(t, a_);
  EXPECT_EQ(ContingCount(EqData(t)->contingencies), 2) << "a statement is listed once";
}

}  // namespace

namespace {

// The rule the scan after an edit follows, walked plainly: the theory, then each statement
// below it in order, and for each conclusion newly marked a walk of that conclusion's theory
// for its own dependants before going on.
void WalkCheck(Obj** p, Obj** source, std::vector<Obj**>* marked);
void WalkScan(Obj** theory, Obj** source, std::vector<Obj**>* marked) {
  WalkCheck(theory, source, marked);
  if (!IsTheory(theory)) return;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    WalkCheck(s, source, marked);
    if (IsTheory(s)) WalkScan(s, source, marked);
  }
}
void WalkCheck(Obj** p, Obj** source, std::vector<Obj**>* marked) {
  if ((*p)->type != 'C' || !DependsOn(p, source) || (EqFlags(p) & kEquationOutOfDate)) return;
  EqData(p)->flags |= kEquationOutOfDate;
  marked->push_back(p);
  WalkScan((*p)->parent, p, marked);
}

// Random webs of dependencies over the main theory and two case theories, one inside the
// other, sources before and after their conclusions and circles among them: an edit marks and
// queues the same conclusions in the same order as the plain walk.
TEST_F(ConclusionsTest, AnEditMarksInTheOrderOfAWalkOfTheTheoryPerMarkedConclusion) {
  Obj** outer = NewTestStatement('T', 0);
  InsertObj(main_, (*main_)->count, outer);
  Obj** inner = NewTestStatement('T', 0);
  InsertObj(outer, (*outer)->count, inner);
  Obj** theories[] = {main_, outer, inner};
  std::mt19937 rng(35);
  std::vector<Obj**> all{a_, c1_, c2_, c3_};
  for (int32_t k = 0; k < 60; ++k) {
    Obj** theory = theories[rng() % 3];
    all.push_back(rng() % 4 == 0 ? Assume("y = 1", theory) : Conclude("y = 2", {}, theory));
  }
  for (Obj** s : all) {
    if ((*s)->type != 'C') continue;
    for (uint32_t n = 1 + rng() % 3; n > 0; --n) AppendConting(s, all[rng() % all.size()]);
  }
  auto clear = [&] {
    for (Obj** s : all) EqData(s)->flags &= static_cast<uint8_t>(~kEquationOutOfDate);
    queued_.clear();
  };
  int32_t longest = 0;
  for (Obj** source : all) {
    clear();
    std::vector<Obj**> walked;
    WalkScan((*source)->parent, source, &walked);
    clear();
    // An edit of an assumption, and the same scan for a conclusion brought up to date.
    if ((*source)->type == 'C') DQScan((*source)->parent, source, 0);
    else ChangeObj(SubObj(source, 0));
    EXPECT_EQ(queued_, walked) << "source " << (*source)->index;
    longest = std::max(longest, static_cast<int32_t>(walked.size()));
  }
  EXPECT_GT(longest, 10) << "the web should hold long cascades";
}

// An edit finds the one dependant of its statement however many case theories stand beside or
// around the one that holds it: among forty sibling cases (first, middle or last of them), or
// forty cases deep.
TEST_F(ConclusionsTest, AnEditReachesItsOnlyDependantAmongManyCases) {
  for (const int32_t at : {0, 31, 32, 39, -1}) {
    SCOPED_TRACE(at);
    Obj** source = Assume("z = 1");
    Obj** holder = main_;
    for (int32_t k = 0; k < 40; ++k) {
      Obj** theory = NewTestStatement('T', 0);
      // at -1: each case inside the last one; else side by side in the main theory
      Obj** into = at < 0 ? holder : main_;
      InsertObj(into, (*into)->count, theory);
      if (at < 0 || k == at) holder = theory;
    }
    Obj** dependant = Conclude("z = 2", {source}, holder);
    queued_.clear();
    ChangeObj(SubObj(source, 0));
    EXPECT_TRUE(EqFlags(dependant) & kEquationOutOfDate);
    EXPECT_EQ(queued_, std::vector<Obj**>{dependant});
  }
}

}  // namespace
