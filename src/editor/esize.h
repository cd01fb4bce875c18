// Size and draw passes over editor trees: display modes, the type style in force, placing a
// child with its nudges, absolute boxes and colour handling while drawing.
#pragma once

#include <cstdint>

#include "editor/enode.h"
#include "typeset/type_styles.h"

class oMeasurePort;
class oGraphPort;

extern oMeasurePort* SizePort;
extern oGraphPort* DrawPort;
extern tsts LocalTypeStyle;
extern uint8_t GuideMode, MagnifyMode, RulerMode, PDFPreviewMode;
extern int32_t Guide1, Guide2, Guide3;
extern int32_t Magnify2;
extern uint8_t ColorUniMode, ColorFillMode, Interruptable;
extern uint8_t LastColorByte;
extern uint8_t PrimeHack;
extern int32_t eHeight, eWidth;

// Clears size valid on e and its whole subtree.
void InvalUnder(eExpr* e);
// Re-sizes e's subtree outside any display mode.
void RetroSizeExpr(eExpr* e, oMeasurePort* port);
void SizeExpr(eExpr* e, oMeasurePort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf);
// Sizes one child inside a size pass; a valid child is only moved back to the origin.
void SizeSubExpr(eExpr* e);
void SetLocalTypeStyle(eExpr* e);
void eSetWhere(eExpr* e);
// Moves e's zone by (x, y) plus its nudges (64ths of em, truncated toward zero).
void eOffsetSub(eExpr* e, int32_t x, int32_t y);
void DrawExpr(eExpr* e, oGraphPort* port, uint8_t guide, uint8_t magnify, uint8_t ruler,
              uint8_t pdf, int32_t x, int32_t y);
void DrawSubExpr(eExpr* e);
void SetGuideVars(uint8_t guide, uint8_t magnify, uint8_t ruler, uint8_t pdf);
void SetColorMode(uint8_t uni, uint8_t fill);
