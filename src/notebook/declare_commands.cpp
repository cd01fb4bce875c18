// The commands that declare and name variables on the active notebook's selection.
#include "notebook/declare_commands.h"

#include "expr/variables.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "typeset/invalidate.h"

void ConverVarRefWithMark(int32_t mark) {
  if (mark < 0 || mark > 11 || ActiveSelCount() == 0) return;
  if (MarkVarRef(Session.TheSelection[0].obj, mark)) DeSizeNotebook(Session.ActiveNotebook);
}
