// Key events to program key codes, and the depiction of codes.
#include <gtest/gtest.h>

#include "core/assertion_log.h"
#include "core/messages.h"
#include "loop_test_env.h"
#include "platform/key_codes.h"

namespace {
// One-letter names keep the table rows on one line. The values combine with |, as in C | S for
// Ctrl-Shift.
constexpr int32_t S = kModShift, A = kModOption, C = kModCommand, W = kModControl;

// One key event and the code it must give.
struct KeyCase {
  const char* what;
  // Carries the effect of Shift already: Shift-a is 'A' with S set, not 'a' with S.
  uint32_t keyval;
  int32_t hardware;  // -1: the keypad table's key for the keyval
  int32_t mods;
  // 0 when the event gives no key, as for Shift pressed alone.
  int32_t code;
};

// On Return (269) Shift adds 64 (333), Ctrl 512 (781) and Super 1024 (1293). Alt has no single
// offset: Return moves by 5 to 274, F1 by 16 to 401, Up by -8 to 278 and keypad 5 by 128 to 437,
// so a change to one Alt row says nothing about the others. Letters take Shift through their case
// instead: Ctrl-Shift-a is 512 + 65 = 577.
constexpr KeyCase kKeyCases[] = {
    {"Return", keysym::Return, 36, 0, 269},
    {"Shift-Return", keysym::Return, 36, S, 333},
    {"Alt-Return", keysym::Return, 36, A, 274},
    {"Ctrl-Return", keysym::Return, 36, C, 781},
    {"Super-Return", keysym::Return, 36, W, 1293},
    {"Tab", keysym::Tab, 23, 0, 265},
    {"Shift-Tab arrives as ISO_Left_Tab", keysym::ISO_Left_Tab, 23, S, 329},
    {"BackSpace", keysym::BackSpace, 22, 0, 264},
    {"Escape", keysym::Escape, 9, 0, 283},
    {"Delete", keysym::Delete, 119, 0, 282},
    {"Insert", keysym::Insert, 118, 0, 261},
    {"Home", keysym::Home, 110, 0, 257},
    {"End", keysym::End, 115, 0, 260},
    {"Page_Up", keysym::Page_Up, 112, 0, 267},
    {"Page_Down", keysym::Page_Down, 117, 0, 268},
    {"Left", keysym::Left, 113, 0, 284},
    {"Down", keysym::Down, 116, 0, 287},
    {"Up", keysym::Up, 111, 0, 286},
    {"Alt-Up", keysym::Up, 111, A, 278},
    {"Alt-Left", keysym::Left, 113, A, 276},
    {"F1", keysym::F1, 67, 0, 385},
    {"Shift-F1", keysym::F1, 67, S, 449},
    {"Alt-F1", keysym::F1, 67, A, 401},
    {"F15", keysym::F15, 0, 0, 399},
    {"Ctrl-Shift-a", 'A', 38, C | S, 577},
    {"Ctrl-a", 'a', 38, C, 609},
    {"Super-a", 'a', 38, W, 1121},
    {"a", 'a', 38, 0, 'a'},
    {"Shift-a", 'A', 38, S, 'A'},
    {"Alt-p", 'p', 33, A, 0xB9},
    {"Alt-Shift-p", 'P', 33, A | S, 0xB8},
    {"Alt-e is a dead key: left out", 'e', 26, A, 0},
    {"Shift-space", ' ', 65, S, 352},
    {"Alt-Shift-space", ' ', 65, A | S, 353},
    {"e acute through Unicode", 0xE9, 0, 0, 0x8E},
    {"KP_5 with Num Lock on", 0xffb5, -1, 0, 309},
    {"KP_5 with Num Lock off", keysym::KP_Begin, 84, 0, 309},
    {"Alt-KP_5", 0xffb5, -1, A, 437},
    {"Clear at the Num Lock key", keysym::Num_Lock, -1, 0, 256},
    {"Alt-Clear", keysym::Num_Lock, -1, A, 280},
    {"KP_Enter", keysym::KP_Enter, -1, 0, 259},
    {"Alt-KP_Enter", keysym::KP_Enter, -1, A, 262},
    {"Shift-KP_Add", 0xffab, -1, S, 256 + '+' + 64},
    {"Shift_L alone", 0xffe1, 50, S, 0},
    {"an unmapped function key", 0xffcd /* F16 */, 0, 0, 0},
};

TEST(KeyCodes, KeyEventsGiveTheirCodes) {
  for (const KeyCase& k : kKeyCases) {
    oHostEvent e;
    e.kind = oHostEvent::KeyDown;
    e.keyval = k.keyval;
    // Keysyms below 0x100 equal their Latin-1 character, so 0xE9 serves as both; function and
    // keypad keysyms lie above and carry no character.
    e.key = k.keyval < 0x100 ? k.keyval : 0;
    e.hardwareKey = k.hardware < 0 ? oKeypadHardwareKey(k.keyval) : k.hardware;
    e.modifiers = k.mods;
    // Starts true, so a row with a code passes only if the call clears it. Rows with code 0 leave
    // the beep unchecked.
    bool beep = true;
    EXPECT_EQ(mGetOverKeyCode(e, &beep), k.code) << k.what;
    EXPECT_FALSE(beep && k.code != 0) << k.what;
  }
}

TEST(KeyCodes, CharacterOutsideTheCharacterSetBeepsAndGivesNoKey) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  e.keyval = 0x01000416;  // a Cyrillic letter
  e.key = 0x416;
  // Starts false, so the call itself must set it.
  bool beep = false;
  EXPECT_EQ(mGetOverKeyCode(e, &beep), 0);
  EXPECT_TRUE(beep);
}

class Depiction : public LoopTest {};

TEST_F(Depiction, CodesAreDepictedFromTheKeyNames) {
  // Read from the program's messages, so the expected texts follow the resource's wording for
  // Ctrl.
  const std::string ctrl = GetOneString(60, kProgramMessages);
  const struct {
    int32_t code;
    std::string text;
  } cases[] = {
      {387, "F 3"},
      {399, "F15"},
      {449, "Shift+F 1"},
      {401, "Alt+F 1"},
      {269, "Return"},
      {274, "Alt+Return"},
      {333, "Shift+Return"},
      {286, "Up Arrow"},
      {278, "Alt+Up Arrow"},
      {282, "Delete"},
      {309, "5 (keypad)"},
      {437, "Alt+5 (keypad)"},
      {609, ctrl + "a"},
      {'A', "Shift+a"},
      {0xB9, "Alt+p"},
      {1024 + 'a', "Super+a"},
  };
  for (const auto& c : cases) EXPECT_EQ(oDepictKeystroke(c.code), c.text) << c.code;
  // rfind with position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(oDepictKeystroke(609).rfind(ctrl, 0), 0u);
}

TEST_F(Depiction, LowCodeGivesNothingAndOneAssertionLine) {
  oResetAssertionLog();
  EXPECT_EQ(oDepictKeystroke(7), "");
  const std::string log = loggedInfo();
  EXPECT_NE(log.find("low keycode"), std::string::npos);
  // The first and last match coincide only if the text occurs once; the check before rules out
  // both being npos.
  EXPECT_EQ(log.find("low keycode"), log.rfind("low keycode"));
}

// Works on codes of the program's character set, and a letter without an accent comes back
// unchanged.
TEST(KeyCodes, AccentedLettersLoseTheirAccent) {
  EXPECT_EQ(RemoveAncientModifierFromChar(0xC5), 'A');
  EXPECT_EQ(RemoveAncientModifierFromChar(0xEB), 'e');  // E's set lists 0xCB, e's 0xEB
  EXPECT_EQ(RemoveAncientModifierFromChar(0xDD), 'Y');
  EXPECT_EQ(RemoveAncientModifierFromChar('x'), 'x');
}
}  // namespace
