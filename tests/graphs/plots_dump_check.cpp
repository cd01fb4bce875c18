// Reads a window dump of the notebook tests/fixtures/notebooks/plots_graph.vnb and checks its
// graph by plain geometry. The window runs over x 0..11 and y 0..121; the plot area is the frame
// less its margins (40 left, 10 top, 20 right, 25 bottom). Then:
// - the red discs of (n, n^2), n = 1..10, are centred within one pixel of their points;
// - grey vertical grid lines lie on the columns of x = 0..11;
// - the green true-size vector (1, 2) drawn from the origin ends within one pixel of (1, 2);
// - the box of the tag's black text is centred on its point (5.5, 100).
// Exit code 0 when all holds; otherwise what failed.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dump_load.h"

namespace {

bool Red(const DumpImage& im, int x, int y) { return im.red(x, y) > 180 && im.green(x, y) < 100 && im.blue(x, y) < 100; }
bool Green(const DumpImage& im, int x, int y) {
  return im.green(x, y) > 120 && im.red(x, y) < 100 && im.blue(x, y) < 100;
}
// The grid's light grey (and its lighter minor lines): neither white nor coloured.
bool Grey(const DumpImage& im, int x, int y) {
  const int r = im.red(x, y), g = im.green(x, y), b = im.blue(x, y);
  return r < 245 && r > 100 && std::abs(r - g) < 12 && std::abs(r - b) < 12;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: plots_dump_check DUMP.png\n");
    return 2;
  }
  const GraphDump dump(argv[1]);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  const int gl = f.left + 40, gt = f.top + 10, gr = f.right + 1 - 20, gb = f.bottom + 1 - 25;
  const double W = gr - gl, H = gb - gt;
  auto px = [&](double x) { return gl + x / 11 * W; };
  auto py = [&](double y) { return gb - y / 121 * H; };
  int failures = 0;

  for (int n = 1; n <= 10; ++n) {
    const double h = px(n), v = py(n * n);
    int l = 10000, r = -1, t = 10000, b = -1;
    for (int y = static_cast<int>(v) - 6; y <= static_cast<int>(v) + 6; ++y)
      for (int x = static_cast<int>(h) - 6; x <= static_cast<int>(h) + 6; ++x)
        if (Red(im, x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    // A disc painted in the box h - 3 .. h + 3 covers the pixels h - 3 .. h + 2.
    const double ch = (l + r + 1) / 2.0, cv = (t + b + 1) / 2.0;
    if (r < 0) {
      fprintf(stderr, "no marker of n = %d near (%.1f, %.1f)\n", n, h, v);
      ++failures;
    } else if (std::fabs(ch - h) > 1 || std::fabs(cv - v) > 1) {
      fprintf(stderr, "marker of n = %d centred at (%.1f, %.1f), not at (%.1f, %.1f)\n", n, ch, cv, h, v);
      ++failures;
    }
  }

  // Grid lines: on a row between the markers, a grey pixel on the column of each x.
  const int row = static_cast<int>(py(60));
  for (int x = 0; x <= 11; ++x) {
    const int h = static_cast<int>(std::lround(px(x)));
    int found = -100;
    for (int dx = -1; dx <= 1; ++dx)
      if (Grey(im, h + dx, row) && found == -100) found = dx;
    if (found == -100) {
      fprintf(stderr, "no grid line at x = %d (column %d, row %d)\n", x, h, row);
      ++failures;
    }
  }
  // and nothing grey half way between two of them.
  for (int x = 0; x < 11; ++x) {
    const int h = static_cast<int>(std::lround(px(x + 0.5)));
    if (Grey(im, h, row)) {
      fprintf(stderr, "a grey line between x = %d and %d\n", x, x + 1);
      ++failures;
    }
  }

  // The vector: its green pixel farthest from the origin. The pen hangs right of and below its
  // path, so the last pixel column and row are one past the point.
  const double h0 = px(0), v0 = py(0), h1 = px(1), v1 = py(2);
  int eh = -1, ev = -1;
  double far = -1;
  for (int y = static_cast<int>(v1) - 8; y <= static_cast<int>(v0) + 8; ++y)
    for (int x = static_cast<int>(h0) - 4; x <= static_cast<int>(h1) + 8; ++x)
      if (Green(im, x, y) && std::hypot(x - h0, y - v0) > far) far = std::hypot(x - h0, y - v0), eh = x, ev = y;
  if (eh < 0 || eh < h1 - 1 || eh > h1 + 2 || ev < v1 - 1 || ev > v1 + 2) {
    fprintf(stderr, "the vector ends at (%d, %d), not at (%.1f, %.1f)\n", eh, ev, h1, v1);
    ++failures;
  }

  // The tag: the box of the dark pixels around its point. The text's layout box, which the tag
  // centres, is its ink and, at its right, the 20 units of room every text paragraph keeps.
  const double th = px(5.5), tv = py(100);
  int l = 10000, r = -1, t = 10000, b = -1;
  for (int y = static_cast<int>(tv) - 15; y <= static_cast<int>(tv) + 15; ++y)
    for (int x = static_cast<int>(th) - 50; x <= static_cast<int>(th) + 50; ++x)
      if (im.dark(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  if (r < 0 || std::fabs((l + r + 20) / 2.0 - th) > 2 || std::fabs((t + b) / 2.0 - tv) > 3) {
    fprintf(stderr, "the tag's text spans (%d, %d)..(%d, %d), not centred on (%.1f, %.1f)\n", l, t, r, b, th, tv);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
