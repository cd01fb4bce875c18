// Value rules shared by the calculation handlers that need no tree: how a number becomes a stack
// entry, and when two calculated values are equal.
#pragma once

// Pushes x as a long when it is a whole number that fits one, else as the real x (NaN and
// infinities stay reals).
void PushNumberValue(double x);

// Replaces the two top entries (left side below, right side on top) by the long 1 when the values
// are equal, 0 when not, or the real NaN when a side has no value. Matrices are equal only when
// their entries agree byte for byte (type, dimensions and every element); numbers are equal
// within a relative 1e-15, and a complex number compares its two parts that way.
void EqualValuesStack();
