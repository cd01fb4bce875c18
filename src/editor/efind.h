// Searching editor trees: a pattern of items in a range of a row, and a pattern's text inside a
// word. Items are compared with equal, which looks at structure and text, never at style.
#pragma once

#include <cstdint>

#include "editor/enode.h"

class eString;
class eWord;

// Looks for pattern in the items sel->from..sel->to-1 of the row sel->node. A one-word pattern
// is looked for inside the words of the range: sel becomes (word, p, p + length) of the first
// occurrence and, when count is given, it counts the occurrences in that word, sel->to moving to
// the end of the last. A longer pattern must match whole items: sel becomes their range and
// count 1. Answers 1 when found; an empty pattern or no match answers 0 with sel unchanged.
int32_t eFind(esel* sel, eString* pattern, int32_t flag, int32_t* count);
// True when pattern's text occurs in w at a position from start up to end - length (stepping by
// two bytes in two-byte words); out becomes (w, p, p + length) of the first.
bool eFindWord(eWord* w, int32_t start, int32_t end, eWord* pattern, esel* out, int32_t flag);
