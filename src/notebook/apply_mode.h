// Apply mode's recording: while a notebook's Apply mode is on, the command codes typed into
// both sides of its relation are gathered as one step of the Apply conclusion, closed when the
// mode ends and around any manipulation run meanwhile (which then resumes it on its result).
// Beginning Apply and replaying its step are the commands layer's (commands/apply_commands.h).
#pragma once

#include <cstdint>
#include <vector>

struct Obj;
class Notebook;

inline constexpr int32_t kStepApply = 13;
// The first data word of an Apply step: begun on a selection, or resumed after a manipulation.
inline constexpr int32_t kApplyBegun = 32769;
inline constexpr int32_t kApplyResumed = 32770;

// Whether e is <, >, <= or >= (an Apply step on one may turn its direction).
bool IsInequality(Obj** e);
// Ends nb's Apply mode and records its step (nothing while replaying or when the mode is off).
void StopApplying(Notebook& nb);
// Around a manipulation of nb run while Apply is on: the step so far is recorded, and Apply
// goes on with the manipulation's result.
void InterruptApplying(Notebook& nb);
void ResumeApplying(Notebook& nb);
// Every command code while nb's Apply mode is on: recorded, or the mode ends.
void ApplyCommand(Notebook& nb, int32_t code);
// The words of the Apply step being recorded: marker, paths, then the typed codes.
std::vector<int32_t>& ApplyWords();
// Shows Manipulate's Apply item checked while the mode is on.
void CheckApplyItem(bool on);
