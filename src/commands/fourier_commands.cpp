// The Fourier transform commands on the selection.
#include "commands/fourier_commands.h"

#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/fourier.h"
#include "numeric/tables.h"
#include "typeset/invalidate.h"

namespace {

// Transforms each selected table in turn. The selection is cleared first; a later entry that is
// no table raises 13360 after the earlier ones got their transforms.
void TransformSelection(CommandContext& ctx, bool inverse) {
  if (ctx.notebook == nullptr) return;
  Notebook& nb = ctx.nb();
  oPane* view = ctx.view;
  if (!nb.sel[0].obj) oError(kErrManipNothingSelected);
  HiliteSel(nb, view, 0);
  std::vector<Sel> entries;
  for (int32_t i = 0; nb.sel[i].obj; ++i) entries.push_back(nb.sel[i]);
  ZeroTheSel(nb, view);
  for (const Sel& entry : entries) {
    Obj** source = GetObjProp(entry.obj);
    if (source == nullptr || (*source)->type != oKind::Table) ErrorNObj(kErrNotATable, entry.obj);
    Obj** t = FourierTable(source, inverse);
    InsertProp(t, source);
    (*t)->level = static_cast<uint8_t>(RowLevel(source) + 1);
    UndoSavePropIns(t);
    DeSizeNDraw(t);
    ZeroTheSel(nb, view);
    Select(nb, TableHead(t), kWhole);
    ScrollToCurrentSel(nb, view);
    ChangeNotebook(nb);
  }
  oTakeABreath();
}

}  // namespace

void DoFFT(CommandContext& ctx) { TransformSelection(ctx, false); }
void DoInverseFFT(CommandContext& ctx) { TransformSelection(ctx, true); }

void InstallFourierCommands() {
  RegisterCommand("DoFFT", DoFFT);
  RegisterCommand("DoInverseFFT", DoInverseFFT);
}
