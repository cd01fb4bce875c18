// Reads a window dump of a notebook holding one graph made from a relation (frame 352 x 160,
// margins 40 left, 10 top, 20 right, 25 bottom) and checks what it shows by plain arithmetic on
// the pixels' window coordinates:
//   crossings: x^2 = 2x + 1 over x -3..3: blue markers only within one sample step (plus the
//              marker's size) of x = 1 - sqrt 2 and x = 1 + sqrt 2, and at both;
//   line:      x > 1 on a line over x -7..7: blue dots only where x > 1 (one dot's size of
//              slack), from the first sample past 1 to the right edge;
//   region:    2 < x over -7..7 by -7..7: red hatching only right of the column of x = 2 (one
//              pixel of slack), starting there (within three pixels), in rows from the bottom to
//              the top of the window; region3 the same for 3 < x;
//   pair:      x < 1 red and y > x blue over -7..7 by -7..7: every red pixel left of x = 1, every
//              blue pixel above the line y = x (one pixel of slack).
// Exit code 0 when all holds.

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "dump_load.h"

namespace {

constexpr auto Red = SmoothRed;
constexpr auto Blue = SmoothBlue;

struct Window {
  double gl, gt, gr, gb, x0, x1, y0, y1;
  double x(int h) const { return x0 + (h - gl) / (gr - gl) * (x1 - x0); }
  double y(int v) const { return y0 + (gb - v) / (gb - gt) * (y1 - y0); }
  double h(double xv) const { return gl + (xv - x0) / (x1 - x0) * (gr - gl); }
  double pixelX() const { return (x1 - x0) / (gr - gl); }
  double pixelY() const { return (y1 - y0) / (gb - gt); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: relation_dump_check crossings|line|region|region3|pair DUMP.png\n");
    return 2;
  }
  const std::string given = argv[1];
  // region3: the region of 3 < x, checked as the region of 2 < x is.
  const std::string mode = given == "region3" ? "region" : given;
  const double bound = given == "region3" ? 3 : 2;
  const GraphDump dump(argv[2]);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  const int right = f.left + 351;
  Window w{f.left + 40.0, f.top + 10.0, right + 1.0 - 20, f.bottom + 1.0 - 25, -7, 7, -7, 7};
  if (mode == "crossings") w.x0 = -3, w.x1 = 3;
  int failures = 0, seen = 0, low = 1 << 30, high = -1, nearA = 0, nearB = 0, leftmost = 1 << 30;
  auto fail = [&](const char* what, int h, int v) {
    if (failures++ < 10) fprintf(stderr, "%s at pixel (%d, %d): x = %.3f, y = %.3f\n", what, h, v, w.x(h), w.y(v));
  };
  for (int v = static_cast<int>(w.gt); v < static_cast<int>(w.gb); ++v) {
    for (int h = static_cast<int>(w.gl) + 1; h < static_cast<int>(w.gr); ++h) {
      const double x = w.x(h), y = w.y(v);
      if (mode == "crossings" && Blue(im, h, v)) {
        // A marker of 8 points sits on a sample within one step (6/500) of a root.
        const double slack = 6.0 / 500 + 5 * w.pixelX();
        const double a = std::fabs(x - (1 - std::sqrt(2.0))), b = std::fabs(x - (1 + std::sqrt(2.0)));
        if (a > slack && b > slack) fail("a marker away from the crossings", h, v);
        nearA += a <= slack, nearB += b <= slack;
      } else if (mode == "line" && Blue(im, h, v)) {
        if (x < 1 - 3 * w.pixelX()) fail("a dot where x <= 1", h, v);
        ++seen, low = std::min(low, h), high = std::max(high, h);
      } else if (mode == "region" && Red(im, h, v)) {
        if (h < w.h(bound) - 1) fail("hatching left of the bound", h, v);
        ++seen, low = std::min(low, v), high = std::max(high, v), leftmost = std::min(leftmost, h);
      } else if (mode == "pair") {
        if (Red(im, h, v) && h > w.h(1) + 1) fail("red hatching where x >= 1", h, v);
        if (Blue(im, h, v) && y < x - w.pixelX() - w.pixelY()) fail("blue hatching below y = x", h, v);
        seen += Red(im, h, v) || Blue(im, h, v);
      }
    }
  }
  if (mode == "crossings" && (nearA == 0 || nearB == 0)) fail("a crossing without its marker", 0, 0);
  if (mode == "line" && (seen == 0 || low > w.h(1.05) + 3 || high < w.gr - 4)) fail("the dots do not reach from 1 to the edge", low, high);
  if (mode == "region" && (seen == 0 || low > w.gt + 6 || high < w.gb - 6)) fail("the hatching does not fill the window's height", low, high);
  if (mode == "region" && leftmost > w.h(bound) + 3) fail("the hatching does not start at the bound", leftmost, 0);
  if (mode == "pair" && seen == 0) fail("no hatching", 0, 0);
  return failures == 0 ? 0 : 1;
}
