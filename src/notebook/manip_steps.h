// Derivation steps: the record of one step of a conclusion's derivation, the pending data
// gathered while a manipulation runs, the path form that locates a selected part, the short
// derivation text, the "~s" file payload, and the answer register of the large-expansion
// question that each step keeps.
#pragma once

#include <cstdint>

#include "algebra/conclusions.h"

class oOStream;
class oIStream;

// A step as the driver records it: the conclusions layer's link and code, then the modes, the
// answers and the data words. Allocated from the object heap with exactly `count` data words.
struct StepRecord {
  ManipStep head;        // next, code
  uint8_t autoSimplify;  // AutoSimplifyMode when recorded
  uint8_t autoCasing;    // AutoCasingMode when recorded
  // Two bits per answered question, first in bits 0-1; a step that asked says how many it
  // asked (kAnswersCounted), so that no answer at all reads apart from one declining answer.
  int32_t answers;
  int32_t count;         // data words
  int32_t kind;          // 1 row reduction, 2 numeric solve, else 0
  int32_t data[1];       // count words (at least one slot of room)
};
inline StepRecord* StepOf(ManipStep* s) { return reinterpret_cast<StepRecord*>(s); }

// The answers word of a step that asked questions: bit 15 set above the seven answers (bits
// 0-13), the number asked in bits 16-18. Steps of older files say no number: they answer as
// recorded.
inline constexpr int32_t kAnswersCounted = 1 << 15;
inline constexpr int32_t kAnswerCountShift = 16;
// The answers word of a step from the answer register (marker and answers) it left.
int32_t StepAnswers(int32_t answerRegister);
// The answer register a replayed step starts from: its answers, or an empty register (the
// marker alone) when it recorded none.
int32_t ReplayAnswerRegister(int32_t answers);

inline constexpr int16_t kErrStepPath = 13270;
inline constexpr int16_t kErrSavedWithError = 13281;
inline constexpr int16_t kErrMalformed = 13136;

// Pending data of the step being computed.
void RememberAdditionalStepData(const int32_t* words, int32_t n);
void RememberStepSelection(Obj** statement, Obj** part, uint32_t where);
void RememberStepContingent(Obj** conclusion, Obj** statement);
void RememberStep(int32_t code, Obj** statement);
void ForgetAdditionalStepData();
int32_t PendingStepWords();  // number of pending words (tests and assertions)
// Moves the pending data into a new oAllocMem block {count, words...}; the caller frees it.
void SaveRemember(int32_t** out);
void RestoreRemember(int32_t** saved);

// Path words from root down to node; returns the position after them. out needs room for
// 2 x depth + 1 words.
int32_t* SubLocation(int32_t* out, Obj** node, Obj** root);

void FreeStepRecord(ManipStep* s);
int32_t StepCount(Obj** conclusion);
ManipStep* StepAt(Obj** conclusion, int32_t i);

// The kind of the first step that decides how a conclusion's equation sign is drawn: 1 row
// reduction, 2 numeric solving, 0 when no step has either kind.
int32_t DecisiveStepKind(Obj** conclusion);
// The derivation text of a conclusion, in a static buffer overwritten by the next call.
const char* GetStepsDepiction(Obj** conclusion);

void WriteSteps(oOStream* out, Obj** conclusion);
void ReadSteps(Obj** conclusion, oIStream* in, int32_t version);

// A real number recorded in five data words; returns the position after them.
const int32_t* GetStepFloat(const int32_t* words, double* out);

// Large-expansion confirmation: whether the question must be asked, and the answer (0 declined,
// 1 accepted, 2 numeric). The dialog goes through the notebook's dialog hook.
bool NeedConfirmation(const uint8_t* remembered);
int32_t AskConfirmation(Obj** shown, uint8_t* remembered, uint8_t numeric);

// Fills the conclusions layer's hooks for recording and freeing steps, and the typesetter's
// derivation text and decisive step kind of a conclusion.
void InstallStepHooks();

// The confirmation dialog 819 is NotebookHooks().BigExpandDialog.
inline constexpr int32_t kBigExpandDialog = 819;
inline constexpr int32_t kBigExpandOkItem = 1;
inline constexpr int32_t kBigExpandNumericItem = 3;
inline constexpr int32_t kBigExpandTextItem = 5;
// Program messages of the cubic, quartic and partial-fraction questions, and the formula
// questions' button titles.
inline constexpr int16_t kCubicQuestionText = 402;
inline constexpr int16_t kQuarticQuestionText = 403;
inline constexpr int16_t kPartialFractionsQuestionText = 404;
inline constexpr int16_t kUseFormulaButton = 405;
inline constexpr int16_t kSolveNumericallyButton = 406;
// The titles of the cubic, quartic and partial-fraction questions.
inline constexpr int16_t kCubicQuestionTitle = 407;
inline constexpr int16_t kQuarticQuestionTitle = 408;
inline constexpr int16_t kPartialFractionsQuestionTitle = 409;
inline constexpr int32_t kBigExpandRememberItem = 6;
// The dialog's set-up: item 3 is active only while NumOption is set; the cubic, quartic and
// partial-fraction questions show their own text (ConfirmText).
void InitBigExpandDialog();
