// A long notebook on the program's own start-up: scrolled far down, past 32,000 pixels, its
// window shows the rows there as it shows those at the top (statements drawn through their
// cached pictures were once put back at the top of the picture, and the window stayed blank).
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "app/program_start.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "picture_support.h"
#include "platform/startup.h"

namespace {

class LongNotebook : public LoopTest {
 protected:
  int32_t Run(const std::string& script, const std::string& notebook) {
    const std::string path = dir_ + "/script.qs";
    WriteFileBytes(path, reinterpret_cast<const uint8_t*>(script.data()), script.size());
    InstallProgram();
    std::vector<std::string> args = {"quantora", "--headless", "--script", path, notebook};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    mResetMemory();
    return oRunProgram(static_cast<int>(args.size()), argv.data());
  }
  std::string dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// The pixels of a window picture that differ from its top-left one (the background), left of
// the vertical scroll bar and above the horizontal one.
int32_t Inked(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  int32_t inked = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const auto pixel = [&](int x, int y) {
      return reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x] & 0xFFFFFF;
    };
    inked = 0;
    for (int y = 0; y < h - 20; ++y)
      for (int x = 0; x < w - 20; ++x) inked += pixel(x, y) != pixel(0, 0) ? 1 : 0;
  }
  cairo_surface_destroy(s);
  return inked;
}

TEST_F(LongNotebook, RowsFarDownAreDrawn) {
  // 2,400 statements of numbers alone (no name asks to be declared), about 43,000 pixels tall.
  std::string text = "~v300 200\n~w60 40 500 600 0 220 0 133 ";
  for (int32_t i = 0; i < 2400; ++i) text += "~A(" + std::to_string(i) + "+1)~p0\n0 ";
  text += "~e\n";
  const std::string notebook = dir_ + "/long.vnb";
  WriteFileBytes(notebook, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The top as opened; then the scroll bar's thumb dragged to the bottom.
  ASSERT_EQ(Run("expect-window \"long.vnb\"\ndump \"long.vnb\" " + dir_ + "/top.png\n"
                "down 592 30\nmove 592 300\nmove 592 480\nup 592 480\nwait 2\n"
                "dump \"long.vnb\" " + dir_ + "/far.png\n",
                notebook),
            0);
  const int32_t top = Inked(dir_ + "/top.png"), far = Inked(dir_ + "/far.png");
  ASSERT_GT(top, 0);
  EXPECT_GT(far, top / 2) << "the window scrolled to the end shows " << far << " inked pixels, at the top " << top;
}

}  // namespace
