// Pictures of a statement with its outline and of a selected part, on a notebook laid out by
// the program's own typesetter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editor/estring.h"
#include "editor/expr_to_editor.h"
#include "editor_render.h"
#include "expr/tree_ops.h"
#include "formats/expr_encoding.h"
#include "formats/web_page.h"
#include "notebook/comment_templates.h"
#include "notebook/selection.h"
#include "platform/pixmap.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "output/picture_port.h"
#include "output/statement_picture.h"
#include "output/ufo.h"
#include "output/web_page_pictures.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

struct Owned {
  mUFO* u;
  ~Owned() { oDisposeUFO(u); }
  mUFO* operator->() const { return u; }
};

// The rows of a picture holding dark pixels: first and last.
std::pair<int32_t, int32_t> InkRows(const mUFO* u) {
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < u->pixHeight; ++y)
    for (int32_t x = 0; x < u->pixWidth; ++x) {
      const uint8_t* p = &u->pixels[(static_cast<size_t>(y) * u->pixWidth + x) * 4];
      if (p[1] + p[2] + p[3] < 300) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  return {first, last};
}

class StatementPictures : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    InstallPictures();
    InstallExprConversion();
    InstallEncodingMatrices();
    InstallCommentTemplates();
    nb = NewActive();
    UseEngineDefaults();
  }
  Notebook* nb = nullptr;
};

TEST_F(StatementPictures, AStatementIsDrawnWithItsOutlineAndTheTemporaryTheoryGoes) {
  Obj** top = CompiledStatement("x^2 + 1 = y");
  Obj** below = CompiledStatement("x = 2");
  (*below)->level = 1;
  Obj** other = CompiledStatement("z = 3");
  Relayout();
  nb->changed = 0;
  const int32_t count = (*MainTheory)->count;
  const std::string outline = Outline(MainTheory);

  Owned both{VantrelPict(Metrics, top, kWhole)};
  Owned alone{VantrelPict(Metrics, other, kWhole)};
  ASSERT_NE(both.u, nullptr);
  ASSERT_NE(alone.u, nullptr);
  // The statement and the one below it in its outline: about two rows of ink, one for the
  // statement alone; the statement after them is not in the picture.
  const auto [first, last] = InkRows(both.u);
  const auto [aloneFirst, aloneLast] = InkRows(alone.u);
  ASSERT_GE(first, 0);
  ASSERT_GE(aloneFirst, 0);
  EXPECT_GT(last - first, 3 * (aloneLast - aloneFirst) / 2);
  EXPECT_LT(both->height(), 3 * alone->height());
  EXPECT_GT(both->height(), 3 * alone->height() / 2);
  // The notebook is as it was.
  EXPECT_EQ((*MainTheory)->count, count);
  EXPECT_EQ(Outline(MainTheory), outline);
  EXPECT_EQ(nb->changed, 0);
}

// A part is converted with brackets by precedence and carries its encoding.
TEST_F(StatementPictures, APartIsTheExpressionPictureOfItsEditorTree) {
  Obj** s = CompiledStatement("(a + b)^2 = c");
  Relayout();
  Obj** power = PartAt(s, {0});
  Owned pict{VantrelPict(Metrics, power, kWhole)};
  ASSERT_NE(pict.u, nullptr);
  EXPECT_TRUE(pict->hasPixels());
  std::unique_ptr<eExpr> back(UFOToExpr(pict.u));
  std::unique_ptr<eSimpString> expected(VornToExpr(Metrics, power, VornOptions{true, false, false}));
  EXPECT_EQ(Render(back.get()), Render(expected.get()));
  EXPECT_NE(Render(back.get()).find("1111["), std::string::npos) << Render(back.get());
  // A caret selects nothing.
  EXPECT_EQ(VantrelPict(Metrics, power, kCaretBefore), nullptr);
}

// The pictures of a web page's statements made while the windows' context is in the middle of
// drawing (another port, a size pass at another scale, a position and an icon rule of its own):
// they are the pictures made with the context at rest, and the context is left as they found it.
TEST_F(StatementPictures, PicturesMadeDuringADrawingNeitherDisturbItNorAreDisturbedByIt) {
  InstallWebPagePictures();
  CompiledStatement("x^2 + 1 = y");
  CompiledStatement("z = 3");
  Relayout();
  const std::string folder = ::testing::TempDir() + "/h102e_pictures";
  auto pictures = [&folder] {
    std::filesystem::remove_all(folder);
    const auto made = WebPageHooks().pictures(MainTheory, folder, true);
    std::vector<std::string> bytes;
    for (const WebPagePicture& p : made) {
      std::ifstream in(folder + "/" + p.file, std::ios::binary);
      bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
  };
  const std::vector<std::string> atRest = pictures();
  ASSERT_EQ(atRest.size(), 2u);
  ASSERT_GT(atRest[0].size(), 100u);

  // The windows' context mid-drawing.
  oZone area{0, 0, 300, 200, 0, 0};
  std::unique_ptr<oPixMap> window(oNewPixMap(&area, 16, kConfScreen));
  oMeasurePort doubled(32, false);
  DrawContext& drawing = Metrics;
  SetDrawPort(drawing, window.get());
  SetSizePort(drawing, &doubled);
  drawing.tWhere = oZone{5, 6, 70, 80, 30, 0};
  drawing.here = oPoint{11, 12};
  drawing.VisDrawArea = oZone{1, 2, 250, 150, 0, 0};
  drawing.dShowIcons = 1;
  drawing.PageWidthScreenUnits = 40;
  const auto snapshot = [&drawing] {
    return std::make_tuple(drawing.SizePort, drawing.DrawPort, drawing.dSixteen, drawing.dOne,
                           ZoneText(drawing.tWhere), drawing.here.h, drawing.here.v,
                           ZoneText(drawing.VisDrawArea), drawing.dShowIcons, drawing.UpdatePrefs,
                           drawing.PageWidthScreenUnits, std::string(drawing.style.TheTypeStyles[0].family));
  };
  const auto before = snapshot();

  EXPECT_EQ(pictures(), atRest);
  EXPECT_EQ(snapshot(), before);
  std::filesystem::remove_all(folder);
}

}  // namespace
