// The editor's command dispatcher: one command code applied to the edited expression, once for
// the whole command or to each selection entry in turn.
#include <cstring>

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
static bool IsBuildingCode(int32_t code) { return (code & 0x6000) == 0x4000; }

// ---- hooks of the comment ------------------------------------------------------------------

#define EHOOK(slot) (eHooks().slot ? eHooks().slot : (oMissingHook("eHooks." #slot), eHooks().slot))

bool oneShotCommand(int32_t code) {
  ExprContext* ctx = TheExprContext;
  switch (code) {
    case 0: return true;
    case 0x5401: return EHOOK(prepInsertIJ)() == 0;
    case 0x6101: EHOOK(notebookCommand)(0x7560); return true;
    case 0x6102: EHOOK(notebookCommand)(0x7561); return true;
    case 0x6103: EHOOK(notebookCommand)(0x7563); return true;
    case 0x6104: EHOOK(notebookCommand)(0x7564); return true;
    case 0x6111: eDoUndo(); return true;
    case 0x6113: EHOOK(copy)(1, 0, 0); return false;
    case 0x6114:
    case 0x6125: EHOOK(copy)(0, 0, 1); return true;
    case 0x6115: EHOOK(paste)(); return true;
    case 0x6124: EHOOK(copy)(0, 1, 0); return true;
    case 0x6203: EHOOK(flipRulerMode)(); return true;
    case 0x6302: EHOOK(leaveText)(); return true;
    case 0x6307: EHOOK(selectEverything)(); return true;
    case 0x6400: return EHOOK(fssPrep)() == 0;
    case 0x6611: DoUnmark(); return true;
    case 0x6641: EHOOK(splitComment)(); return true;
    default: break;
  }
  if ((code & 0xFF00) == 0x6000) {
    EHOOK(prepChangeFont)(&Metrics.TheTypeStyles[code & 31]);
    return false;
  }
  if ((code & 0xFF00) == 0x6700 && ctx) ctx->colorOverride = code & 255;
  return false;
}

// ---- per entry -------------------------------------------------------------------------------

void DoEditingCommand() {
  int32_t c = TheCommand & 0x7FFF;
  esel* s = TheSel;
  eExpr* n = s->node;
  if ((c & 0xFF00) == 0x6000 || c == 0x6400 || c == 0x6401) {
    EHOOK(setFont)(s);
    return;
  }
  if ((c & 0xFF00) == 0x6700) {
    SetColor(s, c);
    return;
  }
  switch (c) {
    case 0x6113:
    case 0x6116: n->backspace(0); return;
    case 0x6153: n->change(); return;
    case 0x6501: DoTweak(s, -1, 0); return;
    case 0x6502: DoTweak(s, 1, 0); return;
    case 0x6503: DoTweak(s, 0, -1); return;
    case 0x6504: DoTweak(s, 0, 1); return;
    case 0x6511: DoUntweak(s, 0); return;
    case 0x6512: DoUntweak(s, 1); return;
    case 0x6603: n->newLine(-1); return;
    case 0x6604: n->newField(-1); return;
    case 0x6620:
    case 0x6621:
      if (n->parent) n->parent->raiseLower(c == 0x6620 ? 1 : 0, n->index);
      return;
    default: break;
  }
  switch (c) {
    case 0x6300: case 0x6301: case 0x6303: case 0x6305: case 0x6310: case 0x6311: case 0x6312:
    case 0x6313: case 0x6602:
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
    case 0x6300: n->selectIn(s); break;
    case 0x6301: n->selectOut(s); break;
    case 0x6303: n->selectFirst(s); break;
    case 0x6305: n->escape(s); break;
    case 0x6310: n->arrowLeft(s); break;
    case 0x6311: n->arrowRight(s); break;
    case 0x6312: n->arrowUp(s); break;
    case 0x6313: n->arrowDown(s); break;
    case 0x6602: n->backspace(-1); break;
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
  if (!(TheCommand & 0x4000)) {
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
  const int32_t undoKind = base == 0x6602 ? 2 : base == 0x6603 ? 3 : (code & 0x3FFF) == 0 ? 0 : kind;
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
    if (base == 0x6304) {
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
  if (base == 0x6304) {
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
