// The work of a key typed deep in nested text, on the program's own start-up (headless, the
// program's loop run after each key as a person types): what the repaint after a key draws, and
// the nodes its sizing lays out, follow the window and the key, not the depth of the place typed
// at; the boxes and the window then are what sizing and drawing everything again gives.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/pixmap_cache.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "platform/event_loop.h"
#include "platform/host/host.h"
#include "platform/window.h"
#include "program_boot.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/resize_path.h"
#include "typeset/size_draw.h"

namespace {

std::vector<uint8_t> Pixels(FileView* view) {
  cairo_surface_t* s = WindowOf(view)->window->surface;
  cairo_surface_flush(s);
  const int32_t rows = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  return std::vector<uint8_t>(data, data + static_cast<size_t>(rows) * static_cast<size_t>(stride));
}

int32_t DeepestStatement(Notebook* nb) {
  int32_t deepest = 0;
  Obj** main = nb->mainTheory;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i)
    if (Obj** s = SubObj(main, i)) deepest = std::max(deepest, TreeDepth(s, 1 << 20));
  return deepest;
}

// Every node of the notebook's statements with its box, size level and paren style.
std::vector<std::string> LayoutOf(Notebook* nb) {
  std::vector<std::string> out;
  std::vector<Obj**> pending;
  Obj** main = nb->mainTheory;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i)
    if (Obj** s = SubObj(main, i)) pending.push_back(s);
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    const oZone& z = ObjZone(n);
    out.push_back(std::to_string(z.left) + "," + std::to_string(z.top) + "," + std::to_string(z.right) + "," +
                  std::to_string(z.bottom) + " math " + std::to_string(z.math) + " level " +
                  std::to_string(StoredLevel(n)) + " style " + std::to_string(StoredParenStyle(n)));
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** c = SubObj(n, i)) pending.push_back(c);
  }
  return out;
}

// The nodes drawn in the contexts that draw a notebook's view: its own (repaints) and the
// program's (the drawing right after a key).
uint64_t NodesDrawn(FileView* view) { return ViewContext(*view->notebook, view).nodesDrawn + Metrics.nodesDrawn; }

struct KeyWork {
  double marks;    // marks drawn per key
  double nodes;    // nodes drawn per key
  double layouts;  // nodes laid out per key
  bool sameAsWholeSizing;
  bool sameAsWholeRepaint;
};

// A new notebook nested `levels` deep by the two keys of `nest` repeated, typed as fast as keys
// come (they are laid out once), then `keys` more characters of `typed` (repeated) typed one at a
// time, the window drawn after each.
KeyWork TypeAtDepth(int32_t levels, int32_t keys, const char* nest = "-(", const char* typed = "-(") {
  BootProgramHeadless("qtyping");
  FileView* view = nullptr;
  oCatchError([&] { view = DoNewNotebook(); });
  oDropError();
  EXPECT_NE(view, nullptr);
  if (!view) return {0, 0, 0, false, false};
  RunLoopUntilQuiet();
  for (int32_t i = 0; i < levels / 2; ++i) {
    PostKey(view, nest[0]);
    PostKey(view, nest[1]);
  }
  RunLoopUntilQuiet();
  const uint64_t marksBefore = MarksDrawn(), layoutsBefore = LayoutsRun(), nodesBefore = NodesDrawn(view);
  const size_t cycle = std::strlen(typed);
  for (int32_t i = 0; i < keys; ++i) {
    PostKey(view, typed[static_cast<size_t>(i) % cycle]);
    RunLoopUntilQuiet();
  }
  KeyWork work{static_cast<double>(MarksDrawn() - marksBefore) / keys,
               static_cast<double>(NodesDrawn(view) - nodesBefore) / keys,
               static_cast<double>(LayoutsRun() - layoutsBefore) / keys, false, false};
  EXPECT_GE(DeepestStatement(view->notebook), levels / 2);
  // What the keys left, boxes and window, is what sizing and drawing the notebook whole, from no
  // cached box or picture, gives.
  const std::vector<std::string> typedLayout = LayoutOf(view->notebook);
  const std::vector<uint8_t> typedPixels = Pixels(view);
  DeSizeNotebook(view->notebook);
  FlushPixCaches();
  WindowOf(view)->invalidate(nullptr);
  RunLoopUntilQuiet();
  const std::vector<std::string> wholeLayout = LayoutOf(view->notebook);
  work.sameAsWholeSizing = typedLayout == wholeLayout;
  for (size_t i = 0; i < std::min(typedLayout.size(), wholeLayout.size()); ++i)
    if (typedLayout[i] != wholeLayout[i]) {
      ADD_FAILURE() << "node " << i << " of " << typedLayout.size() << ": typed " << typedLayout[i] << ", whole "
                    << wholeLayout[i];
      break;
    }
  EXPECT_EQ(typedLayout.size(), wholeLayout.size());
  work.sameAsWholeRepaint = typedPixels == Pixels(view);
  oCatchError([&] { view->close(); });
  oDropError();
  RunLoopUntilQuiet();
  return work;
}

TEST(TypingWork, MarksAndNodesDrawnPerKeyFollowTheWindowNotTheDepth) {
  const KeyWork shallow = TypeAtDepth(60, 8);
  const KeyWork deep = TypeAtDepth(600, 8);
  EXPECT_GT(shallow.marks, 0);
  // Ten times as deep draws about as much per key: the marks of the levels off the window
  // (nearly all of them at 600) are not drawn, and the levels around the window, whose boxes
  // hold it whole, are passed through to the few levels it shows.
  EXPECT_LE(deep.marks, 1.5 * shallow.marks + 8) << "shallow " << shallow.marks << ", deep " << deep.marks;
  EXPECT_GT(shallow.nodes, 0);
  EXPECT_LE(deep.nodes, 1.5 * shallow.nodes + 8) << "shallow " << shallow.nodes << ", deep " << deep.nodes;
  EXPECT_TRUE(shallow.sameAsWholeRepaint);
  EXPECT_TRUE(deep.sameAsWholeRepaint);
}

TEST(TypingWork, NodesLaidOutPerKeyDoNotFollowTheDepth) {
  const KeyWork shallow = TypeAtDepth(60, 8);
  const KeyWork deep = TypeAtDepth(600, 8);
  RecordProperty("layouts_per_key_at_60", std::to_string(shallow.layouts));
  RecordProperty("layouts_per_key_at_600", std::to_string(deep.layouts));
  EXPECT_GT(shallow.layouts, 0);
  // Every level above the key widens, but only the nodes the key made and the one holding them
  // are laid out; the levels above move over.
  EXPECT_LE(deep.layouts, 1.5 * shallow.layouts + 4) << "shallow " << shallow.layouts << ", deep " << deep.layouts;
}

// Keys typed one at a time leave the boxes, and the window, that sizing and drawing everything
// again gives: nested negations, parentheses, sums, products and powers at a few depths.
TEST(TypingWork, TypedKeysLayOutAsSizingEverything) {
  struct Case {
    int32_t levels;
    const char* nest;
    const char* typed;
  };
  const Case cases[] = {
      {2, "-(", "-("},       {60, "-(", "a+(-"}, {300, "-(", "b*(x-"},
      {61, "((", "-(y+"},    {40, "-(", "x^(2-"}, {40, "x^", "x^"},
      {300, "-(", "1/(a-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels of " + c.nest + ", then " + c.typed);
    const KeyWork work = TypeAtDepth(c.levels, 12, c.nest, c.typed);
    EXPECT_TRUE(work.sameAsWholeSizing);
    EXPECT_TRUE(work.sameAsWholeRepaint);
  }
}

}  // namespace
