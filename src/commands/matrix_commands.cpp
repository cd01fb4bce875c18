// Row Reduce and the matrix hooks of typing, pasting and copying.
#include "commands/matrix_commands.h"

#include "algebra/symbolic_matrix.h"
#include "core/errors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/key_edit.h"
#include "notebook/manip_driver.h"
#include "notebook/manip_replay.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"

namespace {

// The matrix inside parentheses counts as the matrix; null when x holds none.
Obj** MatrixIn(Obj** x) {
  if (x && (*x)->type == oKind::Parens && (*x)->count >= 1) x = SubObj(x, 0);
  return x && (*x)->type == oKind::Matrix ? x : nullptr;
}

oZone Block(Obj** m, uint32_t where) {
  oZone z{};
  GetSelMat(m, where, &z);
  return z;
}

}  // namespace

Obj** RowReduceStep(Obj** part) {
  ObjHolder held(part);
  Obj** m = MatrixIn(part);
  if (m == nullptr) return held.release();
  return MatrixRowReduce(m);
}

void DoRowEchelon(CommandContext& ctx) {
  if (ctx.notebook == nullptr || !ctx.sel()[0].obj) oError(kErrManipNothingSelected);
  if (MatrixIn(ctx.sel()[0].obj) == nullptr) oError(kErrNotAMatrix);
  SingleManipulate(ctx.nb(), ctx.view, RowReduceStep, kStepRowReduce);
}

void InstallMatrixCommands() {
  RegisterCommand("DoRowEchelon", DoRowEchelon);
  ReplayTable().step[kStepRowReduce] = RowReduceStep;

  oKeyEditHooks& keys = KeyEditHooks();
  keys.NewRow = NewRow;
  keys.NewCol = NewCol;
  // The lines [from, to) go one at a time, from the last, so the indexes stay right.
  keys.DeleteRow = [](Obj** m, int32_t from, int32_t to) {
    for (int32_t i = to - 1; i >= from; --i) DeleteRow(m, i);
  };
  keys.DeleteCol = [](Obj** m, int32_t from, int32_t to) {
    for (int32_t i = to - 1; i >= from; --i) DeleteCol(m, i);
  };
  oNotebookHooks& nb = NotebookHooks();
  nb.ExtrMatrix = [](Obj** m, uint32_t where) { return ExtrMatrix(m, Block(m, where)); };
  nb.InsertMatrix = [](Obj** m, uint32_t where, Obj** tree) { InsertMatrix(m, Block(m, where), tree); };
}
