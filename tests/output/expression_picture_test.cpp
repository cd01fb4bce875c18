// Expression pictures round trip: an editor tree made into a picture, through its PNG bytes and
// back, is the same tree and makes the same picture again; the font-size notice once; pictures
// of foreign bytes carrying an equation editor's equation; and the tree drawn as a PostScript
// document by the text generator's PostScript request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algebra_fixture.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/output_streams.h"
#include "core/resources.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/expr_to_editor.h"
#include "editor_render.h"
#include "formats/expr_encoding.h"
#include "formats/text_generation.h"
#include "notebook/comment_templates.h"
#include "output/expression_postscript.h"
#include "output/picture_port.h"
#include "output/ufo.h"
#include "picture_support.h"
#include "platform/fonts.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

struct Owned {
  mUFO* u;
  ~Owned() { oDisposeUFO(u); }
  mUFO* operator->() const { return u; }
};

std::vector<uint8_t> Colours(const mUFO* u) {
  std::vector<uint8_t> c;
  for (size_t i = 0; i + 3 < u->pixels.size(); i += 4) c.insert(c.end(), &u->pixels[i + 1], &u->pixels[i + 4]);
  return c;
}

// The picture as it travels: its PNG bytes read back into a new record.
mUFO* ThroughPNG(mUFO* u) {
  const std::string png = mUFOPNG(u);
  return mUFOFromPNG(reinterpret_cast<const uint8_t*>(png.data()), static_cast<int32_t>(png.size()),
                     u->width(), u->height(), u->descent);
}

class ExpressionPictures : public AlgebraTest {
 protected:
  void SetUp() override {
    AlgebraTest::SetUp();
    static const bool once = [] {
      mInitResources();
      return true;
    }();
    (void)once;
    InstallExprConversion();
    InstallEncodingMatrices();
    InstallCommentTemplates();
    InstallPictures();
    savedAlert_ = oEffects().alert;
    oEffects().alert = [this](int16_t, int16_t code, const char*) -> int16_t {
      alerts.push_back(code);
      return 1;
    };
  }
  void TearDown() override {
    oEffects().alert = savedAlert_;
    AlgebraTest::TearDown();
  }
  eSimpString* Editor(const char* text) {
    ObjHolder e(X(text));
    return VornToExpr(Metrics, e.get(), VornOptions{true, false, false});
  }
  std::vector<int16_t> alerts;

 private:
  std::function<int16_t(int16_t, int16_t, const char*)> savedAlert_;
};

TEST_F(ExpressionPictures, AnExpressionComesBackFromItsPictureAndDrawsTheSamePictureAgain) {
  for (const char* text : {"a + b - c", "(x + 1)/(y - 2)", "@%[x + 1]", "@$[x, 3]", "@j[x^2, 0, 1]",
                           "[a, b; c, d]", "(a + b)^2*f(x)"}) {
    SCOPED_TRACE(text);
    std::unique_ptr<eSimpString> tree;
    ASSERT_EQ(oCatchError([&] { tree.reset(Editor(text)); }), 0);
    Owned pict{nullptr};
    ASSERT_EQ(oCatchError([&] { pict.u = ExprToUFO(Metrics, tree.get(), oWhite, 0); }), 0);
    ASSERT_TRUE(pict->hasPixels()) << text;
    EXPECT_FALSE(pict->encoding.empty()) << text;
    Owned travelled{ThroughPNG(pict.u)};
    std::unique_ptr<eExpr> back;
    ASSERT_EQ(oCatchError([&] { back.reset(UFOToExpr(travelled.u)); }), 0);
    EXPECT_EQ(Render(back.get()), Render(tree.get())) << text;
    Owned again{ExprToUFO(Metrics, back.get(), oWhite, 0)};
    EXPECT_EQ(again->pixWidth, pict->pixWidth) << text;
    EXPECT_EQ(again->pixHeight, pict->pixHeight) << text;
    EXPECT_EQ(again->descent, pict->descent) << text;
    EXPECT_TRUE(Colours(again.u) == Colours(pict.u)) << text;
    EXPECT_EQ(mUFOPNG(again.u), mUFOPNG(pict.u)) << text;
  }
  EXPECT_TRUE(alerts.empty());
}

// The picture's resolution: out-of-range settings fall back to 72 and stay there; at 300 dpi
// the picture has more pixels for the same size in points. At 72 the frame is the tree's zone
// and a two-point border.
TEST_F(ExpressionPictures, TheResolutionSettingAndTheBorder) {
  std::unique_ptr<eSimpString> tree(Editor("(x + 1)/(y - 2)"));
  Owned at72{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
  for (int32_t r : {20, 2000}) {
    PictureResolution = r;
    Owned p{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
    EXPECT_EQ(PictureResolution, 72) << r;
    EXPECT_EQ(p->pixWidth, at72->pixWidth) << r;
  }
  PictureResolution = 300;
  Owned fine{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
  PictureResolution = 72;
  EXPECT_EQ(fine->sixteenPoints, 67);
  EXPECT_NEAR(fine->width(), at72->width(), 2);
  EXPECT_NEAR(fine->pixWidth, at72->pixWidth * 67 / 16, 12);
  oMeasurePort screen(16, false);
  RetroSizeExpr(Metrics, tree.get(), &screen);
  oForgetCurrentPort(&screen);
  EXPECT_EQ(at72->pixWidth, tree->zone.right - tree->zone.left + 4);
  EXPECT_EQ(at72->pixHeight, tree->zone.bottom - tree->zone.top + 4);
}

// A size the fonts could not give is reported once, by the picture that met it.
TEST_F(ExpressionPictures, TheFontSizeNoticeIsShownOnce) {
  std::unique_ptr<eSimpString> tree(Editor("x + 1"));
  mHadFontSizeError = 1;
  Owned first{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
  EXPECT_EQ(alerts, std::vector<int16_t>{13120});
  Owned second{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
  EXPECT_EQ(alerts, std::vector<int16_t>{13120});
  EXPECT_EQ(mHadFontSizeError, 0);
}

// A long picture comment of kind 100 carrying an equation: "MATH", version, then records.
std::string EquationPict(const std::string& records) {
  std::string data = std::string("MATH\x00\x01", 6) + records;
  std::string pict(10, '\0');
  pict[7] = 40;
  pict[9] = 80;
  pict += std::string("\x00\x11\x02\xFF", 4);
  pict += std::string("\x00\xA1\x00\x64", 4);
  pict += static_cast<char>(data.size() >> 8);
  pict += static_cast<char>(data.size() & 0xFF);
  return pict + data + std::string("\x00\xFF", 2);
}

TEST_F(ExpressionPictures, AForeignPictureGivesTheEquationItCarries) {
  // A line of two characters of typeface 131, "a" and "b".
  const std::string records("\x01\x02\x83" "a" "\x02\x83" "b" "\x00", 8);
  const std::string bytes = EquationPict(records);
  Owned pict{mGetUFOFromBin(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()))};
  std::unique_ptr<eExpr> tree(UFOToExpr(pict.u));
  EXPECT_EQ(Render(tree.get()), "ab");
  EXPECT_EQ(alerts, std::vector<int16_t>{13163});
  // Damaged: the picture itself stays the content (no tree), after 13164.
  alerts.clear();
  const std::string damaged = EquationPict(records.substr(0, 5));
  Owned bad{mGetUFOFromBin(reinterpret_cast<const uint8_t*>(damaged.data()), static_cast<int32_t>(damaged.size()))};
  EXPECT_EQ(UFOContent(bad.u), nullptr);
  EXPECT_EQ(alerts, (std::vector<int16_t>{13163, 13164}));
  // No equation and no encoding: an empty string.
  alerts.clear();
  const std::string plain = EquationPict("").substr(0, 14);
  Owned none{mGetUFOFromBin(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int32_t>(plain.size()))};
  std::unique_ptr<eExpr> empty(UFOToExpr(none.u));
  EXPECT_TRUE(empty->isString());
  EXPECT_EQ(empty->count, 0);
  EXPECT_TRUE(alerts.empty());
}


// The text generator's PostScript request: an EPS of the tree that Ghostscript draws as the
// picture of the same tree shows it (ink in the same place, within a pixel or two at 72 dpi).
TEST_F(ExpressionPictures, ThePostScriptOfATreeDrawsItsPicture) {
  InstallExprPostScript();
  std::unique_ptr<eSimpString> tree(Editor("(x + 1)/(y - 2)"));
  const oColor orange{255, 128, 0, 0};
  oOStringStream out;
  TextGeneration().postScript(tree.get(), &out, orange, 0);
  ASSERT_EQ(out.text.rfind("%!PS-Adobe", 0), 0u);
  EXPECT_NE(out.text.find("%%Trailer"), std::string::npos);
  std::string log;
  const DecodedFrame f = RenderEPS(out.text, "expr_ps", &log);
  ASSERT_GT(f.width, 0) << log;
  // The ground is the background asked for; the ink is dark.
  const uint8_t* corner = &f.pixels[0];
  EXPECT_EQ((std::vector<uint8_t>{corner[0], corner[1], corner[2]}), (std::vector<uint8_t>{255, 128, 0}));
  Owned pict{ExprToUFO(Metrics, tree.get(), oWhite, 0)};
  // The picture has a two-point border; the document is the tree's zone alone.
  EXPECT_NEAR(f.width, pict->pixWidth - 4, 1);
  EXPECT_NEAR(f.height, pict->pixHeight - 4, 1);
  int32_t darkDoc = 0, darkPict = 0;
  for (size_t i = 0; i + 2 < f.pixels.size(); i += 3) darkDoc += f.pixels[i] + f.pixels[i + 1] < 200;
  const std::vector<uint8_t> c = Colours(pict.u);
  for (size_t i = 0; i + 2 < c.size(); i += 3) darkPict += c[i] + c[i + 1] < 200;
  EXPECT_GT(darkDoc, 20);
  EXPECT_NEAR(darkDoc, darkPict, darkPict / 3);
  // Transparent: nothing is painted under the tree.
  oOStringStream clear;
  TextGeneration().postScript(tree.get(), &clear, orange, 1);
  EXPECT_LT(clear.text.size(), out.text.size());
  EXPECT_EQ(clear.text.find("255 128 0"), std::string::npos);
}

}  // namespace
