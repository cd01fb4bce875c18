// The statement layout's hooks into higher layers.
#include "typeset/statement_hooks.h"

#include "expr/handlers.h"
#include "expr/obj.h"

// Keeps one shared hook table, built on first use; the installed cache dropper reads it at each
// call, so hooks set or reset later still count.
oStatementHooks& StatementHooks() {
  static oStatementHooks hooks;
  return hooks;
}

void ResetStatementHooks() {
  StatementHooks() = oStatementHooks{};
}

void InstallStatementDrawingCache() {
  ExprHooks().DePxCache = [](Obj** statement) {
    auto& drop = StatementHooks().dropTableDrawing;
    if ((*statement)->type == oKind::Table && drop) drop(statement);
  };
}
