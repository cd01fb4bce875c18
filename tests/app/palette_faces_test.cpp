// The faces of the palette's buttons: each code that builds mathematics has a typed text that
// the notebook's reader reads as the very tree the code's key makes in an empty assumption; every
// button of the four designs and of their pop-ups leaves ink inside its zone, and a formula sits
// in the middle of its face.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "algebra/list_builtins.h"
#include "app/palette.h"
#include "core/effects.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "commands/name_dialogs.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/dialog_seams.h"
#include "notebook/file_read.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "commands/matrix_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_driver.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pixmap.h"
#include "typeset/display_metrics.h"

namespace {

bool BuildsMathematics(uint32_t k) { return (k >= 0x4000 && k < 0x4900) || (k & 0xFF00) == 0x5200; }

std::string Hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

// Every code of the four designs and of the pop-ups of both sizes.
std::set<uint32_t> DesignCodes() {
  std::set<uint32_t> codes;
  auto add = [&](const paldes* d) {
    if (!d) return;
    for (const PaletteButton& b : d->cells) codes.insert(b.command);
  };
  for (int32_t n = 1; n <= 4; ++n) add(StaticPaletteDesign(n));
  for (int32_t i = 0; i < kPopupListLength; ++i) {
    add(StaticPopupDesign(i, false));
    add(StaticPopupDesign(i, true));
  }
  return codes;
}

TEST(PaletteTypedText, EveryMathematicalButtonHasATypedText) {
  const std::vector<uint32_t> table = PaletteTypedCodes();
  for (uint32_t code : DesignCodes()) {
    if (!BuildsMathematics(code)) continue;
    EXPECT_NE(PaletteTypedText(code), nullptr) << Hex(code);
  }
  for (uint32_t code : table) EXPECT_TRUE(BuildsMathematics(code)) << Hex(code);
  EXPECT_EQ(PaletteTypedText(0x7001), nullptr);
  EXPECT_EQ(PaletteTypedText(0x4900), nullptr);
}

// Each code sent as a command to a new notebook goes into the empty assumption the notebook
// makes for it; the tree it leaves there is the one the code's typed text reads as.
TEST(PaletteTypedText, ReadsAsTheTreeTheCodesKeyMakes) {
  NotebookDriver::CommandDispatcher() = [](int32_t code) { tUserCommand(code); };
  {
    NotebookDriver driver;
    InstallCommandDispatch();
    InstallMatrixCommands();
    InstallRecordReaders();
    // As the program's start-up: the templates take the independent variable of their operand,
    // and the integrals' differential is a predefined name made on first use.
    KeyEditHooks().GetIndepVariable = GetIndepVariable;
    InstallPredefNaming();
    // The first integral of a notebook asks for the name of its differential: the name offered.
    DialogSeams().RunDialog = [](int16_t id, void*) { return int32_t{id == 817 ? 1 : 0}; };
    const std::vector<uint32_t> codes = PaletteTypedCodes();
    std::string script;
    for (uint32_t code : codes) script += "new\ncmd " + Hex(code) + "\ntree\n";
    ASSERT_TRUE(driver.Run(script)) << driver.failure();
    // One dump a code, holding its notebook's assumption ("A L0 F<flags> <expression>"), after
    // the declaration of the differential the first integral makes.
    std::vector<std::string> keyed;
    std::istringstream out(driver.output());
    std::string line;
    while (std::getline(out, line)) {
      if (line == "== tree") {
        keyed.emplace_back();
      } else if (!keyed.empty() && line.rfind("V L0 F", 0) != 0) {
        ASSERT_TRUE(keyed.back().empty()) << "a second statement: " << line;
        ASSERT_EQ(line.rfind("A L0 F", 0), 0u) << line;
        keyed.back() = line.substr(line.find(' ', 6) + 1);
      }
    }
    ASSERT_EQ(keyed.size(), codes.size()) << driver.output();
    for (size_t i = 0; i < codes.size(); ++i) {
      const char* text = PaletteTypedText(codes[i]);
      SCOPED_TRACE(Hex(codes[i]) + " " + text);
      ObjHolder read(ReadPaletteText(text));
      ASSERT_TRUE(read);
      std::string want = keyed[i];
      // The two-sided limit the key makes carries the direction ' ', the typed Limit( the
      // direction 0; both are two-sided and draw alike.
      if (codes[i] == 0x480E) {
        const size_t at = want.rfind("| 32]");
        ASSERT_NE(at, std::string::npos) << want;
        want.replace(at, 5, "| 0]");
      }
      EXPECT_EQ(ShowExpr(read.get()), want);
    }
    EXPECT_EQ(driver.output().find("error"), std::string::npos) << driver.output();
  }
  NotebookDriver::CommandDispatcher() = nullptr;
  PredefHooks().queryNewPredefName = nullptr;
  DialogSeams().RunDialog = nullptr;
  ResetKeyEditHooks();
  ResetCommandRegistry();
}

// Reading a face leaves the notebook as it was: its tree, selection and changed mark.
TEST(PaletteTypedText, ReadingLeavesTheActiveNotebookAlone) {
  NotebookDriver driver;
  InstallCommandDispatch();
  InstallMatrixCommands();
  InstallRecordReaders();
  NotebookDriver::KeyDispatcher() = [](int32_t key) { WorkingNotebook()->keystroke(key); };
  ASSERT_TRUE(driver.Run("new\nanswer declare 3 0\nkey 120\ntree\nsel\n")) << driver.failure();
  const std::string before = driver.output();
  // The driver's notebook is the front one; read outside its events, the face is read as the
  // palette's drawing reads it.
  const uint8_t changed = Session.ActiveNotebook->changed;
  ObjHolder read(ReadPaletteText("Integral(?):(?):(?)"));
  ASSERT_TRUE(read);
  ObjHolder bad(ReadPaletteText("~Z"));
  EXPECT_FALSE(bad);
  ASSERT_TRUE(driver.Run("tree\nsel\n")) << driver.failure();
  EXPECT_EQ(driver.output(), before + before.substr(before.find("== tree")));
  EXPECT_EQ(Session.ActiveNotebook->changed, changed);
  EXPECT_EQ(TypingReader(), nullptr);
  NotebookDriver::KeyDispatcher() = nullptr;
  ResetCommandRegistry();
}

class PaletteFaces : public NotebookTest {
 protected:
  void SetUp() override {
    static const bool host = [] {
      oSetHost(std::make_unique<oHeadlessHost>());
      return true;
    }();
    (void)host;
    NotebookTest::SetUp();
    InstallCommandDispatch();
    InstallMatrixCommands();
    InstallRecordReaders();
    NewActive();
  }
  void TearDown() override {
    ClosePaletteWindow();
    for (auto& p : Palette().popups) p.reset();
    for (auto& p : Palette().popups48) p.reset();
    Palette().ThePaletteDesign.reset();
    ResetCommandRegistry();
    NotebookTest::TearDown();
  }
  // The box of the pixels inside z that are not white (empty when there are none).
  static oZone Ink(oPixMap* p, const oZone& z) {
    oZone box{z.right, z.bottom, z.left, z.top, 0, 0};
    for (int32_t v = z.top; v < z.bottom; ++v)
      for (int32_t h = z.left; h < z.right; ++h)
        if ((p->rawPixel(h, v) & 0xFFFFFF) != 0xFFFFFF) {
          box.left = std::min(box.left, h);
          box.top = std::min(box.top, v);
          box.right = std::max(box.right, h + 1);
          box.bottom = std::max(box.bottom, v + 1);
        }
    return box;
  }
  // Every button of d drawn into a picture of it; failures name the design and the code.
  static void ExpectInkInEveryButton(const paldes& d, const std::string& name) {
    oZone whole{0, 0, d.columns * Palette().ButtonXSpacing, d.rows * Palette().ButtonYSpacing, 0, 0};
    std::unique_ptr<oPixMap> picture(oNewPixMap(&whole, 16, oNativeRGB24Layout()));
    ASSERT_TRUE(picture);
    DrawPalette(Metrics, picture.get(), d, whole);
    const int32_t inset = 1 + 2 * Palette().ButtonBevelAmount;
    for (int32_t r = 0; r < d.rows; ++r)
      for (int32_t c = 0; c < d.columns; ++c) {
        oZone z{};
        const uint32_t code = d.at(r, c).command;
        // Not inked: title bars (white on black), a pop-up's own face cell (0x6Axx, which it
        // shows on the button that opens it), colour swatches (white among them) and the font
        // box, which shows a style only once the editor's box painter is installed.
        const uint32_t family = code & 0xFF00;
        if (code == 0 || family == 0x6900 || family == 0x6A00 || family == 0x6700 || code == 0x6400 ||
            PaletteSensitiveZone(d, r, c, &z))
          continue;
        const oZone inner{z.left + inset, z.top + inset, z.right - inset, z.bottom - inset, 0, 0};
        const oZone ink = Ink(picture.get(), inner);
        EXPECT_LT(ink.left, ink.right) << name << " row " << r << " column " << c << " " << Hex(code);
      }
  }
};

TEST_F(PaletteFaces, EveryButtonOfTheDesignsAndPopupsLeavesInkInsideItsZone) {
  for (int32_t n = 1; n <= 4; ++n) {
    Palette().CurrentPalNum = n;
    RevealPalette();
    ASSERT_TRUE(Palette().ThePaletteDesign);
    ExpectInkInEveryButton(*Palette().ThePaletteDesign, "palette " + std::to_string(n));
    for (int32_t i = 0; i < kPopupListLength; ++i)
      if (const paldes* p = PalettePopup(i)) ExpectInkInEveryButton(*p, "pop-up " + Hex(0x6800 + i));
    ClosePaletteWindow();
  }
}

// A formula face: drawn from its tree inside the bevel, its ink centred on the face, in the
// 24-pixel buttons (where a 4 x 4 matrix fits only drawn smaller than its smallest type) as in
// the 48-pixel ones.
TEST_F(PaletteFaces, AFormulaIsDrawnFromItsTreeInTheMiddleOfTheFace) {
  for (int32_t n : {1, 3}) {
    Palette().CurrentPalNum = n;
    RevealPalette();
    const int32_t w = Palette().ButtonXSpacing, h = 3 * Palette().ButtonYSpacing;
    const int32_t inset = 2 * Palette().ButtonBevelAmount;
    for (uint32_t code : PaletteTypedCodes()) {
      SCOPED_TRACE("palette " + std::to_string(n) + " " + Hex(code));
      // The face in the middle of a larger picture, which shows any ink outside it.
      oZone whole{0, 0, 3 * w, 3 * h, 0, 0};
      const oZone z{w, h, 2 * w, 2 * h, 0, 0};
      std::unique_ptr<oPixMap> picture(oNewPixMap(&whole, 16, oNativeRGB24Layout()));
      ASSERT_TRUE(picture);
      picture->eraseZone(&whole);
      ASSERT_TRUE(DrawPaletteFace(Metrics, picture.get(), code, z, oBlack));
      const oZone ink = Ink(picture.get(), whole);
      ASSERT_LT(ink.left, ink.right);
      const bool inside = ink.left >= z.left + inset && ink.top >= z.top + inset &&
                          ink.right <= z.right - inset && ink.bottom <= z.bottom - inset;
      EXPECT_TRUE(inside) << ink.left << " " << ink.top << " " << ink.right << " " << ink.bottom;
      EXPECT_LE(std::abs((ink.left + ink.right) - (z.left + z.right)), 3);
      EXPECT_LE(std::abs((ink.top + ink.bottom) - (z.top + z.bottom)), 3);
    }
    ClosePaletteWindow();
  }
  EXPECT_FALSE(DrawPaletteFace(Metrics, nullptr, 0x4004, oZone{0, 0, 24, 24, 0, 0}, oBlack));
  oZone z{0, 0, 24, 24, 0, 0};
  std::unique_ptr<oPixMap> picture(oNewPixMap(&z, 16, oNativeRGB24Layout()));
  EXPECT_FALSE(DrawPaletteFace(Metrics, picture.get(), 0x7001, z, oBlack));
}

}  // namespace
