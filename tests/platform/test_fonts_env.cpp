/*
 * Points fontconfig at the fixture file during static initialisation, then starts the graphics
 * when gtest sets up its environments, before the first test. Two helpers make a white cairo image
 * and read single pixels back.
 */
#include "test_fonts_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graphics.h"

namespace {
// Set before any test runs, so that fontconfig never reads the machine's configuration.
const bool kPrivateFonts = [] {
  setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
  return true;
}();

class GraphicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mInitGraphics(); }
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
}  // namespace

cairo_surface_t* whiteSurface(int32_t w, int32_t h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

oColor pixelAt(cairo_surface_t* s, int32_t x, int32_t y) {
  cairo_surface_flush(s);
  const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
  // RGB24 keeps red in bits 16 to 23 and leaves the top byte undefined, so alpha is fixed at 255.
  return oColor{static_cast<uint8_t>(px >> 16), static_cast<uint8_t>(px >> 8),
                static_cast<uint8_t>(px), 255};
}
