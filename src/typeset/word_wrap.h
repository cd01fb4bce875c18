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
// The same for a caller that keeps no context: returns the height the text took (as the context
// versions record in odwwHeight), 0 when the font has no metrics.
int32_t oDrawWordWrapDeluxe(oGraphPort* port, const char* text, int32_t font, const oZone* z, const oColor* c,
                            uint8_t mode);
