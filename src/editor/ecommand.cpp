// The editor's command dispatcher: one command code applied to the edited expression, once for
// the whole command or to each selection entry in turn.
#include <cstring>

#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "platform/event_loop.h"
#include "platform/fonts.h"
#include "typeset/display_metrics.h"

uint8_t PleaseSquelch = 0;

// ---- building families -----------------------------------------------------------------------

static eBuilder gBuilders[256];

void eRegisterBuildFamily(uint8_t highByte, eBuilder builder) { gBuilders[highByte] = builder; }
eBuilder eBuildFamily(uint8_t highByte) { return gBuilders[highByte]; }
void eResetBuildFamilies() {
  for (eBuilder& b : gBuilders) b = nullptr;
}

static uint8_t FamilyOf(int32_t code) { return static_cast<uint8_t>((code & 0x7FFF) >> 8); }
static bool IsBuildingCode(int32_t code) { return (code & kCodesCommentStyle) == kCodesFence; }

// ---- hooks of the comment ------------------------------------------------------------------

#define EHOOK(slot) (eHooks().slot ? eHooks().slot : (oMissingHook("eHooks." #slot), eHooks().slot))

bool oneShotCommand(int32_t code) {
  ExprContext* ctx = TheExprContext;
  switch (code) {
    case 0: return true;
    case kCmdInsertIndices: return EHOOK(prepInsertIJ)() == 0;
    case kCmdEditorNewNotebook: EHOOK(notebookCommand)(kCmdNewNotebook); return true;
    case kCmdEditorOpen: EHOOK(notebookCommand)(kCmdOpen); return true;
    case kCmdEditorSave: EHOOK(notebookCommand)(kCmdSave); return true;
    case kCmdEditorPrint: EHOOK(notebookCommand)(kCmdPrint); return true;
    case kCmdUndo: eDoUndo(); return true;
    case kCmdCut: EHOOK(copy)(1, 0, 0); return false;
    case kCmdCopy:
    case kCmdCopyAsExpression: EHOOK(copy)(0, 0, 1); return true;
    case kCmdPaste: EHOOK(paste)(); return true;
    case kCmdCopyAsPicture: EHOOK(copy)(0, 1, 0); return true;
    case kCmdFlipRulerMode: EHOOK(flipRulerMode)(); return true;
    case kCmdSelectStatement: EHOOK(leaveText)(); return true;
    case kCmdSelectEveryStatement: EHOOK(selectEverything)(); return true;
    case kCmdFontSizeStyle: return EHOOK(fssPrep)() == 0;
    case kCmdUnmark: DoUnmark(); return true;
    case kCmdNewMathStatement: EHOOK(splitComment)(); return true;
    default: break;
  }
  if (CodeFamily(code) == kCodesCommentStyle) {
    EHOOK(prepChangeFont)(&Metrics.TheTypeStyles[code & 31]);
    return false;
  }
  if (CodeFamily(code) == kCodesCommentColour && ctx) ctx->colorOverride = code & 255;
  return false;
}

// ---- per entry -------------------------------------------------------------------------------

void DoEditingCommand() {
  int32_t c = TheCommand & 0x7FFF;
  esel* s = TheSel;
  eExpr* n = s->node;
  if (CodeFamily(c) == kCodesCommentStyle || c == kCmdFontSizeStyle || c == kCmdFontSizeStyleAgain) {
    EHOOK(setFont)(s);
    return;
  }
  if (CodeFamily(c) == kCodesCommentColour) {
    SetColor(s, c);
    return;
  }
  switch (c) {
    case kCmdCut:
    case kCmdClear: n->backspace(0); return;
    case kCmdChangeNode: n->change(); return;
    case kCmdNudgeLeft: DoTweak(s, -1, 0); return;
    case kCmdNudgeRight: DoTweak(s, 1, 0); return;
    case kCmdNudgeUp: DoTweak(s, 0, -1); return;
    case kCmdNudgeDown: DoTweak(s, 0, 1); return;
    case kCmdUnnudgeAcross: DoUntweak(s, 0); return;
    case kCmdUnnudgeUpDown: DoUntweak(s, 1); return;
    case kCmdNewRowOrField: n->newLine(-1); return;
    case kCmdNewColumn: n->newField(-1); return;
    case kCmdRaise:
    case kCmdLower:
      if (n->parent) n->parent->raiseLower(c == kCmdRaise ? 1 : 0, n->index);
      return;
    default: break;
  }
  switch (c) {
    case kCmdSelectIn: case kCmdSelectOut: case kCmdSelectFirst: case kCmdEscape: case kCmdArrowLeft: case kCmdArrowRight: case kCmdArrowUp:
    case kCmdArrowDown: case kCmdBackspace:
      SquelchNextVariation();
      break;
    default:
      // A code the editor has no meaning for (Select All Within, the scan keys) changes
      // nothing: the entry stays selected, as it was before the command saved the list.
      oBeep(1);
      eSelectSel(s);
      return;
  }
  switch (c) {
    case kCmdSelectIn: n->selectIn(s); break;
    case kCmdSelectOut: n->selectOut(s); break;
    case kCmdSelectFirst: n->selectFirst(s); break;
    case kCmdEscape: n->escape(s); break;
    case kCmdArrowLeft: n->arrowLeft(s); break;
    case kCmdArrowRight: n->arrowRight(s); break;
    case kCmdArrowUp: n->arrowUp(s); break;
    case kCmdArrowDown: n->arrowDown(s); break;
    case kCmdBackspace: n->backspace(-1); break;
    default: break;
  }
}

// ---- back-select -----------------------------------------------------------------------------

static bool IsNumberChar(uint8_t c, eWord* w) {
  if (c == oDecimalChar) return true;
  tsts own;
  UnpackTypeStyle(&own, &w->style);
  return oGetCharType(c, eFamilyOf(&own)) == 1;
}

static bool AllNumberChars(eExpr* e) {
  if (!e || !e->isWord()) return false;
  eWord* w = static_cast<eWord*>(e);
  if (w->length == 0) return false;
  for (int32_t k = 0; k < w->length; k++)
    if (!IsNumberChar(static_cast<uint8_t>(w->text()[k]), w)) return false;
  return true;
}

// Widens a selection of items first..end-1 of string s back over the neighbouring words made
// only of digits and decimal characters (a number is several words: "3", ".", "14").
static void WidenOverNumberWords(esel* sel, eExpr* s, int32_t first, int32_t end) {
  while (first > 0 && AllNumberChars(s->get(first - 1))) first--;
  *sel = {s, first, end, 0, 0};
}

void HandleBackSelect() {
  if (!(TheCommand & 0x8000)) return;
  TheCommand &= ~0x8000;
  esel* s = TheSel;
  if (!s || !s->node || s->from != s->to || s->from == 0) return;
  eExpr* n = s->node;
  s->from -= 1;
  if (n->isWord()) {
    eWord* w = static_cast<eWord*>(n);
    if (IsNumberChar(static_cast<uint8_t>(w->text()[s->from]), w)) {
      while (s->from > 0 && IsNumberChar(static_cast<uint8_t>(w->text()[s->from - 1]), w)) s->from--;
      if (s->from == 0 && s->to == w->length && w->parent && w->parent->isString() &&
          AllNumberChars(w->parent->get(w->index - 1)))
        WidenOverNumberWords(s, w->parent, w->index, w->index + 1);
    } else if (w->funcname()) {
      s->from = 0;
      s->to = w->length;
    }
    return;
  }
  if (n->isString()) {
    eExpr* c = n->get(s->from);
    if (c && (c->isSpace() || c->isTab()))
      s->from += 1;
    else if (AllNumberChars(c))
      WidenOverNumberWords(s, n, s->from, s->to);
  }
}

// ---- the dispatcher --------------------------------------------------------------------------

static void ApplyToEntry(int32_t code) {
  TheCommand = code;
  HandleBackSelect();
  if (!TheSel->node) return;
  if (!(TheCommand & kCodesFence)) {
    TheSel->node->keystroke();
  } else if (TheCommand & 0x2000) {
    DoEditingCommand();
  } else {
    eExpr* node = gBuilders[FamilyOf(TheCommand)](TheCommand);
    if (!node) return;
    uint8_t color = GetSelColor(TheSel);
    node->color = color;
    for (int32_t i = 0; i < node->count; i++)
      if (eExpr* c = node->get(i)) {
        c->color = color;
        for (int32_t j = 0; j < c->count; j++)
          if (eExpr* g = c->get(j)) g->color = color;
      }
    DoInsertion(node, 1);
  }
}

void eUserCommand(int32_t code, int32_t kind) {
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root) return;
  PleaseSquelch = 0;
  // A family of building codes that nothing provides yet is refused before the edit opens.
  if (IsBuildingCode(code) && !gBuilders[FamilyOf(code)]) oError(kErrUnimplemented);
  if (oneShotCommand(code)) return;
  const int32_t base = code & ~0x8000;
  const int32_t undoKind = base == kCmdBackspace ? 2 : base == kCmdNewRowOrField ? 3 : (code & 0x3FFF) == 0 ? 0 : kind;
  PrePreModify(undoKind);
  esel* saved = eSaveSel();
  if (StartSavedSel == EndSavedSel) {
    eExpr* text = ctx->root->get(0);
    if (text && text->count == 1 && text->get(0) && text->get(0)->isMatrix()) {
      eExpr* m = text->get(0);
      if (eExpr* last = m->count > 0 ? m->get(m->count - 1) : nullptr) text = last;
    }
    if (text) {
      text->getEndSel(saved);
      saved[1].node = nullptr;
      EndSavedSel = saved + 1;
    }
  }
  // A cancel between entries leaves the entries done so far changed: the command still ends
  // as usual (copy freed, words merged, closed) before the cancel goes on.
  int16_t err = oCatchError([&] {
    if (base == kCmdSelectNext) {
      SquelchNextVariation();
      if (StartSavedSel == EndSavedSel) return;
      TheCommand = code;
      TheSel = StartSavedSel;
      tsts zero;
      ZeroTypeStyle(&zero);
      DoInsertion(eNewPseudo('T', &zero, 0), 1);
      return;
    }
    for (esel* e = StartSavedSel; e < EndSavedSel; e++) {
      if (!e->node) break;
      TheSel = e;
      ApplyToEntry(code);
      oTakeABreath();
    }
  });
  TheSel = nullptr;
  if (StartSavedSel == saved) eDisposeSel(saved);
  if (base == kCmdSelectNext) {
    ClosePostModify();
  } else if (!kBulkMode) {
    UnifyWords();
    ClosePostModify();
    if (PleaseSquelch) SquelchNextVariation();
    if (eHooks().setExprPaneFont) eHooks().setExprPaneFont(1);
  } else {
    ClosePostModify();
    if (PleaseSquelch) SquelchNextVariation();
  }
  if (PleaseSquelch) SquelchNextVariation();
  if (err) oError(err);
}
