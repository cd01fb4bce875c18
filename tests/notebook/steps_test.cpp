// Derivation steps: the record of a step, its path, the "~s" payload in its three forms, the
// derivation text, recorded reals and the large-expansion answer register.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/conclusions.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/output_streams.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "algebra/algebra_hooks.h"
#include "algebra/knowledge.h"
#include "expr/theory_hooks.h"
#include "expr_text.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

// Gives each test a fresh notebook and helpers that turn step payloads into readable numbers and
// back. The usual path is Stmt or Conc, then RememberStepSelection, then RememberStep, which takes
// the pending selection words, then Written and Numbers to look at the result. Session is shared
// state, so the answer register and the replay flag are set before each test.
class StepsTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    NewActive();
    UseEngineDefaults();
    Session.BigExpandAnswerBits = kAnswerMarker;
    Session.ReManipulating = 0;
  }
  void TearDown() override {
    // A selection that no RememberStep has taken stays pending, so it is dropped here before the
    // next test can pick it up.
    ForgetAdditionalStepData();
    Session.ReManipulating = 0;
    NotebookTest::TearDown();
  }
  Obj** Stmt(const char* text) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
    return s;
  }
  // A conclusion without sources.
  Obj** Conc(const char* text) {
    Obj** s = Stmt(text);
    TxConclusion(s, nullptr);
    return s;
  }
  static std::string Written(Obj** c) {
    oOMemoryStream* out = oNewOMemoryStream(64);
    WriteSteps(out, c);
    char* text = nullptr;
    int32_t n = 0;
    // finish hands over the buffer and its length. The copy goes by that length, so zero bytes
    // inside a payload survive, and the buffer is freed here.
    out->finish(text, n);
    std::string s(text, static_cast<size_t>(n));
    _oDisposeMem(text);
    return s;
  }
  // The numbers of a payload as text, lines ended by "|".
  static std::string Numbers(const std::string& payload) {
    oIMemoryStream in(payload.data(), static_cast<int32_t>(payload.size()));
    std::string out;
    for (;;) {
      int c = in.getChar();
      if (c < 0) break;
      if (c == '}') continue;
      if (c == '\n') {
        out += "|";
        continue;
      }
      // The character read was just a peek for the end, a brace or a line end. It goes back
      // because it is the first byte of the number that getInt decodes.
      in.unGetChar(c);
      int32_t v = in.getInt();
      out += (out.empty() || out.back() == '|' ? "" : " ") + std::to_string(v);
    }
    return out;
  }
  // A payload from numbers; "|" ends a step line with "}" and a line feed.
  static std::string Payload(const std::vector<int32_t>& words) {
    // The inverse of Numbers, used to build payloads by hand, including ones that WriteSteps would
    // not produce.
    oOMemoryStream* out = oNewOMemoryStream(64);
    for (int32_t w : words) {
      if (w == kLineEnd) {
        out->putChar('}');
        out->putChar('\n');
      } else {
        out->putInt(w);
      }
    }
    char* text = nullptr;
    int32_t n = 0;
    out->finish(text, n);
    std::string s(text, static_cast<size_t>(n));
    _oDisposeMem(text);
    return s;
  }
  static int16_t Read(Obj** c, const std::string& payload, int32_t version) {
    oIMemoryStream in(payload.data(), static_cast<int32_t>(payload.size()));
    // Gives 0 when the payload is accepted, otherwise the code of the error raised while reading.
    return oCatchError([&] { ReadSteps(c, &in, version); });
  }
  // Stands for a line end within the word list, so this value cannot also be used as a payload
  // number.
  static constexpr int32_t kLineEnd = 0x7FFFFFFF;
};

TEST_F(StepsTest, SimplifyOnWholeEquationRecordsTheDocumentedWords) {
  Obj** c = Conc("x = y");
  RememberStepSelection(c, SubObj(c, 0), kWhole);
  RememberStep(1, c);
  EXPECT_EQ(PendingStepWords(), 0);
  std::string payload = Written(c);
  // The second number, 4, counts the data words 15618 -1 65535 65535. 15618 is 61 * 256 + 2, the
  // code of '=' above a low byte of 2. The closing -1 ends the list.
  EXPECT_EQ(Numbers(payload), "1 4 1 0 0 15618 -1 65535 65535 0|-2 0 -1");
  EXPECT_NE(payload.find("}\r"), std::string::npos);  // memory streams keep line feeds as CR
}

TEST_F(StepsTest, ConclusionFromAssumptionWritesSourceStepThenSimplify) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c = DupObj(a);
  AppendProp(c, MainTheory);
  TxConclusion(c, a);
  Obj** lhs = SubObj(SubObj(c, 0), 0);
  RememberStepSelection(c, lhs, kWhole);
  RememberStep(1, c);
  // '+' is 43, '=' 61: root descriptor, then child 0 with its descriptor.
  EXPECT_EQ(Numbers(Written(c)), "1023 1 1 0 0 0 0|1 6 1 0 0 15618 0 11010 -1 65535 65535 0|-2 0 -1");
}

TEST_F(StepsTest, WholeRecordings) {
  Obj** c = Conc("x * y = a + b + c");
  Obj** sum = SubObj(SubObj(c, 0), 1);
  Obj** name = SubObj(SubObj(SubObj(c, 0), 0), 0);
  RememberStepSelection(c, sum, RunCode(0, 3));  // every term
  RememberStep(1, c);
  RememberStepSelection(c, sum, RunCode(1, 2));  // a run of them
  RememberStep(1, c);
  RememberStepSelection(c, name, RunCode(0, 1));  // characters of a name
  RememberStep(1, c);
  Obj** m = Conc("x = 0");
  Obj** mat = ReadExpr("[1, 2; 3, 4]", ExprReadOptions{true, MainTheory});
  ASSERT_EQ((*mat)->type, 'm');
  SetObj(SubObj(m, 0), 1, mat);
  RememberStepSelection(m, SubObj(SubObj(m, 0), 1), (2u << 8) | 2u);
  RememberStep(1, m);
  // The last two data words hold the selected range. A run covering all terms, the one character
  // of a name or the full matrix is stored as 65535 65535, the same as a whole selection, while a
  // partial run keeps its numbers 1 2.
  auto tail = [](Obj** conc, int32_t i) {
    StepRecord* s = StepOf(StepAt(conc, i));
    return std::to_string(s->data[s->count - 2]) + " " + std::to_string(s->data[s->count - 1]);
  };
  EXPECT_EQ(tail(c, 0), "65535 65535");
  EXPECT_EQ(tail(c, 1), "1 2");
  EXPECT_EQ(tail(c, 2), "65535 65535");
  EXPECT_EQ(tail(m, 0), "65535 65535");
}

TEST_F(StepsTest, AssumptionRecordsNothing) {
  Obj** a = Stmt("x = y");
  RememberStepSelection(a, SubObj(a, 0), kWhole);
  // Shows that there were pending words to clear, so the zero after RememberStep means they were
  // discarded although no step was recorded.
  EXPECT_GT(PendingStepWords(), 0);
  RememberStep(1, a);
  EXPECT_EQ(PendingStepWords(), 0);
  EXPECT_EQ(EqData(a)->steps, nullptr);
}

TEST_F(StepsTest, WriteReadWriteIsIdentical) {
  Obj** a = Stmt("x + 0 = y");
  Obj** c = DupObj(a);
  AppendProp(c, MainTheory);
  TxConclusion(c, a);
  RememberStepSelection(c, SubObj(SubObj(c, 0), 0), RunCode(0, 1));
  // Imitates one question answered with 1: the register moves down two bits and the answer enters
  // at bit 13.
  Session.BigExpandAnswerBits = (kAnswerMarker >> 2) | (1 << 13);
  RememberStep(7, c);
  EqData(c)->flags |= kEquationOutOfDate;
  std::string first = Written(c);
  // The target has a different expression, so an identical second payload shows that the path
  // words come from the stream and not from the equation.
  Obj** d = Conc("q = r");
  ASSERT_EQ(Read(d, first, 162), 0);
  EXPECT_EQ(Written(d), first);
  // Index 1, because the source step comes first at index 0. The stored form is the answer 1 in
  // the lowest bits plus a count of one.
  EXPECT_EQ(StepOf(StepAt(d, 1))->answers, 1 | kAnswersCounted | 1 << kAnswerCountShift);
}

TEST_F(StepsTest, OlderForms) {
  Obj** c = Conc("x = y");
  // Version 160 has just one word between the count and the data, so the reader supplies the other
  // fields itself. The answers become 21845 = 0x5555, a 1 in each two-bit place. The 2 after -2
  // comes back as the saved error.
  ASSERT_EQ(Read(c, Payload({1, 2, 1, 7, 8, kLineEnd, -2, 2, -1}), 160), 0);
  StepRecord* s = StepOf(StepAt(c, 0));
  EXPECT_EQ(s->autoCasing, 0);
  EXPECT_EQ(s->answers, 21845);
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(EqData(c)->error, kErrSavedWithError);

  Obj** d = Conc("x = y");
  ASSERT_EQ(Read(d, Payload({1, 6, 1, 0, 0, 2, 0, -1, 65535, 65535, 9, kLineEnd, -1}), 161), 0);
  s = StepOf(StepAt(d, 0));
  ASSERT_EQ(s->count, 10);
  std::string words;
  for (int32_t i = 0; i < s->count; i++) words += (i ? " " : "") + std::to_string(s->data[i]);
  // The six stored words 2 0 -1 65535 65535 9 become ten: a -1 goes before each of the first
  // three, and a 0 is added at the end.
  EXPECT_EQ(words, "-1 2 -1 0 -1 -1 65535 65535 9 0");
}

TEST_F(StepsTest, MalformedPayloads) {
  Obj** c = Conc("x = y");
  EXPECT_EQ(Read(c, Payload({1, -5, 1, 0, 0, kLineEnd, -1}), 162), kErrMalformed);
  EXPECT_EQ(Read(c, Payload({1, 1000000, 1, 0, 0, 3, kLineEnd, -1}), 162), kErrMalformed);
  EXPECT_EQ(Read(c, std::string("\x01\x02"), 162), kErrMalformed);
  // All three refused payloads went to the same conclusion, so this one check shows that none left
  // a partly read step behind.
  EXPECT_EQ(EqData(c)->steps, nullptr);
}

TEST_F(StepsTest, DepictionOfALongChainIsCut) {
  if (!GetOneString(183, 256)) oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/manipulations.rsrc");
  Obj** c = Conc("x = y");
  for (int32_t i = 0; i < 20; i++) {
    RememberStepSelection(c, SubObj(c, 0), kWhole);
    RememberStep(1 + (i % 7), c);
  }
  std::string text = GetStepsDepiction(c);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  // The cut text may have at most 49 characters before the three dots.
  EXPECT_LE(text.size() - 3, 49u);
}

// The first step of kind 1 (row reduction) or 2 (numeric solving) decides the equation sign,
// whatever steps come before or after it; a kind lent to a conclusion's first step counts too.
TEST_F(StepsTest, DecisiveStepKindIsTheFirstRowReductionOrNumericSolve) {
  // Codes 39 and 55 give kinds 1 and 2, so swapping their order changes the result. Code 1079 also
  // counts as kind 2.
  const struct {
    std::vector<int32_t> codes;
    int32_t lentKind;  // given to the first step, as a conclusion of a solved source gets it
    int32_t kind;
  } cases[] = {
      {{}, 0, 0},
      {{1, 2}, 0, 0},
      {{1, 39, 55}, 0, 1},
      {{4, 55, 39}, 0, 2},
      {{1079}, 0, 2},
      {{1022, 1}, 2, 2},
  };
  for (const auto& c : cases) {
    Obj** con = Conc("x = y");
    for (int32_t code : c.codes) {
      RememberStepSelection(con, SubObj(con, 0), kWhole);
      RememberStep(code, con);
    }
    // Writes through the first step record, so a case with a lent kind needs at least one code.
    if (c.lentKind) StepOf(EqData(con)->steps)->kind = c.lentKind;
    EXPECT_EQ(DecisiveStepKind(con), c.kind) << c.codes.size() << " steps";
  }
}

TEST_F(StepsTest, RecordedReals) {
  struct Case {
    // Each real takes five words, and the returned pointer is past all five even for zero and the
    // infinities. 2048 and 6144 differ by 4096, which changes just the sign.
    int32_t w[5];
    double value;
  } cases[] = {{{2048, 8192, 0, 0, 0}, 0.5}, {{6144, 8192, 0, 0, 0}, -0.5}, {{8192, 0, 0, 0, 0}, 0.0},
               {{8193, 0, 0, 0, 0}, INFINITY}, {{8194, 0, 0, 0, 0}, -INFINITY}};
  for (const Case& k : cases) {
    // Starts at a value no case expects, so a call that left it untouched would fail, also for
    // 0.0.
    double v = 1;
    EXPECT_EQ(GetStepFloat(k.w, &v), k.w + 5);
    EXPECT_EQ(v, k.value) << k.w[0];
  }
  int32_t nan[5] = {8195, 0, 0, 0, 0};
  double v = 0;
  GetStepFloat(nan, &v);
  // NaN is unequal to itself, so it cannot go through the table's equality check.
  EXPECT_TRUE(std::isnan(v));
}

TEST_F(StepsTest, ConfirmationAnswers) {
  uint8_t remembered = 2;
  EXPECT_FALSE(NeedConfirmation(&remembered));
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 2);
  // A standing answer is used without being recorded, so the register still equals the empty
  // marker.
  EXPECT_EQ(Session.BigExpandAnswerBits, kAnswerMarker);

  std::vector<int32_t> answers = {0, 1};
  size_t asked = 0;
  // Captures the locals by reference, so changing answers later changes the replies. The hook must
  // therefore be replaced before this test returns.
  NotebookHooks().BigExpandDialog = [&](Obj**, uint8_t, uint8_t* tick) {
    *tick = 0;
    return answers[asked++ % answers.size()];
  };
  remembered = 0;
  EXPECT_TRUE(NeedConfirmation(&remembered));
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 0);
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 1);
  Obj** c = Conc("x = y");
  RememberStep(2, c);
  // Answers take two bits each, the first one lowest: 0 + (1 << 2) = 4, with a count of 2.
  EXPECT_EQ(StepOf(StepAt(c, 0))->answers, 4 | kAnswersCounted | 2 << kAnswerCountShift);
  // One declining answer is recorded as an answer, apart from none at all.
  AskConfirmation(nullptr, &remembered, 0);
  RememberStep(2, c);
  EXPECT_EQ(ReplayAnswerRegister(StepOf(StepAt(c, 1))->answers), 0);
  RememberStep(2, c);
  // RememberStep emptied the register, so a step without questions stores 0. The stored count is
  // what tells this apart from a single answer of 0.
  EXPECT_EQ(StepOf(StepAt(c, 2))->answers, 0);
  EXPECT_EQ(ReplayAnswerRegister(0), kAnswerMarker);

  Session.ReManipulating = 1;
  Session.BigExpandAnswerBits = ReplayAnswerRegister(StepOf(StepAt(c, 0))->answers);
  EXPECT_FALSE(NeedConfirmation(&remembered));
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 0);
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 1);
  // A third question, past the two recorded answers, gets 1 again.
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 1);
  // A replayed step that asked nothing when first taken has no answer: the question waits, and
  // no dialog opens, unless the user's standing answer gives it.
  Session.ReplayStepUnanswered = 1;
  const size_t before = asked;
  EXPECT_EQ(oCatchError([&] { AskConfirmation(nullptr, &remembered, 0); }), kErrReplayAsks);
  oDropError();
  EXPECT_EQ(asked, before);
  remembered = 2;
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 2);
  remembered = 0;
  Session.ReplayStepUnanswered = 0;
  Session.ReplayRefusedQuestion = 0;
  Session.ReManipulating = 0;

  // Seven answers fill the register; the eighth is not recorded.
  Session.BigExpandAnswerBits = kAnswerMarker;
  answers = {2};
  for (int32_t i = 0; i < 8; i++) AskConfirmation(nullptr, &remembered, 1);
  RememberStep(2, c);
  // Seven answers of 2 give 2 * (1 + 4 + ... + 4096) = 10922 = 0x2AAA, and the count stays at 7.
  EXPECT_EQ(StepOf(StepAt(c, 3))->answers, 0x2AAA | kAnswersCounted | 7 << kAnswerCountShift);

  // A ticked box remembers the answer.
  NotebookHooks().BigExpandDialog = [](Obj**, uint8_t, uint8_t* tick) {
    *tick = 1;
    return 1;
  };
  EXPECT_EQ(AskConfirmation(nullptr, &remembered, 0), 1);
  EXPECT_EQ(remembered, 1);
  NotebookHooks().BigExpandDialog = nullptr;
  Session.BigExpandAnswerBits = kAnswerMarker;
}

}  // namespace
