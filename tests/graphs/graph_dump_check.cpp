// Reads a window dump of a notebook with a graph of sin x (or, given "cos", of cos x) and checks
// the graph by plain geometry: the frame is found by its long black edges, the plot area
// is the frame less its margins (40 left, 10 top, 20 right, 25 bottom), the window runs over
// x 0..2 pi and y -2..2. For x = k pi / 8 a red pixel (given "blue", a blue one) lies within one
// pixel of (x, f x); the x axis lies on the row of y = 0 with tick marks at 2, 4 and 6. Given
// "equal", both axes have the larger of the two scales and the plot area shrinks to fit the
// window, centred in the margins. Given "height=N", only the top N rows of the dump are read (the
// boxes of a graph's details below its frame are wider than the frame). Exit code 0 when all holds; otherwise what failed.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "dump_load.h"

namespace {

struct Image : DumpImage {
  bool wantBlue = false;
  // The curve's colour.
  bool red(int x, int y) const {
    const int r = DumpImage::red(x, y), g = green(x, y), b = blue(x, y);
    if (wantBlue) return b > 150 && r < 150 && g < 150 && b - r > 80;
    return r > 150 && g < 150 && b < 150 && r - g > 80;
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool cosine = false, blueCurve = false, equal = false;
  int rows = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("height=", 0) == 0) rows = std::atoi(a.c_str() + 7);
    else if (a == "cos") cosine = true;
    else if (a == "blue") blueCurve = true;
    else if (a == "equal") equal = true;
    else argc = 0;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: graph_dump_check DUMP.png [cos] [blue] [equal] [height=N]\n");
    return 2;
  }
  double (*f)(double) = cosine ? static_cast<double (*)(double)>(std::cos) : static_cast<double (*)(double)>(std::sin);
  const GraphDump dump(argv[1]);
  if (!dump.readable()) return 2;
  Image im{dump.image(), blueCurve};
  if (rows > 0) im.height = std::min(im.height, rows);
  DumpFrame frame;
  if (!FindFrameOrSay(im, &frame)) return 1;
  const int left = frame.left, top = frame.top, right = frame.right, bottom = frame.bottom;
  // The frame zone's right and bottom are one past its last pixel column and row.
  int gl = left + 40, gt = top + 10, gr = right + 1 - 20, gb = bottom + 1 - 25;
  if (equal) {
    // One scale for both axes, the larger; the plot area keeps its centre.
    const double p = std::fmax(2 * M_PI / (gr - gl), 4.0 / (gb - gt));
    const int w = static_cast<int>(2 * M_PI / p), h = static_cast<int>(4.0 / p);
    gl = (gl + gr - w) / 2;
    gr = gl + w;
    gt = (gt + gb - h) / 2;
    gb = gt + h;
  }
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
  return failures == 0 ? 0 : 1;
}
