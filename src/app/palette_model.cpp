// The palette designs, the info tables of button codes, and the grid geometry: which cells make
// one button, where it lies, which button a point hits.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "app/palette.h"
#include "core/assertion_log.h"
#include "core/command_codes.h"

namespace {

// A design written as text: rows separated by '/', cells by blanks, codes in hexadecimal;
// "C*k" repeats C over k cells, "A-B" runs from A to B. With repeat > 1 each written row
// stands for that many grid rows (a pop-up's row of three-cell buttons).
struct DesignText {
  // The grid has rows x columns cells, and repeat times the number of written rows should give
  // rows: 4 written rows with repeat 3 fill a pop-up of 12. selRow and selCol name the pop-up cell
  // that is laid over the button that opened it; QualifyLocation refuses that cell. The window
  // designs pass -1 for both, which no cell matches.
  int32_t rows, columns, selRow, selCol, repeat;
  const char* text;
};

// Designs 1 and 3 (14 x 21) and 2 and 4 (8 x 21), a row each.
constexpr const char* kDesign1 =
    "6900*9 6901*7 6902*5/"
    "7400 7402 740B 7408 740A 740D 7410 7403 7449 4202 4203 680F 4001 480C 4004 6804 6806 6800 6801 6803 6802/"
    "7400 7402 740B 7408 740A 740D 7410 7403 7449 4202 4203 680F 4001 480C 4004 6804 6806 6800 6801 6803 6802/"
    "7400 7402 740B 7408 740A 740D 7410 7403 7449 4202 4203 680F 4001 480C 4004 6804 6806 6800 6801 6803 6802/"
    "7401 7407 7406 7409 740E 740F 7447 7448 7461 6810 6811 6812 4608 700C 4801 7520 6808 6809 680A 680B 680C/"
    "7401 7407 7406 7409 740E 740F 7447 7448 7461 6810 6811 6812 4608 700C 4801 7520 6808 6809 680A 680B 680C/"
    "7401 7407 7406 7409 740E 740F 7447 7448 7461 6810 6811 6812 4608 700C 4801 7520 6904*5/"
    "6903*9 680D 680E 4806 4805 4808 4810 6807 6303 6300 6301 6304 6306/"
    "7004 7001 7002 7006 7007 7009 700D 7003 7005 680D 680E 4806 4805 4808 4810 6807 6303 6300 6301 6304 6306/"
    "7004 7001 7002 7006 7007 7009 700D 7003 7005 680D 680E 4806 4805 4808 4810 6807 6303 6300 6301 6304 6306/"
    "7004 7001 7002 7006 7007 7009 700D 7003 7005 6643 6645 7505 6644 0 7507 6805 6905*5/"
    "6208 6209 7502 750D 700E 7010 700A 700B 700F 6643 6645 7505 6644 0 7507 6805 6111 6113 6114 6115 6116/"
    "6208 6209 7502 750D 700E 7010 700A 700B 700F 6643 6645 7505 6644 0 7507 6805 6111 6113 6114 6115 6116/"
    "6208 6209 7502 750D 700E 7010 700A 700B 700F 4900 4902 4904 4906 4908 490A 5330 6111 6113 6114 6115 6116";
// Equal codes in neighbouring cells form one button, so a code stands in three consecutive lines
// to make a button three cells high, while a 69xx heading takes a single line. The lines add up as
// 1 + 3 + 1 + 3 = 8 rows, and each must come to 21 cells, as 9 + 7 + 5 does in the first.
constexpr const char* kDesign2 =
    "6900*9 6901*7 6902*5/"
    "7400 7401 6824 6825 6826 6827 6828 6829 682A 6817 682F 682B 682C 6820 682E 682D 6819 6813 6814 6816 6815/"
    "7400 7401 6824 6825 6826 6827 6828 6829 682A 6817 682F 682B 682C 6820 682E 682D 6819 6813 6814 6816 6815/"
    "7400 7401 6824 6825 6826 6827 6828 6829 682A 6817 682F 682B 682C 6820 682E 682D 6819 6813 6814 6816 6815/"
    "6903*9 6906*7 6905*5/"
    "7004 7001 7002 7006 7007 7009 700D 700E 6830 7502 750D 6208 6209 0 7507 6832 6833 6111 6114 6115 6831/"
    "7004 7001 7002 7006 7007 7009 700D 700E 6830 7502 750D 6208 6209 0 7507 6832 6833 6111 6114 6115 6831/"
    "7004 7001 7002 7006 7007 7009 700D 700E 6830 7502 750D 6208 6209 0 7507 6832 6833 6111 6114 6115 6831";

struct PopupText {
  // The slot in the pop-up lists, which is also the low byte of the 0x68xx code that opens it:
  // button 0x680F opens index 0x0F. It must be below kPopupListLength, because StaticSets stores
  // by it without a check.
  int32_t index;
  DesignText design;
};
// The pop-up designs; the name-class placeholders 8 to 12 are filled with their own code.
constexpr PopupText kPopups[] = {
    {0x00, {12, 6, 0, 2, 3, "1261 1262 127A 1263 1264 1265/1266 1267 1268 126A 126B 126C/126D 126E 1270 1271 1272 1273/1274 1275 1277 1278 1279 127A"}},
    {0x01, {9, 4, 0, 1, 3, "1247 1257 1244 124C/1250 124A 1251 1253/12A1 1257 1258 1259"}},
    {0x02, {9, 8, 0, 7, 3, "5325 5322 12A6 1225 12E1 12F1 12D1 12A5/0 5323 12C3 12D8 5321 12B0 12A2 12A5/0 0 1223 0 12C0 12C1 12C2 12D0"}},
    {0x03, {12, 7, 0, 6, 3, "5561-5566 5578/5567-556D/556E-5574/5575-557A 0"}},
    {0x04, {9, 4, 0, 1, 3, "4721 6A03 473D 4803/472B 480D 472A 472F/473C 473E 4804 4802"}},
    {0x05, {12, 4, 9, 3, 3, "5244 5243 5242 5241/5234 5233 5232 5231/5224 5223 5222 5221/5214 5213 5212 6A02"}},
    {0x18, {12, 4, 9, 3, 3, "5244 5243 5242 5241/5234 5233 5232 5231/5224 5223 5222 5221/5214 5213 5212 6A02"}},
    {0x06, {12, 7, 0, 4, 3, "0 0F61 0F62 0F63 0F78 0F64 0F65/0F66-0F6C/0F6D-0F73/0F74-0F7A"}},
    {0x07, {9, 10, 3, 4, 3, "6400*6 67F5 6764 6783 67E3/6000 600B 6001 6007 6A01 6203 67FC 671C 671F 6703/6003 6004 6005 6006 67FF 67B6 6749 6700 67E0 67EC"}},
    {0x1A, {9, 10, 3, 4, 3, "6400*6 67F5 6764 6783 67E3/6000 600B 6001 6007 6A01 6203 67FC 671C 671F 6703/6003 6004 6005 6006 67FF 67B6 6749 6700 67E0 67EC"}},
    {0x08, {2, 2, 2, 1, 1, "6808*2/6808*2"}},
    {0x09, {2, 2, 2, 1, 1, "6809*2/6809*2"}},
    {0x0A, {2, 2, 2, 1, 1, "680A*2/680A*2"}},
    {0x0B, {2, 2, 2, 1, 1, "680B*2/680B*2"}},
    {0x0C, {2, 2, 2, 1, 1, "680C*2/680C*2"}},
    {0x0D, {3, 3, 0, 1, 3, "480B 6A04 480A"}},
    {0x20, {3, 3, 0, 1, 3, "480B 6A04 480A"}},
    {0x0E, {3, 4, 0, 1, 3, "480E 6A05 4812 4811"}},
    {0x21, {3, 4, 0, 1, 3, "480E 6A05 4812 4811"}},
    {0x0F, {3, 3, 0, 1, 3, "4304 6A06 4303"}},
    {0x22, {3, 3, 0, 1, 3, "4304 6A06 4303"}},
    {0x10, {3, 3, 0, 1, 3, "4814 6A07 4809"}},
    {0x23, {3, 3, 0, 1, 3, "4814 6A07 4809"}},
    {0x11, {3, 3, 0, 1, 3, "4600 6A1C 4816"}},
    {0x12, {3, 3, 0, 1, 3, "4800 6A1D 4815"}},
    {0x13, {6, 12, 0, 9, 3, "1261 1262 1263 1264 1265 1266 1267 1268 126A 127A 126B 126C/126D 126E 1270 1271 1272 1273 1274 1275 1277 1278 1279 127A"}},
    {0x14, {6, 6, 0, 4, 3, "1247 1244 124C 1250 1257 124A/1251 1253 12A1 1257 1258 1259"}},
    {0x15, {6, 12, 0, 10, 3, "5325 5322 12A6 1225 12E1 12F1 12D1 0 5323 12C3 12A5 12D8/5321 12B0 12A2 12A5 0 5323 12C3 12D8 5321 12B0 12A2 12A5"}},
    {0x16, {6, 14, 0, 13, 3, "5561-556D 5578/556E-557A 0"}},
    {0x17, {6, 6, 0, 2, 3, "472B 480D 6A03 472A 472F 4721/473D 4803 473C 473E 4804 4802"}},
    {0x19, {6, 14, 0, 10, 3, "0 0F61-0F69 0F78 0F6A 0F6B 0F6C/0F6D-0F7A"}},
    {0x24, {6, 3, 0, 1, 3, "740A 6A16 7402/7402 7403 7408"}},
    {0x25, {6, 3, 0, 1, 3, "7402 6A17 7410/740E 740B 740F"}},
    {0x26, {6, 3, 0, 1, 3, "740D 6A19 7410/7407 7406 0"}},
    {0x27, {6, 3, 0, 1, 3, "7407 7406 7409/740E 740F 7401"}},
    {0x28, {6, 3, 0, 1, 3, "7447*2 7448/7449 7461 0"}},
    {0x29, {6, 4, 0, 1, 3, "7441*2 7442 7443/7444 7445 7446 0"}},
    {0x2A, {6, 4, 0, 1, 3, "4202*2 4203 4001/4304 4303 480C 4004"}},
    {0x2B, {6, 3, 0, 1, 3, "7520 6A05 4801/4812 480E 4811"}},
    {0x2C, {6, 4, 0, 1, 3, "4809*2 4814 700C/480E 4812 4811 0"}},
    {0x2D, {6, 8, 0, 7, 3, "5224 5223 5222 5221 5214 5213 5212 6A02/5244 5243 5242 5241 5234 5233 5232 5231"}},
    {0x2E, {6, 5, 0, 2, 3, "4600 4816 6A1C 4800 4815/4809 4814 700C 4801 4608"}},
    {0x2F, {6, 3, 0, 1, 3, "4805*2 4806/4808 4004 0"}},
    {0x30, {6, 4, 3, 1, 3, "7003 7005 7010 700F/7010 6A1E 700A 700B"}},
    {0x31, {6, 4, 3, 3, 3, "6303 6300 6301 6304/6306 6113 6116 6A20"}},
    {0x34, {6, 4, 3, 3, 3, "6303 6300 6301 6304/6306 6113 6116 6A20"}},
    {0x32, {6, 3, 3, 1, 3, "6643 6645 7505/6644 6A21 0"}},
    {0x33, {6, 15, 3, 10, 3, "6400*6 6764 6783 67E3 67FC 671C 671F 6703 67E0 67EC/6000 600B 6001 6003 6004 6005 6006 6007 6203 67F5 6A01 67FF 67B6 6749 6700"}},
};

// The cells of one written row.
std::vector<uint32_t> rowCells(std::string_view row) {
  // Expands the tokens from left to right into one code per cell. "5561-5566 5578" gives seven
  // cells, the six codes 0x5561 to 0x5566 and then 0x5578; "6808*2" gives two cells with the same
  // code. An empty or blank row gives no cells.
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < row.size()) {
    while (i < row.size() && row[i] == ' ') ++i;
    if (i >= row.size()) break;
    size_t end = row.find(' ', i);
    if (end == std::string_view::npos) end = row.size();
    const std::string token(row.substr(i, end - i));
    char* rest = nullptr;
    // strtoul stops at the first character that is not a hexadecimal digit and leaves rest there,
    // so the character under rest tells which of the three forms the token has.
    const uint32_t code = static_cast<uint32_t>(std::strtoul(token.c_str(), &rest, 16));
    if (*rest == '*') {
      // The count is read as decimal although the code before it is hexadecimal, so "*10" would
      // mean ten cells. A count of zero adds nothing.
      for (int32_t k = std::atoi(rest + 1); k > 0; --k) out.push_back(code);
    } else if (*rest == '-') {
      // Both ends of the run belong to it, and a run whose end lies below its start adds no cells.
      const uint32_t last = static_cast<uint32_t>(std::strtoul(rest + 1, nullptr, 16));
      for (uint32_t c = code; c <= last; ++c) out.push_back(c);
    } else {
      out.push_back(code);
    }
    // end stands on the blank after the token or at the end of the row; the skip at the head of
    // the loop steps over the blank.
    i = end;
  }
  return out;
}

// Fills a new grid from the text. Only command codes are set here; the pictures depend on the
// palette size in use and are given later to the working copies by InitPalette.
PaletteDesign buildDesign(const DesignText& t) {
  PaletteDesign d = NewPaletteDesign(t.rows, t.columns);
  d->selRow = t.selRow;
  d->selCol = t.selCol;
  std::string_view text = t.text;
  int32_t r = 0;
  // The text normally runs out at the break below. The test for empty text ends the loop after a
  // trailing slash, and r == 0 lets an empty text through for one pass, which writes no cells.
  while (!text.empty() || r == 0) {
    const size_t slash = text.find('/');
    const std::string_view row = text.substr(0, slash);
    const std::vector<uint32_t> cells = rowCells(row);
    // r runs on across the written rows while k counts the copies of this one. With repeat 3 the
    // second written row lands in grid rows 3, 4 and 5. Rows or cells beyond the grid are dropped,
    // and a short row leaves the rest of its cells as NewPaletteDesign made them.
    for (int32_t k = 0; k < t.repeat && r < t.rows; ++k, ++r)
      for (int32_t c = 0; c < t.columns && c < static_cast<int32_t>(cells.size()); ++c)
        d->at(r, c).command = cells[static_cast<size_t>(c)];
    // This has to come before the step past the slash: npos + 1 wraps to 0, so the substr below
    // would give the same text again and the loop would not end.
    if (slash == std::string_view::npos) break;
    text = text.substr(slash + 1);
  }
  return d;
}

// The master designs, built once and then only read or copied. Both pop-up lists come from the
// same text, since the two sizes differ in pictures and cell size and not in codes. Slots without
// a text, such as designs[0] and pop-up 0x1B, stay null, so the accessors can return null for an
// index that is in range.
struct StaticSets {
  PaletteDesign designs[5];
  PaletteDesign popups[kPopupListLength];
  PaletteDesign popups48[kPopupListLength];
  StaticSets() {
    designs[1] = buildDesign({14, 21, -1, -1, 1, kDesign1});
    designs[3] = buildDesign({14, 21, -1, -1, 1, kDesign1});
    designs[2] = buildDesign({8, 21, -1, -1, 1, kDesign2});
    designs[4] = buildDesign({8, 21, -1, -1, 1, kDesign2});
    for (const PopupText& p : kPopups) {
      popups[p.index] = buildDesign(p.design);
      popups48[p.index] = buildDesign(p.design);
    }
  }
};
// Built on the first call and kept until the program ends, so the raw pointers that
// StaticPaletteDesign and StaticPopupDesign hand out stay valid.
StaticSets& statics() {
  static StaticSets s;
  return s;
}

// ---- info tables ----
struct CommandInfo {
  // icon is the picture for palettes 1 and 2, icon48 the one for 3 and 4; 0 means there is none at
  // that size. An empty name makes PaletteCommandName answer null, and a help of 0 makes
  // PaletteHelpNumber answer 111.
  uint32_t command, icon, icon48;
  int32_t help;
  const char* name;
};
// This table is asked first. A code with a row here gets its picture and help from that row alone,
// even where a field is 0, and neither the composite table nor the cursor rules are tried for it.
constexpr CommandInfo kPaletteCommandInfo[] = {
    {kCmdNewMathStatement, 0, 0, 0, "NewMath"}, {kCmdNewTextComment, 0, 0, 0, "NewText"}, {kCmdFlipRulerMode, 0x38C0, 0x32C0, 0, "Ruler Mode"},
    {kCmdSelectIn, 0x36D0, 0, 119, "Select In"}, {kCmdSelectOut, 0x36F0, 0, 120, "Select Out"}, {kCmdSelectFirst, 0x3700, 0, 122, "Select First"},
    {kCmdSelectNext, 0x36E0, 0, 123, "Select Next"}, {kCmdSelectAllWithin, 0x36C0, 0, 121, "Select All"}, {kCmdUndo, 0x3670, 0x3210, 124, "Undo"},
    {kCmdCut, 0x3680, 0, 125, "Cut"}, {kCmdCopy, 0x3690, 0, 126, "Copy"}, {kCmdPaste, 0x36A0, 0, 127, "Paste"},
    {kCmdClear, 0x36B0, 0, 128, "Clear"}, {kCmdSimplify, 0x4C20, 0x4520, 463, "Simplify"},
    {kCmdExpand, 0x4C30, 0, 464, "MiniExpand"}, {kCmdExpandFully, 0x4C40, 0, 465, "Expand"}, {kCmdCollect, 0x4C50, 0, 466, "Collect"},
    {kCmdFactor, 0x4C60, 0, 467, "Factor"}, {kCmdCalculate, 0x4C00, 0, 468, "Calculate"}, {kCmdUnCalculate, 0x4C10, 0, 469, "UnCalculate"},
    {kCmdIsolate, 0x4C70, 0, 470, "Isolate"}, {kCmdMoveOver, 0x4C80, 0, 471, "MoveOver"}, {kCmdSubstitute, 0x4CA0, 0, 472, "Substitute"},
    {kCmdTransform, 0x40A0, 0, 473, "Transform"}, {kCmdApply, 0x4C90, 0, 474, "Apply"}, {kCmdIntegrateByParts, 0x4CD0, 0, 475, "Int/Parts"},
    {kCmdCommute, 0x4CB0, 0, 476, "Commute"}, {kCmdTaylor, 0x4CE0, 0, 477, "Taylor"}, {kCmdToggleAutoSimplify, 0, 0, 524, "AutoSimplify"},
    {kCmdToggleAutoCasing, 0, 0, 525, "AutoCasing"}, {kCmdNewTable, 0x4140, 0, 481, "Tabulate"}, {0x7400, 0x3C30, 0, 482, "Curve"},
    {0x7401, 0x4010, 0, 483, "Surface"}, {0x7402, 0x4DB0, 0, 484, "Scatter"}, {0x7403, 0x4E10, 0, 486, "Contour"},
    {0x740B, 0x4DC0, 0, 487, "Vector"}, {0x7408, 0x4DD0, 0, 488, "Parametric"}, {0x740A, 0x4DE0, 0, 489, "Implicit"},
    {0x740D, 0x4DF0, 0, 490, "Polar"}, {0x7410, 0x4E00, 0, 485, "ScatterPolar"}, {0x740E, 0x4050, 0, 491, "Scatter3D"},
    {0x740F, 0x4060, 0, 492, "Vector3D"}, {0x7407, 0x4020, 0, 519, "Cylindrical"}, {0x7406, 0x4030, 0, 520, "Spherical"},
    {0x7409, 0x4040, 0, 521, "SpaceCurve"}, {0x7447, 0x4070, 0, 493, "AddAxis"}, {0x7448, 0x4080, 0, 494, "AddGrid"},
    {0x7449, 0x4E20, 0, 495, "AddTitle"}, {kCmdAnimate, 0x4090, 0, 522, "Animate"}, {kCmdGetInfo, 0x4D10, 0, 513, "GetInfo"},
    {kCmdNewIndependentVariable, 0x3AE0, 0, 514, "Independent!"}, {kCmdNewVariable, 0x3AB0, 0, 515, "NewVariable"},
    {kCmdNewCase, 0x3B10, 0, 516, "CaseTheory"}, {kCmdNewRule, 0x3B40, 0, 517, "NewRule"}, {kCmdMakeDefinition, 0, 0, 518, "HotDot"},
    {kCmdClarify, 0x4CC0, 0, 480, "Clarify"}, {0x6A01, 0, 0, 0, ""}, {0x6A02, 0, 0, 0, ""}, {0x6A03, 0, 0, 526, ""},
    {kCmdFactorialOperator, 0x4B90, 0, 527, "Factorial"}, {kCmdEqualsOperator, 0x4BA0, 0, 528, "Equal"}, {kCmdNotEqual, 0x4BB0, 0, 529, "Not Equal"},
    {kCmdAddOperator, 0x4B40, 0, 530, "Add"}, {kCmdSubtract, 0x4B50, 0, 531, "Subtract"}, {kCmdMultiplyOperator, 0x4B60, 0, 532, "Multiply"},
    {kCmdDivideOperator, 0x4B70, 0, 533, "Divide"}, {kCmdLessOperator, 0x4BC0, 0, 534, "Less Than"}, {kCmdGreaterOperator, 0x4BD0, 0, 535, "Greater Than"},
    {kCmdLessOrEqual, 0x4BE0, 0, 536, "Less/Equals"}, {kCmdGreaterOrEqual, 0x4BF0, 0, 537, "Greater/Equals"},
    {kCmdNegate, 0x4150, 0, 538, "Negate"}, {kCmdPiecewise, 0x4B80, 0, 497, "Piecewise"}, {0x6A04, 0, 0, 539, ""},
    {kCmdSum, 0x4B10, 0, 540, "Sum"}, {kCmdProduct, 0x4B20, 0, 541, "Product"}, {0x6A06, 0, 0, 542, ""},
    {kCmdSquareRoot, 0x34F0, 0, 543, "Square Root"}, {kCmdRoot, 0x3500, 0, 544, "Root"}, {0x6A05, 0, 0, 545, ""},
    {kCmdLimit, 0x4270, 0, 546, "Limit"}, {kCmdLimitFromBelow, 0x4290, 0, 547, "Limit -"}, {kCmdLimitFromAbove, 0x4280, 0, 548, "Limit +"},
    {0x6A07, 0, 0, 549, ""}, {kCmdPartialDerivative, 0x4190, 0, 550, "Partial"}, {kCmdDerivative, 0x4180, 0, 551, "Derivative"},
    {0x6A1D, 0, 0, 555, ""}, {kCmdIntegral, 0x4AE0, 0x43E0, 556, "Integral"}, {kCmdIntegralSign, 0, 0, 557, "Integral"},
    {0x6A1C, 0, 0, 558, ""}, {kCmdDefiniteIntegral, 0, 0, 559, "Integral"}, {kCmdIntegralWithLimits, 0, 0, 560, "Integral"},
    {kCmdDotProduct, 0x4160, 0, 552, "Dot Product"}, {kCmdCrossProduct, 0x4170, 0, 553, "Cross Product"},
    {kCmdTranspose, 0x41A0, 0, 554, "Transpose"}, {kCmdParentheses, 0x3480, 0, 561, "Parentheses"},
    {kCmdAbsoluteValue, 0x34A0, 0, 562, "Absolute Value"}, {kCmdPower, 0x34C0, 0, 563, "Power"}, {kCmdSubscript, 0x34D0, 0, 564, "Subscript"},
    {0x6A16, 0, 0, 571, ""}, {0x6A17, 0, 0, 572, ""}, {0x6A19, 0, 0, 573, ""}, {0x6A1A, 0, 0, 574, ""},
    {0x6A1B, 0, 0, 575, ""}, {0x7441, 0x4310, 0, 577, "Add Curve"}, {0x7442, 0x4320, 0, 578, "Add Surface"},
    {0x7443, 0x4330, 0, 579, "Add Contour"}, {0x7444, 0x4340, 0, 580, "Add Implicit"},
    {0x7445, 0x4350, 0, 581, "Add Scatter"}, {0x7446, 0x4360, 0, 582, "Add Field"}, {0x6A1E, 0, 0, 583, ""},
    {0x6A20, 0, 0, 590, ""}, {0x6A21, 0, 0, 591, ""},
};

struct CompositeInfo {
  uint32_t command, icon, icon48;
};
// The composite table: only rows with pictures of their own are listed (the new-matrix codes
// are worked out); 0x4800 is here too, but the command table's row comes first.
constexpr CompositeInfo kPaletteCompositeInfo[] = {
    {kCmdIntegral, 0x4AE0, 0x43E0}, {kCmdEvaluateAt, 0x3520, 0},
    {0x6808, 0x41C0, 0x48D0}, {0x6809, 0x41D0, 0x48E0}, {0x680A, 0x41E0, 0x48F0},
    {0x680B, 0x41F0, 0x4900}, {0x680C, 0x4200, 0x4910},
};

// A rule fits when code & mask equals value. Rules are tried in order and the first fit wins, so
// single codes must stand before the family that contains them: 0x5563 fits mask 0xFFF8 and gives
// 508, while 0x556A falls through to the 0xFF00 rule and gives 509. A mask of 0 ends the table.
struct CursorRule {
  uint32_t mask, value;
  int32_t message;
};
// Help of codes the command table does not hold; palettes 2 and 4 differ in a few pop-ups.
constexpr CursorRule kPalCursorRules1[] = {
    {0xFFFF, 0x0000, 118}, {0xE000, 0x0000, 111}, {0xFFFF, 0x6000, 113}, {0xFF00, 0x6000, 112},
    {0xFF00, 0x6700, 115}, {0xFF00, 0x5200, 116}, {0xFFFF, 0x5568, 508}, {0xFFF8, 0x5560, 508},
    {0xFFFF, 0x556F, 510}, {0xFFFE, 0x5570, 510}, {0xFFF0, 0x5570, 511}, {0xFF00, 0x5500, 509},
    {0xFFFF, kCmdEvaluateAt, 496}, {0xFFFF, kCmdPiecewise, 497}, {0xFFFF, kCmdRange, 498}, {0x7000, 0x4000, 507},
    {0xFFFF, kCmdFontSizeStyle, 114}, {0xFF00, 0x5600, 512}, {0xFFFF, 0x6800, 503}, {0xFFFF, 0x6801, 504},
    {0xFFFF, 0x6802, 505}, {0xFFFF, 0x6803, 506}, {0xFFFF, 0x6805, 500}, {0xFFFF, 0x6806, 570},
    {0xFFFF, 0x6808, 565}, {0xFFFF, 0x6809, 566}, {0xFFFF, 0x680A, 567}, {0xFFFF, 0x680B, 568},
    {0xFFFF, 0x680C, 569}, {0xFFFF, 0x6807, 499}, {0xFFFF, 0x680D, 539}, {0xFFFF, 0x680E, 545},
    {0xFFFF, 0x680F, 542}, {0xFFFF, 0x6810, 549}, {0xFFFF, 0x6811, 555}, {0xFFFF, 0x6812, 558},
    {0xFFFF, 0x6817, 584}, {0xFFFF, 0x6818, 585}, {0xFFFF, 0x6819, 586}, {0xFFFF, 0x681A, 587},
    {0xFFFF, 0x681B, 588}, {0xFFFF, 0x681C, 589}, {0xFFFF, 0x681D, 583}, {0xFFFF, 0x681E, 590},
    {0xFFFF, 0x681F, 591}, {0xFFFF, 0x6820, 499}, {0xFF00, 0x6800, 117}, {0, 0, 0},
};
// Used for palettes 2 and 4. The same code can open something else there: the rules give 0x6811
// help 571 here but 555 in the first table, and 0x6804 has its own 501 here, where the first table
// lets it fall to the 117 of the 0x68xx family.
constexpr CursorRule kPalCursorRules2[] = {
    {0xFFFF, 0x0000, 118}, {0xE000, 0x0000, 111}, {0xFFFF, 0x6000, 113}, {0xFF00, 0x6000, 112},
    {0xFF00, 0x6700, 115}, {0xFF00, 0x5200, 116}, {0xFFFF, 0x5568, 508}, {0xFFF8, 0x5560, 508},
    {0xFFFF, 0x556F, 510}, {0xFFFE, 0x5570, 510}, {0xFFF0, 0x5570, 511}, {0xFF00, 0x5500, 509},
    {0xFFFF, kCmdEvaluateAt, 496}, {0xFFFF, kCmdPiecewise, 497}, {0xFFFF, kCmdRange, 498}, {0x7000, 0x4000, 507},
    {0xFFFF, kCmdFontSizeStyle, 114}, {0xFF00, 0x5600, 512}, {0xFFFF, 0x6800, 503}, {0xFFFF, 0x6801, 504},
    {0xFFFF, 0x6802, 505}, {0xFFFF, 0x6803, 506}, {0xFFFF, 0x6804, 501}, {0xFFFF, 0x6805, 500},
    {0xFFFF, 0x6806, 570}, {0xFFFF, 0x6808, 565}, {0xFFFF, 0x6809, 566}, {0xFFFF, 0x680A, 567},
    {0xFFFF, 0x680B, 568}, {0xFFFF, 0x680C, 569}, {0xFFFF, 0x6807, 499}, {0xFFFF, 0x680D, 539},
    {0xFFFF, 0x680E, 545}, {0xFFFF, 0x680F, 542}, {0xFFFF, 0x6810, 549}, {0xFFFF, 0x6813, 573},
    {0xFFFF, 0x6814, 574}, {0xFFFF, 0x6815, 575}, {0xFFFF, 0x6816, 576}, {0xFFFF, 0x6811, 571},
    {0xFFFF, 0x6812, 572}, {0xFFFF, 0x6817, 584}, {0xFFFF, 0x6818, 585}, {0xFFFF, 0x6819, 586},
    {0xFFFF, 0x681A, 587}, {0xFFFF, 0x681B, 588}, {0xFFFF, 0x681C, 589}, {0xFFFF, 0x681D, 583},
    {0xFFFF, 0x681E, 590}, {0xFFFF, 0x681F, 591}, {0xFFFF, 0x6820, 499}, {0xFF00, 0x6800, 117},
    {0, 0, 0},
};

// Entries by command code, made once: every button of the palette and of each pop-up is looked
// up each time the palette is shown. The first entry of a code is the one found, as a search of
// the table in order would find it.
template <typename Info, size_t N>
const Info* findInfo(const Info (&table)[N], uint32_t code) {
  // There is one index for each pair of row type and table length, not for each table. The two
  // tables searched this way differ in row type; two tables of the same type and length would
  // share the index of whichever was searched first.
  static const std::unordered_map<uint32_t, const Info*> index = [&table] {
    std::unordered_map<uint32_t, const Info*> byCode;
    // emplace leaves an existing key alone, which is what keeps the earlier row; assigning through
    // the key would keep the last one. The stored pointers need a table that lives as long as the
    // index, as the constant tables do.
    for (const Info& r : table) byCode.emplace(r.command, &r);
    return byCode;
  }();
  // Uses find because the index is constant and a lookup must not add an entry for an unknown
  // code; the caller gets null for such a code.
  const auto found = index.find(code);
  return found == index.end() ? nullptr : found->second;
}

const CommandInfo* commandInfo(uint32_t code) { return findInfo(kPaletteCommandInfo, code); }

}  // namespace

// The one state that the geometry here, the layout of the names and the window all read and write,
// made on first use. What one of them sets, such as clickdesign or the button spacing, changes the
// results of the others at once.
PaletteState& Palette() {
  static PaletteState s;
  return s;
}

// Palettes 3 and 4 have the cells of 1 and 2 in larger buttons. The answer picks the pictures, the
// pop-up list and the button mode, so CurrentPalNum must be set before any of these is prepared.
bool BigPalette() { return Palette().CurrentPalNum == 3 || Palette().CurrentPalNum == 4; }

// Answers null for 0, the number that stands for a hidden palette, and for anything outside 1 to
// 4.
const paldes* StaticPaletteDesign(int32_t n) {
  return n >= 1 && n <= 4 ? statics().designs[n].get() : nullptr;
}

// Null comes back for an index outside the list and also for one inside it that has no design
// text.
const paldes* StaticPopupDesign(int32_t index, bool big) {
  if (index < 0 || index >= kPopupListLength) return nullptr;
  return (big ? statics().popups48 : statics().popups)[index].get();
}

// Prefers the working copy for the current size, which carries pictures and, for the name classes,
// the laid-out names. The static design, without pictures, serves until a copy exists. The pointer
// belongs to the list and becomes invalid when its slot is replaced, so fetch it after any new
// layout.
const paldes* PalettePopup(int32_t index) {
  if (index < 0 || index >= kPopupListLength) return nullptr;
  PaletteState& s = Palette();
  const PaletteDesign& copy = (BigPalette() ? s.popups48 : s.popups)[index];
  return copy ? copy.get() : StaticPopupDesign(index, BigPalette());
}

PaletteDesign NewPaletteDesign(int32_t rows, int32_t columns) {
  auto d = std::make_unique<paldes>();
  d->rows = rows;
  d->columns = columns;
  // The product is taken in 32 bits before the cast, so both sizes must be non-negative and small
  // enough for it to fit.
  d->cells.resize(static_cast<size_t>(rows * columns));
  return d;
}

// Makes an independent grid, which may differ in size from the original. Cells in both grids are
// copied with their pictures; cells only in the new one stay as made.
PaletteDesign CopyPalette(const paldes& design, int32_t rows, int32_t columns) {
  PaletteDesign d = NewPaletteDesign(rows, columns);
  d->selRow = design.selRow;
  d->selCol = design.selCol;
  for (int32_t r = 0; r < design.rows; ++r)
    for (int32_t c = 0; c < design.columns; ++c) {
      const PaletteButton& b = design.at(r, c);
      // An empty cell that falls outside the new grid is dropped without a word; one that holds a
      // command is reported, since its button would vanish from the palette.
      if (r < rows && c < columns)
        d->at(r, c) = b;
      else if (b.command != 0)
        _oAssertionFailure(__FILE__, __LINE__, "CopyPalette Looses Button");
    }
  return d;
}

// Looks for a picture in three steps: the command table, the rule for the matrix codes, the
// composite table. BigPalette decides the size, so the result is right only for the palette
// current at the call.
void SetDefaultIcon(PaletteButton* b) {
  // Cleared first, so that an empty cell or a code found nowhere ends with no picture instead of
  // an old one.
  b->icon = 0;
  if (b->command == 0) return;
  const bool big = BigPalette();
  // A row found here settles the matter even when its picture is 0: 0x7400 gets 0x3C30 in the
  // small palette and none in the big one.
  if (const CommandInfo* r = commandInfo(b->command)) {
    b->icon = big ? r->icon48 : r->icon;
    return;
  }
  // New-matrix codes 0x52rc: the pictures run by columns, then rows, from 2 x 1 to 4 x 4.
  const uint32_t rows = (b->command >> 4) & 0xF, cols = b->command & 0xF;
  // The 1 x 1 code 0x5211 is left out because the sequence starts at 2 x 1; the formula would put
  // it one step before the first picture.
  if ((b->command & 0xFF00) == 0x5200 && rows >= 1 && rows <= 4 && cols >= 1 && cols <= 4 &&
      rows * cols > 1) {
    // For 0x5221, 2 rows by 1 column, the offset is 0 * 4 + 2 - 2 = 0 and the picture 0x3540. For
    // 0x5212 it is 1 * 4 + 1 - 2 = 3, giving 0x3570, and for 0x5244 it is 14, giving 0x3620.
    b->icon = big ? 0 : 0x3540 + 0x10 * ((cols - 1) * 4 + rows - 2);
    return;
  }
  if (const CompositeInfo* r = findInfo(kPaletteCompositeInfo, b->command)) b->icon = big ? r->icon48 : r->icon;
}

// Every cell gets its picture, so all cells of a button carry the same one. Pictures already set
// are overwritten.
void InitPalette(paldes* design) {
  for (PaletteButton& b : design->cells) SetDefaultIcon(&b);
}

// mode is an index from 0 to 4 and is not checked. A cell is three times as wide as high, so the
// usual button, one cell wide and three high, comes out square: 24 x 24 in mode 0 and 48 x 48 in
// mode 4. CalcPaletteMetrics must run afterwards to carry the sizes into the spacing.
void SetPaletteButtonMode(int32_t mode) {
  static constexpr int32_t cell[5][2] = {{24, 8}, {27, 9}, {30, 10}, {36, 12}, {48, 16}};
  PaletteState& s = Palette();
  s.PaletteButtonMode = mode;
  s.ButtonIconPixWidth = cell[mode][0];
  s.ButtonIconPixHeight = cell[mode][1];
  // Modes 1 to 3 leave the bevel as the last mode set it.
  if (mode == 0) s.ButtonBevelAmount = 1;
  if (mode == 4) s.ButtonBevelAmount = 2;
}

// Derives border, spacing and window size from the button mode. The top left corner of the zone is
// kept and the other one recomputed: palette 1 in mode 0 becomes 21 * 24 = 504 wide and 14 * 8 =
// 112 high. Without a design the zone is left as it is.
void CalcPaletteMetrics() {
  PaletteState& s = Palette();
  s.ButtonBeveling = s.ButtonBorder = s.ButtonBevelAmount;
  s.ButtonIconWidth = s.ButtonXSpacing = s.ButtonIconPixWidth;
  s.ButtonIconHeight = s.ButtonYSpacing = s.ButtonIconPixHeight;
  if (s.ThePaletteDesign) {
    s.ThePaletteZone.right = s.ThePaletteZone.left + s.ThePaletteDesign->columns * s.ButtonXSpacing;
    s.ThePaletteZone.bottom = s.ThePaletteZone.top + s.ThePaletteDesign->rows * s.ButtonYSpacing;
  }
}

// Finds the button that holds cell (r, c). It first follows the equal codes along the row and the
// column of that cell, then cuts the run into units of the size usual for the code, counted from
// the start of the run. Only that one row and column are looked at, so the cells of a button must
// form a rectangle.
void PaletteButtonExtent(const paldes& d, int32_t r, int32_t c, int32_t* top, int32_t* rows,
                         int32_t* left, int32_t* columns) {
  const uint32_t k = d.at(r, c).command;
  int32_t l0 = c;
  while (l0 > 0 && d.at(r, l0 - 1).command == k) --l0;
  int32_t r0 = c;
  // An empty cell is followed only to the left and upwards, so its extent ends at the cell itself.
  if (k != 0)
    while (r0 < d.columns - 1 && d.at(r, r0 + 1).command == k) ++r0;
  int32_t t0 = r;
  while (t0 > 0 && d.at(t0 - 1, c).command == k) --t0;
  int32_t b0 = r;
  if (k != 0)
    while (b0 < d.rows - 1 && d.at(b0 + 1, c).command == k) ++b0;
  const uint32_t family = k & 0xFF00;
  // A unit is three cells high and one wide unless the code belongs to a family below. Hence the
  // two cells of "4202*2" are two buttons, while "6900*9" is one heading nine cells wide.
  int32_t vunit = 3, hunit = 1;
  if (k == kCmdExponentE || family == 0x4900 || family == 0x6900) vunit = 1;
  // The name buttons are two rows high, as LayOutNamePopups writes them.
  if (family == 0x5600) vunit = 2;
  // 99 is wider than any grid here, so a run of these codes is never cut and is as wide as its
  // cells.
  if (family == 0x5600 || family == kCmdFontSizeStyle || family == 0x6900) hunit = 99;
  // Steps to the unit that contains r. In pop-up 0x02 the last column holds 0x12A5 in rows 0 to 5;
  // for r = 4, t goes from 0 to 3, and the button is rows 3 to 5, not all six. A run shorter than
  // its unit is cut at its end: 0x6808 in palette 1 fills rows 4 and 5 only and is two rows high.
  int32_t t = t0;
  while (t <= r - vunit) t += vunit;
  int32_t l = l0;
  while (l <= c - hunit) l += hunit;
  *top = t;
  *rows = std::min(b0, t + vunit - 1) - t + 1;
  *left = l;
  *columns = std::min(r0, l + hunit - 1) - l + 1;
}

// Gives the button's rectangle measured from the corner of the grid, without the offset of a
// pop-up. The result is true when (r, c) is not the top left cell of its button.
bool PaletteSensitiveZone(const paldes& d, int32_t r, int32_t c, oZone* z) {
  const PaletteState& s = Palette();
  int32_t top, rows, left, columns;
  PaletteButtonExtent(d, r, c, &top, &rows, &left, &columns);
  z->left = left * s.ButtonXSpacing;
  z->right = z->left + columns * s.ButtonIconWidth;
  z->top = top * s.ButtonYSpacing;
  z->bottom = z->top + rows * s.ButtonIconHeight;
  return !(top == r && left == c);
}

// Turns a point of the pane into a button. The return value says whether it can be pressed;
// *qualified says only that the point lies on a cell with a zone and a code, so help can be shown
// for empty cells and headings too. While *qualified is false, zone and code are not written. The
// spacing must have been set, since it is divided by.
int32_t QualifyLocation(oPoint p, const paldes& d, oZone* zone, bool* qualified, int32_t* row,
                        int32_t* column, uint32_t* code) {
  const PaletteState& s = Palette();
  *qualified = false;
  // A pop-up is known by its address, so the caller must have stored the design in clickdesign and
  // popupbounds before asking about it.
  const bool popup = s.clickdesign == &d;
  if (popup) {
    p.h -= s.popupbounds.left;
    p.v -= s.popupbounds.top;
  }
  // Tested before the division, which rounds towards zero: a point just outside, at -1, would
  // otherwise count as row or column 0.
  if (p.h < 0 || p.v < 0) return 0;
  // With cells of 24 x 8 the point (50, 20) is row 2, column 2. In palette 1 that is code 0x740B,
  // whose button covers 48 to 72 across and 8 to 32 down.
  const int32_t r = p.v / s.ButtonYSpacing, c = p.h / s.ButtonXSpacing;
  if (r >= d.rows || c >= d.columns) return 0;
  *row = r;
  *column = c;
  // Only this one cell is refused, and it stays unqualified as well, so it gets no help.
  if (r == d.selRow && c == d.selCol) return 0;
  PaletteSensitiveZone(d, r, c, zone);
  // Brings the zone back to the coordinates the point came in.
  if (popup) oOffsetZone(zone, s.popupbounds.left, s.popupbounds.top);
  *qualified = true;
  *code = d.at(r, c).command;
  if (*code == 0 || (*code & 0xFF00) == 0x6900) return 0;
  // The even codes 0x4900 to 0x490A are buttons with two halves. The half under the point replaces
  // the code, and the zone shrinks to that half, so only it is highlighted.
  if ((*code & 0xFF00) == 0x4900 && (*code & 1) == 0 && (*code & 0xFF) <= 0x0A) {
    // For 0x4904 n is 2, and the halves give 0x0F34 on the left and 0x0F35 on the right. 0x490A
    // does not follow the sequence and has its two codes written out.
    const uint32_t n = (*code & 0xFF) / 2;
    const int32_t half = s.ButtonXSpacing / 2;
    if (p.h - c * s.ButtonXSpacing < half) {
      zone->right -= half;
      *code = *code == 0x490A ? 0x12A5 : 0x0F30 + 2 * n;
    } else {
      zone->left += half;
      *code = *code == 0x490A ? 0x0F2E : 0x0F31 + 2 * n;
    }
  }
  return 1;
}

const char* PaletteCommandName(uint32_t code) {
  const CommandInfo* r = commandInfo(code);
  // A row whose name is empty counts as having no name, so callers need to test only for null.
  return r && r->name[0] ? r->name : nullptr;
}

// The command table decides first; only codes without a row there go through the rules of the
// palette. 0 means that no help exists, and the caller then shows no tip.
int32_t PaletteHelpNumber(uint32_t code, int32_t palNum) {
  if (const CommandInfo* r = commandInfo(code)) return r->help ? r->help : 111;
  const CursorRule* rules = (palNum == 2 || palNum == 4) ? kPalCursorRules2 : kPalCursorRules1;
  for (const CursorRule* r = rules; r->mask; ++r)
    if ((code & r->mask) == r->value) return r->message;
  return 0;
}
