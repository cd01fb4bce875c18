// Small numeric and drawing routines of the display of graphs, tables and statements: digits
// for the values of a range, the colour of a complex value, the hatching of out-of-date
// zones, and the keystroke table's adjustment to the keyboard layout.
#pragma once

#include <cstdint>

#include "core/zone.h"

// Significant digits needed to print values from a to b in steps of step (1..15).
int32_t NDigits(double step, double a, double b);
// Red, green and blue bytes of the colour of re + i im.
void SetComplexColoring(double re, double im, uint8_t rgb[3], bool alt);
// Dark grey 45-degree lines over zone in the current draw port.
void CrossHatchZone(const oZone& zone);
