// Reads the window dump and the saved notebook after the knife cut a block out of the saddle
// surface of surface_main.vnb: the saved box must be narrower than the fixture's -1..1 on
// every axis, the cut surface must show, and no surface colour may lie outside the screen
// rectangle of the graph's box. That rectangle follows from the fixture's view matrix (the knife
// keeps it), no perspective and magnification 13 (the saved pop-ups 7 and 4): a corner of the
// box lies sum |row entry| x iFactor x 13 / 20 units from the plot area's centre, the plot area
// being the frame inset 20 units and iFactor a quarter of its width plus height. The frame's
// outer edges (left top right bottom, where the fixture's layout puts it) are arguments: its
// corner icons and button column leave no edge long enough to find. Exit code 0 when all
// holds; otherwise what failed.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dump_load.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: knife_dump_check DUMP.png SAVED.vnb LEFT TOP RIGHT BOTTOM\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  for (size_t at = text.find("~\n "); at != std::string::npos; at = text.find("~\n ", at)) text.erase(at, 3);
  const size_t z = text.find("~Z");
  if (z == std::string::npos) {
    fprintf(stderr, "no 3-D graph in %s\n", argv[2]);
    return 1;
  }
  if (text.find("-1...1", z) < text.find("~D", z)) {
    fprintf(stderr, "the knife left a range at -1...1:\n%s\n", text.substr(z, 300).c_str());
    return 1;
  }
  const GraphDump dump(argv[1]);
  if (!dump.readable()) return 2;
  const DumpImage im = dump.image();
  const DumpFrame frame{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
  const int gl = frame.left + 20, gt = frame.top + 20, gr = frame.right + 1 - 20, gb = frame.bottom + 1 - 20;
  const double factor = ((gr - gl) + (gb - gt)) / 4 * 13.0 / 20;
  const double halfX = (0.90731 + 0.42048 + 0.0) * factor, halfY = (0.04288 + 0.09253 + 0.99478) * factor;
  const double cx = (gl + gr) / 2.0, cy = (gt + gb) / 2.0;
  int inside = 0, outside = 0;
  // The frame's interior less its button column and corner icons (grey, not surface colours).
  for (int y = frame.top + 2; y < frame.bottom - 1; ++y)
    for (int x = frame.left + 2; x < frame.right - 1; ++x) {
      const int r = im.red(x, y), g = im.green(x, y), b = im.blue(x, y);
      const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      if (hi - lo < 60) continue;  // white, black and greys
      // The icons in the left corners and the buttons and resize corner along the right edge.
      if (x > frame.right - 20 || (x < frame.left + 20 && (y < frame.top + 20 || y > frame.bottom - 20))) continue;
      if (std::fabs(x - cx) <= halfX + 3 && std::fabs(y - cy) <= halfY + 3)
        ++inside;
      else if (outside++ < 5)
        fprintf(stderr, "surface colour at (%d, %d) outside the box's rectangle %.0f..%.0f x %.0f..%.0f\n", x, y,
                cx - halfX, cx + halfX, cy - halfY, cy + halfY);
    }
  if (inside < 2000) {
    fprintf(stderr, "the cut surface does not show (%d coloured pixels)\n", inside);
    return 1;
  }
  return outside == 0 ? 0 : 1;
}
