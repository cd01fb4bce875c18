// Comment statements: statements of kind 'Q' whose text is a tree of the structured editor (a
// ruled paragraph under an editor header). Making them, laying them out and drawing them, the
// one comment being edited at a time, how keys reach its text, and the hooks through which the
// editor reports each change back to the comment.
#pragma once

#include <cstdint>
#include <string>

#include "editor/eselect.h"
#include "core/geometry.h"
#include "expr/obj.h"

struct DrawContext;
class Notebook;
class eHeader;
class eDxString;
class eString;
struct tsts;

// The record a comment statement points to (its kind data holds the pointer). text is owned;
// background is a packed 0x00RRGGBB colour or -1 for none (white).
struct CommentData {
  eHeader* text;
  int32_t background;
  char kind;  // 'c' for every comment the program makes
};
CommentData* CommentOf(Obj** comment);

// Comment width without an active notebook, in points.
inline constexpr int32_t kDefaultCommentWidth = 468;

// Sets up the editing context and the default text-generation description (start-up); both
// are given back at the end.
void InitComments();
void FreeComments();
// Fills the hooks of the lower layers and the editor and registers the comment commands
// ("DoNewComment", "KeyComment", "SelectInComment").
void InstallComments();

// A ruled paragraph of n empty slots with the default layout, its tab stops in the ruler units
// of the notebook being worked on (inches outside every notebook).
eDxString* NewDefaultParagraph(int32_t n);
// A new comment (not placed) holding text in a ruled paragraph; width 0: the comment width.
Obj** NewComment(const char* text, int32_t width, char kind);
// The collapsed comment that heads a new notebook's declarations (message 602).
Obj** NewLeadingComment();
// A new comment around a text row (consumed), without a background or with the packed colour.
Obj** NewCommentFromExpr2(eString* text, char kind);
Obj** NewCommentFromExpr(eDxString* text, char kind);
Obj** NewCommentFromExprWithBGColor(eString* text, char kind, int32_t background);
// Makes root (consumed) the text of the comment being edited (the editor's undo).
void InstallComment(eExpr* root);
// Appends the bytes as words and blanks in style and colour; answers the paragraph now in place.
eDxString* AppendText(eDxString* string, const char* text, int32_t length, const tsts* style,
                      uint8_t color);
// New Text: a comment holding one selected blank after where (or the first selected object).
void DoNewComment(Obj** where, uint8_t journal, char kind);
// A new comment after where (null: the first selected object) holding the clipboard's picture,
// or the expression the picture carries; it is selected whole. False when the clipboard holds
// no picture; a picture that does not decode raises and changes nothing. DoNewQT is the same.
bool DoNewPict(Obj** where);
bool DoNewQT(Obj** where);

void SizeComment(DrawContext& dc, Obj** comment);
void DrawComment(DrawContext& dc, Obj** comment);
void DeSizeComment(Obj** comment);
// A sized comment adds every font its text uses to the PostScript document-font list.
void CommentPSFonts(Obj** comment);
void DisposeComment(Obj** comment);
void DuplicateComment(Obj** copy);

// Starts editing the comment (no text selected); SelectInComment also selects its whole text.
void SelectComment(Obj** comment);
void SelectInComment(Obj** comment);
// Starts editing the comment again for the editor's undo: its snapshot is kept.
void ResumeEditing(Obj** comment);
void ZeroComment();
// A command code for the comment being edited.
void KeyComment(int32_t code);
// Types a two-byte character into the edited comment.
void AsianKeyComment(uint16_t ch);
// A press on a comment: starts editing it and tracks the text selection.
void ClickComment(DrawContext& dc, Obj** comment, oPoint* where);
// Caret blinking of the edited comment (idle time).
void IdleComment();
// Drops every comment's layout in the notebook and redraws it (cached pictures were dropped).
void DeDrawAllComments(Notebook* nb);

// Paste while a comment is edited: the clipboard's expression, text or picture.
void eDoPaste();
// The text part of it: an expression flavour's text, or plain text (classified and searched
// for an embedded encoding). utf8, when given, is the same plain text as it came, holding
// characters that only two-byte words keep: it is classified as it is, and typed as it is.
void PasteIntoComment(const char* text, int32_t length, bool expressionFlavour,
                      const std::string* utf8 = nullptr);
// Inserts e (consumed) at the editor selection, or at the end of the text when none, then joins
// words and ends the command.
void InsertExpr(eExpr* e);
void InsertExprNoUnify(eExpr* e);

// The editor's reports: a node changed; an editor command ended.
void PostLazyModifyComment(eExpr* node);
void PostPostModify();
// Brackets of the restore step of editor undo; nothing to do for comments.
void FindUndoAdjustOn(ExprContext* ctx);
void FindUndoAdjustOff(ExprContext* ctx);
// Never called: reports itself.
void DeSizeThePane();

// The comment editor's context (the comment being edited, its selection and type style).
ExprContext& CommentContext();
