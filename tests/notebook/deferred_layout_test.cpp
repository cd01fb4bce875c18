// Long notebooks sized as they are seen: opening sizes what the window shows, the rest is sized
// when scrolled to, in idle turns, or before a command or a save reads it, and the layout, the
// scroll extent and the saved file come out as sizing the notebook whole at once gives them.
#include "file_view_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <functional>

#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/deferred_layout.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/scroll_pane.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"
#include "typeset/theory_layout.h"

namespace {

// Declarations of a, b, c and d, then n assumptions with a short equation and a rule in every
// ten, then the empty assumption that opening selects: the notebook the opening benchmark opens.
std::string LongNotebook(int32_t n) {
  std::string text = "~v300 200\n~w60 40 500 600 0 220 0 133 ";
  for (const char* v : {"a", "b", "c", "d"}) text += std::string("~V?v0 (") + v + ")~p0\n0 ";
  for (int32_t i = 0; i < n; ++i) {
    if (i % 10 == 0) text += "~Hs(?x*0):(0)~p0\n0 ";
    else text += "~A(a_" + std::to_string(i) + "+2*b^2=c/(d+1))~p0\n0 ";
  }
  return text + "~A(?)~p0\n0 ~e\n";
}

constexpr int32_t kStatements = 2 * kDeferLayoutAbove + 500;

struct Layout {
  std::vector<oZone> statements;  // empty for a hidden statement
  oZone main{};
  int32_t width = 0, height = 0;  // the scroll extent
};

bool Same(const oZone& a, const oZone& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.math == b.math &&
         a.base == b.base;
}

// Where two layouts differ first: a statement's number, "main" or "extent"; empty when they
// are the same.
std::string Difference(const Layout& a, const Layout& b) {
  if (a.statements.size() != b.statements.size()) return "count";
  for (size_t i = 0; i < a.statements.size(); ++i)
    if (!Same(a.statements[i], b.statements[i])) return "statement " + std::to_string(i);
  if (!Same(a.main, b.main)) return "main";
  if (a.width != b.width || a.height != b.height) return "extent";
  return "";
}

Layout LayoutOf(FileView* v) {
  Layout out;
  Obj** main = v->notebook->mainTheory;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i) {
    Obj** s = SubObj(main, i);
    out.statements.push_back(((*s)->flags & kFlagHidden) ? oZone{} : ObjZone(s));
  }
  out.main = ObjZone(main);
  out.width = v->panoWidth;
  out.height = v->panoHeight;
  return out;
}

// Sizes v's notebook whole from nothing, as opening it did before any sizing waited.
void SizeWhole(FileView* v) {
  Notebook* nb = v->notebook;
  oWorkingNotebook working(nb, v);
  DeSizeNotebook(nb);
  ResizeToScrollPort(Metrics, v, nb, nullptr, kWhole, nullptr);
}

// Boxes held by statements whose sizing waits, the statements in view not sized or not drawn,
// and whether the rows sized reach the bottom of the view.
struct Census {
  int32_t waitingBoxes = 0, shownUnsized = 0, shown = 0;
  bool sizedToBottom = true;
};

Census Count(FileView* v) {
  Census c;
  Obj** main = v->notebook->mainTheory;
  const oZone vis = VisibleZone(v);
  const oZone& mz = ObjZone(main);
  int32_t sizedBottom = mz.top;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i) {
    Obj** s = SubObj(main, i);
    if ((*s)->flags & kFlagDeferred) {
      c.sizedToBottom = c.sizedToBottom && sizedBottom >= vis.bottom;
      std::vector<Obj**> pending{s};
      while (!pending.empty()) {
        Obj** n = pending.back();
        pending.pop_back();
        if (HasObjZone(n)) ++c.waitingBoxes;
        for (int32_t k = FirstSubObj(n); k < (*n)->count; ++k)
          if (Obj** child = SubObj(n, k)) pending.push_back(child);
      }
      continue;
    }
    if ((*s)->flags & kFlagHidden) continue;
    const oZone& z = ObjZone(s);
    sizedBottom = mz.top + z.bottom;
    if (mz.top + z.bottom <= vis.top || mz.top + z.top >= vis.bottom) continue;
    ++c.shown;
    if (!((*s)->flags & kFlagSizeValid) || !((*s)->flags & kFlagDrawn)) ++c.shownUnsized;
  }
  return c;
}

// The pixels of v's window, less the strips of the scroll bars at the right and at the bottom,
// whose thumbs show the extent.
std::vector<uint32_t> Shown(FileView* v) {
  oPane* p = v;
  while (p->parent && p->parent != oDesktop && p->parent != p) p = p->parent;
  auto* w = dynamic_cast<oWindow*>(p);
  cairo_surface_t* s = w->window->surface;
  cairo_surface_flush(s);
  const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint32_t> out;
  for (int y = 0; y + kScrollBarWidth + 1 < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    out.insert(out.end(), row, row + std::max(0, width - kScrollBarWidth - 1));
  }
  return out;
}

class DeferredLayoutTest : public FileViewTest {
 protected:
  FileView* Open(int32_t statements) {
    WriteBytes(home / "long.vnb", LongNotebook(statements));
    FileView* v = OpenFileView(nameIn(home, "long.vnb"), 0);
    EXPECT_NE(v, nullptr) << (shown.empty() ? "" : shown.back());
    return v;
  }
  // Draws what v shows, as an update does.
  static void Paint(FileView* v) {
    const oZone vis = VisibleZone(v);
    v->drawPanorama(&vis);
  }
};

TEST_F(DeferredLayoutTest, OpeningSizesWhatIsShownAndScrollingSizesWhatComesIntoView) {
  FileView* v = Open(kStatements);
  ASSERT_NE(v, nullptr);
  Notebook* nb = v->notebook;
  ASSERT_NE(DeferredFrom(*nb), 0);
  Paint(v);
  Census c = Count(v);
  EXPECT_GT(c.shown, 5);
  EXPECT_EQ(c.shownUnsized, 0);
  EXPECT_TRUE(c.sizedToBottom);
  EXPECT_EQ(c.waitingBoxes, 0);
  // The extent is an estimate taller than the part sized, so the bar can reach below it.
  EXPECT_GT(v->panoHeight, VisibleZone(v).bottom);

  // Scrolled seven screens at a time to the end: each place shown is sized and drawn as it
  // comes into view. At the end of the extent an idle turn sizes a slice and sets the extent.
  for (int32_t step = 1; step < 400 && (v->vbar->value < v->vbar->maximum() || DeferredFrom(*nb) != 0); ++step) {
    if (v->vbar->value < v->vbar->maximum())
      v->scroll(std::min(7 * v->vbar->visible, v->vbar->maximum() - v->vbar->value), 1, 1);
    c = Count(v);
    ASSERT_EQ(c.shownUnsized, 0) << "at " << VisibleZone(v).top;
    ASSERT_TRUE(c.sizedToBottom) << "at " << VisibleZone(v).top;
    ASSERT_EQ(c.waitingBoxes, 0);
    if (v->vbar->value == v->vbar->maximum()) SizeDeferredSlice(*nb);
  }
  EXPECT_EQ(DeferredFrom(*nb), 0);
  // The idle turn after the paint that sized the last slice sets the extent.
  EXPECT_TRUE(SizeDeferredSlice(*nb));
  EXPECT_FALSE(SizeDeferredSlice(*nb));
  v->scroll(v->vbar->maximum() - v->vbar->value, 1, 1);
  Paint(v);
  // At the end the last statement, the selected placeholder, is shown.
  Obj** main = nb->mainTheory;
  Obj** last = SubObj(main, (*main)->count - 1);
  EXPECT_TRUE((*last)->flags & kFlagDrawn);
  const Layout scrolled = LayoutOf(v);
  SizeWhole(v);
  const Layout whole = LayoutOf(v);
  // The extent was set with the view scrolled to the end, which sizing whole does as well.
  EXPECT_EQ(Difference(scrolled, whole), "");
}

// The window opened with most statements waiting shows what it shows with all of them sized.
TEST_F(DeferredLayoutTest, TheWindowShowsWhatSizingWholeShows) {
  FileView* v = Open(kStatements);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(DeferredFrom(*v->notebook), 0);
  Paint(v);
  const std::vector<uint32_t> opened = Shown(v);
  ASSERT_FALSE(opened.empty());
  // Something is drawn: not every pixel is the first one's colour.
  EXPECT_NE(std::count(opened.begin(), opened.end(), opened[0]), static_cast<ptrdiff_t>(opened.size()));
  SizeWhole(v);
  Paint(v);
  EXPECT_TRUE(Shown(v) == opened);
}

// However the waiting statements come to be sized, the rows and the scroll extent are those of
// the whole notebook sized at once.
TEST_F(DeferredLayoutTest, EveryWayOfFinishingGivesTheLayoutOfSizingAtOnce) {
  {
    // A short notebook is sized at once, as before: the reference.
    FileView* v = Open(kDeferLayoutAbove - 10);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(DeferredFrom(*v->notebook), 0);
    EXPECT_TRUE(v->close());
  }
  int32_t seenWaiting = -1;
  RegisterCommand("Probe", [&](CommandContext& ctx) {
    seenWaiting = DeferredFrom(*ctx.notebook);
    return 0;
  });
  const struct {
    const char* way;
    std::function<void(FileView*)> finish;
  } ways[] = {
      {"idle turns", [](FileView* v) { while (SizeDeferredSlice(*v->notebook)) {} }},
      {"a command", [&](FileView*) {
         RunCommand("Probe", CommandCall{0});
         EXPECT_EQ(seenWaiting, 0);
       }},
      {"a click", [](FileView* v) { v->click(oPoint{2, 2}); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    FileView* v = Open(kStatements);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(DeferredFrom(*v->notebook), 0);
    InFront([&] { w.finish(v); });
    EXPECT_EQ(DeferredFrom(*v->notebook), 0);
    const Layout finished = LayoutOf(v);
    SizeWhole(v);
    EXPECT_EQ(Difference(finished, LayoutOf(v)), "");
    EXPECT_TRUE(v->close());
  }
}

// Saving right after opening writes the bytes a notebook sized whole writes: the window record
// holds the scroll extent, which must not be the estimate.
TEST_F(DeferredLayoutTest, SavingRightAfterOpeningWritesWhatSizingWholeWrites) {
  FileView* v = Open(kStatements);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(DeferredFrom(*v->notebook), 0);
  const int32_t estimated = v->panoHeight;
  ASSERT_TRUE(v->save());
  const std::string early = ReadBytes(home / "long.vnb");
  EXPECT_EQ(DeferredFrom(*v->notebook), 0);
  SizeWhole(v);
  EXPECT_NE(v->panoHeight, estimated) << "the estimate should differ for this check to bite";
  ASSERT_TRUE(v->save());
  EXPECT_EQ(ReadBytes(home / "long.vnb"), early);
}

// The selected placeholder lies in the last statement, which waits: its highlight is never
// drawn at a made-up place in the window, and is drawn where the statement lies once it is
// sized.
TEST_F(DeferredLayoutTest, TheSelectionInAWaitingStatementIsHighlightedOnceItIsSized) {
  std::vector<oZone> highlighted;
  auto record = [&](oPane*, const oZone& z) { highlighted.push_back(z); };
  struct Recording {
    explicit Recording(const std::function<void(oPane*, const oZone&)>& f) {
      NotebookHooks().HighlightZone = f;
      NotebookHooks().InvertZone = f;
    }
    ~Recording() {
      NotebookHooks().HighlightZone = nullptr;
      NotebookHooks().InvertZone = nullptr;
    }
  } recording(record);
  FileView* v = Open(kStatements);
  ASSERT_NE(v, nullptr);
  Notebook* nb = v->notebook;
  ASSERT_TRUE(InDeferredStatement(nb->sel[0].obj));
  ASSERT_TRUE(nb->hilite.on);
  Paint(v);
  const size_t whileWaiting = highlighted.size();
  FinishDeferredLayout(*nb);
  // Shown once more than taken off: on.
  EXPECT_EQ((highlighted.size() - whileWaiting) % 2, 1u);
  oZone where{};
  {
    oWorkingNotebook working(nb, v);
    where = WhereOf(Metrics, nb->sel[0].obj);
  }
  ASSERT_GT(where.top, VisibleZone(v).bottom);
  for (const oZone& z : highlighted) {
    EXPECT_GE(z.top, where.top);
    EXPECT_LE(z.bottom, where.bottom);
  }
}

}  // namespace
