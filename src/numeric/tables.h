// Numeric tables: the table statement 'N' (real or complex values at evenly spaced arguments
// under a head), its constructors and growth, its plain-text form (one row per line) and its use
// as a function through Catmull-Rom interpolation.
#pragma once

#include <cstdint>
#include <string>

#include "expr/obj.h"
#include "expr/statement_records.h"
#include "numeric/complex.h"

class oIStream;

// Child slots: the head ('?', a name y or a call y(x)) and the cell editor (a number node).
inline constexpr int32_t kTableHead = 0, kTableEditor = 1, kTableSlots = 2;

// Field codes of a table: header fields, none, and value fields k >= 0 (in a complex table 2i is
// row i's real part and 2i + 1 its imaginary part).
enum : int32_t {
  kFieldStart = -20,
  kFieldEnd = -19,
  kFieldCount = -18,
  kFieldStep = -17,
  kFieldNone = -1,
};

// Table flag bits.
enum : uint8_t {
  kTableDetails = 1 << 0,
  kTableComplex = 1 << 1,
  kTableDefinition = 1 << 2,
  kTableEditPending = 1 << 3,
};

// Kind data of a table, after its two child slots; the values follow it (one double per row in a
// real table, two in a complex one), capacity rows of them.
struct TableData {
  int32_t selected;   // the selected field, kFieldNone when none
  LineStart lines[2];  // the sentence as last laid out
  uint8_t flags;      // kTable* bits
  uint8_t kind;       // 1: one-dimensional
  int32_t capacity;   // rows allocated
  int32_t displayWidth, displayHeight, sentenceWidth, stripHeight, cellWidth, headWidth;
  double minimum, maximum;  // least and greatest finite value (real parts); NaN when none
  double start, step;
  int32_t count;
};
static_assert(std::is_trivially_copyable_v<TableData>);
static_assert(sizeof(TableData) % 8 == 0, "the values start 8-aligned");

inline TableData* TableRec(Obj** t) { return KindRecord<TableData>(t); }
inline bool IsComplexTable(Obj** t) { return (TableRec(t)->flags & kTableComplex) != 0; }
// Doubles per row.
inline int32_t TableStride(Obj** t) { return IsComplexTable(t) ? 2 : 1; }
// The value area (valid until the next allocation).
inline double* TableValues(Obj** t) { return reinterpret_cast<double*>(TableRec(t) + 1); }
inline Obj** TableHead(Obj** t) { return SubObj(t, kTableHead); }
inline Obj** TableEditor(Obj** t) { return SubObj(t, kTableEditor); }
// The value of row i as a complex number (imaginary part 0 in a real table).
cx TableRow(Obj** t, int32_t i);
void SetTableRow(Obj** t, int32_t i, cx v);

// A new table of kind 1: head '?', cell editor "0" (hidden), no field selected, flags clear but
// kTableComplex when complex, capacity n rows, count 0; the caller sets start, step, count and
// values. A negative n logs and counts as 0.
Obj** NewTable(int32_t kind, bool complex, int32_t n);
// A real (complex) table of n rows from start by step: values copied, or all NaN when null.
Obj** NewR1Table(double start, double step, int32_t n, const double* values);
Obj** NewC1Table(double start, double step, int32_t n, const cx* values);
// Makes the count n. When the capacity is below n it becomes n + count/2 + 8 (no more than
// kMaxTableRows while n is within it) and the new slots are NaN; with fill the rows from the old count to n - 1 become NaN. Shrinking keeps the values
// beyond the count, so growing back without fill shows them again. The record may move.
void ResizeTable(Obj** t, int32_t n, bool fill);
void AppendR1Table(Obj** t, double value);
void AppendC1Table(Obj** t, cx value);
// Removes row i; the rows after it move up.
void DeleteTableRow(Obj** t, int32_t i);

// ---- text ----
// Errors of table text.
enum : int16_t {
  kErrTableThreeColumns = 13295,  // a real table with three numbers on its first line
  kErrTableTooManyColumns = 13296,
  kErrTableInconsistent = 13297,
  kInfoTableUneven = 13298,  // the arguments are not evenly spaced
  kErrTableNotCall = 13293,   // a table used with an implicit argument is not named y(x)
  kErrTableTooLarge = 13486,  // table text of more rows than kMaxTableRows
};
// The most rows table text (a file loaded, text pasted) may give a table: a table's values are
// one record, and half a million complex rows (8 MB) are what one record holds. Reading stops
// there with a sentence, so that loading a file of any size stays within bounded memory.
inline constexpr int32_t kMaxTableRows = 500000;
// The values as text: one row per line ended by a line feed, a complex row as real part, tab,
// imaginary part; numbers in full precision, NaN "?", infinities 0xB0 and '-' 0xB0.
std::string TableText(Obj** t);
// What one read found about the arguments.
struct TableReadResult {
  bool uneven = false;  // the text had arguments that were not evenly spaced: start 1, step 1
};
// Replaces the values with those read from in (n values, or all when n < 0). Raises 13295, 13296
// or 13297 (13136 when n >= 0, a notebook file) on bad text, and 13486 when n < 0 and the text
// holds more than kMaxTableRows rows; the values read before stay. With
// an argument column the start and step come from it (see TableReadResult).
TableReadResult ReadInTable(Obj** t, int32_t n, oIStream* in);
// The same over text in memory.
TableReadResult ReadTableText(Obj** t, const char* text, int32_t length);

// ---- use as a function ----
// The table's value at argument a: cubic through four rows where they exist and are finite,
// quadratic or linear near the ends and next to empty cells, NaN outside.
cx TableInterpolate(Obj** t, double a);
// Pushes the table's value at the argument (null: at the variable of its head y(x)).
void CalcTabulation(Obj** argument, Obj** table);
