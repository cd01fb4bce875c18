// Copy and paste by text: the selection as the notebook's record text plus the encoding of one
// part, the classification of pasted text, and typing text into the selection.
#pragma once

#include <cstdint>
#include <string>

// What pasted text looks like: 't' typed mathematics, 'n' a table of numbers, 'j' two-byte
// text, 0 plain text.
char TextResemblance(const char* text);
// Text about to be typed into the selection: numbers in lines and columns become a matrix's
// rows and entries (line ends ';', tabs ',', trailing ones blanks).
std::string PrepareTypedText(std::string text);
