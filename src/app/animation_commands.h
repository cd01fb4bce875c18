// The animation commands of the Graphs menu that write files.
#pragma once

#include <cstdint>

// Save Animation (menu 178): kind 2 an animated GIF, 1 numbered PNG files, 3 an MNG animation.
void DoSaveAnimation(int32_t kind);
// Registers the commands above.
void RegisterAnimationCommands();
