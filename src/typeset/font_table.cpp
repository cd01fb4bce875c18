// The font table and the metrics derived from a font's nominal size.
#include "typeset/font_table.h"

#include <vector>

#include "core/assertion_log.h"
#include "typeset/display_metrics.h"

namespace {
std::vector<oFontEntry> table;
// Kept equal to table.size() between calls; index checks here compare against it, and a new
// entry's index is its value before the increment.
int32_t tableEnd = 0;         // entries in use
// Tracked apart from the vector's own capacity, which the library may make larger than what was
// asked for.
int32_t tableAllocation = 0;  // capacity: 8, doubled when full
oFontHooks hooks;

// The length test comes first because s.size() - t.size() is unsigned and would wrap for a tail
// longer than s.
bool endsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

oFontHooks& oFonts() {
  if (!hooks.familyName) oResetFontHooks();
  return hooks;
}

void oResetFontHooks() {
  hooks.familyName = [](int16_t family) { return "Family " + std::to_string(family); };
  hooks.postScriptName = [](const std::string& family, bool, bool) {
    std::string name = family;
    for (char& c : name)
      if (c == ' ') c = '-';
    return name;
  };
  // Left empty on purpose: FontIndexIn then judges the style from the ending of the PostScript
  // name.
  hooks.syntheticStyle = nullptr;
  hooks.stringWidth = [](oMeasurePort*, const char*, int32_t) {
    _oAssertionFailure(__FILE__, __LINE__, "oMeasurePort::stringWidth");
    return int32_t{0};
  };
  hooks.stringZone = [](oMeasurePort*, const char*, int32_t, oZone* out) {
    _oAssertionFailure(__FILE__, __LINE__, "oMeasurePort::stringZone");
    *out = oZone{};
  };
  hooks.getAccentLoc = [](oMeasurePort*, const char*, int32_t, int32_t* l, int32_t* r,
                          int32_t* s) {
    _oAssertionFailure(__FILE__, __LINE__, "oMeasurePort::getAccentLoc");
    *l = *r = *s = 0;
  };
  hooks.asianStringWidth = [](oMeasurePort*, const uint16_t*, int32_t, int32_t) {
    _oAssertionFailure(__FILE__, __LINE__, "oMeasurePort::asianStringWidth");
    return int32_t{0};
  };
}

// The style's screen resolution and symbol font settings must be set before this call, since both
// steps read them. Earlier indices and entry pointers become invalid.
void oInitFontTable(DisplayStyle& style, const oFontID& dialogFont) {
  oFreeFontTable();
  table.reserve(8);
  tableAllocation = 8;
  style.oDialogFont = oGetFontIndex(style, &dialogFont, dialogFont.size);
  style.oDialogLineHeight = oGetMetrics(style.oDialogFont, style.oScreenSixteenPoints)->metrics.lineHeight;
}

namespace {
// The table's entry for id under the symbol font choice of style.
int32_t FontIndexIn(const DisplayStyle& style, const oFontID* id, int32_t size) {
  // The size travels twice; an entry whose key and nominal size disagree would be found by one
  // and measured by the other.
  oAssert(id->size == size);
  oFontID key = *id;
  // Substituting before the search lets a request for the symbol family and one for its
  // replacement share a single entry.
  if (style.oUseQurfet && key.family == style.oSymbolID) key.family = style.oQurfetID;
  // The whole style byte is compared, so an underlined font gets its own entry although its face
  // name depends on bold and italic alone.
  for (int32_t i = 0; i < tableEnd; ++i) {
    const oFontID& e = table[static_cast<size_t>(i)].id;
    if (e.family == key.family && e.size == key.size && e.style == key.style) return i;
  }
  oFontEntry entry{};
  entry.id = key;
  // No real resolution equals -1, so the first oGetMetrics call computes the metrics.
  entry.metricsScale = -1;
  entry.nominalSize = size;
  std::string family = oFonts().familyName(key.family);
  if (style.oUseQurfet && family.compare(0, 6, "Symbol") == 0) family.replace(0, 6, "Qurfet");
  const bool bold = key.style & kStyleBold, italic = key.style & kStyleItalic;
  entry.psName = oFonts().postScriptName(family, bold, italic);
  if (entry.psName.size() > 253) entry.psName.resize(253);
  // Without the hook, a bold and italic request whose face is named "Times-Bold" yields 2: bold is
  // carried, italic must be synthesised.
  if (oFonts().syntheticStyle)
    entry.syntheticStyle = oFonts().syntheticStyle(family, bold, italic);
  else
    entry.syntheticStyle = static_cast<uint8_t>((bold && !endsWith(entry.psName, "-Bold") ? 1 : 0) |
                                                (italic && !endsWith(entry.psName, "-Italic") ? 2 : 0));
  // Growth goes 8, 16, 32 and so on, and starts again at 8 after oFreeFontTable. It moves the
  // entries, so pointers from oGetMetrics and oFontTableEntry do not survive it; indices do.
  if (tableEnd == tableAllocation) {
    const int32_t grown = tableAllocation ? 2 * tableAllocation : 8;
    table.reserve(static_cast<size_t>(grown));  // may raise; the table is then unchanged
    tableAllocation = grown;
  }
  table.push_back(std::move(entry));
  return tableEnd++;
}
}  // namespace

int32_t oGetFontIndex(const DisplayStyle& style, const oFontID* id, int32_t size) {
  return FontIndexIn(style, id, size);
}
int32_t oGetFontIndex(const DrawContext& dc, const oFontID* id, int32_t size) {
  return FontIndexIn(dc.style, id, size);
}
int32_t oGetFontIndex(const oFontID* id, int32_t size) { return FontIndexIn(TheDisplayStyle, id, size); }

oFontEntry* oGetMetrics(int32_t font, int32_t sixteenPoints) {
  if (font < 0 || font >= tableEnd) {
    _oAssertionFailure(__FILE__, __LINE__, "oGetMetrics");
    return nullptr;
  }
  oFontEntry& e = table[static_cast<size_t>(font)];
  if (e.metricsScale != sixteenPoints) {
    // Adding 8 rounds to the nearest unit. For 12 points at 16: s = 12, height 13, quarterHeight
    // 3, ascent 10, lineHeight 14, halfHeight 6.
    const int32_t s = (sixteenPoints * e.nominalSize + 8) / 16;
    oFontMetrics& m = e.metrics;
    m.height = s + s / 8;
    m.quarterHeight = (m.height + 2) / 4;
    m.descent = m.quarterHeight;
    // Taken as the remainder, so ascent and descent add up to height exactly whatever the
    // rounding.
    m.ascent = m.height - m.descent;
    m.lineHeight = m.height + m.quarterHeight / 2;
    m.halfHeight = m.height / 2;
    e.metricsScale = sixteenPoints;
  }
  return &e;
}

const oFontEntry* oFontTableEntry(int32_t font) {
  if (font < 0 || font >= tableEnd) return nullptr;
  return &table[static_cast<size_t>(font)];
}

void oFreeFontTable() {
  // Swapping with an empty temporary releases the storage, which clear() would normally keep.
  std::vector<oFontEntry>().swap(table);
  tableEnd = 0;
  tableAllocation = 0;
}

int32_t oFontTableCount() { return tableEnd; }
int32_t oFontTableCapacity() { return tableAllocation; }
