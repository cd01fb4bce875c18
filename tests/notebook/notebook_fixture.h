// Test set-up of the notebook layer on the program's own installs (algebra tables, knowledge,
// the typesetter's connection to the fonts, the notebook's hooks): private fonts (the bundled
// font packages only), a default expression font of Times 12, and views that record what is
// highlighted, inverted, invalidated and scrolled (the view hooks are on the not-built list).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "expr/obj.h"
#include "notebook/command_registry.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "platform/pane.h"

// What the doubles saw, one line per call ("hilite 1 2 3 4", "invert ...", "panorama w h [h v]").
struct NotebookRecord {
  std::vector<std::string> calls;
  std::vector<std::string> Of(const std::string& prefix) const;
  void Clear() { calls.clear(); }
};

// A view: a bare pane with a visible zone of its own.
class TestView : public oPane {
 public:
  TestView();
  void clipToZone(const oZone* z) override;
  void eraseZone(const oZone* z) override;
  // A drag as a hand makes it: drag at each point of path in turn, then release at its last
  // point (or at the press's point when path is empty).
  int32_t track(const std::function<void(oPoint*)>& drag,
                const std::function<int32_t(oPoint*)>& release) override;
  oZone visible{0, 0, 400, 300, 0, 0};
  std::vector<oPoint> path;
  oPoint pressed{};
};

std::string ZoneText(const oZone& z);

// Installs the fonts, the notebook's own hooks and the recording doubles; resets everything.
void SetUpNotebookTest(NotebookRecord* record, int32_t defaultFontSize = 12);
void TearDownNotebookTest();

// Types text through the command path, one key code (0x0F00 + byte) a character.
void TypeKeys(const char* text);
// The first selected entry: "expression/where" ("stmt" for a statement, "" with none).
std::string FirstSelText();
// The context of a command run on the notebook and view the test works on (the working ones),
// with code as its argument. One record, filled anew by each call.
CommandContext& Here(int32_t code = 0);
// The drawing context of the view the test works on (the working notebook's): what its window
// lays out and draws on.
DrawContext& ShownContext();

class NotebookTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A notebook with one view, activated.
  Notebook* NewActive(TestView** view = nullptr);
  // The engine's settings the command tests share: automatic simplification on, no automatic
  // casing, undeclared names taken as they are (no declare dialog) and no transformation rules.
  void UseEngineDefaults();
  bool Logged(const char* text) { return loggedInfo().find(text) != std::string::npos; }
  // A statement of kind holding text, appended to the main theory, which is then compiled.
  static Obj** CompiledStatement(const char* text, uint8_t kind = 'A');
  // The node at the slots of path below a statement's expression.
  static Obj** PartAt(Obj** statement, const std::vector<int32_t>& path);
  // The statement after s in its theory, or null.
  static Obj** After(Obj** s);
  // Every statement of theory after the declarations, "kind infix", nested case theories in
  // brackets, joined by "; ".
  static std::string Outline(Obj** theory);
  // Compiles the main theory and lays the active notebook out again (highlight off and on).
  static void Relayout();
  // The zone an object was laid out at, in the notebook's coordinates, and its vertical middle.
  static oZone Abs(Obj** o);
  static int32_t MidV(Obj** o) { return (Abs(o).top + Abs(o).bottom) / 2; }

  NotebookRecord rec;
  int32_t live_ = 0;
  int32_t zones_ = 0;
  // The notebooks NewActive made, each the one the test works on from then on (as a key or a
  // command fixes its window's notebook); ended in reverse order before the session is reset.
  std::vector<std::unique_ptr<oWorkingNotebook>> working_;
  std::vector<TestView*> views_;
};
