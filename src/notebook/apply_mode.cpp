// Apply mode's recording.
#include "notebook/apply_mode.h"

#include <vector>

#include "algebra/conclusions.h"
#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/memory.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/shown_notebook.h"
#include "typeset/invalidate.h"

namespace {

// Gathers command codes typed while Apply mode is on and stores them as a step on the conclusion
// in ApplyState::prop. ApplyCommand appends codes to one static word list shared by all notebooks,
// while the mode flags live in each notebook. Stopping or interrupting stores the list and empties
// it; resuming starts a new list from the current selection. During replay none of these record
// anything.
constexpr int32_t kManipulateMenu = 162;
constexpr int32_t kApplyItem = 12;

// Records the pending Apply words as a step on the Apply conclusion.
void RecordApplyStep(ApplyState& a) {
  std::vector<int32_t>& w = ApplyWords();
  // The closing 0 goes in before the size is taken, so it is counted: a marker and two codes are
  // stored as four words.
  w.push_back(0);
  Obj** prop = a.prop;
  if (prop && (*prop)->type == oKind::Conclusion) {
    ForgetAdditionalStepData();
    RememberAdditionalStepData(w.data(), static_cast<int32_t>(w.size()));
    RememberStep(kStepApply, prop);
    DeSizeObj(prop);
  }
  // Emptied even when no conclusion took the step, so stale words cannot leak into the next one.
  w.clear();
}

}  // namespace

std::vector<int32_t>& ApplyWords() {
  static std::vector<int32_t> words;
  return words;
}

void CheckApplyItem(bool on) {
  if (NotebookHooks().CheckItem) NotebookHooks().CheckItem(kManipulateMenu, kApplyItem, on);
}

bool IsInequality(Obj** e) {
  if (!e) return false;
  uint8_t t = (*e)->type;
  return KindIn(t, {oKind::Less, oKind::Greater, oKind::LessEqual, oKind::GreaterEqual});
}

void StopApplying(Notebook& nb) {
  ApplyState& a = nb.apply;
  if (a.replaying || !a.mode) {
    a.interrupted = 0;
    return;
  }
  a.mode = 0;
  CheckApplyItem(false);
  Obj** prop = a.prop;
  RecordApplyStep(a);
  oBeep(1);
  if (prop && (*prop)->type == oKind::Conclusion && IsInequality(SubObj(prop, 0))) {
    // The direction of the inequality is settled by replaying the step.
    EqData(prop)->flags = static_cast<uint8_t>(EqFlags(prop) | kEquationOutOfDate);
    NoteDerivationChange();
    QueueReManipulate(prop);
  }
  a.interrupted = 0;
}

void InterruptApplying(Notebook& nb) {
  ApplyState& a = nb.apply;
  if (!a.mode || a.replaying) {
    a.interrupted = 0;
    return;
  }
  RecordApplyStep(a);
  // Set only when the mode was really on; ResumeApplying does nothing without it.
  a.interrupted = 1;
  a.mode = 0;
}

void ResumeApplying(Notebook& nb) {
  ApplyState& a = nb.apply;
  if (!a.interrupted || a.replaying) {
    a.interrupted = 0;
    return;
  }
  a.interrupted = 0;
  const int32_t count = SelSize(nb.sel);
  if (count == 0) return;
  Sel first = nb.sel[0];
  // A single selected entry serves as both, so a resumed step holds two selection paths either
  // way.
  Sel second = count >= 2 ? nb.sel[1] : first;
  Obj** prop = GetObjProp(first.obj);
  if (!prop || (*prop)->type != oKind::Conclusion) {
    _oAssertionFailure(__FILE__, __LINE__, "ResumeApplying");
    return;
  }
  a.prop = prop;
  ForgetAdditionalStepData();
  RememberStepSelection(prop, first.obj, first.where);
  RememberStepSelection(prop, second.obj, second.where);
  int32_t* block = nullptr;
  SaveRemember(&block);
  std::vector<int32_t>& w = ApplyWords();
  w.assign(1, kApplyResumed);
  // block[0] is the number of words that follow it, hence the offset of one.
  for (int32_t i = 0; i < block[0]; ++i) w.push_back(block[i + 1]);
  _oDisposeMem(block);
  a.mode = 1;
}

void ApplyCommand(Notebook& nb, int32_t code) {
  if (!nb.apply.mode || nb.apply.replaying) return;
  // The high byte picks the group: 41484 (162 * 256 + 12) is matched as 41472.
  switch (code & 0xFF00) {
    case kCodesStatements: case kCodesGraph: case kCodesNotebook: case kCodesEdit:
      StopApplying(nb);
      break;
    case kCodesManipulation:
      break;
    default:
      ApplyWords().push_back(code);
      break;
  }
}
