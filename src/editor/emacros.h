// Expression macros: command codes bound to stored expressions, each with an icon, kept in one
// list that the building codes 0x5000-0x50FF and the palette's macro buttons look codes up in.
// Nothing in the program adds a macro yet, so lookups find none; the list and its list box are
// complete for the command that will.
#pragma once

#include <cstdint>

class eExpr;
class oListBox;
class oPixMap;

struct eMacro {
  eMacro* next = nullptr;
  int32_t command = 0;
  eExpr* expression = nullptr;  // owned
  oPixMap* icon = nullptr;      // owned: 44 x 44 pixels, 16 x 16 for the older form
  uint8_t drawn = 0;
  uint8_t flag = 0;
};

struct eMacroList {
  eMacro* TheMacros = nullptr;  // the list, newest last
  eMacro* TheMacro = nullptr;   // the one chosen in the macro list box
};
eMacroList& Macros();

// A new record owning expression (its sizes invalidated) with a new icon, not yet in the list.
eMacro* NewMacro(int32_t command, eExpr* expression, uint8_t flag);
eMacro* OLDNewMacro(int32_t command, eExpr* expression);
// Frees a record that is in no list.
void DisposeMacro(eMacro* m);
// Appends a record to the list (the list owns it from then on); frees every record.
void AddMacro(eMacro* m);
void DisposeMacros();

// The first record bound to command, or null.
eMacro* FindMacro(int32_t command);
// A copy of the first bound expression; without one, null.
eExpr* FindMacroExpression(int32_t command);
// The record at position n from 0 (null past the end), its command (0 past the end), and the
// icon bound to a command (null when none).
eMacro* IndexMacro(int32_t n);
int32_t GetMacroCmd(int32_t n);
oPixMap* FindMacroPixMap(int32_t command);

// A list box of the macros on item `where` of the open dialog, one 22-unit row per record; the
// chosen macro stays selected when keepChoice is set, else the first row is chosen.
oListBox* InitMacroList(int32_t where, uint8_t keepChoice);
// Makes record n the chosen macro and selects its row in the list box made last.
void SetMacroList(int32_t n);
// Draws row n: its icon at 20 x 20, the expression beside it.
void drawmacroitem(oListBox* box, int32_t n);
