// The installed host backend.
#include "platform/host/host.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include <cstdio>
#include <cstdlib>

oHostWindow::~oHostWindow() {
  if (surface) cairo_surface_destroy(surface);
}

oHostBackend::~oHostBackend() = default;

namespace {
std::unique_ptr<oHostBackend>& installed() {
  static std::unique_ptr<oHostBackend> host;
  return host;
}
}  // namespace

oHostBackend& oHost() {
  if (!installed()) {
    // Start-up installs a backend before anything opens a window: reaching here is a bug.
    std::fputs("oHost: no host backend installed\n", stderr);
    std::abort();
  }
  return *installed();
}

void oSetHost(std::unique_ptr<oHostBackend> backend) { installed() = std::move(backend); }

cairo_surface_t* oNewBackingSurface(int32_t width, int32_t height) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    oError(kErrMemFull);
  }
  std::memset(cairo_image_surface_get_data(s), 0xFF,
              static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                  cairo_image_surface_get_height(s));
  cairo_surface_mark_dirty(s);
  return s;
}
