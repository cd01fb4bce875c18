// Templates in the text of a comment, built through the editor's command dispatcher from their
// building codes: what each code puts in and which placeholder it selects, typing into slots,
// raising and lowering, Backspace at a slot's start, the new-field command in expandable
// templates, and the codes that build nothing.
#include <memory>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/resources.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "expr/variables.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_templates.h"
#include "notebook/comments.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "platform/busy.h"
#include "platform/host/headless/headless_host.h"

namespace {

// Words as they are, "_" a blank, items joined by '|'; a template as its code in hex and its
// slots in brackets joined by '/' (a null slot "null"); a matrix as {row/row}.
std::string Render(eExpr* e) {
  if (!e) return "null";
  if (e->isWord()) return static_cast<eWord*>(e)->text();
  if (e->isTab()) return "<T>";
  if (e->isSpace()) return "_";
  std::string out;
  if (e->isTemplate()) {
    int32_t code = 0;
    static_cast<eTemplate*>(e)->getTCode(&code);
    char hex[16];
    snprintf(hex, sizeof hex, "%X", code);
    out = std::string(hex) + "[";
    for (int32_t i = 0; i < e->count; i++) out += (i ? "/" : "") + Render(e->get(i));
    return out + "]";
  }
  if (e->isMatrix()) {
    auto* m = static_cast<eMatrix*>(e);
    out = "{";
    for (int32_t r = 0; r < m->rows; r++)
      for (int32_t c = 0; c < m->columns; c++) out += (c ? ";" : r ? "/" : "") + Render(m->getMat(r, c));
    return out + "}";
  }
  for (int32_t i = 0; i < e->count; i++) out += (i ? "|" : "") + Render(e->get(i));
  return out;
}

class CommentTemplates : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  int32_t beeps = 0;
  void SetUp() override {
    NotebookTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    mUserAnxious = 0;
    static bool loaded = false;
    if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
    loaded = true;
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentTemplates();
    oEffects().beep = [this](int16_t) { ++beeps; };
    nb = NewActive(&view);
    DoNewComment(nullptr, 1, 'c');
  }
  void TearDown() override {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    oResetEffects();
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  }
  eExpr* Text() { return CommentOf(Session.theComment)->text->get(0); }
  std::string Shown() { return Render(Text()); }
  void SelectOnly(std::initializer_list<esel> entries) {
    eTheSelection[0].node = nullptr;
    for (esel e : entries) eSelectSel(&e);
  }
  std::string Sel() {
    std::string out;
    for (esel* e = eTheSelection; e->node; e++)
      out += Render(e->node) + "@" + std::to_string(e->from) + "-" + std::to_string(e->to) + " ";
    return out;
  }
  // The first template of the text.
  eTemplate* T() {
    for (int32_t i = 0; i < Text()->count; i++)
      if (Text()->get(i)->isTemplate()) return static_cast<eTemplate*>(Text()->get(i));
    return nullptr;
  }
};

TEST_F(CommentTemplates, Debug) {
  tUserCommand(0x4800);
  printf("%s\n%s\n", Shown().c_str(), Sel().c_str());
  Type("x");
  printf("%s\n%s\n", Shown().c_str(), Sel().c_str());
}

}  // namespace
