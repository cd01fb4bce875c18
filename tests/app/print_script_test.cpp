// Printing on the program's own start-up, driven from the File menu by event scripts: a notebook
// of about three pages of statements and comments with a header pattern is printed to a PDF
// file, which poppler reads back (page count and size, title, creator, embedded fonts, the text,
// the images) and renders to hold against the program's own page rasters; a graph prints
// without its frame buttons and resize corner; cancelling writes nothing; the notebook is
// unchanged by printing; Page Setup keeps the page metrics; --print prints the file with the
// script's answer and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "core/memory.h"
#include "loop_test_env.h"
#include "output/pagination.h"
#include "output/print_session.h"
#include "output/print_notebook.h"
#include "picture_support.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"
#include "platform/event_script.h"
#include "platform/host/host.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "typeset/graph_port.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

const std::string kFixture = QUANTORA_FIXTURES "/notebooks/printing.vnb";

class PrintScript : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    notebook_ = dir_ + "/printing.vnb";
    std::filesystem::copy_file(kFixture, notebook_);
  }
  // The program, wired as main wires it, on the script, launched with the extra arguments.
  int32_t Run(const std::string& lines, std::vector<std::string> extra = {}) {
    const std::string script = dir_ + "/script.qs";
    WriteFileBytes(script, reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    InstallProgram();
    std::vector<std::string> args = {"quantora", "--headless", "--script", script};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    mResetMemory();
    // The program's own page rasters, to hold against what the PDF shows.
    PrintSession().pageDrawn = [this](int32_t page, cairo_surface_t* raster) {
      ++rasters_;
      // The front window's context as the job leaves it while its pages are drawn.
      const Notebook* nb = Session.ActiveNotebook;
      const DrawContext* window = nb && nb->viewCount > 0 ? nb->viewContexts[0].get() : nullptr;
      windowSixteen_.push_back(window && window->SizePort ? window->SizePort->sixteenPoints : 0);
      if (page == 1 && clipSecondPage_ > 0) Pagination().pageRows[1].clip = clipSecondPage_;
      if (page == 1 && shiftFirstPage_.h != 0) DrawShifted(raster);
      if (page == 1 && marksTwice_) DumpMarksTwice();
      cairo_surface_write_to_png(raster, (dir_ + "/raster-" + std::to_string(page) + ".png").c_str());
    };
    return oRunProgram(static_cast<int>(args.size()), argv.data());
  }
  std::string Pdf(const std::string& tool, const std::string& args) {
    int status = 0;
    std::string out = RunCommand(tool + " " + args + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // Every font of the PDF is embedded as a subset with a map to its characters, and there is one.
  void ExpectEmbeddedFonts(const std::string& pdf) {
    const std::string fonts = Pdf("pdffonts", "'" + pdf + "'");
    int32_t fontRows = 0;
    std::istringstream rows(fonts);
    for (std::string row; std::getline(rows, row);) {
      if (row.rfind("name", 0) == 0 || row.rfind("---", 0) == 0) continue;
      ++fontRows;
      EXPECT_NE(row.find(" yes yes yes "), std::string::npos) << "not embedded as a subset with its characters: " << row;
    }
    EXPECT_GE(fontRows, 1) << fonts;
  }
  // The share of ink that page-P.png (the page as an interpreter rendered it at 300 dpi) and
  // raster-P.png (the program's own raster of it) do not have in common, the raster placed at the
  // page rectangle (tests/output/ink_compare.py; mode "shift" or "drop" spoils the raster first).
  // The paper outside the page rectangle must be blank.
  double InkApart(int32_t p, const std::string& mode) {
    const std::string r = RunCommand("/usr/bin/python3 " QUANTORA_SOURCE_DIR "/tests/output/ink_compare.py '" + dir_ +
                                     "/page-" + std::to_string(p) + ".png' '" + dir_ + "/raster-" + std::to_string(p) +
                                     ".png' 300 300 " + mode);
    double lonely = 1;
    char paper[8] = {};
    EXPECT_EQ(std::sscanf(r.c_str(), "%lf %7s", &lonely, paper), 2) << r;
    EXPECT_STREQ(paper, "True") << "page " << p << ": ink outside the page rectangle";
    return lonely;
  }
  void TearDown() override {
    PrintSession().pageDrawn = nullptr;
    LoopTest::TearDown();
  }
  // The first page drawn again, moved by shiftFirstPage_, held against its raster: the pixels
  // that differ from the raster moved by the shift, and the inked pixels of the raster.
  void DrawShifted(cairo_surface_t* raster) {
    const int32_t w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    {
      PrinterPort port(image, oZone{0, 0, w, h, 0, 0}, oSixteenPointsForDpi(PrintSession().currentQDres), 0, 0);
      port.setColors(&oBlack, &oWhite);
      const oZone all{0, 0, w, h, 0, 0};
      port.eraseZone(&all);
      PrintSession().oDoingPrinting = 1;
      DrawOnePageHack(&port, 1, shiftFirstPage_);
      PrintSession().oDoingPrinting = 0;
      mResetThePort();
    }
    cairo_surface_flush(image);
    const int32_t dx = shiftFirstPage_.h, dy = shiftFirstPage_.v;
    auto pixel = [](cairo_surface_t* s, int32_t x, int32_t y) {
      return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                               y * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
    };
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = x >= dx && y >= dy;
        const uint32_t expected = inside ? pixel(raster, x - dx, y - dy) : 0xFFFFFF;
        shiftedDiffer_ += pixel(image, x, y) != expected;
        inked_ += pixel(raster, x, y) != 0xFFFFFF;
      }
    cairo_surface_destroy(image);
  }
  // The notebook window as it is, with its page-width marks hidden, and with them shown again.
  void DumpMarksTwice() {
    oHostBackend& host = oHost();
    const oHostWindow* w = host.window(mHostWindowByTitle("printing.vnb"));
    FileView* view = Session.NBViewList;
    ASSERT_TRUE(w != nullptr && view != nullptr);
    ASSERT_TRUE(host.dumpWindow(w, dir_ + "/marks-shown.png"));
    // As the window's own repaints do it: on its port, through the window's hook.
    mSetThePort(view);
    view->repaintFrameGhost(0);
    ASSERT_TRUE(host.dumpWindow(w, dir_ + "/marks-hidden.png"));
    view->repaintFrameGhost(1);
    mResetThePort();
    ASSERT_TRUE(host.dumpWindow(w, dir_ + "/marks-again.png"));
  }
  std::string dir_, notebook_;
  bool marksTwice_ = false;
  int32_t rasters_ = 0;
  int32_t clipSecondPage_ = 0;  // set on the second page's row once the first page is drawn
  oPoint shiftFirstPage_{0, 0};
  int32_t shiftedDiffer_ = 0, inked_ = 0;
  std::vector<int32_t> windowSixteen_;
};

std::string Field(const std::string& info, const std::string& name) {
  const size_t at = info.find(name + ":");
  if (at == std::string::npos) return "";
  size_t from = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(from, info.find('\n', from) - from);
}

TEST_F(PrintScript, PrintFromTheMenuWritesThePaginatedPdf) {
  const std::string out = dir_ + "/out.pdf";
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/before.vnb\nmenu 129 8\n"
                "choose-file " + out + "\nmenu 129 13\n"
                "expect-no-dialog\n"
                "choose-file " + dir_ + "/after.vnb\nmenu 129 8\n",
                {notebook_}),
            0);
  const int32_t pages = Pagination().totalpages;
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(rasters_, pages);
  // The job lays the pages out at the printer's scale on a context of its own: the windows'
  // context keeps measuring at the screen's all the while.
  EXPECT_EQ(PrintMetrics().PageSixteenPoints, 67);
  EXPECT_EQ(windowSixteen_, std::vector<int32_t>(3, 16));
  const std::string info = Pdf("pdfinfo", "'" + out + "'");
  EXPECT_EQ(Field(info, "Pages"), std::to_string(pages));
  EXPECT_EQ(Field(info, "Page size").substr(0, 14), "612 x 792 pts ");
  EXPECT_EQ(Field(info, "Title"), "before.vnb");  // the window's file since Save As
  EXPECT_EQ(Field(info, "Creator"), "Quantora 3.0.0");
  // The pages are vectors: the fonts are embedded as subsets with their characters known, the
  // statements and the header are text, and the only images are the statement icons.
  ExpectEmbeddedFonts(out);
  const std::string text = Pdf("pdftotext", "-layout '" + out + "' -");
  for (const char* want : {"Page 1 of before.vnb", "Page 3 of before.vnb", "Section 1. This comment explains",
                           "a 0+ b 0 = c 1", "a 7+ b 7 = c 3"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " is not in\n" << text;
  std::istringstream images(Pdf("pdfimages", "-list '" + out + "'"));
  for (std::string row; std::getline(images, row);) {
    int page = 0, num = 0, width = 0, height = 0;
    if (std::sscanf(row.c_str(), "%d %d %*s %d %d", &page, &num, &width, &height) == 4) {
      EXPECT_LE(std::max(width, height), 64) << "an image larger than an icon: " << row;
    }
  }
  // Printing changed nothing in the notebook.
  EXPECT_EQ(ReadFileBytes(dir_ + "/before.vnb"), ReadFileBytes(dir_ + "/after.vnb"));
  // Each page rendered by poppler at 300 dots per inch shows the program's own raster of it at
  // the page rectangle (one-inch margins), white paper outside it: each inked pixel has one in
  // the other within two pixels but for a share that antialiased edges explain. Everything
  // moved by four pixels, or the first statement left out, fails the comparison.
  int status = 0;
  RunCommand("pdftoppm -r 300 -gray -png '" + out + "' '" + dir_ + "/page' 2>&1", &status);
  ASSERT_EQ(status, 0);
  for (int32_t p = 1; p <= pages; ++p) EXPECT_LT(InkApart(p, ""), 0.002) << "page " << p;
  EXPECT_GT(InkApart(1, "shift"), 0.002);
  EXPECT_GT(InkApart(2, "drop"), 0.002);
}

// A destination ending in ".ps" makes the job the program's own PostScript: one document of as
// many pages as the pagination gives (its fonts are standard ones: nothing is embedded), which
// Ghostscript renders at the job's 300 dots per inch as the program's raster pages show them.
// The comparison looks for each inked pixel within two pixels in the other picture and allows
// 0.2% of the ink none: the two renderers shade glyph edges a little differently, but the first
// statement left out (under 1% of a page's ink) or everything moved by 4 pixels leaves more
// alone (both shown).
TEST_F(PrintScript, PrintToAPostScriptFile) {
  const std::string out = dir_ + "/out.ps";
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/before.vnb\nmenu 129 8\n"
                "choose-file " + out + "\nmenu 129 13\n"
                "expect-no-dialog\n"
                "choose-file " + dir_ + "/after.vnb\nmenu 129 8\n",
                {notebook_}),
            0);
  const int32_t pages = Pagination().totalpages;
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(rasters_, pages);
  const std::vector<uint8_t> bytes = ReadFileBytes(out);
  const std::string ps(bytes.begin(), bytes.end());
  EXPECT_EQ(ps.substr(0, 15), "%!PS-Adobe-3.0\n");
  EXPECT_NE(ps.find("%%Pages: 3\n"), std::string::npos);
  EXPECT_NE(ps.find("%%BoundingBox: 0 0 612 792\n"), std::string::npos);
  EXPECT_EQ(ps.find("%%BeginResource"), std::string::npos);
  EXPECT_NE(ps.find("%%DocumentNeededFonts:  Times-Roman\r"), std::string::npos);
  EXPECT_NE(ps.find("%%Page: 3 3\n"), std::string::npos);
  EXPECT_EQ(ps.substr(ps.size() - 16), "%%Trailer\n%%EOF\n");
  EXPECT_EQ(ReadFileBytes(dir_ + "/before.vnb"), ReadFileBytes(dir_ + "/after.vnb"));
  int status = 0;
  const std::string log = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r300 -sOutputFile='" + dir_ +
                                         "/page-%d.png' '" + out + "' 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(log, "");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/page-3.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/page-4.png"));
  for (int32_t p = 1; p <= pages; ++p) {
    EXPECT_LT(InkApart(p, ""), 0.002) << "page " << p;
  }
  EXPECT_GT(InkApart(1, "shift"), 0.002);
  EXPECT_GT(InkApart(2, "drop"), 0.002);  // the page whose first statement has the least ink
}

TEST_F(PrintScript, APostScriptFileThatCannotBeWrittenIsShown) {
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/no/such/folder/out.ps\nmenu 129 13\n"
                "expect-log \"dialog 803 2\"\n",
                {notebook_}),
            0);
  EXPECT_EQ(rasters_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

// A page whose row has a clip shows nothing below the clip and the header band above it, in
// the program's raster and in the PDF alike; above the clip its statements are drawn.
TEST_F(PrintScript, APageShowsNothingBelowItsClip) {
  const std::string out = dir_ + "/out.pdf";
  clipSecondPage_ = 300;
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + out + "\nmenu 129 13\n"
                "expect-no-dialog\n",
                {notebook_}),
            0);
  ASSERT_EQ(Pagination().totalpages, 3);
  const int32_t end = 300 + PrintMetrics().PageSixteenPoints;
  // Ink (darkest value below 128) in the rows above the clip, and in the rows from it down.
  auto ink = [&](const std::string& png, int32_t x, int32_t y, int32_t w) {
    return RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + png +
                      "').convert('L'); x,y,w=" + std::to_string(x) + "," + std::to_string(y) + "," +
                      std::to_string(w) + "; h=im.size[1]-y; "
                      "print(im.crop((x,y+67,x+w," + std::to_string(end) + "+y)).getextrema()[0]<128, "
                      "im.crop((x," + std::to_string(end) + "+y,x+w,y+h)).getextrema()[0]<128)\"");
  };
  EXPECT_EQ(ink(dir_ + "/raster-2.png", 0, 0, 1950), "True False\n");
  // The first page, not clipped, has statements below that line.
  EXPECT_EQ(ink(dir_ + "/raster-1.png", 0, 0, 1950), "True True\n");
  int status = 0;
  RunCommand("gs -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -sOutputFile='" + dir_ + "/page-%d.png' '" +
                 out + "' 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ink(dir_ + "/page-2.png", 300, 300, 1950), "True False\n");
}

// The page drawer with a shift draws the same page moved by it, nothing cut at the page's top
// edge (the header's letters included), and the print's own pages stay unshifted.
TEST_F(PrintScript, APageDrawnWithAShiftIsThePageMoved) {
  shiftFirstPage_ = oPoint{30, 20};
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/out.pdf\nmenu 129 13\n"
                "expect-no-dialog\n",
                {notebook_}),
            0);
  ASSERT_EQ(rasters_, 3);
  EXPECT_GT(inked_, 10000);
  EXPECT_EQ(shiftedDiffer_, 0);
  EXPECT_EQ(PrintMetrics().PSShiftForMargins.h, 0);
  EXPECT_EQ(PrintMetrics().PSShiftForMargins.v, 0);
  EXPECT_EQ(Field(Pdf("pdfinfo", "'" + dir_ + "/out.pdf'"), "Pages"), "3");
}

// A graph that reaches past the end of the first page, shown with or without its details, is
// printed whole at the top of the second page; the first page ends above it. The graph's zone
// in the laid-out notebook is noted as pagination reads it; the PDF's pages (rendered by
// Ghostscript at 300 dpi, the page rectangle at 300, 300) show ink at the graph's top and bottom
// edges on the second page and none of it on the first.
TEST_F(PrintScript, AGraphCrossingThePageEndPrintsWholeOnTheNextPage) {
  for (const bool details : {false, true}) {
    SCOPED_TRACE(details ? "details shown" : "no details");
    const std::string notebook = dir_ + "/printing_graph.vnb";
    std::vector<uint8_t> bytes = ReadFileBytes(QUANTORA_FIXTURES "/notebooks/printing_graph.vnb");
    std::string text(bytes.begin(), bytes.end());
    // The graph record's flag byte: bit 0 shows its details.
    const size_t flags = text.find("\n0 1 5 4 10\n");
    ASSERT_NE(flags, std::string::npos);
    if (details) text[flags + 1] = '3';
    WriteFileBytes(notebook, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    oZone graph{};
    const auto read = PageFacts().zone;
    PageFacts().zone = [&graph, read](DrawContext& dc, Obj** o) {
      const oZone z = read(dc, o);
      if ((*o)->type == 'G') graph = z;
      return z;
    };
    const std::string out = dir_ + "/graph.pdf";
    const int32_t code = Run("expect-window \"printing_graph.vnb\"\n"
                             "choose-file " + out + "\nmenu 129 13\nexpect-no-dialog\n",
                             {notebook});
    PageFacts().zone = read;
    ASSERT_EQ(code, 0);
    const oPagination& p = Pagination();
    ASSERT_EQ(p.totalpages, 2);
    ASSERT_EQ(Field(Pdf("pdfinfo", "'" + out + "'"), "Pages"), "2");
    // Without the move the graph would cross the page end.
    ASSERT_GT(graph.bottom, p.PageHeight);
    ASSERT_LT(graph.top, p.PageHeight);
    const int32_t second = p.pageRows[1].offset;
    EXPECT_LE(second, graph.top);
    EXPECT_LT(graph.bottom - second, p.PageHeight);
    int status = 0;
    RunCommand("gs -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -sOutputFile='" + dir_ + "/graph-%d.png' '" + out +
                   "' 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    // Ink in rows [from, to) of the page rectangle, across the page's width.
    auto inked = [&](int32_t page, int32_t from, int32_t to) {
      const std::string r = RunCommand(
          "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir_ + "/graph-" + std::to_string(page) +
          ".png').convert('L'); print(im.crop((300," + std::to_string(300 + from) + ",2250," +
          std::to_string(300 + to) + ")).getextrema()[0]<128)\"");
      return r == "True\n";
    };
    const int32_t sixteen = PrintMetrics().PageSixteenPoints;
    const int32_t top = sixteen + graph.top - second, bottom = sixteen + graph.bottom - second;
    EXPECT_TRUE(inked(2, top, top + 20)) << "the graph's top edge is not on page 2";
    EXPECT_TRUE(inked(2, bottom - 20, bottom)) << "the graph's bottom edge is not on page 2";
    EXPECT_TRUE(inked(1, sixteen, sixteen + graph.top - 40));
    EXPECT_FALSE(inked(1, sixteen + graph.top, sixteen + p.PageHeight)) << "some of the graph is on page 1";
    // The controls of the graph's frame stay on the screen: inside the frame (its right edge is
    // the rightmost ink near the graph's top, its top and bottom where that edge runs), the
    // column of frame buttons at the top and the resize corner at the bottom are blank paper.
    const std::string controls = RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir_ + "/graph-2.png').convert('L'); "
        "top,bottom=" + std::to_string(300 + top) + "," + std::to_string(300 + bottom) + "; "
        "ink=lambda box: im.crop(box).getextrema()[0]<128; "
        "R=max(x for x in range(300,2250) if ink((x,top+20,x+1,top+120))); "
        "edge=[y for y in range(top-20,bottom+20) if ink((R,y,R+1,y+1))]; T,B=min(edge),max(edge); "
        "print(B-T>400, ink((R-70,T+10,R-8,T+400)), ink((R-60,B-60,R-8,B-8)))\"");
    EXPECT_EQ(controls, "True False False\n") << "frame buttons or the resize corner printed";
    // Both pages, the graph's included, are what the program's own rasters show; the
    // statements and the graph's axis names and numbers are text in embedded fonts.
    RunCommand("pdftoppm -r 300 -gray -png '" + out + "' '" + dir_ + "/page' 2>&1", &status);
    ASSERT_EQ(status, 0);
    for (int32_t page = 1; page <= 2; ++page) EXPECT_LT(InkApart(page, ""), 0.002) << "page " << page;
    ExpectEmbeddedFonts(out);
    std::string printed;  // pdftotext's layout with each run of blanks made one
    for (char ch : Pdf("pdftotext", "-layout '" + out + "' -"))
      if (ch != ' ' || printed.empty() || printed.back() != ' ') printed += ch;
    for (const char* want : {"a 22 + b = c", "a = b +2", "y 2 x 4 6"})
      EXPECT_NE(printed.find(want), std::string::npos) << want << " is not in\n" << printed;
  }
}

// The page-width marks are inverted, not painted: every repaint of a notebook window hides them
// first and shows them after, so drawing them twice must leave the window as it was. (The
// marks' places are checked on the window as it is shown, below.)
TEST_F(PrintScript, PageMarksDrawnTwiceLeaveTheWindowAsItWas) {
  marksTwice_ = true;
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/out.pdf\nmenu 129 13\nexpect-no-dialog\n",
                {notebook_}),
            0);
  EXPECT_NE(ReadFileBytes(dir_ + "/marks-hidden.png"), ReadFileBytes(dir_ + "/marks-shown.png"));
  EXPECT_EQ(ReadFileBytes(dir_ + "/marks-again.png"), ReadFileBytes(dir_ + "/marks-shown.png"));
}

// The wide style (the notebook's print style 1) on a notebook with a statement wider than the
// page: dialog 847 asks before anything prints.
class WidePrintScript : public PrintScript {
 protected:
  void SetUp() override {
    PrintScript::SetUp();
    notebook_ = dir_ + "/wide.vnb";
    std::filesystem::copy_file(QUANTORA_FIXTURES "/notebooks/printing_wide.vnb", notebook_);
  }
  std::string Print(const std::string& answer) {
    return "expect-window \"wide.vnb\"\n"
           "choose-file " + dir_ + "/before.vnb\nmenu 129 8\n"
           "choose-file " + dir_ + "/out.pdf\ndialog-hit " + answer + "\nmenu 129 13\n"
           "expect-dialog 847\n"
           "choose-file " + dir_ + "/after.vnb\nmenu 129 8\n";
  }
};

TEST_F(WidePrintScript, AcceptedEveryBandPrintsOnItsPagesAcross) {
  ASSERT_EQ(Run(Print("1"), {notebook_}), 0);
  const oPagination& p = Pagination();
  ASSERT_GT(p.maxpagesacross, 1);
  EXPECT_GT(p.totalpages, p.totalPageRows);  // some band needs pages across
  EXPECT_EQ(rasters_, p.totalpages);
  EXPECT_EQ(Field(Pdf("pdfinfo", "'" + dir_ + "/out.pdf'"), "Pages"), std::to_string(p.totalpages));
  EXPECT_EQ(ReadFileBytes(dir_ + "/before.vnb"), ReadFileBytes(dir_ + "/after.vnb"));
  EXPECT_EQ(TheDisplayStyle.printPageWidth, 465);  // back at the screen's layout
}

TEST_F(WidePrintScript, DeclinedNothingPrints) {
  ASSERT_EQ(Run(Print("2"), {notebook_}), 0);
  EXPECT_GT(Pagination().maxpagesacross, 1);
  EXPECT_EQ(rasters_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.pdf"));
  EXPECT_EQ(ReadFileBytes(dir_ + "/before.vnb"), ReadFileBytes(dir_ + "/after.vnb"));
}

// A page break that continues the row before it cannot be printed in the wide style: the
// error is shown with the break selected, and nothing prints.
TEST_F(WidePrintScript, APageBreakContinuingARowIsShownSelected) {
  std::vector<uint8_t> bytes = ReadFileBytes(notebook_);
  std::string text(bytes.begin(), bytes.end());
  // The statement after the wide one becomes a page break; the level that follows it (the
  // start of the next line) makes it continue the row.
  const size_t wide = text.find("0 ~A(a*1+a*2");
  ASSERT_NE(wide, std::string::npos);
  const size_t next = text.find('\n', wide) + 1;
  const size_t after = text.find('\n', next) + 1;
  ASSERT_EQ(text.compare(next, 2, "0 "), 0);
  ASSERT_EQ(text.compare(after, 2, "0 "), 0);
  text = text.substr(0, next) + "0 ~B?~p0\n255 " + text.substr(after + 2);
  WriteFileBytes(notebook_, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_EQ(Run("expect-window \"wide.vnb\"\n"
                "choose-file " + dir_ + "/out.pdf\nmenu 129 13\n"
                "expect-log \"dialog 803 13343\"\n"
                // Cut takes what is selected: the page break.
                "key x ctrl\n"
                "choose-file " + dir_ + "/after.vnb\nmenu 129 8\n",
                {notebook_}),
            0);
  EXPECT_EQ(rasters_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.pdf"));
  const std::vector<uint8_t> savedBytes = ReadFileBytes(dir_ + "/after.vnb");
  const std::string saved(savedBytes.begin(), savedBytes.end());
  EXPECT_EQ(saved.find("~B"), std::string::npos);
  EXPECT_NE(saved.find("0 ~A(a*1+a*2"), std::string::npos);
}

TEST_F(PrintScript, CancellingThePrintDialogWritesNothing) {
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file cancel\nmenu 129 13\n"
                "expect-no-dialog\n"
                "menu 129 12\n"
                "expect-no-dialog\n"
                "dump \"printing.vnb\" " + dir_ + "/window.png\n",
                {notebook_}),
            0);
  // The window's page-width marks: a tick four units long at the top and at the bottom of the
  // view, a page width (465 screen units) right of the notebook's left edge (8).
  const std::string ticks = RunCommand(
      "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir_ + "/window.png').convert('L'); "
      "w,h=im.size; col=[y for y in range(h) if im.getpixel((473,y))<128]; "
      "print(col[:4], len([x for x in range(w) if im.getpixel((x,0))<128]))\"");
  EXPECT_EQ(ticks.substr(0, 14), "[0, 1, 2, 3] 1") << ticks;
  std::filesystem::remove(dir_ + "/window.png");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"printing.vnb", "script.qs"}));
  // Page Setup keeps the headless service's metrics: statements wrap at its page width.
  EXPECT_EQ(PrintMetrics().PageSixteenPoints, 67);
  EXPECT_EQ(TheDisplayStyle.printPageWidth, 465);
}

TEST_F(PrintScript, AFolderThatCannotBeWrittenIsShown) {
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/no/such/folder/out.pdf\nmenu 129 13\n"
                "expect-log \"dialog 803 2\"\n",
                {notebook_}),
            0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

// --print prints at launch, before the script's event lines run: the answers that open the
// script answer its print dialog (a cancel, or none, prints nothing). The program then ends.
TEST_F(PrintScript, PrintOptionPrintsWithTheScriptsAnswerAndEnds) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "cancelled");
    std::filesystem::remove(dir_ + "/out.pdf");
    for (int32_t page = 1; page <= 3; ++page) std::filesystem::remove(dir_ + "/raster-" + std::to_string(page) + ".png");
    rasters_ = 0;
    const std::string answer = answered ? dir_ + "/out.pdf" : "cancel";
    ASSERT_EQ(Run("choose-file " + answer + "\nexpect-no-dialog\n", {"--print", notebook_}), 0);
    const std::vector<std::string>& calls = oCallLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "oPrintFile " + notebook_), calls.end());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().rfind("raster-", 0) != 0) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    if (answered) {
      EXPECT_EQ(files, (std::vector<std::string>{"out.pdf", "printing.vnb", "script.qs"}));
      EXPECT_EQ(rasters_, 3);
      EXPECT_EQ(Field(Pdf("pdfinfo", "'" + dir_ + "/out.pdf'"), "Pages"), "3");
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{"printing.vnb", "script.qs"}));
      EXPECT_EQ(rasters_, 0);
    }
  }
}

}  // namespace
