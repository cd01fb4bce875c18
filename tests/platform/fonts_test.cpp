/*
 * Checks how a family name, size and style become an index into the font table, and how that index
 * then yields sizes, widths, zones and glyphs at a given resolution. Small helpers build the index
 * or the font description, and measuring goes through ports made for one resolution. Several tests
 * touch state shared by the whole process, such as the size-error flag, the outline switch, the
 * effects and the record of logged glyphs, so they set it first or put it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "test_fonts_env.h"
#include "typeset/display_metrics.h"

namespace {
int32_t fontOf(int16_t family, int16_t size, uint8_t style = 0) {
  oFontID id{family, size, style};
  return oGetFontIndex(&id, size);
}

// Lays out a one-byte string at resolution 16. An empty layout makes at(0) throw, which fails the
// test instead of reading past the end. The tests below take index 0 as a missing glyph.
uint32_t glyphOfByte(int32_t font, uint8_t byte) {
  const char text[2] = {static_cast<char>(byte), 0};
  return mLayoutString(text, font, 16, true).glyphs.at(0).index;
}

// The zeroed struct leaves bold and italic off, and snprintf cuts a name too long for the field
// but still terminates it.
oFontSpec spec(const char* family, int32_t size) {
  oFontSpec s{};
  std::snprintf(s.family, sizeof s.family, "%s", family);
  s.size = size;
  return s;
}
}  // namespace

TEST(Fonts, TextSizeAtAResolution) {
  const int32_t twelve = fontOf(TimesID, 12), huge = fontOf(TimesID, 1000);
  mHadFontSizeError = 0;
  // Sizes scale by resolution over 16: 12 * 267 / 16 is 200.25, giving 200. Size 1000 would come
  // to 16687, so it is held at 16000 and raises the flag.
  EXPECT_EQ(mSetFontIX(twelve, 267), 200);
  EXPECT_EQ(mSetFontIX(twelve, 16), 12);
  EXPECT_EQ(mHadFontSizeError, 0);
  EXPECT_EQ(mSetFontIX(huge, 267), 16000);
  EXPECT_EQ(mHadFontSizeError, 1);
  mHadFontSizeError = 0;
  // A size below the minimum is raised when the font is created: 1 becomes 2.
  oFontSpec tiny = spec("Times", 1);
  EXPECT_EQ(oFontTableEntry(oCreateFont(&tiny))->id.size, 2);
}

TEST(Fonts, FamilyNames) {
  EXPECT_EQ(mGetFontNum("Arial"), HelveticaID);
  EXPECT_EQ(mGetFontNum("Times New Roman"), TimesID);
  // Lookup is case-sensitive, and a negative number means the family is unknown.
  EXPECT_LT(mGetFontNum("arial"), 0);
  EXPECT_EQ(mGetFontNum("Symbol"), Metrics.style.oSymbolID);
  const int16_t dejavu = mGetFontNum("DejaVu Serif");  // installed, not standard
  EXPECT_GE(dejavu, 0);
  EXPECT_EQ(oGetFontFamilyName(dejavu), "DejaVu Serif");
  EXPECT_LT(mGetFontNum("dejavu serif"), 0);
  oFontSpec s{};
  oGetFontSpec(fontOf(HelveticaID, 10, kStyleItalic), &s);
  EXPECT_STREQ(s.family, "Helvetica");
  EXPECT_EQ(s.size, 10);
  EXPECT_EQ(s.italic, 1);
  EXPECT_EQ(s.bold, 0);
}

TEST(Fonts, MissingFamilyWarnsOnce) {
  std::vector<int16_t> shown;
  std::string aux;
  // The alert is replaced by a recorder that answers 1. It holds a reference to a local vector, so
  // oResetEffects must run before the test returns.
  oEffects().alert = [&](int16_t, int16_t code, const char*) {
    shown.push_back(code);
    return int16_t{1};
  };
  oFontSpec missing = spec("No Such Family", 12), present = spec("Times", 12);
  oVerifyFont(&missing);
  oVerifyFont(&missing);
  oVerifyFont(&present);
  oResetEffects();
  EXPECT_EQ(shown, std::vector<int16_t>{13094});
}

TEST(Fonts, TableRuleTrimsForAscendersAndDescenders) {
  // With outline fonts off, zones come from the letter-class rule. An ascender lifts base from 7
  // to 10 and math from 4 to 7; a descender puts bottom 3 below base. So "gh", having both, gets
  // 13, 7 and 10.
  mHasOutlineFonts = 0;
  oMeasurePort* port = oNewMeasurePort(16, 0);
  struct Case {
    const char* text;
    int32_t bottom, math, base;
  } cases[] = {{"ace", 7, 4, 7}, {"gh", 13, 7, 10}, {"ab", 10, 7, 10}, {"gaa", 10, 4, 7}};
  const int32_t font = fontOf(TimesID, 12);
  for (const Case& c : cases) {
    oZone z;
    port->stringZone(c.text, font, &z);
    EXPECT_EQ(z.bottom, c.bottom) << c.text;
    EXPECT_EQ(z.math, c.math) << c.text;
    EXPECT_EQ(z.base, c.base) << c.text;
    EXPECT_EQ(z.right, port->stringWidth(c.text, font)) << c.text;
  }
  // Italic text gets an overhang of a quarter of the baseline height, an eighth for PostScript.
  const int32_t italic = fontOf(TimesID, 12, kStyleItalic);
  oZone z;
  port->stringZone("gh", italic, &z);
  // The base of "gh" is 10, so the overhang is 12 / 4 = 3, a quarter rounded to nearest.
  EXPECT_EQ(z.right, port->stringWidth("gh", italic) + (10 + 2) / 4);
  delete port;
  mHasOutlineFonts = 1;
}

TEST(Fonts, OutlineZonesAndAccentSlant) {
  oMeasurePort* port = oNewMeasurePort(16, 0);
  const int32_t font = fontOf(TimesID, 24);
  oZone z;
  port->stringZone("gh", font, &z);
  EXPECT_GT(z.base, 0);
  EXPECT_GT(z.bottom, z.base);  // g descends below the baseline
  EXPECT_GE(z.right, port->stringWidth("gh", font));
  struct Case {
    const char* text;
    int32_t slantClass;
  } cases[] = {{"A", 0}, {"V", 2}, {"x", 1}};
  for (const Case& c : cases) {
    int32_t left, right, slant;
    port->getAccentLoc(c.text, font, &left, &right, &slant);
    oZone cz;
    port->stringZone(c.text, font, &cz);
    // Class 1 gives no slant; 0 and 2 lean opposite ways by about an eighth of the base. For a
    // base of 16, "V" gets 20 / 8 = 2 but "A" gets -12 / 8 = -1, as C++ division truncates towards
    // zero.
    EXPECT_EQ(slant, ((c.slantClass - 1) * cz.base + 4) / 8) << c.text;
    EXPECT_LT(left, right);
  }
  delete port;
}

TEST(Fonts, WidthsScaleAndPostScriptIsUnhinted) {
  oMeasurePort* screen = oNewMeasurePort(16, 0);
  oMeasurePort* print = oNewMeasurePort(267, 1);
  const int32_t font = fontOf(HelveticaID, 12);
  const int32_t w16 = screen->stringWidth("Hello world", font);
  const int32_t w267 = print->stringWidth("Hello world", font);
  EXPECT_GT(w16, 40);
  // Screen widths are rounded to few pixels, so scaling them up only has to agree within a
  // twentieth.
  EXPECT_NEAR(w267, w16 * 267 / 16, w267 / 20);
  // Measuring on the print port must not leave it current.
  EXPECT_EQ(oCurrentPort(), screen);
  delete screen;
  delete print;
}

TEST(Fonts, CharacterOffsetsAndTypes) {
  const int32_t font = fontOf(TimesID, 12);
  oMeasurePort* port = oNewMeasurePort(16, 0);
  const int32_t a = port->stringWidth("a", font), ab = port->stringWidth("ab", font);
  const int32_t c = port->stringWidth("c", font);
  EXPECT_EQ(oGetCharOffset("abc", font, a / 2), 0);
  // A fifth of the way into "c" still counts as before it; halfway counts as after.
  EXPECT_EQ(oGetCharOffset("abc", font, ab + c / 5), 2);
  EXPECT_EQ(oGetCharOffset("abc", font, ab + c / 2), 3);
  EXPECT_EQ(oGetCharOffset("?", font, 0), 1);
  EXPECT_EQ(oGetCharPosition("abc", font, 2), ab);
  delete port;
  EXPECT_EQ(oGetCharType(64, "Times"), 1);
  EXPECT_EQ(oGetCharType('\t', "Times"), 3);
  EXPECT_EQ(oGetCharType('x', "Times"), 0);
  EXPECT_EQ(oGetCharType(0x87, "Times"), 0);   // a with acute
  EXPECT_EQ(oGetCharType(0x87, "Symbol"), 2);
  EXPECT_EQ(oGetCharType(0xCA, "Times"), 3);   // no-break space
}

TEST(Fonts, BytesDecodeByTheFamilysEncoding) {
  const int32_t times = fontOf(TimesID, 12), symbol = fontOf(SymbolID, 12);
  // Without this check, the next comparison would also pass if both sides were the missing glyph.
  EXPECT_NE(mGlyphForCodePoint(times, 16, 0x03C0), 0u);
  EXPECT_EQ(glyphOfByte(times, 0xB9), mGlyphForCodePoint(times, 16, 0x03C0));
  // The symbol face here has no Unicode pi: it is found by its own encoding.
  EXPECT_EQ(mGlyphName(symbol, glyphOfByte(symbol, 0x70)), "pi");
  EXPECT_EQ(mGlyphName(times, glyphOfByte(times, 0xB9)), "pi");
  EXPECT_EQ(glyphOfByte(times, 0x87), mGlyphForCodePoint(times, 16, 0x00E1));
  EXPECT_EQ(oSymbolToUnicode(0x7E), 0x223Cu);
  EXPECT_EQ(oSymbolToUnicode(0xFE), 0x23ADu);
  EXPECT_EQ(oSymbolToUnicode(0xF2), 0x222Bu);
  // Zero marks a byte with no Unicode counterpart.
  EXPECT_EQ(oSymbolToUnicode(0xF0), 0u);
  for (uint8_t byte : {0x61, 0x44, 0xB6, 0xE5, 0xF2})
    EXPECT_NE(glyphOfByte(symbol, byte), 0u) << int(byte);
}

TEST(Fonts, MissingGlyphIsLoggedOncePerFamily) {
  mInitFonts();  // forget what earlier tests logged
  const int32_t times = fontOf(TimesID, 12), courier = fontOf(CourierID, 12);
  oResetAssertionLog();
  EXPECT_EQ(glyphOfByte(times, 0xF0), 0u);  // the Apple mark: no face here has it
  // Another size is another font but the same family, so it must add no second message.
  EXPECT_EQ(glyphOfByte(fontOf(TimesID, 13), 0xF0), 0u);
  EXPECT_EQ(glyphOfByte(courier, 0xF0), 0u);
  const std::string log = loggedInfo();
  // First and last match coincide when there is one message, but also when there is none; the next
  // check excludes that.
  EXPECT_EQ(log.find("missing glyph in Times"), log.rfind("missing glyph in Times"));
  EXPECT_NE(log.find("missing glyph in Times"), std::string::npos);
  EXPECT_NE(log.find("missing glyph in Courier"), std::string::npos);
}

TEST(Fonts, Mappings) {
  EXPECT_EQ(GetMappingForEncodingBase(0x0600), 'f');
  EXPECT_EQ(GetMappingForEncodingBase(0x0201), 'i');
  EXPECT_EQ(GetMappingForEncodingBase(0), 'm');
  // An unrecognised base gives '?' instead of falling back to 'm'.
  EXPECT_EQ(GetMappingForEncodingBase(8), '?');
  EXPECT_EQ(GetFontMapping(TimesID), 'm');
  EXPECT_EQ(GetFontMapping(Metrics.style.oSymbolID), 's');
  EXPECT_EQ(GetFontMapping(Metrics.style.oQurfetID), 's');
}

TEST(Fonts, DefaultFontsAndDialogFont) {
  EXPECT_EQ(oFontTableEntry(Metrics.style.oDialogFont)->id.family, mSystemID);
  EXPECT_EQ(oFontTableEntry(oGetDefaultFont('s'))->id.family, SymbolID);
  EXPECT_EQ(oFontTableEntry(oGetDefaultFont('c'))->id.family, CourierID);
  oFontMetrics m;
  oGetFontMetrics(Metrics.style.oDialogFont, 16, &m);
  EXPECT_GE(m.ascent, 10);
  // Height leaves out any leading between lines.
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_GT(m.lineHeight, m.ascent);
}
