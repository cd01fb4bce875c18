// What the menus show of the notebooks: the notebook menus enabled only while a document window
// is in front, the check marks of the preference switches and choices, and the Window menu's
// list of open notebooks with the front one checked.
#pragma once

#include <cstdint>

#include "platform/menu_primitives.h"

// Enables (on = 1) or disables the notebook menus 138, 174 and 162 and the notebook items of
// menus 129 and 130, then checks or unchecks the Window-menu item of handler and view (none
// when view is null). An item whose commands are all not built stays disabled.
void NBMenuEnable(uint8_t on, oAdHocCallback handler, void* view);
// Fills the notebook's menu hooks and disables the notebook menus (no document window yet).
void InstallMenuState();

struct Obj;
// A graph in the theory or a theory inside it (with undrawnOnly, one without its picture yet).
bool HasGraph(Obj** mainTheory, bool undrawnOnly);
