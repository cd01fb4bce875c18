// The animation commands of the Graphs menu that write files: the file half of Save Animation.
// The graph, its frames and their speed come through the animation seam of the save step.
#include "app/animation_commands.h"

#include "notebook/command_registry.h"
#include "output/save_animation.h"

void DoSaveAnimation(int32_t kind) { SaveAnimation(kind); }

void RegisterAnimationCommands() {
  RegisterCommand("DoSaveAnimation", [](int32_t kind) {
    DoSaveAnimation(kind);
    return 0;
  });
}
