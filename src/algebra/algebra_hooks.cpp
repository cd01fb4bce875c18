// The algebra engine's hooks into higher layers.
#include "algebra/algebra_hooks.h"

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/not_built.h"

oAlgebraHooks& AlgebraHooks() {
  static oAlgebraHooks hooks;
  return hooks;
}

// Assigning a fresh value empties the hooks in place, so references already taken from
// AlgebraHooks() stay valid.
void ResetAlgebraHooks() { AlgebraHooks() = oAlgebraHooks{}; }

void MissingAlgebraHook(const char* name) {
  oMissingHook((std::string("AlgebraHooks.") + name).c_str());
}
