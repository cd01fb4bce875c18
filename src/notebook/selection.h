// The selection: pairs (object, where) ended by a pair whose object is null. The where code
// says which part of the object: the whole, the whole inside its parentheses, a caret before
// or after, a run of characters or terms, or a block of a matrix.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
class Notebook;
class oPane;

struct Sel {
  Obj** obj;
  uint32_t where;
};
using SelEntry = Sel;

inline constexpr int32_t kSelPairs = 251;      // a notebook's selection: 250 entries and the end
inline constexpr int32_t kMaxSelEntries = 250;
inline constexpr uint32_t kWhole = 0xFFFFFFFFu;        // -1
inline constexpr uint32_t kWholeParens = 0xFFFFFFFEu;  // -2
inline constexpr uint32_t kCaretBefore = 0xFFFFFFFDu;  // -3
inline constexpr uint32_t kCaretAfter = 0xFFFFFFFCu;   // -4
inline constexpr int16_t kErrSelectionFull = 13322;
inline constexpr int16_t kErrDependentFactor = 13174;

inline uint32_t RunCode(int32_t start, int32_t end) {
  return (static_cast<uint32_t>(start) << 16) | (static_cast<uint32_t>(end) & 0xFFFFu);
}
inline int32_t RunStart(uint32_t where) { return static_cast<int32_t>(where >> 16); }
inline int32_t RunEnd(uint32_t where) { return static_cast<int32_t>(where & 0x7FFFu); }
inline bool IsRunCode(uint32_t where) { return static_cast<int32_t>(where) >= 0; }
// A caret: before or after a node, or an empty run of its characters or terms.
inline bool IsCaretOrEmptyRun(uint32_t where) {
  if (where == kCaretBefore || where == kCaretAfter) return true;
  return IsRunCode(where) && RunStart(where) == RunEnd(where) && RunStart(where) < 4096;
}

void ZeroSel(Sel* s);
void SetWholeSel(Sel* s, Obj** obj, uint32_t where);
void SetStrSel(Sel* s, Obj** obj, int32_t start, int32_t end);
void SetMatSel(Sel* s, Obj** obj, int32_t r1, int32_t c1, int32_t r2, int32_t c2);
int32_t GetSelStart(Sel* s, int32_t n);
int32_t GetSelEnd(Sel* s, int32_t n);
void GetSelMat(Obj** matrix, uint32_t where, oZone* out);
uint32_t MatWhole(const oZone* z);
uint32_t StartWhole(Obj** obj);
uint32_t EndWhole(Obj** obj);
int32_t SelSize(const Sel* s);
// The entries of the active notebook's selection; 0 without an active notebook.
int32_t ActiveSelCount();
void SelAppend(Sel* from, Sel* to);
Obj** GetSelProp(Sel* s);
// What one selection entry stands for as an operand of a command. A statement stands for its
// expression (null when it holds none, as a comment does); any other entry for the node it is on.
// whole: the entry takes all of that operand (a statement; a node selected whole, with or without
// its parentheses; a run over every operand of an n-ary node).
struct SelOperand {
  Obj** expr;
  bool statement;
  bool whole;
};
SelOperand OperandOf(const Sel& entry);

// Changing nb's selection: Select adds obj (a part overlapping an entry takes that entry out
// instead), SelectSmart adds it unless it overlaps one, Unselect takes out the entries inside
// obj, SelectStr selects a run of characters or terms, SelectUnk the first blank of obj (or its
// first part). The forms without a notebook act on the working notebook.
void Select(Notebook& nb, Obj** obj, uint32_t where);
void Select(Obj** obj, uint32_t where);
void SelectSmart(Notebook& nb, Obj** obj, uint32_t where);
void SelectSmart(Obj** obj, uint32_t where);
void Unselect(Notebook& nb, Obj** obj);
void Unselect(Obj** obj);
void SelectStr(Notebook& nb, Obj** obj, int32_t start, int32_t end);
void SelectStr(Obj** obj, int32_t start, int32_t end);
void SelectUnk(Notebook& nb, Obj** obj);
void SelectUnk(Obj** obj);
void FindAndSelectThis(Obj** obj);
// Empties nb's selection, taking its caret off view.
void ZeroTheSel(Notebook& nb, oPane* view);
void ZeroTheSel();
// Copies nb's selection into s, and back.
void SaveSel(Notebook& nb, Sel* s);
void SaveSel(Sel* s);
void RestoreSel(Notebook& nb, oPane* view, Sel* s);
void RestoreSel(Sel* s);
void RestoreAnySel(Sel* s);
void SaveAnySel(Sel* s);
void CheckTheSel();
bool AreNested(Obj** a, Obj** b);

Obj** ExtrSel(Obj** obj, uint32_t where, uint8_t forManipulation);
Obj** InsertSel(Obj** obj, uint32_t where, Obj** tree);
Obj** Trim(Obj** leaf, uint32_t where);
bool isindofd(Obj** a, Obj** b);
bool isindofv(Obj** v, Obj** b);

void ScanSelection(Sel* s, int32_t code);
