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
