// User-facing effects (the beep, the standard alert dialogs) go through hooks, so that the
// host layer can show them and tests can replace them with scripted answers.
#pragma once

#include <cstdint>
#include <functional>

struct oEffectHooks {
  // The platform beep; duration in ticks.
  std::function<void(int16_t duration)> beep;
  // Runs a standard alert (803 error, 804 information) showing code's text; returns the item hit.
  std::function<int16_t(int16_t dialogId, int16_t code, const char* text)> alert;
  // The cooperative poll of long computations: the host lets events through and raises 13091
  // (kErrCancel) when the user asked to cancel. Tests install one that counts or cancels.
  std::function<void()> breath;
};

oEffectHooks& oEffects();
// Back to the defaults: the beep writes a bell to standard error, an alert writes its text there
// and answers 1, the breath does nothing.
void oResetEffects();

void oBeep(int16_t duration);
// Called once per step of every long loop; lets events through and may raise 13091 (user
// cancel) into the innermost error frame.
void oTakeABreath();
