// Leaves and number text: the numbers, names and placeholders at the bottom of every tree.
//
// Numbers come in three forms: number text 'n' (what the user typed), integer 'i' and real
// 'r'. Leaves never hold a sign: a negative value is '-' over a leaf. Number text is Mac Roman
// bytes: digits, '.', 0x90 (the exponent mark, where C writes 'e'), 0xB0 (infinity) and "?"
// (undefined); it is never read or written through the process locale.
#pragma once

#include <cstdint>

#include "core/special_reals.h"  // oROUNDOFFERROR, the relative tolerance of reals
#include "expr/obj.h"

inline constexpr uint8_t kExponentMark = 0x90;
inline constexpr uint8_t kInfinityChar = 0xB0;
inline constexpr int32_t oREALDIGITS = 15;       // significant digits of a double at full precision
// Raised with the node attached by GetInt and GetReal for what is not a number.
inline constexpr int16_t kErrNotANumber = 13172;

// Significant digits shown for reals (the preferences' digit count); the layer that owns the
// preferences keeps it up to date. 15 until then.
extern int32_t gDisplayedDigits;

// ---- Constructors (each returns a new node) ----
Obj** NewUnk();
Obj** NewWild(uint8_t letter);
// 'n' holding a copy of text: at most 31 bytes, always terminated.
Obj** NewNum(const char* text);
// Reference to the predefined infinity (id 3); may ask for its name (see NewPredef).
Obj** NewInfinity();
// 'i' v for v >= 0, '-'('i' -v) below; INT32_MIN, whose magnitude has no int32_t, as NewReal.
Obj** NewInt(int32_t v);
// The tidiest node for x: infinity (negated below zero), '?' for NaN, an integer when x is
// one to within 1e-15 relative and fits, otherwise a real; signs as '-' over the leaf.
Obj** NewReal(double x);
// re + im i, dropping a part that is below 1e-13 relative to the other.
Obj** NewComplex(double re, double im);
Obj** nMOne();

// ---- Tests ----
bool IsOne(Obj** obj);
bool IsMOne(Obj** obj);
bool IsTwo(Obj** obj);
bool IsZero(Obj** obj);
bool IsInteger(Obj** obj);
bool IsReal(Obj** obj);
bool IsUnk(Obj** obj);
// 'i', or number text made only of digits (at most 9 of them).
bool IsInt(Obj** obj);
bool IsCoefficient(Obj** obj);
// One character, or one character followed only by primes.
bool OneCharSym(const char* name);
// True when text is number text of an integer: 1 to 9 characters, every one a digit.
bool IsIntegerText(const char* text);
// True when text is the digits of an integer that no double holds exactly (beyond 2^53 and not a
// multiple of a power of two large enough): made a real, it would change.
bool IsInexactIntegerText(const char* text);
// True when text is whole number text: "?", infinity (0xB0, or '-' and 0xB0), or digits with
// at most one '.' and at least one digit, then optionally the mark, a sign and exponent digits
// (an exponent not yet typed counts). Anything else is text a number must not be made of.
bool IsNumberText(const char* text);

// ---- Conversions ----
// Decimal text of v; buf holds at least 12 bytes.
void FormatInt(int32_t v, char* buf);
// Text of x in buf (at least 32 bytes). mode 0: the displayed digits; 1: full precision, the
// shortest text that reads back as x; 2: editing precision (14 digits). Without keepE the
// exponent's 'e' becomes the mark. The exponent never carries '+' or leading zeros.
void FormatReal(double x, char* buf, bool keepE, int32_t mode);
double StringToReal(const char* text);
double NumToReal(Obj** n);
// Integer value of 'i', 'n' (truncated toward zero) or '-' over such nodes; anything else
// (number text that is not IsNumberText included), or a value outside 32 bits, raises 13172
// with the offending node attached.
int32_t GetInt(Obj** obj);
// Real value of 'r', 'i', 'n', the predefined infinity or '-' over them; else (number text
// that is not IsNumberText included) raises 13172 with the offending node attached.
double GetReal(Obj** obj);
// Turns an 'n' in place into 'i' or 'r'; number text that is NaN or infinite, or is not
// IsNumberText (bad text from outside), or is a wide integer (IsWideIntegerText, an exact
// integer of more digits than a real shows), stays 'n' unchanged. Returns the node's kind after.
uint8_t EncodeNum(Obj** n);
// Turns an 'i' in place into 'n' with its decimal text; returns 'n'.
uint8_t DecodeInt(Obj** i);
// Turns an 'r' in place into 'n' at editing precision. When sel is non-null and holds a
// character range (start << 16 | end, not negative), the range is moved from the text shown
// (display digits) to the new text. Returns 'n'.
uint8_t DecodeReal(Obj** r, int32_t* sel);
