// Opening a window dump for the graph checkers: the PNG read into memory for as long as the
// checker needs it, and the 2-D graph frame found in it, each failure said on stderr.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <cstdlib>

#include "dump_frame.h"

// A PNG window dump; its pixels live as long as the object.
class GraphDump {
 public:
  explicit GraphDump(const char* path) : surface_(cairo_image_surface_create_from_png(path)) {
    if (!readable()) fprintf(stderr, "cannot read %s\n", path);
  }
  ~GraphDump() { cairo_surface_destroy(surface_); }
  GraphDump(const GraphDump&) = delete;
  GraphDump& operator=(const GraphDump&) = delete;

  bool readable() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  // The pixels of a readable dump.
  DumpImage image() const {
    return DumpImage{cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_),
                     cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)};
  }

 private:
  cairo_surface_t* surface_;
};

// The frame of the 2-D graph the dump shows; false, said on stderr, when none shows.
inline bool FindFrameOrSay(const DumpImage& im, DumpFrame* frame) {
  int longest = 0;
  if (FindGraphFrame(im, frame, &longest)) return true;
  fprintf(stderr, "no graph frame found (longest dark run %d, rows %d..%d)\n", longest, frame->top, frame->bottom);
  return false;
}

// Thin lines are drawn smoothed: a pixel of a red or blue line is a clearly reddish or bluish one.
inline bool SmoothRed(const DumpImage& im, int x, int y) {
  return im.red(x, y) > 200 && im.red(x, y) - im.green(x, y) > 60 && std::abs(im.green(x, y) - im.blue(x, y)) < 40;
}
inline bool SmoothBlue(const DumpImage& im, int x, int y) {
  return im.blue(x, y) > 200 && im.blue(x, y) - im.red(x, y) > 60 && std::abs(im.red(x, y) - im.green(x, y)) < 40;
}
