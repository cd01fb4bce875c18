// Reads a window dump of a notebook with a graph of sin x (or, given "cos", of cos x) and checks
// the graph by plain geometry: the frame is found by its long black edges, the plot area
// is the frame less its margins (40 left, 10 top, 20 right, 25 bottom), the window runs over
// x 0..2 pi and y -2..2. For x = k pi / 8 a red pixel lies within one pixel of (x, f x); the x
// axis lies on the row of y = 0 with tick marks at 2, 4 and 6. Exit code 0 when all holds;
// otherwise what failed.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Image {
  const uint8_t* data;
  int stride, width, height;
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF;
  }
  bool dark(int x, int y) const {
    const uint32_t p = at(x, y);
    return ((p >> 16) & 255) < 90 && ((p >> 8) & 255) < 90 && (p & 255) < 90;
  }
  bool red(int x, int y) const {
    const uint32_t p = at(x, y);
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r > 150 && g < 150 && b < 150 && r - g > 80;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "cos")) {
    fprintf(stderr, "usage: graph_dump_check DUMP.png [cos]\n");
    return 2;
  }
  double (*f)(double) = argc == 3 ? static_cast<double (*)(double)>(std::cos) : static_cast<double (*)(double)>(std::sin);
  cairo_surface_t* s = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  Image im{cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), cairo_image_surface_get_width(s),
           cairo_image_surface_get_height(s)};
  // The frame: the outermost rows holding a dark run of at least 4/5 of the longest are its
  // top and bottom, and the bottom one starts at its left edge. (The icons on the frame's
  // corners shorten its edges a little; the x axis is shorter and lies between.)
  struct Run {
    int start = 0, length = 0;
  };
  std::vector<Run> rows(static_cast<size_t>(im.height));
  int longest = 0;
  for (int y = 0; y < im.height; ++y) {
    Run& best = rows[static_cast<size_t>(y)];
    for (int x = 0, run = 0; x < im.width; ++x) {
      run = im.dark(x, y) ? run + 1 : 0;
      if (run > best.length) best = Run{x - run + 1, run};
    }
    longest = std::max(longest, best.length);
  }
  int left = im.width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < im.height; ++y) {
    const Run& r = rows[static_cast<size_t>(y)];
    if (r.length * 5 < longest * 4) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, r.start);
    right = std::max(right, r.start + r.length - 1);
  }
  // The frame's right edge shows between the buttons at its top and the resize corner at its
  // bottom: the rightmost column near the frame with a dark run of 30 rows inside it.
  for (int x = right + 1; x < std::min(im.width, left + longest * 13 / 10); ++x) {
    int best = 0;
    for (int y = top, run = 0; y <= bottom; ++y) {
      run = im.dark(x, y) ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= 30) right = x;
  }
  if (longest < 300 || bottom - top < 100) {
    fprintf(stderr, "no graph frame found (run %d, rows %d..%d)\n", longest, top, bottom);
    cairo_surface_destroy(s);
    return 1;
  }
  // The frame zone's right and bottom are one past its last pixel column and row.
  const int gl = left + 40, gt = top + 10, gr = right + 1 - 20, gb = bottom + 1 - 25;
  const double W = gr - gl, H = gb - gt;
  int failures = 0;
  for (int k = 0; k <= 16; ++k) {
    const double x = k * M_PI / 8;
    const double h = gl + x / (2 * M_PI) * W, v = gb - (f(x) + 2) / 4 * H;
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) found = im.red(static_cast<int>(std::lround(h)) + dx, static_cast<int>(std::lround(v)) + dy);
    if (!found) {
      fprintf(stderr, "no red pixel near (%.1f, %.1f) for x = %d pi/8\n", h, v, k);
      ++failures;
    }
  }
  // The x axis: dark on the row of y = 0 between the ticks, and a tick mark at 2, 4 and 6.
  const int v0 = static_cast<int>(std::lround(gb - H / 2));
  int axis = 0, span = 0;
  for (int x = gl + 5; x < gr - 5; x += 3, ++span) {
    bool d = false;
    for (int dy = -1; dy <= 1; ++dy) d = d || im.dark(x, v0 + dy) || im.red(x, v0 + dy);
    axis += d;
  }
  if (axis < span * 9 / 10) {
    fprintf(stderr, "no x axis on row %d (%d of %d)\n", v0, axis, span);
    ++failures;
  }
  for (int t : {2, 4, 6}) {
    const int h = static_cast<int>(std::lround(gl + t / (2 * M_PI) * W));
    bool tick = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy : {-3, -2, 2, 3}) tick = tick || im.dark(h + dx, v0 + dy);
    if (!tick) {
      fprintf(stderr, "no tick mark at x = %d (column %d)\n", t, h);
      ++failures;
    }
  }
  cairo_surface_destroy(s);
  return failures == 0 ? 0 : 1;
}
