// The headless host.
#include "platform/host/headless/headless_host.h"

#include <algorithm>
#include <cstring>

#include "core/trace_log.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_layout.h"

// Simulates a window system in memory: windows draw into cairo image surfaces, time is a virtual
// tick count, and input is a queue filled by postEvent. The first applied_ entries of queue_ are
// due and already reflected in the pointer, button and modifiers, although the program has not
// read them yet, so whatever removes one of them must also lower applied_. windows_ owns the
// windows while stack_ holds plain pointers from front to back, utility windows first. Clipboard
// offers gather in offers_ and replace the clipboard at the outermost sync.
oHeadlessHost::oHeadlessHost() = default;
oHeadlessHost::~oHeadlessHost() {
  for (cairo_surface_t* s : spareSurfaces_) cairo_surface_destroy(s);
}

// A closed window's surface is kept for the next window of its size: a notebook opened after
// another one closed (and the palette reopened with it) then paints on memory already in use
// instead of a megabyte or so of new pages, which the system hands out a page fault at a time.
// The surface is painted white as a new one is, so nothing of the closed window shows.
cairo_surface_t* oHeadlessHost::backingSurface(int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  for (auto it = spareSurfaces_.begin(); it != spareSurfaces_.end(); ++it) {
    cairo_surface_t* s = *it;
    // One still drawn on elsewhere (a port of the closed window not yet gone) is not taken.
    if (cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height ||
        cairo_surface_get_reference_count(s) != 1)
      continue;
    // Leaving the list hands its reference to the caller. The iterator is invalid from here on, so
    // the loop must not continue.
    spareSurfaces_.erase(it);
    cairo_surface_flush(s);
    // Cairo requires a flush before its pixels are written directly and a mark_dirty after. Stride
    // times height also covers the padding at the end of each row.
    std::memset(cairo_image_surface_get_data(s), 0xFF,
                static_cast<size_t>(cairo_image_surface_get_stride(s)) * static_cast<size_t>(height));
    cairo_surface_mark_dirty(s);
    return s;
  }
  return oNewBackingSurface(width, height);
}

oHostWindow* oHeadlessHost::newWindow(const oHostWindowSpec& spec) {
  auto w = std::make_unique<oHostWindow>();
  // Ids count upwards and are not reused, so an event still queued for a closed window finds no
  // window rather than a later one.
  w->id = nextId_++;
  w->title = spec.title;
  w->utility = spec.utility;
  w->placement = spec.placement;
  w->kind = spec.kind;
  w->owner = spec.owner;
  w->visible = !spec.hidden;
  w->surface = backingSurface(spec.placement.right - spec.placement.left,
                              spec.placement.bottom - spec.placement.top);
  // The plain pointer is taken before the move, which leaves w empty.
  oHostWindow* out = w.get();
  windows_[out->id] = std::move(w);
  stack_.push_back(out);
  raiseWindow(out);
  // raiseWindow checks the floating windows only for a document window, so a new utility window
  // needs its own check.
  if (out->utility) keepFloatingClear();
  if (spec.kind == kDialogWindowKind && mTheDialog) {
    // A dialog's standard items are painted into its surface, so that a dump shows them.
    cairo_t* cr = cairo_create(out->surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Item numbers start at 1, hence the inclusive upper bound.
    for (int32_t n = 1; n <= static_cast<int32_t>(mTheDialog->items.size()); ++n) dialogItemChanged(out, n);
  }
  return out;
}

namespace {
// The simulated window manager frames every window with a title bar and no borders.
oZone outerFrame(const oHostWindow* w, int32_t titleBar) {
  // Placement is the content alone: content with its top at 100 and a 22 high bar has a frame
  // starting at 78.
  return oZone{w->placement.left, w->placement.top - titleBar, w->placement.right, w->placement.bottom, 0, 0};
}
}  // namespace

void oHeadlessHost::keepFloatingClear() {
  oHostWindow* owner = nullptr;
  // The owner is the frontmost visible window that is neither utility nor dialog. Without one
  // there are no bars to keep clear, and nothing moves.
  for (oHostWindow* x : stack_)
    if (!x->utility && x->kind != kDialogWindowKind && x->visible) {
      owner = x;
      break;
    }
  if (!owner) return;
  const int32_t bar = titleBarHeight();
  const oZone ownerFrame = outerFrame(owner, bar);
  for (oHostWindow* u : stack_) {
    if (!u->utility || !u->visible) continue;
    const oZone frame = outerFrame(u, bar);
    if (!oCoversBars(frame, ownerFrame, owner->placement.top)) continue;
    const oZone to = oPlaceFloating(ownerFrame, owner->placement.top, frame.right - frame.left,
                                    frame.bottom - frame.top, bar, oHostWorkAreaAt(owner->placement));
    // Both positions are frame corners, so the content moves by their difference and keeps its
    // size. A frame at 10,50 sent to 300,78 shifts the content by 290,28, from 10,72 to 300,100.
    oOffsetZone(&u->placement, to.left - frame.left, to.top - frame.top);
    oTrace("floating window \"%s\" placed at %d,%d clear of \"%s\"", u->title.c_str(), u->placement.left,
           u->placement.top, owner->title.c_str());
  }
}

void oHeadlessHost::dialogItemChanged(oHostWindow* w, int32_t item) {
  const oDialogItemState* it = mTheDialog ? mTheDialog->Item(item) : nullptr;
  // Without an open dialog the item is null too, so this test also guards the uses of mTheDialog
  // below.
  if (!it || !w || !w->surface) return;
  cairo_t* cr = cairo_create(w->surface);
  oPaintDialogItem(cr, *it, item == mDefaultItem, item == mTheDialog->focus);
  cairo_destroy(cr);
}

void oHeadlessHost::disposeWindow(oHostWindow* w) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  unmaximized_.erase(w->id);
  // Kept: the surfaces of the last few windows closed (a notebook's and its palette's).
  if (w->surface) {
    // When the list is full the oldest surface goes. Only the host's reference is dropped, so a
    // port still drawing on it keeps it alive.
    if (spareSurfaces_.size() == kSpareSurfaces) {
      cairo_surface_destroy(spareSurfaces_.front());
      spareSurfaces_.erase(spareSurfaces_.begin());
    }
    spareSurfaces_.push_back(w->surface);
    w->surface = nullptr;
  }
  // Destroys the window, so everything that needs w comes before this.
  windows_.erase(w->id);
}

std::vector<oHostWindow*> oHeadlessHost::frontToBack() { return stack_; }

// Moves w to position `at` of the stack, then keeps the utility windows above the others as a
// window manager does with windows kept above.
void oHeadlessHost::restack(oHostWindow* w, size_t at) {
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  // With w already taken out, the position counts the other windows only, and one past the end
  // means last.
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(std::min(at, stack_.size())), w);
  // The partition is stable, so the order within each group survives. Raising B in palette, A, B
  // gives B, palette, A and then palette, B, A.
  std::stable_partition(stack_.begin(), stack_.end(),
                        [](const oHostWindow* x) { return x->utility; });
}

void oHeadlessHost::raiseWindow(oHostWindow* w) {
  restack(w, 0);
  if (!w->utility) keepFloatingClear();
}

void oHeadlessHost::placeBehind(oHostWindow* w, oHostWindow* behind) {
  // Going on would remove the very window to search for, and w would end up in front.
  if (w == behind) return;
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  auto it = std::find(stack_.begin(), stack_.end(), behind);
  // The index is found after w is removed, so it needs no correction: putting A behind C in A, B,
  // C leaves B, C, finds C at 1 and inserts at 2, giving B, C, A. A window not in the stack sends
  // w to the front.
  restack(w, it == stack_.end() ? 0 : static_cast<size_t>(it - stack_.begin()) + 1);
}

void oHeadlessHost::showWindow(oHostWindow* w, bool show) {
  w->visible = show;
  if (show) keepFloatingClear();
}

void oHeadlessHost::toggleMaximized(oHostWindow* w) {
  oZone to;
  // An entry in unmaximized_ is what marks a window as maximized, and it holds the placement to
  // return to.
  if (auto it = unmaximized_.find(w->id); it != unmaximized_.end()) {
    to = it->second;
    unmaximized_.erase(it);
  } else {
    unmaximized_[w->id] = w->placement;
    to = oHostWorkAreaAt(w->placement);
    to.top += titleBarHeight();
  }
  // The window manager moves the window at once; its new size reaches the program as an event.
  w->placement.left = to.left;
  w->placement.top = to.top;
  // The surface keeps its old size until the program acts on the event, so the placement must
  // match it. A 400 x 300 window maximized in a work area of 0,0,1024,768 is placed at
  // 0,22,400,322 while the event carries 1024 x 746.
  w->placement.right = w->placement.left + cairo_image_surface_get_width(w->surface);
  w->placement.bottom = w->placement.top + cairo_image_surface_get_height(w->surface);
  oHostEvent e;
  e.kind = oHostEvent::Resize;
  e.window = w->id;
  e.area = oZone{0, 0, to.right - to.left, to.bottom - to.top, 0, 0};
  postEvent(e);
}

oZone oHeadlessHost::contentBounds(oHostWindow* w) { return w->placement; }

std::vector<oHostMonitor> oHeadlessHost::monitors() { return screens; }

int32_t oHeadlessHost::titleBarHeight() { return 22; }

oHostWindow* oHeadlessHost::window(int32_t id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

void oHeadlessHost::setTitle(oHostWindow* w, const std::string& title) { w->title = title; }

void oHeadlessHost::placeWindow(oHostWindow* w, const oZone& placement) {
  oResizeBackingSurface(w, placement.right - placement.left, placement.bottom - placement.top);
  w->placement = placement;
  // This can move w itself when it is a floating window put over the bars.
  keepFloatingClear();
}

void oHeadlessHost::present(oHostWindow*, const oZone&) { ++presented; }

oZone oHeadlessHost::workArea() { return screens.empty() ? oZone{0, 0, 1024, 768, 0, 0} : screens[0].workArea; }

uint32_t oHeadlessHost::tickCount() { return now_; }

void oHeadlessHost::advance(uint32_t ticks) {
  now_ += ticks;
  applyDueEvents();
}

void oHeadlessHost::delay(uint32_t ticks) {
  advance(ticks);
  // Moves the pointer has already followed wait for nobody: the hand goes on meanwhile.
  bool idle = true;
  // Idle means the queue is empty or holds nothing but applied mouse moves. A waiting click, key
  // or future event keeps whileWaiting from running.
  for (size_t i = 0; i < queue_.size() && idle; ++i)
    idle = i < applied_ && queue_[i].kind == oHostEvent::MouseMove;
  if (whileWaiting && idle) whileWaiting();
}

void oHeadlessHost::postEvent(oHostEvent e) {
  // A time of 0 stands for now. The queue stays in posting order and is not sorted, so an event
  // for tick 50 behind one for tick 100 waits until 100.
  if (e.when == 0) e.when = now_;
  queue_.push_back(e);
  applyDueEvents();
}

void oHeadlessHost::applyDueEvents() {
  // Stops at the first event not yet due: with times 5, 10 and 20 at tick 10, applied_ becomes 2.
  while (applied_ < queue_.size() && queue_[applied_].when <= now_) {
    const oHostEvent& e = queue_[applied_++];
    if (e.kind == oHostEvent::MouseDown || e.kind == oHostEvent::MouseUp ||
        e.kind == oHostEvent::MouseMove) {
      const oHostWindow* w = window(e.window);
      pointerWindow_ = e.window;
      // The pointer is kept in global coordinates: 5,6 in a window at 100,122 becomes 105,128.
      // Without a known window the point is taken as global already.
      pointer_ = w ? oPoint{e.where.h + w->placement.left, e.where.v + w->placement.top} : e.where;
      if (e.kind == oHostEvent::MouseDown) button_ = true;
      if (e.kind == oHostEvent::MouseUp) button_ = false;
    }
    modifiers_ = e.modifiers;
  }
}

bool oHeadlessHost::nextEvent(oHostEvent* out, uint32_t waitTicks) {
  applyDueEvents();
  if (queue_.empty() || queue_.front().when > now_) {
    // Waiting is virtual: the clock jumps to the next event or to the end of the wait.
    const uint32_t until = now_ + waitTicks;
    // At tick 100 with a wait of 10, an event at 105 moves the clock by 5 and is returned. One at
    // 115 moves it by 10 and stays queued.
    if (queue_.empty() || queue_.front().when > until) {
      advance(waitTicks);
      return false;
    }
    advance(queue_.front().when - now_);
  }
  *out = queue_.front();
  queue_.pop_front();
  // The event removed was among the applied ones, so the count shifts with the queue.
  if (applied_ > 0) --applied_;
  // The program has yet to act on the new size, so the check is left to the next pump.
  if (out->kind == oHostEvent::Resize) floatingPending_ = true;
  return true;
}

void oHeadlessHost::pump() {
  if (!floatingPending_) return;
  floatingPending_ = false;
  keepFloatingClear();
}

bool oHeadlessHost::takeMouseUp(oHostEvent* out) {
  applyDueEvents();
  // Searches due events only, so a release scheduled for later is not taken early. Events ahead of
  // the release stay queued.
  for (size_t i = 0; i < applied_; ++i)
    if (queue_[i].kind == oHostEvent::MouseUp) {
      *out = queue_[i];
      queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
      --applied_;
      return true;
    }
  return false;
}

bool oHeadlessHost::buttonDown() {
  applyDueEvents();
  // Runs ahead of nextEvent: a due release makes this false even while it still waits in the
  // queue.
  return button_;
}

oPoint oHeadlessHost::pointer(const oHostWindow* w) {
  applyDueEvents();
  if (!w) return pointer_;
  // Worked out from the window's present placement, so moving a window under a resting pointer
  // changes the result.
  return oPoint{pointer_.h - w->placement.left, pointer_.v - w->placement.top};
}

int32_t oHeadlessHost::modifiers() {
  applyDueEvents();
  // The button bit is added here because each applied event overwrites modifiers_.
  return modifiers_ | (button_ ? kModButton : 0);
}

void oHeadlessHost::setCursor(int32_t cursorId) { log.push_back("cursor " + std::to_string(cursorId)); }
void oHeadlessHost::beep() { log.push_back("beep"); }
void oHeadlessHost::requestAttention(bool urgent) {
  log.push_back(std::string("attention ") + (urgent ? "1" : "0"));
}

bool oHeadlessHost::dumpWindow(const oHostWindow* w, const std::string& path) {
  cairo_surface_flush(w->surface);
  return cairo_surface_write_to_png(w->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool oHeadlessHost::peekEvent(size_t i, oHostEvent* out) {
  applyDueEvents();
  // Indexes count from the front of the queue, as in removeEvent, and events not yet due are out
  // of reach.
  if (i >= applied_) return false;
  *out = queue_[i];
  return true;
}

void oHeadlessHost::removeEvent(size_t i) {
  applyDueEvents();
  if (i >= applied_) return;
  queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
  --applied_;
}

bool oHeadlessHost::clipboardClear() {
  ++clipboardClears;
  // Drops the pending offers only. The published clipboard stays until a sync replaces it.
  offers_.clear();
  return true;
}

void oHeadlessHost::clipboardPut(const std::string& type, const std::string& bytes) {
  // One entry per type: a repeated type replaces its bytes and keeps its place in the order.
  for (auto& o : offers_)
    if (o.first == type) {
      o.second = bytes;
      return;
    }
  offers_.emplace_back(type, bytes);
}

bool oHeadlessHost::clipboardSync(bool outermost) {
  ++clipboardSyncs;
  // A nested sync, or one with nothing offered, leaves the published clipboard as it was.
  if (outermost && !offers_.empty()) {
    clipboard = std::move(offers_);
    offers_.clear();
    clipboardOwned = true;
    ++clipboardPublished;
  }
  return true;
}

void oHeadlessHost::clipboardCancel() { offers_.clear(); }

std::vector<std::string> oHeadlessHost::clipboardTypes() {
  std::vector<std::string> types;
  // Reads what was published, so a copy still under way does not show.
  for (const auto& item : clipboard) types.push_back(item.first);
  return types;
}

bool oHeadlessHost::clipboardGet(const std::string& type, std::string* bytes) {
  for (const auto& item : clipboard)
    if (item.first == type) {
      *bytes = item.second;
      return true;
    }
  return false;
}
