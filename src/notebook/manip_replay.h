// Replay of manipulations: the notebook's queue of out-of-date conclusions, the idle piece that
// replays them (sources first, circles detected, as many as a turn's time allows), the replay of
// a conclusion's steps, and the re-finding of a recorded part in an expression that has changed
// shape.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notebook/selection.h"

struct Obj;
struct ManipStep;
class Notebook;

inline constexpr int16_t kErrNoReplay = 13269;
inline constexpr int16_t kErrCircular = 13274;
inline constexpr int16_t kErrNotAnEquation = 13275;
inline constexpr int16_t kErrSourceInError = 13279;
inline constexpr int16_t kErrApplyData = 13173;
// A replay in idle time reached a question it has no recorded answer for: the conclusion waits
// until the user clicks it, and the replay then asks.
inline constexpr int16_t kErrReplayAsks = 13490;

// Called by every dialog before it shows: raises kErrReplayAsks while a conclusion replays
// in idle time, so that a replay never opens a dialog the user did not ask for.
void RefuseQuestionInReplay();
// Queues the replay of a conclusion that waits for an answer, its questions to be shown;
// false when c does not wait for one.
bool AskWaitingConclusion(Obj** c);

void QueueReManipulate(Obj** conclusion);
void DeQueueReManipulate(Obj** conclusion);
// Replays one queued conclusion (its out-of-date sources first); false when no work was done.
bool bgmanips(Notebook* nb);
// One idle turn of re-derivation: bgmanips again and again while there is work and moreTime()
// allows another; at least one when there is work. False when no work was done.
bool ReplayTurn(Notebook* nb, const std::function<bool()>& moreTime);
// The real time one idle turn may spend starting new replays: a chain of many conclusions
// settles in one turn or a few, while a key pressed meanwhile waits for no more than this and
// the replay under way.
inline constexpr std::chrono::milliseconds kReplayTurnTime{30};
// The program's idle turn: ReplayTurn within kReplayTurnTime, ended early by a key or a click
// waiting (NotebookHooks().oUserAnxious).
bool ReplayIdleTurn(Notebook* nb);
bool ReManipSomething(Obj** conclusion, Notebook* nb);
bool ReManipulateInstant(Obj** conclusion);
void ReSingleManipulate(Obj** conclusion, ManipStep* step);
void DoReManipulateAll(Notebook& nb);
// Queues every conclusion of nb marked out of date, when nb re-derives by itself: a notebook
// saved while a re-derivation was still due is brought up to date after it is opened.
void QueueOutOfDate(Notebook* nb);
// The menu's re-derive command: DoReManipulateAll, and a note when no conclusion was out of date.
void DoReDeriveMarked(Notebook& nb);
// Re-finds the part a step recorded (words: its path) in the conclusion's expression as it is
// now, within a tolerance for changes of shape; 13270 when nothing close enough is there, or when
// the recorded part was a variable and the path now leads to something that is none.
const int32_t* GetStepSelection(Obj** conclusion, const int32_t* words, Sel* out);
// The same without the variable check: *variableLost tells the caller, which then finds the
// variable by the name its step recorded.
const int32_t* GetStepSelection(Obj** conclusion, const int32_t* words, Sel* out, bool* variableLost);
// The name of a variable (a reference to a declaration, or a name not bound yet); empty for
// anything else.
std::string StepVariableName(Obj** v);
// Every variable of that name in tree, in order, not looking inside a match.
void FindVariablesNamed(Obj** tree, const std::string& name, std::vector<Obj**>* found);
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
// replay of Transform (3) and RuleHooks().GetStepContingent; the other named replays are
// registered by the commands they replay.
struct oReplayTable {
  ReplayStep step[56] = {};
  // ReSolveForEachFactor replays step 28 with the factor's slot recorded after the path.
  ReplayWithRest ReTransform, ReTaylor, ReSolveForEachFactor;
  ReplayWithData ReIsolate, ReMoveOver, ReApply, ReIntByParts, ReIntByUSub, ReTake, ReNumSolve;
  ReplayWithSel ReSubstitute, ReCommute, ReProcessList;
};
oReplayTable& ReplayTable();
// The steps of the algebra and numeric layers that this layer links.
void InstallReplaySteps();
