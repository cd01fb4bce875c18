// Derivation steps: the record of one step of a conclusion's derivation and the recording of it.
// While a manipulation runs, the words that let its replay find its places again (paths of the
// selected parts, the indexes of the statements it drew on, data of its own) gather as pending
// data; recording the step moves them into a record appended to the conclusion's list, with the
// modes the step ran in and the answers it was given. The conclusions and the rules record here
// as the notebook's manipulations do, each in its own layer.
#pragma once

#include <cstdint>

#include "algebra/conclusions.h"

// A step as recorded: the conclusions' link and code, then the modes, the answers and the data
// words. Allocated from the object heap with exactly `count` data words.
struct StepRecord {
  ManipStep head;        // next, code
  uint8_t autoSimplify;  // AutoSimplifyMode when recorded
  uint8_t autoCasing;    // the casing mode when recorded
  // Two bits per answered question, first in bits 0-1; a step that asked says how many it
  // asked (kAnswersCounted), so that no answer at all reads apart from one declining answer.
  int32_t answers;
  int32_t count;         // data words
  int32_t kind;          // 1 row reduction, 2 numeric solve, else 0
  int32_t data[1];       // count words (at least one slot of room)
};
inline StepRecord* StepOf(ManipStep* s) { return reinterpret_cast<StepRecord*>(s); }

// Where the modes a step keeps besides AutoSimplifyMode live: the automatic casing mode of the
// manipulations and the answer register of the large-expansion questions the step being
// computed asked (marker bit and answers), which a recorded step empties again (back to
// emptyRegister). The notebook session keeps both and points the recorder at them at start-up
// (InstallManipHooks); unset, a step records casing off and no answers.
struct StepModeSource {
  const uint8_t* autoCasing = nullptr;
  int32_t* answerRegister = nullptr;
  int32_t emptyRegister = 0;
};
StepModeSource& StepModes();

// The answers word of a step that asked questions: bit 15 set above the seven answers (bits
// 0-13), the number asked in bits 16-18. Steps of older files say no number: they answer as
// recorded.
inline constexpr int32_t kAnswersCounted = 1 << 15;
inline constexpr int32_t kAnswerCountShift = 16;
// The answers word of a step from the answer register (marker and answers) it left.
int32_t StepAnswers(int32_t answerRegister);

// Pending data of the step being computed.
void RememberAdditionalStepData(const int32_t* words, int32_t n);
void RememberStepSelection(Obj** statement, Obj** part, uint32_t where);
void RememberStepContingent(Obj** conclusion, Obj** statement);
// Records the pending data as a step of code on statement (when it is a conclusion; the data
// are dropped otherwise), with the modes and the answers, and empties the answer register.
void RememberStep(int32_t code, Obj** statement);
void ForgetAdditionalStepData();
int32_t PendingStepWords();  // number of pending words (tests and assertions)
// Moves the pending data into a new oAllocMem block {count, words...}; the caller frees it.
void SaveRemember(int32_t** out);
void RestoreRemember(int32_t** saved);

// Path words from root down to node; returns the position after them. out needs room for
// 2 x depth + 1 words.
int32_t* SubLocation(int32_t* out, Obj** node, Obj** root);

// A zeroed record with room for count data words, and appending one to a conclusion's list.
StepRecord* NewStepRecord(int32_t count);
void AppendStep(Obj** conclusion, StepRecord* s);
void FreeStepRecord(ManipStep* s);
int32_t StepCount(Obj** conclusion);
ManipStep* StepAt(Obj** conclusion, int32_t i);

// The kind of the first step that decides how a conclusion's equation sign is drawn: 1 row
// reduction, 2 numeric solving, 0 when no step has either kind.
int32_t DecisiveStepKind(Obj** conclusion);
// The derivation text of a conclusion, in a static buffer overwritten by the next call.
const char* GetStepsDepiction(Obj** conclusion);
