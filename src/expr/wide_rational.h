// Exact integers and fractions wider than 32 bits: the arithmetic of exact constants once their
// values outgrow the 32-bit integers, and the leaves that hold such integers in a tree.
//
// A tree holds an integer of up to 9 digits as 'i', one of 10 to 15 digits as a whole 'r' (a
// double holds it exactly and shows every digit of it), and one of 16 to kMaxWideDigits digits
// as number text 'n' of its digits: the text shows, saves and reads back exactly, and the
// simplifier keeps it as text (siNum). An exact result with more digits than a number leaf
// holds is not made: the expression it came from stays as it was (never a rounded decimal).
//
// Values are held in 128 bits. Every operand is below 10^31 < 2^104 in magnitude, so a sum
// never overflows and a product that overflows is beyond the bound anyway: each operation
// reports (returns false) when its result, or a step on the way, leaves the bound.
#pragma once

#include <cstdint>

#include "expr/obj.h"

__extension__ using wint = __int128;

// Raised where an exact result has an integer of more digits than a tree holds and nothing
// else can stand for it.
inline constexpr int16_t kErrTooManyDigits = 13577;
// The most decimal digits of an exact integer a tree holds (a number leaf's text).
inline constexpr int32_t kMaxWideDigits = kLeafTextSize - 1;
// The most digits a whole real stands for exactly in a tree: more are kept as text.
inline constexpr int32_t kMaxRealIntegerDigits = 15;

// A fraction: den > 0 and gcd(|num|, den) = 1; num and den below 10^kMaxWideDigits.
struct WideQ {
  wint num = 0;
  wint den = 1;
};

// Whether |v| has at most kMaxWideDigits digits.
bool WideInBound(wint v);
// From a 32-bit fraction (den != 0).
WideQ WideFromInt(int32_t num, int32_t den = 1);
// Each stores the normalised result and returns true, or returns false (out not to be used)
// when the result or a step on the way leaves the bound, or on a division by zero.
bool wqAdd(const WideQ& a, const WideQ& b, WideQ* out);
bool wqMult(const WideQ& a, const WideQ& b, WideQ* out);
bool wqDiv(const WideQ& a, const WideQ& b, WideQ* out);
// b^n for n >= 0.
bool wqPow(const WideQ& b, int32_t n, WideQ* out);
// The value as a 32-bit fraction when both parts fit (INT32_MIN excluded).
bool WideToInt(const WideQ& q, int32_t* num, int32_t* den);
double WideToReal(const WideQ& q);

// Decimal digits of |v| (no sign) in buf, which holds at least 40 bytes.
void WideDigits(wint v, char* buf);
// True, with *v set, when text is 1 to kMaxWideDigits decimal digits and nothing else.
bool WideFromDigits(const char* text, wint* v);
// True when text is the digits of an integer a tree holds as text: digits only, more than
// kMaxRealIntegerDigits of them after any leading zeros, at most kMaxWideDigits in all.
bool IsWideIntegerText(const char* text);

// The exact value of a number leaf, possibly under one '-': 'i', a whole 'r' of at most 2^53, or
// number text of a wide integer (IsWideIntegerText). False for anything else.
bool WideLeafValue(Obj** e, WideQ* out);
// The same, also for the quotient of two such leaves (the form of an exact fraction), negated
// or not.
bool WideExactValue(Obj** e, WideQ* out);
// The tree of an integer within the bound: 'i', a whole 'r' up to kMaxRealIntegerDigits digits,
// else number text; negated below zero.
Obj** WideIntTree(wint v);
// The tree of a fraction: an integer, or a quotient of integers, negated below zero.
Obj** WideRationalTree(const WideQ& q);
