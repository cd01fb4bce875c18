// Reads a window dump of one of the surface fixtures (tests/fixtures/notebooks/surface_*.vnb) and
// checks its graph by plain geometry. The 3-D fixtures use the box -1 : 1 cubed, free scales,
// no perspective (popup item 7), magnification item 4 (13) and the default view matrix; their
// plot area is the frame less 20 pixels on each side. Modes:
// - flat: the surface y = 0 in green fills the quadrilateral whose corners are the plot area's
//   centre plus s m / 20 (row 1 . p, row 2 . p) for p = (+-1, 0, +-1), s a quarter of the plot
//   area's width plus height: its green pixels span those corners' box within a pixel;
// - two: the surfaces y = -0.5 (red) and y = 0.5 (blue): the centre pixel is red, the nearer;
// - density: a 2-D map of x over -1 : 1 from black to white is darker on the left in every row;
// - product: a 2-D map of x y over -3 : 3 by -3 : 3 from black to white coloured over the values
//   it samples: at points of the plot area away from the axes the grey is (x y + 9) / 18 within
//   45 levels (the panes' centres and the sampled extremes differ from the points'), and it
//   grows with x y where x y > 1 and falls where x y < -1, not only white and black by sign;
// - main: a surface z = x y coloured by a map, a contour plot on the floor and axes: the plot
//   area is painted over an eighth at least, in many colours, and the contour's red lines show.
// Exit code 0 when all holds; otherwise what failed.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "dump_load.h"

namespace {

const double kRow1[3] = {0.90731, 0.42048, 0.00000};
const double kRow2[3] = {0.04288, -0.09253, -0.99478};

// The frame of a 3-D fixture, a square: its top and bottom are the outermost rows with a dark run
// of 200 pixels (the icons on its corners and the buttons on its right shorten the edges), its
// left the leftmost column with a dark run of 200; its right follows from the square.
bool FindSquareFrame(const DumpImage& im, DumpFrame* f) {
  auto run = [&](int x0, int y0, int dx, int dy, int n) {
    int best = 0;
    for (int k = 0, r = 0; k < n; ++k) {
      r = im.dark(x0 + k * dx, y0 + k * dy) ? r + 1 : 0;
      best = std::max(best, r);
    }
    return best;
  };
  f->top = f->bottom = -1;
  for (int y = 0; y < im.height; ++y)
    if (run(0, y, 1, 0, im.width) >= 200) {
      if (f->top < 0) f->top = y;
      f->bottom = y;
    }
  f->left = -1;
  for (int x = 0; x < im.width && f->left < 0; ++x)
    if (run(x, 0, 0, 1, im.height) >= 200) f->left = x;
  f->right = f->left + (f->bottom - f->top);
  return f->top >= 0 && f->left >= 0 && f->bottom - f->top >= 250;
}

int CheckFlat(const DumpImage& im, const DumpFrame& f) {
  const int gl = f.left + 20, gt = f.top + 20, gr = f.right + 1 - 20, gb = f.bottom + 1 - 20;
  const int s = ((gr - gl) + (gb - gt)) / 4;
  const double k = s * 13 / 20.0;
  double minH = 1e9, maxH = -1e9, minV = 1e9, maxV = -1e9;
  for (int a : {-1, 1})
    for (int c : {-1, 1}) {
      const double h = (gl + gr) / 2.0 + k * (kRow1[0] * a + kRow1[2] * c);
      const double v = (gt + gb) / 2.0 + k * (kRow2[0] * a + kRow2[2] * c);
      minH = std::min(minH, h), maxH = std::max(maxH, h), minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
  int l = 100000, r = -1, t = 100000, b = -1;
  for (int y = f.top; y <= f.bottom; ++y)
    for (int x = f.left; x <= f.right; ++x)
      if (im.green(x, y) > 200 && im.red(x, y) < 60 && im.blue(x, y) < 60)
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
  // A polygon through the corner (h, v) covers pixel columns from floor(h) to ceil(h) - 1.
  const double got[4] = {static_cast<double>(l), r + 1.0, static_cast<double>(t), b + 1.0};
  const double want[4] = {minH, maxH, minV, maxV};
  const char* names[4] = {"left", "right", "top", "bottom"};
  int failures = 0;
  for (int i = 0; i < 4; ++i)
    if (std::fabs(got[i] - want[i]) > 1.01) {
      fprintf(stderr, "green %s edge at %.1f, corners give %.1f\n", names[i], got[i], want[i]);
      ++failures;
    }
  return failures;
}

int CheckTwo(const DumpImage& im, const DumpFrame& f) {
  const int h = (f.left + 20 + f.right + 1 - 20) / 2, v = (f.top + 20 + f.bottom + 1 - 20) / 2;
  if (im.red(h, v) > 200 && im.green(h, v) < 60 && im.blue(h, v) < 60) return 0;
  fprintf(stderr, "centre pixel (%d, %d) is %06x, not red\n", h, v, im.at(h, v));
  return 1;
}

int CheckDensity(const DumpImage& im) {
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  // The plot area: the frame less its margins (40 left, 10 top, 20 right, 25 bottom).
  const int gl = f.left + 40, gt = f.top + 10, gr = f.right + 1 - 20, gb = f.bottom + 1 - 25;
  int failures = 0;
  for (int y = gt + 2; y < gb - 2; ++y) {
    const int a = im.red(gl + (gr - gl) / 4, y), b = im.red(gl + 3 * (gr - gl) / 4, y);
    if (!(a + 60 < b)) {
      fprintf(stderr, "row %d: left %d is not darker than right %d\n", y, a, b);
      if (++failures > 5) break;
    }
  }
  return failures;
}

int CheckProduct(const DumpImage& im) {
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  const int gl = f.left + 40, gt = f.top + 10, gr = f.right + 1 - 20, gb = f.bottom + 1 - 25;
  auto grey = [&](double x, double y) {
    return im.red(static_cast<int>(std::lround(gl + (x + 3) / 6 * (gr - gl))),
                  static_cast<int>(std::lround(gb - (y + 3) / 6 * (gb - gt))));
  };
  int failures = 0;
  const double at[] = {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5};
  for (double x : at)
    for (double y : at) {
      const double expected = 255 * (x * y + 9) / 18;
      if (std::fabs(grey(x, y) - expected) > 45) {
        fprintf(stderr, "at (%g, %g) grey %d, expected about %.0f\n", x, y, grey(x, y), expected);
        ++failures;
      }
    }
  // Along the diagonal x = y = 1.5, 2, 2.5 (x y 2.25, 4, 6.25) and its mirror, the greys part.
  for (double t : {1.5, 2.0}) {
    if (!(grey(t, t) + 10 < grey(t + 0.5, t + 0.5))) fprintf(stderr, "no lighter grey beyond (%g, %g)\n", t, t), ++failures;
    if (!(grey(t, -t) > grey(t + 0.5, -t - 0.5) + 10)) fprintf(stderr, "no darker grey beyond (%g, %g)\n", t, -t), ++failures;
  }
  return failures;
}

int CheckMain(const DumpImage& im, const DumpFrame& f) {
  const int gl = f.left + 20, gt = f.top + 20, gr = f.right + 1 - 20, gb = f.bottom + 1 - 20;
  int painted = 0, total = 0, contour = 0;
  std::set<uint32_t> colours;
  for (int y = gt; y < gb; ++y)
    for (int x = gl; x < gr; ++x) {
      ++total;
      const uint32_t c = im.at(x, y);
      if (c != 0xFFFFFF) ++painted;
      colours.insert(c);
      if (c == 0xFF0000) ++contour;
    }
  int failures = 0;
  if (painted * 8 < total) fprintf(stderr, "only %d of %d pixels painted\n", painted, total), ++failures;
  if (colours.size() < 50) fprintf(stderr, "only %zu colours\n", colours.size()), ++failures;
  if (contour < 50) fprintf(stderr, "only %d pixels of the red contour lines\n", contour), ++failures;
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: surface_dump_check DUMP.png flat|two|density|product|main\n");
    return 2;
  }
  // The mode may come first (as the new-graph script runner passes it).
  const bool modeFirst = std::strstr(argv[1], ".png") == nullptr;
  const char* path = argv[modeFirst ? 2 : 1];
  const char* mode = argv[modeFirst ? 1 : 2];
  const GraphDump dump(path);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  int failures = 0;
  if (std::strcmp(mode, "density") == 0) {
    failures = CheckDensity(im);
  } else if (std::strcmp(mode, "product") == 0) {
    failures = CheckProduct(im);
  } else {
    DumpFrame f;
    if (!FindSquareFrame(im, &f)) {
      fprintf(stderr, "no 3-D graph frame found\n");
      return 1;
    }
    if (std::strcmp(mode, "flat") == 0) failures = CheckFlat(im, f);
    else if (std::strcmp(mode, "two") == 0) failures = CheckTwo(im, f);
    else failures = CheckMain(im, f);
  }
  return failures == 0 ? 0 : 1;
}
