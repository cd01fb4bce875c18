// The calls the event loop makes into the application above it (the menu-command switch, the
// splash window, the About dialog, the notebook layer's start, end, quit, open and print, and
// the random-seed snoops). The layers that own them fill these hooks at start-up; until then
// each has a recording stand-in: open and print raise 13134, quit closes every window and
// calls oQuit when all agreed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "typeset/color.h"
#include "typeset/zone.h"

// Filled at start-up by InstallProgram (app/program_start.cpp): initEngine and freeEngine by
// InstallEngineStart (app/engine_start.cpp), genMenu and initMenus by InstallMenuStart
// (app/menu_start.cpp), start, end, openFile, printFile, doQuit and writeRecoveryCopies by
// InstallDocumentHooks (app/document_hooks.cpp), initDialogs by InstallDialogStart and
// doAboutDialog by the dialog seams it installs (app/dialog_start.cpp). showSplash,
// disposeSplash, snoopMouse and snoopKeystrokes keep their stand-ins.
struct oAppHooks {
  std::function<void(int16_t menu, int16_t item)> genMenu;
  std::function<void()> showSplash;     // the splash window of template 1046
  std::function<void()> disposeSplash;
  std::function<void()> doAboutDialog;  // DoAboutDialog
  // The expression engine's tables and hooks, filled just before oStart and given back at
  // shutdown (after oEnd) or when start-up fails after them. Null: nothing to do (the loop's
  // own tests run without the engine).
  std::function<void()> initEngine;
  std::function<void()> freeEngine;
  // Builds the menu bar from the loaded menus and installs the menu-command switch; null: the
  // menus' model alone (the loop's own tests).
  std::function<void()> initMenus;
  // Fills the hooks that wait for a dialog (after the menus, before a script installs its
  // answers); null: none.
  std::function<void()> initDialogs;
  std::function<void()> start;          // oStart
  std::function<void()> end;            // oEnd
  std::function<void(int16_t emergency)> doQuit;  // oDoQuit
  // name null: the Open dialog; type is the file-type letter.
  std::function<void(const char* name, uint8_t type)> openFile;   // oOpenFile
  std::function<void(const char* name, uint8_t type)> printFile;  // oPrintFile
  std::function<void(oPoint where)> snoopMouse;                   // oSnoopMouse
  std::function<void(uint32_t character)> snoopKeystrokes;        // oSnoopKeystrokes
  // Writes a recovery copy of every notebook with unsaved changes (the program is about to end
  // on a signal).
  std::function<void()> writeRecoveryCopies;
  // Shows enabled only the items that can act on what is in front now (the selection, the
  // graphs, an animation); the loop calls it after every event and when idle.
  std::function<void()> adjustMenus;
};

oAppHooks& oApp();
// Every hook back to its stand-in.
void oResetAppHooks();

// The call log: a line for every call a stand-in received ("genMenu 129 2", "oOpenFile a"),
// read by the event scripts' expect-log.
std::vector<std::string>& oCallLog();
void oLogCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Calls through the hooks.
// Hands a chosen menu item to the menu-command switch the application installed (oApp().genMenu).
void oCallGenMenu(int16_t menu, int16_t item);
void oDoQuit(int16_t emergency);
void oOpenFile(const char* name, uint8_t type);
void oPrintFile(const char* name, uint8_t type);
void oStart();
void oEnd();
void oDoAboutDialog();
// The program menu (128): item 1 is About; the others do nothing.
void mDoAppleMenu(int16_t item);
