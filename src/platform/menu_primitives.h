// The menu primitives over the menus' model: check marks, enabling, item titles, and ad-hoc
// items whose choice calls back into their owner (the window list, for example). Items are
// named by item code: menu id << 8 | item number.
#pragma once

#include <cstdint>

// Set when a whole menu was enabled or disabled, so that the main loop redraws the menu bar on
// its next idle turn.
extern uint8_t mMenuBarRepaint;

// Called after a menu's state changed (check mark, enabling, items added or removed), so that
// the host layer can mirror the change into its menu bars; null for none.
using oMenuChangedHook = void (*)(int16_t menu);
void oSetMenuChangedHook(oMenuChangedHook hook);

// The menu an item code's menu id stands for: the id itself.
int32_t mOwnerID(int32_t menu);
// Puts or removes the check mark of an item.
void oCheckMenu(int32_t code, uint8_t on);
// Enables or disables item code & 255 of menu code >> 8; a code without an item part names a
// whole menu by its id.
void oEnableMenu(int32_t code, uint8_t on);
// The item's title, NUL-terminated, into out (at least 256 bytes); empty for a missing item.
void oGetMenuTitle(int32_t code, char* out);
// Bit i set when item i is enabled, for items 1 to 31; bit 0 is the menu itself.
uint32_t GetMenuEnableFlags(int16_t menu);

using oAdHocCallback = void (*)(void* reference);
struct oAdHocItem {
  oAdHocItem* next;
  int32_t menu;
  int32_t item;
  oAdHocCallback callback;
  void* reference;
};

// Appends an item titled title (at most 255 characters, in the program's character set; an
// empty title shows as a space) to menu and registers callback with reference for it.
oAdHocItem* oNewMenuItem(int32_t menu, int32_t unused, const char* title, oAdHocCallback callback,
                         void* reference);
// Deletes the ad-hoc item registered with reference; the later ad-hoc items of its menu move up.
void oDeleteMenuItem(int32_t unused, void* reference);
// Puts or removes the check mark of the ad-hoc item registered with callback and reference.
void oSetCheckMenuItem(int32_t unused, oAdHocCallback callback, void* reference, uint8_t on);
// Runs the callback of the ad-hoc item (menu, item); false when that item is not one.
bool mDoAdHocMenu(int16_t menu, int16_t item);
// Forgets every ad-hoc record (their menu items stay); for tests and shutdown.
void oForgetAdHocItems();

// The last menu id of the menu bar's groups (191 once the bar is built) and the dialog of the
// start-up splash screen; both set by the menu-bar construction.
extern int16_t mLastMenuInBar;
extern int16_t mSplashDialogID;

// The menu title shown highlighted (0 none). While the program is in the background a request
// waits in mDeferredHiliteMenu (65535 none) until it comes to the front. The toolkit draws its
// own highlight, so this only keeps the state.
extern int16_t mHilitedMenu;
extern uint16_t mDeferredHiliteMenu;
// Whether the program is the front application; null counts as in front. Filled by the loop.
using oInFrontHook = bool (*)();
void oSetInFrontHook(oInFrontHook hook);
void mHiliteMenu(int16_t menu);

// oNewMenuItem with a UTF-8 title (converted to the program's character set).
oAdHocItem* oNewMenuItemUnicode(int32_t menu, int32_t unused, const char* utf8Title,
                                oAdHocCallback callback, void* reference);
