// The theNotebookHooks through which the notebook layer calls subsystems built on it.
#include "notebook/notebook_hooks.h"
#include "notebook/clipboard_hooks.h"

#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/not_built.h"

void ResetNotebookHooks() { NotebookHooks() = oNotebookHooks{}; }

ClipboardHooks& ClipboardSeams() {
  static ClipboardHooks hooks;
  return hooks;
}

namespace notebook_hooks_detail {
oNotebookHooks* theNotebookHooks = nullptr;
oNotebookHooks& Make() {
  if (!theNotebookHooks) theNotebookHooks = new oNotebookHooks;
  return *theNotebookHooks;
}
void Unset(const char* name) { oMissingHook((std::string("NotebookHooks.") + name).c_str()); }
}  // namespace notebook_hooks_detail
