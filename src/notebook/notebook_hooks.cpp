// The hooks through which the notebook layer calls subsystems built on it.
#include "notebook/notebook_hooks.h"

#include "core/assertion_log.h"
#include "core/errors.h"

oNotebookHooks& NotebookHooks() {
  static oNotebookHooks hooks;
  return hooks;
}

void ResetNotebookHooks() { NotebookHooks() = oNotebookHooks{}; }

namespace notebook_hooks_detail {
void Unset(const char* name) {
  _oAssertionFailure(__FILE__, __LINE__, name);
  oError(kErrUnimplemented);
  __builtin_unreachable();
}
}  // namespace notebook_hooks_detail
