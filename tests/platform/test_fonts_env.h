// Platform tests run with a private fontconfig configuration (tests/fixtures/fonts.conf) that
// lists only fonts-urw-base35 and fonts-dejavu-core, and with graphics initialised once.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "typeset/color.h"

// A white RGB24 surface of the given size.
cairo_surface_t* whiteSurface(int32_t w, int32_t h);
oColor pixelAt(cairo_surface_t* s, int32_t x, int32_t y);
