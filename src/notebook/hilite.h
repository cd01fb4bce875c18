// Showing the selection in the active view: the zone of each entry by kind (HiliteRectMsg),
// the highlight switched on and off by inversion in place, and the caret region that blinks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "expr/handlers.h"
#include "notebook/selection.h"

// HiliteRectMsg (expr/handlers.h): the zone of one entry, tWhere holding the node's absolute
// zone; filled by InitHiliteTable.

// A region combined by exclusive or: a zone added twice drops out again.
struct oXorRegion {
  std::vector<oZone> zones;
  void toggle(const oZone& z);
};

struct DrawContext;
class Notebook;
class oPane;

// Shows (on 1) or hides nb's selection in view, the view its event came from, by inversion;
// nothing when it is already so. The forms without a notebook act on the working notebook.
void HiliteSel(Notebook& nb, oPane* view, uint8_t on);
void HiliteSel(uint8_t on);
// Inverts every entry of nb's selection in view.
void HiliteThem(DrawContext& dc, Notebook& nb, oPane* view);
void HiliteThem(DrawContext& dc);
void InvertSel(DrawContext& dc, Sel* entry);
void OneSelZone(DrawContext& dc, Obj** obj, uint32_t where, oZone* out);
bool PointInSel(DrawContext& dc, const oPoint* p, oZone* zone, Obj*** obj);
oXorRegion* NewSelRegion(DrawContext& dc);
// Takes the caret region off view and forgets it.
void ResetBlink(Notebook& nb, oPane* view);
void ResetBlink();
void AppBlink(const oZone* z);
void SetHiliteFlag();
void ResetHiliteFlag();
// Registers the handlers of HiliteRectMsg. Idempotent.
void InitHiliteTable();

// Part widths: x offset from the node's left edge of the boundary before part i.
int32_t partStrWidth(DrawContext& dc, Obj** obj, int32_t i);
int32_t partNaryWidth(DrawContext& dc, Obj** obj, int32_t i);
// The same measure for numbers, variable references, reals and integers: each is the width of
// the text the node shows, so a click selects what is drawn.
int32_t partNumWidth(DrawContext& dc, Obj** obj, int32_t i);
int32_t partVarWidth(DrawContext& dc, Obj** obj, int32_t i);
int32_t partRealWidth(DrawContext& dc, Obj** obj, int32_t i);
int32_t partIntWidth(DrawContext& dc, Obj** obj, int32_t i);
