// Cursor shapes over a notebook view. The walk reads the zones of the last size pass and
// visits only the objects on the path to the point; nothing is sized or drawn.
#include "notebook/cursor.h"

#include "core/assertion_log.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "notebook/click.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/zone.h"

namespace {

bool InZone(const oZone& z, const oPoint* p) {
  return p->h >= z.left && p->h < z.right && p->v >= z.top && p->v < z.bottom;
}

// Expressions and theories: the arrow over the zone the walk found.
void cuKeep(DrawContext&, Obj**, oPoint*, int32_t*, int32_t*, oZone*) {}

// Statements: over the icon the answer holds for the icon square only.
void cuStatement(DrawContext& dc, Obj**, oPoint* p, int32_t*, int32_t*, oZone* zone) {
  const oZone& w = dc.tWhere;
  const int32_t baseline = w.top + w.base;
  if (p->h <= w.left + dc.dIconSize && p->v >= baseline - dc.dIconHalf &&
      p->v <= baseline + dc.dIconHalf) {
    zone->right = w.left + dc.dIconSize;
    zone->top = baseline - dc.dIconHalf;
    zone->bottom = baseline + dc.dIconHalf;
  }
}

// Graphs: the help of a 2-D or 3-D graph, then the graph's own answer.
void cuGraph(DrawContext& dc, Obj** obj, oPoint* p, int32_t* shape, int32_t* help, oZone* zone) {
  *help = (*obj)->type == oKind::Graph3D ? 443 : 442;
  if (GraphMouse().cursor) GraphMouse().cursor(dc, obj, p, shape, help, zone);
}

void UnCursor(DrawContext&, Obj**, oPoint*, int32_t*, int32_t*, oZone*) {
  _oAssertionFailure(__FILE__, __LINE__, "UnCursor");
}

}  // namespace

bool CursorIn(DrawContext& dc, Obj** obj, oPoint* point, int32_t* shape, int32_t* help, oZone* zone) {
  oCheckStack();
  if (!obj || ((*obj)->flags & kFlagHidden)) return false;
  const oZone& z = ObjZone(obj);
  const oZone parent = dc.tWhere;
  const oZone abs{parent.left + z.left, parent.top + z.top, parent.left + z.right,
                  parent.top + z.bottom, z.math, z.base};
  dc.tWhere = abs;
  if (!InZone(abs, point)) return false;
  oZone answer = abs;
  for (int32_t i = FirstSubObj(obj); i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (!c || ((*c)->flags & kFlagHidden)) continue;
    if (CursorIn(dc, c, point, shape, help, zone)) return true;
    // The answer stops where the child begins, so entering the child asks again.
    const oZone child = dc.tWhere;
    oTrimZone(&answer, point, &child);
    dc.tWhere = abs;
  }
  *zone = answer;
  *shape = 0;
  *help = 0;
  CursorMsg[(*obj)->type](dc, obj, point, shape, help, zone);
  return true;
}

void NotebookCursor(DrawContext& dc, Notebook* nb, oPoint point, int32_t* shape, int32_t* help, oZone* zone,
                    int32_t width, int32_t height) {
  if (!dc.SizePort) _oAssertionFailure(__FILE__, __LINE__, "nb:cursor");
  oZone hz{};
  if (mCommandModifier && nb == WorkingNotebook() && PointInSel(dc, &point, &hz, nullptr)) {
    *shape = kDragManipulateShape;
    *help = 0;
    *zone = hz;
    return;
  }
  dc.tWhere = oZone{};
  if (nb && CursorIn(dc, nb->mainTheory, &point, shape, help, zone)) return;
  *shape = 0;
  *help = 0;
  *zone = oZone{0, 0, width, height, 0, 0};
  const oZone theory = dc.tWhere;
  if (nb && nb->mainTheory) oTrimZone(zone, &point, &theory);
}

void InstallCursors() {
  for (uint8_t k : "!#$%(*/:^_acdp|=<>[\\]+jsx-?{`)lm'vinr;") CursorMsg.Register(k, cuKeep);
  for (uint8_t k : "ACBHINQVDFLORSXY") CursorMsg.Register(k, cuStatement);
  for (uint8_t k : "TM") CursorMsg.Register(k, cuKeep);
  for (uint8_t k : "GZ") CursorMsg.Register(k, cuGraph);
  CursorMsg.SetFallback(UnCursor);
  FileViewHooks().cursor = NotebookCursor;
}
