// Templates in the text of a comment, built through the editor's command dispatcher from their
// building codes: what each code puts in and which placeholder it selects, typing into slots,
// raising and lowering, Backspace at a slot's start, the new-field command in expandable
// templates, and the codes that build nothing.
#include <memory>
#include <string>

#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/resources.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/emacros.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "expr/variables.h"
#include "formats/expr_encoding.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "editor/esize.h"
#include "core/output_streams.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_import.h"
#include "notebook/comment_templates.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "../editor/editor_render.h"
#include "platform/busy.h"
#include "platform/pixmap.h"
#include "platform/host/headless/headless_host.h"

namespace {

// The template tests read trees without marking Symbol-family words.
std::string Tree(eExpr* e) { return Render(e, false); }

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
  eExpr* Text() { return CommentOf(EditedComment())->text->get(0); }
  std::string Shown() { return Tree(Text()); }
  void SelectOnly(std::initializer_list<esel> entries) {
    eTheSelection[0].node = nullptr;
    for (esel e : entries) eSelectSel(&e);
  }
  std::string Sel() {
    std::string out;
    for (esel* e = eTheSelection; e->node; e++)
      out += Tree(e->node) + "@" + std::to_string(e->from) + "-" + std::to_string(e->to) + " ";
    return out;
  }
  // The first template of the text.
  eTemplate* T() {
    for (int32_t i = 0; i < Text()->count; i++)
      if (Text()->get(i)->isTemplate()) return static_cast<eTemplate*>(Text()->get(i));
    return nullptr;
  }
};

TEST_F(CommentTemplates, CodesBuildTheirTemplateAndSelectThePlaceholder) {
  const struct {
    int32_t code;
    const char* shown;
    const char* selected;
  } cases[] = {
      {0x4800, "a|2003[?|_|d|?//]", "?@0-1 "},
      {0x4011, "a|9201[?]", "?@0-1 "},
      {0x4012, "a|9021[?]", "?@0-1 "},
      {0x4007, "a|1771[?]", "?@0-1 "},
      {0x4106, "a|4061[?]", "?@0-1 "},
      {0x4201, "a|5003[?/?/?]", "?@0-1 "},
      {0x4202, "a|5003[?//?]", "?@0-1 "},
      {0x4204, "a|6023[?/?/?]", "?@0-1 "},
      {0x4207, "a|5078[/?///?///]", "?@0-1 "},
      {0x4302, "a|22[?/?]", "?@0-1 "},
      {0x4304, "a|32[?/]", "?@0-1 "},
      {0x4305, "a|84[?/?/?/?]", "?@0-1 "},
      {0x4403, "a|7101[?]", "?@0-1 "},
      {0x4513, "a|3013[?/?/?]", "?@0-1 "},
      {0x4610, "a|2103[?/?/?]", "?@0-1 "},
      {0x472B, "a|?|_|+|_|?", "?@0-1 "},
      {0x4801, "a|1201[{?;?|_|<|_|0/?;?|_|\xB3|_|0}]", "?@0-1 "},
      {0x480A, "a|50E4[?/\xE5/n|_|=|_|1/\xA5]", "?@0-1 "},
      {0x5012, "a|?", "?@0-1 "},
      {0x5311, "a|<|>", ""},
      {0x5330, "ae", ""},
      {0x5541, "a|A", ""},
  };
  for (const auto& c : cases) {
    ZeroComment();
    DoNewComment(nullptr, 1, 'c');
    Type("a");
    tUserCommand(c.code);
    EXPECT_EQ(Shown(), c.shown) << std::hex << c.code;
    if (*c.selected) {
      EXPECT_EQ(Sel(), c.selected) << std::hex << c.code;
    }
  }
}

TEST_F(CommentTemplates, CodesWithoutAnEntryOrADeclarationChangeNothing) {
  Type("a");
  tUserCommand(0x4213);
  tUserCommand(0x4403 + 1);
  EXPECT_EQ(Shown(), "a");
  // A declaration that does not exist gives an empty word.
  tUserCommand(0x5600 + 200);
  EXPECT_EQ(Shown(), "a|");
  // A declared function brings parentheses around a placeholder.
  Declare("f", 5, nb->mainTheory);
  tUserCommand(0x5600);
  EXPECT_EQ(Shown(), "a||f|1111[?]");
}

TEST_F(CommentTemplates, LimitsAreMadeFromAnExpression) {
  InstallCommentImport();
  Type("a");
  eUserCommand(0x480E, 0);
  ASSERT_NE(T(), nullptr);
  // Operand, operator word, lower script: the placeholders of a limit with its arrow.
  EXPECT_EQ(Tree(T()), "50E4[?/lim/?|_|\xAE|_|?/]");
}

TEST_F(CommentTemplates, SelectionGoesIntoTheFirstSlot) {
  // "3", Shift-Left, the slashed fraction key, "4".
  Type("3");
  SelectOnly({{Text(), 0, 1, 0, 0}});
  tUserCommand(0x4302);
  Type("4");
  EXPECT_EQ(Shown(), "22[3/4]");
  // The tree-node key takes back the number before the caret whole, or the word, or nothing.
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"3.14", "3002[3|.|14/?]"}, {"sin", "3002[sin/?]"}, {"x ", "x|_|3002[?/?]"}};
  for (const auto& c : cases) {
    ZeroComment();
    DoNewComment(nullptr, 1, 'c');
    Type(c.typed);
    tUserCommand(0xC502);
    EXPECT_EQ(Shown(), c.shown) << c.typed;
  }
}

TEST_F(CommentTemplates, RaisingAndLoweringTensorIndices) {
  Type("a");
  tUserCommand(0x4204);
  eTemplate* t = T();
  // Index 2 raised: variant 2 becomes 6.
  SelectOnly({{t->get(2), 0, 1, 0, 0}});
  tUserCommand(0x6620);
  EXPECT_EQ(T()->variant, 6);
  tUserCommand(0x6621);
  EXPECT_EQ(T()->variant, 2);
  // The base passes the request to the tensor's parent, which has none to give it to: a beep.
  SelectOnly({{T()->get(0), 0, 1, 0, 0}});
  const int32_t before = beeps;
  tUserCommand(0x6620);
  EXPECT_EQ(beeps, before + 1);
  EXPECT_EQ(T()->variant, 2);
}

TEST_F(CommentTemplates, NewFieldsInATensorAndItsLimit) {
  Type("a");
  tUserCommand(0x4204);
  SelectOnly({{T()->get(2)->get(0), 0, 1, 0, 0}});
  Type("pq");
  SelectOnly({{T()->get(2)->get(0), 1, 1, 0, 0}});
  tUserCommand(0x6604);
  EXPECT_EQ(Shown(), "a|6024[?/?/p/q]");
  EXPECT_EQ(Sel(), "q@0-1 ");
  // Up to 15 slots; the index of slot 8 cannot be raised (the code keeps eight bits).
  while (T()->count < 15) {
    SelectOnly({{T()->get(T()->count - 1), 0, 0, 0, 0}});
    tUserCommand(0x6604);
  }
  const int32_t before = beeps;
  SelectOnly({{T()->get(14), 0, 0, 0, 0}});
  tUserCommand(0x6604);
  EXPECT_EQ(T()->count, 15);
  SelectOnly({{T()->get(8), 0, 0, 0, 0}});
  tUserCommand(0x6620);
  EXPECT_EQ(beeps, before + 2);
  int32_t code = 0;
  T()->getTCode(&code);
  EXPECT_EQ(code, 0x602F);
}

TEST_F(CommentTemplates, BackspaceJoinsSlotsAndDissolvesTheLastTwo) {
  Type("a");
  tUserCommand(0x4204);
  SelectOnly({{T()->get(1)->get(0), 0, 1, 0, 0}});
  Type("u");
  SelectOnly({{T()->get(2)->get(0), 0, 1, 0, 0}});
  Type("v");
  // At the start of index 2 it joins index 1.
  SelectOnly({{T()->get(2), 0, 0, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a|6022[?/uv]");
  // At the start of index 1 of two slots the tensor dissolves, the caret between the parts.
  SelectOnly({{T()->get(1), 0, 0, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a|?|uv");
  EXPECT_EQ(Sel(), "a|?|uv@2-2 ");
}

TEST_F(CommentTemplates, FunctionNamesListHoldsTwentyEightNames) {
  const int32_t before = eFuncsDataN;
  InitFuncsData();
  EXPECT_EQ(eFuncsDataN, before + 28);
  FreeFuncs();
}

// The macro list: records made by NewMacro are found only once added; a macro code inserts a copy
// of the first expression bound to it and, with none bound, the placeholder.
TEST_F(CommentTemplates, MacroCodesInsertTheBoundExpressionElseAPlaceholder) {
  tsts any;
  ZeroTypeStyle(&any);
  eMacro* first = NewMacro(0x5012, eNewStr1(eNewWord("m", 0, &any, 0)), 3);
  EXPECT_EQ(FindMacro(0x5012), nullptr);
  EXPECT_EQ(first->flag, 3);
  EXPECT_EQ(first->drawn, 0);
  ASSERT_NE(first->icon, nullptr);
  EXPECT_EQ(first->icon->portZone.right - first->icon->portZone.left, 44);
  eMacro* old = OLDNewMacro(0x5013, eNewStr1(eNewWord("o", 0, &any, 0)));
  EXPECT_EQ(old->flag, 1);
  EXPECT_EQ(old->icon->portZone.bottom - old->icon->portZone.top, 16);
  eMacro* second = NewMacro(0x5012, eNewStr1(eNewWord("n", 0, &any, 0)), 0);
  AddMacro(first);
  AddMacro(old);
  AddMacro(second);
  EXPECT_EQ(FindMacro(0x5012), first);
  EXPECT_EQ(FindMacroPixMap(0x5013), old->icon);
  EXPECT_EQ(FindMacroPixMap(0x5014), nullptr);
  EXPECT_EQ(IndexMacro(2), second);
  EXPECT_EQ(IndexMacro(3), nullptr);
  EXPECT_EQ(IndexMacro(-1), nullptr);
  EXPECT_EQ(GetMacroCmd(1), 0x5013);
  EXPECT_EQ(GetMacroCmd(3), 0);
  SetMacroList(1);
  EXPECT_EQ(Macros().TheMacro, old);

  Type("a");
  tUserCommand(0x5012);
  EXPECT_EQ(Shown(), "am");
  // A copy went in: the macro keeps its own expression.
  EXPECT_EQ(Tree(first->expression), "m");
  tUserCommand(0x5014);
  EXPECT_EQ(Shown(), "am|?");
  DisposeMacros();
  EXPECT_EQ(Macros().TheMacros, nullptr);
  EXPECT_EQ(Macros().TheMacro, nullptr);
  ZeroComment();
  DoNewComment(nullptr, 1, 'c');
  Type("a");
  tUserCommand(0x5012);
  EXPECT_EQ(Shown(), "a|?");
}

TEST_F(CommentTemplates, MagicAlignment) {
  Type("a");
  tUserCommand(0x4301);
  SelectOnly({{Text(), Text()->count, Text()->count, 0, 0}});
  tUserCommand(0x4301);
  eString* text = static_cast<eString*>(Text());
  // Two fractions: the numerators share one ring, the denominators another.
  SelectOnly({{text, 1, 3, 0, 0}});
  DoMagicAlign(1);
  auto* n0 = static_cast<eString*>(Text()->get(1)->get(0));
  auto* d0 = static_cast<eString*>(Text()->get(1)->get(1));
  EXPECT_EQ(n0->coNext, Text()->get(2)->get(0));
  EXPECT_EQ(d0->coNext, Text()->get(2)->get(1));
  SelectOnly({{Text(), 1, 3, 0, 0}});
  DoMagicAlign(0);
  EXPECT_EQ(static_cast<eString*>(Text()->get(1)->get(0))->coNext, Text()->get(1)->get(0));
  // Matrices of different row counts join nothing.
  ZeroComment();
  DoNewComment(nullptr, 1, 'c');
  Type("a");
  eRegisterBuildFamily(0x52, [](int32_t code) -> eExpr* { return eNewFilledMatrix((code >> 4) & 15, code & 15); });
  tUserCommand(0x5222);
  SelectOnly({{Text(), Text()->count, Text()->count, 0, 0}});
  tUserCommand(0x5232);
  SelectOnly({{Text(), 1, 3, 0, 0}});
  EXPECT_EQ(oCatchError([] { DoMagicAlign(1); }), kErrNothingAligned);
}

TEST_F(CommentTemplates, AJoinWithItsOwnContainerIsUndoneWithABeep) {
  Type("a");
  tUserCommand(0x4301);
  // A second fraction inside the first one's numerator.
  tUserCommand(0x4301);
  eTemplate* outer = T();
  eExpr* inner = outer->get(0)->get(0);
  ASSERT_TRUE(inner->isTemplate());
  const int32_t before = beeps;
  MagicAlignComposite(outer, inner);
  EXPECT_EQ(beeps, before + 1);
  auto* innerNum = static_cast<eString*>(inner->get(0));
  EXPECT_EQ(innerNum->coNext, innerNum);
}
// Collects what is written.
class TextStream : public oOStream {
 public:
  std::string text;
  void putText(const char* t, int32_t n) override {
    text.append(t, static_cast<size_t>(n));
    addToCount(n);
  }
};

std::string Encode(eExpr* root) {
  TextStream out;
  WriteEncoding(&out, root, "\n", oColor{255, 255, 255, 255}, 1, 0, 0, 0);
  return out.text;
}

// Reads text, lays it out and draws it, and writes it again.
std::string ReadDrawWrite(const std::string& text, oGraphPort* port) {
  eExpr* tree = EncodingToTree(text.data(), static_cast<int32_t>(text.size()));
  if (!tree) return "unread";
  RetroSizeExpr(Metrics, tree, port);
  DrawExpr(Metrics, tree, port, 0, 0, 0, 0, 10, 10);
  const std::string again = Encode(tree);
  delete tree;
  return again;
}

TEST_F(CommentTemplates, EveryKindReadsDrawsAndWritesAgainTheSame) {
  InstallEncodingHooks();
  InstallEncodingMatrices();
  const int32_t codes[] = {0x012,  0x022,  0x052,  0x062,  0x072,  0x032,  0x042,  0x084,  0x1111,
                           0x1AA1, 0x1001, 0x1331, 0x1441, 0x1551, 0x1661, 0x1881, 0x1991, 0x1FF1,
                           0x9201, 0x9021, 0x2003, 0x2013, 0x2083, 0x2103, 0x2283, 0x2403, 0x2803,
                           0x2F73, 0x3012, 0x3013, 0x3A15, 0x3FF9, 0x4011, 0x4021, 0x4031, 0x4041,
                           0x4051, 0x4061, 0x4071, 0x4081, 0x4091, 0x40A1, 0x40B1, 0x41B1, 0x4261,
                           0x4331, 0x5003, 0x5001, 0x5078, 0x50E4, 0x6023, 0x6063, 0x60F5, 0x7101,
                           0x71F1, 0x7C01, 0x7041};
  tsts any;
  ZeroTypeStyle(&any);
  eSimpString* text = eNewString(static_cast<int32_t>(std::size(codes)));
  int32_t k = 0;
  for (int32_t code : codes) {
    eTemplate* t = eNewTemplate(code);
    ASSERT_NE(t, nullptr) << std::hex << code;
    for (int32_t i = 0; i < t->count; i++) t->set(i, eNewStr1(eNewWord(i % 2 ? "y" : "x", 0, &any, 0)));
    text->set(k++, t);
  }
  std::string first;
  ASSERT_EQ(oCatchError([&] { first = Encode(text); }), 0);
  delete text;
  oGraphPort* port = view;
  std::string again;
  ASSERT_EQ(oCatchError([&] { again = ReadDrawWrite(first, port); }), 0) << first;
  EXPECT_EQ(again, first);
  // Script templates whose variant promises slots the encoding does not hold: 0x5013 (left
  // scripts, three slots) and 0x5072 (operand form with limits, two slots).
  eSimpString* scripts = eNewString(2);
  for (int32_t i = 0; i < 2; i++) {
    eTemplate* t = eNewTemplate(i ? 0x5072 : 0x5013);
    for (int32_t j = 0; j < t->count; j++) t->set(j, eNewStr1(eNewWord("z", 0, &any, 0)));
    scripts->set(i, t);
  }
  const std::string absent = Encode(scripts);
  delete scripts;
  ASSERT_NE(absent.find("<c% 3^"), std::string::npos) << absent;
  ASSERT_NE(absent.find("z^z^z}<c%!R^z^z}"), std::string::npos) << absent;
  std::string read;
  ASSERT_EQ(oCatchError([&] { read = ReadDrawWrite(absent, port); }), 0) << absent;
  EXPECT_EQ(read, absent);

}

}  // namespace
