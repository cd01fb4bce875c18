// The editor's command dispatcher: one command code applied to the edited expression, once for
// the whole command or to each selection entry in turn.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "editor/echar.h"
#include "editor/esize.h"
#include "editor/edxstring.h"
#include "editor/ematrix.h"
#include "editor/editing.h"
#include "editor/eselect.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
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

bool oneShotCommand(DrawContext& dc, int32_t code) {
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
    EHOOK(prepChangeFont)(dc, &dc.style.TheTypeStyles[code & 31]);
    return false;
  }
  if (CodeFamily(code) == kCodesCommentColour && ctx) ctx->colorOverride = code & 255;
  return false;
}

// ---- slots, Tab, Home and End ----------------------------------------------------------------

// A slot: a row that is one part of a template or one cell of a plain matrix, inside the text.
// A paragraph (the comment's text, a line of a ruled matrix) is no slot: Tab types a tab there.
static bool IsSlot(const eExpr* row) {
  if (!row || !row->isString() || row->isDxString()) return false;
  const eExpr* owner = row->parent;
  return owner && owner->parent && (owner->isTemplate() || (owner->isMatrix() && !owner->isDxMatrix()));
}

// The row an entry lies in: its own node when that is a row, else the row that holds the node.
static eExpr* RowOf(const esel* s) {
  eExpr* n = s ? s->node : nullptr;
  if (!n) return nullptr;
  if (n->isString()) return n;
  return n->parent && n->parent->isString() ? n->parent : nullptr;
}

// Whether Tab at the entry moves between slots rather than typing a tab: a caret or selection in
// a slot, or a block of cells of a plain matrix.
static bool TabMovesAt(const esel* s) {
  if (!s || !s->node) return false;
  if (s->node->isMatrix()) return !s->node->isDxMatrix();
  return IsSlot(RowOf(s));
}

// Tab selects the whole of the next slot (the next cell across, then down), Shift+Tab the
// previous one; both wrap around.
static void MoveToSlot(esel* s, bool back) {
  eExpr* n = s->node;
  if (n->isMatrix()) {
    if (!back) return n->selectNext(s);
    auto* m = static_cast<eMatrix*>(n);
    const int32_t cell = s->from2 * m->columns + s->from;
    const int32_t count = m->columns * m->rows;
    const int32_t prev = count > 0 ? (cell - 1 + count) % count : 0;
    if (eExpr* c = m->get(prev)) {
      esel w;
      c->getWholeSel(&w);
      eSelectSel(&w);
    }
    return;
  }
  eExpr* row = RowOf(s);
  eExpr* owner = row->parent;
  const int32_t k = owner->count;
  eExpr* next = owner->get(((row->index + (back ? -1 : 1)) % k + k) % k);
  if (!next) return eSelectSel(s);
  esel w;
  next->getWholeSel(&w);
  eSelectSel(&w);
}

// Home (toEnd false) and End at one entry. In a slot the caret goes to the slot's start or end,
// and from there out of the template (or matrix), before or after it; in a paragraph to the
// start or end of the line that holds the caret as last laid out. Shift extends the selection.
static void LineEdge(esel* s, bool toEnd) {
  eExpr* n = s->node;
  eExpr* row = RowOf(s);
  if (!row) return eSelectSel(s);
  // The caret's place in the row, and whether it lies inside a word rather than at an edge.
  int32_t at = 0;
  bool insideWord = false;
  if (n == row) {
    at = toEnd ? s->to : s->from;
  } else {
    at = toEnd ? n->index + 1 : n->index;
    if (n->isWord()) {
      const int32_t length = static_cast<eWord*>(n)->length;
      insideWord = toEnd ? s->to < length : s->from > 0;
    }
  }
  if (row->isDxString()) {
    auto* para = static_cast<eDxString*>(row);
    int32_t first = 0, next = para->count;  // the line: items first..next-1
    bool lastLine = true;
    if (para->info && para->info->lineCount > 0 && para->count > 0) {
      // The item the caret is shown with: the node of the entry, or the item after a caret.
      const int32_t item = n == row ? std::min(std::max(at, 0), para->count - 1) : n->index;
      const int32_t line = para->lineOf(item);
      const eDxStringInfo::Line* lines = para->info->lines();
      first = lines[line].first;
      lastLine = line + 1 >= para->info->lineCount;
      if (!lastLine) next = std::min(lines[line + 1].first, para->count);
    }
    if (!toEnd) return eArrowSel(para, first, 0, s);
    if (lastLine || next <= first) return eArrowSel(para, para->count, 0, s);
    // A line that wraps ends in the blank it broke at, or in a word: the caret goes before the
    // blank, or after the word, so that it shows on this line rather than at the next one's start.
    eExpr* last = para->get(next - 1);
    if (last && last->isWord()) return eArrowSel(last, static_cast<eWord*>(last)->length, 0, s);
    if (last && (last->isSpace() || last->isTab())) return eArrowSel(para, next - 1, 0, s);
    return eArrowSel(para, next, 0, s);
  }
  const bool atEdge = !insideWord && (toEnd ? at >= row->count : at <= 0);
  if (atEdge && IsSlot(row)) {
    eExpr* owner = eLeftByCaret(row->parent);
    return eArrowSel(owner->parent, toEnd ? owner->index + 1 : owner->index, 0, s);
  }
  eArrowSel(row, toEnd ? row->count : 0, 0, s);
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
    case kCmdArrowDown: case kCmdBackspace: case kCmdLineStart: case kCmdLineEnd:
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
    case kCmdLineStart: LineEdge(s, false); break;
    case kCmdLineEnd: LineEdge(s, true); break;
    default: break;
  }
}

// ---- back-select -----------------------------------------------------------------------------

static bool IsNumberChar(DrawContext& dc, uint8_t c, eWord* w) {
  if (c == oDecimalChar) return true;
  tsts own;
  UnpackTypeStyle(dc, &own, &w->style);
  return oGetCharType(c, eFamilyOf(dc, &own)) == 1;
}

static bool AllNumberChars(DrawContext& dc, eExpr* e) {
  if (!e || !e->isWord()) return false;
  eWord* w = static_cast<eWord*>(e);
  if (w->length == 0) return false;
  for (int32_t k = 0; k < w->length; k++)
    if (!IsNumberChar(dc, static_cast<uint8_t>(w->text()[k]), w)) return false;
  return true;
}

// Widens a selection of items first..end-1 of string s back over the neighbouring words made
// only of digits and decimal characters (a number is several words: "3", ".", "14").
static void WidenOverNumberWords(DrawContext& dc, esel* sel, eExpr* s, int32_t first, int32_t end) {
  while (first > 0 && AllNumberChars(dc, s->get(first - 1))) first--;
  *sel = {s, first, end, 0, 0};
}

void HandleBackSelect(DrawContext& dc) {
  if (!(TheCommand & 0x8000)) return;
  TheCommand &= ~0x8000;
  esel* s = TheSel;
  if (!s || !s->node || s->from != s->to || s->from == 0) return;
  eExpr* n = s->node;
  s->from -= 1;
  if (n->isWord()) {
    eWord* w = static_cast<eWord*>(n);
    if (IsNumberChar(dc, static_cast<uint8_t>(w->text()[s->from]), w)) {
      while (s->from > 0 && IsNumberChar(dc, static_cast<uint8_t>(w->text()[s->from - 1]), w)) s->from--;
      if (s->from == 0 && s->to == w->length && w->parent && w->parent->isString() &&
          AllNumberChars(dc, w->parent->get(w->index - 1)))
        WidenOverNumberWords(dc, s, w->parent, w->index, w->index + 1);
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
    else if (AllNumberChars(dc, c))
      WidenOverNumberWords(dc, s, n, s->from, s->to);
  }
}

// ---- the dispatcher --------------------------------------------------------------------------

// A node just built takes the colour of the place it goes to, down to its deepest placeholder
// (the cells of a matrix in brackets lie four levels down).
static void ColorAll(eExpr* node, uint8_t color) {
  std::vector<eExpr*> todo{node};
  while (!todo.empty()) {
    eExpr* n = todo.back();
    todo.pop_back();
    n->color = color;
    for (int32_t i = 0; i < n->count; i++)
      if (eExpr* c = n->get(i)) todo.push_back(c);
  }
}

static void ApplyToEntry(DrawContext& dc, int32_t code) {
  TheCommand = code;
  HandleBackSelect(dc);
  if (!TheSel->node) return;
  if (!(TheCommand & kCodesFence)) {
    TheSel->node->keystroke();
  } else if (TheCommand & 0x2000) {
    DoEditingCommand();
  } else {
    eExpr* node = gBuilders[FamilyOf(TheCommand)](TheCommand);
    if (!node) return;
    ColorAll(node, GetSelColor(TheSel));
    DoInsertion(node, 1);
  }
}

// How an edit joins the one undo step: runs of the same kind (typing, Backspace, breaking lines or
// fields) share the snapshot taken before the run; kind 0 takes a snapshot of its own. What builds
// a template or a matrix, or restyles or recolours the text, is a step of its own, so Undo right
// after it takes back only that and keeps the text typed before it.
static int32_t UndoKindOf(int32_t code, int32_t kind) {
  const int32_t base = code & ~0x8000;
  if (base == kCmdBackspace) return 2;
  if (base == kCmdNewRowOrField || base == kCmdNewColumn) return 3;
  if ((code & 0x3FFF) == 0 || IsBuildingCode(code)) return 0;
  const int32_t family = CodeFamily(base);
  if (family == kCodesCommentStyle || family == kCodesCommentColour || base == kCmdFontSizeStyle ||
      base == kCmdFontSizeStyleAgain)
    return 0;
  return kind;
}

void eUserCommand(int32_t code, int32_t kind) {
  eWidgetContext dc;  // the edit's own context
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root) return;
  PleaseSquelch = 0;
  // A family of building codes that nothing provides yet is refused before the edit opens.
  if (IsBuildingCode(code) && !gBuilders[FamilyOf(code)]) oError(kErrUnimplemented);
  if (oneShotCommand(dc, code)) return;
  const int32_t base = code & ~0x8000;
  PrePreModify(UndoKindOf(code, kind));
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
  // Tab and Shift+Tab in a template's slot or a matrix's cell move between the slots.
  const bool slotMove = (base == kCmdSelectNext || base == kCmdBackTab) && TabMovesAt(StartSavedSel);
  const bool tabCharacter = base == kCmdSelectNext && !slotMove;
  int16_t err = oCatchError([&] {
    if (slotMove) {
      SquelchNextVariation();
      for (esel* e = StartSavedSel; e < EndSavedSel && e->node; e++) {
        TheSel = e;
        if (TabMovesAt(e))
          MoveToSlot(e, base == kCmdBackTab);
        else
          eSelectSel(e);
      }
      return;
    }
    if (tabCharacter) {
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
      ApplyToEntry(dc, code);
      oTakeABreath();
    }
  });
  TheSel = nullptr;
  if (StartSavedSel == saved) eDisposeSel(saved);
  if (tabCharacter) {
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
