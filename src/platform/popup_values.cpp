// The pop-up menus' value tables and the lookups over them.
#include "platform/popup_values.h"

#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "platform/menu_model.h"

namespace {

// menu 192
constexpr int32_t StyleChangeValTable[] = {0, 1, 0, kPopupSeparatorRow, 2, kPopupTableEnd};
// menu 193
constexpr int32_t ItalicStyleChangeValTable[] = {0, 1, 3, 4, 0, kPopupSeparatorRow, 2, kPopupTableEnd};
// menu 194
constexpr int32_t IJDepthValTable[] = {0, 0, 1, 2, kPopupTableEnd};
// menu 195
constexpr int32_t ODEAlgorithmValTable[] = {0, 0, 1, kPopupTableEnd};
// menu 196
constexpr int32_t ClassValTable[] = {0, 1, 2, 3, 4, 5, kPopupTableEnd};
// menu 197
constexpr int32_t ClassBValTable[] = {0, 1, 2, 5, 7, kPopupSeparatorRow, 4, kPopupSeparatorRow, 3, 9, 6, kPopupSeparatorRow, 8, kPopupTableEnd};
// menu 198
constexpr int32_t IndependenceValTable[] = {0, 1, 2, kPopupTableEnd};
// menu 199
constexpr int32_t RuleValTable[] = {0, 1, 2, 3, kPopupTableEnd};
// menu 200
constexpr int32_t PerspectiveValTable[] = {0, 1, 2, 3, 4, 5, 6, 7, kPopupTableEnd};
// menu 201
constexpr int32_t CroppingValTable[] = {0, 1, 2, 3, 4, 5, 6, 7, kPopupTableEnd};
// menu 202
constexpr int32_t AspectRatioValTable[] = {0, 1, 2, kPopupTableEnd};
// menu 203
constexpr int32_t OpticalValTable[] = {0, 1, 2, 3, 4, 5, 6, kPopupTableEnd};
// menu 204
constexpr int32_t MeshValTable[] = {0, 1, 2, kPopupTableEnd};
// menu 205
constexpr int32_t MeshBValTable[] = {0, 1, 2, kPopupSeparatorRow, 3, 4, 5, kPopupTableEnd};
// menu 206
constexpr int32_t ColorMappingValTable[] = {0, 1, 2, 3, kPopupSeparatorRow, 5, 6, kPopupTableEnd};
// menu 207
constexpr int32_t CustomMappingValTable[] = {0, 1, 2, 3, 4, 5, 6, 7, kPopupTableEnd};
// menu 208
constexpr int32_t DirectMappingsValTable[] = {0, 1, 2, 3, 4, 5, kPopupTableEnd};
// menu 209
constexpr int32_t SidesValTable[] = {0, 1, 2, kPopupTableEnd};
// menu 210
constexpr int32_t SidesBValTable[] = {0, 1, 2, kPopupSeparatorRow, 3, 4, 5, 6, 7, 8, kPopupTableEnd};
// menu 211
constexpr int32_t TagAlignmentValTable[] = {0, 11, 12, 13, kPopupSeparatorRow, 21, 22, 23, kPopupSeparatorRow, 31, 32, 33, kPopupTableEnd};
// menu 212
constexpr int32_t TagStemValTable[] = {0, 1, 0, kPopupTableEnd};
// menu 213
constexpr int32_t TagStemBValTable[] = {0, 1, 0, kPopupSeparatorRow, 2, kPopupTableEnd};
// menu 214
constexpr int32_t AnimationSpeedValTable[] = {0, 2, 4, 6, 10, 15, 30, 60, 120, kPopupTableEnd};
// menu 215
constexpr int32_t AnimationUpToValTable[] = {0, 0, 1, kPopupTableEnd};
// menu 216
constexpr int32_t LinestyleValTable[] = {0, 1, 2, 3, 4, 8, 9, kPopupTableEnd};
// menu 217
constexpr int32_t ContourSpacingValTable[] = {0, 1, 2, 3, 4, 5, 6, kPopupTableEnd};
// menu 218
constexpr int32_t ContourLabelsValTable[] = {0, 1, 2, kPopupTableEnd};
// menu 219
constexpr int32_t PlotResValTable[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kPopupTableEnd};
// menu 220
constexpr int32_t ArrowsValTable[] = {0, 1, 2, 3, 4, 5, 6, 0, kPopupTableEnd};
// menu 221
constexpr int32_t EndsValTable[] = {0, 1, 2, 3, 4, kPopupTableEnd};
// menu 222
constexpr int32_t MarkerTypeValTable[] = {0, 1, 2, 3, 4, 5, 6, kPopupSeparatorRow, 17, 21, kPopupTableEnd};
// menu 223
constexpr int32_t FieldArmsValTable[] = {0, 1, 2, kPopupSeparatorRow, 5, 6, kPopupTableEnd};
// menu 224
constexpr int32_t FieldHeadValTable[] = {0, 0, 1, kPopupTableEnd};
// menu 225
constexpr int32_t FieldDensityValTable[] = {0, 1, 2, 3, 4, 5, kPopupTableEnd};
// menu 226
constexpr int32_t FieldSizeValTable[] = {0, 5, 4, 3, 2, 1, 0, kPopupTableEnd};
// menu 227
constexpr int32_t ArrowSizeValTable[] = {0, 5, 4, 3, 2, 1, kPopupTableEnd};
// menu 228
constexpr int32_t ColorValTable[] = {0, 0xffffff, 0xaaaaaa, 0x555555, 0, kPopupSeparatorRow, 0xff0000, 0xff8000, 0xffff00, 0xff00, 0x5500, 0xffff, 255, 0x9900ff, 0xff00ff, kPopupSeparatorRow, 0xffaa55, 0x804000, 0x804080, kPopupSeparatorRow, -1, kPopupTableEnd};
// menu 229
constexpr int32_t BehaviorValTable[] = {0, 0, kPopupSeparatorRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupTableEnd};
// menu 230
constexpr int32_t ConstantsValTable[] = {0, 3, 1, 4, 2, 5, kPopupTableEnd};
// menu 231
constexpr int32_t NumericValTable[] = {0, 38, 36, 37, 160, kPopupSeparatorRow, 33, 34, 42, kPopupSeparatorRow, 161, 162, kPopupSeparatorRow, 169, 170, kPopupTableEnd};
// menu 232
constexpr int32_t CalculusValTable[] = {0, 32, 307, 291, kPopupSeparatorRow, 16, 6, kPopupSeparatorRow, 35, kPopupTableEnd};
// menu 233
constexpr int32_t TrigValTable[] = {0, 256, 257, 258, 260, 261, 262, kPopupSeparatorRow, 272, 273, 274, 276, 277, 278, kPopupTableEnd};
// menu 234
constexpr int32_t HyperbolicValTable[] = {0, 288, 289, 290, 292, 293, 294, kPopupSeparatorRow, 304, 305, 306, 308, 309, 310, kPopupTableEnd};
// menu 235
constexpr int32_t PolarValTable[] = {0, 128, 129, 130, 131, 132, 133, kPopupTableEnd};
// menu 236
constexpr int32_t BesselValTable[] = {0, 48, 49, 50, 51, 52, 53, kPopupTableEnd};
// menu 237
constexpr int32_t MatrixValTable[] = {0, 144, 146, 145, 171, kPopupTableEnd};
// menu 238
constexpr int32_t BoundsValTable[] = {0, 64, 65, 66, 67, 69, 68, 70, 71, 72, kPopupTableEnd};
// menu 239
constexpr int32_t EnterKeyDefValTable[] = {0, kCmdNewMathStatement, kCmdNewTextComment, kCmdNewRowOrField, kPopupTableEnd};
// menu 240
constexpr int32_t BlankPopValTable[] = {0, kCmdNewMathStatement, kCmdNewTextComment, kCmdNewRowOrField, kPopupTableEnd};
// menu 241
constexpr int32_t EmbedFontsPrefsValTable[] = {0, 0, kPopupSeparatorRow, 1, 2, kPopupTableEnd};
// menu 242
constexpr int32_t PSFontNameMethodValTable[] = {0, 0, kPopupSeparatorRow, 1, kPopupTableEnd};
// menu 243
constexpr int32_t NumIntMinValTable[] = {0, 0, 1, 2, 4, 6, 8, 10, 13, 16, kPopupTableEnd};
// menu 244
constexpr int32_t NumIntMaxValTable[] = {0, 10, 13, 16, 20, 23, 26, 29, 33, 36, 40, 43, kPopupTableEnd};
// menu 245
constexpr int32_t GraphSavingValTable[] = {0, 0, 1, 3, kPopupTableEnd};
// menu 246
constexpr int32_t CtxTextEdit3ValTable[] = {0, 301, 302, kPopupSeparatorRow, kPopupSubmenuRow, kPopupSeparatorRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupTableEnd};
// menu 247
constexpr int32_t CtxEdit2ValTable[] = {0, 304, 305, 306, 307, 308, 309, kPopupTableEnd};
// menu 248
constexpr int32_t CtxInsertBasic3ValTable[] = {0, 310, 311, 312, 313, 314, kPopupSeparatorRow, 315, 316, kPopupTableEnd};
// menu 249
constexpr int32_t CtxInsertCalculus3ValTable[] = {0, 318, 319, kPopupSeparatorRow, 320, 321, kPopupSeparatorRow, 322, 323, 324, kPopupSeparatorRow, 325, 326, kPopupSeparatorRow, 327, 328, kPopupTableEnd};
// menu 250
constexpr int32_t CtxInsertMatrix3ValTable[] = {0, 330, 331, kPopupSeparatorRow, 332, 333, 334, kPopupTableEnd};
// menu 251
constexpr int32_t CtxCompute3ValTable[] = {0, 336, 337, 338, 339, kPopupSeparatorRow, 340, 341, kPopupSeparatorRow, 342, 343, 344, kPopupTableEnd};
// menu 252
constexpr int32_t CtxPropValTable[] = {0, 0, kPopupSeparatorRow, 1, 2, 3, 4, 5, 6, kPopupSeparatorRow, 11, 12, 13, kPopupSeparatorRow, 14, 15, 32, 33, 34, kPopupTableEnd};
// menu 253
constexpr int32_t CtxNaryValTable[] = {0, 0, kPopupSeparatorRow, 1, 2, 3, 4, 5, 6, kPopupSeparatorRow, 11, 12, 13, kPopupSeparatorRow, 14, 15, 32, 33, 34, kPopupSeparatorRow, 35, kPopupTableEnd};
// menu 254
constexpr int32_t CtxCommentValTable[] = {0, 100, kPopupSeparatorRow, kPopupSubmenuRow, 201, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSeparatorRow, kPopupSubmenuRow, kPopupTableEnd};
// menu 255
constexpr int32_t CtxEditValTable[] = {0, 1, 2, 3, 4, 5, 6, kPopupTableEnd};
// menu 256
constexpr int32_t CtxCommentStyleValTable[] = {0, 203, kPopupSeparatorRow, 204, 205, 206, kPopupTableEnd};
// menu 257
constexpr int32_t CtxCommentColorValTable[] = {0, 102, 103, 104, 105, kPopupSeparatorRow, 106, 107, 108, 109, 110, 111, 112, 113, kPopupSeparatorRow, 114, 115, kPopupSeparatorRow, 116, kPopupTableEnd};
// menu 258
constexpr int32_t CtxMathInsertValTable[] = {0, 606, 607, kPopupSeparatorRow, kPopupSubmenuRow, kPopupSubmenuRow, kPopupSeparatorRow, 605, kPopupTableEnd};
// menu 259
constexpr int32_t CtxLimitValTable[] = {0, 608, 610, 611, kPopupTableEnd};
// menu 260
constexpr int32_t CtxIntegralValTable[] = {0, 602, 603, 604, 613, 614, kPopupTableEnd};

// Indexed by menu id minus kFirstPopupMenu, so the order must follow the ids without a gap: menu
// 228 is entry 36, ColorValTable. The array has 69 entries; leaving a table out would shift those
// after it to the wrong menus and leave a null pointer at the end, which mMenuTable would report
// as a menu without a table.
constexpr const int32_t* kValueTables[kLastPopupMenu - kFirstPopupMenu + 1] = {
    StyleChangeValTable, ItalicStyleChangeValTable, IJDepthValTable, ODEAlgorithmValTable,
    ClassValTable, ClassBValTable, IndependenceValTable, RuleValTable, PerspectiveValTable,
    CroppingValTable, AspectRatioValTable, OpticalValTable, MeshValTable, MeshBValTable,
    ColorMappingValTable, CustomMappingValTable, DirectMappingsValTable, SidesValTable,
    SidesBValTable, TagAlignmentValTable, TagStemValTable, TagStemBValTable, AnimationSpeedValTable,
    AnimationUpToValTable, LinestyleValTable, ContourSpacingValTable, ContourLabelsValTable,
    PlotResValTable, ArrowsValTable, EndsValTable, MarkerTypeValTable, FieldArmsValTable,
    FieldHeadValTable, FieldDensityValTable, FieldSizeValTable, ArrowSizeValTable, ColorValTable,
    BehaviorValTable, ConstantsValTable, NumericValTable, CalculusValTable, TrigValTable,
    HyperbolicValTable, PolarValTable, BesselValTable, MatrixValTable, BoundsValTable,
    EnterKeyDefValTable, BlankPopValTable, EmbedFontsPrefsValTable, PSFontNameMethodValTable,
    NumIntMinValTable, NumIntMaxValTable, GraphSavingValTable, CtxTextEdit3ValTable, CtxEdit2ValTable,
    CtxInsertBasic3ValTable, CtxInsertCalculus3ValTable, CtxInsertMatrix3ValTable, CtxCompute3ValTable,
    CtxPropValTable, CtxNaryValTable, CtxCommentValTable, CtxEditValTable, CtxCommentStyleValTable,
    CtxCommentColorValTable, CtxMathInsertValTable, CtxLimitValTable, CtxIntegralValTable,
};

// Submenus of pop-up menus nest two levels deep; the limit only stops a resource file whose
// submenus lead back to themselves.
constexpr int kMaxSubmenuDepth = 8;

// Searches depth first: the menu's own table, then each submenu in item order, so a value in the
// menu itself wins over the same value further down. In menu 192 the value 0 is found at item 2,
// giving code 192 * 256 + 2 = 49154. The tables supply the values, while the menu model supplies
// the links between menus.
int32_t lookup(const oMenuModel& menus, int32_t menu, int32_t value, int depth) {
  const int32_t* table = mMenuTable(menu);
  // Reached for a submenu without a table, which is passed over without a log entry; the outermost
  // menu has already been checked by oLookupPopupValue.
  if (!table) return 0;
  // The three marker values are never searched for, since a separator's marker would otherwise
  // match a row: item 3 in menu 192. The scan starts at word 1 because word 0 is a filler 0 that
  // would turn a search for 0 into item 0. The first of several equal values wins.
  if (value != kPopupSeparatorRow && value != kPopupSubmenuRow && value != kPopupTableEnd)
    for (int32_t item = 1; table[item] != kPopupTableEnd; ++item)
      if (table[item] == value) return oItemCode(menu, item);
  // Tested after the table scan, so a match at depth 8 still counts; only going deeper is refused.
  // The outermost menu is depth 0, which allows nine menus on one path. Without the limit,
  // submenus that lead back to themselves would recurse until the stack ran out.
  if (depth >= kMaxSubmenuDepth) {
    _oAssertionFailure(__FILE__, __LINE__, "oLookupPopupValue: submenus nested too deeply");
    return 0;
  }
  // The table marks a submenu row only with kPopupSubmenuRow and does not say which menu it opens,
  // so the link comes from the model. The narrowing cast loses nothing: a menu that has a table
  // has an id from 192 to 260.
  const oMenu* m = menus.Find(static_cast<int16_t>(menu));
  // A menu missing from the model can still match through its own table above; only its submenus
  // are out of reach.
  if (!m) return 0;
  for (const oMenuItem& item : m->items) {
    // A submenu id of 0 marks an item that opens nothing.
    if (item.submenu == 0) continue;
    // The code that comes back names the submenu, not this menu, so oPopupTableValue later reads
    // the value from the submenu's table.
    int32_t code = lookup(menus, item.submenu, value, depth + 1);
    // Zero can stand for not found because items count from 1 and menus from 192, so the smallest
    // real code is 192 * 256 + 1 = 49153.
    if (code != 0) return code;
  }
  return 0;
}

}  // namespace

// The pointer refers to constant data that lasts as long as the program, so callers may keep it
// and must not free it.
const int32_t* mMenuTable(int32_t menu) {
  // This range check is what keeps the index below within 0 to 68.
  if (menu < kFirstPopupMenu || menu > kLastPopupMenu) return nullptr;
  return kValueTables[menu - kFirstPopupMenu];
}

// Counts rows up to the end marker, leaving out word 0. Separators and submenu rows count as
// items, because item numbers are positions in the table: menu 192 has 4 items, the third being a
// separator.
int32_t oPopupItemCount(int32_t menu) {
  const int32_t* table = mMenuTable(menu);
  if (!table) return 0;
  int32_t n = 0;
  while (table[n + 1] != kPopupTableEnd) ++n;
  // The loop stops with word n + 1 holding the end marker, so n is also the highest valid item
  // number.
  return n;
}

// Splits the code and reads the table: 49156 is menu 192, item 4, whose value is 2. An answer of 0
// is not proof of a bad code, since 0 is a real value in several tables, such as item 2 of menu
// 192.
int32_t oPopupTableValue(int32_t code) {
  // The low eight bits hold the item and the rest the menu, so an item number cannot exceed 255.
  int32_t menu = code >> 8;
  int32_t item = code & 255;
  // Item 0 is refused because word 0 is a filler, not a value. The upper bound keeps the read
  // below inside the table. Code 0, meaning no item, gives menu 0 and is refused by the first
  // test.
  if (!mMenuTable(menu) || item < 1 || item > oPopupItemCount(menu)) {
    _oAssertionFailure(__FILE__, __LINE__, "oPopupTableValue: no such pop-up item");
    return 0;
  }
  // A separator or submenu row passes the checks and answers its marker, not 0: code 49155 gives
  // kPopupSeparatorRow.
  return mMenuTable(menu)[item];
}

// Only an outermost menu without a table is logged here. A value that is simply absent answers 0
// quietly, so callers that need it must test for 0, as oInitPopup does.
int32_t oLookupPopupValue(const oMenuModel& menus, int32_t menu, int32_t value) {
  if (!mMenuTable(menu)) {
    _oAssertionFailure(__FILE__, __LINE__, "oLookupPopupValue: no such pop-up menu");
    return 0;
  }
  // Depth counts from 0 at the menu the caller named.
  return lookup(menus, menu, value, 0);
}

int32_t oLookupPopupValue(int32_t menu, int32_t value) {
  // Submenu links are read from the application's menus at the time of the call; the value tables
  // are the same for every model.
  return oLookupPopupValue(oAppMenus(), menu, value);
}
