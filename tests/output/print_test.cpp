// Printing: the session's page metrics with and without a print service, the page loop over
// the headless print service (PDF files, checked with poppler's pdfinfo), the header pattern,
// the pages-across letters, the standard and wide pagination over a laid-out tree whose zones
// the test sets, and the PDF stream scanner.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "notebook/comments.h"
#include "loop_test_env.h"
#include "graphs/graph_records.h"
#include "output/pagination.h"
#include "output/pdf_inflate.h"
#include "output/print_notebook.h"
#include "output/print_session.h"
#include "typeset/display_metrics.h"

namespace {

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

int32_t PdfPages(const std::string& path) {
  const std::string info = Run("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// A folder of this run's own: runs side by side (several checkouts on one machine) must not
// remove each other's files.
std::string Folder(const std::string& name) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/print_test_" +
                          std::to_string(getpid()) + "_" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class PrintSessionTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    ResetPrintSession();
    Metrics.style.oScreenSixteenPoints = 16;
  }
  void TearDown() override {
    ResetPrintSession();
    LoopTest::TearDown();
  }
  int32_t Alerts(int16_t code) const {
    int32_t n = 0;
    for (const auto& d : dialogs) n += d.second == code;
    return n;
  }
};

TEST_F(PrintSessionTest, MetricsWithoutAPrintService) {
  host().printAvailable = false;
  oPoint size{};
  int32_t resolution = 0;
  oZone paper{};
  uint8_t ps = 9, ok = 0;
  oGetPrinterInfo(1, &size, &resolution, &paper, &ps, &ok, nullptr);
  EXPECT_EQ(size.h, 468);
  EXPECT_EQ(size.v, 648);
  EXPECT_EQ(resolution, 72);
  EXPECT_EQ(ps, 0);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(dialogs.empty());  // asked quietly
  PrecalcPrinting();
  EXPECT_EQ(PrintMetrics().PageSixteenPoints, 16);
  EXPECT_EQ(Pagination().PageWidth, 468);
  EXPECT_EQ(Pagination().PageHeight, 632);
  EXPECT_EQ(TheDisplayStyle.printPageWidth, 468);
  // Asked aloud, the missing service is told once; nothing prints.
  EXPECT_EQ(oDoPrintingDialog(1, "Notes"), 0);
  EXPECT_EQ(Alerts(kErrPrintingUnavailable), 1);
}

TEST_F(PrintSessionTest, MetricsOfTheHeadlessServiceAtHighResolution) {
  oPoint size{};
  int32_t resolution = 0;
  uint8_t ok = 0;
  oGetPrinterInfo(1, &size, &resolution, nullptr, nullptr, &ok, nullptr);
  EXPECT_EQ(size.h, 1950);
  EXPECT_EQ(size.v, 2700);
  EXPECT_EQ(resolution, 300);
  PrecalcPrinting();
  EXPECT_EQ(PrintMetrics().PageSixteenPoints, 67);
  EXPECT_EQ(Pagination().PageWidth, 1950);
  EXPECT_EQ(Pagination().PageHeight, 2633);
  EXPECT_EQ(TheDisplayStyle.printPageWidth, 465);
  EXPECT_TRUE(dialogs.empty());
}

// A headless service with a small paper, so that long jobs stay quick: 100 x 100 points with
// 10-point margins at 150 dots per inch.
class SmallPaperHost : public oHeadlessHost {
 public:
  oHostPageFormat pageFormat() override {
    oHostPageFormat f;
    f.paperWidth = f.paperHeight = 100;
    f.top = f.left = 10;
    f.bottom = f.right = 90;
    f.resolution = 150;
    return f;
  }
};

class PageLoopTest : public PrintSessionTest {
 protected:
  void SetUp() override {
    PrintSessionTest::SetUp();
    oSetHost(std::make_unique<SmallPaperHost>());
    dir_ = Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    oEffects().fileChooser = [this](const oFileChooserRequest& r, std::string& folder, std::string& name) {
      EXPECT_TRUE(r.save);
      folder = chosenFolder_.empty() ? dir_ : chosenFolder_;
      name = "out.pdf";
      return true;
    };
  }
  // Prints count pages; each page procedure call is recorded.
  int16_t Print(int32_t count, const std::function<void(int32_t)>& onPage = nullptr) {
    EXPECT_EQ(oDoPrintingDialog(1, "Notes"), 1);
    return oPrintPages(1, "Notes", count, [&](oGraphPort* port, int32_t page) {
      drawn_.push_back(page);
      const oZone z{10, 10, 60, 60, 0, 0};
      port->paintZone(&z, &oBlack);
      if (onPage) onPage(page);
    });
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    PrintSessionTest::TearDown();
  }
  std::string out() const { return dir_ + "/out.pdf"; }
  std::string dir_, chosenFolder_;
  std::vector<int32_t> drawn_;
};

TEST_F(PageLoopTest, RangesPrintThroughTheJobsLastPage) {
  auto& h = static_cast<oHeadlessHost&>(oHost());
  h.printRangesSet = {{1, 5}};
  ASSERT_EQ(Print(12), 0);
  EXPECT_EQ(PdfPages(out()), 5);
  EXPECT_EQ(drawn_, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // A last page past 99 but before the end prints through it, not the whole job.
  drawn_.clear();
  h.printRangesSet = {{1, 150}};
  ASSERT_EQ(Print(200), 0);
  EXPECT_EQ(PdfPages(out()), 150);
  EXPECT_EQ(drawn_.size(), 150u);
  // A last page past the job's end stops at the job's last page; ranges print in order.
  drawn_.clear();
  h.printRangesSet = {{7, 300}, {2, 3}};
  ASSERT_EQ(Print(8), 0);
  EXPECT_EQ(drawn_, (std::vector<int32_t>{7, 8, 2, 3}));
  EXPECT_EQ(PdfPages(out()), 4);
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(PageLoopTest, AnErrorOnAPageLeavesNoFileAndIsShownOnce) {
  const int16_t err = Print(4, [](int32_t page) {
    if (page == 2) oError(13097);
  });
  EXPECT_EQ(err, 13097);
  EXPECT_FALSE(std::filesystem::exists(out()));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));  // no temporary file either
  EXPECT_EQ(Alerts(13097), 1);
  EXPECT_EQ(PrintSession().oDoingPrinting, 0);
  // A cancel discards the job too, and shows nothing.
  dialogs.clear();
  EXPECT_EQ(Print(4, [](int32_t page) {
              if (page == 3) oError(kErrCancel);
            }),
            kErrCancel);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(PageLoopTest, AFolderThatCannotBeWrittenIsShownAndAnOldFileKept) {
  chosenFolder_ = dir_ + "/missing";
  EXPECT_NE(Print(2), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].first, 803);  // the error alert
  // An old file stays as it was when a later job fails.
  chosenFolder_.clear();
  ASSERT_EQ(Print(1), 0);
  const auto size = std::filesystem::file_size(out());
  EXPECT_NE(Print(3, [](int32_t page) {
              if (page == 2) oError(13097);
            }),
            0);
  EXPECT_EQ(std::filesystem::file_size(out()), size);
  EXPECT_EQ(PdfPages(out()), 1);
}

TEST(PrintHeader, PatternEscapes) {
  const struct {
    const char* pattern;
    int32_t page, across;
    const char* file;
    const char* want;
  } cases[] = {
      {"Page ?p of ?n", 2, -1, "Notes", "Page 3 of Notes"},
      {"50?% ?x", 0, -1, "N", "50?% ?x"},
      {"??", 0, -1, "N", "?"},
      {"", 4, -1, "N", ""},
      {"?p?a", 0, 27, "N", "1bb"},   // the wide style's letters
      {"?p?a", 0, -1, "N", "1"},     // nothing in the standard style
      {"end?", 0, -1, "N", "end?"},  // a lone question mark at the end stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandHeader(c.pattern, c.page, c.across, c.file), c.want) << c.pattern;
  // An expansion beyond 255 characters is cut there.
  const std::string name(200, 'x');
  const std::string h = ExpandHeader("?n?n?n", 0, -1, name);
  EXPECT_EQ(h.size(), 255u);
  EXPECT_EQ(h, std::string(255, 'x'));
}

TEST(PrintHeader, PagesAcrossAreLettered) {
  const struct {
    int32_t across;
    const char* want;
  } cases[] = {{0, "a"}, {1, "b"}, {25, "z"}, {26, "aa"}, {27, "bb"}, {129, "zzzzz"}, {130, "-131"}};
  for (const auto& c : cases) EXPECT_EQ(acrossstr(c.across), c.want) << c.across;
}

std::string Deflate(const std::string& text) {
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(n);
  return out;
}

TEST(PdfInflate, StreamsAreCollected) {
  auto scan = [](const std::string& pdf) {
    return oScanInflatePDF(pdf.data(), static_cast<int32_t>(pdf.size()));
  };
  EXPECT_EQ(scan("%PDF-1.4 no streams here"), " ");
  // The data start 2, 1 or 0 bytes after the keyword.
  EXPECT_EQ(scan("x stream\r\n" + Deflate("one") + "\r\nendstream x"), "one\n");
  EXPECT_EQ(scan("x stream\n" + Deflate("two") + "\nendstream x"), "two\n");
  EXPECT_EQ(scan("x stream" + Deflate("three") + "endstream x"), "three\n");
  // Up to a zero byte; an empty stream adds a lone line feed.
  EXPECT_EQ(scan("x stream\n" + Deflate(std::string("ab\0cd", 5)) + "\nendstream x"), "ab\n");
  EXPECT_EQ(scan("x stream\n" + Deflate("") + "\nendstream x"), "\n");
  // A last stream without its end ends the scan with the streams before it.
  EXPECT_EQ(scan("x stream\n" + Deflate("kept") + "\nendstream y stream\n" + Deflate("lost")), "kept\n");
  // A stream that does not inflate adds nothing; the scan goes on.
  EXPECT_EQ(scan("x stream\nnot compressed\nendstream y stream\n" + Deflate("next") + "\nendstream z"),
            "next\n");
}

// ---- pagination over a tree whose layout the test sets ----------------------------------

class PaginationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The statements here are bare records: disposing them needs none of the owners' work.
    oExprHooks& x = ExprHooks();
    x.DisposeComment = [](Obj**) {};
    x.DePxCache = [](Obj**) {};
    x.ResetTheory = []() -> Obj** { return nullptr; };
    x.FreeKnowledge = [](void*) {};
    x.StopMovingGraphs = [] {};
    x.InvalidateAnimatedGraph = [](Obj**) {};
    main_ = NewMainTheory(nullptr);
    Pagination().PageHeight = 600;
    Pagination().PageWidth = 468;
    Metrics.dOne = 1;
    Metrics.dTwo = 2;
    Metrics.dFour = 4;
    Metrics.dIconSize = 16;
    oPageFacts& f = PageFacts();
    f.zone = [this](DrawContext&, Obj** o) { return zones_.at(o); };
    f.lineTops = [this](Obj** s) { return lines_[s]; };
    f.commentLines = [this](Obj** c, bool* table) {
      *table = false;
      return lines_[c];
    };
    f.insertSpacer = [this](DrawContext&, Obj** theory, int32_t index) {
      Obj** spacer = NewObj('Q', 0);
      InsertObj(theory, index, spacer);
      ++spacers_;
      return 20;
    };
    // The graphs here are bare records too: each is one block unless a test says more.
    f.graphFacts = [](DrawContext&, Obj**, oGraphPageFacts*) { return false; };
  }
  void TearDown() override {
    ResetPageFacts();
    DisposeObj(main_);
    ResetExprHooks();
  }
  // A statement of kind in theory (the main theory by default) from top to bottom.
  Obj** Add(uint8_t kind, int32_t top, int32_t bottom, Obj** theory = nullptr, int32_t extra = 0) {
    Obj** s = kind == 'T' ? NewTheory() : NewObj(kind, extra);
    Obj** into = theory ? theory : main_;
    InsertObj(into, (*into)->count, s);
    zones_[s] = oZone{0, top, 400, bottom, 0, 0};
    return s;
  }
  // (offset, clip) of each page row, then the closing row's offset.
  std::vector<std::pair<int32_t, int32_t>> Rows() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const PageRow& r : Pagination().pageRows) out.emplace_back(r.offset, r.clip);
    return out;
  }
  using R = std::vector<std::pair<int32_t, int32_t>>;
  Obj** main_ = nullptr;
  std::map<Obj**, oZone> zones_;
  std::map<Obj**, std::vector<int32_t>> lines_;
  int32_t spacers_ = 0;
};

TEST_F(PaginationTest, EverythingFittingIsOnePage) {
  Add('A', 0, 100);
  Add('Q', 100, 250);
  Add('A', 250, 400);
  PaginateMainTheory(Metrics, main_);
  EXPECT_EQ(Pagination().totalpages, 1);
  // The closing row: the last offset (the content and the end's four units) plus a page.
  EXPECT_EQ(Rows(), (R{{0, 0}, {1004, 0}}));
}

TEST_F(PaginationTest, PageBreaksEndTheirPageAfterOrBefore) {
  Add('A', 0, 100);
  Add('B', 100, 110);  // fits: the page ends after it
  Add('A', 110, 690);
  Add('B', 690, 720);  // does not fit: the page ends before it
  Add('A', 720, 800);
  PaginateMainTheory(Metrics, main_);
  EXPECT_EQ(Rows(), (R{{0, 110}, {110, 580}, {690, 0}, {1404, 0}}));
  EXPECT_EQ(Pagination().totalpages, 3);
}

TEST_F(PaginationTest, ALongCommentSplitsBetweenItsLines) {
  Add('A', 0, 400);
  Obj** c = Add('Q', 400, 700);
  for (int32_t i = 1; i <= 10; ++i) lines_[c].push_back(30 * i);
  PaginateMainTheory(Metrics, main_);
  // Lines 1-6 stay (180 units), the page is clipped a unit above line 7, which starts page 2.
  ASSERT_EQ(Pagination().totalpages, 2);
  EXPECT_EQ(Pagination().pageRows[0].clip, 579);
  EXPECT_EQ(Pagination().pageRows[1].offset, 579);
}

TEST_F(PaginationTest, ACommentHoldingATableSplitsBetweenItsRows) {
  // A real comment whose body is one ruled matrix: its facts are read from the tree.
  ExprHooks().DisposeComment = DisposeComment;
  ResetPageFacts();
  PageFacts().zone = [this](DrawContext&, Obj** o) { return zones_.at(o); };
  eDxMatrix* m = eNewDxMatrix(5, 1, nullptr);
  m->zone = oZone{0, 10, 300, 222, 0, 0};
  for (int32_t r = 0; r <= 5; ++r) m->rowBounds()[r] = 2 + 40 * r;  // rows of 40 under an edge of 2
  Add('A', 0, 450);
  Obj** c = NewCommentFromExpr2(eNewStr1(m), 'c');
  InsertObj(main_, (*main_)->count, c);
  zones_[c] = oZone{0, 450, 400, 690, 0, 0};
  PaginateMainTheory(Metrics, main_);
  // Rows 0-2 stay (tops at 462, 502, 542); row 3 (582-622) does not fit: the page ends at its
  // top, not a unit above it as between text lines, and rows 3 and 4 start page 2.
  EXPECT_EQ(Rows(), (R{{0, 582}, {582, 0}, {582 + 84 + 600, 0}}));
}

TEST_F(PaginationTest, OneLineStatementsAndTablesMoveWhole) {
  Add('A', 0, 550);
  Obj** rule = Add('H', 550, 620);
  lines_[rule] = {0};
  Add('A', 620, 1100);
  Add('N', 1100, 1300);  // a table that does not fit ends the page before it
  PaginateMainTheory(Metrics, main_);
  EXPECT_EQ(Rows(), (R{{0, 0}, {550, 0}, {1100, 0}, {1904, 0}}));
}

TEST_F(PaginationTest, ATallGraphIsSliced) {
  Add('A', 0, 100);
  Add('G', 100, 1600);  // 2.5 pages, no details
  PageFacts().graphFacts = [](DrawContext&, Obj**, oGraphPageFacts* g) {
    g->flags = 0;
    return true;
  };
  PaginateMainTheory(Metrics, main_);
  // 500 units of it on the first page, a full 600 on the second, 400 on the third.
  EXPECT_EQ(Rows(), (R{{0, 0}, {600, 0}, {1200, 0}, {2204, 0}}));
}

// A graph with its declarations shown whose frame fits at the foot of a page: the first
// one-line declaration below it does not, and moves to the next page, which it starts. No page
// between them is left without ink (each page shows from its offset on: clip 0 is "up to the
// next page", and a next page at the same offset would show nothing).
TEST_F(PaginationTest, AGraphsDeclarationMovesOnWithoutAnEmptyPage) {
  Add('A', 0, 300);
  Obj** g = NewGraph(NewUnk(), NewUnk());
  InsertObj(main_, (*main_)->count, g);
  zones_[g] = oZone{0, 300, 400, 660, 0, 0};
  for (int32_t k = 0; k < 3; ++k) {
    Obj** plot = NewObj('L', 0);
    InsertObj(g, (*g)->count, plot);
    zones_[plot] = oZone{0, 570 + 30 * k, 400, 600 + 30 * k, 0, 0};
    lines_[plot] = {0};
  }
  PageFacts().graphFacts = [](DrawContext&, Obj**, oGraphPageFacts* facts) {
    facts->flags = 1;  // details shown
    facts->frame = oZone{0, 300, 400, 560, 0, 0};
    return true;
  };
  PaginateMainTheory(Metrics, main_);
  // The statement and the frame on page 1, clipped above the first declaration, which starts
  // page 2 with the other two.
  EXPECT_EQ(Rows(), (R{{0, 570}, {570, 0}, {570 + 98 + 600, 0}}));
  for (size_t k = 1; k < Pagination().pageRows.size(); ++k)
    EXPECT_GT(Pagination().pageRows[k].offset, Pagination().pageRows[k - 1].offset) << "page " << k;
}

// A graph that fits on no page, even one that starts with it, is sliced there, not moved on to
// an empty page again and again.
TEST_F(PaginationTest, AGraphThatFitsNowhereIsSlicedNotMovedOn) {
  Add('A', 0, 100);
  Add('G', 110, 705);  // 595 high: with the 10 above it, more than a page
  PageFacts().graphFacts = [](DrawContext&, Obj**, oGraphPageFacts* g) {
    g->flags = 0;
    return true;
  };
  PaginateMainTheory(Metrics, main_);
  ASSERT_GE(Pagination().totalpages, 2);
  for (size_t k = 1; k < Pagination().pageRows.size(); ++k)
    EXPECT_GT(Pagination().pageRows[k].offset, Pagination().pageRows[k - 1].offset) << "page " << k;
}

TEST_F(PaginationTest, AGraphsFactsAreReadFromItsRecord) {
  // A graph record with details shown whose frame, 20 to 170 points high, stands 300 units down
  // the main theory; laid out at 32 units to 16 points, the frame is twice its points.
  Obj** g = NewGraph(NewUnk(), NewUnk());
  InsertObj(main_, (*main_)->count, g);
  zones_[g] = oZone{10, 300, 410, 800, 0, 0};
  GraphRec(g)->frame = oZone{1, 20, 161, 170, 0, 0};
  GraphRec(g)->flags = kGraphDetails;
  oMeasurePort port(32, false);
  oMeasurePort* saved = Metrics.SizePort;
  Metrics.SizePort = &port;
  ResetPageFacts();
  PageFacts().zone = [this](DrawContext&, Obj** o) { return zones_.at(o); };
  oGraphPageFacts facts;
  ASSERT_TRUE(PageFacts().graphFacts(Metrics, g, &facts));
  Metrics.SizePort = saved;
  EXPECT_EQ(facts.flags, kGraphDetails);
  EXPECT_EQ(facts.frame.left, 12);
  EXPECT_EQ(facts.frame.top, 340);
  EXPECT_EQ(facts.frame.right, 332);
  EXPECT_EQ(facts.frame.bottom, 640);
  EXPECT_EQ(facts.animationHeight, 0);
  // Anything else is no graph.
  Obj** a = Add('A', 800, 900);
  EXPECT_FALSE(PageFacts().graphFacts(Metrics, a, &facts));
}

TEST_F(PaginationTest, NestedCasesPaginateAlikeEveryTime) {
  Metrics.dIconSize = 196;  // two headings fill 400 of the page's 600
  Obj** t1 = Add('T', 0, 1000);
  Obj** t2 = Add('T', 20, 1000, t1);
  Add('A', 40, 400, t2);
  Obj** c = Add('Q', 400, 1000, t2);
  for (int32_t i = 1; i <= 20; ++i) lines_[c].push_back(30 * i);
  PaginateMainTheory(Metrics, main_);
  const R first = Rows();
  RemoveSpacers();
  PaginateMainTheory(Metrics, main_);
  EXPECT_EQ(Rows(), first);
  EXPECT_EQ(spacers_, 0);
  EXPECT_EQ(Pagination().totalpages, 2);
}

TEST_F(PaginationTest, ACaseHeadingThatDoesNotFitGetsASpacerRemovedAfterwards) {
  Metrics.dIconSize = 296;  // the second heading reaches the page's end
  Obj** t1 = Add('T', 0, 700);
  Obj** t2 = Add('T', 10, 700, t1);
  Add('A', 20, 700, t2);
  PaginateMainTheory(Metrics, main_);
  EXPECT_EQ(spacers_, 1);
  const PageRow& first = Pagination().pageRows[0];
  EXPECT_EQ(first.spacerTheory, t1);
  EXPECT_EQ(first.spacerIndex, 1);
  // The page ends a unit above the case, moved down by the spacer's 20.
  EXPECT_EQ(Pagination().pageRows[1].offset, 29);
  EXPECT_EQ((*t1)->count, 3);
  RemoveSpacers();
  EXPECT_EQ((*t1)->count, 2);
  EXPECT_EQ(SubObj(t1, 1), t2);
}

TEST_F(PaginationTest, WideNotebooksArePagedAcross) {
  ObjZone(main_) = oZone{0, 0, 1000, 900, 0, 0};
  Add('A', 0, 300);
  Obj** wide = Add('A', 300, 500);
  zones_[wide].right = 1000;
  Add('A', 500, 900);
  PaginateWide(Metrics, main_);
  EXPECT_EQ(Pagination().maxpagesacross, 3);
  // Band 1: rows 1-2 (their tops within a page), three pages across; band 2: row 3 alone.
  ASSERT_EQ(Pagination().totalPageRows, 2);
  EXPECT_EQ(Pagination().pageRows[0].page, 0);
  EXPECT_EQ(Pagination().pageRows[1].page, 3);
  EXPECT_EQ(Pagination().pageRows[1].offset, 500);
  EXPECT_EQ(Pagination().totalpages, 4);
}

}  // namespace
