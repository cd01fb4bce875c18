// Graph animation: a variable that a graph's plots use is stepped through the range of the
// graph's animation children, one frame per speed interval of the 60-per-second tick clock. The
// frame's value is written into a definition row v = value inside the graph, so the plots, the
// limits and the notebook all see the value shown. Frames are computed the first time they are
// shown and kept as pixmaps, later passes only blit them; the newest computed frame alone may
// be reclaimed by the pixmap budget. Editing the range, the step or the frame count recomputes
// one of the other two so that the three stay consistent. One graph animates at a time.
#pragma once

#include <cstdint>

struct Obj;
struct DrawContext;
struct RangeLoop;
class Notebook;
class oPixMap;

inline constexpr int16_t kErrNoAnimationGraph = 13311;    // nothing to animate or save
inline constexpr int16_t kErrAnimationNoSpan = 13306;     // start and end are equal
inline constexpr int16_t kErrAnimationNoFrames = 13307;   // the step points away or is too large
inline constexpr int16_t kErrAnimationMemory = 13312;     // not every frame fits the pixmap budget
inline constexpr int16_t kErrAnimationSaveNoFrames = 13313;
// A variable the graph plots was selected to animate; a selected statement holds no other variable.
inline constexpr int16_t kErrAnimatePlottedVariable = 13461, kErrNoFreeParameter = 13462;
// The two lines shown while a new frame is computed, and while a reclaimed one is computed again.
inline constexpr int16_t kStrFrameComputing = 302, kStrFrameRecomputing = 304;
inline constexpr int32_t kBusyIcon = 14688;

// The Animate command: the selected graph, else the one animating, else the last animated,
// else the nearest; the parameter from the selection when one is selected.
void DoStartAnimation(DrawContext& dc);
// The Stop Animation command: switches the animation of the animating (else the nearest) graph
// off, removing its definition row; a beep when there is no graph.
void DoStopAnimation(DrawContext& dc);
// Starts the graph's animation; on an error nothing animates and the graph is drawn again.
void StartAnimating(DrawContext& dc, Obj** graph);
// The idle step while a graph of nb animates: shows the next frame when it is due.
bool KeepAnimating(DrawContext& dc, Notebook* nb);
// Ends the animation: the definition keeps the value of the frame shown; the frames stay.
void FinishAnimating(DrawContext& dc);
// Switches the graph's animation off (see DoStopAnimation); ends any animation.
void stopanimation(DrawContext& dc, Obj** graph);
// The graph changed so that its frames are stale.
void InvalidateAnimatedGraph(DrawContext& dc, Obj** graph);
// Keeps parameter, step and frame count consistent after changed (a part of one of them, or
// null for the parameter) was edited, or the end mode changed.
void FixAniParms(DrawContext& dc, Obj** graph, Obj** changed);
// Before the static drawing of a graph with its animation on: the plots are computed afresh with
// the value the definition row holds (nothing happens while the parameter is no variable).
void PrepAnimated1Draw(Obj** graph);

// Saving an animation: the graph to save is started and its frame count and speed given;
// false when there is none (13311), 13313 when it has no frame.
bool PrepareAnimationSave(int32_t* frames, double* framesPerSecond);
// Frame index computed when missing (as the graph shows it on screen); null when it cannot be.
const oPixMap* AnimationFrame(int32_t index);
// Ends the animation the save started.
void FinishAnimationSave();

// A press stopped the animating graph inside its frame: its next start request is dropped once.
void NoteClickStoppedAnimation(Obj** graph);

// The state, for tests and the notebook writer.
Obj** MostRecentAnimatingGraph();
const RangeLoop& AnimationLoop();
int32_t AnimationFrameSlots();
// Frames computed (not blitted) since start-up.
int32_t AnimationFramesComputed();
// The graph's parameter definition row: the assumption whose equation defines the variable on
// the left of the parameter child; null when there is none.
Obj** ParameterDefinitionRow(Obj** graph);
// Everything back to no animation, the frames freed (tests, closing).
void ResetAnimation(DrawContext& dc);

// Registers the commands and fills the motion table, the start hook and the press hook.
void InstallAnimation();
