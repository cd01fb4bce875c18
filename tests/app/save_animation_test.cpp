// The writers of Save Animation on the program's own start-up, driven from its menu items by
// event scripts, with frames whose pixels and failures the test chooses: the animation seam
// holds a stand-in giving five frames of a square crossing an 80 x 60 picture at 30 frames a
// second, one of which can fail. (Real graph frames are saved by the end-to-end script of
// tests/graphs, animate.qs.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "output/save_animation.h"
#include "picture_support.h"
#include "platform/app_hooks.h"
#include "platform/pixmap.h"
#include "platform/startup.h"

namespace {

constexpr int32_t kW = 80, kH = 60, kFrames = 5;
const oColor kSquare{200, 30, 60, 255};

// The square of frame k.
oZone SquareOf(int32_t k) { return oZone{4 + 16 * k, 20, 4 + 16 * k + 12, 32, 0, 0}; }

class AnimationDouble {
 public:
  int32_t count = kFrames;
  int32_t failAt = -1;  // a frame that cannot be had
  bool noGraph = false;
  int32_t prepared = 0, finished = 0;
  std::vector<std::unique_ptr<oPixMap>> frames;

  void install() {
    oAnimationSeam& seam = AnimationSeam();
    seam.prepare = [this](oAnimationFrames& f) {
      ++prepared;
      frames.clear();
      if (noGraph) return false;
      for (int32_t k = 0; k < count; ++k) {
        oZone z{0, 0, kW, kH, 0, 0};
        frames.emplace_back(oNewPixMap(&z, 16, 280));
        oPixMap* pm = frames.back().get();
        pm->setColors(nullptr, nullptr);
        pm->eraseZone(&z);
        const oZone square = SquareOf(k);
        pm->paintZone(&square, &kSquare);
      }
      f.count = count;
      f.framesPerSecond = 30;
      return true;
    };
    seam.frame = [this](int32_t i) -> const oPixMap* {
      return i == failAt || i >= static_cast<int32_t>(frames.size()) ? nullptr : frames[i].get();
    };
    seam.finish = [this] { ++finished; };
  }
  ~AnimationDouble() { AnimationSeam() = oAnimationSeam{}; }
};

// The colour the double drew at (x, y) of frame k.
void ExpectFrame(const DecodedFrame& d, int32_t k) {
  ASSERT_EQ(d.width, kW);
  ASSERT_EQ(d.height, kH);
  const int32_t channels = d.mode == "RGBA" ? 4 : 3;
  const oZone s = SquareOf(k);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool in = x >= s.left && x < s.right && y >= s.top && y < s.bottom;
      const uint8_t* p = &d.pixels[channels * (y * kW + x)];
      const uint8_t want[3] = {static_cast<uint8_t>(in ? 200 : 255), static_cast<uint8_t>(in ? 30 : 255),
                               static_cast<uint8_t>(in ? 60 : 255)};
      ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2])
          << "frame " << k << " pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class SaveAnimationScript : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = dir_ + "/out";
    std::filesystem::create_directory(out_);
  }
  // The program, wired as main wires it, with the double in the seam, on the script.
  int32_t Run(const std::string& lines) {
    const std::string script = dir_ + "/script.qs";
    WriteFileBytes(script, reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    InstallProgram();
    double_.install();
    char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
    std::string path = script;
    char* argv[] = {prog, headless, scriptFlag, path.data(), nullptr};
    mResetMemory();
    return oRunProgram(4, argv);
  }
  std::string dir_, out_;
  AnimationDouble double_;
};

TEST_F(SaveAnimationScript, TheThreeFormatsFromTheMenu) {
  ASSERT_EQ(Run("menu 129 3\n"
                "choose-file " + out_ + "/a.gif\nmenu 178 1\n"
                "choose-file " + out_ + "/seq\nmenu 178 2\n"
                "choose-file " + out_ + "/m.mng\nmenu 178 3\n"
                "choose-file cancel\nmenu 178 1\n"
                "choose-file cancel\nmenu 178 2\n"
                "choose-file cancel\nmenu 178 3\n"
                "expect-no-dialog\n"),
            0);
  EXPECT_EQ(double_.prepared, 6);
  EXPECT_EQ(double_.finished, 6);
  // Nothing else: no temporary files, nothing from the cancelled choosers.
  EXPECT_EQ(Files(out_), (std::set<std::string>{"a.gif", "seq-001.png", "seq-002.png", "seq-003.png",
                                                "seq-004.png", "seq-005.png", "m.mng"}));
  // Every file gets the permissions a new file of the user gets.
  const auto mode = std::filesystem::status(out_ + "/seq-001.png").permissions();
  EXPECT_EQ(std::filesystem::status(out_ + "/a.gif").permissions(), mode);
  EXPECT_EQ(std::filesystem::status(out_ + "/m.mng").permissions(), mode);
  const std::vector<DecodedFrame> gif = DecodeWithPil(out_ + "/a.gif");
  ASSERT_EQ(gif.size(), 5u);
  for (int32_t k = 0; k < kFrames; ++k) ExpectFrame(gif[k], k);
  for (int32_t k = 0; k < kFrames; ++k) {
    const std::vector<DecodedFrame> png = DecodeWithPil(out_ + "/seq-00" + std::to_string(k + 1) + ".png");
    ASSERT_EQ(png.size(), 1u);
    ExpectFrame(png[0], k);
  }
  int status = 0;
  RunCommand("/usr/bin/convert '" + out_ + "/m.mng' '" + dir_ + "/mng-%d.png' 2>&1", &status);
  ASSERT_EQ(status, 0);
  for (int32_t k = 0; k < kFrames; ++k) {
    const std::vector<DecodedFrame> png = DecodeWithPil(dir_ + "/mng-" + std::to_string(k) + ".png");
    ASSERT_EQ(png.size(), 1u);
    ExpectFrame(png[0], k);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/mng-5.png"));
}

TEST_F(SaveAnimationScript, NoGraphNoFrameOrAFailedFrameWritesNothing) {
  // No graph: the chooser is not even asked, so its answer finds no taker.
  double_.noGraph = true;
  ASSERT_EQ(Run("menu 129 3\n"
                "choose-file " + out_ + "/a.gif\nmenu 178 1\n"
                "expect-log \"dialog 803 13311 There is no animated graph here\"\n"),
            0);
  EXPECT_EQ(double_.finished, 0);
  double_.noGraph = false;
  double_.count = 0;
  ASSERT_EQ(Run("menu 129 3\n"
                "menu 178 1\n"
                "expect-log \"dialog 803 13313 The animation has no frames to save.\"\n"),
            0);
  EXPECT_EQ(double_.finished, 1);
  EXPECT_TRUE(Files(out_).empty());
  double_.count = kFrames;
  double_.failAt = 3;
  ASSERT_EQ(Run("menu 129 3\n"
                "choose-file " + out_ + "/a.gif\nmenu 178 1\n"
                "expect-log \"dialog 803 13313\"\n"
                "choose-file " + out_ + "/seq\nmenu 178 2\n"
                "expect-log \"dialog 803 13313\"\n"
                "choose-file " + out_ + "/m.mng\nmenu 178 3\n"
                "expect-log \"dialog 803 13313\"\n"),
            0);
  EXPECT_EQ(double_.finished, 4);  // the animation ends on the error path too
  EXPECT_TRUE(Files(out_).empty());
}

}  // namespace
