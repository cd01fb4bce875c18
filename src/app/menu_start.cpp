// The menus' part of start-up.
#include "app/menu_start.h"

#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "platform/app_hooks.h"

void StartMenus() {
  genInitRes();
  // Runs before the bar is shown, so unbuilt items already appear disabled.
  oDisableNotBuiltItems();
  oShowMenuBarInHost();
}

void InstallMenuStart() {
  // Only stores the hooks; no menu work runs here.
  oApp().initMenus = StartMenus;
  oApp().genMenu = genMenu;
}
