// Menu primitives over the menus' model.
#include "platform/menu_primitives.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/memory.h"
#include "platform/menu_model.h"

// Changes the application's menu model and calls changedHook after an item or menu is altered.
// itemOf splits an item code into menu id and item number and reports a missing item. An ad-hoc
// item exists twice, as an ordinary item in the model and as a record in AdHocList, and both must
// agree on its number for mDoAdHocMenu to run the right callback. oNewMenuItem and oDeleteMenuItem
// keep the two in step.
uint8_t mMenuBarRepaint = 0;
int16_t mLastMenuInBar = 0;
int16_t mSplashDialogID = 0;
int16_t mHilitedMenu = 0;
uint16_t mDeferredHiliteMenu = 65535;

namespace {

oMenuChangedHook changedHook = nullptr;
oAdHocItem* AdHocList = nullptr;
oInFrontHook inFrontHook = nullptr;

void changed(int32_t menu) {
  if (changedHook) changedHook(static_cast<int16_t>(menu));
}

oMenuItem* itemOf(int32_t code, const char* operation) {
  // Code 33027 is 129 << 8 | 3, so it names item 3 of menu 129.
  oMenuItem* item = oAppMenus().Item(static_cast<int16_t>(mOwnerID(code >> 8)), code & 255);
  if (!item) _oAssertionFailure(__FILE__, __LINE__, operation);
  return item;
}

}  // namespace

void oSetMenuChangedHook(oMenuChangedHook hook) { changedHook = hook; }

int32_t mOwnerID(int32_t menu) { return menu; }

void oCheckMenu(int32_t code, uint8_t on) {
  // The whole menu id is taken from the code: masking it to 8 bits would send the marks of the
  // context menus 256 to 260 to menus 0 to 4.
  if (oMenuItem* item = itemOf(code, "oCheckMenu")) {
    item->checked = on != 0;
    changed(code >> 8);
  }
}

void oEnableMenu(int32_t code, uint8_t on) {
  // Code 129 has no bits in 0xFF00 and means the whole menu, while 33027 means its item 3.
  if (code & 0xFF00) {
    if (oMenuItem* item = itemOf(code, "oEnableMenu")) {
      item->enabled = on != 0;
      changed(code >> 8);
    }
    return;
  }
  oMenu* menu = oAppMenus().Find(static_cast<int16_t>(code));
  if (!menu) {
    _oAssertionFailure(__FILE__, __LINE__, "oEnableMenu");
    return;
  }
  menu->enabled = on != 0;
  mMenuBarRepaint = 1;
  changed(code);
}

void oGetMenuTitle(int32_t code, char* out) {
  out[0] = 0;
  if (const oMenuItem* item = itemOf(code, "oGetMenuTitle")) {
    size_t n = item->text.size() < 255 ? item->text.size() : 255;
    std::memcpy(out, item->text.data(), n);
    out[n] = 0;
  }
}

uint32_t GetMenuEnableFlags(int16_t id) {
  const oMenu* menu = oAppMenus().Find(id);
  if (!menu) return 0;
  uint32_t flags = menu->enabled ? 1u : 0u;
  // Stops at item 31, the last bit of the word. An enabled menu with items 1 and 3 enabled and 2
  // disabled gives 1 + 2 + 8 = 11.
  for (size_t i = 1; i <= menu->items.size() && i < 32; ++i)
    if (menu->items[i - 1].enabled) flags |= 1u << i;
  return flags;
}

oAdHocItem* oNewMenuItem(int32_t menuID, int32_t, const char* title, oAdHocCallback callback,
                         void* reference) {
  oMenu* menu = oAppMenus().Find(static_cast<int16_t>(menuID));
  if (!menu) {
    _oAssertionFailure(__FILE__, __LINE__, "oNewMenuItem");
    return nullptr;
  }
  oMenuItem item;
  item.text = title && *title ? std::string(title, strnlen(title, 255)) : std::string(" ");
  auto* record = static_cast<oAdHocItem*>(oAllocMem(sizeof(oAdHocItem)));
  // Appended before the record is filled in, so that the new size is the item's number. The append
  // may move the items, so older oMenuItem pointers into this menu do not survive it.
  menu->items.push_back(item);
  *record = {AdHocList, menuID, static_cast<int32_t>(menu->items.size()), callback, reference};
  AdHocList = record;
  changed(menuID);
  return record;
}

void oDeleteMenuItem(int32_t, void* reference) {
  // Pointing at the link rather than the record lets the head be unlinked like any other.
  oAdHocItem** link = &AdHocList;
  while (*link && (*link)->reference != reference) link = &(*link)->next;
  oAdHocItem* record = *link;
  if (!record) {
    _oAssertionFailure(__FILE__, __LINE__, "oDeleteMenuItem");
    return;
  }
  // Deleting item 5 turns records for items 6 and 7 of the same menu into 5 and 6, matching the
  // shift that the erase causes.
  for (oAdHocItem* r = AdHocList; r; r = r->next)
    if (r != record && r->menu == record->menu && r->item > record->item) --r->item;
  oMenu* menu = oAppMenus().Find(static_cast<int16_t>(record->menu));
  if (menu && record->item >= 1 && record->item <= static_cast<int32_t>(menu->items.size()))
    menu->items.erase(menu->items.begin() + (record->item - 1));
  *link = record->next;
  changed(record->menu);
  // Freed last, because the lines above still read its menu and item.
  _oDisposeMem(record);
}

void oSetCheckMenuItem(int32_t, oAdHocCallback callback, void* reference, uint8_t on) {
  for (oAdHocItem* r = AdHocList; r; r = r->next)
    if (r->callback == callback && r->reference == reference) {
      oCheckMenu(oItemCode(r->menu, r->item), on);
      return;
    }
}

bool mDoAdHocMenu(int16_t menu, int16_t item) {
  for (oAdHocItem* r = AdHocList; r; r = r->next)
    if (r->menu == menu && r->item == item) {
      // The record is not read after the call, so a callback may delete its own item.
      if (r->callback) r->callback(r->reference);
      return true;
    }
  return false;
}

void oForgetAdHocItems() {
  while (AdHocList) {
    // Read before the record that holds it is freed.
    oAdHocItem* next = AdHocList->next;
    _oDisposeMem(AdHocList);
    AdHocList = next;
  }
}

void oSetInFrontHook(oInFrontHook hook) { inFrontHook = hook; }

void mHiliteMenu(int16_t menu) {
  if (inFrontHook && !inFrontHook()) {
    // mHilitedMenu keeps its old value while the request waits.
    mDeferredHiliteMenu = static_cast<uint16_t>(menu);
    return;
  }
  mHilitedMenu = menu;
}

oAdHocItem* oNewMenuItemUnicode(int32_t menu, int32_t unused, const char* utf8Title,
                                oAdHocCallback callback, void* reference) {
  // Characters outside the program's set become '?', so the item still shows its title.
  std::string title;
  // A null title stays empty, and oNewMenuItem turns that into a space.
  if (utf8Title) oUtf8ToMacRoman(utf8Title, title);
  return oNewMenuItem(menu, unused, title.c_str(), callback, reference);
}
