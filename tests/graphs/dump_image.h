// A window dump read by the graph checkers: pixels as 0xRRGGBB (white outside the image), and
// the dark and red pixels a drawn graph is made of.
#pragma once

#include <cstdint>

struct DumpImage {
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
