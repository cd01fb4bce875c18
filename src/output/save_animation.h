// Saving an animated graph: every frame of the graph written as an animated GIF, a numbered
// sequence of PNG files or an MNG animation, into the file a save chooser names. Files are
// written by safe save, so a cancel or an error leaves none.
#pragma once

#include <cstdint>
#include <functional>

class oPixMap;

inline constexpr int16_t kErrNoAnimatedGraph = 13311;
inline constexpr int16_t kErrNoAnimationFrames = 13313;

// Kinds of saved animations, as the menu items send them.
inline constexpr int32_t kSaveAsImageSequence = 1;
inline constexpr int32_t kSaveAsAnimatedImage = 2;
inline constexpr int32_t kSaveAsMovie = 3;

struct oAnimationFrames {
  int32_t count = 0;              // frames to save
  double framesPerSecond = 0;     // playing speed
};

// The animation seam: what the save step needs of the graphs. The graphs' animation fills it
// at start-up; until then it stays empty (the not-built list names it) and there is no graph to
// save.
struct oAnimationSeam {
  // Finds the graph to save (the animating one, else the last animated, else the nearest with
  // its animation on) and starts it; false when there is none.
  std::function<bool(oAnimationFrames& frames)> prepare;
  // Frame index (0-based) drawn; the seam keeps the pixmap.
  std::function<const oPixMap*(int32_t index)> frame;
  // Ends the animation prepare started; runs after every successful prepare.
  std::function<void()> finish;
};
oAnimationSeam& AnimationSeam();

// Saves the graph's animation as kind (kSaveAs...): 13311 when there is no graph, 13313 when it
// has no frame; nothing is written when the chooser is cancelled.
void SaveAnimation(int32_t kind);
