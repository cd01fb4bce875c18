// The pixmap cache.
#include "graphs/pixmap_cache.h"

#include <algorithm>
#include <map>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/typeset_hooks.h"

namespace {

// Keeps at most one pixmap per object handle and frees it when it is replaced, found purged,
// dropped or flushed; TakePxMap alone gives ownership back. A statement is drawn between
// CacheUndrawn and EndCacheDrawn: the first either blits a stored pixmap or sends the drawing into
// a new one, the second blits that one to the screen and stores it. The state between them is one
// shared record, so such pairs cannot be nested.
uint32_t generation = 0;

std::map<Obj**, oPixMap*>& Cache() {
  static std::map<Obj**, oPixMap*> cache;
  return cache;
}

// The bracket's state between CacheUndrawn and EndCacheDrawn.
struct Bracket {
  Obj** thisobj = nullptr;
  oZone thisrect{};
  oPixMap* thispxmap = nullptr;
  oGraphPort* screenPort = nullptr;
  oZone oldVisDrawArea{};
};
Bracket bracket;

// An unset hook counts as not printing.
bool Printing() {
  auto& f = TypesetHooks().doingPrinting;
  return f && f();
}

bool Empty(const oZone& z) { return z.right <= z.left || z.bottom <= z.top; }

// Zones that do not meet give an inverted or zero-sized result, which Empty recognises.
oZone Intersect(const oZone& a, const oZone& b) {
  return oZone{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom), 0, 0};
}

}  // namespace

void InsertPxMap(Obj** obj, oPixMap* pm) {
  ++generation;
  auto [it, added] = Cache().try_emplace(obj, pm);
  if (!added) {
    // Storing the pixmap that is already there must not free it.
    if (it->second != nullptr && it->second != pm) delete it->second;
    it->second = pm;
  }
}

oPixMap* GetPxMap(Obj** obj) {
  auto it = Cache().find(obj);
  if (it == Cache().end()) return nullptr;
  if (it->second == nullptr || it->second->isPurged()) {
    ++generation;
    delete it->second;
    Cache().erase(it);
    return nullptr;
  }
  return it->second;
}

oPixMap* TakePxMap(Obj** obj) {
  oPixMap* pm = GetPxMap(obj);
  if (pm != nullptr) {
    ++generation;
    Cache().erase(obj);
  }
  return pm;
}

void DePxCache(Obj** obj) {
  auto it = Cache().find(obj);
  if (it == Cache().end()) return;
  ++generation;
  delete it->second;
  Cache().erase(it);
}

void FlushPixCaches() {
  ++generation;
  for (auto& [obj, pm] : Cache()) delete pm;
  Cache().clear();
}

void CleanupPixCache() { FlushPixCaches(); }

int32_t PixCacheEntries() { return static_cast<int32_t>(Cache().size()); }

uint32_t PixCacheGeneration() { return generation; }

bool CacheUndrawn(DrawContext& dc, Obj** statement, const oZone* zone, oColorConf layout) {
  // Cleared first, so that after any early return below EndCacheDrawn finds nothing to finish.
  bracket = Bracket{};
  if (Printing()) return true;
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return true;
  if (oPixMap* pm = GetPxMap(statement)) {
    const oZone visible = Intersect(*zone, dc.VisDrawArea);
    // Stored pixmaps are placed relative to the statement, so one that has moved is still found: a
    // left edge of 10 with tWhere.left at 90 is compared and drawn at 100.
    oZone pz = pm->portZone;
    pz.left += dc.tWhere.left;
    pz.right += dc.tWhere.left;
    pz.top += dc.tWhere.top;
    pz.bottom += dc.tWhere.top;
    if (pz.left <= visible.left && pz.top <= visible.top && pz.right >= visible.right && pz.bottom >= visible.bottom) {
      port->restorePix(pz.left, pz.top, pm);
      return false;
    }
    delete TakePxMap(statement);
  }
  // Takes all of the zone that lies in the port, not just the area to update, so that later
  // updates elsewhere in it can use the pixmap.
  oZone rect = Intersect(*zone, port->portZone);
  if (Empty(rect)) return true;
  oPixMap* pm = nullptr;
  // A failed allocation is not reported: the caller then draws straight into the port.
  if (oCatchError([&] { pm = oNewPixMap(&rect, port->sixteenPoints, layout); }) != 0) {
    oDropError();
    return true;
  }
  if (pm == nullptr) return true;
  bracket.thisobj = statement;
  bracket.thisrect = rect;
  bracket.thispxmap = pm;
  bracket.screenPort = port;
  bracket.oldVisDrawArea = dc.VisDrawArea;
  SetDrawPort(dc, pm);
  pm->eraseZone(&rect);
  pm->clipToZone(&rect);
  dc.VisDrawArea = rect;
  return true;
}

void EndCacheDrawn(DrawContext& dc) {
  if (bracket.thispxmap == nullptr) return;
  Bracket b = bracket;
  bracket = Bracket{};
  SetDrawPort(dc, b.screenPort);
  b.screenPort->clipToZone(nullptr);
  b.screenPort->restorePix(b.thisrect.left, b.thisrect.top, b.thispxmap);
  // Only after the blit does the origin become relative to the statement, the form in which
  // CacheUndrawn reads it back.
  b.thispxmap->setOrigin(b.thisrect.left - dc.tWhere.left, b.thisrect.top - dc.tWhere.top);
  InsertPxMap(b.thisobj, b.thispxmap);
  dc.VisDrawArea = b.oldVisDrawArea;
}
