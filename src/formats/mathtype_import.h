// Equations of an equation editor carried in pictures (its published equation format of
// records) read as editor trees.
#pragma once

#include <cstdint>

class eSimpString;

// The equation could not be read (damaged data, records or characters not known).
inline constexpr int16_t kErrBadEquation = 13164;
// Shown before every import.
inline constexpr int16_t kInfoEquationImport = 13163;
// Deepest nesting of slots and templates read.
inline constexpr int32_t kMaxEquationNesting = 200;

// The equation whose first record starts data, as a new editor string. Every read is checked
// against length; any fault raises 13164 and keeps nothing.
eSimpString* ReadMathType(const uint8_t* data, int32_t length);
// Shows 13163, reads the equation, and on a fault shows 13164 and answers an empty string.
eSimpString* MathTypeToTree(const uint8_t* data, int32_t length);
// The equation data inside picture bytes: the first long picture comment (opcode 0x00A1) of
// kind 100 that lies wholly inside the bytes and whose data start with "MATH" and a big-endian
// version 0 or 1; *start and *length receive the data after that 6-byte header. False when
// there is none.
bool FindMathTypeInPicture(const uint8_t* bytes, int32_t size, int32_t* start, int32_t* length);
