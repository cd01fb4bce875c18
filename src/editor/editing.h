// The editing engine of the expression being edited: the protocol every change follows (open
// the edit, report each changed node, close the command), insertion of new material at the
// selection, the command dispatcher, the one-level undo, clicks, drags and highlighting,
// nudges, colours, and the style a typed character takes.
#pragma once

#include <cstdint>

#include "editor/eselect.h"
#include "typeset/type_styles.h"

class eString;
struct oColor;

// ---- the modification protocol ---------------------------------------------------------------

// Set while input waits and the edit skips painting changed nodes one by one.
extern uint8_t fastermode;
// Opens an edit: undo snapshot of the given kind, highlight off, fast mode chosen. Nothing in
// bulk mode.
void PrePreModify(int32_t kind);
// A run of edits saved once, laid out and painted once at its end.
void PreBulkModify();
void PostBulkModify();
// The editor's own bodies of the preModify and postModify hooks.
void ePreModify(eExpr* node);
void ePostModify(eExpr* node);
// Paints one changed leaf right after its left neighbour (erase its box, draw it).
void PostModifyPaint(eExpr* node);
// Closes a command: re-size to show the selection, or only the highlight back on.
void ClosePostModify();

// A copy of the selected material (not removed) and a deep copy of a node; both cut the
// co-string links of the copy to strings outside it.
eExpr* eExtract(esel* e);
eExpr* eDuplicate(eExpr* node);
// The colour byte new material at e takes.
uint8_t GetSelColor(esel* e);
// The first word of e holding '?': e becomes (word, position of its last '?', + 1).
bool FindQuest(esel* e);
// x (consumed) in place of TheSel; carry puts the old selection into x's first placeholder,
// then the next placeholder is selected (else a caret after x).
void DoInsertion(eExpr* x, uint8_t carry);
// x (consumed) in place of TheSel, caret after it, nothing carried.
void DoInsertionClean(eExpr* x, uint8_t carry);
// Removes the template around each selected part, keeping the selected contents.
void DoUnmark();

// ---- command dispatch ------------------------------------------------------------------------

// Set when a pending typing style or colour has been used; cleared when a command starts.
extern uint8_t PleaseSquelch;
// Applies one command code to the edited expression; undoKind says how it is undone.
void eUserCommand(int32_t code, int32_t undoKind);
bool oneShotCommand(DrawContext& dc, int32_t code);
void DoEditingCommand();
void HandleBackSelect(DrawContext& dc);
// Building codes 0x4000-0x5FFF by high byte: a family registers a builder answering the new node
// for a code, or null when the family has no entry for it.
using eBuilder = eExpr* (*)(int32_t code);
void eRegisterBuildFamily(uint8_t highByte, eBuilder builder);
eBuilder eBuildFamily(uint8_t highByte);
void eResetBuildFamilies();

// ---- undo ------------------------------------------------------------------------------------

void eUndoSave(int32_t kind);
eExpr* eGetCousin(eExpr* node, eExpr* root, eExpr* copy);
void eDoUndo();
void eResetUndo();
// True when a snapshot is kept.
bool eHasUndo();
// The comment and notebook the snapshot was taken in (raw pointers: dropped with them).
extern void* undoCommentObj;
extern void* UndoNotebook;
extern int32_t LastWasTyping;
// Drops the snapshot when it belongs to the given comment or notebook.
void eForgetUndoOf(void* comment, void* notebook);

// ---- clicks and highlighting -----------------------------------------------------------------

extern uint8_t BlinkThere;
void ExprClick(oPoint* pt);
void eInvertSel(DrawContext& dc, esel* sel, uint8_t caretOn, uint8_t rangeOn);
void eHiliteBlink();
void eHiliteToggle();
void eHiliteStiff();
void SquelchNextVariation();

// ---- nudges ----------------------------------------------------------------------------------

void DoTweak(esel* e, int32_t dx, int32_t dy);
void DoUntweak(esel* e, uint8_t deep);
void DoDragTweak(oPoint* where);
void AllTweakGhosts(const oPoint* delta);

// ---- colours ---------------------------------------------------------------------------------

void SetColor(esel* e, int32_t code);
bool AllBlack(eExpr* node);
void SetBackgroundColor(int32_t r, int32_t g, int32_t b);
void SetOtherBackgroundColor();
void SetOtherForegroundColor();
// The 3-3-2 colour byte of a colour.
uint8_t eColorByte(const oColor& c);

// ---- the style of typed characters -----------------------------------------------------------

void SectFont(esel* entry, tsts* style, uint8_t fresh, uint8_t abstract);
void eGetAbstractFont(esel* entry, tsts* out);
void eGetTheCommandFont(DrawContext& dc, tsts* out, uint8_t* color);
eExpr* eTheCommandWord();
