// The fonts of a PostScript document: the process-wide document-font list (one document is
// written at a time), and the PostScript name, size, synthesised styles and character mapping
// of a font-table entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct oDocFont {
  int32_t fontIndex;
  char mapping;        // 's' symbol, 'm' Mac Roman text shown by glyph names
  std::string psName;
};

// The document-font list, newest entry first.
std::vector<oDocFont>& opsDocFonts();
void opsResetDocFonts();
// Adds a font once: a font index already listed, or another index of a listed PostScript name,
// adds nothing.
void opsIncludeDocFont(int32_t fontIndex);

// An entry's PostScript name, its nominal size in points, the styles to synthesise (bold,
// italic, underline) and its mapping letter. An unknown index answers "Unknown".
void oGetPostScriptName(int32_t index, std::string* name, int32_t* size, uint8_t* bold,
                        uint8_t* italic, uint8_t* underline, char* mapping);
// The mapping letter of a family named by text: 's' for the symbol families, 'm' for the others.
char oGetFontMapping(const char* familyName);
