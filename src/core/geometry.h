// Plain geometry records shared by every layer: a point and a zone, in signed 32-bit device
// units. Expression records carry a zone, so the records live here below every layer; the
// operations on them belong to the drawing layer.
#pragma once

#include <cstdint>

struct oPoint {
  int32_t h;  // grows to the right
  int32_t v;  // grows downward
};

// A rectangle (right and bottom exclusive) with a math axis and a baseline. `math` and `base`
// are distances from `top`, so moving a zone never changes them. A zone whose bottom <= top or
// right <= left is empty.
struct oZone {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t math;  // from top down to the math axis (fraction bars, operator centres)
  int32_t base;  // from top down to the text baseline
};
