// The commands that change the look of comment text (font, size and style, text and background
// colours) and the two structural edits of comments: splitting the edited comment at the caret
// and joining a comment to the one above it.
#pragma once

#include <cstdint>

class eExpr;
struct Obj;
struct CommandContext;
class Notebook;
class oPane;

// The font, size and style dialog over SelectedTypeStyle(): 0 when cancelled, 33 when
// confirmed (the result is then in SelectedTypeStyle()).
int32_t FSSDialog(uint8_t relative, const char* legend);
// The dialog for the editor selection; its result becomes the typing style.
int32_t FSSPrep();
// The dialog's set-up: the legend in item 3, the size's whole text selected.
void SetupFSS();

// Standard style n (the call's code) for the edited comment's selection, or the whole text of
// the selected comments when none is edited.
void SetComStyle(CommandContext& ctx);
// Text colour (the call's a, b, c as red, green, blue) for the same.
void SetComColor(CommandContext& ctx);
// Text colour from the colour picker, starting from the selection's colour.
void SetOtherComColor(CommandContext& ctx);
// Background (the call's a, b, c) of the selected comment, or of the edited one when nothing is
// selected.
void SetComBGColor(CommandContext& ctx);
void SetOtherComBGColor(CommandContext& ctx);
// Background of the editing context while a comment is edited.
void SetComBackColor(int32_t r, int32_t g, int32_t b);
// An editor command (0x60xx, 0x67xx, 0x6400) over the whole text of nb's selected comments and
// their outline children; error 13331 when none of the rows is a comment.
void SetWholeCommentText(Notebook& nb, oPane* view, int32_t code);

// Splits the edited comment at the caret: the text before it becomes a new comment above.
void SplitComment(CommandContext& ctx);
// Backspace at the very start of the edited text: joins the comment to a comment above it.
void eJoinAtStartOfExpr(eExpr* s);
// A new comment holding a's text followed by b's.
Obj** CombineTheseTwoComments(Obj** a, Obj** b);

// Fills the editor's hooks of these commands and registers them.
void InstallCommentStyles();
