// The document-font list and the PostScript facts of font-table entries.
#include "platform/ps_fonts.h"

#include <cstring>

#include "platform/fonts.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

// Built on first use and shared by reference, so changes made through the result alter the one
// list.
std::vector<oDocFont>& opsDocFonts() {
  static std::vector<oDocFont> list;
  return list;
}

void opsResetDocFonts() { opsDocFonts().clear(); }

// The index test comes first because it needs no name. The name test then catches two indices with
// one PostScript name. All unknown indices share the name "Unknown", so they add at most one
// entry.
void opsIncludeDocFont(int32_t fontIndex) {
  std::vector<oDocFont>& list = opsDocFonts();
  for (const oDocFont& f : list)
    if (f.fontIndex == fontIndex) return;
  std::string name;
  int32_t size = 0;
  uint8_t bold = 0, italic = 0, underline = 0;
  char mapping = 'm';
  oGetPostScriptName(fontIndex, &name, &size, &bold, &italic, &underline, &mapping);
  for (const oDocFont& f : list)
    if (f.psName == name) return;
  // Inserting at the front keeps the newest first: adding fonts 3 and then 7 lists 7, 3.
  list.insert(list.begin(), oDocFont{fontIndex, mapping, name});
}

void oGetPostScriptName(int32_t index, std::string* name, int32_t* size, uint8_t* bold,
                        uint8_t* italic, uint8_t* underline, char* mapping) {
  const oFontEntry* e = oFontTableEntry(index);
  if (!e) {
    *name = "Unknown";
    *size = 12;
    *bold = *italic = *underline = 0;
    *mapping = 'm';
    return;
  }
  *name = e->psName;
  *size = e->nominalSize;
  *bold = (e->syntheticStyle & kStyleBold) ? 1 : 0;
  *italic = (e->syntheticStyle & kStyleItalic) ? 1 : 0;
  // Underline is never carried by a face.
  *underline = (e->id.style & kStyleUnderline) ? 1 : 0;
  // The mapping depends on the family alone; the style bits play no part.
  const int16_t f = e->id.family;
  const DisplayStyle& style = TheDisplayStyle;
  *mapping = (f == style.oSymbolID || f == style.oQurfetID || GetFontMapping(f) == 's') ? 's' : 'm';
}

char oGetFontMapping(const char* familyName) {
  const int16_t f = mGetFontNum(familyName);
  // A negative number means the family is not known, and the mapping is then judged from the first
  // six letters of the name.
  if (f >= 0) return GetFontMapping(f) == 's' ? 's' : 'm';
  return (std::strncmp(familyName, "Symbol", 6) == 0 || std::strncmp(familyName, "Qurfet", 6) == 0) ? 's' : 'm';
}
