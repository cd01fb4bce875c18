// The pane tree: everything on screen is a pane, a drawing port that is also a node of a tree
// rooted at the desktop. Clicks, context clicks and cursor questions travel down to the child
// under the point, in that child's coordinates; invalidations travel up to the window, which
// hands them to the host.
//
// Coordinates: point p of a pane's drawing coordinates is window pixel p + drawing offset
// (originH, originV), and parent point p - drawing zone's top-left + location's top-left. The
// drawing zone is portZone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/widget.h"

// Edge flags: how a pane follows a resize of its parent.
inline constexpr uint8_t kEdgeTopFollowsBottom = 1, kEdgeLeftFollowsRight = 2,
                         kEdgeBottomFollowsBottom = 4, kEdgeRightFollowsRight = 8;

class oWindow;

class oPane : public oWidget {
 public:
  oPane();
  ~oPane() override;

  // Makes this constructed pane the last child of parent at location (parent's drawing
  // coordinates), origin being the drawing coordinate of its top-left corner.
  void initPane(oPane* parent, const oZone& location, oPoint origin);
  // Creates a top-level window (title in the program's character set) that this pane fills,
  // as its focused pane.
  void initNormalPane(const char* title, const oZone& zone, uint8_t windowFlags);

  virtual void birth();
  virtual void focus();
  virtual void getLocation(oZone* out) const;
  virtual void setTitle(const char* title);
  virtual void getTitle(std::string* title);
  // Null: the whole pane. A zone is taken relative to the pane's top-left corner.
  virtual void invalidate(const oZone* z);
  virtual uint8_t needsRepaint(const oZone* z);
  virtual bool close();
  virtual bool keystroke(int32_t key);
  // A key with more keys queued behind it for the same window: the pane may leave the layout
  // work the key owes (sizing, highlight, scrolling) to the last of them, as long as
  // settleLayout() finishes it before anything reads the layout.
  virtual bool queuedKeystroke(int32_t key);
  virtual void settleLayout();
  virtual bool asianKeystroke(uint16_t value);
  // Cursor code (0 the arrow), a value, and the zone in this pane's coordinates over which the
  // answer holds.
  virtual void cursor(oPoint p, int32_t* code, int32_t* value, oZone* zone);
  virtual void click(oPoint p);
  virtual void rclick(oPoint p);
  virtual bool confirmClose();
  // The parent's width and height changed by delta.
  virtual void resize(oPoint delta);
  virtual void resetOffset();
  virtual void repaint();
  virtual void repaintFrameGhost(uint8_t after);
  virtual void activateAux();
  virtual void deactivateAux();
  virtual void activate();
  virtual void deactivate();
  virtual void blink();
  virtual bool background();

  oPane* next = nullptr;
  oPane* firstChild = nullptr;
  oPane* parent = nullptr;
  oZone location{};
  uint8_t edgeFlags = kEdgeBottomFollowsBottom | kEdgeRightFollowsRight;

 protected:
  bool isRoot() const { return parent == this || parent == nullptr; }
  // The child whose location holds p, or null.
  oPane* childAt(oPoint p) const;
  void appendTo(oPane* parent);
};

// Point p of the parent's coordinates in the child's drawing coordinates.
oPoint oPointInChild(const oPane* child, oPoint p);

// The root of the tree; its children are the top-level windows in creation order.
extern oPane* oDesktop;
// Creates the desktop (graphics start-up); oFreeWindows deletes it and every pane.
void oInitWindows();
void oFreeWindows();
