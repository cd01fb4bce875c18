// Graph drawing and idle imaging: a graph statement is drawn from its cached image; without one
// its frame shows a working message and the graph waits in its notebook's imaging queue, and the
// notebook's idle work images one queued graph per turn into the pixmap cache. Errors while a
// graph is computed are shown inside its frame. Also the invalidation of graphs after edits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct Obj;
struct DrawContext;
class Notebook;

inline constexpr int16_t kStrGraphWorking = 298, kStrGraphError = 299, kStrGraphWaiting = 300,
                         kStrGraphAnimWaiting = 301;
// A plot kind or a 3-D graph whose drawing is not built shows 13134 inside its frame.
inline constexpr int16_t kErrUnimplemented13134 = 13134;

// The statement's size: the frame, and below it the animation sentence (animation on) and the
// range sentences and plot rows (details shown).
void SizeGraph(DrawContext& dc, Obj** graph);
// The cached image or the frame with its message, then what is shown below the frame.
void DrawGraph(DrawContext& dc, Obj** graph);
// The graph's plots drawn on the current draw port, for a picture or an export of the graph
// (limits already set): no progress bar, nothing queued; 0 or the error that stopped the drawing.
int16_t DoTheGraphics(DrawContext& dc, Obj** graph);
// The height of the animation sentence's block below the frame; 0 without animation.
int32_t GetAnimBounds(DrawContext& dc, Obj** graph);
// The whole image and the frame on the current draw port, errors shown inside the frame.
void DrawGraphNFrame(DrawContext& dc, Obj** graph);
void DrawGraphImage(DrawContext& dc, Obj** graph);
void DrawGraphFrame(DrawContext& dc, Obj** graph);
void gDrawError(DrawContext& dc, int16_t code);
// The text gDrawError shows: string 299 followed by the error's own text.
std::string GraphErrorText(int16_t code);
// Images a graph into the cache and has every view of its notebook show it.
void ImageOneGraph(DrawContext& dc, Obj** graph);
// The notebook's idle slot: images the graph at the head of its queue; true when it worked.
bool bggraphs(Notebook* nb);
// Drops a graph's picture (force: image it at the next draw even with automatic imaging off).
void DeDrawGraph(DrawContext& dc, Obj** graph, uint8_t force);
// DeDrawGraph, then empties the contingencies and invalidates every plot cache.
void DeQualifyGraph(DrawContext& dc, Obj** graph, uint8_t force);
void DeQualifyGraphTheory(Obj** theory);
// DeQualifyGraph on every graph of tree, on the context of the views of its notebook nb.
void DeQualifyAllGraphs(Notebook* nb, Obj** tree);
void DeDrawAllGraphs(Notebook* nb);
// Queues every graph of the main theory whose picture is missing (the Redraw All Graphs command).
void DoReDrawAll(DrawContext& dc);
// Ends the animation and the rotation, on the context of the views of the animating graph.
void StopMovingGraphs();
// Removes a graph from every queue (the graph goes away).
void ForgetQueuedGraph(Obj** graph);
// Set while a graph is drawn into its image.
bool GraphPrecalculating();

// The motion table: what animation and rotation do; empty entries mean nothing moves. Each
// works on the context it is given: that of the views of the moving graph's notebook.
struct GraphMotion {
  void (*finish)(DrawContext& dc) = nullptr;  // end the animation
  bool (*keepAnimating)(DrawContext& dc, Notebook*) = nullptr;
  bool (*keepRotating)(DrawContext& dc, Notebook*) = nullptr;
  void (*dropFrames)(DrawContext& dc, Obj** graph) = nullptr;
  void (*fixParameters)(DrawContext& dc, Obj** graph, Obj** obj) = nullptr;
  // Before the static drawing of a graph whose animation is on (not the one animating).
  void (*prepareStatic)(Obj** graph) = nullptr;
};
GraphMotion& GraphMotionTable();
extern Obj** gAnimatingGraph;
extern Obj** gRotatingGraph;
extern int32_t gRotatingVelocity[2];

// Work on a graph that comes with no context of its own (a notebook's idle turns, the motion of
// a graph, the hooks of the layers below, a save of frames) is done on the context of the first
// view of the graph's notebook: the view every image of a graph is made for. The results of the
// size pass and the drawing position of that context are put back when the work ends, so the
// view's own layout is not disturbed. A graph in no notebook with a view (one being read, one
// held by Undo) shows nowhere: its work gets a context of its own for the call, on the
// notebook's preferences when it has a notebook.
void WithGraphContext(Obj** graph, const std::function<void(DrawContext& dc)>& work);
void WithNotebookContext(Notebook* nb, const std::function<void(DrawContext& dc)>& work);
