// Macro manipulations.
#include "notebook/macro_commands.h"

#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/macro_steps.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/factor_commands.h"
#include "notebook/isolate_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/selection.h"
#include "notebook/session.h"

namespace {

// Selection commands: Select In, the statement, First, Next, the whole equation.
constexpr int32_t kSelectIn = 0x6300;
constexpr int32_t kSelectStatement = 0x6302;
constexpr int32_t kSelectFirst = 0x6303;
constexpr int32_t kSelectNext = 0x6304;
constexpr int32_t kSelectAll = 0x6306;
constexpr int32_t kClarify = 0x7502;

// Each command acts on the selection the one before it left, so the order of a list of codes
// matters.
void S(int32_t code) { tUserCommand(code, 0); }
void S(std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) tUserCommand(c, 0);
}

Obj** OnePass(Obj** e) { return Simplify(e); }

}  // namespace

void DoFactorPairs() {
  if (ActiveSelCount() == 0) return;
  Obj** first = Session.TheSelection[0].obj;
  // A number typed in stays number text until it is calculated; it counts when it is whole.
  if (!first || ((*first)->type != 'i' && (*first)->type != 'n')) oError(kErrNotWholeNumber);
  // The value -1 stands for "not whole" until GetInt and GetReal agree. For 2.5, no integer equals
  // the real value, so n ends at -1 and is refused. Zero passes the check, but the loop below then
  // makes no pairs.
  int32_t n = -1;
  int16_t err = oCatchError([&] {
    n = GetInt(first);
    if (GetReal(first) != n) n = -1;
  });
  if (err) oDropError();
  if (err || n < 0) oError(kErrNotWholeNumber);
  oFactorPairState& st = FactorPairState();
  // The shared state outlives the command, so the destructor puts now back to 1 on an early exit
  // too.
  struct Finish {
    ~Finish() { FactorPairState().now = 1; }
  } finish;
  st.now = n;
  Obj** previous = nullptr;
  for (int32_t d = n; d > 0; d = NextPairDivisor(n, d)) {
    // A step function receives only the selected part, so the divisor reaches FactorPairs through
    // the shared state.
    st.now = d;
    SingleManipulate(FactorPairs, kStepFactorPairs);
    // The manipulation leaves its result selected, so the selection leads to the new conclusion.
    // MakeConclusions puts a copy one level below its source: with the first pair at level 1, the
    // second arrives at 2 and is lowered to 1. If the step changed nothing, its copy is gone and
    // made equals previous, which must keep its level.
    Obj** made = ActiveSelCount() ? GetObjProp(Session.TheSelection[0].obj) : nullptr;
    // Each pair comes from the one before; they stand at one outline level.
    if (previous && made && made != previous && (*made)->level > 0) (*made)->level--;
    previous = made;
    oTakeABreath();
  }
  st.now = 1;
  S(kClarify);
}

void DoReduceRoot() {
  SingleManipulate(FactorInsideRoot, kStepFactorInsideRoot);
  SingleManipulate(Expand, kStepExpand);
  SingleManipulate(Expand, kStepExpand);
  S({kSelectAll, kSelectFirst, kSelectNext, kSelectIn});
  SingleManipulate(OnePass, kStepSimplify);
  S({kSelectStatement, kSelectFirst, kSelectFirst, kSelectNext});
  SingleManipulate(OnePass, kStepSimplify);
  SingleManipulate(OnePass, kStepSimplify);
}

void DoCompleteSquare() {
  oCompleteSquareState& st = CompleteSquareState();
  // Cleared first because the state is shared; a 1 left from an earlier run would pass the check
  // after the step.
  st.done = 0;
  SingleManipulate(CompleteSquare, kStepCompleteSquare);
  if (st.done != 1) oError(kErrNotQuadratic);
  // This one flag decides both the extra Select Next before factoring and the closing Move Over.
  const bool moveOver = st.onLeft != 0;
  S({kSelectAll, kSelectIn});
  SingleManipulate(OnePass, kStepSimplify);
  SingleManipulate(OnePass, kStepSimplify);
  S({kSelectStatement, kSelectIn, kSelectFirst});
  if (moveOver) S(kSelectNext);
  DoFactor();
  if (moveOver) {
    S({kSelectStatement, kSelectIn, kSelectFirst, kSelectFirst, kSelectNext});
    DoMoveOver();
  }
}

void InstallMacroCommands() {
  RegisterPlainCommand("DoFactorPairs", DoFactorPairs);
  RegisterPlainCommand("DoReduceRoot", DoReduceRoot);
  RegisterPlainCommand("DoCompleteSquare", DoCompleteSquare);
  oReplayTable& t = ReplayTable();
  // The index must be the code given to SingleManipulate, since that code is what gets recorded
  // with the step.
  t.step[kStepFactorPairs] = FactorPairs;
  t.step[kStepCompleteSquare] = CompleteSquare;
}
