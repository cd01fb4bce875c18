// Derivation steps in notebook files, and the large-expansion question.
#include "notebook/manip_steps.h"

#include "notebook/manip_replay.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "algebra/knowledge_effects.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/object_heap.h"
#include "core/output_streams.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"

void WriteSteps(oOStream* out, Obj** conclusion) {
  for (ManipStep* m = EqData(conclusion)->steps; m; m = m->next) {
    StepRecord* s = StepOf(m);
    out->putInt(m->code);
    out->putInt(s->count);
    out->putInt(s->autoSimplify);
    out->putInt(s->autoCasing);
    out->putInt(s->answers);
    for (int32_t i = 0; i < s->count; i++) out->putInt(s->data[i]);
    out->putInt(s->kind);
    out->putChar('}');
    out->putChar('\n');
  }
  int32_t flags = ((EqFlags(conclusion) & kEquationOutOfDate) ? 1 : 0) | (EqData(conclusion)->error ? 2 : 0);
  out->putInt(-2);
  out->putInt(flags);
  out->putInt(-1);
}

namespace {

// Past the rest of the line: "}" and the line feed (or the end of the data).
void SkipLine(oIStream* in) {
  for (;;) {
    int c = in->getChar();
    if (c < 0 || c == '\n') return;
  }
}

// True when the next character ends the line (it is left unread).
bool AtLineEnd(oIStream* in) {
  int c = in->getChar();
  in->unGetChar(c);
  return c < 0 || c == '\n' || c == '}';
}

// The longest data of a step that one payload line can carry: a line is read from a stream
// whose length is bounded by the 32-bit offsets of the file layer, and every word takes at
// least one character.
constexpr int32_t kMaxStepWords = 1 << 24;

}  // namespace

void ReadSteps(Obj** conclusion, oIStream* in, int32_t version) {
  for (;;) {
    int32_t code = in->getInt();
    if (code == -1) return;
    if (code == -2) break;
    int32_t count = in->getInt();
    if (count < 0 || count > kMaxStepWords) oError(kErrMalformed);
    uint8_t autoSimplify = static_cast<uint8_t>(in->getInt());
    uint8_t autoCasing = 0;
    int32_t answers = 21845;
    if (version >= 161) {
      autoCasing = static_cast<uint8_t>(in->getInt());
      answers = in->getInt();
    }
    StepRecord* s = nullptr;
    if (version >= 162) {
      std::vector<int32_t> words;
      for (int32_t i = 0; i < count; i++) {
        if (AtLineEnd(in)) oError(kErrMalformed);
        words.push_back(in->getInt());
      }
      int32_t kind = in->getInt();
      s = NewStepRecord(count);
      for (int32_t i = 0; i < count; i++) s->data[i] = words[static_cast<size_t>(i)];
      s->kind = kind;
    } else if (count <= 3) {
      int32_t words[3] = {0, 0, 0};
      for (int32_t i = 0; i < count && !AtLineEnd(in); i++) words[i] = in->getInt();
      s = NewStepRecord(count);
      for (int32_t i = 0; i < count; i++) s->data[i] = words[i];
    } else {
      // An old path: child indexes, -1, hi, lo. Converted to the current form with -1 for
      // every descriptor; words the line does not supply are 0.
      int32_t total = 2 * count - 2;
      std::vector<int32_t> words(static_cast<size_t>(total), 0);
      int32_t k = 0;
      for (int32_t i = 0; i < count - 2 && k + 1 < total; i++) {
        if (AtLineEnd(in)) break;
        int32_t w = in->getInt();
        words[static_cast<size_t>(k++)] = -1;
        words[static_cast<size_t>(k++)] = w;
        if (w < 0) break;
      }
      while (k < total && !AtLineEnd(in)) words[static_cast<size_t>(k++)] = in->getInt();
      s = NewStepRecord(total);
      for (int32_t i = 0; i < total; i++) s->data[i] = words[static_cast<size_t>(i)];
    }
    s->head.code = code;
    s->autoSimplify = autoSimplify;
    s->autoCasing = autoCasing;
    s->answers = answers;
    SkipLine(in);
    AppendStep(conclusion, s);
  }
  int32_t flags = in->getInt();
  if (flags & 1) {
    EqData(conclusion)->flags |= kEquationOutOfDate;
    NoteDerivationChange();
  }
  if (flags & 2) EqData(conclusion)->error = kErrSavedWithError;
  (void)in->getInt();
}

const int32_t* GetStepFloat(const int32_t* w, double* out) {
  if (w[0] & 8192) {
    switch (w[0]) {
      case 8192: *out = 0.0; break;
      case 8193: *out = std::numeric_limits<double>::infinity(); break;
      case 8194: *out = -std::numeric_limits<double>::infinity(); break;
      default: *out = std::numeric_limits<double>::quiet_NaN(); break;
    }
    return w + 5;
  }
  double m = ((((w[4] / 16384.0 + w[3]) / 16384.0 + w[2]) / 16384.0 + w[1]) / 16384.0);
  double v = std::ldexp(m, (w[0] & 4095) - 2048);
  *out = (w[0] & 4096) ? -v : v;
  return w + 5;
}

bool NeedConfirmation(const uint8_t* remembered) {
  if (Session.ReManipulating) return false;
  return !(remembered && *remembered);
}

int32_t ReplayAnswerRegister(int32_t answers) {
  if (answers == 0) return kAnswerMarker;
  if (answers & kAnswersCounted) return answers & (kAnswerMarker - 1);
  return answers;
}

int32_t AskConfirmation(Obj** shown, uint8_t* remembered, uint8_t numeric) {
  // A replayed step whose first run asked nothing has no answer to give: what the user chose once
  // for good still stands, and otherwise the question waits for the user (RefuseQuestionInReplay),
  // and is asked when the user clicks the conclusion.
  if (Session.ReManipulating && Session.ReplayStepUnanswered) {
    if (remembered && *remembered) return *remembered;
    RefuseQuestionInReplay();
  } else if (Session.ReManipulating) {
    int32_t answer = Session.BigExpandAnswerBits & 3;
    Session.BigExpandAnswerBits = (Session.BigExpandAnswerBits >> 2) | (Session.BigExpandAnswerBits & 0x300);
    if (Session.BigExpandAnswerBits == 0) Session.BigExpandAnswerBits = answer;
    return answer;
  }
  if (remembered && *remembered) return *remembered;
  uint8_t tick = 0;
  if (!NotebookHooks().BigExpandDialog) oError(13134);
  oBeep(1);
  Session.NumOption = numeric;
  Session.ConfirmText = remembered == &UseCubicFormula      ? kCubicQuestionText
                        : remembered == &UseQuarticFormula  ? kQuarticQuestionText
                        : remembered == &AlwaysPartialFractions ? kPartialFractionsQuestionText
                                                            : 0;
  int32_t answer = NotebookHooks().BigExpandDialog(shown, numeric, &tick);
  // Only the three buttons end the dialog; anything else counts as declining.
  if (answer < 0 || answer > 2 || (answer == 2 && !numeric)) answer = 0;
  if ((Session.BigExpandAnswerBits & 1) == 0) Session.BigExpandAnswerBits = (Session.BigExpandAnswerBits >> 2) | (answer << 13);
  if (tick && remembered) *remembered = static_cast<uint8_t>(answer);
  if (answer == 0) NoteQuestionDeclined();
  return answer;
}

void InitBigExpandDialog() {
  oEnableDItem(kBigExpandNumericItem, Session.NumOption);
  if (Session.ConfirmText == 0) return;
  oSetDText(kBigExpandTextItem, oGetString(Session.ConfirmText));
  oSetDialogTitle(oGetString(Session.ConfirmText == kCubicQuestionText     ? kCubicQuestionTitle
                             : Session.ConfirmText == kQuarticQuestionText ? kQuarticQuestionTitle
                                                                           : kPartialFractionsQuestionTitle));
  // The formula questions name their two ways of solving on the buttons.
  if (Session.ConfirmText != kPartialFractionsQuestionText) {
    oSetDText(kBigExpandOkItem, oGetString(kUseFormulaButton));
    oSetDText(kBigExpandNumericItem, oGetString(kSolveNumericallyButton));
  }
}
