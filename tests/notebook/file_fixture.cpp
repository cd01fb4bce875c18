/*
 * Drives the notebook reader and writer over memory streams, so a test can compare text in, text
 * out and the tree built between them. The command dispatch, record readers and key hooks are
 * shared by the whole process, so SetUp installs them for each test and TearDown resets them
 * before the base class finishes. Read reports a raised error as its return value, while alerts
 * collect in a list beside it. Written text gets '\n' line ends before it is compared.
 */
#include "file_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/output_streams.h"
#include "core/resources.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/file_records.h"
#include "notebook/infix_text.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "commands/matrix_commands.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "platform/menu_model.h"

void LoadProgramResources() {
  // The static's initializer runs on the first call only; later calls find the resources already
  // loaded.
  static bool loaded = [] {
    oAppResources().Clear();
    for (const auto& e : std::filesystem::directory_iterator(QUANTORA_SOURCE_DIR "/resources")) {
      if (e.path().extension() != ".rsrc") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      oAppResources().LoadText(ss.str(), e.path().filename().string());
    }
    // The menus are built from the loaded resources, so this has to follow the loop.
    oAppMenus().Load(oAppResources());
    return true;
  }();
  (void)loaded;
}

namespace {

// The writer's text with its line ends as a file has them.
std::string Text(std::string s) {
  for (char& c : s)
    if (c == '\r') c = '\n';
  return s;
}

}  // namespace

void FileTest::SetUp() {
  NotebookTest::SetUp();
  LoadProgramResources();
  InstallCommandDispatch();
  InstallTextWriters();
  ResetRecordReaders();
  InstallRecordReaders();
  nb = NewActive();
  TheoryHooks().QueryForNewNames = [] { return false; };
  InstallMatrixCommands();
  // Records the code and answers 1, so reading goes on without a user and tests can check which
  // alerts came.
  oEffects().alert = [this](int16_t, int16_t code, const char*) {
    alerts.push_back(code);
    return int16_t{1};
  };
  mOptionModifier = 0;
}

void FileTest::TearDown() {
  mOptionModifier = 0;
  TextMsg.Reset();
  KeyMsg.Reset();
  ResetKeyEditHooks();
  ResetRecordReaders();
  ResetCommandRegistry();
  RetroGradePrecedence(0);
  NotebookTest::TearDown();
}

int16_t FileTest::Read(const std::string& text, bool selectMain) {
  NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  if (selectMain) {
    ZeroTheSel();
    Select(MainTheory, kWhole);
  }
  // Statements read before the error stay in the notebook, so a test can still inspect them with
  // Tree.
  return oCatchError([&] { ReadInObj(in); });
}

std::string FileTest::WriteTheory() {
  NotebookWriter out;
  // These settings are fixed here because round trips compare the text exactly; a different break
  // column would move the line continuations.
  out.conclusionSteps = 1;
  out.displayedDigits = 0;
  out.lineBreakAt = 45;
  out.graphCaches = savingGraphCaches;
  PutObj(out, MainTheory, 0);
  return Text(out.TakeText());
}

std::string FileTest::WriteFile(oScrollPane* view) {
  NotebookWriter out;
  WriteOutFile(out, view, nb);
  return Text(out.TakeText());
}

std::string FileTest::Tree(Obj** theory) {
  if (theory == nullptr) theory = MainTheory;
  std::string out;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!out.empty()) out += "; ";
    out += static_cast<char>((*s)->type);
    out += std::to_string((*s)->level);
    if ((*s)->flags & kFlagCollapsed) out += "c";
    if ((*s)->flags & kFlagLocked) out += "l";
    if (IsTheory(s)) {
      // A theory holding b at level 0 shows as "T0 {A0 (b)}".
      out += " {" + Tree(s) + "}";
      continue;
    }
    for (int32_t k = FirstSubObj(s); k < (*s)->count; ++k) {
      // A field typed in its parentheses keeps them as a node: shown as the parentheses.
      Obj** e = SubObj(s, k);
      // Only the outermost pair is put back by hand; a null field goes to ShowExpr as it is.
      std::string shown = e && (*e)->type == '(' && (*e)->count > 0 ? "(" + ShowExpr(SubObj(e, 0)) + ")" : ShowExpr(e);
      out += (k ? " : " : " ") + shown;
    }
  }
  return out;
}

void FileTest::ExpectRoundTrip(const std::string& text) {
  // A failed ASSERT leaves only this helper: the comparison is skipped, but the calling test runs
  // on.
  ASSERT_EQ(Read(text), 0) << text << loggedInfo();
  EXPECT_EQ(WriteTheory(), text);
}

// The text of a step list as the derivation writer puts it: one step, then the end.
std::string StepsText() {
  oOMemoryStream* out = oNewOMemoryStream(64);
  for (int32_t w : {1, 1, 1, 0, 0, 7, 0}) out->putInt(w);
  out->putString("}\n");
  for (int32_t w : {-2, 0, -1}) out->putInt(w);
  char* text = nullptr;
  int32_t n = 0;
  out->finish(text, n);
  // Copied by length before the buffer is released, so no terminator is needed.
  std::string s(text, static_cast<size_t>(n));
  _oDisposeMem(text);
  for (char& c : s)
    if (c == '\r') c = '\n';
  return s;
}
