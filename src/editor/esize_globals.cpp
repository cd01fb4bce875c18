// The size and draw entry points of the editor on the display globals, for the callers outside
// the editor (comments, pictures, PostScript, graph tags) that have no drawing context yet.
#include "editor/esize.h"
#include "typeset/display_metrics.h"

void RetroSizeExpr(eExpr* e, oMeasurePort* port) { RetroSizeExpr(Metrics, e, port); }
void DrawExpr(eExpr* e, oGraphPort* port, uint8_t guide, uint8_t magnify, uint8_t ruler, uint8_t pdf,
              int32_t x, int32_t y) {
  DrawExpr(Metrics, e, port, guide, magnify, ruler, pdf, x, y);
}
void eSetWhere(eExpr* e) { eSetWhere(Metrics, e); }
void SizeSubExpr(eExpr* e) { SizeSubExpr(Metrics, e); }
void DrawSubExpr(eExpr* e) { DrawSubExpr(Metrics, e); }
