// Editing statement trees by key: the bracket around every edit (journal, protection of
// conclusions, announcement, redraw), typing into and deleting from names and numbers,
// deleting a placeholder, moving the selection in and out, the character classes of typed
// characters and the pool of random seeds that keys and mouse moves stir.
#pragma once

#include <cstdint>
#include <functional>

#include "notebook/selection.h"

struct Obj;

inline constexpr int16_t kErrNameTooLong = 13326;
inline constexpr int16_t kErrNotInMatrix = 13171;
inline constexpr uint32_t kExitMark = 0x8000u;  // in a text's run code: the caret left the text

extern const uint8_t keycharmap[256];
// Class of a code: 1 name character, 2 digit, 3 operator, 5 closing bracket, 0 other.
inline int32_t CharClass(int32_t code) { return code < 0 || code > 255 ? 0 : keycharmap[code]; }
// The signed-character form: every code from 0x80 up is not a name character.
bool IsSymbolicChar(char c);
// The class of a typed code: a letter of a name, a digit of a number.
bool IsSymbolicChar(int32_t code);
bool IsNumericChar(int32_t code);

void oSnoopKeystrokes(int32_t key);
void oSnoopMouse(int32_t h, int32_t v);
void InitRandomSeed();
void ResetRandomSeeds();
// Fills the event loop's seed snoops with the two above (start-up passes oApp()).
struct oAppHooks;
void FillSeedSnoops(oAppHooks& hooks);

// Matrix edits and the independent variable that keys in a matrix or a template ask for.
// NewRow, NewCol, DeleteRow and DeleteCol are filled at start-up by the matrix commands
// (InstallMatrixCommands); the engine's start-up fills GetIndepVariable; tests fill doubles.
struct oKeyEditHooks {
  std::function<void(Obj** matrix)> NewRow;
  std::function<void(Obj** matrix)> NewCol;
  std::function<void(Obj** matrix, int32_t from, int32_t to)> DeleteRow;  // rows [from, to)
  std::function<void(Obj** matrix, int32_t from, int32_t to)> DeleteCol;
  std::function<Obj**(Obj** where)> GetIndepVariable;
};
oKeyEditHooks& KeyEditHooks();
void ResetKeyEditHooks();

void PreserveConclusion(Obj** obj);
void ForeModify(Obj** obj);
void KChangeObj(Obj** obj);
void PChangeObj(Obj** obj);

// True when the pair's object is no longer part of the active notebook's statements. It never
// reads the object's record, which may have been freed.
bool WentAway(Sel* pair);
void CleanseSelection();
void SelOut(Sel* pair);
void SelIn(Sel* pair, uint8_t first);
// True when Select In and Select First leave the pair where it is: a part with nothing inside it
// or a caret (a comment excepted: Select In starts editing its text).
bool SelInStays(const Sel& pair);
void SelAll(Obj** obj);
// True when Select Statement leaves the pair as it is: a statement selected whole.
bool SelAllStays(const Sel& pair);
void SelectEverything();

void InsStr(Sel* pair, int32_t code);
// Reading a file at one place: appends to text (n characters, room for a leaf's text) the
// characters that follow in the file while typing each would only insert it at the caret after
// the text: digits for a number; for a name, name characters, but after an apostrophe only an
// apostrophe (another character there is mapped with it to a special letter). Stops at the
// longest text a leaf holds, so that typing the next character reports it as too long. The
// first character not taken stays unread. Returns the new length.
int32_t ReadTextRun(char* text, int32_t n, bool name);
void BSStr(Sel* pair, int32_t code);
void ExitStr(Sel* pair);
void BSUnk(Sel* pair);
// Puts new in old's place, selects it with where and announces it; the caller journals.
void kReplaceObj(Obj** old, Obj** replacement, uint32_t where);

// A new assumption holding a placeholder after the statement after (with its outline kids),
// else after the selected statement, else at the end of the main theory; the placeholder is
// selected and returned. journal: the insertion goes into the undo journal when the user types.
Obj** InsAssume(Obj** after, uint8_t journal);

// A name character or digit typed on a block of cells fills each; 0x6603 and 0x6604 append a
// row or a column. Each answers whether it took the code.
bool MatrixKey(Sel* pair, int32_t code);
bool NewLineNewField(Sel* pair, int32_t code);

// The numbering of matrix entries (code 0x5401), set by the entry-number dialog (PrepInsertIJ)
// before the entries are numbered: an entry's number is its column times InsertIJColFactor
// plus its row times InsertIJRowFactor plus InsertIJStartIndex, counted in the matrix
// InsertIJNestDepth matrices out from the selection.
// Puts the number of the entry that holds the pair's object where the pair stands, selected
// whole; raises 13171 outside a matrix (or outside as many nested matrices as asked for).
void DoInsertIJ(Sel* pair);

// Matrix dimensions.
int32_t MatRows(Obj** m);
int32_t MatCols(Obj** m);

// What a key handler does with a code it does not take itself (new leaves and operators).
void DoSomethingElse(Sel* pair, int32_t code);

// The typing state of the key handlers, one typing at a time whatever the notebook: the text of
// a file or the clipboard is being typed (no journal, no drawing), the user types into fewer than
// four parts, typed math takes the file syntax, the operator the last typed operator attached.
struct TypingState {
  uint8_t& fromFile;
  uint8_t& fromKeyboard;
  uint8_t& fortranish;
  uint8_t& lastOperator;
};
TypingState Typing();
// Where Insert Indices puts a matrix's indices (the Insert Indices dialog sets them).
struct InsertIJPlaces {
  int32_t& startIndex;
  int32_t& nestDepth;
  int32_t& rowFactor;
  int32_t& colFactor;
};
InsertIJPlaces InsertIJSettings();
