// The algebra engine's hooks into higher layers.
#include "algebra/algebra_hooks.h"

#include "core/assertion_log.h"
#include "core/errors.h"

oAlgebraHooks& AlgebraHooks() {
  static oAlgebraHooks hooks;
  return hooks;
}

void ResetAlgebraHooks() { AlgebraHooks() = oAlgebraHooks{}; }

void MissingAlgebraHook(const char* name) {
  _oAssertionFailure(__FILE__, __LINE__, name);
  oError(kErrUnimplemented);
}
