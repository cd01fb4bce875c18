// Derivation steps: recording, the path form, the derivation text and the "~s" payload.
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
#include "typeset/statement_hooks.h"
#include "typeset/typeset_hooks.h"

namespace {

// Pending words; a vector because selection paths have no depth limit.
std::vector<int32_t> additionalData;

constexpr int16_t ManipNameTable[56] = {
    0,   183, 184, 185, 186, 187, 188, 189, 0,   190, 191, 192, 193, 194, 195, 227, 238, 239, 198,
    196, 197, 199, 200, 201, 202, 203, 204, 205, 207, 209, 211, 212, 213, 214, 215, 215, 208, 216,
    217, 218, 219, 220, 221, 222, 223, 224, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237};

size_t RecordSize(int32_t count) {
  return offsetof(StepRecord, data) + sizeof(int32_t) * static_cast<size_t>(count > 0 ? count : 1);
}

StepRecord* NewStepRecord(int32_t count) {
  auto* s = static_cast<StepRecord*>(oAllocObjBlock(static_cast<int32_t>(RecordSize(count))));
  memset(static_cast<void*>(s), 0, RecordSize(count));
  s->count = count;
  return s;
}

void AppendStep(Obj** conclusion, StepRecord* s) {
  ManipStep** tail = &EqData(conclusion)->steps;
  while (*tail) tail = &(*tail)->next;
  s->head.next = nullptr;
  *tail = &s->head;
}

int32_t Descriptor(Obj** o) { return (static_cast<int32_t>((*o)->type) << 8) | (*o)->count; }

}  // namespace

int32_t PendingStepWords() { return static_cast<int32_t>(additionalData.size()); }

void RememberAdditionalStepData(const int32_t* words, int32_t n) {
  for (int32_t i = 0; i < n; i++) additionalData.push_back(words[i]);
}

void ForgetAdditionalStepData() {
  additionalData.clear();
  additionalData.shrink_to_fit();
}

void SaveRemember(int32_t** out) {
  int32_t n = PendingStepWords();
  auto* block = static_cast<int32_t*>(oAllocMem(static_cast<int32_t>(sizeof(int32_t)) * (n + 1)));
  block[0] = n;
  for (int32_t i = 0; i < n; i++) block[i + 1] = additionalData[static_cast<size_t>(i)];
  *out = block;
  ForgetAdditionalStepData();
}

void RestoreRemember(int32_t** saved) {
  if (!additionalData.empty()) _oAssertionFailure(__FILE__, __LINE__, "RestoreRemember");
  additionalData.clear();
  if (saved && *saved) RememberAdditionalStepData(*saved + 1, (*saved)[0]);
}

int32_t* SubLocation(int32_t* out, Obj** node, Obj** root) {
  if (node == root || !(*node)->parent) {
    if (node != root) _oAssertionFailure(__FILE__, __LINE__, "SubLocation");
    *out++ = Descriptor(node);
    return out;
  }
  out = SubLocation(out, (*node)->parent, root);
  *out++ = (*node)->index;
  *out++ = Descriptor(node);
  return out;
}

void RememberStepSelection(Obj** statement, Obj** part, uint32_t where) {
  if (!statement || !IsEquation(statement)) return;
  int32_t w = static_cast<int32_t>(where);
  int32_t hi = 65535, lo = 65535;
  if (w >= -8 && w <= -1) {
    lo = w & 0xFFFF;
  } else if (part && (*part)->type == oKind::Matrix) {
    bool whole = false;
    if (where < 65536) {
      int32_t rows = 0, cols = 0;
      GetDimensions(part, &rows, &cols);
      whole = static_cast<int32_t>((where >> 8) & 0xFF) == rows && static_cast<int32_t>(where & 0xFF) == cols;
    }
    if (!whole) hi = static_cast<int32_t>(where >> 16), lo = static_cast<int32_t>(where & 0xFFFF);
  } else if (part && IsNary(part)) {
    bool whole = where < 65536 && static_cast<int32_t>(where & 0x7FFF) == (*part)->count;
    if (!whole) hi = static_cast<int32_t>(where >> 16), lo = static_cast<int32_t>(where & 0xFFFF);
  }
  if (part) {
    Obj** root = SubObj(statement, 0);
    // Depth of part below root bounds the path; no fixed limit.
    int32_t depth = 0;
    for (Obj** p = part; p && p != root; p = (*p)->parent) depth++;
    std::vector<int32_t> path(static_cast<size_t>(2 * depth + 1));
    int32_t* end = SubLocation(path.data(), part, root);
    RememberAdditionalStepData(path.data(), static_cast<int32_t>(end - path.data()));
  }
  const int32_t tail[3] = {-1, hi, lo};
  RememberAdditionalStepData(tail, 3);
}

void RememberStepContingent(Obj** conclusion, Obj** statement) {
  if (!conclusion || (*conclusion)->type != oKind::Conclusion) return;
  int32_t index = -1;
  if (statement) {
    AppendConting(conclusion, statement);
    statement = GetObjProp(statement);
    Obj** list = EqData(conclusion)->contingencies;
    int32_t n = list ? ContingCount(list) : 0;
    index = n;
    for (int32_t i = 0; i < n; i++)
      if (ContingAt(list, i) == statement) {
        index = i;
        break;
      }
    if (index == n) _oAssertionFailure(__FILE__, __LINE__, "Contingency Not Found");
  }
  RememberAdditionalStepData(&index, 1);
}

void RememberStep(int32_t code, Obj** statement) {
  if (!statement || (*statement)->type != oKind::Conclusion) {
    ForgetAdditionalStepData();
    return;
  }
  int32_t n = PendingStepWords();
  StepRecord* s = NewStepRecord(n);
  s->head.code = code;
  s->autoSimplify = AutoSimplifyMode;
  s->autoCasing = Session.AutoCasingMode;
  for (int32_t i = 0; i < n; i++) s->data[i] = additionalData[static_cast<size_t>(i)];
  s->answers = StepAnswers(Session.BigExpandAnswerBits);
  s->kind = code == 39 ? 1 : (code == 55 || code == 1079 ? 2 : 0);
  ForgetAdditionalStepData();
  AppendStep(statement, s);
  Session.BigExpandAnswerBits = kAnswerMarker;
}

void FreeStepRecord(ManipStep* s) {
  if (s) oDisposeObjBlock(s);
}

int32_t StepCount(Obj** conclusion) {
  int32_t n = 0;
  for (ManipStep* s = EqData(conclusion)->steps; s; s = s->next) n++;
  return n;
}

ManipStep* StepAt(Obj** conclusion, int32_t i) {
  ManipStep* s = EqData(conclusion)->steps;
  while (s && i-- > 0) s = s->next;
  return s;
}

int32_t DecisiveStepKind(Obj** conclusion) {
  for (ManipStep* s = EqData(conclusion)->steps; s; s = s->next) {
    const int32_t kind = StepOf(s)->kind;
    if (kind == 1 || kind == 2) return kind;
  }
  return 0;
}

const char* GetStepsDepiction(Obj** conclusion) {
  static char buffer[64];
  buffer[0] = 0;
  size_t len = 0;
  bool first = true;
  for (ManipStep* s = EqData(conclusion)->steps; s; s = s->next) {
    if (!first && len < 49) buffer[len++] = ' ', buffer[len] = 0;
    first = false;
    int32_t c = s->code & 1023;
    if (c < 1 || c > 55 || ManipNameTable[c] == 0) continue;
    const char* name = GetOneString(ManipNameTable[c], 256);
    size_t n = name ? strlen(name) : 0;
    if (len + n > 49) {
      memcpy(buffer + len, "...", 4);
      break;
    }
    if (n) memcpy(buffer + len, name, n + 1);
    len += n;
  }
  return buffer;
}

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

int32_t StepAnswers(int32_t v) {
  // The marker moves down two places per answer recorded, from bit 14 (none) to bit 0 (seven).
  const int32_t marker = v > 0 ? __builtin_ctz(static_cast<uint32_t>(v)) : 14;
  const int32_t asked = marker <= 14 ? (14 - marker) / 2 : 0;
  while (v != 0 && (v & 1) == 0) v >>= 2;
  v >>= 1;
  return asked > 0 ? v | kAnswersCounted | (asked << kAnswerCountShift) : v;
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

void InstallStepHooks() {
  oKnowledgeEffects& k = KnowledgeEffects();
  k.RememberStep = [](Obj** s, int32_t code) { RememberStep(code, s); };
  k.RememberStepContingent = [](Obj** c, Obj** s) { RememberStepContingent(c, s); };
  k.FreeStep = [](ManipStep* s) { FreeStepRecord(s); };
  StatementHooks().getStepsDepiction = GetStepsDepiction;
  TypesetHooks().decisiveStepKind = DecisiveStepKind;
}
