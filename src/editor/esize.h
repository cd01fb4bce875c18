// Size and draw passes over editor trees: display modes, the type style in force, placing a
// child with its nudges, absolute boxes and colour handling while drawing.
#pragma once

#include <cstdint>

#include "editor/enode.h"
#include "typeset/type_styles.h"

#include "typeset/display.h"
#include "typeset/draw_context.h"

extern tsts LocalTypeStyle;
extern uint8_t GuideMode, MagnifyMode, RulerMode, PDFPreviewMode;
extern int32_t Guide1, Guide2, Guide3;
extern int32_t Magnify2;
extern uint8_t ColorUniMode, ColorFillMode, Interruptable;
extern uint8_t LastColorByte;
extern int32_t eHeight, eWidth;

struct ExprContext;
struct oColor;

// The resolution of a picture being made and the one a tree was sized at; the picture writers
// set them and the shrink pass converts between them.
extern int32_t PictureResolution, PostScriptResolution;
extern oColor GuideBackColor;

// Adds the font of every sized character of the tree to the PostScript document-font list.
void CollectDocFonts(eExpr* node);

// Invalidation walks: desize on e and its whole subtree; on e and every ancestor; on every
// ancestor only.
void InvalUnder(eExpr* e);
void eInvalAbove(eExpr* e);
void eInvalOver(eExpr* e);
// Sets the port's background for repainting the context's expression.
void SetProperColors(oGraphPort* port, ExprContext* ctx);
void SetGuideColors();
// Re-sizes e's subtree outside any display mode.
void RetroSizeExpr(DrawContext& dc, eExpr* e, oMeasurePort* port);
void SizeExpr(DrawContext& dc, eExpr* e, oMeasurePort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf);
// Sizes one child inside a size pass; a valid child is only moved back to the origin.
void SizeSubExpr(DrawContext& dc, eExpr* e);
void SetLocalTypeStyle(DrawContext& dc, eExpr* e);
void eSetWhere(DrawContext& dc, eExpr* e);
// Moves e's zone by (x, y) plus its nudges (64ths of em, truncated toward zero).
void eOffsetSub(eExpr* e, int32_t x, int32_t y);
void DrawExpr(DrawContext& dc, eExpr* e, oGraphPort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf, int32_t x, int32_t y);
void DrawSubExpr(DrawContext& dc, eExpr* e);
void SetGuideVars(uint8_t guide, uint8_t magnify, uint8_t ruler, uint8_t pdf);
void SetColorMode(uint8_t uni, uint8_t fill);

// The drawing context of one editor event on the edited expression (a key, a command, a press,
// a blink, a scroll into view, the painting of a changed leaf): it measures on the expression's
// widget, with the style state every context shares, so the windows' contexts keep their ports
// whatever the event does.
struct eWidgetContext : DrawContext {
  eWidgetContext();
};
