// The keystroke table and the character maps.
#include "notebook/keystrokes.h"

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
    {255, 0},      {130, 0x6128}, {162, 0x4600}, {140, 0x1261}, {141, 0x1263}, {160, 0x1274},
    {161, 0x12B0}, {167, 0x1273}, {168, 0x1272}, {169, 0x1267}, {171, 0x1265}, {176, 0x12A5},
    {180, 0x1279}, {181, 0x126D}, {182, 0x1264}, {183, 0x1277}, {184, 0x1250}, {185, 0x1270},
    {186, 0x1262}, {189, 0x127A}, {191, 0x12B0}, {194, 0x126C}, {195, 0x1275}, {196, 0x1266},
    {197, 0x1278}, {198, 0x126A}, {206, 0x1251}, {207, 0x1271}, {223, 0x12D9}, {227, 0x1257},
    {228, 0x12C2}, {229, 0x12C2}, {231, 0x1259}, {234, 0x1253}, {235, 0x1244}, {236, 0x1246},
    {239, 0x124A}, {241, 0x124C}, {246, 0x12C1}, {247, 0x126E}, {250, 0x1268}, {251, 0x126B},
    {252, 0x12D1}, {253, 0x1247}, {254, 0x1258},
};

// Function, arrow and keypad keys (256 and up, without Command).
constexpr KeyEntry kSpecialKeys[] = {
    {256, 0x6116}, {257, 0x6303}, {259, 0x6642}, {264, 0x6602}, {265, 0x6304}, {267, 0x6301},
    {268, 0x6300}, {269, 0x6641}, {274, 0x6642}, {281, 0x0F19}, {282, 0x0F1A}, {283, 0x6305},
    {284, 0x6310}, {285, 0x6311}, {286, 0x6312}, {287, 0x6313}, {320, 0xE106}, {329, 0x1009},
    {347, 0x6301}, {348, 0x6310}, {349, 0x6311}, {350, 0x6312}, {351, 0x6313}, {385, 0x6111},
    {386, 0x6113}, {387, 0x6114}, {388, 0x6115}, {389, 0x6116}, {390, 0x6124}, {394, 0x6300},
    {395, 0x6301}, {396, 0x6303}, {397, 0x6304}, {398, 0x6305}, {399, 0x6302},
};

// Command keys (512 and up) and Control keys (1024 and up).
constexpr KeyEntry kCommandKeys[] = {
    {544, 0x5302}, {546, 0x4152}, {551, 0x4151}, {555, 0x400A}, {557, 0x4301}, {559, 0x4302},
    {560, 0x7004}, {561, 0x7001}, {562, 0x7002}, {563, 0x7006}, {564, 0x7007}, {565, 0x7009},
    {566, 0x700D}, {567, 0x7003}, {568, 0x700E}, {569, 0x7005}, {570, 0x4201}, {571, 0x4204},
    {572, 0x4003}, {573, 0x400A}, {574, 0x4003}, {578, 0x6004}, {580, 0x4302}, {581, 0x6303},
    {584, 0x6620}, {585, 0x6005}, {586, 0x4601}, {588, 0x6621}, {592, 0x6003}, {594, 0x6620},
    {596, 0xC502}, {603, 0x4007}, {604, 0x6106}, {605, 0x4007}, {606, 0x6300}, {609, 0x6302},
    {610, 0x6004}, {611, 0x6104}, {612, 0x6400}, {613, 0x6300}, {614, 0x6124}, {615, 0x6201},
    {616, 0xC202}, {617, 0x6005}, {618, 0x4600}, {619, 0x6153}, {620, 0xC203}, {621, 0x6202},
    {626, 0x4304}, {628, 0x6003}, {629, 0x6611}, {630, 0x6105}, {632, 0x6103}, {633, 0x4402},
    {634, 0x6101}, {635, 0x4002}, {636, 0x4004}, {637, 0x4002}, {638, 0x7462}, {652, 0x6301},
    {653, 0x6400}, {672, 0x7505}, {673, 0x7548}, {674, 0x700F}, {676, 0x7002}, {677, 0x7007},
    {678, 0x7006}, {679, 0x7406}, {680, 0x7408}, {681, 0x7520}, {684, 0x7405}, {685, 0x7442},
    {686, 0x4159}, {688, 0x7004}, {689, 0x411B}, {690, 0x7447}, {691, 0x7448}, {692, 0x7407},
    {693, 0x7461}, {694, 0x7506}, {695, 0x7445}, {697, 0x7504}, {698, 0x7503}, {699, 0x7003},
    {700, 0x700D}, {701, 0x7409}, {702, 0x7446}, {703, 0x7521}, {705, 0x7004}, {706, 0x7441},
    {707, 0x7402}, {708, 0x7508}, {709, 0x7410}, {710, 0x7507}, {711, 0x5313}, {712, 0x5311},
    {713, 0x7445}, {719, 0x740E}, {720, 0x7441}, {721, 0x4116}, {722, 0x7443}, {723, 0x4011},
    {724, 0x7444}, {725, 0x4012}, {726, 0x7449}, {731, 0x7542}, {732, 0x7543}, {733, 0x7544},
    {734, 0x7545}, {735, 0x7546}, {736, 0x7547}, {737, 0x754F}, {738, 0x754A}, {740, 0x6203},
    {751, 0x4602}, {753, 0x531F}, {758, 0x5401}, {761, 0x4115}, {762, 0x740A}, {763, 0x7404},
    {767, 0xC512}, {776, 0x6602}, {777, 0x6604}, {790, 0x6512}, {791, 0x6512}, {796, 0x6501},
    {797, 0x6502}, {798, 0x6503}, {799, 0x6504}, {807, 0x4119}, {811, 0x400A}, {813, 0x4301},
    {815, 0x4302}, {816, 0x6006}, {817, 0x6303}, {818, 0x6313}, {819, 0x6002}, {820, 0x6310},
    {821, 0x6300}, {822, 0x6311}, {824, 0x6312}, {825, 0x6007}, {827, 0x4204}, {829, 0x400A},
    {860, 0x6511}, {861, 0x6511}, {862, 0x6620}, {863, 0x6621}, {865, 0x7502}, {1754, 0x6330},
    {1755, 0x6340}, {1756, 0x6341},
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
  for (int32_t i = 0; i < kKeystrokeEntries; ++i) kc[i] = i < 256 ? 0x0F00 + i : 0;
  Apply(kCharacterKeys);
  for (int32_t k = 288; k <= 319; ++k) kc[k] = 0x0F00 + (k - 256);  // the keypad
  Apply(kSpecialKeys);
  Apply(kCommandKeys);
}

int32_t TranslateChar(int32_t key) {
  if (key < 0 || key >= kKeystrokeEntries) return 0;
  return Session.KeystrokeCommands[key];
}

void SetKeyCommand(int32_t key, int32_t command) {
  if (key < 0 || key >= kKeystrokeEntries) return;
  kc[key] = command;
}

void MassagePrefs(char languageCategory) {
  if (languageCategory == 'r') return;
  for (int32_t i = 32; i < 256; ++i) kc[i] = 0x0F00 + i;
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
