// Menu enabling, check marks and the Window menu, through the menu primitives.
#include "app/menu_state.h"

#include "app/menu_commands.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/menu_model.h"

namespace {

constexpr int32_t kNotebookMenus[] = {138, 174, 162};
constexpr int32_t kDocumentItems[] = {5, 7, 8, 9, 10, 13, 14};  // menu 129
constexpr int32_t kEditingItems[] = {1, 3, 4, 5, 7, 9, 17, 19};  // menu 130

void EnableItem(int32_t menu, int32_t item, bool on) {
  if (!oAppMenus().Item(static_cast<int16_t>(menu), item)) return;
  if (on)
    if (const oMenuEntry* e = oFindMenuEntry(static_cast<int16_t>(menu), static_cast<int16_t>(item));
        e && oEntryNotBuilt(*e))
      return;
  oEnableMenu(oItemCode(menu, item), on ? 1 : 0);
}

}  // namespace

void NBMenuEnable(uint8_t on, oAdHocCallback handler, void* view) {
  for (int32_t menu : kNotebookMenus)
    if (oAppMenus().Find(static_cast<int16_t>(menu))) oEnableMenu(menu, on);
  for (int32_t item : kDocumentItems) EnableItem(129, item, on != 0);
  for (int32_t item : kEditingItems) EnableItem(130, item, on != 0);
  if (view) oSetCheckMenuItem(0, handler, view, on);
}

void InstallMenuState() {
  oNotebookHooks& h = NotebookHooks();
  h.CheckItem = [](int32_t menu, int32_t item, bool checked) {
    if (oAppMenus().Item(static_cast<int16_t>(menu), item)) oCheckMenu(oItemCode(menu, item), checked ? 1 : 0);
  };
  h.EnableItem = EnableItem;
  // A window's item is checked while it is the front one (its activation checks it).
  h.WindowMenuAppend = [](const char* title, oPane* view) {
    if (oAdHocItem* r = oNewMenuItem(kWindowMenu, 0, title, WindowMenuItemHandler, view))
      if (oMenuItem* item = oAppMenus().Item(kWindowMenu, r->item)) item->checkItem = true;
    if (view == Session.ActiveNBView) oSetCheckMenuItem(0, WindowMenuItemHandler, view, 1);
  };
  h.WindowMenuDelete = [](oPane* view) { oDeleteMenuItem(0, view); };
  FileViewHooks().NBMenuEnable = [](uint8_t on) {
    NBMenuEnable(on, WindowMenuItemHandler, Session.ActiveNBView);
  };
  NBMenuEnable(0, nullptr, nullptr);
}
