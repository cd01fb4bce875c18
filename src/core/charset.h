// The program's 8-bit character set (Mac Roman) and conversion to and from UTF-8 at the edges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a Mac Roman byte.
char32_t oMacRomanToUnicode(uint8_t c);
// The Mac Roman byte of a code point, or 0 when it has none.
uint8_t oUnicodeToMacRoman(char32_t u);

// UTF-8 text to Mac Roman; characters with no Mac Roman form become '?'. Returns false (and
// converts what it can, malformed bytes as '?') when the text is not valid UTF-8.
bool oUtf8ToMacRoman(std::string_view utf8, std::string& out);
std::string oMacRomanToUtf8(std::string_view macRoman);

// The Mac Roman code of a character of the Latin-1 family (text written on other systems),
// "#" where Mac Roman has none. Characters below 0x80 are returned unchanged.
uint8_t TranslateForeignChar(uint8_t c);

// The program's character for a Symbol-font code and back; 0 when the glyph has no partner.
char SymbolToVorn(char c);
char VornToSymbol(char c);
