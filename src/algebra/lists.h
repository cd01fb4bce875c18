// Lists: one-row matrices 'm'. Union (repeats dropped), join, intersection, the elements of one
// list equal to those of another, selection by a condition, sorting by numeric value and
// flattening. The empty result is a 1 x 1 list holding a blank.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrNotAList = 13382;
inline constexpr int16_t kErrNoSelectValue = 13383;
inline constexpr int16_t kErrNotNumberList = 13384;  // Sort on anything but a list of numbers

// The combining kinds (their step codes).
inline constexpr int32_t kListUnion = 47;
inline constexpr int32_t kListSort = 48;
inline constexpr int32_t kListTable = 49;
inline constexpr int32_t kListIntersect = 50;
inline constexpr int32_t kListXGivenY = 51;
inline constexpr int32_t kListJoin = 52;
inline constexpr int32_t kListFlatten = 53;
inline constexpr int32_t kListSelect = 54;

// A matrix with one row.
bool IsList(Obj** e);
// A list whose elements are all integers or reals (or their negations): what Sort orders.
bool IsNumberList(Obj** e);
// A new list of list's elements and element (consumed) after them; a 1 x 1 list holding a blank
// gives a list of element alone. list is consumed.
Obj** AppendThisList(Obj** list, Obj** element);
// Step functions (consume part): the elements without repeats, with a name kept (v = list);
// sorted ascending by value (a blank when an element is not a number); flattened one level, or
// all the way with automatic simplification on (13382 for anything but a matrix).
Obj** UnionList(Obj** part);
Obj** SortList(Obj** part);
Obj** FlattenList(Obj** part);
// A table statement as the equation tabulated expression = [its values in order]: reals, or
// complex numbers in a complex table, an empty value a blank; anything else a blank.
Obj** ConvertTableToList(Obj** part);
// Combines the list so far (accumulated, consumed, null at first) with the next one (item,
// consumed) by kind; null after an error shown in the error dialog (13382, 13383).
Obj** ProcessList(Obj** accumulated, Obj** item, int32_t kind);
