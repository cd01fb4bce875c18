// Text broken into lines that fit the width of a zone.
#pragma once

#include <cstdint>

#include "typeset/graph_port.h"

struct DrawContext;

// Draws text (not changed) line by line from z's top-left through drawString, breaking at
// blanks and line ends; a word wider than the zone is cut. Stops after 100 lines.
void oDrawWordWrap(DrawContext& dc, oGraphPort* port, const char* text, int32_t font, const oZone* z);
// The same through drawDeluxeString with c and mode.
void oDrawWordWrapDeluxe(DrawContext& dc, oGraphPort* port, const char* text, int32_t font, const oZone* z,
                         const oColor* c, uint8_t mode);
// On the program's own context (Metrics):
void oDrawWordWrapDeluxe(oGraphPort* port, const char* text, int32_t font, const oZone* z,
                         const oColor* c, uint8_t mode);
