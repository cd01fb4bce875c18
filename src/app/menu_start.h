// The menus' part of the program's start-up: the menu bar is built and shown once the menus are
// loaded, and the loop's menu choices and Ctrl keys reach the menu-command switch.
#pragma once

// What start-up runs once the menus' model is loaded: genInitRes, the items of what is not
// built shown disabled, and oShowMenuBarInHost.
void StartMenus();
// Makes the program's start-up run StartMenus and installs genMenu as the loop's switch.
void InstallMenuStart();
