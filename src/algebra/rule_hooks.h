// What rules and the Transform command need from the layers above the algebra engine: the
// manipulation replay's recorded dependencies (GetStepContingent, filled by
// notebook/manip_replay.cpp) and the choice dialogs (filled by app/dialog_start.cpp). (Step
// contingencies are recorded by algebra/derivation_steps.h.) Tests put
// doubles in. Calling an unset hook logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>

struct Obj;

// The dialogs (DoTransformAmbiguityDialog, DoTransformAmbigShortDialog)
// are filled by InstallDialogSeams (app/dialog_start.cpp, the program's oApp().initDialogs);
// GetStepContingent by the replay of manipulations (InstallReplaySteps, notebook/manip_replay.cpp).
struct oRuleHooks {
  // Entry index of conclusion's dependency list (raises 13270 / 13279).
  std::function<Obj**(Obj** conclusion, int32_t index)> GetStepContingent;
  // Dialog 820 with shown in its first widget; answers 0 cancel, 1..4 a candidate of the
  // page, 5 next page, 6 previous page. The dialog shows what TransAmbigCandidate answers.
  std::function<int32_t(Obj** shown)> DoTransformAmbiguityDialog;
  // Dialog 821, the short form, with shown in its first widget; answers the item hit.
  std::function<int32_t(Obj** shown)> DoTransformAmbigShortDialog;
};

oRuleHooks& RuleHooks();
void ResetRuleHooks();
