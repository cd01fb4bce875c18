// The hooks copying and pasting reach later work through.
#pragma once

#include <cstdint>

struct Obj;
class eExpr;
class Notebook;
class oPane;

// Paste with nothing on the clipboard the program can take (into a statement or a comment).
inline constexpr int16_t kInfoNothingToPaste = 13347;

// What copying and pasting need of later work; each raises 13134 until registered, except
// pasteNewTable, without which a table of numbers is typed like any other text.
// vornToExpr is filled by the comment import, copySelAsPict by the picture port,
// pasteNewTable by the numeric tables, resetCompatFontMap by InstallHostServices
// (app/host_services.cpp).
struct ClipboardHooks {
  // An expression tree as an editor tree, with parentheses by precedence.
  eExpr* (*vornToExpr)(Obj** expression) = nullptr;
  // The picture of the selected statements on the clipboard.
  void (*copySelAsPict)() = nullptr;
  // Pasted numbers in lines and columns as a new table of nb (view: the view of the paste).
  void (*pasteNewTable)(Notebook& nb, oPane* view, const char* text, int32_t length) = nullptr;
  // Frees the font map of old comment records before text is typed.
  void (*resetCompatFontMap)() = nullptr;
};
ClipboardHooks& ClipboardSeams();
