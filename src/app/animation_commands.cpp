// The animation commands of the Graphs menu that write files: the file half of Save Animation.
// The graph, its frames and their speed come through the animation seam of the save step, which
// the graphs' animation fills here.
#include "app/animation_commands.h"

#include "graphs/animation.h"
#include "notebook/command_registry.h"
#include "output/graph_export.h"
#include "output/save_animation.h"

void DoSaveAnimation(int32_t kind) { SaveAnimation(kind); }

void RegisterAnimationCommands() {
  RegisterCommand("DoSaveAnimation", [](CommandContext& ctx) {
    const int32_t kind = ctx.code();
    DoSaveAnimation(kind);
    return 0;
  });
  // The graphs' frames, unless frames of a stand-in were put in place before start-up (the
  // writers' tests choose their frames' pixels and failures that way).
  oAnimationSeam& seam = AnimationSeam();
  if (!seam.prepare) {
    seam.prepare = [](oAnimationFrames& frames) {
      return PrepareAnimationSave(&frames.count, &frames.framesPerSecond);
    };
    seam.frame = AnimationFrame;
    seam.finish = FinishAnimationSave;
  }
  InstallGraphExport();
}
