// The application's hooks on the notebook side: quitting with and without questions, the
// emergency quit's recovery copies, printing from the launch, a launch without documents, and
// the printer's page width reaching the windows.
#include "app/document_hooks.h"

#include <string>

#include "core/object_heap.h"

#include "file_view_fixture.h"
#include "notebook/notebook.h"
#include "notebook/recovery.h"
#include "notebook/session.h"
#include "output/print_notebook.h"
#include "output/print_session.h"
#include "platform/app_hooks.h"
#include "platform/event_loop.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

class DocumentHooks : public FileViewTest {
 protected:
  void SetUp() override {
    FileViewTest::SetUp();
    InstallDocumentHooks();
    RegisterCommand("PrintNotebook", [this](CommandContext&) {
      printed.push_back(title(static_cast<FileView*>(WorkingNotebook()->views[0])));
      return 1;
    });
    KeepRunning = 1;
  }
  void TearDown() override {
    oResetAppHooks();
    oCallLog().clear();
    FileViewTest::TearDown();
  }
  std::vector<std::string> printed;
};

TEST_F(DocumentHooks, CancelAtTheQuestionStopsTheQuit) {
  FileView* changed = DoNewNotebook();
  changed->notebook->changed = 1;
  DoNewNotebook();
  answers = {2};  // Cancel, at the first window
  oDoQuit(0);
  EXPECT_EQ(KeepRunning, 1);
  EXPECT_EQ(views(), 2);
  EXPECT_EQ(shown.size(), 1u);
  answers = {3};  // Don't Save
  oDoQuit(0);
  EXPECT_EQ(KeepRunning, 0);
  EXPECT_EQ(views(), 0);
  EXPECT_EQ(oDesktop->firstChild, nullptr);
}

// A notebook closed by a quit leaves its tree to the end of the process; when a later window
// cancels the quit, the process goes on and that tree is freed after all.
TEST_F(DocumentHooks, ACancelledQuitFreesTheTreesOfTheNotebooksItClosed) {
  std::string text = "~v300 200\n~w60 40 500 600 0 220 0 133 ~V?v0 (a)~p0\n0 ";
  for (int32_t i = 0; i < 200; ++i) text += "~A(a_" + std::to_string(i) + "+2*a^2=a/(a+1))~p0\n0 ";
  WriteBytes(home / "many.vnb", text + "~T~A(a=1)~p0\n0 ~t~p0\n0 ~e\n");
  const int32_t before = TotalBlocksAllocated;
  oOpenFile((home / "many.vnb").string().c_str(), 'n');
  ASSERT_EQ(views(), 1);
  ASSERT_GT(TotalBlocksAllocated - before, 200 * 5);
  FileView* changed = DoNewNotebook();
  changed->notebook->changed = 1;
  const int32_t withBoth = TotalBlocksAllocated;
  answers = {2};  // Cancel, at the changed notebook's question
  oDoQuit(0);
  EXPECT_EQ(KeepRunning, 1);
  ASSERT_EQ(views(), 1);
  EXPECT_EQ(Session.NotebookList, changed->notebook);
  // What the read notebook held is back in the heap, as after any window closed.
  EXPECT_LT(TotalBlocksAllocated, withBoth - 200 * 5);
  EXPECT_TRUE(Session.treesLeftToExit.empty());
  EXPECT_TRUE(oObjHeapConsistent());
}

TEST_F(DocumentHooks, AnEmergencyQuitAsksNothingAndLeavesRecoveryCopies) {
  FileView* a = DoNewNotebook();
  a->notebook->changed = 1;
  DoNewNotebook();  // unchanged: nothing to recover
  oDoQuit(1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(KeepRunning, 0);
  EXPECT_EQ(views(), 0);
  EXPECT_TRUE(fs::exists(RecoveryCopyOf(nameIn(desktop(), "Untitled 1.vnb")).fullPath()));
  EXPECT_FALSE(fs::exists(RecoveryCopyOf(nameIn(desktop(), "Untitled 2.vnb")).fullPath()));
  EXPECT_TRUE(fs::is_empty(desktop()));
}

TEST_F(DocumentHooks, PrintingClosesOnlyTheWindowsItOpened) {
  WriteBytes(home / "p.vnb", "~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n");
  const std::string path = (home / "p.vnb").string();
  oPrintFile(path.c_str(), 'n');
  EXPECT_EQ(printed, std::vector<std::string>{"p.vnb"});
  EXPECT_EQ(views(), 0);
  // The user's own window of the document is printed and stays.
  oOpenFile(path.c_str(), 'n');
  ASSERT_EQ(views(), 1);
  oPrintFile(path.c_str(), 'n');
  EXPECT_EQ(printed.size(), 2u);
  EXPECT_EQ(views(), 1);
  EXPECT_TRUE(shown.empty());
}

// The page width is measured on a context of the printer's own and reaches every window's
// context, the one in front and one readied later, each time the printer changes; a print job's
// context measuring another printer in between leaves the windows as they were.
TEST_F(DocumentHooks, ThePrintersPageWidthReachesEveryWindow) {
  ScopedValue<int32_t> screen(TheDisplayStyle.oScreenSixteenPoints, 16);
  auto& host = static_cast<oHeadlessHost&>(oHost());
  FileView* a = DoNewNotebook();
  FileView* b = DoNewNotebook();
  ASSERT_NE(a, b);
  auto width = [](FileView* v) { return ViewContext(*v->notebook, v).PageWidthScreenUnits; };
  const struct {
    bool service;
    int32_t expected;  // 468 points at 72 dpi without a service; 1950 dots at 300 dpi with it
  } cases[] = {{false, 468}, {true, 465}, {false, 468}};
  for (const auto& c : cases) {
    host.printAvailable = c.service;
    ResetPrintSession();  // no printer remembered from the case before
    PrecalcPrinting();
    EXPECT_EQ(width(b), c.expected) << "the window in front, service " << c.service;
    EXPECT_EQ(width(a), c.expected) << "the window behind, service " << c.service;
  }
  host.printAvailable = true;
  ResetPrintSession();
  {
    DrawContext job(TheDisplayStyle);
    PrecalcPrinting(job);
    EXPECT_EQ(job.PageWidthScreenUnits, 465);
  }
  EXPECT_EQ(width(a), 468);
  EXPECT_EQ(width(b), 468);
  ResetPrintSession();
}

TEST_F(DocumentHooks, ALaunchWithoutDocumentsShowsTheOpenDialog) {
  oOpenFile(nullptr, 0);  // cancelled
  EXPECT_EQ(views(), 0);
  WriteBytes(home / "chosen.vnb", "~v300 200\n~w60 40 500 600 0 220 0 133 ~e\n");
  chosen = {home / "chosen.vnb"};
  oOpenFile(nullptr, 0);
  ASSERT_EQ(views(), 1);
  EXPECT_EQ(title(Session.NBViewList), "chosen.vnb");
}

}  // namespace
