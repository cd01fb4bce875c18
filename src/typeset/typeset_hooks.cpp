// The typesetter's hooks into higher layers.
#include "typeset/typeset_hooks.h"

oTypesetHooks& TypesetHooks() {
  static oTypesetHooks hooks;
  return hooks;
}

void ResetTypesetHooks() { TypesetHooks() = oTypesetHooks{}; }
