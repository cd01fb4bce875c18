// Pastes of short text, one after another into one long-lived notebook, on the program's own
// start-up (headless): each paste may end, split or template the statements the last ones made,
// and nothing the notebook keeps between pastes (selection, caret, comment being edited, sizes)
// may point at a node a paste disposed. Debug builds poison a disposed handle, so a read through
// one stops the test under the sanitizers.
//
// QUANTORA_PASTE_SEQUENCES=N runs N random sequences instead of the default few hundred, and
// QUANTORA_PASTE_SEED=S starts them from seed S (a longer search than ./test makes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "platform/event_loop.h"
#include "platform/host/host.h"
#include "platform/window.h"
#include "program_boot.h"

namespace {

void ChooseMenu(FileView* view, int32_t menu, int32_t item) {
  oHostEvent e;
  e.kind = oHostEvent::MenuChosen;
  e.window = WindowOf(view)->window->id;
  e.where = {menu, item};
  oHost().postEvent(e);
  RunLoopUntilQuiet();
}

void PutOnClipboard(const std::string& text) {
  oHost().clipboardClear();
  oHost().clipboardPut(kClipTextType, text);
  oHost().clipboardSync(true);
}

// What happens between pastes in one step of a sequence.
enum class Step : uint8_t {
  Paste,         // Paste run as the command, with no loop around it
  MenuPaste,     // Paste chosen from the Edit menu, the window drawn after it
  Undo,          // Edit > Undo
  SelectEvery,   // Select > Every Statement
};

struct Action {
  Step step;
  std::string text;
};

// The kinds of the main theory's statements, in order: what a paste refused must leave as it
// was, and where only statements may stand.
std::string Shape(Notebook* nb) {
  std::string shape;
  Obj** main = nb->mainTheory;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i) {
    Obj** s = SubObj(main, i);
    shape += s ? static_cast<char>((*s)->type) : '0';
  }
  return shape;
}

// Performs one action; false when it was a paste the program refused (an error raised).
bool Perform(FileView* view, const Action& a) {
  switch (a.step) {
    case Step::Paste: {
      PutOnClipboard(a.text);
      const int16_t err = oCatchError([&] {
        CommandContext ctx;
        ctx.notebook = view->notebook;
        ctx.view = view;
        RunCommand("Paste", ctx);
      });
      oDropError();
      return err == 0;
    }
    case Step::MenuPaste:
      PutOnClipboard(a.text);
      ChooseMenu(view, 130, 7);
      break;
    case Step::Undo:
      ChooseMenu(view, 130, 1);
      break;
    case Step::SelectEvery:
      ChooseMenu(view, 136, 7);
      break;
  }
  return true;
}

std::string Shown(const Action& a) {
  static const char* names[] = {"paste", "menu-paste", "undo", "select-every"};
  std::string s = names[static_cast<int>(a.step)];
  if (a.step == Step::Paste || a.step == Step::MenuPaste) {
    s += " \"";
    for (char c : a.text) s += c == '\n' ? std::string("\\n") : std::string(1, c);
    s += "\"";
  }
  return s;
}

// Runs the actions in a fresh notebook, which is closed after them. After each, the main
// theory holds statements only, and a paste that was refused left it as it was.
void RunSequence(const std::vector<Action>& actions) {
  BootProgramHeadless("qpaste");
  FileView* view = nullptr;
  oCatchError([&] { view = DoNewNotebook(); });
  oDropError();
  ASSERT_NE(view, nullptr);
  RunLoopUntilQuiet();
  std::string trail;
  for (const Action& a : actions) {
    trail += " [" + Shown(a) + "]";
    const std::string before = Shape(view->notebook);
    const bool done = Perform(view, a);
    const std::string after = Shape(view->notebook);
    for (char kind : after) {
      EXPECT_TRUE(kind >= 'A' && kind <= 'Z') << after << " after" << trail;
    }
    if (!done) {
      EXPECT_EQ(after, before) << "refused" << trail;
    }
  }
  oCatchError([&] { view->close(); });
  oDropError();
  RunLoopUntilQuiet();
}

// Actions written short: p:TEXT a paste, m:TEXT one from the menu (N a line end in TEXT),
// u Undo, s Select Every Statement, separated by |.
std::vector<Action> Parse(const std::string& written) {
  std::vector<Action> actions;
  for (size_t at = 0; at < written.size();) {
    size_t end = written.find('|', at);
    if (end == std::string::npos) end = written.size();
    const std::string part = written.substr(at, end - at);
    at = end + 1;
    Action a{part[0] == 'p' ? Step::Paste : part[0] == 'm' ? Step::MenuPaste : part[0] == 'u' ? Step::Undo
                                                                                            : Step::SelectEvery,
             ""};
    for (size_t i = 2; i < part.size(); ++i) a.text += part[i] == 'N' ? '\n' : part[i];
    actions.push_back(std::move(a));
  }
  return actions;
}

// Sequences that once left a statement replaced by a part, or a journal that no longer agreed
// with the notebook.
TEST(PasteSequences, KnownSequences) {
  const char* const sequences[] = {
      // A case theory selected before an equation: the key typed into the new statement after
      // the equation replaced the case, and Undo of the refused paste (the lone ~) then put
      // the case back into a place that was gone and read its disposed copy.
      "p:^~T|s|p:(|u|p:-~",
      "p:^~T|s|p:(|u|p:x",
      // A refused paste taken back whose notebook then failed to compile (a name to declare)
      // kept its journal, played but not turned: Undo and Undo again played it twice the same
      // way and left a disposed statement in the notebook.
      "p:-|p:~|p:T|s|m:0|m:~|p:(~|u|u|s",
      // A name too long typed inside the parentheses around a declared name: the re-sizing
      // before the refusal dropped the parentheses (as sizing a declaration does) while it
      // held them among the nodes from the name up, and read them after.
      "p:~V?v0 (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|u|p:x",
  };
  for (const char* written : sequences) {
    SCOPED_TRACE(written);
    RunSequence(Parse(written));
  }
}

std::vector<Action> RandomSequence(std::mt19937& random) {
  static const char* const pieces[] = {"0", "x", "+", "~", "\n", " ", "T", "(", "-", "^", "/"};
  std::vector<Action> actions;
  const int32_t steps = 1 + static_cast<int32_t>(random() % 12);
  for (int32_t i = 0; i < steps; ++i) {
    const uint32_t r = random() % 16;
    Action a{r < 8 ? Step::Paste : r < 13 ? Step::MenuPaste : r < 15 ? Step::Undo : Step::SelectEvery, ""};
    if (a.step == Step::Paste || a.step == Step::MenuPaste) {
      const int32_t n = 1 + static_cast<int32_t>(random() % 8);
      for (int32_t k = 0; k < n; ++k) a.text += pieces[random() % (sizeof pieces / sizeof *pieces)];
    }
    actions.push_back(std::move(a));
  }
  return actions;
}

TEST(PasteSequences, RandomSequences) {
  const char* count = std::getenv("QUANTORA_PASTE_SEQUENCES");
  const char* seed = std::getenv("QUANTORA_PASTE_SEED");
  const int32_t sequences = count ? std::atoi(count) : 40;
  std::mt19937 random(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 20261218u);
  for (int32_t n = 0; n < sequences && !HasFailure(); ++n) {
    const std::vector<Action> actions = RandomSequence(random);
    if (count) {
      // A crash under the sanitizers ends the process: the sequence is shown before it runs.
      std::fprintf(stderr, "sequence %d:", n);
      for (const Action& a : actions) std::fprintf(stderr, " [%s]", Shown(a).c_str());
      std::fprintf(stderr, "\n");
    }
    RunSequence(actions);
  }
}

}  // namespace
