// Plain geometry records shared by every layer: a point and a zone (a box with a baseline).
#pragma once

#include <cstdint>

struct oPoint {
  int32_t h;
  int32_t v;
};

// A box relative to some origin, with the ascent and descent of its math axis.
struct oZone {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t ascent;
  int32_t descent;
};
