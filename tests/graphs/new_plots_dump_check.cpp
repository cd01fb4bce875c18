// Reads a window dump of a notebook holding one new 2-D graph (frame 352 x 160, margins 40 left,
// 10 top, 20 right, 25 bottom) and checks its plots by plain arithmetic on the pixels' window
// coordinates:
//   scatter:  the rows of M = [1, 2; 2, 3; 3, 1; -1, 4] and the point P = (0, 3) over the window
//             x -1.2..3.2, y 0.8..4.2 (the points' range padded for the markers): a blue marker
//             at every point, M's four whole alike (none cut at the frame, the corner ones
//             included), and no blue pixel away from them;
//   implicit: x^2 + y^2 = 4 over -3..3 by -3..3: every red pixel of the plot area within 2.5
//             pixels of the circle, and the circle drawn all round (every 10 degrees);
//   two-curves: y = sin x graphed, then y = cos(x)/2 added, over -3..3 by -1..1: a black pixel
//             near (x, sin x) and a red one near (x, cos(x)/2) at every x of -2.75..2.75 in
//             steps of 0.25 but 0 (where the y axis runs).
// Exit code 0 when all holds.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dump_load.h"

namespace {

constexpr auto Red = SmoothRed;
constexpr auto Blue = SmoothBlue;

struct Window {
  double gl, gt, gr, gb, x0, x1, y0, y1;
  double h(double x) const { return gl + (x - x0) / (x1 - x0) * (gr - gl); }
  double v(double y) const { return gb - (y - y0) / (y1 - y0) * (gb - gt); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: new_plots_dump_check scatter|implicit|two-curves DUMP.png\n");
    return 2;
  }
  const std::string mode = argv[1];
  const GraphDump dump(argv[2]);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  DumpFrame f;
  if (!FindFrameOrSay(im, &f)) return 1;
  const int right = f.left + 351;
  Window w{f.left + 40.0, f.top + 10.0, right + 1.0 - 20, f.bottom + 1.0 - 25, -3, 3, -3, 3};
  int failures = 0;
  auto fail = [&](const char* what, double h, double v) {
    if (failures++ < 10) fprintf(stderr, "%s at pixel (%.1f, %.1f)\n", what, h, v);
  };
  // The pixels of the plot area and a few beyond (markers at the window's edges overhang it).
  const int h0 = static_cast<int>(w.gl) - 4, h1 = static_cast<int>(w.gr) + 4;
  const int v0 = static_cast<int>(w.gt) - 4, v1 = static_cast<int>(w.gb) + 4;
  if (mode == "scatter") {
    w.x0 = -1.2, w.x1 = 3.2, w.y0 = 0.8, w.y1 = 4.2;
    const std::vector<std::pair<double, double>> points = {{1, 2}, {2, 3}, {3, 1}, {-1, 4}, {0, 3}};
    std::vector<int> seen(points.size(), 0);
    for (int v = v0; v <= v1; ++v) {
      for (int h = h0; h <= h1; ++h) {
        if (!Blue(im, h, v)) continue;
        bool near = false;
        for (size_t i = 0; i < points.size(); ++i) {
          // A marker of 5 points spans 2.5 pixels either way of its point, rounded.
          if (std::hypot(h - w.h(points[i].first), v - w.v(points[i].second)) <= 5) {
            near = true;
            ++seen[i];
          }
        }
        if (!near) fail("a blue pixel away from every point", h, v);
      }
    }
    for (size_t i = 0; i < points.size(); ++i)
      if (seen[i] == 0) fail("no marker at a point", w.h(points[i].first), w.v(points[i].second));
    // M's markers have one shape: one cut by the frame shows half of the others' pixels or less.
    for (size_t i = 0; i < 4; ++i)
      if (10 * seen[i] < 8 * seen[0] || 10 * seen[0] < 8 * seen[i])
        fail("a marker not whole", w.h(points[i].first), w.v(points[i].second));
  } else if (mode == "implicit") {
    // The circle sampled finely in pixels: the distance of a pixel to it is the least distance
    // to these samples (within a tenth of a pixel).
    std::vector<std::pair<double, double>> circle;
    for (int k = 0; k < 4000; ++k) {
      const double t = 2 * M_PI * k / 4000;
      circle.emplace_back(w.h(2 * std::cos(t)), w.v(2 * std::sin(t)));
    }
    auto distance = [&](double h, double v) {
      double best = 1e9;
      for (const auto& c : circle) best = std::min(best, std::hypot(h - c.first, v - c.second));
      return best;
    };
    std::vector<std::pair<int, int>> red;
    double worst = 0;
    for (int v = static_cast<int>(w.gt); v < static_cast<int>(w.gb); ++v)
      for (int h = static_cast<int>(w.gl) + 1; h < static_cast<int>(w.gr); ++h)
        if (Red(im, h, v)) {
          red.emplace_back(h, v);
          // The contour is straight segments between crossings found on the sheet's cells, in
          // whole pixels, drawn a line wide: two and a half pixels of slack (x^2 + y^2 = 3
          // would lie 6 to 13 pixels away).
          const double d = distance(h, v);
          worst = std::max(worst, d);
          if (d > 2.5) fail("a red pixel off the circle", h, v);
        }
    for (int deg = 0; deg < 360; deg += 10) {
      const double t = deg * M_PI / 180, ch = w.h(2 * std::cos(t)), cv = w.v(2 * std::sin(t));
      bool drawn = false;
      for (const auto& p : red) drawn = drawn || std::hypot(p.first - ch, p.second - cv) <= 2;
      if (!drawn) fail("the circle is not drawn", ch, cv);
    }
    if (getenv("VERBOSE")) fprintf(stderr, "farthest red pixel %.2f pixels from the circle\n", worst);
  } else if (mode == "two-curves") {
    w.y0 = -1, w.y1 = 1;
    auto near = [&](double x, double y, bool (*colour)(const DumpImage&, int, int)) {
      const int h = static_cast<int>(std::lround(w.h(x))), v = static_cast<int>(std::lround(w.v(y)));
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh)
          if (colour(im, h + dh, v + dv)) return true;
      return false;
    };
    auto black = [](const DumpImage& i, int h, int v) { return i.dark(h, v); };
    for (int k = -11; k <= 11; ++k) {
      if (k == 0) continue;
      const double x = k * 0.25;
      if (!near(x, std::sin(x), black)) fail("no black pixel of sin x", w.h(x), w.v(std::sin(x)));
      if (!near(x, std::cos(x) / 2, Red)) fail("no red pixel of cos(x)/2", w.h(x), w.v(std::cos(x) / 2));
    }
  } else {
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    failures = 1;
  }
  return failures == 0 ? 0 : 1;
}
