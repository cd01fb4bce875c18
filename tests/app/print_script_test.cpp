// Printing on the program's own start-up, driven from the File menu by event scripts: a notebook
// of about three pages of statements and comments with a header pattern is printed to a PDF
// file, which poppler's pdfinfo reads back (page count and size, title, creator) and
// Ghostscript renders to hold against the program's own page rasters; cancelling writes nothing; the notebook is unchanged by printing; Page
// Setup keeps the page metrics; --print opens the file to print it and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
      if (page == 1 && clipSecondPage_ > 0) Pagination().pageRows[1].clip = clipSecondPage_;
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
  void TearDown() override {
    PrintSession().pageDrawn = nullptr;
    LoopTest::TearDown();
  }
  std::string dir_, notebook_;
  int32_t rasters_ = 0;
  int32_t clipSecondPage_ = 0;  // set on the second page's row once the first page is drawn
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
  const std::string info = Pdf("pdfinfo", "'" + out + "'");
  EXPECT_EQ(Field(info, "Pages"), std::to_string(pages));
  EXPECT_EQ(Field(info, "Page size").substr(0, 14), "612 x 792 pts ");
  EXPECT_EQ(Field(info, "Title"), "before.vnb");  // the window's file since Save As
  EXPECT_EQ(Field(info, "Creator"), "Quantora");
  // The pages are rasters: no text to extract. Each page's header band (the top 67 rows of its
  // raster) is inked, and differs from page to page (its number).
  std::vector<std::string> headers;
  for (int32_t p = 1; p <= pages; ++p) {
    const std::string raster = dir_ + "/raster-" + std::to_string(p) + ".png";
    headers.push_back(RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; import hashlib; im=Image.open('" + raster + "').convert('L'); "
        "band=im.crop((0,0,im.size[0],67)); print(band.getextrema()[0]<128, hashlib.md5(band.tobytes()).hexdigest())\""));
    EXPECT_EQ(headers.back().substr(0, 5), "True ") << "page " << p;
  }
  EXPECT_NE(headers[0], headers[1]);
  EXPECT_NE(headers[1], headers[2]);
  // Printing changed nothing in the notebook.
  EXPECT_EQ(ReadFileBytes(dir_ + "/before.vnb"), ReadFileBytes(dir_ + "/after.vnb"));
  // Ghostscript renders every page at 300 dots per inch as the program drew it: its raster at
  // the page rectangle (one-inch margins), white paper outside it.
  int status = 0;
  RunCommand("gs -q -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -sOutputFile='" + dir_ +
                 "/page-%d.png' '" + out + "' 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  for (int32_t p = 1; p <= pages; ++p) {
    const std::string png = dir_ + "/page-" + std::to_string(p) + ".png";
    const std::string raster = dir_ + "/raster-" + std::to_string(p) + ".png";
    const std::string compared = RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image, ImageChops; "
        "page=Image.open('" + png + "').convert('L'); own=Image.open('" + raster + "').convert('L'); "
        "w,h=page.size; x,y=300,300; ow,oh=own.size; "
        "diff=ImageChops.difference(page.crop((x,y,x+ow,y+oh)),own); "
        "changed=sum(1 for v in diff.getdata() if v>64); "
        "paper=page.copy(); paper.paste(255,(x,y,x+ow,y+oh)); "
        "print(w,h,ow,oh,changed*1000<=ow*oh,paper.getextrema()[0]>=250)\"");
    EXPECT_EQ(compared, "2550 3300 1950 2700 True True\n") << "page " << p;
  }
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
  EXPECT_EQ(Metrics.PageWidthScreenUnits, 465);  // back at the screen's layout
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
  EXPECT_EQ(Metrics.PageWidthScreenUnits, 465);
}

TEST_F(PrintScript, AFolderThatCannotBeWrittenIsShown) {
  ASSERT_EQ(Run("expect-window \"printing.vnb\"\n"
                "choose-file " + dir_ + "/no/such/folder/out.pdf\nmenu 129 13\n"
                "expect-log \"dialog 803 2\"\n",
                {notebook_}),
            0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

// --print is handled at launch, before the script's first line runs: its print dialog finds no
// answer and is cancelled; the window opened to print is closed and the program ends.
TEST_F(PrintScript, PrintOptionOpensPrintsAndEnds) {
  ASSERT_EQ(Run("expect-no-dialog\n", {"--print", notebook_}), 0);
  const std::vector<std::string>& calls = oCallLog();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "oPrintFile " + notebook_), calls.end());
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"printing.vnb", "script.qs"}));
}

}  // namespace
