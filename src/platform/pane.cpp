// The pane tree: routing down, invalidation up, edge-flag resizing, activation of children.
#include "platform/pane.h"

#include "platform/graphics.h"
#include "platform/window.h"
#include "typeset/display_metrics.h"

// Panes form an intrusive tree: a parent holds its first child, and siblings are chained through
// next in the order they were appended. Pointer events go down to the child that childAt finds,
// with the point converted on the way, while title, focus, close and invalidation calls climb
// through parent until a root or an override ends them. Location, port zone, clip zone and origin
// describe the same rectangle in different coordinates, so a change of size or place has to move
// them together.
oPane* oDesktop = nullptr;

oPane::oPane() : oWidget(nullptr, oZone{0, 0, 0, 0, 0, 0}, 0, 0) {}

oPane::~oPane() {
  // Each child unlinks itself from this list as it goes.
  while (firstChild) delete firstChild;
  // A root has no sibling list to leave; its parent is null or itself.
  if (!isRoot()) {
    // link points at the field that refers to this pane, firstChild or a sibling's next, so
    // removing the first child needs no case of its own.
    oPane** link = &parent->firstChild;
    while (*link && *link != this) link = &(*link)->next;
    if (*link) *link = next;
  }
  if (oDesktop == this) oDesktop = nullptr;
}

void oPane::appendTo(oPane* p) {
  parent = p;
  next = nullptr;
  // The child list is emptied here, so a pane has to be attached before it gets children.
  firstChild = nullptr;
  oPane** link = &p->firstChild;
  while (*link) link = &(*link)->next;
  *link = this;
}

void oPane::initPane(oPane* p, const oZone& loc, oPoint origin) {
  location = loc;
  edgeFlags = static_cast<uint8_t>((edgeFlags & ~(kEdgeTopFollowsBottom | kEdgeLeftFollowsRight)) |
                                   kEdgeBottomFollowsBottom | kEdgeRightFollowsRight);
  appendTo(p);
  window = p->window;
  followSurface();
  // With a parent origin of 100, loc.left 20 and origin.h 5 this gives 115: the pane's point 5
  // lands on window pixel 120, as the parent's point 20 does.
  originH = p->originH + loc.left - origin.h;
  originV = p->originV + loc.top - origin.v;
  oZone z = loc;
  oMoveZone(&z, origin.h, origin.v);
  initWidget(z);
}

void oPane::initNormalPane(const char* title, const oZone& zone, uint8_t windowFlags) {
  auto* w = new oWindow;
  w->initWindow(title, zone, windowFlags);
  w->focused = this;
  initPane(w, w->portZone, oPoint{0, 0});
}

oPoint oPointInChild(const oPane* c, oPoint p) {
  return oPoint{p.h - c->location.left + c->portZone.left, p.v - c->location.top + c->portZone.top};
}

// Where siblings overlap, the one appended first wins.
oPane* oPane::childAt(oPoint p) const {
  for (oPane* c = firstChild; c; c = c->next)
    if (oPtInZone(&c->location, &p)) return c;
  return nullptr;
}

void oPane::birth() {
  if (!isRoot()) parent->birth();
}

void oPane::focus() {
  if (!isRoot()) parent->focus();
}

// The answer is the location of the root, or of the nearest ancestor that overrides this, not the
// pane's own.
void oPane::getLocation(oZone* out) const {
  if (isRoot())
    *out = location;
  else
    parent->getLocation(out);
}

void oPane::setTitle(const char* title) {
  if (!isRoot()) parent->setTitle(title);
}

void oPane::getTitle(std::string* title) {
  if (!isRoot())
    parent->getTitle(title);
  else
    title->clear();
}

void oPane::invalidate(const oZone* z) {
  if (isRoot()) return;
  if (!z) {
    parent->invalidate(&location);
    return;
  }
  oZone moved = *z;
  oOffsetZone(&moved, location.left, location.top);
  // Clipping to location keeps a child from invalidating its parent's area outside itself; with no
  // overlap the climb stops.
  if (oSectZone(&moved, &location, &moved)) parent->invalidate(&moved);
}

uint8_t oPane::needsRepaint(const oZone* z) {
  if (isRoot()) return 0;
  if (!z) return parent->needsRepaint(&location);
  oZone moved = *z;
  oOffsetZone(&moved, location.left, location.top);
  return parent->needsRepaint(&moved);
}

bool oPane::close() { return isRoot() ? false : parent->close(); }
bool oPane::keystroke(int32_t) { return false; }
bool oPane::queuedKeystroke(int32_t key) { return keystroke(key); }
void oPane::settleLayout() {}
bool oPane::asianKeystroke(uint16_t) { return false; }

void oPane::cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone) {
  if (oPane* c = childAt(p)) {
    c->cursor(oPointInChild(c, p), code, value, zone);
    // The child answers in its own coordinates, so this undoes oPointInChild: with location.left
    // 50 and portZone.left 10, parent point 53 went down as 13, and a zone edge at 13 comes back
    // as 53.
    oOffsetZone(zone, c->location.left - c->portZone.left, c->location.top - c->portZone.top);
    return;
  }
  *code = 0;
  *value = 0;
  *zone = portZone;
}

void oPane::click(oPoint p) {
  if (oPane* c = childAt(p)) c->click(oPointInChild(c, p));
}

void oPane::rclick(oPoint p) {
  if (oPane* c = childAt(p)) c->rclick(oPointInChild(c, p));
}

bool oPane::confirmClose() {
  for (oPane* c = firstChild; c; c = c->next)
    if (!c->confirmClose()) return false;
  return true;
}

// The port zone's top-left stays fixed, so size changes come off its right and bottom. With both
// vertical flags, d.v 10 and height 100, the height goes to 90 and back to 100 while location and
// originV move down by 10.
void oPane::resize(oPoint d) {
  followSurface();
  if (edgeFlags & kEdgeTopFollowsBottom) {
    originV += d.v;
    portHeight -= d.v;
    portZone.bottom -= d.v;
    clipZone.bottom -= d.v;
    location.top += d.v;
  }
  if (edgeFlags & kEdgeBottomFollowsBottom) {
    portHeight += d.v;
    portZone.bottom += d.v;
    clipZone.bottom += d.v;
    location.bottom += d.v;
  }
  if (edgeFlags & kEdgeLeftFollowsRight) {
    originH += d.h;
    portWidth -= d.h;
    portZone.right -= d.h;
    clipZone.right -= d.h;
    location.left += d.h;
  }
  if (edgeFlags & kEdgeRightFollowsRight) {
    portWidth += d.h;
    portZone.right += d.h;
    clipZone.right += d.h;
    location.right += d.h;
  }
  if (oCurrentPort() == this) mResetThePort();
  for (oPane* c = firstChild; c; c = c->next) c->resize(d);
}

// Parents are computed before their children, because each origin builds on the parent's.
void oPane::resetOffset() {
  if (!isRoot()) {
    originH = parent->originH + location.left - portZone.left;
    originV = parent->originV + location.top - portZone.top;
  }
  for (oPane* c = firstChild; c; c = c->next) c->resetOffset();
}

void oPane::repaint() {
  for (oPane* c = firstChild; c; c = c->next)
    if (needsRepaint(&c->location)) c->repaint();
}

void oPane::repaintFrameGhost(uint8_t after) {
  for (oPane* c = firstChild; c; c = c->next)
    if (needsRepaint(&c->location)) c->repaintFrameGhost(after);
}

void oPane::activateAux() {
  for (oPane* c = firstChild; c; c = c->next) c->activateAux();
}

void oPane::deactivateAux() {
  for (oPane* c = firstChild; c; c = c->next) c->deactivateAux();
}

void oPane::activate() {}
void oPane::deactivate() {}
void oPane::blink() {}
bool oPane::background() { return false; }

void oInitWindows() {
  if (oDesktop) return;
  auto* d = new oPane;
  // Being its own parent is what makes isRoot true and ends the upward calls.
  d->parent = d;
  d->edgeFlags = static_cast<uint8_t>(d->edgeFlags & ~(16 | 32));
  d->originH = d->originV = 0;
  d->sixteenPoints = TheDisplayStyle.oScreenSixteenPoints;
  d->onePoint = TheDisplayStyle.oScreenOnePoint;
  oDesktop = d;
  if (oGraphics().breath) oGraphics().breath();
}

void oFreeWindows() { delete oDesktop; }
