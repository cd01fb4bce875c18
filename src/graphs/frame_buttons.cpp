// The frame buttons and icons of a graph.
#include "graphs/frame_buttons.h"

#include <algorithm>

#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

// Button metrics by icon size index, in device units.
constexpr int32_t bWidth[6] = {7, 14, 30, 60, 120, 240};
constexpr int32_t bHeight[6] = {11, 23, 48, 96, 192, 384};
// Each entry is height + gutter + two edges, for example 48 + 4 + 2 = 54, and has to stay so:
// DrawGBs relies on it to leave exactly one gutter between neighbouring pictures.
constexpr int32_t bSeparation[6] = {14, 27, 54, 108, 216, 432};
constexpr int32_t bEdge[6] = {1, 1, 1, 2, 4, 8};
constexpr int32_t bGutter[6] = {1, 2, 4, 8, 16, 32};
// Must cover three separations, the last button, its two edges and the closing gutter: 162 + 48 +
// 2 + 4 = 216, within the 218 given for size 2.
constexpr int32_t bTHeight[6] = {57, 109, 218, 436, 872, 1744};

// The buttons' pictures: tool, zoom out, resolution, details; then the armed tool and the
// shown details.
constexpr int32_t gbi[6][3] = {{16112, 16176, 16240}, {16128, 16192, 16256}, {16144, 16208, 16272},
                               {16160, 16224, 16288}, {16304, 16336, 16368}, {16320, 16352, 16384}};
constexpr int32_t kResizeCorner[3] = {16064, 16080, 16096};
constexpr int32_t k2DIcon[3] = {15328, 15312, 15296};
constexpr int32_t k3DIcon[3] = {15376, 15360, 15344};
constexpr int32_t kOrientationIcons[6][3] = {{15968, 15872, 15776}, {15984, 15888, 15792}, {16000, 15904, 15808},
                                             {16016, 15920, 15824}, {16032, 15936, 15840}, {16048, 15952, 15856}};

int32_t Index(const DrawContext& dc) { return std::clamp<int32_t>(dc.dIconIndex, 0, 5); }

// The one test behind both zone functions and the drawing, so the zones are empty exactly when the
// frame is too short for the column to be drawn.
bool HasButtons(const DrawContext& dc) {
  const oZone& vb = GraphNow().vbounds;
  return vb.bottom - vb.top - dc.dSixteen - dc.dFour >= bTHeight[Index(dc)];
}

// Draws an open path through the points; a closed outline would have to repeat its first point.
void Line(DrawContext& dc, int32_t width, const oColor* colour, std::initializer_list<oPoint> points) {
  oGraphPort* port = dc.DrawPort;
  port->startDeluxeLine(width, colour, kLineSolid, 1);
  bool first = true;
  for (const oPoint& p : points) {
    if (first) {
      port->moveTo(p.h, p.v);
    } else {
      port->lineTo(p.h, p.v);
    }
    first = false;
  }
  port->endLine();
}

void Icon(DrawContext& dc, const int32_t* images, const oZone& z) { DrawGraphIcon(dc, images[0], images[1], images[2], &z); }

bool Printing() {
  // The hook may be unset, which counts as not printing.
  auto& f = TypesetHooks().doingPrinting;
  return f && f();
}

}  // namespace

// The low four bits of the code pick the button and the next four its half; with none of those set
// the zone is the whole button.
void SetAGBRect(const DrawContext& dc, oZone* zone, int32_t code) {
  *zone = oZone{};
  if (!HasButtons(dc)) return;
  const int32_t i = Index(dc), k = code & 15;
  const oZone& vb = GraphNow().vbounds;
  zone->left = vb.right - bWidth[i] - bEdge[i];
  zone->right = vb.right - bEdge[i];
  zone->top = vb.top + bEdge[i] + k * bSeparation[i];
  zone->bottom = zone->top + bHeight[i];
  // Leaves room between the halves for two edges and a gutter. At size 2, half is 1 + 52 / 2 = 27,
  // so the upper half covers 0 to 21 of the 48 units and the lower half 27 to 48.
  const int32_t half = bEdge[i] + (bHeight[i] + bGutter[i]) / 2;
  if (code - k == kGBUpperHalf) {
    zone->bottom -= half;
  } else if (code & 0xF0) {
    zone->top += half;
  }
}

void SetGBRect(const DrawContext& dc, oZone* zone) {
  *zone = oZone{};
  if (!HasButtons(dc)) return;
  const int32_t i = Index(dc);
  const oZone& vb = GraphNow().vbounds;
  // From the right: an edge, the button, another edge, the white gutter and the black edge that
  // DrawGBs draws along the column.
  zone->left = vb.right - bWidth[i] - 3 * bEdge[i] - bGutter[i];
  zone->top = vb.top;
  zone->right = vb.right;
  zone->bottom = vb.top + bTHeight[i];
}

// Level with the third button, the resolution one, and to the left of the column. There is no
// check for a short frame here, so a point comes back even when no buttons show.
oPoint GBTipAnchor(const DrawContext& dc) {
  const int32_t i = Index(dc);
  const oZone& vb = GraphNow().vbounds;
  return oPoint{vb.right - bWidth[i] - dc.dEight, vb.top + bEdge[i] + 2 * bSeparation[i] + dc.dEight};
}

void DrawGBs(DrawContext& dc, Obj** graph) {
  if (!HasButtons(dc) || dc.DrawPort == nullptr) return;
  const int32_t i = Index(dc);
  const uint8_t flags = GraphRec(graph)->flags;
  const oZone& vb = GraphNow().vbounds;
  oZone z{};
  for (int32_t k = 0; k < 4; ++k) {
    SetAGBRect(dc, &z, k);
    // Pictures are drawn one edge larger on every side than the zones SetAGBRect reports, so the
    // edge around a button isn't part of its zone.
    z.left -= bEdge[i];
    z.top -= bEdge[i];
    z.right += bEdge[i];
    z.bottom += bEdge[i];
    // Rows 4 and 5 of the picture table replace the plain tool and details pictures while their
    // flags are set; the other buttons use their own number as the row.
    const int32_t picture = (k == kGBTool && (flags & kGraphToolArmed)) ? 4 : (k == kGBDetails && (flags & kGraphDetails)) ? 5 : k;
    Icon(dc, gbi[picture], z);
    Line(dc, bGutter[i], &oWhite, {{z.left, z.bottom}, {z.right - bGutter[i], z.bottom}});
  }
  // z is the last button's grown zone: a white gutter and a black edge along the column.
  const int32_t x = z.left - bGutter[i];
  Line(dc, bGutter[i], &oWhite, {{x, vb.top}, {x, z.bottom}});
  // Runs down outside the white gutter, then turns right below the last button's gutter to close
  // the column against the frame.
  Line(dc, bEdge[i], &oBlack, {{x - bEdge[i], vb.top}, {x - bEdge[i], z.bottom + bGutter[i]}, {vb.right - bEdge[i], z.bottom + bGutter[i]}});
}

void DrawGraphIcons(DrawContext& dc, Obj** graph) {
  if (!(dc.dShowIcons || dc.gShowIcons) || dc.DrawPort == nullptr) return;
  oGraphPort* port = dc.DrawPort;
  const oZone& vb = GraphNow().vbounds;
  // At small scales these widths may come out as 0; a minimum of one unit keeps the edges visible.
  const int32_t size = dc.dIconSize, two = std::max<int32_t>(dc.dTwo, 1), half = std::max<int32_t>(dc.dHalf, 1);
  // The graph's kind icon is printed as statement icons are; the controls a mouse works (the
  // frame buttons, the resize corner, the orientation icon) belong to the screen only.
  const bool controls = !Printing();
  if (controls) DrawGBs(dc, graph);
  // The resize corner at the bottom right, edged white inside and black outside on its top and left.
  if (controls) {
    oZone corner{vb.right - size, vb.bottom - size, vb.right, vb.bottom, 0, 0};
    Icon(dc, kResizeCorner, corner);
    Line(dc, two, &oWhite, {{corner.left, corner.bottom}, {corner.left, corner.top}, {corner.right, corner.top}});
    Line(dc, half, &oBlack, {{corner.left - two, corner.bottom}, {corner.left - two, corner.top - two}, {corner.right, corner.top - two}});
  }
  // The kind icon at the top left, edged on its right and bottom.
  oZone kind{vb.left, vb.top, 0, 0, 0, 0};
  // Called with only the left and top set; the right and bottom used for erasing, drawing and
  // edging are read after this call.
  SizePropIcon(dc, &kind);
  port->eraseZone(&kind);
  Icon(dc, Is3DGraph(graph) ? k3DIcon : k2DIcon, kind);
  Line(dc, two, &oWhite, {{kind.right, kind.top}, {kind.right, kind.bottom}, {kind.left, kind.bottom}});
  Line(dc, half, &oBlack, {{kind.right + two, kind.top}, {kind.right + two, kind.bottom + two}, {kind.left, kind.bottom + two}});
  if (controls && Is3DGraph(graph)) {
    // The orientation icon at the bottom left, edged on its top and right.
    oZone o{vb.left, vb.bottom - size, vb.left + size, vb.bottom, 0, 0};
    // The remainder keeps the row within the six orientations of the table.
    Icon(dc, kOrientationIcons[ViewOrientation(Graph3DRec(graph)->matrix) % 6], o);
    Line(dc, two, &oWhite, {{o.right, o.bottom}, {o.right, o.top}, {o.left, o.top}});
    Line(dc, half, &oBlack, {{o.right + two, o.bottom}, {o.right + two, o.top - two}, {o.left, o.top - two}});
  }
}

// Mirrors the layout of DrawGraphIcons and must change along with it. Printing isn't consulted, so
// the zones of the mouse controls are reported then too, although only the kind icon is drawn.
std::vector<oZone> GraphFrameObstacles(DrawContext& dc, Obj** graph) {
  std::vector<oZone> zones;
  if (!(dc.dShowIcons || dc.gShowIcons)) return zones;
  const oZone& vb = GraphNow().vbounds;
  // The white and the black stroke together, with the same minimum widths as in DrawGraphIcons;
  // each icon's zone grows by this much on its inner sides only, since its outer sides lie on the
  // frame.
  const int32_t size = dc.dIconSize, edge = std::max<int32_t>(dc.dTwo, 1) + std::max<int32_t>(dc.dHalf, 1);
  oZone buttons{};
  SetGBRect(dc, &buttons);
  // The column's zone is empty in a short frame and is then left out of the list.
  if (buttons.right > buttons.left) zones.push_back(buttons);
  zones.push_back(oZone{vb.right - size - edge, vb.bottom - size - edge, vb.right, vb.bottom, 0, 0});
  oZone kind{vb.left, vb.top, 0, 0, 0, 0};
  SizePropIcon(dc, &kind);
  zones.push_back(oZone{kind.left, kind.top, kind.right + edge, kind.bottom + edge, 0, 0});
  if (Is3DGraph(graph)) zones.push_back(oZone{vb.left, vb.bottom - size - edge, vb.left + size + edge, vb.bottom, 0, 0});
  return zones;
}
