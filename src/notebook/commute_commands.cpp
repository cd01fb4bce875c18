// The Commute command and the replay of a recorded drag of terms or factors.
#include "notebook/commute_commands.h"

#include "algebra/commute.h"
#include "algebra/definitions.h"
#include "algebra/isolate.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/selection.h"

namespace {
// Reorders neighbouring items of a commutable container: the command hands CommuteManip to
// SingleManipulate, while ReCommute checks a recorded destination against the present tree and
// then moves the run directly.
constexpr int32_t kStepCommute = 11;
}  // namespace

void DoCommute() { SingleManipulate(CommuteManip, kStepCommute); }

void ReCommute(Obj** con, Sel* run, const int32_t* data, int32_t count) {
  Obj** c = run ? run->obj : nullptr;
  if (!c || !IsCommuteContainer(c) || count < 1) ErrorNObj(kErrStepPath, c ? c : SubObj(con, 0));
  int32_t n = (*c)->count;
  // Without a run code the run is the whole container, so every in-range dest is refused below.
  int32_t start = 0, end = n;
  if (IsRunCode(run->where)) {
    start = RunStart(run->where);
    end = RunEnd(run->where);
  }
  int32_t dest = data[0];
  if (dest < 0 || dest > n || start < 0 || end > n || start >= end) ErrorNObj(kErrStepPath, c);
  // dest is a gap counted before the move: for the run 1 to 3, gaps 1, 2 and 3 would change
  // nothing.
  if (dest >= start && dest <= end) ErrorNObj(kErrCommuteBlocked, c);
  SetTheory(GetObjTheory(c));
  bool allowed = CommuteMoveAllowed(c, start, end, dest);
  // Cleared before the refusal is raised, so the theory isn't left set.
  SetTheory(nullptr);
  if (!allowed) ErrorNObj(kErrCommuteBlocked, c);
  MoveRun(c, start, end, dest);
}

void InstallCommuteCommands() {
  RegisterPlainCommand("DoCommute", DoCommute);
  ReplayTable().step[kStepCommute] = CommuteManip;
  ReplayTable().ReCommute = [](Obj** con, Sel* sel, const int32_t* d, int32_t n, int32_t) { ReCommute(con, sel, d, n); };
}
