// The size and draw passes over expression trees and the frame around the per-kind handlers:
// the result globals, cached boxes, automatic collapsing, parentheses in three cycling styles,
// matrices, drawing a notebook's main theory, statement icons.
//
// A size handler (SizeMsg) sizes the children it needs with SizeObj, moves each with OffsetObj
// and leaves the node's box in tWidth, tHeight, tMath. A draw handler (DrawMsg) draws into
// tWhere (the node's absolute content zone) on DrawPort and draws its children with DrawObj.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// Screen drawing through PDF does not exist on this platform.
inline constexpr bool screenDrawingWithPDF = false;

void SizeObj(DrawContext& dc, Obj** node);
// How many boxes were stored (a node marked sized) since start: while it stays the same, no
// node became sized.
uint64_t BoxesStored();
void NoteBoxStored();
// How many marks (a run of text, a paren) were drawn since start: the drawing work of a repaint,
// which follows the area repainted rather than the size of what lies around it.
uint64_t MarksDrawn();
void NoteMarkDrawn();
void DrawObj(DrawContext& dc, Obj** node);
void SizeTree(DrawContext& dc, Obj** root, int32_t level);
void DrawTree(DrawContext& dc, Obj** root);
class oGraphPort;
// Draws a copy of node on port centred in zone (from zone's top-left on an axis where it is
// larger; centred over both edges without fromCorner), sized at the main level; the drawing
// and sizing ports, VisDrawArea and the paren-style counter are as before afterwards. drawn
// (optional) receives the copy's box.
void DrawExprInZone(DrawContext& dc, oGraphPort* port, const oZone& zone, Obj** node,
                    oZone* drawn = nullptr, bool fromCorner = true);
void SettWhere(DrawContext& dc, Obj** node);
// Where node lies in its statement, as SettWhere leaves it in dc.tWhere.
oZone WhereOf(DrawContext& dc, Obj** node);
// The same from the zones of node and its ancestors alone, with no context: an empty zone when
// one of them is not sized.
oZone PlaceOf(Obj** node);
void OffsetObj(Obj** node, int32_t dh, int32_t dv);
void SetupUn(DrawContext& dc, Obj** node);
void SetupBin(DrawContext& dc, Obj** node);
void SetupTrin(DrawContext& dc, Obj** node);
void SetupQuad(DrawContext& dc, Obj** node);
void SetupDraw(DrawContext& dc, Obj** node);
bool NeedsParens(Obj** parent, Obj** child);
int32_t ExtraParens(DrawContext& dc, Obj** parent, Obj** child);
void UnSizeParens(DrawContext& dc, Obj** parent, Obj** child);
void DrawParens(DrawContext& dc, Obj** parent, Obj** child);
void DrawOneScreenParen(DrawContext& dc, const oZone* z, uint8_t rightSide, int32_t style, int32_t math);
void DrawCollapsed(DrawContext& dc, int32_t v, int32_t h, int32_t length);
bool IsDrawable(DrawContext& dc, Obj** node);
void DrawMainTheory(DrawContext& dc, Obj** theory, const oPoint* at);
void SizePropIcon(DrawContext& dc, oZone* z);
void DrawPropIcon(DrawContext& dc, int32_t image0, int32_t image1, int32_t image2, const oZone* z);
void DrawGraphIcon(DrawContext& dc, int32_t image0, int32_t image1, int32_t image2, const oZone* z);

void sParen(DrawContext& dc, Obj** node);
void dParen(DrawContext& dc, Obj** node);
void sMatrix(DrawContext& dc, Obj** node);
void dMatrix(DrawContext& dc, Obj** node);

// Stored size level and paren style of a node (second flags byte).
int32_t StoredLevel(Obj** node);
int32_t StoredParenStyle(Obj** node);

// Gives own, a context made for one use outside every view (a dialog's item or list row, an
// error's alert), the display source of node: the preferences of the notebook node belongs to,
// else of the notebook the current event works on, else the built-in source.
void UseDialogDisplaySource(DrawContext& own, Obj** node);
// DrawExprInZone for an expression shown outside every view, on a context of its own for the
// call with node's display source (UseDialogDisplaySource).
void DrawExprInDialog(oGraphPort* port, const oZone& zone, Obj** node, oZone* drawn = nullptr,
                      bool fromCorner = true);

// Registers every expression kind's size and draw handlers and the painter of errors that show
// an expression. Idempotent.
void InitTypesetTables();
// Back to the start: dc's size results, paren-style counter, here, VisDrawArea; the tables
// re-registered.
void ResetTypesetState(DrawContext& dc);
