// The hooks through which declarations, theories and the outline commands call up.
#include "expr/theory_hooks.h"

#include "core/assertion_log.h"
#include "core/errors.h"

oTheoryHooks& TheoryHooks() {
  static oTheoryHooks hooks;
  return hooks;
}

void ResetTheoryHooks() { TheoryHooks() = oTheoryHooks{}; }

namespace theory_hooks_detail {
void Unset(const char* name) {
  _oAssertionFailure(__FILE__, __LINE__, name);
  oError(kErrUnimplemented);
  __builtin_unreachable();
}
}  // namespace theory_hooks_detail
