// The value tables of the pop-up menus 192 to 260: every item of a pop-up menu carries a 32-bit
// value, so that callers store and compare values, never item numbers.
#pragma once

#include <cstdint>

class oMenuModel;

inline constexpr int32_t kFirstPopupMenu = 192;
inline constexpr int32_t kLastPopupMenu = 260;
// Rows without a value of their own: a separator, and an item that opens a submenu. Neither is
// ever matched by a value lookup. kPopupTableEnd ends each table.
inline constexpr int32_t kPopupSubmenuRow = INT32_MIN + 2;   // 0x80000002
inline constexpr int32_t kPopupSeparatorRow = INT32_MIN + 3; // 0x80000003
inline constexpr int32_t kPopupTableEnd = INT32_MIN + 4;     // 0x80000004

// The value table of a pop-up menu: word 0 is 0, word i the value of item i, ended by
// kPopupTableEnd. Null for any other menu id (the menu-bar menus have no table).
const int32_t* mMenuTable(int32_t menu);
// The number of rows (items) of a pop-up menu's table; 0 for a menu without a table.
int32_t oPopupItemCount(int32_t menu);
// The value of item code (menu << 8 | item). A menu without a table or an item past the table's
// end answers 0 and logs an assertion.
int32_t oPopupTableValue(int32_t code);
// The item code of the first item with that value, in the menu or, failing that, in the
// submenus its items open (then the code names the submenu); 0 when none. A menu without a
// value table answers 0 and logs an assertion.
int32_t oLookupPopupValue(const oMenuModel& menus, int32_t menu, int32_t value);
// The same over the application's menus.
int32_t oLookupPopupValue(int32_t menu, int32_t value);
