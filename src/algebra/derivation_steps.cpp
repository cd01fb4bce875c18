// Derivation steps: the record of a step and its recording.
#include "algebra/derivation_steps.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/object_heap.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

// Gathers the words that describe a running step in one file-wide vector and turns them into a
// record at the end of a conclusion's list. The selection and contingency recorders append to that
// vector, so the order of their calls is the order of the words in the record. RememberStep copies
// words, modes and answers into the record and leaves the vector empty for the next step.
// SaveRemember and RestoreRemember park the vector in a heap block and bring it back. The
// counting, lookup and text functions walk the finished list.
StepModeSource& StepModes() {
  static StepModeSource modes;
  return modes;
}

namespace {

// Pending words; a vector because selection paths have no depth limit.
std::vector<int32_t> additionalData;

// Indexed by step code, 1 to 55; a value is a message number, and 0 marks a code without a name.
// Codes 34 and 35 share 215.
constexpr int16_t ManipNameTable[56] = {
    0,   183, 184, 185, 186, 187, 188, 189, 0,   190, 191, 192, 193, 194, 195, 227, 238, 239, 198,
    196, 197, 199, 200, 201, 202, 203, 204, 205, 207, 209, 211, 212, 213, 214, 215, 215, 208, 216,
    217, 218, 219, 220, 221, 222, 223, 224, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237};

// Counts 0 and 1 give the same size, since one slot is kept even without words; a count of 3 adds
// 12 bytes to the header.
size_t RecordSize(int32_t count) {
  return offsetof(StepRecord, data) + sizeof(int32_t) * static_cast<size_t>(count > 0 ? count : 1);
}

// The type sits above the low eight bits and the count is or-ed in below: type 43 with count 2
// gives 43 * 256 + 2 = 11010.
int32_t Descriptor(Obj** o) { return (static_cast<int32_t>((*o)->type) << 8) | (*o)->count; }

}  // namespace

StepRecord* NewStepRecord(int32_t count) {
  auto* s = static_cast<StepRecord*>(oAllocObjBlock(static_cast<int32_t>(RecordSize(count))));
  memset(static_cast<void*>(s), 0, RecordSize(count));
  s->count = count;
  return s;
}

void AppendStep(Obj** conclusion, StepRecord* s) {
  // Following the address of each link makes an empty list no special case: the record goes
  // wherever the null was found.
  ManipStep** tail = &EqData(conclusion)->steps;
  while (*tail) tail = &(*tail)->next;
  s->head.next = nullptr;
  *tail = &s->head;
}

int32_t PendingStepWords() { return static_cast<int32_t>(additionalData.size()); }

void RememberAdditionalStepData(const int32_t* words, int32_t n) {
  for (int32_t i = 0; i < n; i++) additionalData.push_back(words[i]);
}

void ForgetAdditionalStepData() {
  additionalData.clear();
  additionalData.shrink_to_fit();
}

// With nothing pending the block is a single word holding 0, which RestoreRemember reads back as
// no words to add.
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

// Recurses up to the root before writing, so the words come out top down: the root's descriptor,
// then an index and a descriptor per level. Child 1 of the root's child 0 gives five words:
// D(root), 0, D(child 0), 1, D(node).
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
  // 65535 in both halves stands for the whole part; the branches below replace them for a narrower
  // selection.
  int32_t hi = 65535, lo = 65535;
  // The codes -8 to -1 fit in the low half: -2 gives lo 65534 and leaves hi at 65535.
  if (w >= -8 && w <= -1) {
    lo = w & 0xFFFF;
  } else if (part && (*part)->type == oKind::Matrix) {
    bool whole = false;
    if (where < 65536) {
      int32_t rows = 0, cols = 0;
      GetDimensions(part, &rows, &cols);
      // Rows are in the high byte and columns in the low one, so a 2 by 3 matrix is whole when
      // where is 0x0203.
      whole = static_cast<int32_t>((where >> 8) & 0xFF) == rows && static_cast<int32_t>(where & 0xFF) == cols;
    }
    if (!whole) hi = static_cast<int32_t>(where >> 16), lo = static_cast<int32_t>(where & 0xFFFF);
  } else if (part && IsNary(part)) {
    // Bit 15 is ignored here: for count 3, both 3 and 0x8003 mean the whole part, while 0x00010002
    // is stored as hi 1, lo 2.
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
  // The path varies in length, so -1 ends it before the two range words. Without a part, these
  // three words stand alone.
  const int32_t tail[3] = {-1, hi, lo};
  RememberAdditionalStepData(tail, 3);
}

void RememberStepContingent(Obj** conclusion, Obj** statement) {
  if (!conclusion || (*conclusion)->type != oKind::Conclusion) return;
  int32_t index = -1;
  if (statement) {
    // The statement must be in the list before the search below can find its index. A null
    // statement skips this and records -1.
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
  const StepModeSource& modes = StepModes();
  s->autoCasing = modes.autoCasing ? *modes.autoCasing : 0;
  for (int32_t i = 0; i < n; i++) s->data[i] = additionalData[static_cast<size_t>(i)];
  s->answers = modes.answerRegister ? StepAnswers(*modes.answerRegister) : 0;
  // 1079 is 55 with bit 10 set, so both get the same kind.
  s->kind = code == 39 ? 1 : (code == 55 || code == 1079 ? 2 : 0);
  ForgetAdditionalStepData();
  AppendStep(statement, s);
  // Emptied after StepAnswers has read it, so the next step does not inherit these answers.
  if (modes.answerRegister) *modes.answerRegister = modes.emptyRegister;
}

void FreeStepRecord(ManipStep* s) {
  if (s) oDisposeObjBlock(s);
}

int32_t StepCount(Obj** conclusion) {
  int32_t n = 0;
  for (ManipStep* s = EqData(conclusion)->steps; s; s = s->next) n++;
  return n;
}

// Gives null past the end of the list; a negative index gives the first step.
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
    // The low ten bits select the name, so 1079 is looked up as 55. A step skipped here has
    // already added its separating space.
    int32_t c = s->code & 1023;
    if (c < 1 || c > 55 || ManipNameTable[c] == 0) continue;
    const char* name = GetOneString(ManipNameTable[c], 256);
    size_t n = name ? strlen(name) : 0;
    // Text stops at 49 characters; the dots and their terminator then end at byte 53 at most,
    // inside the 64.
    if (len + n > 49) {
      memcpy(buffer + len, "...", 4);
      break;
    }
    if (n) memcpy(buffer + len, name, n + 1);
    len += n;
  }
  return buffer;
}

// For 20480 the marker is bit 12, so one question was asked. Six shifts by two bring the marker to
// bit 0 (value 5), dropping it leaves answer 2, and the result is 2 + 32768 + 65536 = 98306.
int32_t StepAnswers(int32_t v) {
  // The marker moves down two places per answer recorded, from bit 14 (none) to bit 0 (seven).
  const int32_t marker = v > 0 ? __builtin_ctz(static_cast<uint32_t>(v)) : 14;
  const int32_t asked = marker <= 14 ? (14 - marker) / 2 : 0;
  while (v != 0 && (v & 1) == 0) v >>= 2;
  v >>= 1;
  return asked > 0 ? v | kAnswersCounted | (asked << kAnswerCountShift) : v;
}
