// Drawing palette designs: every button by the family of its command code. The resource file
// holds no palette pictures, so a button without a picture is drawn by the program: a
// mathematical code as a small formula, a character as itself, a command as its name, a pop-up
// as the face of its selected button with a marker, a title bar as white text on black.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/palette.h"
#include "app/web_help.h"
#include "core/command_codes.h"
#include "core/messages.h"
#include "editor/efont.h"
#include "editor/emacros.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/fonts.h"
#include "platform/pane.h"
#include "platform/pixmap.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/type_styles.h"

namespace {

constexpr oColor cBorderColor{204, 204, 204, 255}, cDarkBevel{51, 51, 51, 255},
    cBrightBevel{255, 255, 255, 255}, cBackColor{255, 255, 255, 255}, cForeComp{127, 0, 30, 255},
    cForeCmd{0, 0, 127, 255}, cForeFont{0, 50, 100, 255}, cForeChar{0, 0, 0, 255},
    cForeMacro{100, 50, 0, 255}, cToggleOn{90, 90, 90, 255}, cToggleOnText{255, 255, 255, 255},
    cToggleOff{235, 235, 235, 255};
constexpr int32_t kButtonFaceImage = 0x3710;
// The host draws in full colour on every screen.
constexpr int32_t kScreenGreyLevels = 1 << 24;

const PaletteColors& colors() {
  static const PaletteColors scheme = PaletteColorScheme(kScreenGreyLevels);
  return scheme;
}

bool hasPicture(int32_t image) {
  int32_t w = 0, h = 0;
  return image > 0 && oGetImageSize(image, &w, &h);
}

// The family of the palette's small texts (title bars, command names).
const char* tinyFamily() {
  const std::string& f = Palette().fonts.family;
  return f.empty() ? "Helvetica" : f.c_str();
}

int32_t font(const char* family, int32_t size, bool bold = false, bool italic = false) {
  oFontSpec spec{};
  std::snprintf(spec.family, sizeof spec.family, "%s", family);
  spec.size = size;
  spec.bold = bold;
  spec.italic = italic;
  return oCreateFont(&spec);
}

// Labels of the characters and constants: "~i" italic, "~r" roman, "~s" the symbol font, "~b" bold, "~^" raised
// small, "~_" lowered small, "~=" back to the base line at full size.
struct LabelRow {
  uint32_t code;
  const char* label;
};
constexpr LabelRow kLabels[] = {
    {kCmdExponentE, "~ie"},
    {kCmdSpecialCharacter1, "~r\xEE"},          {kCmdSpecialCharacter2, "~r\x80"},             {kCmdSpecialCharacter4, "~r\x82"},
    {kCmdSpecialCharacter5, "~r\xDB"},          {kCmdSpecialCharacter3, "~r\x85"},             {kCmdSpecialCharacter6, "~r\xB4"},
    {kCmdSpecialCharacter7, "~r@"},
};

// Draws (or, without a port, measures) a label at base line v; answers its width.
int32_t runLabel(oGraphPort* port, const std::string& label, int32_t size, int32_t h, int32_t v,
                 const oMeasurePort* measure) {
  char family = 'i';
  bool small = false;
  int32_t rise = 0;
  int32_t x = h;
  size_t i = 0;
  while (i < label.size()) {
    if (label[i] == '~' && i + 1 < label.size()) {
      const char m = label[i + 1];
      i += 2;
      if (m == '^' || m == '_') {
        small = true;
        rise = m == '^' ? -size / 3 : size / 4;
      } else if (m == '=') {
        small = false;
        rise = 0;
      } else {
        family = m;
      }
      continue;
    }
    size_t end = label.find('~', i);
    if (end == std::string::npos) end = label.size();
    const std::string text = label.substr(i, end - i);
    i = end;
    const int32_t sz = small ? size * 2 / 3 : size;
    const int32_t f = family == 's'   ? font("Symbol", sz)
                      : family == 'r' ? font("Times", sz)
                      : family == 'b' ? font("Times", sz, true)
                                      : font("Times", sz, false, true);
    const oMeasurePort* m = port ? port : measure;
    const int32_t w = const_cast<oMeasurePort*>(m)->stringWidth(text.c_str(), f);
    if (port) port->drawString(text.c_str(), f, x, v + rise);
    x += w;
  }
  return x - h;
}

std::string labelOf(uint32_t code) {
  for (const LabelRow& r : kLabels)
    if (r.code == code) return r.label;
  if ((code & 0xFF00) == 0x5500) return std::string("~b") + static_cast<char>(code & 0xFF);
  if ((code & 0xFF00) == 0x1200) return std::string("~s") + static_cast<char>(code & 0xFF);
  if (code < 0x4000 && (code & 0xFF) >= 0x20) return std::string("~r") + static_cast<char>(code & 0xFF);
  if ((code & 0xFF00) == 0x6000) return "~rAa";
  return {};
}

void face(oGraphPort* port, const oZone& z) {
  if (hasPicture(kButtonFaceImage)) port->stretchImage(kButtonFaceImage, &z);
}

// A formula centred on the face, at the largest size (from 14 points down) that fits.
void drawFormula(oGraphPort* port, const std::string& label, const oZone& z) {
  const int32_t width = z.right - z.left - 2, height = z.bottom - z.top;
  int32_t size = std::min(BigPalette() ? 28 : 14, height);
  for (; size > 6; --size)
    if (runLabel(nullptr, label, size, 0, 0, port) <= width) break;
  const int32_t w = runLabel(nullptr, label, size, 0, 0, port);
  oZone clip = z;
  port->clipToZone(&clip);
  port->setColors(&colors().foreChar, &colors().back);
  const int32_t v = (z.top + z.bottom) / 2 + size * 3 / 10;
  runLabel(port, label, size, (z.left + z.right - w) / 2, v, nullptr);
  port->clipToZone(nullptr);
}

// A name word-wrapped over the face in a small bold font; a word too wide for the button is
// broken where it must be.
void drawName(oGraphPort* port, const std::string& name, const oZone& z, const oColor& colour) {
  // Inside the bevel drawn over the face's edges (one light line, a dark line and a border of
  // the bevel's width), with a pixel to spare.
  const int32_t width = z.right - z.left - 2 - 3 * Palette().ButtonBevelAmount;
  int32_t size = BigPalette() ? 12 : 7;
  int32_t f = font(tinyFamily(), size, true);
  // A smaller size first, so that single words stay whole where they can.
  for (size_t w = 0, longest = 0; w <= name.size(); ++w) {
    const size_t end = name.find_first_of(" /", w);
    const std::string word = name.substr(w, end == std::string::npos ? std::string::npos : end - w);
    if (word.size() > longest) {
      longest = word.size();
      while (size > (BigPalette() ? 8 : 6) && port->stringWidth(word.c_str(), f) > width)
        f = font(tinyFamily(), --size, true);
    }
    if (end == std::string::npos) break;
    w = end;
  }
  std::vector<std::string> lines;
  std::string line;
  auto fits = [&](const std::string& s) { return port->stringWidth(s.c_str(), f) <= width; };
  size_t i = 0;
  while (i < name.size()) {
    size_t end = name.find_first_of(" /", i);
    if (end == std::string::npos) end = name.size() - 1;
    std::string word = name.substr(i, end - i + 1);
    i = end + 1;
    if (!word.empty() && word.back() == ' ') word.pop_back();
    if (!line.empty() && fits(line + (line.back() == '/' ? "" : " ") + word)) {
      line += (line.back() == '/' ? "" : " ") + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    while (!word.empty() && !fits(word)) {
      size_t n = word.size() - 1;
      while (n > 1 && !fits(word.substr(0, n))) --n;
      // A name joined from words ("AutoSimplify") breaks before one of its capitals where the
      // piece before it fits, so the lines stay readable words.
      for (size_t k = n; k > 1; --k)
        if (std::isupper(static_cast<unsigned char>(word[k]))) {
          n = k;
          break;
        }
      lines.push_back(word.substr(0, n));
      word = word.substr(n);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  const int32_t lineHeight = size + 1;
  int32_t v = (z.top + z.bottom) / 2 - static_cast<int32_t>(lines.size()) * lineHeight / 2 + size;
  oZone clip = z;
  port->clipToZone(&clip);
  port->setColors(&colour, nullptr);
  for (const std::string& l : lines) {
    port->drawString(l.c_str(), f, (z.left + z.right - port->stringWidth(l.c_str(), f)) / 2, v);
    v += lineHeight;
  }
  port->clipToZone(nullptr);
}

uint8_t toggleState(uint32_t code) {
  // The palette shows the modes of the front notebook, the one its buttons act on.
  const Prefs* p = Session.ActiveNotebook ? &Session.ActiveNotebook->prefs : nullptr;
  if (!p) return 0;
  switch (code & 0xFF) {
    case 0x03: return p->rulerMode;
    case 0x08: return p->autoSimplify;
    case 0x09: return p->autoCasing;
    default: return 0;
  }
}

void drawToggle(oGraphPort* port, uint32_t code, const oZone& z) {
  const bool on = toggleState(code) != 0;
  port->paintZone(&z, on ? &cToggleOn : &cToggleOff);
  const char* name = PaletteCommandName(code);
  drawName(port, name ? name : "", z, on ? cToggleOnText : colors().foreCmd);
  port->frameZone(&z, 1, &colors().border, oLineStyle{}, 1);
}

// The button a pop-up shows as its face: its selected cell, or, when that is a face code of its
// own (0x6Axx), the first other button of the pop-up.
const PaletteButton* popupFace(const paldes& d) {
  if (d.selRow < 0 || d.selCol < 0 || d.selRow >= d.rows || d.selCol >= d.columns) return nullptr;
  const PaletteButton& sel = d.at(d.selRow, d.selCol);
  if ((sel.command & 0xFF00) != 0x6A00 || hasPicture(static_cast<int32_t>(sel.icon))) return &sel;
  for (const PaletteButton& b : d.cells)
    if (b.command != 0 && (b.command & 0xFF00) != 0x6A00) return &b;
  return &sel;
}

}  // namespace

std::string PaletteButtonLabel(uint32_t code) { return labelOf(code); }

void kInitFonts() { kInitFonts(oGetLanguageCategory()); }

void kInitFonts(char language) {
  PaletteFonts& fonts = Palette().fonts;
  oFontSpec spec{};
  if (language == 'r') {
    std::snprintf(spec.family, sizeof spec.family, "%s", "Helvetica");
  } else {
    oGetFontSpec(oGetDefaultFont('d'), &spec);
    if (!spec.family[0]) std::snprintf(spec.family, sizeof spec.family, "%s", "Helvetica");
  }
  fonts.family = spec.family;
  const int32_t mode = std::clamp(Palette().PaletteButtonMode, 0, 4);
  static constexpr int32_t kPlain[5] = {16, 18, 20, 24, 48}, kTiny[5] = {8, 9, 10, 12, 14},
                           kMouseOver[5] = {10, 11, 12, 14, 16};
  auto make = [&](int32_t size, bool bold, bool condense, bool extend) {
    oFontSpec f{};
    std::snprintf(f.family, sizeof f.family, "%s", spec.family);
    f.size = size;
    f.bold = bold;
    f.condense = condense;
    f.extend = extend;
    return oCreateFont(&f);
  };
  oFontSpec verify{};
  std::snprintf(verify.family, sizeof verify.family, "%s", spec.family);
  verify.size = kPlain[mode];
  oVerifyFont(&verify);
  fonts.font12pt = make(kPlain[mode], false, false, false);
  fonts.font24pt = make(36, false, false, false);
  fonts.fontBold = make(36, true, false, false);
  fonts.tiny = make(kTiny[mode], true, false, true);
  fonts.infoWindow = make(kTiny[mode], false, true, false);
  fonts.mouseOver = make(kMouseOver[mode], false, false, false);
  RecalcFontSizes();
}

PaletteColors PaletteColorScheme(int32_t greyLevels) {
  if (greyLevels <= 3)
    return {oBlack, oBlack, oBlack, oBlack, oBlack, oWhite, oLtGray, oWhite, oWhite};
  PaletteColors c{cForeComp, cForeCmd,   cForeFont,    cForeChar,   cForeMacro,
                  cBackColor, cDarkBevel, cBrightBevel, cBorderColor};
  if (greyLevels < 6) {
    c.back = oLtGray;
    c.foreComp = oBlack;
    c.foreMacro = oBlack;
  }
  return c;
}

void DrawButtonBeveling(oGraphPort* port, const oZone& z) {
  const int32_t b = Palette().ButtonBevelAmount;
  const int32_t r = z.right - b, bo = z.bottom - b;
  port->startDeluxeLine(port->onePoint > 0 ? 1 : 1, &colors().brightBevel, oLineStyle{}, 1);
  port->moveTo(z.left, bo);
  port->lineTo(z.left, z.top);
  port->lineTo(r, z.top);
  port->endLine();
  port->startDeluxeLine(b, &colors().darkBevel, oLineStyle{}, 1);
  port->moveTo(z.left + b, bo);
  port->lineTo(r, bo);
  port->lineTo(r, z.top + b);
  port->endLine();
  const oZone inner{z.left + b, z.top + b, r, bo, 0, 0};
  port->frameZone(&inner, b, &colors().border, oLineStyle{}, 1);
}

void DrawButtonImage(DrawContext& dc, oGraphPort* port, const PaletteButton& button, const oZone& z) {
  const uint32_t k = button.command;
  const uint32_t family = k & 0xFF00;
  const int32_t height = z.bottom - z.top;
  const bool bevel = height != 8 && height != 16;
  if (family == 0x6900) {
    static constexpr int32_t kTitleBars = 7;
    const int32_t n = static_cast<int32_t>(k & 0xFF);
    if (n >= kTitleBars) return;
    port->paintZone(&z, &oBlack);
    const char* text = oGetString(static_cast<int16_t>(456 + n));
    if (!text) return;
    const int32_t f = font(tinyFamily(), BigPalette() ? 12 : 7, true);
    const int32_t w = port->stringWidth(text, f);
    const oColor white = oWhite;
    port->setColors(&white, &oBlack);
    port->drawString(text, f, (z.left + z.right - w) / 2, z.bottom - (BigPalette() ? 3 : 1));
    port->setColors(nullptr, nullptr);
    return;
  }
  if (family == 0x6800) {
    const paldes* d = PalettePopup(static_cast<int32_t>(k & 0xFF));
    if (!d) return;
    const PaletteButton* faceButton = popupFace(*d);
    if (!faceButton) return;
    DrawButtonImage(dc, port, *faceButton, z);
    const int32_t s = BigPalette() ? 10 : 5, b = Palette().ButtonBevelAmount;
    if (3 * b <= s) {
      port->startDeluxeLine(BigPalette() ? 2 : 1, &oOutsideButton, oLineStyle{}, 1);
      for (int32_t i = 0; i <= s - 3 * b; ++i) {
        port->moveTo(z.right - 3 * b, z.bottom - 3 * b - i);
        port->lineTo(z.right - s + i, z.bottom - 3 * b - i);
      }
      port->endLine();
    }
    return;
  }
  if (family == 0x6700) {
    oColor c;
    ByteToColor(static_cast<uint8_t>(k & 0xFF), &c);
    port->paintZone(&z, &c);
    DrawButtonBeveling(port, z);
    return;
  }
  if (family == 0x6200) {
    drawToggle(port, k, z);
    return;
  }
  if (family == kCmdFontSizeStyle) {
    // The font box: the common style of the editor selection, as the last pop-up opening found it.
    port->eraseZone(&z);
    const oZone inner{z.left + Palette().ButtonBevelAmount, z.top, z.right - Palette().ButtonBevelAmount,
                      z.bottom, 0, 0};
    DrawFSSBox(dc, port, &inner, &colors().foreFont, Palette().CurrentPalNum);
    if (bevel) DrawButtonBeveling(port, z);
    return;
  }
  if (family == 0x5000) {
    // An expression macro shows its icon; a code no macro is bound to draws nothing.
    if (oPixMap* icon = FindMacroPixMap(static_cast<int32_t>(k))) {
      port->eraseZone(&z);
      port->restoreStretch(&z, icon, oStretchMode{});
      if (bevel) DrawButtonBeveling(port, z);
    }
    return;
  }
  if (family == 0x5600) {
    // A declared name, left-aligned, cut at the button's right edge.
    port->eraseZone(&z);
    face(port, z);
    const std::string name = PaletteNameLabel(k);
    if (!name.empty()) {
      oZone clip = z;
      port->clipToZone(&clip);
      port->setColors(&colors().foreChar, nullptr);
      const int32_t f = PaletteNameFont();
      port->drawString(name.c_str(), f, z.left + (BigPalette() ? 6 : 3),
                       (z.top + z.bottom) / 2 + (BigPalette() ? 8 : 4));
      port->clipToZone(nullptr);
    }
    DrawButtonBeveling(port, z);
    return;
  }
  if (k >= 0x6A11 && k <= 0x6A15 && !hasPicture(static_cast<int32_t>(button.icon))) {
    // The face of a name-class pop-up without names: the class, as its menu names it.
    static const char* const kClassWords[] = {"Constants", "Variables", "Matrices", "Operators",
                                              "Functions"};
    port->eraseZone(&z);
    face(port, z);
    drawName(port, kClassWords[k - 0x6A11], z, colors().foreCmd);
    DrawButtonBeveling(port, z);
    return;
  }
  port->eraseZone(&z);
  if (hasPicture(static_cast<int32_t>(button.icon))) {
    port->stretchImage(static_cast<int32_t>(button.icon), &z);
  } else if (family != kCmdFontSizeStyle) {
    face(port, z);
    const std::string label = labelOf(k);
    if (family == 0x4900 && (k & 0xFF) <= 0x0A) {
      // A split digit button: each half types its own character.
      const int32_t mid = (z.left + z.right) / 2;
      const std::string left = k == 0x490A ? std::string("~s\xA5") : std::string("~r") + static_cast<char>('0' + (k & 0xFF));
      const std::string right = k == 0x490A ? std::string("~r.") : std::string("~r") + static_cast<char>('1' + (k & 0xFF));
      drawFormula(port, left, oZone{z.left, z.top, mid, z.bottom, 0, 0});
      drawFormula(port, right, oZone{mid, z.top, z.right, z.bottom, 0, 0});
    } else if (DrawPaletteFace(dc, port, k, z, colors().foreChar)) {
      // The expression the code inserts, as the typesetter lays it out.
    } else if (!label.empty()) {
      drawFormula(port, label, z);
    } else if (const char* name = PaletteCommandName(k)) {
      drawName(port, name, z, (k & 0xF000) == 0x7000 ? colors().foreComp : colors().foreCmd);
    }
  }
  if (bevel) DrawButtonBeveling(port, z);
}

void DrawPalette(DrawContext& dc, oGraphPort* port, const paldes& d, const oZone& origin) {
  port->setColors(nullptr, &colors().back);
  port->clipToZone(nullptr);
  port->eraseZone(&origin);
  for (int32_t r = 0; r < d.rows; ++r)
    for (int32_t c = 0; c < d.columns; ++c) {
      oZone z;
      if (PaletteSensitiveZone(d, r, c, &z)) continue;
      oOffsetZone(&z, origin.left, origin.top);
      const PaletteButton& b = d.at(r, c);
      if (b.command == 0) {
        port->eraseZone(&z);
        continue;
      }
      DrawButtonImage(dc, port, b, z);
    }
  port->setColors(nullptr, nullptr);
}

void DrawToggleModeButtons() {
  PaletteState& s = Palette();
  auto* pane = static_cast<oGraphPort*>(static_cast<oNativePort*>(static_cast<oWidget*>(s.ThePalettePane)));
  if (!pane || !s.ThePaletteDesign) return;
  const paldes& d = *s.ThePaletteDesign;
  for (int32_t r = 0; r < d.rows; ++r)
    for (int32_t c = 0; c < d.columns; ++c) {
      if ((d.at(r, c).command & 0xFF00) != 0x6200) continue;
      oZone z;
      if (PaletteSensitiveZone(d, r, c, &z)) continue;
      drawToggle(pane, d.at(r, c).command, z);
    }
}

void InvalidatePalette() {
  PaletteState& s = Palette();
  if (s.ThePalettePane) s.ThePalettePane->invalidate(nullptr);
  delete s.ThePaletteCache;
  s.ThePaletteCache = nullptr;
}
