// Program key codes: every keystroke reaches the panes as one integer, never as a toolkit event.
// A key event (key symbol, hardware key, modifiers) becomes the code here, and a code can be
// depicted for people ("Ctrl+Shift+F 3").
//
// Code layout: 32-255 a character of the program's character set; 256 + c a control character
// c, a keypad key whose character is c (Clear is 256, Enter 259) or a navigation key; 352/353
// Shift-Space and Shift-Alt-Space; 384 + n the function key Fn; then +16 Alt on a function key,
// +64 Shift on codes from 256, +128 Alt on a keypad key, +512 Ctrl, +1024 Super.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/host.h"

// X key symbols the key code and the script runner use.
namespace keysym {
inline constexpr uint32_t BackSpace = 0xff08, Tab = 0xff09, Clear = 0xff0b, Return = 0xff0d,
                          Escape = 0xff1b, Home = 0xff50, Left = 0xff51, Up = 0xff52,
                          Right = 0xff53, Down = 0xff54, Page_Up = 0xff55, Page_Down = 0xff56,
                          End = 0xff57, Insert = 0xff63, Help = 0xff6a, Num_Lock = 0xff7f,
                          KP_Enter = 0xff8d, F1 = 0xffbe, F15 = 0xffcc, Delete = 0xffff,
                          ISO_Left_Tab = 0xfe20, KP_0 = 0xffb0, KP_Begin = 0xff9d;
}

// The program key code of a key-down event, 0 for none. beep (may be null) is set when the key
// gave a character the program's character set lacks, which the caller answers with a beep.
int32_t mGetOverKeyCode(const oHostEvent& e, bool* beep);
// The character of a key-down event that mGetOverKeyCode beeps at, when it is one two-byte unit
// (a character of the Basic Multilingual Plane typed without Ctrl or Super); else 0. Such a
// character is typed as a two-byte character.
uint16_t mTwoByteCharacter(const oHostEvent& e);
// The hardware key code of the keypad key that gives keysym, 0 when it is no keypad key
// (for events made up by scripts and tests).
int32_t oKeypadHardwareKey(uint32_t keysym);
// The Alt layer of the US layout: the character that Alt (shift: Alt+Shift) gives on the key
// whose unshifted character is base; 0 for none (also the layer's dead keys).
uint8_t oOptionLayerChar(uint8_t base, bool shift);
// The unshifted character of the US key that gives c (plain or shifted), 0 for none.
uint8_t oUsUnshifted(uint8_t c);
// The shifted character of the US key whose unshifted character is c, 0 for none.
uint8_t oUsShifted(uint8_t c);

// How to type a program key code, in the program's character set; "" for a code that cannot be
// typed. A code below 32 is refused with an assertion line.
std::string oDepictKeystroke(int32_t code);
// Appends how to type the character code (32-127) to text.
void oGetKeystrokeChar(int32_t code, std::string& text);
// The description of one key of the US layout with the modifier bits m (2 Shift, 4 Caps Lock,
// 8 Alt, 16 Super) appended to text; true when the key gives a printable character.
bool describekey(std::string& text, int32_t m, uint8_t keyCap);
// Builds the depiction tables once (the first depiction does it).
void maketable();
// Whether maketable writes its table to the trace (the --trace option turns it on).
void oSetKeyTableDump(bool on);
// Reads a toolkit keymap: for each hardware key its unshifted and shifted characters (program
// character set, 0 none). Installed by the GTK backend; without it the US layout is used.
struct oKeymapEntry {
  uint8_t plain = 0, shifted = 0;
};
using oKeymapReader = bool (*)(oKeymapEntry (&keys)[256]);
void oSetKeymapReader(oKeymapReader reader);
// One keyboard script exists: nothing changes.
void oSetKbdFont(const char* fontName);
// The unaccented letter of an accented letter (Latin-1 codes), else c.
uint8_t RemoveAncientModifierFromChar(uint8_t c);
// For tests: forget the built tables.
void oResetKeyTables();
