// The statement layout's hooks into higher layers.
#include "typeset/statement_hooks.h"

oStatementHooks& StatementHooks() {
  static oStatementHooks hooks;
  return hooks;
}

oTheoryHooks& TheoryHooks() {
  static oTheoryHooks hooks;
  return hooks;
}

void ResetStatementHooks() {
  StatementHooks() = oStatementHooks{};
  TheoryHooks() = oTheoryHooks{};
}
