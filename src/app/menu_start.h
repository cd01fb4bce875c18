// The menus' part of the program's start-up: the menu bar is built and shown once the menus are
// loaded, the command functions that exist are registered, and the loop's menu choices and
// plain Ctrl keys reach the menu-command switch.
#pragma once

// What start-up runs once the menus' model is loaded: genInitRes, oShowMenuBarInHost and
// oRegisterAvailableMenuCommands.
void StartMenus();
// Makes the program's start-up run StartMenus and installs genMenu as the loop's switch.
void InstallMenuStart();
