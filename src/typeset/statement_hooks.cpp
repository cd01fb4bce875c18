// The statement layout's hooks into higher layers.
#include "typeset/statement_hooks.h"

oStatementHooks& StatementHooks() {
  static oStatementHooks hooks;
  return hooks;
}

void ResetStatementHooks() {
  StatementHooks() = oStatementHooks{};
}
