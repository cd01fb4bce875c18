// The services of the GTK backend around the loop: the running instance (a second launch hands
// its files to the first), the toolkit's keymap for key depiction, and the colour chooser.
#pragma once

#include "platform/launch.h"

// Registers this launch on the session bus. When another instance runs already, hands it the
// files (or a plain launch) and answers true: this process is done. Open requests from later
// launches and the desktop's quit action queue as launch requests; no program code runs in
// their handlers.
bool mRegisterInstance(const oLaunchOptions& options);
void mUnregisterInstance();
// The keymap reader of key depiction and the colour chooser, on the toolkit.
void oInstallGtkServices();
