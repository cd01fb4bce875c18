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
#include "typeset/type_styles.h"
#include "typeset/typeset_hooks.h"

namespace {

// The built-in display source used before any preferences: Times at 14, 10 and 9 points, made
// as the preferences make their fonts.
int32_t builtinSizes[3] = {14, 10, 9};
int32_t builtinPlain[3], builtinName[3], builtinWild[3], builtinSymbol[3];
int32_t qurfetFonts[3];
bool builtinMade = false;

void MakeBuiltinFonts() {
  if (builtinMade) return;
  for (int i = 0; i < 3; ++i) {
    builtinPlain[i] = TypesetFont("Times", builtinSizes[i], 0);
    builtinName[i] = builtinPlain[i];
    builtinWild[i] = TypesetFont("Times", builtinSizes[i], kStyleBold);
    builtinSymbol[i] = TypesetFont("Symbol", builtinSizes[i], 0);
  }
  builtinMade = true;
}

// Families the typesetter names itself when no host font maker is installed.
std::map<std::string, int16_t>& OwnFamilies() {
  static std::map<std::string, int16_t> families;
  return families;
}

// Kinds of the high bytes: a symbol-font code, or one of these marks.
constexpr int16_t kOrdinary = -1, kSpecial = -2;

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
  for (const auto& s : symbols) m[s[0] - 0x80] = s[1];
  return m;
}
constexpr std::array<int16_t, 128> kCharMap = MakeCharMap();

constexpr uint8_t kPrimeCode = 0xA2;

// What a byte of a run is: ordinary text, the minus, a prime, another symbol glyph, or one of
// the special codes.
enum class Ch { Ordinary, Minus, Prime, Symbol, Special };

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
  return *code == kPrimeCode ? Ch::Prime : Ch::Symbol;
}

struct PrimeHackScope {
  PrimeHackScope() { Metrics.PrimeHack = 1; }
  ~PrimeHackScope() { Metrics.PrimeHack = 0; }
};

int32_t Width(const char* text, int32_t font) { return Metrics.SizePort->stringWidth(text, font); }
int32_t Width1(uint8_t c, int32_t font) {
  const char s[2] = {static_cast<char>(c), 0};
  return Width(s, font);
}
const char kTimesTen[] = "\xB4" "10";

int32_t SymbolFont(int32_t level) {
  return Metrics.DrawingInBigPalette && Metrics.dSymbolBig ? Metrics.dSymbolBig[level] : Metrics.dSymbol[level];
}

// Measured width of one special byte (the drawing advances by exactly this).
int32_t SpecialWidth(uint8_t c, int32_t level, const int32_t* fonts) {
  switch (c) {
    case 0x90: return Width(kTimesTen, Metrics.dSymbol[level]);
    case 0x80: return Width1(0x80, fonts[level]);
    case 0x82:
    case 0x85: return Width1(0x82, fonts[level]);
    case 0x92: return Width("?", Metrics.dWild[level]);
    case 0xEE: return Width("h", fonts[level]);
    default: return 0;  // 0x83, 0x84, 0x86
  }
}

bool Printing() {
  auto& h = TypesetHooks().doingPrinting;
  return h && h();
}

}  // namespace

int32_t TypesetFont(const char* family, int32_t size, uint8_t style) {
  if (TypesetHooks().createFont) return TypesetHooks().createFont(family, size, style);
  int16_t number;
  if (std::strcmp(family, "Symbol") == 0 && Metrics.oSymbolID >= 0) {
    number = Metrics.oSymbolID;
  } else {
    auto& fams = OwnFamilies();
    auto it = fams.find(family);
    if (it == fams.end()) it = fams.emplace(family, static_cast<int16_t>(1000 + fams.size())).first;
    number = it->second;
  }
  oFontID id{number, static_cast<int16_t>(size), style};
  return oGetFontIndex(&id, size);
}

void ResetDisplay() {
  Metrics.UpdatePrefs = nullptr;
  Metrics.UpdateSize = nullptr;
  Metrics.dPlain = Metrics.dItalic = Metrics.dWild = Metrics.dSymbol = Metrics.dPlainBig = Metrics.dWildBig = Metrics.dSymbolBig = nullptr;
  Metrics.dMainFont = Metrics.dSmallFont = Metrics.dTinyFont = 0;
  Metrics.dShowIcons = Metrics.gShowIcons = 0;
  Metrics.MetricSystem = 0;
  Metrics.SizePort = nullptr;
  Metrics.DrawPort = nullptr;
  Metrics.PrimeHack = 0;
  Metrics.DrawingInBigPalette = 0;
  builtinMade = false;
  OwnFamilies().clear();
}

void SetUpdatePrefs(Prefs* p) {
  if (p == nullptr) return;
  Metrics.UpdatePrefs = p;
  Metrics.dPlain = p->plainFonts;
  Metrics.dItalic = p->nameFonts;
  Metrics.dWild = p->wildFonts;
  Metrics.dPlainBig = Metrics.dPlain;
  Metrics.dWildBig = Metrics.dWild;
  Metrics.dMainFont = p->plainFonts[0];
  Metrics.dSmallFont = p->plainFonts[1];
  Metrics.dTinyFont = p->plainFonts[2];
  Metrics.UpdateSize = p->fontSizes;
  if (Metrics.oUseQurfet) {
    for (int i = 0; i < 3; ++i) {
      qurfetFonts[i] = TypesetFont("Qurfet", p->fontSizes[i], 0);
      p->symbolFonts[i] = qurfetFonts[i];
    }
    Metrics.dSymbol = qurfetFonts;
  } else {
    Metrics.dSymbol = p->symbolFonts;
  }
  Metrics.dShowIcons = p->iconMode == 2 || p->iconMode == 3;
  Metrics.gShowIcons = p->iconMode > 3;
  SetTypeStyleFamily(&Metrics.TheTypeStyles[0], p->fontFamily);
  Metrics.TheTypeStyles[0].size = p->fontSizes[0];
  SetTypeStyleFamily(&Metrics.TheTypeStyles[11], p->fontFamily);
  const char first = p->fontFamily[0];
  Metrics.TheTypeStyles[11].styleLetter = static_cast<uint8_t>(first >= 'A' && first <= 'Z' ? first : 'F');
  Metrics.MetricSystem = p->rulerUnits;
}

void UseBuiltinDisplaySource() {
  MakeBuiltinFonts();
  Metrics.UpdatePrefs = nullptr;
  Metrics.UpdateSize = builtinSizes;
  Metrics.dPlain = Metrics.dPlainBig = builtinPlain;
  Metrics.dItalic = builtinName;
  Metrics.dWild = Metrics.dWildBig = builtinWild;
  Metrics.dSymbol = builtinSymbol;
  Metrics.dMainFont = builtinPlain[0];
  Metrics.dSmallFont = builtinPlain[1];
  Metrics.dTinyFont = builtinPlain[2];
}

void SetSizePort(oMeasurePort* port) {
  Metrics.SizePort = port;
  Metrics.dSixteen = port->sixteenPoints;
  Metrics.dEight = Metrics.dSixteen / 2;
  Metrics.dFour = Metrics.dEight / 2;
  Metrics.dOne = port->onePoint;
  Metrics.dTwo = 2 * Metrics.dOne;
  Metrics.dHalf = Metrics.dOne / 2 > 0 ? Metrics.dOne / 2 : 1;
  Metrics.dQuarter = Metrics.dHalf / 2 > 0 ? Metrics.dHalf / 2 : 1;
  // No preferences yet: every triple gets the built-in fonts, not only the wildcards, so
  // that a name can be sized before any notebook exists.
  if (Metrics.UpdatePrefs == nullptr) UseBuiltinDisplaySource();
  for (int i = 0; i < 3; ++i) {
    Metrics.dSize[i] = Metrics.dSixteen * Metrics.UpdateSize[i] / 16;
    Metrics.dDoubleSize[i] = 2 * Metrics.dSize[i];
    Metrics.dHalfSize[i] = Metrics.dSize[i] / 2;
    Metrics.dQuarterSize[i] = Metrics.dSize[i] / 4;
    Metrics.dEighthSize[i] = Metrics.dSize[i] / 8 > 0 ? Metrics.dSize[i] / 8 : 1;
    Metrics.d16thSize[i] = Metrics.dSize[i] / 16 > 0 ? Metrics.dSize[i] / 16 : 1;
  }
  Metrics.dMainSize = Metrics.dSize[0];
  Metrics.dSmallSize = Metrics.dSize[1];
  Metrics.dTinySize = Metrics.dSize[2];
  Metrics.dMainDescent = Metrics.dSize[0] / 4;
  int32_t k = (Metrics.dSize[0] + Metrics.dSize[0] / 4) / 16;
  Metrics.dIconSize = 8;
  Metrics.dIconIndex = 0;
  while (k > 0) {
    Metrics.dIconSize *= 2;
    ++Metrics.dIconIndex;
    k /= 2;
  }
  Metrics.dIconHalf = Metrics.dIconSize / 2;
}

void SetDrawPort(oGraphPort* port) {
  Metrics.DrawPort = port;
  SetSizePort(port);
}

int32_t LowerSize(int32_t level) { return level == 0 ? 1 : 2; }
int32_t HigherSize(int32_t level) { return level == 2 ? 1 : 0; }

int32_t TxtWidth(int32_t level, const int32_t* fonts, const char* text, int32_t count) {
  PrimeHackScope hack;
  std::string buffer;
  int32_t width = 0;
  bool prevPrime = false;
  auto flush = [&] {
    if (!buffer.empty()) width += Width(buffer.c_str(), fonts[level]);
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
        const int32_t w = Width1(kPrimeCode, Metrics.dSymbol[level]);
        width += prevPrime ? w : 2 * w;
        prevPrime = true;
        continue;
      }
      case Ch::Minus:
      case Ch::Symbol: width += Width1(code, Metrics.dSymbol[level]) + 1; break;
      default: width += SpecialWidth(c, level, fonts); break;
    }
    prevPrime = false;
  }
  flush();
  return width;
}

int32_t SizeTxt(int32_t level, const int32_t* fonts, const char* text, oZone* z) {
  const int32_t w = TxtWidth(level, fonts, text, static_cast<int32_t>(std::strlen(text)));
  z->right = z->left + w;
  const oFontMetrics m = oGetMetrics(fonts[level], Metrics.SizePort->sixteenPoints)->metrics;
  const int32_t b = z->top + z->math + Metrics.dQuarterSize[level];
  z->top = b - m.ascent;
  z->bottom = b + m.descent;
  z->base = m.ascent;
  z->math = m.ascent - Metrics.dQuarterSize[level];
  return z->bottom;
}

void DrawTxt(int32_t level, const int32_t* fonts, const char* text, const oZone* z) {
  PrimeHackScope hack;
  oGraphPort* port = Metrics.DrawPort;
  int32_t x = z->left;
  const int32_t y = z->top + z->math + Metrics.dQuarterSize[level];
  std::string buffer;
  bool prevPrime = false;
  auto flush = [&] {
    if (buffer.empty()) return;
    port->drawString(buffer.c_str(), fonts[level], x, y);
    x += Width(buffer.c_str(), fonts[level]);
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
        int32_t w = Width1(kPrimeCode, Metrics.dSymbol[level]);
        if (!prevPrime) w *= 2;
        port->drawString("\xA2", SymbolFont(level), x + w / 2, y);
        x += w;
        prevPrime = true;
        continue;
      }
      case Ch::Minus: {
        const int32_t w = Width1(0x2D, Metrics.dSymbol[level]);
        port->drawString("-", Metrics.dSymbol[level], x, y);
        const oFontEntry* e = oFontTableEntry(Metrics.dSymbol[level]);
        if (Metrics.oUseQurfet && e && (e->nominalSize == 12 || e->nominalSize == 16) && !Printing()) {
          oZone mz;
          Metrics.SizePort->stringZone("-", Metrics.dSymbol[level], &mz);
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
        port->drawString(glyph, SymbolFont(level), x, y);
        x += Width1(code, Metrics.dSymbol[level]) + 1;
        break;
      default:
        switch (c) {
          case 0x90: port->drawString(kTimesTen, Metrics.dSymbol[level], x, y); break;
          case 0x80: port->drawString("$", fonts[level], x, y); break;
          case 0x82: port->drawString("\xA3", fonts[level], x, y); break;
          case 0x85: port->drawString("\xA2", fonts[level], x, y); break;
          case 0x92: port->drawString("?", Metrics.dWild[level], x, y); break;
          case 0xEE: {
            port->drawString("h", fonts[level], x, y);
            const int32_t wh = Width("h", fonts[level]);
            port->startLine(Metrics.dSize[level] / 32 + 1);
            port->moveTo(x, y - Metrics.dSize[level] / 2);
            port->lineTo(x + wh / 2, y - 12 * Metrics.dSize[level] / 16);
            port->endLine();
            break;
          }
          default: break;
        }
        x += SpecialWidth(c, level, fonts);
        break;
    }
    prevPrime = false;
  }
  flush();
}
