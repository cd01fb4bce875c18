// The keystroke table and the character maps.
#include "notebook/keystrokes.h"

#include "core/command_codes.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/session.h"

#include <cstring>

namespace {

int32_t kc[kKeystrokeEntries];

struct KeyEntry {
  int16_t key;
  int32_t code;
};

// Typed characters that do not type themselves.
constexpr KeyEntry kCharacterKeys[] = {
    {8, 0},        {9, 0},        {13, 0},       {27, 0},       {172, 0},      {175, 0},
    {255, 0},      {130, kCmdCopyAsPlainText}, {162, kCmdDefiniteIntegral}, {140, SymbolCode('a')}, {141, SymbolCode('c')}, {160, SymbolCode('t')},
    {161, SymbolCode(0xB0)}, {167, SymbolCode('s')}, {168, SymbolCode('r')}, {169, SymbolCode('g')}, {171, SymbolCode('e')}, {176, SymbolCode(0xA5)},
    {180, SymbolCode('y')}, {181, SymbolCode('m')}, {182, SymbolCode('d')}, {183, SymbolCode('w')}, {184, SymbolCode('P')}, {185, SymbolCode('p')},
    {186, SymbolCode('b')}, {189, SymbolCode('z')}, {191, SymbolCode(0xB0)}, {194, SymbolCode('l')}, {195, SymbolCode('u')}, {196, SymbolCode('f')},
    {197, SymbolCode('x')}, {198, SymbolCode('j')}, {206, SymbolCode('Q')}, {207, SymbolCode('q')}, {223, SymbolCode(0xD9)}, {227, SymbolCode('W')},
    {228, SymbolCode(0xC2)}, {229, SymbolCode(0xC2)}, {231, SymbolCode('Y')}, {234, SymbolCode('S')}, {235, SymbolCode('D')}, {236, SymbolCode('F')},
    {239, SymbolCode('J')}, {241, SymbolCode('L')}, {246, SymbolCode(0xC1)}, {247, SymbolCode('n')}, {250, SymbolCode('h')}, {251, SymbolCode('k')},
    {252, SymbolCode(0xD1)}, {253, SymbolCode('G')}, {254, SymbolCode('X')},
};

// Function, arrow and keypad keys (256 and up, without Command).
constexpr KeyEntry kSpecialKeys[] = {
    {256, kCmdClear}, {257, kCmdLineStart}, {259, kCmdNewTextComment}, {260, kCmdLineEnd}, {264, kCmdBackspace}, {265, kCmdSelectNext}, {267, kCmdSelectOut},
    {268, kCmdSelectIn}, {269, kCmdNewMathStatement}, {274, kCmdNewTextComment}, {281, CharCode(0x19)}, {282, CharCode(0x1A)}, {283, kCmdEscape},
    {284, kCmdArrowLeft}, {285, kCmdArrowRight}, {286, kCmdArrowUp}, {287, kCmdArrowDown}, {320, AlternateCode(kCmdEditorKey6)}, {321, kCmdLineStart}, {324, kCmdLineEnd}, {329, kCmdBackTab},
    {347, kCmdSelectOut}, {348, kCmdArrowLeft}, {349, kCmdArrowRight}, {350, kCmdArrowUp}, {351, kCmdArrowDown}, {385, kCmdUndo},
    {386, kCmdCut}, {387, kCmdCopy}, {388, kCmdPaste}, {389, kCmdClear}, {390, kCmdCopyAsPicture}, {394, kCmdSelectIn},
    {395, kCmdSelectOut}, {396, kCmdSelectFirst}, {397, kCmdSelectNext}, {398, kCmdEscape}, {399, kCmdSelectStatement},
};

// Command keys (512 and up) and Control keys (1024 and up).
constexpr KeyEntry kCommandKeys[] = {
    {544, kCmdPseudoTab}, {546, MarkCode(0x52)}, {551, MarkCode(0x51)}, {555, kCmdCeiling}, {557, kCmdFraction}, {559, kCmdSlashedFraction},
    {560, kCmdCalculate}, {561, kCmdSimplify}, {562, kCmdExpandFully}, {563, kCmdCollect}, {564, kCmdFactor}, {565, kCmdIsolate},
    {566, kCmdApply}, {567, kCmdTransform}, {568, kCmdUnCalculate}, {569, kCmdExpand}, {570, kCmdSubAndSuperscript}, {571, kCmdTensor},
    {572, kCmdAngleBrackets}, {573, kCmdCeiling}, {574, kCmdAngleBrackets}, {578, CommentStyleCode(4)}, {580, kCmdSlashedFraction}, {581, kCmdSelectFirst},
    {584, kCmdRaise}, {585, CommentStyleCode(5)}, {586, kCmdIntegralTemplate2}, {588, kCmdLower}, {592, CommentStyleCode(3)}, {594, kCmdRaise},
    {596, 0xC502}, {603, kCmdSquareBrackets}, {604, kCmdEditorKey6}, {605, kCmdSquareBrackets}, {606, kCmdSelectIn}, {609, kCmdSelectStatement},
    {610, CommentStyleCode(4)}, {611, kCmdEditorPrint}, {612, kCmdFontSizeStyle}, {613, kCmdSelectIn}, {614, kCmdCopyAsPicture}, {615, kCmdSettingsKey1},
    {616, AlternateCode(kCmdPower)}, {617, CommentStyleCode(5)}, {618, kCmdDefiniteIntegral}, {619, kCmdChangeNode}, {620, AlternateCode(kCmdSubscript)}, {621, kCmdSettingsKey2},
    {626, kCmdSquareRoot}, {628, CommentStyleCode(3)}, {629, kCmdUnmark}, {630, kCmdEditorKey5}, {632, kCmdEditorSave}, {633, kCmdBox},
    {634, kCmdEditorNewNotebook}, {635, kCmdBraces}, {636, kCmdAbsoluteValue}, {637, kCmdBraces}, {638, kCmdStopAnimation}, {652, kCmdSelectOut},
    {653, kCmdFontSizeStyle}, {672, kCmdNewCase}, {673, PrecisionCode(8)}, {674, kCmdIntegrateByParts}, {676, kCmdExpandFully}, {677, kCmdFactor},
    {678, kCmdCollect}, {679, GraphCode(0x06)}, {680, GraphCode(0x08)}, {681, kCmdNewTable}, {684, GraphCode(0x05)}, {685, GraphCode(0x42)},
    {686, MarkCode(0x59)}, {688, kCmdCalculate}, {689, MarkCode(0x1B)}, {690, GraphCode(0x47)}, {691, GraphCode(0x48)}, {692, GraphCode(0x07)},
    {693, kCmdAnimate}, {694, kCmdUnmakeDefinition}, {695, GraphCode(0x45)}, {697, kCmdNotebookKey4}, {698, kCmdNotebookKey3}, {699, kCmdTransform},
    {700, kCmdApply}, {701, GraphCode(0x09)}, {702, GraphCode(0x46)}, {703, kCmdNotebookKey21}, {705, kCmdCalculate}, {706, GraphCode(0x41)},
    {707, GraphCode(0x02)}, {708, kCmdNotebookKey8}, {709, GraphCode(0x10)}, {710, kCmdGetInfo}, {711, kCmdPseudoBackslash}, {712, kCmdPseudoBar},
    {713, GraphCode(0x45)}, {719, GraphCode(0x0E)}, {720, GraphCode(0x41)}, {721, MarkCode(0x16)}, {722, GraphCode(0x43)}, {723, kCmdParenBracket},
    {724, GraphCode(0x44)}, {725, kCmdBracketParen}, {726, GraphCode(0x49)}, {731, PrecisionCode(2)}, {732, PrecisionCode(3)}, {733, PrecisionCode(4)},
    {734, PrecisionCode(5)}, {735, PrecisionCode(6)}, {736, PrecisionCode(7)}, {737, PrecisionCode(15)}, {738, PrecisionCode(10)}, {740, kCmdFlipRulerMode},
    {751, kCmdIntegralTemplate3}, {753, kCmdPseudoLine}, {758, kCmdInsertIndices}, {761, MarkCode(0x15)}, {762, GraphCode(0x0A)}, {763, GraphCode(0x04)},
    {767, 0xC512}, {776, kCmdBackspace}, {777, kCmdNewColumn}, {790, kCmdUnnudgeUpDown}, {791, kCmdUnnudgeUpDown}, {796, kCmdNudgeLeft},
    {797, kCmdNudgeRight}, {798, kCmdNudgeUp}, {799, kCmdNudgeDown}, {807, MarkCode(0x19)}, {811, kCmdCeiling}, {813, kCmdFraction},
    {815, kCmdSlashedFraction}, {816, CommentStyleCode(6)}, {817, kCmdSelectFirst}, {818, kCmdArrowDown}, {819, CommentStyleCode(2)}, {820, kCmdArrowLeft},
    {821, kCmdSelectIn}, {822, kCmdArrowRight}, {824, kCmdArrowUp}, {825, CommentStyleCode(7)}, {827, kCmdTensor}, {829, kCmdCeiling},
    {860, kCmdUnnudgeAcross}, {861, kCmdUnnudgeAcross}, {862, kCmdRaise}, {863, kCmdLower}, {865, kCmdClarify}, {1754, kCmdScanParts},
    {1755, kCmdScanStatements}, {1756, kCmdScanLines},
};

template <size_t N>
void Apply(const KeyEntry (&entries)[N]) {
  for (const KeyEntry& e : entries) kc[e.key] = e.code;
}

// Pairs (first, second) ended by a zero byte; the first match of a lookup wins.
const uint8_t Apostrophe2VornMap[] = {
    'C',  0x85, 'a',  0x8C, 'E',  0xDB, 'V',  0xB4, 0xA2, 0x85, 0x40, 0x86, 0xA3, 0x82,
    0x24, 0x80, 0x23, 0xC7, 0xC3, 0xC1, 0xA6, 0xC0, 0x25, 0xD4, 0xF0, 0xF2, 0xD0, 0xF7,
    0xA2, 0xFD, 'A',  0x81, 'b',  0xBA, 'B',  0xF5, 'c',  0x8D, 'd',  0xB6, 'D',  0xEB,
    'e',  0xE4, 'f',  0xC4, 'F',  0xEC, 'g',  0xA9, 'G',  0xED, 'h',  0xFA, 'H',  0xEE,
    'I',  0xE9, 'j',  0xC6, 'J',  0xEF, 'k',  0xFB, 'K',  0xF0, 'l',  0xC2, 'L',  0xF1,
    'm',  0xB5, 'n',  0xF6, 'N',  0xB0, 'o',  0xA1, 'p',  0xB9, 'P',  0xB8, 'q',  0xCF,
    'Q',  0xCE, 'r',  0xA8, 'R',  0xE5, 's',  0xA7, 'S',  0xEA, 't',  0xA0, 'u',  0xC3,
    'U',  0xD7, 'w',  0xB7, 'W',  0xE3, 'x',  0xC5, 'X',  0xF4, 'y',  0xB4, 'Y',  0xE7,
    'z',  0xBD, 'Z',  0xF3, 0};

uint8_t Lookup(const uint8_t* map, uint8_t c, bool forward) {
  for (const uint8_t* p = map; p[0] != 0; p += 2) {
    if ((forward ? p[0] : p[1]) == c) return forward ? p[1] : p[0];
  }
  return 0;
}

char ToChar(uint8_t b) { return static_cast<char>(b); }
uint8_t ToByte(char c) { return static_cast<uint8_t>(c); }

}  // namespace

int32_t* DefaultKeystrokeTable() { return kc; }

void InitKeystrokeTable() {
  for (int32_t i = 0; i < kKeystrokeEntries; ++i) kc[i] = i < 256 ? CharCode(0x00) + i : 0;
  Apply(kCharacterKeys);
  for (int32_t k = 288; k <= 319; ++k) kc[k] = CharCode(0x00) + (k - 256);  // the keypad
  Apply(kSpecialKeys);
  Apply(kCommandKeys);
}

int32_t TranslateChar(int32_t key) {
  if (key < 0 || key >= kKeystrokeEntries) return 0;
  // Return, Enter and their shifted forms do what the preferences of the notebook the key is
  // typed into say (each notebook has its own).
  if (const Prefs* p = WorkingPrefs())
    for (int32_t i = 0; i < 4; ++i)
      if (key == kPrefKeyCodes[i]) return p->keyCommands[i];
  return Session.KeystrokeCommands[key];
}

void SetKeyCommand(int32_t key, int32_t command) {
  if (key < 0 || key >= kKeystrokeEntries) return;
  kc[key] = command;
}

void MassagePrefs(char languageCategory) {
  if (languageCategory == 'r') return;
  for (int32_t i = 32; i < 256; ++i) kc[i] = CharCode(0x00) + i;
}

char ApostropheToVorn(char c) {
  uint8_t r = Lookup(Apostrophe2VornMap, ToByte(c), true);
  if (r == 0 && c == '\'') return '\'';
  return ToChar(r);
}
char VornToApostrophe(char c) {
  uint8_t r = Lookup(Apostrophe2VornMap, ToByte(c), false);
  if (r == 0 && c == '\'') return '\'';
  return ToChar(r);
}

// A name in its typed form: each special character (a byte from 0x80 up) that has a two-key
// form becomes an apostrophe and its letter; plain letters stay as they are.
std::string VornToApostropheText(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char letter = ToByte(c) >= 0x80 ? VornToApostrophe(c) : 0;
    if (letter != 0 && letter != '\'') {
      out += '\'';
      out += letter;
    } else {
      out += c;
    }
  }
  return out;
}

// The inverse: an apostrophe followed by a letter that has a special character becomes that
// character; anything else, a lone apostrophe included, is kept.
std::string ApostropheToVornText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'' && i + 1 < text.size()) {
      const char special = ApostropheToVorn(text[i + 1]);
      if (special != 0 && special != '\'') {
        out += special;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

const OpFunctionRow OpFunctionList[] = {
    {1, '|', "abs"},          {1, '%', "sqrt"},         {2, '$', "root"},
    {3, 'p', "Diff"},         {3, 'p', "Partial"},      {3, 'p', "Derivative"},
    {3, 'p', "POverPx"},      {3, 'p', "DOverDx"},      {1, 'a', "Adjoint"},
    {2, 'c', "CrossProduct"}, {2, 'd', "DotProduct"},   {1, '{', "Conditional"},
    {1, 'j', "Integral"},     {2, ')', "EvaluateAt"},   {3, 's', "Summation"},
    {4, 'x', "PiProduct"},    {4, 'l', "Limit"},        {4, 'l', "LimitP"},
    {4, 'l', "LimitN"},       {0, 0, ""},
};

const OpFunctionRow* FindOpFunction(const char* name) {
  for (const OpFunctionRow* r = OpFunctionList; r->slots != 0; ++r) {
    if (std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}
