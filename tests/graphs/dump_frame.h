// Reading a window dump of a notebook with a 2-D graph: the pixels of the PNG and the graph's
// frame, found by its long dark edges.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

struct DumpImage {
  const uint8_t* data;
  int stride, width, height;
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF;
  }
  int red(int x, int y) const { return (at(x, y) >> 16) & 255; }
  int green(int x, int y) const { return (at(x, y) >> 8) & 255; }
  int blue(int x, int y) const { return at(x, y) & 255; }
  bool dark(int x, int y) const { return red(x, y) < 90 && green(x, y) < 90 && blue(x, y) < 90; }
};

// The frame's outermost pixel rows and columns; false when no frame of at least 300 by 100
// pixels shows.
struct DumpFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};
inline bool FindGraphFrame(const DumpImage& im, DumpFrame* f, int* longestRun) {
  // The outermost rows holding a dark run of at least 4/5 of the longest are its top and
  // bottom. (The icons on the frame's corners shorten its edges a little.)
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
  *f = DumpFrame{left, top, right, bottom};
  *longestRun = longest;
  return longest >= 300 && bottom - top >= 100;
}
