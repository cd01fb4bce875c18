// Font, size, style and colour commands of comment text: the font, size and style dialog, the
// style and colour menus for the edited comment, background colours, and the same editor
// commands over the whole text of selected comment statements.
#include "commands/comment_style_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/messages.h"
#include "editor/efont.h"
#include "editor/editing.h"
#include "editor/estring.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/dialog_items.h"
#include "platform/list_box.h"
#include "platform/platform_services.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"

namespace {

constexpr int16_t kErrNoCommentSelected = 13331;
constexpr int16_t kColourPrompt = 308;
constexpr int16_t kFSSLegend = 110;

std::string& LegendBuf() {
  static std::string legend;
  return legend;
}

uint8_t PopupValue(uint8_t v, uint8_t last) { return v <= last ? v : 0; }

}  // namespace

// ---- the font, size and style dialog ---------------------------------------------------------

void SetupFSS() {
  oSetDText(3, LegendBuf().c_str());
  oSelectDText(10, 0, 32767);
}

int32_t FSSDialog(uint8_t relative, const char* legend) {
  LegendBuf() = legend ? legend : "";
  tsts& style = SelectedTypeStyle();
  FSSAnswers a{};
  const bool anyFamily = style.family[0] == '*' || style.family[0] == '?';
  if (!anyFamily) std::snprintf(a.family, sizeof a.family, "%s", style.family);
  a.familyRow = -1;
  a.keepFamilies = anyFamily ? 1 : 0;
  const int32_t shownSize = style.size;
  if (shownSize >= 0) {
    a.sizeMode = 0;
    std::snprintf(a.size, sizeof a.size, "%d", static_cast<int>(shownSize));
  } else {
    const int32_t k = shownSize == kSizeMixed ? 0 : shownSize + 1000;
    a.sizeMode = k < 0 ? 2 : 1;
    std::snprintf(a.size, sizeof a.size, "%d", static_cast<int>(k < 0 ? -k : k));
  }
  a.squeeze = PopupValue(FurtherOf(style.attributes), 3);
  a.bold = PopupValue(style.bold, 5);
  a.italic = PopupValue(SlantOf(style.attributes), 5);
  a.underline = PopupValue(style.underline, 5);
  for (;;) {
    const int32_t status = RunNotebookDialog(808, &a);
    if (status == 0) return 0;
    if (status == 1) break;
    // More Styles: confirmed, its switches are kept; either way the main dialog comes back.
    FSSAuxAnswers more{};
    more.outline = PopupValue(style.outline, 5);
    more.shadow = PopupValue(style.shadow, 5);
    more.condensed = PopupValue(style.condense, 5);
    more.extended = PopupValue(style.extend, 5);
    if (RunNotebookDialog(809, &more) != 0) {
      style.outline = static_cast<uint8_t>(more.outline);
      style.shadow = static_cast<uint8_t>(more.shadow);
      style.condense = static_cast<uint8_t>(more.condensed);
      style.extend = static_cast<uint8_t>(more.extended);
    }
  }
  char family[256] = "*";
  if (!a.keepFamilies && a.familyRow >= 0) oGetFamily(a.familyRow, family);
  SetTypeStyleFamily(&style, family);
  bool clamped = false;
  style.size = FSSDialogSize(a.sizeMode, oParseDNum(a.size), relative, shownSize, &clamped);
  if (clamped) oBeep(1);
  const uint8_t slant = static_cast<uint8_t>(a.italic & 0x0F);
  style.attributes = static_cast<tsf>((style.attributes & 0x80) | slant | ((a.squeeze & 7) << 4));
  style.italic = slant != 0 ? 1 : 0;
  style.bold = static_cast<uint8_t>(a.bold);
  style.underline = static_cast<uint8_t>(a.underline);
  RemoveAbstractStyle() = 0;
  return 33;
}

int32_t FSSPrep() {
  tsts& style = SelectedTypeStyle();
  eSelectionStyle(&style);
  const int32_t result = FSSDialog(1, GetOneString(kFSSLegend, kProgramMessages));
  if (TheExprContext) TheExprContext->defaultStyle = style;
  return result;
}

// ---- styles and colours of the edited comment ------------------------------------------------

// The selected text of the edited comment takes the style or colour; with no comment edited,
// every comment among the statements selected whole takes it on all of its text.
static void EditorCommand(CommandContext& ctx, int32_t code) {
  if (!ctx.notebook) return;
  Notebook& nb = ctx.nb();
  if (nb.editedComment) {
    if (eHooks().userCommand) eHooks().userCommand(code, 1);
    return;
  }
  if (nb.sel[0].obj) SetWholeCommentText(nb, ctx.view, code);
}

void SetComStyle(CommandContext& ctx) { EditorCommand(ctx, kCodesCommentStyle + (ctx.code() & 0xFF)); }

static int32_t ColourCode(int32_t r, int32_t g, int32_t b) {
  const oColor c = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
  uint8_t byte = 0;
  ColorToByte(&byte, &c);
  return kCodesCommentColour + byte;
}

void SetComColor(CommandContext& ctx) {
  const CommandCall& c = ctx.call;
  EditorCommand(ctx, ColourCode(c.a, c.b, c.c));
}

// The picker starts from the colour the selected text is drawn in.
static bool PickFromSelection(oColor* c) {
  ByteToColor(GetSelColor(eTheSelection), c);
  return oColorWheelDialog(GetOneString(kColourPrompt, kProgramMessages), c);
}

void SetOtherComColor(CommandContext& ctx) {
  if (!ctx.notebook || !ctx.nb().editedComment || !eTheSelection || !eTheSelection[0].node) return;
  oColor c;
  if (!PickFromSelection(&c)) return;
  EditorCommand(ctx, ColourCode(c.red, c.green, c.blue));
}

static void ColourBackground(Notebook& nb, int32_t r, int32_t g, int32_t b) {
  Obj** target = nb.sel[0].obj;
  if (!target) target = nb.editedComment;
  if (!target || (*target)->type != oKind::Comment) return;
  const oColor c = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
  CommentOf(target)->background = static_cast<int32_t>(oPackColor(&c, kConfPacked));
  DeSizeComment(target);
  DeSizeNDraw(target);
  ChangeNotebook(nb);
}

void SetComBGColor(CommandContext& ctx) {
  const CommandCall& c = ctx.call;
  if (ctx.notebook) ColourBackground(ctx.nb(), c.a, c.b, c.c);
}

void SetOtherComBGColor(CommandContext& ctx) {
  if (!ctx.notebook || !ctx.nb().editedComment || !eTheSelection) return;
  oColor c;
  if (!PickFromSelection(&c)) return;
  ColourBackground(ctx.nb(), c.red, c.green, c.blue);
}

void SetComBackColor(int32_t r, int32_t g, int32_t b) {
  if (EditedComment()) SetBackgroundColor(r, g, b);
}

// ---- whole comments --------------------------------------------------------------------------

// The colour a whole comment's text takes: every node of it, words included, so that what is
// drawn now is what the saved comment reads back as.
static uint8_t gWholeColour = 0;
static void TakeWholeColour(eExpr* node) { node->color = gWholeColour; }

void SetWholeCommentText(Notebook& nb, oPane* view, int32_t code) {
  HiliteSel(nb, view, 0);
  kBulkMode = 1;
  Sel saved[kSelPairs];
  SaveSel(nb, saved);
  ZeroTheSel(nb, view);
  int32_t changed = 0;
  std::vector<Obj**> styled;
  bool cancelled = false;
  int16_t err = oCatchError([&] {
    for (Sel* e = saved; e->obj && !cancelled; e++) {
      Obj** row = GetSelProp(e);
      Obj** theory = row ? (*row)->parent : nullptr;
      if (!theory) continue;
      const int32_t first = (*row)->index, end = PropAndKids(theory, first);
      for (int32_t i = first; i < end && !cancelled; i++) {
        Obj** c = SubObj(theory, i);
        if (!c || (*c)->type != oKind::Comment || !CommentOf(c)->text) continue;
        SelectComment(c);
        eExpr* text = CommentOf(c)->text->get(0);
        if (!text) continue;
        eSelect(text, 0, text->count);
        // The dialog is asked once, for the first comment; its answer styles them all.
        if (code == kCmdFontSizeStyle) {
          if (!eHooks().fssPrep) oMissingHook("eHooks.fssPrep");
          if (eHooks().fssPrep() == 0) {
            cancelled = true;
            break;
          }
          code = kCmdFontSizeStyleAgain;
        }
        if (!eHooks().userCommand) oMissingHook("eHooks.userCommand");
        eHooks().userCommand(code, 0);
        if (CodeFamily(code) == kCodesCommentColour) {
          gWholeColour = static_cast<uint8_t>(code & 255);
          text->traverseExpr(0, 1, TakeWholeColour, nullptr);
        }
        DeSizeComment(c);
        DeSizeObj(c);
        styled.push_back(c);
        changed++;
      }
    }
  });
  // Whatever happened, bulk mode ends, no comment stays edited and the selection comes back.
  ZeroComment();
  kBulkMode = 0;
  // A colour leaves the comment's size as it was: each changed comment is drawn again now.
  for (Obj** c : styled) DeSizeNDraw(c);
  for (Sel* e = saved; e->obj; e++) Select(nb, e->obj, e->where);
  if (changed) ChangeNotebook(nb);
  HiliteSel(nb, view, 1);
  if (err) oError(err);
  if (!changed && !cancelled) oError(kErrNoCommentSelected);
}

// ---- wiring ----------------------------------------------------------------------------------

void InstallCommentStyles() {
  EditorHooks& e = eHooks();
  e.prepChangeFont = PrepChangeFont;
  e.setFont = SetFont;
  e.fssPrep = FSSPrep;
  e.setExprPaneFont = SetExprPaneFont;
  e.deleteAtStartOfExpr = eJoinAtStartOfExpr;
  DialogSeams().SetupFSS = SetupFSS;
  RegisterCommand("SetComColor", SetComColor);
  RegisterCommand("SetComBGColor", SetComBGColor);
  RegisterCommand("SetOtherComColor", SetOtherComColor);
  RegisterCommand("SetOtherComBGColor", SetOtherComBGColor);
  RegisterCommand("SetComStyle", SetComStyle);
  RegisterCommand("SetWholeCommentText", [](CommandContext& ctx) {
    if (ctx.notebook) SetWholeCommentText(ctx.nb(), ctx.view, ctx.code());
  });
  RegisterCommand("SplitComment", SplitComment);
}
