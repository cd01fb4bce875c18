// Reads a window dump of a notebook holding a new graph of y = sin x over the window x -3..3,
// y -1..1 (frame 352 x 160, margins 40 left, 10 top, 20 right, 25 bottom) and checks it by plain
// geometry: for x = -3 + 3k/8 a dark pixel lies within one pixel of (x, sin x), and where sin x
// is far from zero nothing is drawn at (x, -sin x). Exit code 0 when all holds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dump_load.h"

namespace {

// A dark pixel within one pixel of (h, v).
bool DarkNear(const DumpImage& im, double h, double v) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (im.dark(static_cast<int>(std::lround(h)) + dx, static_cast<int>(std::lround(v)) + dy)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: new_graph_dump_check DUMP.png\n");
    return 2;
  }
  const GraphDump dump(argv[1]);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  // The frame is 352 x 160 points; its zone's right and bottom are one past its last pixels.
  const int left = f.left, top = f.top, bottom = f.bottom, right = left + 351;
  const double gl = left + 40, gt = top + 10, gr = right + 1 - 20, gb = bottom + 1 - 25;
  const double W = gr - gl, H = gb - gt;
  auto h = [&](double x) { return gl + (x + 3) / 6 * W; };
  auto v = [&](double y) { return gb - (y + 1) / 2 * H; };
  int failures = 0;
  for (int k = 1; k < 16; ++k) {
    const double x = -3 + 3.0 * k / 8;
    if (!DarkNear(im, h(x), v(std::sin(x)))) {
      fprintf(stderr, "no curve pixel near (%.1f, %.1f) for x = %.3f\n", h(x), v(std::sin(x)), x);
      ++failures;
    }
    if (std::fabs(std::sin(x)) > 0.3 && im.dark(static_cast<int>(std::lround(h(x))), static_cast<int>(std::lround(v(-std::sin(x)))))) {
      fprintf(stderr, "a pixel is drawn at (x, -sin x) for x = %.3f\n", x);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
