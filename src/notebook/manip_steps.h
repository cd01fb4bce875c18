// Derivation steps in notebooks: the "~s" file payload of a conclusion's steps and the
// large-expansion question whose answers each step keeps. The records and their recording are
// the algebra layer's (algebra/derivation_steps.h).
#pragma once

#include <cstdint>

#include "algebra/conclusions.h"
#include "algebra/derivation_steps.h"

class oOStream;
class oIStream;

// The answer register a replayed step starts from: its answers, or an empty register (the
// marker alone) when it recorded none.
int32_t ReplayAnswerRegister(int32_t answers);

inline constexpr int16_t kErrStepPath = 13270;
inline constexpr int16_t kErrSavedWithError = 13281;
inline constexpr int16_t kErrMalformed = 13136;

void WriteSteps(oOStream* out, Obj** conclusion);
void ReadSteps(Obj** conclusion, oIStream* in, int32_t version);

// A real number recorded in five data words; returns the position after them.
const int32_t* GetStepFloat(const int32_t* words, double* out);

// Large-expansion confirmation: whether the question must be asked, and the answer (0 declined,
// 1 accepted, 2 numeric). The dialog goes through the notebook's dialog hook.
bool NeedConfirmation(const uint8_t* remembered);
int32_t AskConfirmation(Obj** shown, uint8_t* remembered, uint8_t numeric);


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
