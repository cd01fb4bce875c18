// Pictures of a statement or of a selected part.
#include "output/statement_picture.h"

#include <algorithm>
#include <memory>

#include "algebra/knowledge.h"
#include "core/errors.h"
#include "editor/estring.h"
#include "editor/expr_to_editor.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "output/picture_port.h"
#include "output/print_notebook.h"
#include "output/print_session.h"
#include "output/ufo.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"

namespace {

// Turns a statement, or a selected part of an expression, into a picture. VantrelPict picks the
// route: a statement goes to StatementPicture, which copies it into a temporary theory, then
// compiles, sizes and draws that through a picture port; for another node the selected part is
// extracted and converted to an editor tree for ExprToUFO. The statement route borrows the ports
// and visible area of dc and some global checking and printing flags, so it saves them first and
// restores them before an error goes on.
constexpr int32_t kScreenResolution = 72;
constexpr oColorConf kPictLayout = 32768;

// The statement and its outline children, copied into a main theory of their own that sits at
// the end of the statement's theory while it is compiled and drawn.
mUFO* StatementPicture(DrawContext& dc, Obj** statement) {
  Obj** theory = (*statement)->parent;
  if (theory == nullptr) return nullptr;
  Notebook* nb = GetObjNotebook(statement);
  const int32_t first = (*statement)->index, end = PropAndKids(theory, first);
  // Levels are made relative to the statement: one at level 3 with a child at level 4 is copied as
  // 0 and 1.
  const int32_t base = (*statement)->level;
  Obj** temp = NewMainTheory(nb);
  {
    // Holds temp only while the copies are made, so an error there frees it; after release the
    // enclosing theory takes it over.
    ObjHolder owner(temp);
    for (int32_t i = first; i < end; ++i) {
      Obj** copy = DupObj(SubObj(theory, i));
      (*copy)->level = static_cast<uint8_t>(std::max(0, (*copy)->level - base));
      InsertObj(temp, (*temp)->count, copy);
    }
    owner.release();
  }
  const int32_t at = (*theory)->count;
  InsertObj(theory, at, temp);

  oMeasurePort* const savedSize = dc.SizePort;
  oGraphPort* const savedDraw = dc.DrawPort;
  const oZone savedVis = dc.VisDrawArea;
  const uint8_t savedCheck = CheckTheoryValidity, savedPrinting = PrintMetrics().printing,
                savedDoing = PrintSession().oDoingPrinting;
  const int32_t sp = std::max(16, oPictSixteenPoints(kScreenResolution));
  oMeasurePort measure(sp, false);
  mUFO* ufo = nullptr;
  const int16_t code = oCatchError([&] {
    CheckTheoryValidity = 0;
    CheckReCompile();
    Compile(temp);
    SetSizePort(dc, &measure);
    SizeTree(dc, temp, 0);
    // The zone can be read only after SizeTree has laid the theory out.
    oZone area = ObjZone(temp);
    // A zone from (10, 40) to (110, 90) becomes (0, 0) to (100, 50), and origin (-10, -40) later
    // shifts the drawing by the same amount.
    const oPoint origin{-area.left, -area.top};
    oOffsetZone(&area, -area.left, -area.top);
    // Leaves only the lambda: ufo stays null and the restoring below still runs.
    if (area.right <= 0 || area.bottom <= 0) return;
    oPictPort pict(dc, area, kPictLayout, 0, 0, 0);
    if (oPixMap* port = pict.port()) {
      SetDrawPort(dc, port);
      port->setColors(&oBlack, &oWhite);
      port->eraseZone(&port->portZone);
      PrintMetrics().printing = 1;
      PrintSession().oDoingPrinting = 1;
      dc.VisDrawArea = area;
      DeDrawObj(dc, temp);
      OffsetObj(temp, origin.h, origin.v);
      DrawTree(dc, temp);
      // dc must not go on pointing at the picture's port, because pict leaves scope at the end of
      // the lambda.
      dc.DrawPort = nullptr;
      if (dc.SizePort == port) dc.SizePort = nullptr;
    }
    ufo = pict.finishUFO();
  });
  CheckTheoryValidity = savedCheck;
  PrintMetrics().printing = savedPrinting;
  PrintSession().oDoingPrinting = savedDoing;
  dc.VisDrawArea = savedVis;
  dc.DrawPort = savedDraw;
  if (savedSize != nullptr) {
    SetSizePort(dc, savedSize);
  } else {
    dc.SizePort = nullptr;
  }
  // measure is a local, so no current-port reference to it may outlive this call.
  oForgetCurrentPort(&measure);
  // The temporary theory goes, and with it every name it declared.
  for (int32_t i = (*theory)->count - 1; i >= 0; --i)
    if (SubObj(theory, i) == temp) {
      // Found by identity rather than by the insertion index, so the right child goes even if
      // positions have shifted since.
      DeleteObj(theory, i, i + 1);
      break;
    }
  if (nb != nullptr) DeSizeNotebook(nb);
  // The error is raised again only now, after the state is restored and the temporary theory
  // removed.
  if (code != 0) {
    oDisposeUFO(ufo);
    oError(code);
  }
  return ufo;
}

}  // namespace


mUFO* VantrelPict(DrawContext& dc, Obj** node, uint32_t where) {
  if (node == nullptr) return nullptr;
  if (IsProp(node)) return StatementPicture(dc, node);
  ObjHolder part(ExtrSel(node, where, 0));
  if (!part) return nullptr;
  VornOptions options;
  options.parensByPrecedence = true;
  options.italicNames = WorkingPrefs() && WorkingPrefs()->italicNames;
  options.displayedDigits = WorkingPrefs() && WorkingPrefs()->textCopySwitch;
  std::unique_ptr<eSimpString> tree(VornToExpr(dc, part.get(), options));
  // The extracted part can go as soon as the tree exists, since the picture is made from the tree
  // alone.
  part.reset();
  return ExprToUFO(dc, tree.get(), oWhite, 0);
}
