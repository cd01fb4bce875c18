// The keystroke table: one command code per program key code (0..2047), the character maps
// between the Symbol font's letters and the program's own character codes, and the names
// that, typed before an opening bracket, become operator templates.
#pragma once

#include <cstdint>
#include <string>

#include "core/charset.h"  // SymbolToVorn, VornToSymbol

inline constexpr int32_t kKeystrokeEntries = 2048;

// Fills the table as built (every rewrite undone).
void InitKeystrokeTable();
// The command code of a key code; 0 for a key code outside 0..2047. Return, Enter,
// Shift-Return and Shift-Enter give the commands the working notebook's preferences set for
// them (the table's entries with no notebook).
int32_t TranslateChar(int32_t key);
// Rewrites one entry; a key code outside the table is ignored.
void SetKeyCommand(int32_t key, int32_t command);
// Rewrites the typed characters 32..255 to type themselves when the keyboard script is not a
// Roman one (language category other than 'r').
void MassagePrefs(char languageCategory);

char ApostropheToVorn(char c);
char VornToApostrophe(char c);
// Whole names both ways: special characters to apostrophe pairs and back.
std::string VornToApostropheText(const std::string& text);
std::string ApostropheToVornText(const std::string& text);

struct OpFunctionRow {
  uint8_t slots;
  uint8_t kind;
  char name[14];
};
extern const OpFunctionRow OpFunctionList[];  // ended by a row with slot count 0
// The row whose name equals name exactly, or null.
const OpFunctionRow* FindOpFunction(const char* name);
