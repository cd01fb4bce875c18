// Clicking in a notebook: hit-testing a press and the drag that follows through the per-kind
// click table (ClickMsg), the candidate shown inverted while the mouse moves and selected on
// release, the statements' icon column (select, or double-click to fold outline children), the
// property pop-ups statements draw, and Alt-clicks that select every equal part.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry.h"
#include "notebook/selection.h"

struct DrawContext;
struct Obj;
struct popm;
class Notebook;
struct oColor;

// Walks from root with tWhere zeroed; true when the walk stopped somewhere (the entry may
// still hold no object).
bool ClickSel(DrawContext& dc, Obj** root, oPoint* anchor, oPoint* point, Sel* entry);
// Hit-tests one object and, through its handler, its children.
bool ClickIsIn(DrawContext& dc, Obj** obj, oPoint* anchor, oPoint* point, Sel* entry);
// A run of characters or terms of obj between the two points; with withChildren the child
// after each boundary is tried first (a hit ends the run).
bool CAllStrTypes(DrawContext& dc, int32_t origin, int32_t n, Obj** obj, oPoint* anchor, oPoint* point,
                  Sel* entry, int32_t (*width)(DrawContext&, Obj**, int32_t), uint8_t withChildren);
// Statement selection from the icon column (or anywhere with always), and the collapse toggle
// of a double click there.
void cAllProps(DrawContext& dc, Obj** statement, oPoint* anchor, oPoint* point, Sel* entry, uint8_t always);

// The pop-up rule: tracks popup at the statement's origin (tWhere); answers whether it was
// hit, and sets changed when a new item (or the other-colour item again) was chosen.
bool ClickPropPopup(DrawContext& dc, popm* popup, oPoint* point, uint8_t* changed);
// The colour a colour pop-up shows: its packed value, or the colour picker for item 20 (a
// cancelled picker puts back the item the pop-up showed before the click).
void GetMenuColor(popm* popup, oColor* colour, int32_t savedItem);
// Push-button tracking of a rectangular button in the active view: proc(arg) runs once when
// the button is released inside zone.
void TrackRectButton(const oZone* zone, const std::function<void()>& proc);

// A press right of the icon of a conclusion that waits for replay (or failed it when saved)
// marks it out of date and queues it; true when it did. tWhere holds the statement's zone.
bool QueueStaleConclusion(DrawContext& dc, Obj** statement, const oPoint* anchor);
// The class pop-up of a declaration (menu 196): a predefined name offers only its own class
// while it is tracked; every class item is enabled again afterwards, also after an error.
bool ClickVarDefClass(DrawContext& dc, Obj** decl, popm* popup, oPoint* point, uint8_t* changed);
// A declaration's new behaviour (menu 229): its class follows, an empty declaration is named
// after its predefined meaning, and the knowledge is compiled again.
void ChangeVarDefBehavior(Obj** decl);

// The two pop-ups of a declaration at point, as a click (resize: the notebook is laid out
// again after a new class) or a context click tries them; true when one was hit.
bool VarDefPopups(DrawContext& dc, Obj** decl, oPoint* point, Sel* entry, bool resize);

// The notebook's click operation (point in the view's drawing coordinates).
void NotebookClick(DrawContext& dc, Notebook* nb, oPoint point);
// The tracking callbacks of a click.
void seltrack(DrawContext& dc, oPoint* point);
int32_t selrelease(DrawContext& dc, oPoint* point);
void selghost(DrawContext& dc, oPoint* point);

// Runs a drag in the active view: drag for each move, release at the end, ghost around
// scrolling. The view's own tracking loop (the host's pointer, or a test view's script).
int32_t TrackInActiveView(const std::function<void(oPoint*)>& drag,
                          const std::function<int32_t(oPoint*)>& release,
                          const std::function<void(oPoint*)>& ghost);

// The mouse inside a graph's frame (frame buttons, resizing, zoom, cutting, rotation), which the
// graphs layer answers: click and rclick take a press or a context press at a point in the
// notebook's coordinates (1: taken), cursor sets the shape and zone over the graph. Unset: a
// press there does nothing, a context press shows the generic context menu, the cursor is the
// arrow over the graph's zone.
struct oGraphMouse {
  std::function<uint8_t(DrawContext& dc, Obj** graph, oPoint* point)> click;
  std::function<uint8_t(DrawContext& dc, Obj** graph, oPoint* point)> rclick;
  std::function<void(DrawContext& dc, Obj** graph, oPoint* point, int32_t* shape, int32_t* help, oZone* zone)>
      cursor;
  // First in every press: stops a moving graph; 1 when the press is used up by that.
  std::function<uint8_t(DrawContext& dc, oPoint* point)> stopMoving;
};
oGraphMouse& GraphMouse();
// Stops moving graphs at a press (the seam, else every graph stops); true when the press is
// used up.
bool StopMovingOnPress(DrawContext& dc, oPoint* point);
// Whether a point lies in the icon square at the top left of a statement laid out at zone.
bool InIconSquare(DrawContext& dc, const oZone& zone, const oPoint* point);

// The pop-ups of graph and plot statements, whose records the graphs layer defines. For each of
// those kinds the graphs layer says where each pop-up lies from the start of the statement's
// record (and, for a colour pop-up, where the colour it sets lies), in the order a press tries
// them, and which child slots a press tries first. A kind without a record function offers no
// pop-up: a press beside its children selects the statement.
struct oPopupPlace {
  int32_t popup = 0;    // byte offset of the popm
  int32_t colour = -1;  // byte offset of the oColor a colour pop-up sets; -1 for none
};
struct oStatementPopups {
  uint8_t* (*record)(Obj** statement) = nullptr;
  int32_t firstChild = 0, endChild = 0;  // child slots [firstChild, endChild) tried first
  std::vector<oPopupPlace> places;
};
oStatementPopups& StatementPopups(uint8_t kind);
// A copy of pop-up number i of a statement whose kind has a row.
popm ReadPopup(Obj** statement, int32_t i);
// The graph services a changed pop-up needs, answered by the graphs layer (unset: no graph).
struct oGraphPopupServices {
  // Drops the graph's picture (force: image it even with automatic imaging off).
  std::function<void(Obj** graph, uint8_t force)> DeDrawGraph;
  // The resolution of the graph at or above obj.
  std::function<uint8_t(Obj** obj)> GetGraphResolution;
  // Makes the sheet of a surface or contour one step finer (direction > 0) or coarser.
  std::function<void(Obj** plot, int32_t direction)> ResolveSurfacePlot;
  // Drops the frames an animated graph keeps.
  std::function<void(Obj** graph)> InvalidateAnimatedGraph;
};
oGraphPopupServices& GraphPopupServices();
// Tracks a pop-up at the statement's origin (tWhere): 0 outside it, 1 nothing new chosen, 2 a
// new item chosen (the record is updated).
int32_t TrackStatementPopup(DrawContext& dc, popm* popup, oPoint* point);
// The range and animation pop-ups of a graph, tried when its details or its animation are shown,
// with the children below the frame before them; true when the press ended there. A context
// press counts only a new item as a change.
bool GraphPopupsTaken(DrawContext& dc, Obj** graph, oPoint* anchor, oPoint* point, Sel* entry, bool context);
// A plot's pop-up number i (in its kind's order) changed to popup: stores it and does what the
// change means (a colour taken, the sheet re-resolved, the colouring pop-ups set anew).
void PlotPopupChanged(Obj** plot, int32_t i, const popm& popup, int32_t oldValue);
// The child slots of a plot a press tries before its pop-ups, in order.
std::vector<int32_t> PlotChildSlots(Obj** plot);

// Registers the click handlers and fills the notebook's click hooks. Idempotent.
void InstallClicking();
