// Embedded pictures: the recording port, the records of foreign pictures and their descent,
// drawing on pixmaps and PostScript ports (rendered by Ghostscript), the RTF of a copied
// picture, broken PNG input and picture files.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "core/picture_records.h"
#include "core/resources.h"
#include "editor/esize.h"
#include "core/effects.h"
#include "editor/echar.h"
#include "output/picture_edit.h"
#include "output/picture_port.h"
#include "output/png_codec.h"
#include "output/postscript_port.h"
#include "output/ufo.h"
#include "picture_support.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "platform/ps_fonts.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {


using Pixel = std::array<uint8_t, 3>;

// A PNG of w x h pixels, pixel (x, y) given by colour(x, y).
template <class F>
std::string MakePNG(int32_t w, int32_t h, F colour, const std::string& text = "") {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Pixel p = colour(x, y);
      uint8_t* q = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      q[0] = 0;
      q[1] = p[0];
      q[2] = p[1];
      q[3] = p[2];
    }
  uint8_t* out = nullptr;
  uint32_t length = 0;
  opngEncode(&out, &length, pixels.data(), w, h, 4 * w, text, 0);
  std::string png(reinterpret_cast<char*>(out), length);
  _oDisposeMem(out);
  return png;
}

Pixel Colourful(int32_t x, int32_t y) {
  return {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(60 * y + 20),
          static_cast<uint8_t>((x + y) % 2 ? 200 : 30)};
}

std::unique_ptr<mUFO> FromPNG(const std::string& png, int32_t wPoints = 0, int32_t hPoints = 0) {
  return std::unique_ptr<mUFO>(mUFOFromPNG(reinterpret_cast<const uint8_t*>(png.data()),
                                           static_cast<int32_t>(png.size()), wPoints, hPoints, 0));
}

// A version 2 foreign picture of the given frame, with extra bytes after its header.
std::string Pict(int16_t top, int16_t left, int16_t bottom, int16_t right, const std::string& rest = "") {
  std::string b(2, '\0');
  for (int16_t v : {top, left, bottom, right}) {
    b += static_cast<char>(static_cast<uint16_t>(v) >> 8);
    b += static_cast<char>(v & 0xFF);
  }
  b += std::string("\x00\x11\x02\xFF", 4) + rest;
  return b;
}

// A white pixmap of w x h at sixteen points sp.
std::unique_ptr<oPixMap> Canvas(int32_t w, int32_t h, int32_t sp = 16) {
  oZone z{0, 0, w, h, 0, 0};
  std::unique_ptr<oPixMap> pm(oNewPixMap(&z, sp, kConfPlatform32));
  pm->setColors(&oBlack, &oWhite);
  pm->eraseZone(&pm->portZone);
  return pm;
}

Pixel At(oPixMap* pm, int32_t x, int32_t y) {
  oColor c{};
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  pm->get24Data(&base, &rowBytes);
  oPixMap::get24Pixel(&c, base, rowBytes, x, y);
  pm->set24Data(base, true);
  return {c.red, c.green, c.blue};
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      mInitResources();
      InstallPictures();
      return true;
    }();
    (void)once;
    PSDoc().PSOutputType = 0;
  }
};

TEST_F(Pictures, TheRecordingPortsResolutions) {
  struct Case {
    int32_t resolution, sixteen, one;
  } cases[] = {{0, 16, 1}, {72, 16, 1}, {300, 67, 4}, {1200, 267, 17}};
  for (const Case& c : cases) {
    oPictPort port(Metrics, {0, 0, 10, 10, 0, 0}, kConfPlatform32, 0, 0, c.resolution);
    EXPECT_EQ(port.port()->sixteenPoints, c.sixteen) << c.resolution;
    EXPECT_EQ(port.port()->onePoint, c.one) << c.resolution;
  }
  // What is drawn becomes the picture's pixels; flag 1 gives it its descent.
  oPictPort port(Metrics, {0, 0, 100, 40, 0, 0}, kConfPlatform32, 1, 7, 72);
  const oZone square{10, 5, 20, 15, 0, 0};
  port.port()->paintZone(&square, &oRed);
  std::unique_ptr<mUFO> ufo(port.finishUFO());
  EXPECT_EQ(ufo->pixWidth, 100);
  EXPECT_EQ(ufo->pixHeight, 40);
  EXPECT_EQ(ufo->width(), 100);
  EXPECT_EQ(ufo->height(), 40);
  EXPECT_EQ(ufo->descent, 7);
  const uint8_t* red = &ufo->pixels[(10 * 100 + 15) * 4];
  EXPECT_EQ(red[1], 255);
  EXPECT_EQ(red[2], 0);
  EXPECT_EQ(ufo->pixels[1], 255);  // white outside
}

TEST_F(Pictures, TheDescentCommentOfForeignBytes) {
  const std::string comment("\xA1\x00\x64\x00\x0C\xB7\x78\x70\x72\x00\x00\x00\x0C", 13);
  for (size_t offset : {0u, 1u, 2u, 3u, 17u}) {
    const std::string bytes = std::string(offset, '\x01') + comment + "tail";
    EXPECT_EQ(mPictDescent(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int32_t>(bytes.size())), 12) << offset;
  }
  std::string otherTag = comment;
  otherTag[5] = 'X';
  std::string cut = comment.substr(0, 12);
  for (const std::string& bytes : {otherTag, cut})
    EXPECT_EQ(mPictDescent(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int32_t>(bytes.size())), 0);
  // Without the comment the baseline is the bottom: ascent = height.
  const std::string pict = Pict(0, 0, 20, 30);
  std::unique_ptr<mUFO> ufo(mGetUFOFromBin(reinterpret_cast<const uint8_t*>(pict.data()),
                                           static_cast<int32_t>(pict.size())));
  int32_t w = 0, h = 0, ascent = 0, sp = 0, layout = -1;
  oGetUFOInfo(ufo.get(), &w, &h, &ascent, &sp, &layout);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(ascent, 20);
  EXPECT_EQ(sp, 16);
  EXPECT_EQ(layout, 32768);
  std::string v1 = pict;
  v1[10] = 0x11;
  v1[11] = 0x01;
  std::unique_ptr<mUFO> old(mGetUFOFromBin(reinterpret_cast<const uint8_t*>(v1.data()),
                                           static_cast<int32_t>(v1.size())));
  oGetUFOInfo(old.get(), nullptr, nullptr, nullptr, nullptr, &layout);
  EXPECT_EQ(layout, 0);
}

// The records of a foreign picture with its PNG form and a movie, as an older notebook holds
// them: read, drawn from the PNG, written back byte for byte.
TEST_F(Pictures, ForeignPictureAndMovieBytesSurviveAndDrawFromTheirPNG) {
  const std::string sep = "|\n|";
  const std::string pict = Pict(0, 0, 3, 4, std::string("\xA1\x00\x64\x00\x0C\xB7\x78\x70\x72\x00\x00\x00\x01", 13));
  const std::string movie = "moov-bytes-of-a-movie";
  const std::string png = MakePNG(4, 3, Colourful);
  oOStringStream in;
  oWriteUFOBinary(&in, sep, 'p', reinterpret_cast<const uint8_t*>(pict.data()), static_cast<int32_t>(pict.size()), true);
  oWriteUFOBinary(&in, sep, 'q', reinterpret_cast<const uint8_t*>(movie.data()), static_cast<int32_t>(movie.size()), true);
  oOStringStream size;
  for (int32_t v : {4, 3, 1, -1, -1}) size.putInt(v);
  oWriteUFOTextual(&in, sep, '1', size.text.data(), static_cast<int32_t>(size.text.size()));
  oWriteUFOBinary(&in, sep, '3', reinterpret_cast<const uint8_t*>(png.data()), static_cast<int32_t>(png.size()), true);
  in.text += sep + "9";
  oIMemoryStream stream(in.text.data(), static_cast<int32_t>(in.text.size()));
  std::unique_ptr<mUFO> ufo(oReadUFO(&stream));
  EXPECT_EQ(ufo->pict, pict);
  EXPECT_EQ(ufo->movie, movie);
  EXPECT_EQ(ufo->descent, 1);
  ASSERT_TRUE(ufo->hasPixels());
  auto canvas = Canvas(10, 10);
  oDrawUFO(ufo.get(), canvas.get(), 2, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(canvas.get(), 2 + x, 3 + y), Colourful(x, y)) << x << "," << y;
  oOStringStream out;
  oWriteUFO(&out, "\n", ufo.get());
  EXPECT_EQ(out.text, in.text);
  // A copy owns copies of both.
  std::unique_ptr<mUFO> copy(oDuplicateUFO(ufo.get()));
  ufo.reset();
  EXPECT_EQ(copy->movie, movie);
  EXPECT_EQ(copy->pict, pict);
}

TEST_F(Pictures, AForeignPictureWithoutPixelsDrawsTheGreyFrameOfItsBounds) {
  const std::string pict = Pict(0, 0, 6, 8);
  std::unique_ptr<mUFO> ufo(mGetUFOFromBin(reinterpret_cast<const uint8_t*>(pict.data()),
                                           static_cast<int32_t>(pict.size())));
  auto canvas = Canvas(20, 20);
  oDrawUFO(ufo.get(), canvas.get(), 5, 5);
  const Pixel grey{oGray.red, oGray.green, oGray.blue}, white{255, 255, 255};
  EXPECT_EQ(At(canvas.get(), 5, 5), grey);
  EXPECT_EQ(At(canvas.get(), 12, 10), grey);
  EXPECT_EQ(At(canvas.get(), 8, 8), white);
  EXPECT_EQ(At(canvas.get(), 13, 11), white);
}

// Random bytes as a foreign picture: read, drawn and written back unchanged, whatever their
// frame says.
TEST_F(Pictures, RandomForeignBytesReadDrawAndKeep) {
  std::mt19937 random(63);
  for (int round = 0; round < 40; ++round) {
    std::string bytes(static_cast<size_t>(random() % 40), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    oOStringStream in;
    oWriteUFOBinary(&in, "|\n|", 'p', reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<int32_t>(bytes.size()), true);
    in.text += "|\n|9";
    oIMemoryStream stream(in.text.data(), static_cast<int32_t>(in.text.size()));
    std::unique_ptr<mUFO> ufo(oReadUFO(&stream));
    ASSERT_EQ(ufo->pict, bytes);
    auto canvas = Canvas(30, 30);
    oDrawUFO(ufo.get(), canvas.get(), 1, 1);
    oOStringStream out;
    oWriteUFO(&out, "\n", ufo.get());
    oIMemoryStream again(out.text.data(), static_cast<int32_t>(out.text.size()));
    std::unique_ptr<mUFO> back(oReadUFO(&again));
    EXPECT_EQ(back->pict, bytes);
  }
}

TEST_F(Pictures, APictureGrowsWithThePortsPoint) {
  std::unique_ptr<mUFO> ufo = FromPNG(MakePNG(3, 2, Colourful));
  auto canvas = Canvas(40, 40, 67);  // one point is 4 units
  oDrawUFO(ufo.get(), canvas.get(), 0, 0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(At(canvas.get(), 4 * x, 4 * y), Colourful(x, y));
      EXPECT_EQ(At(canvas.get(), 4 * x + 3, 4 * y + 3), Colourful(x, y));
    }
  EXPECT_EQ(At(canvas.get(), 12, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(At(canvas.get(), 0, 8), (Pixel{255, 255, 255}));
}

// On a PostScript port a picture is a colour image read by readhexstring: three bytes a pixel
// in the declared string whatever the dialect asked for, no more samples than the picture has
// pixels on a port finer than a point (one = 4 units a point); its matrix follows the port's y
// direction, and Ghostscript shows its pixels upright on a page.
TEST_F(Pictures, OnAPostScriptPortThePixelsAreAnImageGhostscriptRenders) {
  const std::string dir = ScratchFolder("ufo_ps");
  for (int32_t type : {0, 1}) {
    for (auto [w, h, one] : {std::tuple{3, 2, 1}, std::tuple{5, 3, 1}, std::tuple{5, 3, 4}}) {
      PSDoc().PSOutputType = type;
      std::unique_ptr<mUFO> ufo = FromPNG(MakePNG(w, h, Colourful));
      const oZone z{0, 0, (w + 4) * one, (h + 4) * one, 0, 0};
      for (uint8_t flipped : {0, 1}) {
        oOStringStream out;
        opsResetDocFonts();
        std::unique_ptr<oPostScriptPort> port(oNewPostScriptPort(&out, &z, nullptr, 16 * one, 0, flipped, 0));
        const size_t header = out.text.size();
        oDrawUFO(ufo.get(), port.get(), 2 * one, 2 * one);
        const std::string image = out.text.substr(header);
        EXPECT_NE(image.find("/mUFOpicstr " + std::to_string(3 * w) + " string def"), std::string::npos) << image;
        const std::string scale = one == 1 ? "1" : "0.25";
        const std::string matrix = " 8 [" + scale + " 0 0 " + (flipped ? "-" : "") + scale + " 0 0]";
        EXPECT_NE(image.find(std::to_string(w) + " " + std::to_string(h) + matrix), std::string::npos) << image;
        if (!flipped) continue;
        port->writeTrailer();
        const std::string ps = dir + "/picture.eps";
        WriteFileBytes(ps, reinterpret_cast<const uint8_t*>(out.text.data()), out.text.size());
        int status = 0;
        const std::string log = RunCommand(
            "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile='" + dir + "/picture.png' '" +
                ps + "' 2>&1",
            &status);
        ASSERT_EQ(status, 0) << log;
        std::vector<DecodedFrame> frames = DecodeWithPil(dir + "/picture.png");
        ASSERT_EQ(frames.size(), 1u);
        const DecodedFrame& f = frames[0];
        ASSERT_EQ(f.width, w + 4);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &f.pixels[(static_cast<size_t>(y + 2) * f.width + x + 2) * 3];
            EXPECT_EQ((Pixel{p[0], p[1], p[2]}), Colourful(x, y)) << w << "x" << h << " at " << x << "," << y;
          }
      }
    }
  }
  PSDoc().PSOutputType = 0;
}

TEST_F(Pictures, TheRTFOfACopiedPicture) {
  const std::string png = MakePNG(4, 3, Colourful);
  const std::string rtf = oConvertDataToRTF(png, {0, 0, 40, 30, 0, 24});
  for (const char* part : {"{\\dn14 }{\\dn14 \n", "\\picw40\\pich30\\picwgoal800\\pichgoal600\\pngblip"})
    EXPECT_NE(rtf.find(part), std::string::npos) << part;
  EXPECT_NE(oConvertDataToRTF(png, {0, 0, 40, 30, 0, 32}).find("\\dn65534"), std::string::npos);
  // The hex digits after the identifier are the PNG.
  const size_t at = rtf.find('}', rtf.find("\\blipuid ")) + 1;
  std::string hex = rtf.substr(at, rtf.size() - 3 - at);
  std::erase(hex, '\n');
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(bytes, png);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}}}");
  // Tag and identifier are drawn anew for each copy.
  const std::string again = oConvertDataToRTF(png, {0, 0, 40, 30, 0, 24});
  EXPECT_NE(again, rtf);
  EXPECT_EQ(again.size(), rtf.size());
}

// PNG bytes from outside that do not decode: 13155, and nothing made.
TEST_F(Pictures, BrokenPNGsRaise13155) {
  const std::string good = MakePNG(6, 4, Colourful);
  std::string badCrc = good;
  badCrc[29] ^= 0x40;  // inside the header chunk's CRC
  std::string huge = MakePNG(1, 1, Colourful);
  // IHDR announcing 100000 x 100000 (the CRC made right, so only the size is wrong).
  for (int i : {16, 20}) {
    huge[i] = 0;
    huge[i + 1] = 0x01;
    huge[i + 2] = static_cast<char>(0x86);
    huge[i + 3] = static_cast<char>(0xA0);
  }
  {
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
      crc ^= static_cast<uint8_t>(huge[i]);
      for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
  }
  std::vector<std::string> bad = {badCrc, "not a picture at all"};
  for (size_t cut : {size_t{1}, size_t{8}, size_t{20}, size_t{33}, size_t{50}, good.size() - 1}) bad.push_back(good.substr(0, cut));
  for (const std::string& b : bad) {
    mUFO* ufo = nullptr;
    EXPECT_EQ(oCatchError([&] { ufo = FromPNG(b).release(); }), kErrPicture) << b.size();
    oDropError();
    EXPECT_EQ(ufo, nullptr);
  }
  // A size beyond the pixel budget is refused as too large, from the header alone.
  mUFO* ufo = nullptr;
  EXPECT_EQ(oCatchError([&] { ufo = FromPNG(huge).release(); }), kErrPictureTooLarge);
  oDropError();
  EXPECT_EQ(ufo, nullptr);
}

TEST_F(Pictures, PictureFilesAreThePNGAndAFailedWriteLeavesNone) {
  const std::string dir = ScratchFolder("ufo_file");
  const std::string png = MakePNG(5, 2, Colourful);
  std::unique_ptr<mUFO> ufo = FromPNG(png);
  oMakeUFOFile(oFilename(dir, "picture.png"), ufo.get());
  const std::vector<uint8_t> written = ReadFileBytes(dir + "/picture.png");
  EXPECT_EQ(std::string(written.begin(), written.end()), png);
  EXPECT_NE(oCatchError([&] { oMakeUFOFile(oFilename(dir + "/missing", "picture.png"), ufo.get()); }), 0);
  oDropError();
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing/picture.png"));
  // Only /dev/full's disk is full: the write error is raised and no file is left.
  if (std::filesystem::exists("/dev/full")) {
    const std::string pict = Pict(0, 0, 2, 2);
    std::unique_ptr<mUFO> none(mGetUFOFromBin(reinterpret_cast<const uint8_t*>(pict.data()),
                                              static_cast<int32_t>(pict.size())));
    EXPECT_EQ(oCatchError([&] { oMakeUFOFile(oFilename(dir, "none.png"), none.get()); }), kErrMemFull);
    oDropError();
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.png"));
  }
}

TEST(PictureZones, AnExpressionsZonesAndTheBorder) {
  const int32_t saved = PictureResolution;
  PictureResolution = 72;
  const oZone tree{0, 0, 100, 20, 11, 15};
  oZone A{}, F{}, P{};
  int32_t em = 16;
  SetupZones(&tree, &A, &F, &P, &em);
  EXPECT_EQ((std::array<int32_t, 4>{A.left, A.top, A.right, A.bottom}), (std::array<int32_t, 4>{0, 0, 100, 20}));
  EXPECT_EQ((std::array<int32_t, 6>{F.left, F.top, F.right, F.bottom, F.math, F.base}),
            (std::array<int32_t, 6>{-2, -2, 102, 22, 13, 17}));
  EXPECT_EQ((std::array<int32_t, 4>{P.left, P.top, P.right, P.bottom}), (std::array<int32_t, 4>{-2, -2, 102, 22}));
  EXPECT_EQ(em, 16);
  // At 300 dpi the border is 8 units and the tree's units become points.
  PictureResolution = 300;
  const oZone big{0, 0, 417, 83, 46, 63};
  em = 67;
  SetupZones(&big, &A, &F, &P, &em);
  EXPECT_EQ((std::array<int32_t, 4>{A.left, A.top, A.right, A.bottom}), (std::array<int32_t, 4>{0, 0, 100, 20}));
  EXPECT_EQ((std::array<int32_t, 4>{F.left, F.top, F.right, F.bottom}), (std::array<int32_t, 4>{-8, -8, 425, 91}));
  EXPECT_EQ(em, 16);
  PictureResolution = saved;
}

}  // namespace

namespace {

// Editing in another program, at the level of the picture records: a double click writes the
// picture into the cache's edits folder and asks the desktop to open it; a single click does
// nothing; ten edits are followed at most; a record going away is no longer followed, and a
// picture that lies in no open notebook is left alone when its file changes.
class PictureEdits : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    cache_ = ScratchFolder("ufo_edits");
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    saved_ = oEffects().openWithDesktop;
    oEffects().openWithDesktop = [this](const std::string& path) { opened.push_back(path); };
  }
  void TearDown() override {
    oEffects().openWithDesktop = saved_;
    oDoubleClick = 0;
  }
  static int changes;
  static void Modified(void*, eExpr*) { ++changes; }
  std::vector<std::string> opened;
  std::string cache_;
  std::function<void(const std::string&)> saved_;
};

int PictureEdits::changes = 0;

TEST_F(PictureEdits, ADoubleClickSendsThePictureOutAndTenAreFollowed) {
  // Picture nodes of the editor that belong to no comment of an open notebook.
  std::vector<std::unique_ptr<eUFO>> nodes;
  std::vector<mUFO*> pictures;
  for (int i = 0; i < 11; ++i) {
    pictures.push_back(FromPNG(MakePNG(3, 2, Colourful)).release());
    nodes.emplace_back(eNewUFO(pictures.back(), nullptr, 255));
  }
  changes = 0;
  oDoubleClick = 0;
  EXPECT_FALSE(oClickUFO(pictures[0], nullptr, 0, 0, nullptr, nullptr, Modified, nodes[0].get()));
  EXPECT_TRUE(opened.empty());
  oDoubleClick = 1;
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_TRUE(oClickUFO(pictures[i], nullptr, 0, 0, nullptr, nullptr, Modified, nodes[i].get()));
  ASSERT_EQ(opened.size(), 11u);
  for (const std::string& path : opened) {
    EXPECT_EQ(path.rfind(cache_ + "/Quantora/edits/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), mUFOPNG(pictures[0]));
  }
  // The eleventh made the oldest give way; a second double click reopens the same file.
  EXPECT_EQ(OutstandingEditCount(), kMaxOutstandingEdits);
  EXPECT_EQ(OutstandingEditFile(0), opened[1]);
  EXPECT_TRUE(oClickUFO(pictures[5], nullptr, 0, 0, nullptr, nullptr, Modified, nodes[5].get()));
  EXPECT_EQ(opened.back(), opened[5]);
  EXPECT_EQ(OutstandingEditCount(), kMaxOutstandingEdits);
  // A changed file of a picture that lies in no open notebook changes nothing.
  const std::string other = MakePNG(4, 4, [](int32_t, int32_t) { return Pixel{1, 2, 3}; });
  WriteFileBytes(opened[5], reinterpret_cast<const uint8_t*>(other.data()), other.size());
  CheckOutstandingEdits();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(pictures[5]->pixWidth, 3);
  // Nodes going away take their pictures' edits with them.
  nodes.clear();
  EXPECT_EQ(OutstandingEditCount(), 0);
}

TEST(PictureViews, FactorsKeepTheViewWithinItsPixelsAndSides) {
  struct Case {
    int64_t w, h;
    int32_t kx, ky;
  } cases[] = {{16, 16, 1, 1},       {4000, 2000, 1, 1},      {4001, 2000, 2, 2},
               {7000, 7000, 3, 3},   {1000000, 64, 62, 3},   {40000, 3, 3, 1},
               {3, 40000, 1, 3},     {8000, 8000, 3, 3}};
  for (const Case& c : cases) {
    int32_t kx = 0, ky = 0;
    mUFOViewFactors(c.w, c.h, &kx, &ky);
    EXPECT_EQ(kx, c.kx) << c.w << "x" << c.h;
    EXPECT_EQ(ky, c.ky) << c.w << "x" << c.h;
    const int64_t vw = (c.w + kx - 1) / kx, vh = (c.h + ky - 1) / ky;
    EXPECT_LE(vw * vh, kUFOViewPixels);
    EXPECT_LE(vw, kUFOViewSide);
    EXPECT_LE(vh, kUFOViewSide);
  }
}

// A picture over the view's pixels keeps its PNG whole and its size in points, and draws from a
// view whose every pixel is the mean of its block (partial blocks at the right and bottom
// edges), alpha laid over white; computed here by plain arithmetic from the pixels encoded.
TEST_F(Pictures, ALargePictureKeepsItsPNGAndDrawsFromABlockMeanView) {
  const int32_t w = 4001, h = 2001;  // 8,006,001 pixels: shrunk by 2 each way
  auto red = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 7 + y * 3) & 255); };
  auto green = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x ^ y) & 255); };
  auto alphaOf = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + 5 * y) % 256); };
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = red(x, y);
      p[1] = green(x, y);
      p[2] = 255;
      p[3] = alphaOf(x, y);
    }
  uint8_t* out = nullptr;
  uint32_t length = 0;
  opngEncode(&out, &length, pixels.data(), w, h, 4 * w, "x+1", 1);
  const std::string png(reinterpret_cast<char*>(out), length);
  _oDisposeMem(out);
  std::unique_ptr<mUFO> ufo = FromPNG(png);
  EXPECT_EQ(ufo->png, png);
  EXPECT_EQ(mUFOPNG(ufo.get()), png);
  EXPECT_EQ(ufo->encoding, "x+1");
  EXPECT_EQ(ufo->sourceWidth, w);
  EXPECT_EQ(ufo->sourceHeight, h);
  EXPECT_EQ(ufo->width(), w);
  EXPECT_EQ(ufo->height(), h);
  EXPECT_EQ(ufo->sixteenPoints, 16);
  ASSERT_EQ(ufo->pixWidth, 2001);
  ASSERT_EQ(ufo->pixHeight, 1001);
  ASSERT_EQ(ufo->pixels.size(), size_t{2001} * 1001 * 4);
  EXPECT_TRUE(ufo->reducedView());
  auto over = [](int32_t c, int32_t a) { return (c * a + 255 * (255 - a) + 127) / 255; };
  int32_t wrong = 0;
  for (int32_t vy = 0; vy < 1001; ++vy)
    for (int32_t vx = 0; vx < 2001; ++vx) {
      int32_t sums[3] = {0, 0, 0}, n = 0;
      for (int32_t y = 2 * vy; y < std::min(h, 2 * vy + 2); ++y)
        for (int32_t x = 2 * vx; x < std::min(w, 2 * vx + 2); ++x) {
          sums[0] += over(red(x, y), alphaOf(x, y));
          sums[1] += over(green(x, y), alphaOf(x, y));
          sums[2] += over(255, alphaOf(x, y));
          ++n;
        }
      const uint8_t* v = &ufo->pixels[(static_cast<size_t>(vy) * 2001 + vx) * 4];
      for (int c = 0; c < 3; ++c)
        if (v[1 + c] != (sums[c] + n / 2) / n && ++wrong < 5)
          ADD_FAILURE() << "view pixel " << vx << "," << vy << " channel " << c;
    }
  EXPECT_EQ(wrong, 0);
}

// A notebook's picture over the pixel budget keeps its PNG for writing back and is drawn as a
// box with its sentence: on a fine PostScript port as lines and text, not as an image of the
// box's device pixels (8192 points at 4 units a point would be a pixmap of gigabytes).
TEST_F(Pictures, AnOverBudgetPictureIsKeptAndDrawnAsABoxWithItsSentence) {
  std::string png = MakePNG(2, 2, Colourful);
  for (int i : {16, 20}) {  // the header's width and height: 8192 each
    png[static_cast<size_t>(i)] = 0;
    png[static_cast<size_t>(i) + 1] = 0;
    png[static_cast<size_t>(i) + 2] = 0x20;
    png[static_cast<size_t>(i) + 3] = 0;
  }
  std::unique_ptr<mUFO> ufo(mUFOKeptPNG(reinterpret_cast<const uint8_t*>(png.data()),
                                        static_cast<int32_t>(png.size()), 0, 0, 3));
  EXPECT_TRUE(ufo->overBudget);
  EXPECT_FALSE(ufo->hasPixels());
  EXPECT_EQ(mUFOPNG(ufo.get()), png);
  EXPECT_EQ(ufo->width(), 8192);
  EXPECT_EQ(ufo->height(), 8192);
  EXPECT_EQ(ufo->descent, 3);
  const std::string sentence = mUFOOverBudgetText(ufo.get());
  EXPECT_NE(sentence.find("8192 by 8192 pixels"), std::string::npos) << sentence;

  const oZone z{0, 0, 8200 * 4, 8200 * 4, 0, 0};
  oOStringStream out;
  opsResetDocFonts();
  std::unique_ptr<oPostScriptPort> port(oNewPostScriptPort(&out, &z, nullptr, 64, 0, 1, 0));
  const size_t header = out.text.size();
  oDrawUFO(ufo.get(), port.get(), 8, 8);
  const std::string drawn = out.text.substr(header);
  EXPECT_EQ(drawn.find("colorimage"), std::string::npos);
  // The sentence goes out as glyph names.
  EXPECT_NE(drawn.find("/eight/one/nine/two/space/b/y/space/eight/one/nine/two"), std::string::npos)
      << drawn.substr(0, 3000);
  EXPECT_LT(drawn.size(), 20000u);
}

// A picture of 16-bit pixels (an older notebook's form) given in pieces that split rows: its
// PNG holds every pixel widened to 8 bits a colour, which is also what it is drawn from; a large
// one is drawn from a block-mean view. One whose PNG would pass the bound keeps only its view,
// is shown as a box that says so, and is saved as the view's PNG.
TEST_F(Pictures, SixteenBitPixelsBecomeAPNGOfTheirColours) {
  auto value = [](int32_t x, int32_t y) {
    return static_cast<uint16_t>(((x * 7) & 31) << 10 | ((y * 3) & 31) << 5 | ((x * y + 5) & 31));
  };
  auto widen = [](uint32_t c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
  const struct {
    int32_t width, height, piece;
    size_t maxPNG;
    bool saved;  // the whole picture's PNG is kept
  } cases[] = {
      {37, 5, 3, kMaxConvertedPNGBytes, true},
      {1, 9, 1, kMaxConvertedPNGBytes, true},
      {16385, 3, 4096, kMaxConvertedPNGBytes, true},  // wider than a view may be: halved across
      {300, 200, 777, 2000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<uint8_t> record;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        record.push_back(static_cast<uint8_t>(value(x, y) & 0xFF));
        record.push_back(static_cast<uint8_t>(value(x, y) >> 8));
      }
    std::unique_ptr<oPixels16Sink> sink = mPixels16Picture(c.width, c.height, 2, c.maxPNG);
    const int32_t total = c.width * c.height;
    for (int32_t at = 0; at < total; at += c.piece)
      sink->pixels(record.data() + 2 * static_cast<size_t>(at), std::min(c.piece, total - at));
    std::unique_ptr<mUFO> ufo(sink->finish());
    EXPECT_EQ(ufo->width(), c.width);
    EXPECT_EQ(ufo->height(), c.height);
    EXPECT_EQ(ufo->descent, 2);
    EXPECT_EQ(ufo->overBudget, !c.saved);
    if (!c.saved) {
      EXPECT_TRUE(ufo->png.empty());
      EXPECT_NE(mUFOOverBudgetText(ufo.get()).find("300 by 200 pixels"), std::string::npos);
      // What is saved is the view, and it opens again at the picture's size in points.
      const std::string png = mUFOPNG(ufo.get());
      std::unique_ptr<mUFO> back = FromPNG(png, c.width, c.height);
      EXPECT_EQ(back->pixels, ufo->pixels);
      EXPECT_EQ(back->width(), c.width);
      continue;
    }
    ASSERT_FALSE(ufo->png.empty());
    EXPECT_EQ(mUFOPNG(ufo.get()), ufo->png);
    uint8_t* decoded = nullptr;
    int32_t w = 0, h = 0, rowBytes = 0;
    std::string text;
    opngDecode(&decoded, &w, &h, &rowBytes, reinterpret_cast<const uint8_t*>(ufo->png.data()),
               static_cast<int32_t>(ufo->png.size()), &text);
    std::unique_ptr<uint8_t[]> owned(decoded);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    int32_t wrong = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint16_t v = value(x, y);
        const uint8_t want[3] = {widen(v >> 10 & 31), widen(v >> 5 & 31), widen(v & 31)};
        const uint8_t* p = decoded + static_cast<ptrdiff_t>(y) * rowBytes + 4 * x;
        for (int k = 0; k < 3; ++k)
          if (p[1 + k] != want[k] && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
    // Drawn from what the same PNG gives when it is opened.
    std::unique_ptr<mUFO> opened = FromPNG(ufo->png);
    EXPECT_EQ(ufo->pixWidth, opened->pixWidth);
    EXPECT_EQ(ufo->pixHeight, opened->pixHeight);
    EXPECT_TRUE(ufo->pixels == opened->pixels);
  }
}

// A picture announced larger than its pixels, and pixels past its end: the PNG ends where the
// picture does, and a picture that ends early is refused.
TEST_F(Pictures, SixteenBitPixelsOfTheWrongCount) {
  const uint8_t white[8] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};
  std::unique_ptr<oPixels16Sink> sink = mPixels16Picture(2, 1, 0, kMaxConvertedPNGBytes);
  sink->pixels(white, 4);
  std::unique_ptr<mUFO> ufo(sink->finish());
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(opngPeekSize(reinterpret_cast<const uint8_t*>(ufo->png.data()), static_cast<int32_t>(ufo->png.size()), &w, &h));
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 1u);
  sink = mPixels16Picture(2, 2, 0, kMaxConvertedPNGBytes);
  sink->pixels(white, 3);
  EXPECT_EQ(oCatchError([&] { delete sink->finish(); }), kErrPicture);
}

}  // namespace

