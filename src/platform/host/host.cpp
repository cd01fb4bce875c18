// The installed host backend.
#include "platform/host/host.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include <cstdio>
#include <cstdlib>

oHostWindow::oHostWindow() : updateRegion(cairo_region_create()) {}

oHostWindow::~oHostWindow() {
  if (surface) cairo_surface_destroy(surface);
  cairo_region_destroy(updateRegion);
}

oHostBackend::~oHostBackend() = default;
oHostPrintJob::~oHostPrintJob() = default;
oHostPostScriptJob::~oHostPostScriptJob() = default;

oCairoPrintJob::oCairoPrintJob(cairo_surface_t* surface, bool owns) : surface_(surface), owns_(owns) {}

oCairoPrintJob::~oCairoPrintJob() { release(); }

void oCairoPrintJob::release() {
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (owns_ && surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

cairo_t* oCairoPrintJob::beginPage() {
  if (!cr_) cr_ = cairo_create(surface_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return nullptr;
  // A PDF surface adds the area of every operation on its page to one region, at a cost that
  // grows with the pieces the region has; a page of text has hundreds, so most of the print's
  // time went there. Painting the page paper-white first makes that region one rectangle that
  // holds every later operation, and each then adds in constant time. (A PostScript surface uses
  // the same region to rasterize translucent pictures that overlap other drawing, so it is left
  // as it is.)
  if (cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_PDF) {
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  return cr_;
}

void oCairoPrintJob::endPage() { cairo_show_page(cr_); }

bool oCairoPrintJob::finishSurface() {
  if (cr_) {
    cairo_destroy(cr_);
    cr_ = nullptr;
  }
  cairo_surface_finish(surface_);
  return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

bool oHostBackend::printService() { return false; }
oHostPageFormat oHostBackend::pageFormat() { return {}; }
bool oHostBackend::runPageSetup() { return false; }
bool oHostBackend::runPrintDialog(const std::string&) { return false; }
std::vector<oHostPageRange> oHostBackend::printRanges() { return {}; }
std::unique_ptr<oHostPrintJob> oHostBackend::newPrintJob(const std::string&, int16_t* error) {
  if (error) *error = -43;
  return nullptr;
}

bool oHostBackend::printerAcceptsPostScript() { return false; }
std::unique_ptr<oHostPostScriptJob> oHostBackend::newPostScriptJob(const std::string&, int16_t* error) {
  if (error) *error = -43;
  return nullptr;
}

namespace {
std::unique_ptr<oHostBackend>& installed() {
  static std::unique_ptr<oHostBackend> host;
  return host;
}
}  // namespace

volatile sig_atomic_t mQuitRequested = 0;

bool mStillDown() { return !mQuitRequested && oHost().buttonDown(); }

oHostBackend& oHost() {
  if (!installed()) {
    // Start-up installs a backend before anything opens a window: reaching here is a bug.
    std::fputs("oHost: no host backend installed\n", stderr);
    std::abort();
  }
  return *installed();
}

void oSetHost(std::unique_ptr<oHostBackend> backend) { installed() = std::move(backend); }

cairo_surface_t* oNewBlankBackingSurface(int32_t width, int32_t height) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    oError(kErrMemFull);
  }
  return s;
}

void oWhitenBackingSurface(cairo_surface_t* s) {
  std::memset(cairo_image_surface_get_data(s), 0xFF,
              static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                  cairo_image_surface_get_height(s));
  cairo_surface_mark_dirty(s);
}

cairo_surface_t* oNewBackingSurface(int32_t width, int32_t height) {
  cairo_surface_t* s = oNewBlankBackingSurface(width, height);
  oWhitenBackingSurface(s);
  return s;
}

void oResizeBackingSurface(oHostWindow* w, int32_t width, int32_t height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (w->surface && width == cairo_image_surface_get_width(w->surface) &&
      height == cairo_image_surface_get_height(w->surface))
    return;
  cairo_surface_t* s = oNewBackingSurface(width, height);
  if (w->surface) {
    cairo_surface_flush(w->surface);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(w->surface);
  }
  w->surface = s;
}

oZone oHostWorkAreaAt(const oZone& z) {
  const std::vector<oHostMonitor> ms = oHost().monitors();
  if (ms.empty()) return oZone{0, 0, 1024, 768, 0, 0};
  const int32_t ch = z.left / 2 + z.right / 2, cv = z.top / 2 + z.bottom / 2;
  const int64_t sl = int64_t{ch} - 16, st = int64_t{cv} - 16, sr = int64_t{ch} + 16,
                sb = int64_t{cv} + 16;
  size_t best = 0;
  int64_t bestArea = 0;
  for (size_t i = 0; i < ms.size(); ++i) {
    const oZone& b = ms[i].bounds;
    const int64_t w = std::min<int64_t>(sr, b.right) - std::max<int64_t>(sl, b.left);
    const int64_t h = std::min<int64_t>(sb, b.bottom) - std::max<int64_t>(st, b.top);
    if (w > 0 && h > 0 && w * h > bestArea) bestArea = w * h, best = i;
  }
  return ms[best].workArea;
}

void oHostBackend::menuChanged(int16_t) {}
void oHostBackend::dialogItemChanged(oHostWindow*, int32_t) {}
void oHostBackend::showSplash(const std::vector<std::string>&, int32_t, int32_t) {}
void oHostBackend::settleSplash() {}
void oHostBackend::hideSplash() {}
void oHostBackend::setMenuBar(const oHostMenuBar&) {}
bool oHostBackend::clipboardClear() { return false; }
void oHostBackend::clipboardPut(const std::string&, const std::string&) {}
bool oHostBackend::clipboardSync(bool) { return false; }
void oHostBackend::clipboardCancel() {}
std::vector<std::string> oHostBackend::clipboardTypes() { return {}; }
bool oHostBackend::clipboardGet(const std::string&, std::string*) { return false; }

bool oCoversBars(const oZone& floating, const oZone& owner, int32_t barsBottom) {
  const oZone bars{owner.left, owner.top, owner.right, barsBottom, 0, 0};
  oZone common{};
  return oSectZone(&floating, &bars, &common);
}

oZone oPlaceFloating(const oZone& owner, int32_t barsBottom, int32_t width, int32_t height, int32_t insetTop,
                     const oZone& work) {
  // The content level with the owner's (which begins below its bars), moved up as far as needed
  // to end inside the work area.
  auto atTop = [&](int32_t left, int32_t top) {
    top = std::max(work.top, std::min(top, work.bottom - height));
    return oZone{left, top, left + width, top + height, 0, 0};
  };
  const int32_t level = barsBottom - insetTop;
  if (owner.right + width <= work.right) return atTop(std::max(owner.right, work.left), level);
  if (owner.left - width >= work.left) return atTop(std::min(owner.left, work.right) - width, level);
  // Above the owner, left edges level: a notebook that made room for the palette below it keeps
  // the palette there, clear of its bars and of its content.
  if (owner.top - height >= work.top) {
    const int32_t left = std::max(work.left, std::min(owner.left, work.right - width));
    return oZone{left, owner.top - height, left + width, owner.top, 0, 0};
  }
  // No room beside or above: over the owner's right edge, below its bars as long as the work
  // area lets it.
  const int32_t left = std::max(work.left, std::min(owner.right, work.right) - width);
  const int32_t top = std::max(work.top, std::min(barsBottom, work.bottom - height));
  return oZone{left, top, left + width, top + height, 0, 0};
}
