// The menu bar: which menus are bar titles and which hang as submenus or pop up, the labels of
// key equivalents, and the icons of menu items, drawn by the native port when first asked for.
// The host layer mirrors the bar from here and from the menus' model.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct DrawContext;
struct oMenuItem;

// Builds the menu bar from the menus' model (loading it from the application's resources when
// it is empty): the bar titles in order, the submenus of each group, the pop-up menus, the
// items' icons; sets mLastMenuInBar (191) and mSplashDialogID (1046).
void genInitRes();
void genExitRes();

// The bar titles, in order (the application menu 128 first, the Help menu last), after
// genInitRes.
const std::vector<int16_t>& oMenuBarTitles();
// Menus registered as submenus or pop-up menus (in no title), in the order they were inserted.
const std::vector<int16_t>& oHierarchicalMenus();

// The text shown beside an item for its key equivalent ("Ctrl+R", "Shift+Ctrl+R", "Alt+A",
// "Return"), UTF-8; empty for none. Only a plain Command key (Ctrl) chooses the item; the
// others are hints of keys the notebook handles itself.
std::string oMenuKeyLabel(const oMenuItem& item);
// The item code (menu << 8 | item) of the enabled bar item whose plain Command key equivalent
// is c (case-insensitive), in the order of the bar; 0 for none.
int32_t oMenuForCommandKey(uint32_t c);

// Draws an icon of code on an S x S image (S 24 when large, else 16) and sets it on the item:
// glyph 0 draws picture 800 + (code - 0x3000) / 16; glyph 1 a character on the button face,
// a colour swatch (high byte 0x67) or a wildcard letter (0x55). A missing picture (or no
// wildcard font) leaves the item without an icon.
void mDrawThisMenuIcon(DrawContext& dc, int16_t menu, int16_t item, int32_t code, uint8_t glyph, uint8_t large);
// The item's icon (an RGB24 image owned by the menu bar), or null. Icons are drawn when first
// asked for (the host asks when the item's menu is first shown), none when the bar is built.
cairo_surface_t* oMenuIcon(int16_t menu, int16_t item);
// Whether the item has an icon, without drawing it.
bool oMenuHasIcon(int16_t menu, int16_t item);
// Forgets every icon and the bar (for tests).
void oResetMenuBar();

// Called when the bar was built, so that the host shows it in its windows; null for none.
using oMenuBarBuiltHook = void (*)();
void oSetMenuBarBuiltHook(oMenuBarBuiltHook hook);

// Shows the built bar in the host's document windows and mirrors every later change of the
// menus' model into it.
void oShowMenuBarInHost();
