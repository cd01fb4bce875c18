// The work of a key typed deep in nested text, on the program's own start-up (headless, the
// program's loop run after each key as a person types): what the repaint after a key draws
// follows the window, not the depth of the place typed at, and the window then shows what a
// whole repaint shows.
#include <cairo.h>
#include <gtest/gtest.h>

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
#include "typeset/size_draw.h"

namespace {

void RunLoopUntilQuiet() {
  while (mGetNextImportantEvent()) mDoEvent();
}

oWindow* WindowOf(FileView* view) {
  oPane* p = view;
  while (p->parent && p->parent != oDesktop && p->parent != p) p = p->parent;
  return static_cast<oWindow*>(p);
}

void PostKey(FileView* view, char c) {
  oHostEvent e;
  e.kind = oHostEvent::KeyDown;
  e.key = e.keyval = static_cast<uint8_t>(c);
  e.window = WindowOf(view)->window->id;
  e.when = oHost().tickCount();
  oHost().postEvent(e);
}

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

struct KeyWork {
  double marks;  // marks drawn per key
  bool sameAsWholeRepaint;
};

// A new notebook nested `levels` deep by -( typed as fast as keys come (they are laid out once),
// then `keys` more characters typed one at a time, the window drawn after each.
KeyWork TypeAtDepth(int32_t levels, int32_t keys) {
  BootProgramHeadless("qtyping");
  FileView* view = nullptr;
  oCatchError([&] { view = DoNewNotebook(); });
  oDropError();
  EXPECT_NE(view, nullptr);
  if (!view) return {0, false};
  RunLoopUntilQuiet();
  for (int32_t i = 0; i < levels / 2; ++i) {
    PostKey(view, '-');
    PostKey(view, '(');
  }
  RunLoopUntilQuiet();
  const uint64_t before = MarksDrawn();
  for (int32_t i = 0; i < keys; ++i) {
    PostKey(view, i % 2 ? '(' : '-');
    RunLoopUntilQuiet();
  }
  KeyWork work{static_cast<double>(MarksDrawn() - before) / keys, false};
  EXPECT_GE(DeepestStatement(view->notebook), levels + keys);
  // What the keys left on the window is what drawing it whole, from no cached picture, shows.
  const std::vector<uint8_t> typed = Pixels(view);
  FlushPixCaches();
  WindowOf(view)->invalidate(nullptr);
  RunLoopUntilQuiet();
  work.sameAsWholeRepaint = typed == Pixels(view);
  oCatchError([&] { view->close(); });
  oDropError();
  RunLoopUntilQuiet();
  return work;
}

TEST(TypingWork, MarksDrawnPerKeyFollowTheWindowNotTheDepth) {
  const KeyWork shallow = TypeAtDepth(60, 8);
  const KeyWork deep = TypeAtDepth(600, 8);
  EXPECT_GT(shallow.marks, 0);
  // Ten times as deep draws about as much per key: the marks of the levels off the window
  // (nearly all of them at 600) are not drawn.
  EXPECT_LE(deep.marks, 1.5 * shallow.marks + 8) << "shallow " << shallow.marks << ", deep " << deep.marks;
  EXPECT_TRUE(shallow.sameAsWholeRepaint);
  EXPECT_TRUE(deep.sameAsWholeRepaint);
}

}  // namespace
