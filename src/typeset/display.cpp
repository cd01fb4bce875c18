// Display metrics from preferences and port; measuring and drawing math text runs.
#include "typeset/display.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/type_styles.h"
#include "typeset/typeset_hooks.h"

namespace {

// The built-in display source used before any preferences: Times at 14, 10 and 9 points, made
// as the preferences make their fonts.
int32_t builtinSizes[3] = {14, 10, 9};
// Contexts keep pointers into these arrays and into builtinSizes (UseBuiltinDisplaySource stores
// the addresses, not the values), so they need static storage and must be refilled in place.
int32_t builtinPlain[3], builtinName[3], builtinWild[3], builtinSymbol[3];
// One triple for the whole process: a context whose dSymbol points here reads the indexes that the
// latest SetUpdatePrefs stored.
int32_t qurfetFonts[3];
bool builtinMade = false;

// Fills the four triples once; later calls return at once until ResetDisplay clears builtinMade.
void MakeBuiltinFonts(const DrawContext& dc) {
  if (builtinMade) return;
  for (int i = 0; i < 3; ++i) {
    builtinPlain[i] = TypesetFont(dc, "Times", builtinSizes[i], 0);
    builtinName[i] = builtinPlain[i];
    builtinWild[i] = TypesetFont(dc, "Times", builtinSizes[i], kStyleBold);
    builtinSymbol[i] = TypesetFont(dc, "Symbol", builtinSizes[i], 0);
  }
  // Set last, so if making a font raises an error the flag stays false and the next call starts
  // over from the first size.
  builtinMade = true;
}

// Families the typesetter names itself when no host font maker is installed.
std::map<std::string, int16_t>& OwnFamilies() {
  // Built on the first call, so code running during static initialisation can already ask for a
  // family.
  static std::map<std::string, int16_t> families;
  return families;
}

// Kinds of the high bytes: a symbol-font code, or one of these marks.
constexpr int16_t kOrdinary = -1, kSpecial = -2;

// Builds the table at compile time, indexed by byte - 0x80. Entries start as ordinary text, then
// the two lists overwrite theirs: byte 0xB4 lands in m[0x34] as 0x79. The elements are int16_t
// because they hold codes above 0x7F as well as the two negative marks.
constexpr std::array<int16_t, 128> MakeCharMap() {
  std::array<int16_t, 128> m{};
  for (auto& e : m) e = kOrdinary;
  const uint8_t specials[] = {0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x90, 0x92, 0xEE};
  for (uint8_t c : specials) m[c - 0x80] = kSpecial;
  const uint8_t symbols[][2] = {
      {0x81, 0xC0}, {0x8C, 0x61}, {0x8D, 0x63}, {0x94, 0xF3}, {0x95, 0xF5}, {0xA0, 0x74},
      {0xA1, 0xB0}, {0xA2, 0xA2}, {0xA4, 0xB6}, {0xA5, 0xB7}, {0xA6, 0xB4}, {0xA7, 0x73},
      {0xA8, 0x72}, {0xA9, 0x67}, {0xAD, 0xB9}, {0xAE, 0xAE}, {0xB0, 0xA5}, {0xB2, 0xA3},
      {0xB3, 0xB3}, {0xB4, 0x79}, {0xB5, 0x6D}, {0xB6, 0x64}, {0xB7, 0x77}, {0xB8, 0x50},
      {0xB9, 0x70}, {0xBA, 0x62}, {0xBD, 0x7A}, {0xC0, 0xA6}, {0xC1, 0xC3}, {0xC2, 0x6C},
      {0xC3, 0x75}, {0xC4, 0x66}, {0xC5, 0x78}, {0xC6, 0x6A}, {0xC7, 0x23}, {0xC9, 0xBC},
      {0xCE, 0x51}, {0xCF, 0x71}, {0xD4, 0x25}, {0xD7, 0xA1}, {0xD8, 0xD8}, {0xE1, 0xD7},
      {0xE3, 0x57}, {0xE4, 0x65}, {0xE5, 0xC2}, {0xE7, 0x59}, {0xE9, 0xC1}, {0xEA, 0x53},
      {0xEB, 0x44}, {0xEC, 0x46}, {0xED, 0x47}, {0xEF, 0x4A}, {0xF0, 0xF1}, {0xF1, 0x4C},
      {0xF2, 0xF0}, {0xF3, 0xD1}, {0xF4, 0x58}, {0xF5, 0xE1}, {0xF6, 0x6E}, {0xF7, 0xD0},
      {0xFA, 0x68}, {0xFB, 0x6B}, {0xFC, 0xD1}, {0xFD, 0xA2}, {0xFE, 0x58}};
  // No byte stands in both lists, so the order of the two loops does not matter. Adding a byte to
  // both would let this loop win and lose the special handling.
  for (const auto& s : symbols) m[s[0] - 0x80] = s[1];
  return m;
}
constexpr std::array<int16_t, 128> kCharMap = MakeCharMap();

constexpr uint8_t kPrimeCode = 0xA2;

// What a byte of a run is: ordinary text, the minus, a prime, another symbol glyph, or one of
// the special codes.
enum class Ch { Ordinary, Minus, Prime, Symbol, Special };

// Writes *code for Minus, Prime and Symbol, and leaves it alone for Ordinary and Special, which is
// why callers set it to 0 first. For example 0xA7 gives Symbol with code 0x73, while 'a' gives
// Ordinary.
Ch Classify(uint8_t c, uint8_t* code) {
  if (c == '-') {
    *code = 0x2D;
    return Ch::Minus;
  }
  if (c == '\'') {
    *code = kPrimeCode;
    return Ch::Prime;
  }
  if (c < 0x80) return Ch::Ordinary;
  const int16_t m = kCharMap[c - 0x80];
  if (m == kOrdinary) return Ch::Ordinary;
  if (m == kSpecial) return Ch::Special;
  *code = static_cast<uint8_t>(m);
  // Two high bytes, 0xA2 and 0xFD, map to the prime's code, so they are spaced just like an
  // apostrophe.
  return *code == kPrimeCode ? Ch::Prime : Ch::Symbol;
}

// PrimeHack is 1 while a run is measured or drawn, and 0 again after, however the run ends.
struct PrimeHackScope {
  explicit PrimeHackScope(DrawContext& dc) : dc_(dc) { dc_.PrimeHack = 1; }
  // Writes 0 rather than the earlier value, so these scopes must not nest: an inner one would end
  // the outer one's effect early. DrawTxt therefore measures its pieces with Width, not TxtWidth.
  ~PrimeHackScope() { dc_.PrimeHack = 0; }
  PrimeHackScope(const PrimeHackScope&) = delete;
  PrimeHackScope& operator=(const PrimeHackScope&) = delete;

 private:
  DrawContext& dc_;
};

// Measures on SizePort even while drawing, so DrawTxt needs a measuring port as well as a drawing
// port.
int32_t Width(const DrawContext& dc, const char* text, int32_t font) {
  return dc.SizePort->stringWidth(text, font);
}
int32_t Width1(const DrawContext& dc, uint8_t c, int32_t font) {
  const char s[2] = {static_cast<char>(c), 0};
  return Width(dc, s, font);
}
// The literal is split because a hex escape takes all the hex digits that follow it: written as
// one piece, the 1 and 0 would become part of the escape.
const char kTimesTen[] = "\xB4" "10";

// Chooses the font for drawing a glyph. Widths are still taken from dSymbol, so the big palette
// changes the glyphs but not the advance, and a null dSymbolBig falls back to the usual triple.
int32_t SymbolFont(const DrawContext& dc, int32_t level) {
  return dc.DrawingInBigPalette && dc.dSymbolBig ? dc.dSymbolBig[level] : dc.dSymbol[level];
}

// Measured width of one special byte (the drawing advances by exactly this).
int32_t SpecialWidth(const DrawContext& dc, uint8_t c, int32_t level, const int32_t* fonts) {
  switch (c) {
    case 0x90: return Width(dc, kTimesTen, dc.dSymbol[level]);
    case 0x80: return Width1(dc, 0x80, fonts[level]);
    case 0x82:
    case 0x85: return Width1(dc, 0x82, fonts[level]);
    case 0x92: return Width(dc, "?", dc.dWild[level]);
    case 0xEE: return Width(dc, "h", fonts[level]);
    default: return 0;  // 0x83, 0x84, 0x86
  }
}

bool Printing() {
  auto& h = TypesetHooks().doingPrinting;
  // With no hook installed the answer is false, as on the screen.
  return h && h();
}

// A font of the process's style state, which every context shares.
int32_t MakeTypesetFont(const DisplayStyle& display, const char* family, int32_t size, uint8_t style) {
  // An installed host font maker decides alone; the family numbers below are then neither read nor
  // extended.
  if (TypesetHooks().createFont) return TypesetHooks().createFont(family, size, style);
  int16_t number;
  if (std::strcmp(family, "Symbol") == 0 && display.oSymbolID >= 0) {
    number = display.oSymbolID;
  } else {
    auto& fams = OwnFamilies();
    auto it = fams.find(family);
    // Numbers are given in order of first request: the first family gets 1000, the next 1001, and
    // a repeated name finds its old number. Names must not be removed singly, since the size would
    // shrink and a number could be given out twice.
    if (it == fams.end()) it = fams.emplace(family, static_cast<int16_t>(1000 + fams.size())).first;
    number = it->second;
  }
  oFontID id{number, static_cast<int16_t>(size), style};
  return oGetFontIndex(display, &id, size);
}

}  // namespace

int32_t TypesetFont(const DisplayStyle& display, const char* family, int32_t size, uint8_t style) {
  return MakeTypesetFont(display, family, size, style);
}

int32_t TypesetFont(const DrawContext& dc, const char* family, int32_t size, uint8_t style) {
  return MakeTypesetFont(dc.style, family, size, style);
}

// Clears the display source and ports of dc, and also the font state below that belongs to the
// process. The level sizes and spacing units keep their values until the next SetSizePort.
void ResetDisplay(DrawContext& dc) {
  dc.UpdatePrefs = nullptr;
  dc.UpdateSize = nullptr;
  dc.dPlain = dc.dItalic = dc.dWild = dc.dSymbol = dc.dPlainBig = dc.dWildBig = dc.dSymbolBig = nullptr;
  dc.dMainFont = dc.dSmallFont = dc.dTinyFont = 0;
  dc.dShowIcons = dc.gShowIcons = 0;
  dc.MetricSystem = 0;
  dc.SizePort = nullptr;
  dc.DrawPort = nullptr;
  dc.PrimeHack = 0;
  dc.DrawingInBigPalette = 0;
  // The built-in triples are made again on next use, which goes with clearing the families: their
  // numbering restarts at 1000.
  builtinMade = false;
  OwnFamilies().clear();
}

// Stores pointers into p for the font triples and sizes, so p must outlive its use here or be
// dropped through ForgetPrefsInEveryContext. The three single fonts are copies. Level sizes are
// not recomputed, so SetSizePort has to follow for new font sizes to take effect.
void SetUpdatePrefs(DrawContext& dc, Prefs* p) {
  if (p == nullptr) return;
  dc.UpdatePrefs = p;
  dc.dPlain = p->plainFonts;
  dc.dItalic = p->nameFonts;
  dc.dWild = p->wildFonts;
  dc.dPlainBig = dc.dPlain;
  dc.dWildBig = dc.dWild;
  dc.dMainFont = p->plainFonts[0];
  dc.dSmallFont = p->plainFonts[1];
  dc.dTinyFont = p->plainFonts[2];
  dc.UpdateSize = p->fontSizes;
  // With the Qurfet font in use, p's own symbolFonts are overwritten too, so both places hold the
  // same indexes.
  if (dc.style.oUseQurfet) {
    for (int i = 0; i < 3; ++i) {
      qurfetFonts[i] = TypesetFont(dc, "Qurfet", p->fontSizes[i], 0);
      p->symbolFonts[i] = qurfetFonts[i];
    }
    dc.dSymbol = qurfetFonts;
  } else {
    dc.dSymbol = p->symbolFonts;
  }
  // Modes 2 and 3 set the first flag, modes above 3 the second, and lower modes neither, so the
  // two are never set together.
  dc.dShowIcons = p->iconMode == 2 || p->iconMode == 3;
  dc.gShowIcons = p->iconMode > 3;
  // The type styles belong to the shared DisplayStyle, so this changes entries 0 and 11 for all
  // contexts, not just dc.
  SetTypeStyleFamily(&dc.style.TheTypeStyles[0], p->fontFamily);
  dc.style.TheTypeStyles[0].size = p->fontSizes[0];
  SetTypeStyleFamily(&dc.style.TheTypeStyles[11], p->fontFamily);
  const char first = p->fontFamily[0];
  // A family not starting with a capital A to Z gets 'F': "Times" gives 'T', "courier" gives 'F',
  // and an empty name also gives 'F' because its terminator is out of range.
  dc.style.TheTypeStyles[11].styleLetter = static_cast<uint8_t>(first >= 'A' && first <= 'Z' ? first : 'F');
  dc.MetricSystem = p->rulerUnits;
}

void UseBuiltinDisplaySource(DrawContext& dc) {
  // Comes before any assignment, so an error raised while making fonts leaves dc as it was.
  MakeBuiltinFonts(dc);
  dc.UpdatePrefs = nullptr;
  dc.UpdateSize = builtinSizes;
  dc.dPlain = dc.dPlainBig = builtinPlain;
  dc.dItalic = builtinName;
  dc.dWild = dc.dWildBig = builtinWild;
  dc.dSymbol = builtinSymbol;
  dc.dMainFont = builtinPlain[0];
  dc.dSmallFont = builtinPlain[1];
  dc.dTinyFont = builtinPlain[2];
}

// Derives all sizes from the port's resolution and the current UpdateSize, so the preferences must
// be set first. The port must not be null. With sixteenPoints 16 and onePoint 1, dEight is 8,
// dFour 4 and dTwo 2.
void SetSizePort(DrawContext& dc, oMeasurePort* port) {
  dc.SizePort = port;
  dc.dSixteen = port->sixteenPoints;
  dc.dEight = dc.dSixteen / 2;
  dc.dFour = dc.dEight / 2;
  dc.dOne = port->onePoint;
  dc.dTwo = 2 * dc.dOne;
  // Integer halves are held at 1 or more: with dOne 1 the division gives 0, and spacing built on
  // it would vanish.
  dc.dHalf = dc.dOne / 2 > 0 ? dc.dOne / 2 : 1;
  dc.dQuarter = dc.dHalf / 2 > 0 ? dc.dHalf / 2 : 1;
  // No preferences yet: every triple gets the built-in fonts, not only the wildcards, so
  // that a name can be sized before any notebook exists.
  if (dc.UpdatePrefs == nullptr) UseBuiltinDisplaySource(dc);
  for (int i = 0; i < 3; ++i) {
    // Multiplies before dividing to keep the fraction: at 20 units per 16 points a 9 point size
    // gives 180 / 16 = 11, whereas 20 / 16 first would give 9.
    dc.dSize[i] = dc.dSixteen * dc.UpdateSize[i] / 16;
    dc.dDoubleSize[i] = 2 * dc.dSize[i];
    dc.dHalfSize[i] = dc.dSize[i] / 2;
    dc.dQuarterSize[i] = dc.dSize[i] / 4;
    dc.dEighthSize[i] = dc.dSize[i] / 8 > 0 ? dc.dSize[i] / 8 : 1;
    dc.d16thSize[i] = dc.dSize[i] / 16 > 0 ? dc.dSize[i] / 16 : 1;
  }
  dc.dMainSize = dc.dSize[0];
  dc.dSmallSize = dc.dSize[1];
  dc.dTinySize = dc.dSize[2];
  dc.dMainDescent = dc.dSize[0] / 4;
  // The icon size starts at 8 and doubles once for each binary digit of k. A main size of 14 gives
  // k = (14 + 3) / 16 = 1, so size 16 and index 1; a main size of 56 gives k = 70 / 16 = 4, so
  // size 64 and index 3.
  int32_t k = (dc.dSize[0] + dc.dSize[0] / 4) / 16;
  dc.dIconSize = 8;
  dc.dIconIndex = 0;
  while (k > 0) {
    dc.dIconSize *= 2;
    ++dc.dIconIndex;
    k /= 2;
  }
  dc.dIconHalf = dc.dIconSize / 2;
}

void SetDrawPort(DrawContext& dc, oGraphPort* port) {
  dc.DrawPort = port;
  SetSizePort(dc, port);
}

// Levels run from 0, the main size, to 2, the smallest, and both steps stop at the ends:
// LowerSize(2) is 2 and HigherSize(0) is 0.
int32_t LowerSize(int32_t level) { return level == 0 ? 1 : 2; }
int32_t HigherSize(int32_t level) { return level == 2 ? 1 : 0; }

// Gathers ordinary bytes into a buffer and measures them as one string, so the port is asked about
// the same pieces DrawTxt draws. The two loops must change together, or text drifts from its box.
// Stops at count bytes or at the terminator, whichever comes first.
int32_t TxtWidth(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, int32_t count) {
  PrimeHackScope hack(dc);
  std::string buffer;
  int32_t width = 0;
  bool prevPrime = false;
  auto flush = [&] {
    if (!buffer.empty()) width += Width(dc, buffer.c_str(), fonts[level]);
    buffer.clear();
  };
  for (int32_t i = 0; i < count && text[i]; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    uint8_t code = 0;
    const Ch kind = Classify(c, &code);
    if (kind == Ch::Ordinary) {
      buffer += static_cast<char>(c);
      prevPrime = false;
      continue;
    }
    flush();
    switch (kind) {
      case Ch::Prime: {
        const int32_t w = Width1(dc, kPrimeCode, dc.dSymbol[level]);
        // With prime width w, "f''" measures f + 2w + w: the first prime of a group takes double
        // room and the ones after it single.
        width += prevPrime ? w : 2 * w;
        prevPrime = true;
        // Goes on with the for loop, skipping the reset of prevPrime below the switch; a break
        // here would make each prime count as a first one.
        continue;
      }
      case Ch::Minus:
      // The extra unit is a gap after the glyph, which DrawTxt adds as well.
      case Ch::Symbol: width += Width1(dc, code, dc.dSymbol[level]) + 1; break;
      default: width += SpecialWidth(dc, c, level, fonts); break;
    }
    prevPrime = false;
  }
  // Text after the last symbol is still in the buffer here.
  flush();
  return width;
}

// Reads z's left, top and math and rewrites the rest around the same axis. With top 0, math 10,
// quarter size 3, ascent 12 and descent 4, the baseline b is 13, top becomes 1, bottom 17 and math
// 9, so top + math is still 10. Height comes from fonts[level] alone, whatever symbols the run
// holds.
int32_t SizeTxt(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, oZone* z) {
  const int32_t w = TxtWidth(dc, level, fonts, text, static_cast<int32_t>(std::strlen(text)));
  z->right = z->left + w;
  const oFontMetrics m = oGetMetrics(fonts[level], dc.SizePort->sixteenPoints)->metrics;
  // Must be computed before top and math are overwritten, since both go into it.
  const int32_t b = z->top + z->math + dc.dQuarterSize[level];
  z->top = b - m.ascent;
  z->bottom = b + m.descent;
  z->base = m.ascent;
  z->math = m.ascent - dc.dQuarterSize[level];
  return z->bottom;
}

// Walks the run as TxtWidth does, moving x by the same amounts. Takes just left, top and math from
// z, so nothing is clipped to the box, and the baseline y is the one SizeTxt used.
void DrawTxt(DrawContext& dc, int32_t level, const int32_t* fonts, const char* text, const oZone* z) {
  NoteMarkDrawn();
  PrimeHackScope hack(dc);
  oGraphPort* port = dc.DrawPort;
  int32_t x = z->left;
  const int32_t y = z->top + z->math + dc.dQuarterSize[level];
  std::string buffer;
  bool prevPrime = false;
  auto flush = [&] {
    if (buffer.empty()) return;
    port->drawString(buffer.c_str(), fonts[level], x, y);
    // The pen moves by the width on the measuring port, not by what the drawing port reports.
    x += Width(dc, buffer.c_str(), fonts[level]);
    buffer.clear();
  };
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    uint8_t code = 0;
    const Ch kind = Classify(c, &code);
    if (kind == Ch::Ordinary) {
      buffer += static_cast<char>(c);
      prevPrime = false;
      continue;
    }
    flush();
    const char glyph[2] = {static_cast<char>(code), 0};
    switch (kind) {
      case Ch::Prime: {
        // Every prime is spaced as it is measured: the symbol font's prime, doubled unless
        // it follows another prime, with the glyph centred in the first half.
        int32_t w = Width1(dc, kPrimeCode, dc.dSymbol[level]);
        if (!prevPrime) w *= 2;
        port->drawString("\xA2", SymbolFont(dc, level), x + w / 2, y);
        x += w;
        prevPrime = true;
        continue;
      }
      case Ch::Minus: {
        const int32_t w = Width1(dc, 0x2D, dc.dSymbol[level]);
        port->drawString("-", dc.dSymbol[level], x, y);
        const oFontEntry* e = oFontTableEntry(dc.dSymbol[level]);
        // For these two nominal sizes on the screen, a line is drawn over the minus as well, from
        // x + 1 to x + w - 1, at half the glyph's height plus 2 above the baseline. The advance is
        // unaffected.
        if (dc.style.oUseQurfet && e && (e->nominalSize == 12 || e->nominalSize == 16) && !Printing()) {
          oZone mz;
          dc.SizePort->stringZone("-", dc.dSymbol[level], &mz);
          const int32_t h = mz.bottom - mz.top;
          port->startLine(1);
          port->moveTo(x + 1, y - h / 2 - 2);
          port->lineTo(x + w - 1, y - h / 2 - 2);
          port->endLine();
        }
        x += w + 1;
        break;
      }
      case Ch::Symbol:
        port->drawString(glyph, SymbolFont(dc, level), x, y);
        // Measured in dSymbol even when the glyph came from the big font, to stay equal to
        // TxtWidth.
        x += Width1(dc, code, dc.dSymbol[level]) + 1;
        break;
      default:
        switch (c) {
          case 0x90: port->drawString(kTimesTen, dc.dSymbol[level], x, y); break;
          case 0x80: port->drawString("$", fonts[level], x, y); break;
          case 0x82: port->drawString("\xA3", fonts[level], x, y); break;
          case 0x85: port->drawString("\xA2", fonts[level], x, y); break;
          case 0x92: port->drawString("?", dc.dWild[level], x, y); break;
          // An h with a slanted bar rising to the right. At level size 32 the pen is 2 thick and
          // the bar runs from 16 above the baseline at x to 24 above it at half the letter's
          // width.
          case 0xEE: {
            port->drawString("h", fonts[level], x, y);
            const int32_t wh = Width(dc, "h", fonts[level]);
            port->startLine(dc.dSize[level] / 32 + 1);
            port->moveTo(x, y - dc.dSize[level] / 2);
            port->lineTo(x + wh / 2, y - 12 * dc.dSize[level] / 16);
            port->endLine();
            break;
          }
          // 0x83, 0x84 and 0x86 draw nothing, and SpecialWidth gives them 0, so they leave no gap.
          default: break;
        }
        x += SpecialWidth(dc, c, level, fonts);
        break;
    }
    prevPrime = false;
  }
  flush();
}

// Fonts are the process's (the style every context shares): making one needs no context.
int32_t TypesetFont(const char* family, int32_t size, uint8_t style) {
  return MakeTypesetFont(TheDisplayStyle, family, size, style);
}
