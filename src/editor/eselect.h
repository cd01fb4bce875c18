// The editing context of the expression being edited and its selection: a list of entries,
// each a range inside one node, ended by an entry whose node is null.
#pragma once

#include <cstdint>

#include "editor/enode.h"
#include "typeset/type_styles.h"

struct ExprContext {
  eExpr* root;       // the eHeader of the edited tree; the context owns it
  esel* sels;        // the selection list, ended by a null node
  int32_t selCapacity;  // entries the list block holds, terminator included
  tsts defaultStyle;    // style of material typed next; the zero style when none is pending
  int32_t colorOverride;  // 3-3-2 colour byte for material inserted next, or -1
  uint8_t guideMode;
  uint8_t magnifyMode;
  uint8_t rulerMode;
  uint8_t pdfPreviewMode;
  uint8_t background[3];  // 255, 255, 255: none
  uint8_t transparent;
};

extern esel* eTheSelection;
extern esel* StartSavedSel;
extern esel* EndSavedSel;

void ResetContext(ExprContext* ctx, eExpr* root);
// Adds s, or removes the entry it collides with (same node, or one inside the other) and
// answers a copy of that entry; null when s was added or names no node.
esel* eSelectInContext(ExprContext* ctx, esel* s);
void eSelectSel(esel* s);
void eSelect(eExpr* node, int32_t from, int32_t to, int32_t from2 = 0, int32_t to2 = 0);
// Moves the current list into a copy (the list is left empty) for a command to walk.
esel* eSaveSel();
void eDisposeSel(esel* copy);
// Re-points every entry (saved copy and current list) naming old; a null replacement ends the
// list at that entry.
void eReplaceSel(eExpr* old, eExpr* replacement);
void ReformSelection(esel* e, eExpr* replacement);
void eUnselect(ExprContext* ctx, eExpr* node);
bool eAreNested(eExpr* a, eExpr* b);
// Number of entries of a list before its terminator.
int32_t eSelCount(const esel* list);
// Selects the whole text of the edited expression.
void DoSelectAll();
// The entry a Shift-arrow extends: while Shift is held and the entry the command works on
// (TheSel) is a range, that entry, whatever caret a word handed its parent on the way; else old.
esel* eShiftAnchor(esel* old);
// A caret at (node, pos, pos2) added to the context, extended over old while Shift is held; a
// caret that lands outside the visible part of TheExprWidget marks the expression changed, so
// that the end of the command scrolls it into view.
void eArrowSel(eExpr* node, int32_t pos, int32_t pos2, esel* old);
// A fresh context around text: a new list of two entries, a new header with no owner, the
// display modes given.
void SetUpContext(ExprContext* ctx, eString* text, uint8_t guide, uint8_t magnify, uint8_t ruler,
                  uint8_t pdfPreview);
