/*
 * Puts the notebook layer into a known state for each test and records what its views are asked to
 * show. Set-up clears the tables and hooks, installs the program's own handlers, then lays doubles
 * over the view hooks; these and the view's overrides turn calls into text lines in the record
 * gRecord points to. Tests make a notebook first, because the helpers below work on the working
 * notebook and MainTheory. Tear-down ends the working notebooks, resets the session and only then
 * deletes the views and compares allocation counts.
 */
#include "notebook_fixture.h"

#include "notebook/click.h"
#include "notebook/context_menus.h"
#include "notebook/cursor.h"
#include "commands/declare_commands.h"
#include "notebook/drag_manipulate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "algebra/simplify.h"
#include "core/effects.h"

#include <cairo.h>
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/key_edit.h"
#include "commands/outline_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/type_styles.h"
#include "typeset/typeset_hooks.h"

namespace {

NotebookRecord* gRecord = nullptr;

// Runs during static initialization, so the variable is in place before a test starts graphics and
// fonts are looked up.
const bool kPrivateFonts = [] {
  setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
  return true;
}();

// Without a record the line is dropped, so a view deleted after tear-down may still call in.
void Log(const std::string& s) {
  if (gRecord) gRecord->calls.push_back(s);
}

}  // namespace

// Matches at the start of the line only, keeping call order; an empty prefix returns every call.
std::vector<std::string> NotebookRecord::Of(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

// Four 32-bit numbers take at most 4 * 11 + 3 = 47 characters, so the buffer cannot cut them.
std::string ZoneText(const oZone& z) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d %d %d %d", z.left, z.top, z.right, z.bottom);
  return buf;
}

TestView::TestView() {
  // A white backing surface of its own, as a window's would be (the pane has no window).
  cairo_surface_destroy(surface());
  platformPort = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 600);
  initWidget(oZone{0, 0, 600, 600, 0, 0});
  // The qualified call erases for real; the override would only log.
  oNativePort::eraseZone(&portZone);
}
int32_t TestView::track(const std::function<void(oPoint*)>& drag,
                        const std::function<int32_t(oPoint*)>& release) {
  oPoint last = pressed;
  // Each p is a copy and last is taken before the callback, so a callback that alters its point
  // changes neither path nor the release point.
  for (oPoint p : path) {
    last = p;
    if (drag) drag(&p);
  }
  return release ? release(&last) : 0;
}

void TestView::clipToZone(const oZone* z) { Log(z ? "clip " + ZoneText(*z) : "clip none"); }
void TestView::eraseZone(const oZone* z) { Log("erase " + ZoneText(*z)); }

void SetUpNotebookTest(NotebookRecord* record, int32_t defaultFontSize) {
  (void)kPrivateFonts;
  // Graphics start once per process; everything after this is redone for each test.
  static bool graphics = [] {
    mInitGraphics();
    return true;
  }();
  (void)graphics;
  gRecord = record;
  ResetObjTables();
  ResetExprHooks();
  ResetErrorNObj();
  ResetTypesetHooks();
  ResetTheoryHooks();
  Metrics.reset();  // after the theory hooks: its typesetting tables replace their handlers
  ResetNotebookHooks();
  oResetEffects();
  oResetAssertionLog();
  TheTheory = nullptr;
  MainTheory = nullptr;
  SetObjDebugMoves(true);
  ResetAlgebraTables();
  InitAlgebraTables();
  ResetKnowledgeEffects();
  InstallKnowledge();
  // Comments are the comment layer's (not linked here): disposing one has nothing to free.
  ExprHooks().DisposeComment = [](Obj**) {};
  mConnectTypesetter();
  InstallStatementDrawingCache();
  InstallNotebookHooks();
  InstallClicking();
  InstallCursors();
  InstallContextMenus();
  InstallDragManipulation();
  // What clicking, dragging and compiling reach in the commands: the outline drag and the
  // question about an undeclared name.
  InstallOutlineCommands();
  TheoryHooks().AskWhatNameIs = AskWhatNameIs;
  // The doubles go in after the installs, which could otherwise replace them.
  oNotebookHooks& h = NotebookHooks();
  // The size is captured by value because the hook outlives this call.
  h.DefaultFont = [defaultFontSize](char, oFontSpec* out) {
    *out = oFontSpec{};
    std::snprintf(out->family, sizeof out->family, "%s", "Times");
    out->size = defaultFontSize;
  };
  h.HighlightZone = [](oPane*, const oZone& z) { Log("hilite " + ZoneText(z)); };
  h.InvertZone = [](oPane*, const oZone& z) { Log("invert " + ZoneText(z)); };
  h.Invalidate = [](oPane*, const oZone* z) { Log(z ? "invalidate " + ZoneText(*z) : "invalidate all"); };
  h.SetPanorama = [](oPane*, int32_t w, int32_t hh, const oPoint* p) {
    char buf[80];
    if (p)
      std::snprintf(buf, sizeof buf, "panorama %d %d at %d %d", w, hh, p->h, p->v);
    else
      std::snprintf(buf, sizeof buf, "panorama %d %d", w, hh);
    Log(buf);
  };
  // The cast is unchecked: a pane shown under these hooks must be a TestView.
  h.VisibleZone = [](oPane* v) { return static_cast<TestView*>(v)->visible; };
  h.ScrollContent = [](oPane*) { return true; };
  h.SizeMainTheory = [](DrawContext& dc, Obj** m) { SizeTree(dc, m, 0); };
}

// The session goes while the hooks still stand. The record pointer is cleared because the record
// may be a local of the test.
void TearDownNotebookTest() {
  Session.reset();
  ResetNotebookHooks();
  ResetTheoryHooks();
  gRecord = nullptr;
}

void NotebookTest::SetUp() {
  SetUpNotebookTest(&rec);
  // Counted after set-up, so what the installs allocate is not reported as a leak.
  live_ = ObjLiveHandleCount();
  zones_ = ObjZoneCount();
}

// The newest working notebook ends first, as nested scopes would; clearing the vector would not
// promise that order.
void NotebookTest::TearDown() {
  while (!working_.empty()) working_.pop_back();
  TearDownNotebookTest();
  for (TestView* v : views_) delete v;
  views_.clear();
  ResetErrorNObj();
  EXPECT_EQ(ObjLiveHandleCount(), live_) << "records left allocated";
  EXPECT_EQ(ObjZoneCount(), zones_) << "laid-out boxes left held";
}

// The fixture keeps ownership of the view. The working scope stays open until tear-down, so a
// second call nests inside the first.
Notebook* NotebookTest::NewActive(TestView** view) {
  auto* nb = new Notebook;
  auto* v = new TestView;
  views_.push_back(v);
  nb->marry(v);
  nb->activate(v);
  working_.push_back(std::make_unique<oWorkingNotebook>(nb, v));
  if (view) *view = v;
  return nb;
}

// Needs a working notebook, since MainTheory is null without one. The expression goes in slot 0.
Obj** NotebookTest::CompiledStatement(const char* text, uint8_t kind) {
  Obj** s = NewTestStatement(kind, 0);
  AppendProp(s, MainTheory);
  SetObj(s, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
  Compile(MainTheory);
  return s;
}

// An empty path gives the whole expression; {1, 0} gives slot 0 of its slot 1.
Obj** NotebookTest::PartAt(Obj** statement, const std::vector<int32_t>& path) {
  Obj** n = SubObj(statement, 0);
  for (int32_t k : path) n = SubObj(n, k);
  return n;
}

Obj** NotebookTest::After(Obj** s) {
  Obj** theory = (*s)->parent;
  // For the last statement, say index 4 of count 5, k is 5 and the result is null.
  const int32_t k = (*s)->index + 1;
  return k < (*theory)->count ? SubObj(theory, k) : nullptr;
}

// Recurses into 'T' statements: an 'A' holding x followed by a case theory with an 'A' holding y
// gives "A x; [A y]". Empty slots and 'V' statements are skipped.
std::string NotebookTest::Outline(Obj** theory) {
  std::string out;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s || (*s)->type == 'V') continue;
    if (!out.empty()) out += "; ";
    if ((*s)->type == 'T') out += "[" + Outline(s) + "]";
    else out += std::string(1, static_cast<char>((*s)->type)) + " " + ShowExpr(SubObj(s, 0));
  }
  return out;
}

void NotebookTest::Relayout() {
  Compile(MainTheory);
  // The highlight comes off before the scroll re-sizes the statements, and returns on the new
  // zones.
  HiliteSel(0);
  ScrollToCurrentSel();
  HiliteSel(1);
}

DrawContext& ShownContext() { return ViewContext(*WorkingNotebook(), WorkingView()); }

// Returns a copy, as the result is left in the shared Metrics, where another call may overwrite
// it.
oZone NotebookTest::Abs(Obj** o) {
  SettWhere(Metrics, o);
  return Metrics.tWhere;
}

void NotebookTest::UseEngineDefaults() {
  // Sets the global, not the preferences: a working notebook opened later brings its own mode.
  AutoSimplifyMode = 1;
  Session.AutoCasingMode = 0;
  TheoryHooks().QueryForNewNames = [] { return false; };
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
}

void TypeKeys(const char* text) {
  // The cast keeps bytes above 0x7F positive: 0xE9 gives 0x0FE9, where a signed char would give
  // 0x0EE9.
  for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
}

CommandContext& Here(int32_t code) {
  static CommandContext ctx;
  // A reference kept from an earlier call sees these new values too.
  ctx = CommandContext{WorkingNotebook(), WorkingView(), CommandCall{code}};
  return ctx;
}

// A whole selection gets no suffix; a run from 1 to 2 ends in "/1-2", or "/1-2x" with the exit
// mark. Needs a working notebook, as the selection is null without one.
std::string FirstSelText() {
  if (!WorkingSel()[0].obj) return "";
  Obj** o = WorkingSel()[0].obj;
  std::string out = IsProp(o) ? "stmt" : ShowExpr(o);
  uint32_t w = WorkingSel()[0].where;
  if (w == kWhole) return out;
  if (w == kWholeParens) return out + "/whole";
  if (w == kCaretBefore) return out + "/before";
  if (w == kCaretAfter) return out + "/after";
  return out + "/" + std::to_string(RunStart(w)) + "-" + std::to_string(RunEnd(w)) +
         ((w & kExitMark) ? "x" : "");
}
