// Program key codes and their depiction.
#include "platform/key_codes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/messages.h"
#include "core/trace_log.h"

namespace {
// With Alt, control character c (and the navigation keys, which are 256 + c) becomes
// 256 + optionremap[c]: Alt-Return 274, Alt-Tab 271, Alt-Left 276.
constexpr int8_t optionremap[32] = {24, 2,  2,  6,  7,  10, 6,  7,  14, 15, 10,
                                    16, 17, 18, 14, 15, 16, 17, 18, 19, 20, 21,
                                    22, 23, 24, 25, 25, 19, 20, 21, 22, 23};
// The way back for depiction: the control character whose Alt code is 256 + i, or -1.
constexpr int8_t optbackmap[32] = {-1, -1, 1,  -1, -1, -1, 3,  4,  -1, -1, 5,
                                   -1, -1, -1, 8,  9,  11, 12, 13, 27, 28, 29,
                                   30, 31, 0,  26, -1, -1, -1, -1, -1, -1};
// Keys whose character is not printable, with the message that names them.
struct CtrlName {
  uint8_t ch;
  int16_t message;
};
constexpr CtrlName ctrltab[] = {{1, 51},  {3, 43},  {4, 52},  {5, 49},  {8, 42},   {9, 41},
                                {11, 53}, {12, 54}, {13, 44}, {27, 59}, {28, 45},  {29, 46},
                                {30, 47}, {31, 48}, {32, 40}, {127, 50}};

// The keypad, by hardware key (X keycodes of the evdev keymap), so that Num Lock changes no
// code. The Num Lock position is Clear; Enter is character 3.
struct KeypadKey {
  int32_t hardware;
  uint8_t ch;
  uint32_t keysym;     // with Num Lock on
  uint32_t keysymOff;  // with Num Lock off (0: the same)
};
constexpr uint8_t kClear = 0;
constexpr KeypadKey keypad[] = {
    {63, '*', 0xffaa, 0},  {77, kClear, keysym::Num_Lock, keysym::Clear},
    {79, '7', 0xffb7, 0xff95}, {80, '8', 0xffb8, 0xff97}, {81, '9', 0xffb9, 0xff9a},
    {82, '-', 0xffad, 0},  {83, '4', 0xffb4, 0xff96}, {84, '5', 0xffb5, keysym::KP_Begin},
    {85, '6', 0xffb6, 0xff98}, {86, '+', 0xffab, 0}, {87, '1', 0xffb1, 0xff9c},
    {88, '2', 0xffb2, 0xff99}, {89, '3', 0xffb3, 0xff9b}, {90, '0', 0xffb0, 0xff9e},
    {91, '.', 0xffae, 0xff9f}, {104, 3, keysym::KP_Enter, 0}, {106, '/', 0xffaf, 0},
    {125, '=', 0xffbd, 0},
};

const KeypadKey* keypadByHardware(int32_t hw) {
  for (const KeypadKey& k : keypad)
    if (k.hardware == hw) return &k;
  return nullptr;
}

const KeypadKey* keypadBySym(uint32_t sym) {
  for (const KeypadKey& k : keypad)
    if (k.keysym == sym || (k.keysymOff != 0 && k.keysymOff == sym)) return &k;
  return nullptr;
}

// Navigation and function keys: their codes before modifiers; 0 for none.
int32_t specialKeyCode(uint32_t sym) {
  if (sym >= keysym::F1 && sym <= keysym::F15) return 385 + static_cast<int32_t>(sym - keysym::F1);
  switch (sym) {
    case keysym::Help:
    case keysym::Insert: return 261;
    case keysym::Home: return 257;
    case keysym::Page_Up: return 267;
    case keysym::Delete: return 282;
    case keysym::End: return 260;
    case keysym::Page_Down: return 268;
    case keysym::Left: return 284;
    case keysym::Right: return 285;
    case keysym::Down: return 287;
    case keysym::Up: return 286;
    default: return 0;
  }
}

// Control characters of the main keyboard.
int32_t mainControlChar(uint32_t sym) {
  switch (sym) {
    case keysym::Return: return 13;
    case keysym::Tab:
    case keysym::ISO_Left_Tab: return 9;
    case keysym::BackSpace: return 8;
    case keysym::Escape: return 27;
    default: return -1;
  }
}

// The US layout: unshifted and shifted characters of the main keyboard's printable keys.
constexpr char kUsPlain[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
constexpr char kUsShifted[] = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";

// The Alt and Alt+Shift layers of the US layout (program character set), in the order of
// kUsPlain; 0 marks a dead key of that layer, which is left out.
constexpr uint8_t kUsOption[] = {
    0,    0xC1, 0xAA, 0xA3, 0xA2, 0xB0, 0xA4, 0xA6, 0xA5, 0xBB, 0xBC, 0xD0, 0xAD,  // `1..=
    0xCF, 0xB7, 0,    0xA8, 0xA0, 0xB4, 0,    0,    0xBF, 0xB9, 0xD2, 0xD4, 0xC7,  // q..\ .
    0x8C, 0xA7, 0xB6, 0xC4, 0xA9, 0xFA, 0xC6, 0xFB, 0xC2, 0xC9, 0xBE,              // a..'
    0xBD, 0xC5, 0x8D, 0xC3, 0xBA, 0,    0xB5, 0xB2, 0xB3, 0xD6, 0xCA};             // z../ sp
constexpr uint8_t kUsOptionShift[] = {
    0x60, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xA1, 0xE1, 0xE2, 0xD1, 0xB1,
    0xCE, 0xE3, 0xAB, 0xE4, 0xFF, 0xE7, 0xAC, 0xF6, 0xAF, 0xB8, 0xD3, 0xD5, 0xC8,
    0x81, 0xEA, 0xEB, 0xEC, 0xFD, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xAE,
    0xFC, 0xFE, 0x82, 0xD7, 0xF5, 0xF7, 0xE5, 0xF8, 0xF9, 0xC0, 0xCA};
static_assert(sizeof(kUsOption) == sizeof(kUsPlain) - 1);
static_assert(sizeof(kUsOptionShift) == sizeof(kUsPlain) - 1);

// Index of the US key that gives character c (plain or shifted), -1 for none.
int32_t usKeyOf(uint32_t c) {
  for (int32_t i = 0; kUsPlain[i] != 0; ++i)
    if (static_cast<uint8_t>(kUsPlain[i]) == c || static_cast<uint8_t>(kUsShifted[i]) == c) return i;
  return -1;
}

// The character of a key event: the key symbol's Unicode character (Latin-1 and Unicode key
// symbols), else what the host decoded; 0 for none.
char32_t unicodeOf(const oHostEvent& e) {
  if (e.keyval >= 0x20 && e.keyval <= 0x7e) return e.keyval;
  if (e.keyval >= 0xa0 && e.keyval <= 0xff) return e.keyval;
  if ((e.keyval & 0xff000000u) == 0x01000000u) return e.keyval & 0x00ffffffu;
  if (e.keyval == 0 || e.key != e.keyval) return e.key < 0xff00 || e.key > 0xffff ? e.key : 0;
  return 0;
}

int32_t addModifiers(int32_t code, int32_t mods, bool shift) {
  if (shift && (mods & kModShift)) code += 64;
  if (mods & kModCommand) code += 512;
  if (mods & kModControl) code += 1024;
  return code;
}

// The depiction tables, built once.
struct Tables {
  bool built = false;
  std::array<std::string, 256> mastertab;
};
Tables& tables() {
  static Tables t;
  return t;
}
oKeymapReader keymapReader = nullptr;
bool dumpTable = false;

std::string message(int16_t n) {
  const char* s = GetOneString(n, kProgramMessages);
  return s ? s : "";
}

bool isKeypadChar(int32_t ch) { return ch != 0 && std::strchr(" !0123456789=/*+-.", ch) != nullptr; }
}  // namespace

int32_t oKeypadHardwareKey(uint32_t sym) {
  const KeypadKey* k = keypadBySym(sym);
  return k ? k->hardware : 0;
}

uint8_t oOptionLayerChar(uint8_t base, bool shift) {
  const int32_t i = usKeyOf(base);
  if (i < 0) return 0;
  return shift ? kUsOptionShift[i] : kUsOption[i];
}

uint8_t oUsUnshifted(uint8_t c) {
  const int32_t i = usKeyOf(c);
  return i < 0 ? 0 : static_cast<uint8_t>(kUsPlain[i]);
}

uint8_t oUsShifted(uint8_t c) {
  for (int32_t i = 0; kUsPlain[i] != 0; ++i)
    if (static_cast<uint8_t>(kUsPlain[i]) == c) return static_cast<uint8_t>(kUsShifted[i]);
  return 0;
}

int32_t mGetOverKeyCode(const oHostEvent& e, bool* beep) {
  if (beep) *beep = false;
  const int32_t mods = e.modifiers;
  const bool alt = (mods & kModOption) != 0, shift = (mods & kModShift) != 0;

  const KeypadKey* kp = e.hardwareKey != 0 ? keypadByHardware(e.hardwareKey) : keypadBySym(e.keyval);
  if (kp) {
    int32_t code = kp->ch == kClear ? 256 : 256 + kp->ch;
    if (alt) code = code == 256 ? 280 : code == 259 ? 262 : code + 128;
    return addModifiers(code, mods, true);
  }
  if (int32_t code = specialKeyCode(e.keyval); code != 0) {
    if (alt) code = (code >= 256 && code <= 287) ? 256 + optionremap[code - 256] : code + 16;
    return addModifiers(code, mods, true);
  }
  if (int32_t c = mainControlChar(e.keyval); c >= 0) {
    return addModifiers(256 + (alt ? optionremap[c] : c), mods, true);
  }
  const char32_t u = unicodeOf(e);
  if (u < 32 || u == 127) return 0;
  int32_t code;
  if (u == ' ' && shift) {
    code = alt ? 353 : 352;
  } else if (alt && usKeyOf(u) >= 0) {
    code = oOptionLayerChar(static_cast<uint8_t>(u), shift);
  } else {
    code = oUnicodeToMacRoman(u);
  }
  if (code == 0) {
    if (beep) *beep = true;
    return 0;
  }
  return addModifiers(code, mods, false);
}

uint16_t mTwoByteCharacter(const oHostEvent& e) {
  bool beep = false;
  if (mGetOverKeyCode(e, &beep) != 0 || !beep) return 0;
  if (e.modifiers & (kModCommand | kModControl)) return 0;
  const char32_t u = unicodeOf(e);
  if (u < 0x80 || u > 0xFFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  return static_cast<uint16_t>(u);
}

void oSetKeymapReader(oKeymapReader reader) { keymapReader = reader; }
void oSetKeyTableDump(bool on) { dumpTable = on; }

bool describekey(std::string& text, int32_t m, uint8_t k) {
  if (m & 8) text += message(57);
  if (m & 2) text += message(55);
  if (m & 4) text += message(56);
  if (m & 16) text += message(58);
  for (const CtrlName& c : ctrltab)
    if (c.ch == k) {
      text += message(c.message);
      return true;
    }
  if (k == 0) return false;
  text += static_cast<char>(k);
  return k > 31 && k != 127;
}

void maketable() {
  Tables& t = tables();
  if (t.built) return;
  // The keys: each with its unshifted and shifted character. The toolkit's keymap when there
  // is one, else the US layout; the Alt layers are always the US layout's (the table we ship).
  std::vector<oKeymapEntry> keys;
  oKeymapEntry fromToolkit[256];
  if (keymapReader && keymapReader(fromToolkit)) {
    for (const oKeymapEntry& k : fromToolkit)
      if (k.plain != 0) keys.push_back(k);
  } else {
    for (int32_t i = 0; kUsPlain[i] != 0; ++i)
      keys.push_back({static_cast<uint8_t>(kUsPlain[i]), static_cast<uint8_t>(kUsShifted[i])});
  }
  // Keys that give control characters are named through ctrltab.
  for (uint8_t c : {13, 9, 8, 27, 127, 1, 4, 5, 11, 12, 28, 29, 30, 31}) keys.push_back({c, 0});
  for (int32_t m : {0, 2, 8, 10}) {
    for (const oKeymapEntry& k : keys) {
      uint8_t ch = 0;
      if (m == 0) ch = k.plain;
      if (m == 2) ch = k.shifted;
      if (m & 8) ch = k.plain < 128 ? oOptionLayerChar(k.plain, m & 2) : 0;
      if (ch == 0 || !t.mastertab[ch].empty()) continue;
      std::string d;
      if (describekey(d, m, k.plain)) t.mastertab[ch] = d;
    }
  }
  t.built = true;
  // The table is a diagnostic: it goes to the trace report when the user asked for one, never
  // to a file of its own.
  if (dumpTable) {
    oTrace("master tab:\nascii  depiction");
    for (int32_t c = 0; c < 256; ++c)
      oTrace("%02x %c = `%s`", c, c >= 32 && c != 127 ? c : ' ', t.mastertab[c].c_str());
  }
}

std::string oDepictKeystroke(int32_t code) {
  maketable();
  const Tables& t = tables();
  std::string text;
  if (code & 512) {
    text += message(60);
    code &= ~512;
  }
  if (code & 1024) {
    text += message(58);
    code &= ~1024;
  }
  if (code < 32) {
    _oAssertionFailure(__FILE__, __LINE__, "low keycode");
    return text;
  }
  if (code < 256) return text + t.mastertab[code];
  if (code & 64) text += message(55);
  int32_t ch = code & 0xFF & ~64;
  const bool keypadBit = (code & 32) != 0, functionBit = (code & 128) != 0;
  if (!keypadBit && !functionBit) {
    if (optbackmap[code % 32] >= 0) {
      text += message(57);
      ch = optbackmap[code % 32];
    }
    if (ch == 0) {
      text += message(62);
    } else if (ch == 26) {
      text += message(50);
    } else {
      const std::string& entry = t.mastertab[ch % 32];
      if (entry.empty()) return "";
      text += entry;
    }
  } else if (keypadBit && !functionBit) {
    if (ch == 32 || ch == 33) {
      if (ch == 33) text += message(57);
      text += message(40);
    } else {
      text += static_cast<char>(ch);
      text += message(61);
    }
    if (!isKeypadChar(ch)) return "";
  } else if (functionBit && !keypadBit) {
    if (code & 16) text += message(57);
    char f[8];
    std::snprintf(f, sizeof f, "F%2d", static_cast<int>(code % 16));
    text += f;
  } else {
    text += message(57);
    text += static_cast<char>(ch & ~128);
    text += message(61);
    if (!isKeypadChar(code % 64)) return "";
  }
  return text;
}

void oGetKeystrokeChar(int32_t code, std::string& text) {
  maketable();
  if (code == 8) {
    text += message(42);
    return;
  }
  if (code >= 32 && code <= 127) text += tables().mastertab[code];
}

void oSetKbdFont(const char*) {}

uint8_t RemoveAncientModifierFromChar(uint8_t c) {
  struct Family {
    char letter;
    uint8_t codes[7];
  };
  static constexpr Family families[] = {
      {'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0}}, {'a', {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0}},
      {'E', {0xC8, 0xC9, 0xCA, 0xCB, 0}},             {'e', {0xE8, 0xE9, 0xEA, 0xEB, 0}},
      {'I', {0xCC, 0xCB, 0xCD, 0xCE, 0xCF, 0}},       {'i', {0xEC, 0xEB, 0xED, 0xEE, 0xEF, 0}},
      {'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0}},       {'o', {0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0}},
      {'U', {0xD9, 0xDA, 0xDB, 0xDC, 0}},             {'u', {0xF9, 0xFA, 0xFB, 0xFC, 0}},
      {'Y', {0xDD, 0}},
  };
  for (const Family& f : families)
    for (const uint8_t* p = f.codes; *p; ++p)
      if (*p == c) return static_cast<uint8_t>(f.letter);
  return c;
}

void oResetKeyTables() { tables() = Tables{}; }
