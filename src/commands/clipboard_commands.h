// The copy and paste commands: copying the selection as record text and as the encoding of one
// part, and typing text into the selection (text_resemblance.h classifies pasted text).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "notebook/clipboard_hooks.h"
#include "notebook/text_resemblance.h"

struct Obj;
struct Sel;
struct CommandContext;
class Notebook;
class oPane;
class eExpr;

inline constexpr int16_t kErrOnePartOnly = 13320;

// The copy of the selection sel: one part, a one-row matrix of several parts, or a main theory
// of the selected statements (with their outline kids) and of assumptions holding the other
// parts, dependencies pointing at the copies. Null when nothing is selected.
Obj** BakeUpSelection(Sel* sel);
// 1, plus the statements of a theory or graph.
int32_t countem(Obj** statement);
// Rewrites the dependency lists inside a copied tree from sources to their copies; a list with
// a source that was not copied is dropped (a conclusion becomes an assumption).
void AdjustContingencies(Obj** theory);
// The clipboard's plain text (program character set), empty when it holds none.
std::string ClipboardPlainText();
// The record text of the copy of nb's selection, written with nb's preferences (an oAllocMem
// block the caller frees), or null.
char* CopySelAsText(Notebook& nb, int32_t* length);
// The selection's text for an instant message (the record text), and the selection or one
// expression as spoken mathematics (empty: there is no spoken-math writer). Blocks as above.
char* CopySelForIMSend(Notebook& nb, int32_t* length);
char* CopySelForMathSpeak(Notebook& nb, int32_t* length);
char* IMObjToText(Obj** expression, int32_t* length);
// The copy commands: text and the encoding of one part; the encoding alone; a picture.
// (CopySel(Sel*, Sel*) in selection.cpp copies a selection record, not the clipboard.)
void CopySel(CommandContext& ctx);
void CopySelAsExpr(CommandContext& ctx);
void CopySelAsPict(CommandContext& ctx);
// Copy As: the selection as a person types it (statements one to a line, parts likewise), and
// the selection's record text alone; each as the clipboard's only text.
void CopySelAsPlainText(CommandContext& ctx);
void CopySelAsTypedMath(CommandContext& ctx);
// The selection as text, one line each: textOf(node, true) of every selected statement (with
// the statements below it, cases entered; graphs, tables and declarations have none), and
// textOf(copy, false) of every selected part; put on the clipboard as its only text.
using SelTextOf = std::function<std::string(Obj** node, bool statement)>;
void CopySelTexts(CommandContext& ctx, const SelTextOf& textOf);

// Text about to be typed into the selection: numbers in lines and columns become a matrix's
// rows and entries (line ends ';', tabs ',', trailing ones blanks).
std::string PrepareTypedText(std::string text);
// Types text into nb's selection as if typed (the file syntax of typed text allowed).
void InsertText(Notebook& nb, oPane* view, const char* text, int32_t length);
// The notebook's Paste: the clipboard's text as record text or typed into the selection, as one
// undoable change; on an error the notebook is left as it was and the error raised.
void PasteText(CommandContext& ctx);

// Registers "CopySel", "CopySelAsExpr", "CopySelAsPict", "CopySelAsPlainText",
// "CopySelAsTypedMath" and "Paste" with the command registry.
void InstallClipboardCommands();
