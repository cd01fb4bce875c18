// Transform: the choice among matching rules, its choice dialog and replay, and Trace.
#include "algebra/transform.h"

#include <deque>
#include <string>
#include <vector>

#include "algebra/derivation_steps.h"
#include "algebra/knowledge_effects.h"
#include "core/memory.h"
#include "rule_fixture.h"

namespace {

class TransformTest : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    ForgetAdditionalStepData();
    ResetKnowledgeEffects();
    RuleHooks().GetStepContingent = [](Obj** c, int32_t i) {
      Obj** list = EqData(c)->contingencies;
      if (i < 0 || i >= ContingCount(list)) oError(13270);
      return ContingAt(list, i);
    };
    // The choice dialog: show its four candidates and its page items, answer the next scripted
    // answer.
    RuleHooks().DoTransformAmbiguityDialog = [this](Obj** shown) {
      std::string page = ShowExpr(shown) + ":";
      for (int32_t i = 0; i < 4; ++i) {
        if (Obj** candidate = TransAmbigCandidate(i)) page += " " + ShowExpr(candidate);
      }
      pages_.push_back(page + (TransAmbigNextPage() ? " next" : "") +
                       (TransAmbigPreviousPage() ? " previous" : ""));
      int32_t a = answers_.front();
      answers_.pop_front();
      return a;
    };
  }
  // What the Transform command does with the selected part (the command itself, step 3 on the
  // notebook's selection, is the notebook's: engine_commands_test).
  void Transform() {
    Obj** result = UserTransform(DupObj(selected_));
    DisposeObj(selected_);
    selected_ = result;
  }
  void TearDown() override {
    ForgetAdditionalStepData();
    DisposeObj(selected_);
    ResetKnowledgeEffects();
    RuleHooks().DoTransformAmbiguityDialog = nullptr;
    RuleTest::TearDown();
  }
  void TransformRules(int32_t n) {
    for (int32_t k = 1; k <= n; ++k) AddRule(main_, "g(`p)", std::to_string(k).c_str(), kTransformRule);
  }
  // Replays the first recorded step on subject.
  std::string Replay(const char* subject) {
    int32_t data = Pending().at(0);
    return Show(ReTransform(X(subject), &data, conclusion_));
  }

  Obj** selected_ = nullptr;
  // The step data gathered so far (Transform records the rule it used, its index in the
  // conclusion's dependencies, -1 for none), left gathered.
  static std::vector<int32_t> Pending() {
    int32_t* block = nullptr;
    SaveRemember(&block);
    std::vector<int32_t> words(block + 1, block + 1 + block[0]);
    RestoreRemember(&block);
    _oDisposeMem(block);
    return words;
  }
  std::deque<int32_t> answers_;
  std::vector<std::string> pages_;
};

TEST_F(TransformTest, TheChoiceDialogPagesThroughFourCandidatesAtATime) {
  TransformRules(5);
  AddRule(main_, "f(`p)", "0", kTransformRule);
  selected_ = X("g(x)");
  answers_ = {5, 1};
  Transform();
  EXPECT_EQ(pages_, (std::vector<std::string>{"g(x): 1 2 3 4 next", "g(x): 5 previous"}));
  EXPECT_EQ(ShowExpr(selected_), "5");
  ASSERT_EQ(Pending(), std::vector<int32_t>{0});
  EXPECT_EQ(Used(), std::vector<Obj**>{SubObj(main_, (*main_)->count - 2)});  // the fifth rule
  EXPECT_EQ(Replay("g(y)"), "5");
  EXPECT_TRUE(replacements.empty());
}

TEST_F(TransformTest, EveryMatchingRuleIsOffered) {
  TransformRules(25);
  selected_ = X("g(x)");
  answers_ = {5, 5, 5, 5, 5, 5, 5, 6, 5, 1};  // a next page past the last stays on it
  Transform();
  EXPECT_EQ(pages_.size(), 10u);
  EXPECT_EQ(pages_[6], "g(x): 25 previous");
  EXPECT_EQ(pages_[7], "g(x): 25 previous");
  EXPECT_EQ(pages_[8], "g(x): 21 22 23 24 next previous");
  EXPECT_EQ(ShowExpr(selected_), "25");
  EXPECT_EQ(Replay("g(z)"), "25");
}

TEST_F(TransformTest, OneMatchNeedsNoDialogAndNoneOrCancelKeepsTheSubject) {
  TransformRules(1);
  selected_ = X("g(x)");
  Transform();
  EXPECT_TRUE(pages_.empty());
  EXPECT_EQ(ShowExpr(selected_), "1");
  DisposeObj(selected_);
  selected_ = X("f(x)");
  Transform();
  EXPECT_EQ(ShowExpr(selected_), "f(x)");
  EXPECT_EQ(Pending(), (std::vector<int32_t>{0, -1}));
  TransformRules(2);
  DisposeObj(selected_);
  selected_ = X("g(x)");
  answers_ = {0};
  Transform();
  EXPECT_EQ(ShowExpr(selected_), "g(x)");
  EXPECT_EQ(Pending().back(), -1);
  EXPECT_TRUE(replacements.empty());
}

TEST_F(TransformTest, TheReplacementIsRebuiltWithoutCombining) {
  AddRule(main_, "g(`p)", "`p*2*`p", kTransformRule);
  selected_ = X("g(x)");
  Transform();
  EXPECT_EQ(ShowExpr(selected_), "2*x*x");  // factors sorted, like factors kept apart
  EXPECT_EQ(Replay("g(y)"), "2*y*y");
}

TEST_F(TransformTest, ReplayWithoutARuleOrWithAStatementThatIsNoRule) {
  int32_t none = -1;
  EXPECT_EQ(Show(ReTransform(X("g(x)"), &none, conclusion_)), "g(x)");
  Obj** assumption = NewAssum(X("y = 2"));
  InsertObj(main_, (*main_)->count, assumption);
  AppendConting(conclusion_, assumption);
  int32_t index = 0;
  EXPECT_EQ(oCatchError([&] { DisposeObj(ReTransform(X("g(x)"), &index, conclusion_)); }),
            kErrStepRuleGone);
  EXPECT_EQ(ShowExpr(ErrorObj), "g(x)");
  oDropError();
  Obj** rule = AddRule(main_, "g(`p)", "`p + 1", kTransformRule);
  AppendConting(conclusion_, rule);
  index = 1;
  EXPECT_EQ(Show(ReTransform(X("g(x)"), &index, conclusion_)), "x + 1");
  EXPECT_EQ(Show(ReTransform(X("f(x)"), &index, conclusion_)), "f(x)");
}

TEST_F(TransformTest, TraceShowsExactlyTwoCandidates) {
  ObjHolder a(X("x + 1")), b(X("y"));
  std::string seen;
  RuleHooks().DoTransformAmbigShortDialog = [&](Obj** shown) {
    seen = ShowExpr(shown);
    for (int32_t i = 0; i < 4; ++i) seen += TransAmbigCandidate(i) ? " +" : " -";
    return 2;
  };
  EXPECT_EQ(Trace(a.get(), b.get(), "step"), 2);
  EXPECT_EQ(seen, "step + + - -");
  EXPECT_EQ(nreplacements, 0);
  EXPECT_TRUE(replacements.empty());
  EXPECT_EQ(ShowExpr(a.get()), "x + 1");
}

// (New Rule is the notebook's command: engine_commands_test.)

}  // namespace
