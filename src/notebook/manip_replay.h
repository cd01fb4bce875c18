// Replay of manipulations: the notebook's queue of out-of-date conclusions, the idle piece that
// replays one per turn (sources first, circles detected), the replay of a conclusion's steps,
// and the re-finding of a recorded part in an expression that has changed shape.
#pragma once

#include <cstdint>
#include <functional>

#include "notebook/selection.h"

struct Obj;
struct ManipStep;
class Notebook;

inline constexpr int16_t kErrNoReplay = 13269;
inline constexpr int16_t kErrCircular = 13274;
inline constexpr int16_t kErrNotAnEquation = 13275;
inline constexpr int16_t kErrSourceInError = 13279;
inline constexpr int16_t kErrApplyData = 13173;

void QueueReManipulate(Obj** conclusion);
void DeQueueReManipulate(Obj** conclusion);
bool bgmanips(Notebook* nb);
bool ReManipSomething(Obj** conclusion, Notebook* nb);
bool ReManipulateInstant(Obj** conclusion);
void ReSingleManipulate(Obj** conclusion, ManipStep* step);
void DoReManipulateAll();
// Queues every conclusion of nb marked out of date, when nb re-derives by itself: a notebook
// saved while a re-derivation was still due is brought up to date after it is opened.
void QueueOutOfDate(Notebook* nb);
// The menu's re-derive command: DoReManipulateAll, and a note when no conclusion was out of date.
void DoReDeriveMarked();
const int32_t* GetStepSelection(Obj** conclusion, const int32_t* words, Sel* out);
Obj** GetStepContingent(Obj** conclusion, int32_t n);
bool hasUnknown(Obj** tree);
void markcircerr(Obj** conclusion, Notebook* nb);

// What other layers register for replay. A step function per driver code; the replays of the
// codes with data of their own (Isolate, Move Over, Apply, by parts, by substitution, Take,
// numeric solve), and those that get the re-found selection (Substitute, Commute, the list
// commands). An unregistered owner's code raises 13134 in the conclusion.
using ReplayStep = Obj** (*)(Obj** part);
using ReplayWithData = std::function<void(Obj** con, const int32_t* data, int32_t count)>;
using ReplayWithSel =
    std::function<void(Obj** con, Sel* sel, const int32_t* data, int32_t count, int32_t code)>;
using ReplayWithRest = std::function<Obj**(Obj** part, const int32_t* data, int32_t count, Obj** con)>;
// InstallReplaySteps (notebook/manip_replay.cpp, from InstallManipHooks during NotebookStart)
// registers the step functions SimplifyManip (1), CalculateIt (4) and UnCalculate (14), the
// replay of Transform (3) and RuleHooks().GetStepContingent; the other named replays and
// InterruptApplying and ResumeApplying are registered by the commands they replay.
struct oReplayTable {
  ReplayStep step[56] = {};
  // ReSolveForEachFactor replays step 28 with the factor's slot recorded after the path.
  ReplayWithRest ReTransform, ReTaylor, ReSolveForEachFactor;
  ReplayWithData ReIsolate, ReMoveOver, ReApply, ReIntByParts, ReIntByUSub, ReTake, ReNumSolve;
  ReplayWithSel ReSubstitute, ReCommute, ReProcessList;
  std::function<void()> InterruptApplying, ResumeApplying;
};
oReplayTable& ReplayTable();
// The steps of the algebra and numeric layers that this layer links.
void InstallReplaySteps();
