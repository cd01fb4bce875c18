// The mouse over a graph: cursors, frame buttons, resizing, scrolling and zooming.
#include "graphs/graph_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "graphs/auto_range.h"
#include "graphs/frame_buttons.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/knife.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "graphs/rotation.h"
#include "notebook/click.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/pane.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"
#include "typeset/zone.h"

namespace {

// The state of one press on a graph.
struct Press {
  Obj** graph = nullptr;
  // The first stays where the button went down; the second follows the pointer, so that each drag
  // step can work from the difference.
  oPoint downpoint{}, lasthere{};
  // Tells a drag from a plain click. Once set it stays set until the next press.
  bool significant = false;
  uint32_t downtime = 0;
  // Resizing: the ghost plot area and frame, the statement's place, the finger's offset from
  // the frame's corner.
  oZone gb{}, vb{};
  // dc.tWhere as it was at the press. The release subtracts it to turn the view coordinates of the
  // ghost into a size relative to the statement.
  oZone tw{};
  oPoint fingeroffset{};
} press;

// Either 1 or -1, set by ClickGB from the half of the button that was hit and read later by the
// button's handler.
int32_t hrbcdirection = 1;

// May be null; whoever draws through it checks first.
oPane* View() { return WorkingView(); }

// Inverting twice restores the pixels, which is how the tool button is switched both on and off.
void InvertInView(const oZone& z) {
  oPane* view = View();
  if (view == nullptr) return;
  if (NotebookHooks().InvertZone)
    NotebookHooks().InvertZone(view, z);
  else
    view->invertZone(&z);
}

void HiliteAGB(const DrawContext& dc, int32_t code) {
  oZone z{};
  SetAGBRect(dc, &z, code);
  // An empty zone means there is no such button to show, so nothing is inverted.
  if (z.right > z.left) InvertInView(z);
}

bool In(const oZone& z, const oPoint* p) { return oPtInZone(&z, p); }

// Every view of the graph's notebook shows the area again at its next update.
void InvalidateViews(Obj** graph, const oZone& area) {
  Notebook* nb = GetObjNotebook(graph);
  auto& th = TypesetHooks();
  // A graph outside a notebook has no views to refresh.
  if (nb == nullptr || !th.viewCount || !th.invalidateView) return;
  for (int32_t i = 0; i < th.viewCount(nb); ++i) th.invalidateView(nb, i, &area);
}

// Draws the frame again into the graph's cached picture, so that the picture shows new button
// states without imaging the plots again.
void RedrawFrameInto(DrawContext& dc, Obj** graph, oPixMap* pm) {
  // The port is put back afterwards because dc goes on being used for the view. Place and bounds
  // are computed after the switch, so that they hold for the picture and not for the view.
  oGraphPort* saved = dc.DrawPort;
  SetDrawPort(dc, pm);
  SettWhere(dc, graph);
  SetBounds(dc, graph);
  DrawGraphFrame(dc, graph);
  if (saved != nullptr) SetDrawPort(dc, saved);
  InvalidateViews(graph, GraphNow().vbounds);
}

// Needed before anything reads dc.tWhere or the zones in GraphNow(), since both are shared and may
// still describe another graph.
void Place(DrawContext& dc, Obj** graph) {
  SettWhere(dc, graph);
  SetBounds(dc, graph);
}

void StartAnimatingMaybe(Obj** graph) {
  if (NotebookHooks().StartAnimating) NotebookHooks().StartAnimating(graph);
}

void DropFrames(DrawContext& dc, Obj** graph) {
  if (GraphMotionTable().dropFrames) GraphMotionTable().dropFrames(dc, graph);
}

// ---- resizing ----

void hiliteframe(const DrawContext& dc, const oZone& plot, const oZone& frame) {
  oPane* view = View();
  if (view == nullptr) return;
  const int32_t one = std::max<int32_t>(view->onePoint, 1);
  view->outlineZone(&frame, one);
  // If both zones end at the same corner, the second outline is left out: drawn over the first it
  // would wipe out the edges they share.
  if (plot.right != frame.right || plot.bottom != frame.bottom) view->outlineZone(&plot, one);
  char text[96];
  FrameSizeLabel(frame.right - frame.left, view->sixteenPoints, text, sizeof text);
  view->drawGhostString(text, dc.dTinyFont, frame.right + dc.dTwo, frame.bottom - dc.dTinySize);
  FrameSizeLabel(frame.bottom - frame.top, view->sixteenPoints, text, sizeof text);
  oZone extent{};
  view->stringZone(text, dc.dTinyFont, &extent);
  view->drawGhostString(text, dc.dTinyFont, frame.right - (extent.right - extent.left) - dc.dSixteen,
                        frame.bottom + dc.dTinySize);
}

void dgsdrag(const DrawContext& dc, oPoint* p) {
  // Keeps the plot area at least 10 wide and high while the margin beside it stays fixed. With gb
  // from 40 to 200 and vb.right at 220, the least h is 40 + 20 + 10 = 70, which puts gb.right at
  // 50.
  const int32_t h = std::max(press.gb.left + (press.vb.right - press.gb.right) + 10, p->h - press.fingeroffset.h);
  const int32_t v = std::max(press.gb.top + (press.vb.bottom - press.gb.bottom) + 10, p->v - press.fingeroffset.v);
  if (h == press.vb.right && v == press.vb.bottom) return;
  // The old ghost must go before the zones change, since only the same coordinates erase it.
  hiliteframe(dc, press.gb, press.vb);
  press.gb.right += h - press.vb.right;
  press.gb.bottom += v - press.vb.bottom;
  press.vb.right = h;
  press.vb.bottom = v;
  hiliteframe(dc, press.gb, press.vb);
}

int32_t dgsrelease(DrawContext& dc, oPoint*) {
  // Removes the last ghost before the real graph is drawn again.
  hiliteframe(dc, press.gb, press.vb);
  Obj** graph = press.graph;
  oZone vb = press.vb;
  // The drag limit only guards the plot area, so the whole frame gets its own least size here.
  vb.right = std::max(vb.right, vb.left + dc.dSixteen);
  vb.bottom = std::max(vb.bottom, vb.top + dc.dSixteen);
  vb.left -= press.tw.left;
  vb.right -= press.tw.left;
  vb.top -= press.tw.top;
  vb.bottom -= press.tw.top;
  oPane* view = View();
  // Without a view, or with an unset scale, one unit counts as one point.
  const int32_t sp = view != nullptr && view->sixteenPoints > 0 ? view->sixteenPoints : 16;
  GraphRecord* r = GraphRec(graph);
  r->frame.left = 1;
  r->frame.top = 1;
  // The record keeps the frame free of the view's scale: 200 units where sixteenPoints is 32 are
  // stored as 200 * 16 / 32 = 100.
  r->frame.right = vb.right * 16 / sp;
  r->frame.bottom = vb.bottom * 16 / sp;
  // The visible statements lose their measured size too, as they must be laid out for the new
  // frame.
  for (int32_t i = FirstProp(graph); i < (*graph)->count; ++i) {
    Obj** s = SubObj(graph, i);
    if (s != nullptr && !((*s)->flags & kFlagHidden)) LiteDeSize(s);
  }
  // The cached picture has the old size and cannot be used again, so it goes, and the flag below
  // asks for a new image.
  DePxCache(graph);
  DeDrawGraph(dc, graph, 0);
  DeSizeObj(dc, graph);
  GraphRec(graph)->flags |= kGraphMustImage;
  ChangeNotebook();
  ScrollToCurrentSel();
  return 1;
}

void dgsghost(const DrawContext& dc, oPoint*) { hiliteframe(dc, press.gb, press.vb); }

// ---- the orientation icon ----

void orienthandle(DrawContext& dc, Obj** graph) {
  // The undo copy is taken before the ranges and the matrix change, so one undo brings both back.
  SingleUndoSave(graph);
  SetAutoGraphRange(dc, graph);
  if (Is3DGraph(graph)) {
    DeSizeObj(dc, graph);
    ResetG3DMatrix(graph);
  }
  DeQualifyGraph(dc, graph, 1);
  ChangeNotebook();
}

// ---- scrolling a 2-D graph ----

void UpdateSignificance(const oPoint* p) {
  // The distance is taken from lasthere. Live scrolling moves lasthere at every step, so a slow
  // drag there becomes significant by time; ghost scrolling leaves it at the press point until
  // then, so small steps add up.
  if (std::abs(p->h - press.lasthere.h) + std::abs(p->v - press.lasthere.v) >= 7 || oGetTicks() - press.downtime >= 16)
    press.significant = true;
}

void ShiftAndImage(DrawContext& dc, const oPoint* p) {
  const CurrentGraph& g = GraphNow();
  SetLimits(dc, press.graph);
  // Dragging to the right shows smaller x values: 10 pixels at 0.02 per pixel move the x range by
  // -0.2. The vertical difference has the opposite order because screen coordinates grow
  // downwards.
  do2dGraphInc(dc, press.graph, (press.lasthere.h - p->h) * g.hperpixel, (p->v - press.lasthere.v) * g.vperpixel, 1);
  DeQualifyGraphTheory(press.graph);
  ImageOneGraph(dc, press.graph);
  ChangeNotebook();
}

void scroll2drag(DrawContext& dc, oPoint* p) {
  UpdateSignificance(p);
  if (press.significant && (p->h != press.lasthere.h || p->v != press.lasthere.v)) ShiftAndImage(dc, p);
  press.lasthere = *p;
}

// After a drag, only the movement since the last step is left to apply. A plain click instead
// starts the animation of an animated graph, or images a still one again with its ranges shifted
// by zero.
int32_t scroll2release(DrawContext& dc, oPoint* p) {
  if (press.significant) {
    // Frames made for the old range no longer fit once the graph has scrolled.
    DropFrames(dc, press.graph);
    if (p->h != press.lasthere.h || p->v != press.lasthere.v) ShiftAndImage(dc, p);
    return 1;
  }
  CheckReCompile();
  if ((GraphRec(press.graph)->flags & kGraphAnimated) && NotebookHooks().StartAnimating) {
    StartAnimatingMaybe(press.graph);
    return 1;
  }
  do2dGraphInc(dc, press.graph, 0, 0, 1);
  DeQualifyGraphTheory(press.graph);
  ImageOneGraph(dc, press.graph);
  ChangeNotebook();
  return 1;
}

// The inset of 1 keeps the border line itself from being dragged along with the plot.
oZone GhostScrollZone() {
  const CurrentGraph& g = GraphNow();
  oZone z{};
  oSectZone(&g.gbounds, &g.vbounds, &z);
  oInsetZone(&z, 1, 1);
  return z;
}

// Moves the pixels already on the screen and leaves the ranges alone; the release turns the whole
// movement into one shift.
void ghost2drag(oPoint* p) {
  UpdateSignificance(p);
  if (!press.significant) return;
  if (p->h == press.lasthere.h && p->v == press.lasthere.v) return;
  if (oPane* view = View()) {
    const oZone z = GhostScrollZone();
    view->scrollZone(&z, p->h - press.lasthere.h, p->v - press.lasthere.v);
  }
  press.lasthere = *p;
}

int32_t ghost2release(DrawContext& dc, oPoint* p) {
  if (press.significant)
    DropFrames(dc, press.graph);
  else
    CheckReCompile();
  const CurrentGraph& g = GraphNow();
  // Measured from the press point and not from the last step, because no part of the drag has
  // reached the ranges yet.
  const bool moved = press.significant && (p->h != press.downpoint.h || p->v != press.downpoint.v);
  SetLimits(dc, press.graph);
  // With moved false this only brings the limits up to date and stores no new ranges.
  do2dGraphInc(dc, press.graph, (press.downpoint.h - p->h) * g.hperpixel, (p->v - press.downpoint.v) * g.vperpixel, moved);
  if ((GraphRec(press.graph)->flags & kGraphAnimated) && !press.significant && NotebookHooks().StartAnimating)
    StartAnimatingMaybe(press.graph);
  else
    DeQualifyGraph(dc, press.graph, 1);
  return 1;
}

// ---- zooming out ----

// Outlines between two zones in five steps, drawn as ghosts; drawn again they vanish.
void ZIOAnimate(const oZone& from, const oZone& to, bool outward) {
  oPane* view = View();
  if (view == nullptr) return;
  const int32_t one = std::max<int32_t>(view->onePoint, 1);
  for (int32_t t = 5; t >= 0; --t) {
    // A positive w runs from the first zone to the second. A negative one starts as far beyond the
    // second zone and shrinks back to it: with left edges 25 and 0, w = -5 gives -25 and w = 0
    // gives 0.
    const int32_t w = outward ? -t : t;
    oZone z{(w * from.left + (5 - w) * to.left) / 5, (w * from.top + (5 - w) * to.top) / 5,
            (w * from.right + (5 - w) * to.right) / 5, (w * from.bottom + (5 - w) * to.bottom) / 5, 0, 0};
    view->outlineZone(&z, one);
    oDelay(30);
  }
}

// The ends of a range twice as wide about the same centre, or half as wide when zooming in.
void ExpandRange(Obj** range, bool zoomIn, Obj*** low, Obj*** high) {
  Obj** a = SubObj(range, 0);
  Obj** b = SubObj(range, 1);
  // Zooming in makes d negative, so the same two formulas below serve both ways. From 0 to 8,
  // zooming out gives d = 4 and the range -4 to 12; zooming in gives d = -2 and the range 2 to 6.
  Obj** d = zoomIn ? nDiv(nMinus(DupObj(a), DupObj(b)), NewReal(4)) : nDiv(nMinus(DupObj(b), DupObj(a)), NewReal(2));
  // Both results are built from duplicates of d, and the holder looks after the original even if
  // Expand raises an error.
  ObjHolder held(d);
  *low = Expand(nMinus(DupObj(a), DupObj(d)));
  *high = Expand(nPlus(DupObj(b), DupObj(d)));
}

}  // namespace

// ---- the cursor ----

void CursorGraph(DrawContext& dc, Obj** graph, oPoint* p, int32_t* cursor, int32_t* help, oZone* zone) {
  // Goes through the graph's areas from the outside in. Along with the cursor, zone reports the
  // area in which the answer stays the same.
  SetBounds(dc, graph);
  const CurrentGraph& g = GraphNow();
  const oZone vb = g.vbounds;
  const oZone st = dc.tWhere;
  const int32_t icon = dc.dIconSize;
  const GraphRecord* r = GraphRec(graph);
  *cursor = 0;
  // Outside the picture: the animation row and the range rows may lie below it, and the strip to
  // its right has no help.
  if (!In(vb, p)) {
    *zone = st;
    if (p->v >= vb.bottom) {
      zone->top = vb.bottom;
      if (r->flags & kGraphAnimated) {
        const int32_t line = st.top + r->speed.zone.bottom;
        if (p->v < line) {
          zone->bottom = line;
          *help = kHelpGraphAnimation;
          return;
        }
        zone->top = line;
      }
      if (r->flags & kGraphDetails) {
        Obj** first = GraphRange(graph, 0);
        // The zone of a range is relative to the statement, so the statement's top is added before
        // it is compared with the pointer.
        const int32_t top = first != nullptr ? st.top + ObjZone(first).top : st.bottom;
        if (first != nullptr && p->v >= top) {
          zone->top = top;
          *help = kHelpGraphRows;
        } else {
          if (first != nullptr) zone->bottom = top;
          *help = kHelpGraphBelow;
        }
      }
      return;
    }
    *help = 0;
    *zone = oZone{vb.right, st.top, st.right, vb.bottom, 0, 0};
    return;
  }
  // The right-hand strip holds the resize corner and the frame buttons. The corner is tested
  // first, in the same order as a press would meet neither button nor corner twice.
  if (p->h > vb.right - icon) {
    const oZone corner{vb.right - icon, vb.bottom - icon, vb.right, vb.bottom, 0, 0};
    if (In(corner, p)) {
      *help = kHelpGraphResize;
      *zone = corner;
      return;
    }
    for (int32_t k = 0; k < 4; ++k) {
      oZone b{};
      SetAGBRect(dc, &b, k);
      if (In(b, p)) {
        *help = kHelpGraphTool + k;
        *zone = b;
        return;
      }
    }
    // The parts of the button column between the buttons get the column as their zone, but no help
    // of their own.
    oZone column{};
    SetGBRect(dc, &column);
    if (In(column, p)) {
      *zone = column;
      return;
    }
    *zone = oZone{vb.right - icon, column.bottom > column.top ? column.bottom : vb.top, vb.right, vb.bottom - icon, 0, 0};
  } else if (p->h < vb.left + icon) {
    const oZone orient{vb.left, vb.bottom - icon, vb.left + icon, vb.bottom, 0, 0};
    const oZone kind{vb.left, vb.top, vb.left + icon, vb.top + icon, 0, 0};
    // Only a 3-D graph has the orientation icon; in 2-D its place belongs to the plain strip.
    if (Is3DGraph(graph) && In(orient, p)) {
      *help = kHelpGraphOrientation;
      *zone = orient;
      return;
    }
    if (In(kind, p)) {
      *help = kHelpGraphKind;
      *zone = kind;
      return;
    }
    *zone = oZone{vb.left, kind.bottom, vb.left + icon, Is3DGraph(graph) ? orient.top : vb.bottom, 0, 0};
  } else {
    *zone = oZone{vb.left + icon, vb.top, vb.right - icon, vb.bottom, 0, 0};
  }
  // Locked is tested before armed because a locked tool carries both flags.
  if (r->flags & kGraphToolLocked) {
    *cursor = kGraphCursorLocked;
    *help = kHelpGraphArmed;
  } else if (r->flags & kGraphToolArmed) {
    *cursor = kGraphCursorArmed;
    *help = kHelpGraphArmed;
  } else {
    *cursor = kGraphCursorPlot;
  }
}

// ---- the frame buttons ----

int32_t ResolutionDirection() { return hrbcdirection; }

void ResolutionTip(int32_t resolution, int32_t direction, char* out, int32_t size) {
  out[0] = 0;
  // The conversion to unsigned lets one comparison catch both ends: 0 - 1 becomes a huge number
  // and 10 + 1 is 11, and both leave the tip empty. Resolution 3 with direction 1 gives 8 -> 16.
  const uint32_t next = static_cast<uint32_t>(resolution + direction);
  if (next >= 11) return;
  std::snprintf(out, static_cast<size_t>(size), "   %d  -> %d", 1 << resolution, 1 << next);
}

// Returns true if the press belongs to the button column, even when it hit no button, so that it
// does not start a drag in the plot.
bool ClickGB(DrawContext& dc, Obj** graph, oPoint* point) {
  oZone z{};
  for (int32_t k = 0; k < 4; ++k) {
    SetAGBRect(dc, &z, k);
    if (!In(z, point)) continue;
    switch (k) {
      case kGBTool:
        TrackRectButton(&z, [&dc, graph] { handleknifebuttonclick(dc, graph); });
        break;
      case kGBZoomOut:
        TrackRectButton(&z, [&dc, graph] { handlezoombuttonclick(dc, graph); });
        break;
      case kGBResolution: {
        oZone upper{};
        SetAGBRect(dc, &upper, kGBResolution + kGBUpperHalf);
        const int32_t code = In(upper, point) ? kGBResolution + kGBUpperHalf : kGBResolution + kGBLowerHalf;
        // Must be set before the tip is made and before tracking starts, as both the tip and the
        // handler read it.
        hrbcdirection = code == kGBResolution + kGBUpperHalf ? 1 : -1;
        char tip[48];
        ResolutionTip(GraphRec(graph)->resolution, hrbcdirection, tip, sizeof tip);
        oPane* view = View();
        if (tip[0] != 0 && view != nullptr) {
          oZone t{};
          view->stringZone(tip, dc.dTinyFont, &t);
          // Grows the text's zone by a margin on each side; the text is later drawn inside that
          // margin.
          oInsetZone(&t, -dc.dTwo, -dc.dTwo);
          const oPoint anchor = GBTipAnchor(dc);
          // Shifts the tip so that its right edge meets the anchor and it extends to the left from
          // there.
          const int32_t dh = anchor.h - t.right;
          t.left += dh;
          t.right += dh;
          t.top += anchor.v;
          t.bottom += anchor.v;
          view->eraseZone(&t);
          view->drawString(tip, dc.dTinyFont, t.left + dc.dTwo, t.bottom - 1 - dc.dTwo);
          // The tip is painted straight onto the view, so its area is marked for an update that
          // will show the real contents again.
          view->invalidate(&t);
        }
        oZone half{};
        SetAGBRect(dc, &half, code);
        TrackRectButton(&half, [&dc, graph] { handleresolutionbuttonclick(dc, graph); });
        break;
      }
      default:
        TrackRectButton(&z, [&dc, graph] { handledetailsbuttonclick(dc, graph); });
        break;
    }
    return true;
  }
  SetGBRect(dc, &z);
  return In(z, point);
}

void handleknifebuttonclick(DrawContext& dc, Obj** graph) {
  GraphRecord* r = GraphRec(graph);
  if (oDoubleClick) {
    // The first click of a double click has already toggled the tool. The button is inverted only
    // if that left it disarmed, so it ends up highlighted either way.
    if (!(r->flags & kGraphToolArmed)) HiliteAGB(dc, kGBTool);
    // Disarmed before the undo copy is taken, so undoing does not bring back an armed tool.
    r->flags &= static_cast<uint8_t>(~kGraphToolArmed);
    SingleUndoSave(graph);
    // The record is fetched anew after the undo save instead of trusting the earlier pointer.
    r = GraphRec(graph);
    r->flags |= kGraphToolArmed | kGraphToolLocked;
  } else {
    // A single click toggles the tool and always takes off the lock.
    r->flags ^= kGraphToolArmed;
    r->flags &= static_cast<uint8_t>(~kGraphToolLocked);
    HiliteAGB(dc, kGBTool);
  }
  // Without this the cached picture would show the old state of the button the next time it is
  // used.
  if (oPixMap* pm = GetPxMap(graph)) RedrawFrameInto(dc, graph, pm);
}

void handlezoombuttonclick(DrawContext& dc, Obj** graph) {
  SingleUndoSave(graph);
  ZoomOut(dc, graph);
}

void handleresolutionbuttonclick(DrawContext& dc, Obj** graph) {
  SingleUndoSave(graph);
  GraphRecord* r = GraphRec(graph);
  // In eight bits 0 - 1 wraps to 255, which the test against 200 turns back into 0. At the other
  // end 10 + 1 = 11 falls through to the last branch and stays 10, and in neither case are the
  // plots touched.
  const uint8_t next = static_cast<uint8_t>(r->resolution + hrbcdirection);
  if (next > 200) {
    r->resolution = 0;
  } else if (next < 11) {
    r->resolution = next;
    // The plots get their new resolution before the drawing is discarded, so the next drawing uses
    // it.
    AccTheory(graph, hrbcdirection);
    DeDrawGraph(dc, graph, 0);
  } else {
    r->resolution = 10;
  }
  ChangeNotebook();
}

void handledetailsbuttonclick(DrawContext& dc, Obj** graph) {
  HiliteAGB(dc, kGBDetails);
  GraphRec(graph)->flags ^= kGraphDetails;
  // The picture is taken out of the cache while the statement loses its size, then put back with a
  // fresh frame. Showing or hiding the rows thus does not need the plots imaged again.
  oPixMap* pm = TakePxMap(graph);
  DeSizeObj(dc, graph);
  if (pm != nullptr) {
    RedrawFrameInto(dc, graph, pm);
    InsertPxMap(graph, pm);
  }
  ChangeNotebook();
  ScrollToSel(graph, static_cast<uint32_t>(-1));
}

void AccTheory(Obj** theory, int32_t direction) {
  // The function calls itself for nested case theories, so the stack is checked on each level.
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    const uint8_t kind = (*s)->type;
    if (kind == oKind::CaseTheory) {
      // Plots inside a case theory follow the graph's resolution as well.
      AccTheory(s, direction);
    } else if (IsPlot(s) && kind != oKind::ScatterPlot && kind != oKind::FieldPlot) {
      if (auto resolve = PlotKindProtocol(kind).resolve) resolve(s, direction);
    }
  }
}

// ---- resizing ----

void FrameSizeLabel(int32_t extent, int32_t sixteenPoints, char* out, int32_t size) {
  const int32_t w = extent * 16 / (sixteenPoints > 0 ? sixteenPoints : 16);
  // Integer arithmetic with half the divisor added for rounding. For w = 144, i is 14436 / 72 =
  // 200, printed as the parts 2 and 0, and m is 1890 / 37 = 51.
  const int32_t i = (w * 100 + 36) / 72, m = (w * 13 + 18) / 37;
  std::snprintf(out, static_cast<size_t>(size), "%s", oGetString(kStrFrameSize));
  // The format needs its own copy because the next call writes into the buffer that it came from.
  // The string must take four integers in the order given there.
  const std::string format = out;
  std::snprintf(out, static_cast<size_t>(size), format.c_str(), w, i / 100, i % 100, m);
}

// ---- the press ----

bool ClickGraph(DrawContext& dc, Obj** graph, oPoint* point) {
  // The zones come first, since every test below depends on them.
  Place(dc, graph);
  if (ClickGB(dc, graph, point)) return true;
  const int32_t icon = dc.dIconSize;
  {
    const oZone vb = GraphNow().vbounds;
    const oZone corner{vb.right - icon, vb.bottom - icon, vb.right, vb.bottom, 0, 0};
    if (In(corner, point)) {
      SingleUndoSave(graph);
      // The undo save comes between the hit test and the drag, so the zones are computed again
      // before the ghost starts from them.
      Place(dc, graph);
      press.gb = GraphNow().fbounds;
      press.vb = GraphNow().vbounds;
      hiliteframe(dc, press.gb, press.vb);
      press.tw = dc.tWhere;
      // Keeps the corner at the same distance from the pointer, so the frame does not jump when
      // the drag begins.
      press.fingeroffset = oPoint{point->h - press.vb.right, point->v - press.vb.bottom};
      press.graph = graph;
      TrackInActiveView([&dc](oPoint* p) { dgsdrag(dc, p); }, [&dc](oPoint* p) { return dgsrelease(dc, p); },
                        [&dc](oPoint* p) { dgsghost(dc, p); });
      return true;
    }
  }
  // SetLimits can raise an error for a range that is too narrow. The buttons and the resize corner
  // are handled before it, so zooming out still works on such a graph.
  SetLimits(dc, graph);
  const oZone vb = GraphNow().vbounds;
  if (Is3DGraph(graph)) {
    const oZone orient{vb.left, vb.bottom - icon, vb.left + icon, vb.bottom, 0, 0};
    if (In(orient, point)) {
      TrackRectButton(&orient, [&dc, graph] { orienthandle(dc, graph); });
      return true;
    }
  }
  // Not a press for the mouse tools; the caller may treat it as an ordinary click on the
  // statement.
  if (!In(vb, point)) return false;
  const uint8_t flags = GraphRec(graph)->flags;
  if (flags & kGraphToolArmed) {
    // A locked tool made its undo copy when it was locked, so its uses are not saved one by one.
    if (!(flags & kGraphToolLocked)) SingleUndoSave(graph);
    if (Is3DGraph(graph))
      KnifeDrag(dc, point, graph);
    else
      ZoomDrag(dc, point, graph);
  } else {
    SingleUndoSave(graph);
    if (Is3DGraph(graph)) {
      RotateDrag(dc, point, graph);
    } else {
      press.lasthere = press.downpoint = *point;
      press.graph = graph;
      press.significant = false;
      press.downtime = oGetTicks();
      // A complete image can be drawn again at every step of the drag. Otherwise the pixels on the
      // screen are scrolled and the graph is imaged once, after the release.
      if (GraphRec(graph)->flags & kGraphImageComplete)
        TrackInActiveView([&dc](oPoint* p) { scroll2drag(dc, p); },
                          [&dc](oPoint* p) { return scroll2release(dc, p); }, nullptr);
      else
        TrackInActiveView(ghost2drag, [&dc](oPoint* p) { return ghost2release(dc, p); }, nullptr);
    }
  }
  // An unlocked tool serves once.
  GraphRecord* r = GraphRec(graph);
  if ((r->flags & kGraphToolArmed) && !(r->flags & kGraphToolLocked)) {
    Place(dc, graph);
    HiliteAGB(dc, kGBTool);
    // Both flags are cleared before the frame is drawn into the cached picture, so that it shows
    // the button at rest.
    r->flags &= static_cast<uint8_t>(~(kGraphToolArmed | kGraphToolLocked));
    if (oPixMap* pm = GetPxMap(graph)) RedrawFrameInto(dc, graph, pm);
  }
  return true;
}

// The right button has no behaviour of its own here.
bool RClickGraph(DrawContext& dc, Obj** graph, oPoint* point) { return ClickGraph(dc, graph, point); }

// ---- range arithmetic of the mouse tools ----

void do2dGraphInc(DrawContext& dc, Obj** graph, double dx, double dy, uint8_t doIt) {
  SetLimits(dc, graph);
  // A caller that passes 0 wants the current limits only.
  if (!doIt) return;
  Obj** x = GraphRange(graph, 0);
  Obj** y = GraphRange(graph, 1);
  // The old ends are duplicated because they still belong to the range that is about to be
  // replaced.
  Obj** xl = nPlus(DupObj(SubObj(x, 0)), NewReal(dx));
  Obj** xh = nPlus(DupObj(SubObj(x, 1)), NewReal(dx));
  Obj** yl = nPlus(DupObj(SubObj(y, 0)), NewReal(dy));
  Obj** yh = nPlus(DupObj(SubObj(y, 1)), NewReal(dy));
  SetTheory(graph);
  // The error is caught so that ResetTheory runs in any case, and is reported only afterwards.
  const int16_t err = oCatchError([&] { ResetLimits2(graph, xl, xh, yl, yh); });
  ResetTheory();
  if (err != 0) oError(err);
}

void ZoomOut(DrawContext& dc, Obj** graph) {
  const int16_t err = oCatchError([&] { SetLimits(dc, graph); });
  // A range too narrow to draw is first replaced by the numeric limits in GraphNow(), so that
  // there is a proper range to widen. The error is dropped because this repairs its cause.
  if (err == kErrRangeTooNarrow) {
    oDropError();
    const CurrentGraph& g = GraphNow();
    SetTheory(graph);
    if (Is3DGraph(graph))
      ResetLimits3(graph, NewReal(g.min[0]), NewReal(g.max[0]), NewReal(g.min[1]), NewReal(g.max[1]),
                   NewReal(g.min[2]), NewReal(g.max[2]));
    else
      ResetLimits2(graph, NewReal(g.hmin), NewReal(g.hmax), NewReal(g.vmin), NewReal(g.vmax));
    DeQualifyGraph(dc, graph, 1);
    ResetTheory();
  } else if (err != 0) {
    oError(err);
  }
  // The option key turns the command round, so the ranges are halved instead of doubled.
  const bool zoomIn = mOptionModifier != 0;
  const oZone f = GraphNow().fbounds;
  // A quarter off each side leaves the middle half of the plot area, matching the factor of two in
  // the ranges.
  const int32_t qw = (f.right - f.left) >> 2, qh = (f.bottom - f.top) >> 2;
  const oZone inner{f.left + qw, f.top + qh, f.right - qw, f.bottom - qh, 0, 0};
  ZIOAnimate(inner, f, !zoomIn);
  // The second run draws the same outlines again and so removes those of the first.
  ZIOAnimate(inner, f, !zoomIn);
  SetTheory(graph);
  const int16_t stored = oCatchError([&] {
    const int32_t n = Is3DGraph(graph) ? 3 : 2;
    Obj** ends[6] = {};
    // All the new ends are computed before any is stored, so an error in Expand leaves the graph's
    // ranges as they were.
    for (int32_t i = 0; i < n; ++i) ExpandRange(GraphRange(graph, i), zoomIn, &ends[2 * i], &ends[2 * i + 1]);
    if (n == 3)
      ResetLimits3(graph, ends[0], ends[1], ends[2], ends[3], ends[4], ends[5]);
    else
      ResetLimits2(graph, ends[0], ends[1], ends[2], ends[3]);
  });
  ResetTheory();
  if (stored != 0) oError(stored);
  DeQualifyGraph(dc, graph, 1);
}

void ResetG3DMatrix(Obj** graph) { std::memcpy(Graph3DRec(graph)->matrix, kDefaultViewMatrix, sizeof kDefaultViewMatrix); }

// Returns 1 only if the press fell on the graph that was animating. Stopping a rotation alone
// gives 0.
uint8_t ClickStopMovingGraphs(DrawContext& dc, oPoint* where) {
  if (gRotatingGraph == nullptr && gAnimatingGraph == nullptr) return 0;
  // Remembered before the stop, which may clear the global.
  Obj** a = gAnimatingGraph;
  StopMovingGraphs();
  if (a == nullptr || GetObjNotebook(a) == nullptr) return 0;
  {
    // Place overwrites dc.tWhere, which the caller still needs for its own statement, so it is
    // restored at the end of the block.
    ScopedValue keepPlace(dc.tWhere);
    Place(dc, a);
  }
  return In(GraphNow().vbounds, where) ? 1 : 0;
}

void InstallGraphMouse() {
  auto& gm = GraphMouse();
  gm.click = [](DrawContext& dc, Obj** graph, oPoint* p) -> uint8_t { return ClickGraph(dc, graph, p) ? 1 : 0; };
  gm.rclick = [](DrawContext& dc, Obj** graph, oPoint* p) -> uint8_t { return RClickGraph(dc, graph, p) ? 1 : 0; };
  gm.cursor = [](DrawContext& dc, Obj** graph, oPoint* p, int32_t* shape, int32_t* help, oZone* zone) {
    CursorGraph(dc, graph, p, shape, help, zone);
  };
  gm.stopMoving = [](DrawContext& dc, oPoint* where) { return ClickStopMovingGraphs(dc, where); };
  auto& nh = NotebookHooks();
  // The hook is given only the graph, so a drawing context is supplied for the call.
  nh.StartRotating = [](Obj** graph) { WithGraphContext(graph, [&](DrawContext& dc) { StartRotating(dc, graph); }); };
  nh.StopRotating = [] { gRotatingGraph = nullptr; };
  // Goes on only for the notebook that holds the rotating graph, so idle calls for other notebooks
  // do not move it.
  GraphMotionTable().keepRotating = [](DrawContext& dc, Notebook* nb) {
    return gRotatingGraph != nullptr && GetObjNotebook(gRotatingGraph) == nb && KeepRotating(dc, gRotatingGraph);
  };
}
