// The classification of pasted and dropped text: typed mathematics, a table of numbers,
// two-byte text or plain text.
#pragma once

#include <string>

// What pasted text looks like: 't' typed mathematics, 'n' a table of numbers, 'j' two-byte
// text, 0 plain text.
char TextResemblance(const char* text);
// The same for UTF-8 text holding characters that only two-byte words keep (the clipboard says
// which they are, so the lead-byte guess is not needed): 'j' when they outweigh the rest (each
// counts +2, any other character -1); else the resemblance of the text with each of them
// counted as a letter (a mark that adds no score).
char TextResemblanceUtf8(const std::string& utf8);
