// What rules and the Transform command need from the layers and issues above the algebra
// engine: the conclusion being derived and its dependencies, the manipulation driver's step
// records, the rebuilding pass, the choice dialogs. Filled at start-up by their owners; tests
// put doubles in. Calling an unset hook logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>

struct Obj;
class oGraphPort;

struct oRuleHooks {
  // The conclusion being derived (null when none).
  std::function<Obj**()> TheConclusion;
  // Adds statement to the dependencies of the conclusion being derived.
  std::function<void(Obj** statement)> AppendConting;
  // Adds statement (null: none) to conclusion's dependencies and appends its index there (-1
  // for none) to the data of the step being recorded.
  std::function<void(Obj** conclusion, Obj** statement)> RememberStepContingent;
  // Entry index of conclusion's dependency list (raises 13270 / 13279).
  std::function<Obj**(Obj** conclusion, int32_t index)> GetStepContingent;
  // One rebuilding pass without rules; consumes e.
  std::function<Obj**(Obj** e)> SimpNiceOne;
  // Dialog 820 with shown in its first widget; answers 0 cancel, 1..4 a candidate of the
  // page, 5 next page, 6 previous page. The dialog calls InitTransAmbigDialog,
  // SetTransAmbigExp and TransAmbigClickable.
  std::function<int32_t(Obj** shown)> DoTransformAmbiguityDialog;
  // Dialog 821, the short form, with shown in its first widget; answers the item hit.
  std::function<int32_t(Obj** shown)> DoTransformAmbigShortDialog;
  // Draws the expression last given to DialogWidgetObj into port.
  std::function<void(oGraphPort* port)> DrawDialogWidgetObj;
};

oRuleHooks& RuleHooks();
void ResetRuleHooks();
