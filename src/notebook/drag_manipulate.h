// The drag manipulation: Ctrl-pressing the highlighted selection either simplifies it or folds
// its rows (a double click), or drags it: the selection follows the mouse as an outline, the
// drop target under it is shown inverted, and on release the first drop handler that takes
// the last position seen acts there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/geometry.h"

struct DrawContext;
class Notebook;
class oPane;

// A drop handler: with act 0 it answers whether point of view (a view of nb) is a target for
// nb's selection (and sets the target's highlight, Session.ManHiliteRegion, Row and Col); with
// act 1 it drops the selection there.
using DropHandler = std::function<bool(Notebook& nb, oPane* view, oPoint* point, uint8_t act)>;
// The handlers in the order they are asked: add a plot to a graph, substitute, take, isolate,
// commute, move rows. An empty slot offers no target; each owner fills its own slot.
enum DropSlot : int32_t {
  kDropAddGraph, kDropSubstitute, kDropTake, kDropIsolate, kDropCommute, kDropOutline,
  kDropSlots
};
std::array<DropHandler, kDropSlots>& DropHandlers();

// A Ctrl-press at where on the highlighted selection.
void ClickManipulate(DrawContext& dc, oPoint* where);
// The tracking callbacks of the drag.
void mandrag(oPoint* p);
int32_t manrelease(oPoint* p);
void manghost(oPoint* p);
// Asks the drop handlers for the target at p; none: an empty highlight, row and column -1.
void SetManHiRgn(oPoint* p);

// Fills the outline drop slot. Idempotent.
void InstallDragManipulation();

// The drop target shown inverted under a drag: its zones, combined by exclusive or, and the
// highlighted cell of a drop among terms (row and column -1: none). The drop handlers of the
// commands set it.
struct DropTargetHighlight {
  std::vector<oZone>& region;
  int32_t& row;
  int32_t& col;
};
DropTargetHighlight DropTarget();
