// Small numeric routines of the display of graphs and tables: digits for the values of a range
// and the colour of a complex value (the typesetter hatches out-of-date zones).
#pragma once

#include <cstdint>

#include "core/geometry.h"

// Significant digits needed to print values from a to b in steps of step (1..15).
int32_t NDigits(double step, double a, double b);
// Red, green and blue bytes of the colour of re + i im.
void SetComplexColoring(double re, double im, uint8_t rgb[3], bool alt);
