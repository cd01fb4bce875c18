// Turning a 3-D graph by the mouse.
#include "graphs/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/real_to_int.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "notebook/click.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/pane.h"
#include "typeset/draw_context.h"

namespace {

// Turns a 3-D graph with the mouse and can leave it spinning. A press fills the shared record
// turn, and the tracking callbacks apply pointer moves to its matrix. If the image is incomplete,
// a ghost cube shows the drag and the graph takes the matrix at release; otherwise it is imaged at
// each step. The last step becomes the velocity that KeepRotating applies again. SetLimits must
// run first, because the turns read the current graph's plot area.
constexpr double kPi = 3.14159265358979323846;

// lasthere is the press point until the drag becomes significant, and afterwards the last position
// already applied; a new turn is measured from it.
struct Turn {
  Obj** graph = nullptr;
  oPoint lasthere{};
  bool significant = false;
  double m[9] = {};
  GhostCube ghost{};
} turn;

void LoadMatrix(Obj** graph) {
  const float* f = Graph3DRec(graph)->matrix;
  for (int32_t i = 0; i < 9; ++i) turn.m[i] = f[i];
}

// The working matrix, made orthonormal, becomes the graph's; the projection follows it.
void StoreMatrix() {
  // Many small turns add up rounding errors that would skew the axes, so the rows are squared up
  // before being narrowed to float.
  Orthonormalize(turn.m);
  float* f = Graph3DRec(turn.graph)->matrix;
  CurrentGraph& g = GraphNow();
  for (int32_t i = 0; i < 9; ++i) {
    f[i] = static_cast<float>(turn.m[i]);
    g.m[i] = turn.m[i];
    g.sfm[i] = RealToSFixed(turn.m[i]);
  }
}

void UseMatrix() {
  CurrentGraph& g = GraphNow();
  for (int32_t i = 0; i < 9; ++i) g.m[i] = turn.m[i];
}

// A position is a drag once it lies 7 or more units from the press.
bool Significant(const oPoint* p) {
  // Both axes are added: 4 across and 3 down make 7. Once set, the flag stays, so returning to the
  // press point remains a drag.
  if (!turn.significant && std::abs(p->h - turn.lasthere.h) + std::abs(p->v - turn.lasthere.v) >= 7)
    turn.significant = true;
  return turn.significant;
}

void TurnTo(const oPoint* p) {
  const oZone& f = GraphNow().fbounds;
  // m[2] is the sideways part of the z axis on the screen. GlobeRotate leaves it unchanged, so a
  // globe drag stays one, while SideRotate can change it.
  if (!mOptionModifier && std::fabs(turn.m[2]) < 0.01)
    GlobeRotate(turn.m, turn.lasthere, *p, f);
  else
    SideRotate(turn.m, p->h - turn.lasthere.h, turn.lasthere.v - p->v, f);
}

// Callers draw the same cube a second time to take it off the screen, so turn.ghost must not
// change between the two drawings.
void DrawGhost() {
  oPane* view = WorkingView();
  if (view == nullptr) return;
  const GhostCube& c = turn.ghost;
  view->startGhostLine(c.width);
  view->moveTo(c.corner[c.index[0]].h, c.corner[c.index[0]].v);
  for (int32_t i = 1; i < 8; ++i) view->lineTo(c.corner[c.index[i]].h, c.corner[c.index[i]].v);
  view->moveTo(c.corner[c.index[8]].h, c.corner[c.index[8]].v);
  for (int32_t i = 9; i < 11; ++i) view->lineTo(c.corner[c.index[i]].h, c.corner[c.index[i]].v);
  view->endLine();
}

void CalcGhost() {
  UseMatrix();
  CalcGhostCube(&turn.ghost);
}

void hand3dragGhost(oPoint* p) {
  if (!Significant(p) || (p->h == turn.lasthere.h && p->v == turn.lasthere.v)) return;
  TurnTo(p);
  DrawGhost();
  CalcGhost();
  DrawGhost();
  turn.lasthere = *p;
}

void StartAnimatingMaybe(Obj** graph) {
  if (NotebookHooks().StartAnimating) NotebookHooks().StartAnimating(graph);
}

void DropFrames(DrawContext& dc, Obj** graph) {
  if (GraphMotionTable().dropFrames) GraphMotionTable().dropFrames(dc, graph);
}

int32_t hand3releaseGhost(DrawContext& dc, oPoint*) {
  DrawGhost();
  if (turn.significant)
    DropFrames(dc, turn.graph);
  else
    CheckReCompile();
  StoreMatrix();
  if ((GraphRec(turn.graph)->flags & kGraphAnimated) && !turn.significant && NotebookHooks().StartAnimating) {
    StartAnimatingMaybe(turn.graph);
    return 1;
  }
  DeDrawGraph(dc, turn.graph, 1);
  ChangeNotebook();
  return 1;
}

void hand3Redraw(DrawContext& dc, oPoint p) {
  // The velocity must be taken before lasthere moves, or it would be zero. A step of 130 turns the
  // graph by 130 but spins it on at 100.
  gRotatingVelocity[0] = std::clamp(p.h - turn.lasthere.h, -100, 100);
  gRotatingVelocity[1] = std::clamp(p.v - turn.lasthere.v, -100, 100);
  TurnTo(&p);
  turn.lasthere = p;
  StoreMatrix();
  GraphRec(turn.graph)->flags |= kGraphMustImage;
  ImageOneGraph(dc, turn.graph);
}

void hand3dragRedraw(DrawContext& dc, oPoint* p) {
  if (!Significant(p)) return;
  if (p->h == turn.lasthere.h && p->v == turn.lasthere.v) {
    // The pointer rests: the last step moved nothing, and a release now leaves no spin.
    gRotatingVelocity[0] = gRotatingVelocity[1] = 0;
    return;
  }
  hand3Redraw(dc, *p);
}

int32_t hand3releaseRedraw(DrawContext& dc, oPoint* p) {
  Obj** graph = turn.graph;
  if (turn.significant) {
    ChangeNotebook();
    DropFrames(dc, graph);
    hand3Redraw(dc, oPoint{turn.lasthere.h + gRotatingVelocity[0], turn.lasthere.v + gRotatingVelocity[1]});
  } else {
    CheckReCompile();
    gRotatingVelocity[0] = gRotatingVelocity[1] = 0;
    hand3Redraw(dc, *p);
  }
  if (!turn.significant) {
    if (GraphRec(graph)->flags & kGraphAnimated) StartAnimatingMaybe(graph);
    return 1;
  }
  // A slower last step leaves the graph at rest: with dOne at 2, a step of (1, 0) stops and (1, 1)
  // spins on.
  if (std::abs(gRotatingVelocity[0]) + std::abs(gRotatingVelocity[1]) >= std::max<int32_t>(dc.dOne, 1))
    gRotatingGraph = graph;
  return 1;
}

}  // namespace

void GlobeRotate(double m[9], oPoint from, oPoint to, const oZone& f) {
  const double W = f.right - f.left, H = f.bottom - f.top;
  const int32_t ch = (f.left + f.right) / 2, cv = (f.top + f.bottom) / 2;
  const double fx = (to.h - from.h) / W, phi = (from.v - to.v) / H;
  // The two angles may lie on either side of the cut at pi. With a full turn added, subtracting is
  // enough: from 3.1 to -3.1 gives -6.2 + 6.28, about 0.08.
  double d = std::atan2(to.v - cv, to.h - ch) - std::atan2(from.v - cv, from.h - ch) + 2 * kPi;
  while (d > kPi) d -= 2 * kPi;
  d = std::clamp(d, -1.0, 1.0);
  // With the z axis along the screen, m[5] is near 1 or -1 and a sideways move spins the graph.
  // Seen end on, m[8] is, and the angle around the centre counts instead. The odd power keeps the
  // sign and fades quickly: 0.9 gives about 0.21.
  const double theta = fx * m[5] - std::pow(m[8], 15) * d;
  const double c = std::cos(theta), s = std::sin(theta);
  for (int32_t r = 0; r < 3; ++r) {
    const double x = m[3 * r], y = m[3 * r + 1];
    m[3 * r] = c * x - s * y;
    m[3 * r + 1] = s * x + c * y;
  }
  const double C = std::cos(phi), S = std::sin(phi);
  for (int32_t k = 0; k < 3; ++k) {
    const double y = m[3 + k], z = m[6 + k];
    m[3 + k] = C * y + S * z;
    m[6 + k] = C * z - S * y;
  }
}

// A move across the whole plot area turns by one radian. The second turn uses the z row changed by
// the first, so their order matters.
void SideRotate(double m[9], int32_t dh, int32_t dv, const oZone& f) {
  const double a = dh / static_cast<double>(f.right - f.left), b = dv / static_cast<double>(f.bottom - f.top);
  const double c = std::cos(a), s = std::sin(a);
  for (int32_t k = 0; k < 3; ++k) {
    const double x = m[k], z = m[6 + k];
    m[k] = c * x - s * z;
    m[6 + k] = s * x + c * z;
  }
  const double C = std::cos(b), S = std::sin(b);
  for (int32_t k = 0; k < 3; ++k) {
    const double y = m[3 + k], z = m[6 + k];
    m[3 + k] = C * y + S * z;
    m[6 + k] = C * z - S * y;
  }
}

void Orthonormalize(double m[9]) {
  auto dot = [&](int32_t a, int32_t b) { return m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2]; };
  for (int32_t r = 0; r < 3; ++r) {
    // Earlier rows already have unit length, so k is the length of the part to remove. Row x keeps
    // its direction.
    for (int32_t q = 0; q < r; ++q) {
      const double k = dot(r, q);
      for (int32_t i = 0; i < 3; ++i) m[3 * r + i] -= k * m[3 * q + i];
    }
    const double n = std::sqrt(dot(r, r));
    if (n > 0)
      for (int32_t i = 0; i < 3; ++i) m[3 * r + i] /= n;
  }
}

void CalcGhostCube(GhostCube* cube) {
  const CurrentGraph& g = GraphNow();
  for (int32_t c = 0; c < 8; ++c) {
    double h = 0, v = 0;
    ThreeDToPix((c & 1) ? g.min[0] : g.max[0], (c & 2) ? g.min[1] : g.max[1], (c & 4) ? g.min[2] : g.max[2], &h, &v);
    cube->corner[c] = oPoint{oRealToInt32(std::trunc(h)), oRealToInt32(std::trunc(v))};
  }
  // The signs of the z row pick the far corner, and exclusive-or renumbers the path from it. The
  // path holds no 0, so that corner is not visited; far = 1 starts at 1 ^ 7 = 6.
  const int32_t far = (g.m[6] < 0 ? 1 : 0) | (g.m[7] < 0 ? 2 : 0) | (g.m[8] < 0 ? 4 : 0);
  static constexpr int32_t kPath[11] = {7, 6, 4, 5, 7, 3, 1, 5, 3, 2, 6};
  for (int32_t i = 0; i < 11; ++i) cube->index[i] = far ^ kPath[i];
  if (std::fabs(g.m[2]) >= 0.01) {
    cube->width = 1;
    return;
  }
  // 12/pi counts steps of 15 degrees: the lines thicken near multiples of them.
  const double A = std::atan(g.m[0] / g.m[1]) * 3.8197, B = std::atan(g.m[5] / g.m[8]) * 3.8197;
  const int32_t w = std::fabs(A - std::floor(A + 0.5)) < 0.033 ? 2 : 1;
  // 0.033 of a step is about half a degree. One angle that close gives width 2, both give 4.
  cube->width = std::fabs(B - std::floor(B + 0.5)) < 0.033 ? 2 * w : w;
}

int32_t RotateDrag(DrawContext& dc, oPoint* where, Obj** graph) {
  SetLimits(dc, graph);
  turn.graph = graph;
  turn.lasthere = *where;
  turn.significant = false;
  LoadMatrix(graph);
  if (!(GraphRec(graph)->flags & kGraphImageComplete)) {
    CalcGhost();
    DrawGhost();
    return TrackInActiveView(hand3dragGhost, [&dc](oPoint* p) { return hand3releaseGhost(dc, p); }, nullptr);
  }
  return TrackInActiveView([&dc](oPoint* p) { hand3dragRedraw(dc, p); },
                            [&dc](oPoint* p) { return hand3releaseRedraw(dc, p); }, nullptr);
}

bool KeepRotating(DrawContext& dc, Obj** graph) {
  if (graph != turn.graph) {
    turn.graph = graph;
    turn.significant = true;
  }
  if (oCatchError([&] { SetLimits(dc, graph); }) != 0) {
    oDropError();
    gRotatingGraph = nullptr;
    return false;
  }
  // The matrix is read anew because turn may still hold another graph's.
  LoadMatrix(graph);
  hand3Redraw(dc, oPoint{turn.lasthere.h + gRotatingVelocity[0], turn.lasthere.v + gRotatingVelocity[1]});
  if (!(GraphRec(graph)->flags & kGraphImageComplete)) gRotatingGraph = nullptr;
  return true;
}

void StartRotating(DrawContext& dc, Obj** graph) {
  SetLimits(dc, graph);
  const oZone& f = GraphNow().fbounds;
  turn.graph = graph;
  // No press exists here, so the plot area's centre stands in for it; KeepRotating finds
  // turn.graph already set and steps from there.
  turn.lasthere = oPoint{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  turn.significant = true;
  gRotatingGraph = graph;
}
