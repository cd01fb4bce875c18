// What a headless script compares before and after a menu item runs, besides what the host
// sees itself: each notebook's state as a menu item could change it, its scroll position and modes, and
// what animates.
#pragma once

// Fills the script runner's state probe.
void InstallScriptStateProbe();
