// Reads the window dump and the saved notebook after a zoom box was dragged over the graph of
// sin x: the saved graph's window (its first two ranges) must be narrower than the fixture's
// 0..2 pi, and for nine x across the new window a red pixel must lie within one pixel of
// (x, sin x) as the new window maps it onto the plot area (margins 40 left, 10 top, 20 right,
// 25 bottom). With a third argument N, the graph was scrolled N units right instead: the x
// window must be the fixture's moved left by N units of the plot area, within the rounding of
// the ends at each of two live steps (a tenth of a unit of x each). Exit code 0 when all holds; otherwise what failed.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dump_load.h"

namespace {

struct Image : DumpImage {
  bool red(int x, int y) const {
    const int r = DumpImage::red(x, y), g = green(x, y), b = blue(x, y);
    return r > 150 && g < 150 && b < 150 && r - g > 80;
  }
};

// A window end as saved: a number, or 2*'p followed by a signed number (a scrolled end keeps
// its symbolic part). False for anything else.
bool ReadEnd(std::string text, double* value) {
  double base = 0;
  if (text.rfind("2*'p", 0) == 0) {
    base = 2 * M_PI;
    text = text.substr(4);
    if (text.empty()) {
      *value = base;
      return true;
    }
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != 0) return false;
  *value = base + v;
  return true;
}

// The ends of "(a...b):(c...d)" after the graph record's header.
bool ReadWindow(const std::string& path, double w[4]) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Long lines continue after "~", a line feed and a space.
  for (size_t at = text.find("~\n "); at != std::string::npos; at = text.find("~\n ", at)) text.erase(at, 3);
  const size_t g = text.find("~G");
  if (g == std::string::npos) return false;
  // A low end runs up to "...", a high end up to ")".
  size_t at = text.find('(', g);
  for (int i = 0; i < 4; ++i) {
    if (at == std::string::npos) return false;
    const size_t start = at + 1;
    const size_t stop = i % 2 == 0 ? text.find("...", start) : text.find(')', start);
    if (stop == std::string::npos || !ReadEnd(text.substr(start, stop - start), &w[i])) return false;
    at = i % 2 == 0 ? stop + 2 : text.find('(', stop);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: zoom_dump_check DUMP.png SAVED.vnb [SCROLLED]\n");
    return 2;
  }
  double w[4];
  if (!ReadWindow(argv[2], w)) {
    fprintf(stderr, "no numeric window in %s\n", argv[2]);
    return 1;
  }
  if (argc == 3 && !(w[0] > 0.5 && w[1] < 2.5 && w[1] - w[0] > 0.5)) {
    fprintf(stderr, "the window %g...%g is not the zoom box's\n", w[0], w[1]);
    return 1;
  }
  const GraphDump dump(argv[1]);
  if (!dump.readable()) return 2;
  const Image im{dump.image()};
  DumpFrame frame;
  if (!FindFrameOrSay(im, &frame)) return 1;
  const int gl = frame.left + 40, gt = frame.top + 10, gr = frame.right + 1 - 20, gb = frame.bottom + 1 - 25;
  const double W = gr - gl, H = gb - gt;
  if (argc == 4) {
    const double shift = -std::atof(argv[3]) * 2 * M_PI / W;
    if (std::fabs(w[0] - shift) > 0.21 || std::fabs(w[1] - (2 * M_PI + shift)) > 0.21) {
      fprintf(stderr, "the window %g...%g is not 0...2 pi moved by %g\n", w[0], w[1], shift);
      return 1;
    }
  }
  int failures = 0;
  for (int k = 0; k <= 8; ++k) {
    const double x = w[0] + k * (w[1] - w[0]) / 8;
    // The curve is drawn over its own range 0..2 pi only.
    if (x < 0 || x > 2 * M_PI) continue;
    const double h = gl + (x - w[0]) / (w[1] - w[0]) * W, v = gb - (std::sin(x) - w[2]) / (w[3] - w[2]) * H;
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx)
        found = im.red(static_cast<int>(std::lround(h)) + dx, static_cast<int>(std::lround(v)) + dy);
    if (!found) {
      fprintf(stderr, "no red pixel near (%.1f, %.1f) for x = %g\n", h, v, x);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
