// Default user-facing effects, used until the host layer installs its own.
#include "core/effects.h"

#include <cstdio>

namespace {
oEffectHooks defaults() {
  oEffectHooks h;
  h.beep = [](int16_t) { fputc('\a', stderr); };
  h.alert = [](int16_t dialogId, int16_t code, const char* text) -> int16_t {
    fprintf(stderr, "[alert %d] %s (%d)\n", dialogId, text ? text : "", code);
    return 1;
  };
  return h;
}
}  // namespace

oEffectHooks& oEffects() {
  static oEffectHooks hooks = defaults();
  return hooks;
}

void oResetEffects() { oEffects() = defaults(); }

void oBeep(int16_t duration) {
  if (oEffects().beep) oEffects().beep(duration);
}

void oTakeABreath() {
  if (oEffects().breath) oEffects().breath();
}
