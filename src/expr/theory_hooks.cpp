// The hooks through which declarations, theories and the outline operations call up.
#include "expr/theory_hooks.h"

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/not_built.h"

oTheoryHooks& TheoryHooks() {
  static oTheoryHooks hooks;
  return hooks;
}

void ResetTheoryHooks() { TheoryHooks() = oTheoryHooks{}; }

namespace theory_hooks_detail {
void Unset(const char* name) { oMissingHook((std::string("TheoryHooks.") + name).c_str()); }
}  // namespace theory_hooks_detail
