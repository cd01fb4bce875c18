// Statement layout: the size and draw handlers of the statement kinds and the outline dots.
#include "algebra/derivation_steps.h"
#include "typeset/statements.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/sentence.h"
#include "typeset/shown_theory.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/theory_layout.h"
#include "typeset/typeset_hooks.h"
#include "typeset/word_wrap.h"
#include "typeset/zone.h"

// Sizes and draws statements: each kind has a size handler that leaves its box in tWidth, tHeight
// and tMath, and a draw handler that works from tWhere. Sizing must come first, because it places
// the child expressions and stores the popup zones and line data that drawing reads back.
// Declarations, independence statements and rules share the sentence layout, assumptions and
// conclusions share one pair of helpers, and tables and comments go out through StatementHooks.
// InitStatementTables registers the pairs by kind letter and fills the sizing hooks that are still
// empty.
const oColor ErrorColor{207, 0, 32, 255};
const oColor AuxErrorColor{112, 0, 32, 255};

// Four triples in the order assumption, conclusion, defining assumption, defining conclusion.
// dAssumConclude computes the start of a triple from this order: a conclusion that is a definition
// starts at (1 * 2 + 1) * 3 = 9.
const std::array<int32_t, 12> acicons = {14752, 14736, 14720, 14800, 14784, 14768,
                                         14848, 14832, 14816, 14896, 14880, 14864};
const int32_t kDeclarationIcon[3] = {15040, 15024, 15008};
const int32_t kIndependentIcon[3] = {15088, 15072, 15056};
const int32_t kTheoryIcon[3] = {15136, 15120, 15104};
const int32_t kRuleIcon[3] = {15184, 15168, 15152};
const int32_t kCommentIcon[3] = {15232, 15216, 15200};
const int32_t kPageBreakIcon[3] = {15280, 15264, 15248};

namespace {

// ---- Small helpers -------------------------------------------------------------------------

bool IconsShown(DrawContext& dc) { return dc.dShowIcons || dc.gShowIcons; }

// An icon in the dIconSize square at (h, v): statement icons or graph icons as the
// preferences choose.
void DrawIconAt(DrawContext& dc, const int32_t* images, int32_t h, int32_t v) {
  oZone z{h, v, 0, 0, 0, 0};
  SizePropIcon(dc, &z);
  // Statement icons win when both preferences are on. With neither on nothing is drawn, so most
  // callers need no test of their own.
  if (dc.dShowIcons) {
    DrawPropIcon(dc, images[0], images[1], images[2], &z);
  } else if (dc.gShowIcons) {
    DrawGraphIcon(dc, images[0], images[1], images[2], &z);
  }
}

// The pixmap cache bracket: draw runs only when no cached picture covers the statement.
template <class Draw>
void ThroughCache(DrawContext& dc, Obj** statement, Draw draw) {
  auto& hooks = StatementHooks();
  const oZone where = dc.tWhere;
  // Without a cache hook the statement is drawn each time. The end hook runs on both paths, also
  // when draw was skipped.
  if (hooks.cacheUndrawn ? hooks.cacheUndrawn(dc, statement, &where, kConfScreen) : true) draw();
  if (hooks.endCacheDrawn) hooks.endCacheDrawn(dc);
}

// Gives null for a statement with no children, a case that sAssumConclude, dAssumConclude and
// dConc each test for.
Obj** Expression(Obj** statement) {
  return (*statement)->count > 0 ? SubObj(statement, 0) : nullptr;
}

// Returns a copy, so writing to the result does not change the statement's record.
EquationData Equation(Obj** statement) { return *KindRecord<EquationData>(statement); }

// Null when there are no preferences, showSteps is off or the text is empty. sConc and dConc both
// ask here, so under the same preferences the room reserved and the text drawn agree.
const char* StepsText(DrawContext& dc, Obj** conclusion) {
  if (!dc.UpdatePrefs || !dc.UpdatePrefs->showSteps) return nullptr;
  const char* s = GetStepsDepiction(conclusion);
  return *s ? s : nullptr;
}

// The absolute zone of a child drawn from the statement being drawn.
oZone AbsoluteZone(DrawContext& dc, Obj** child) {
  // The shift is made on a copy; the child's stored zone stays relative to its statement.
  oZone z = ObjZone(child);
  oOffsetZone(&z, dc.here.h, dc.here.v);
  return z;
}

}  // namespace

// The nearest graph around the statement sets the width, less a dEight margin; with no graph above
// it the page width counts. Multiplying before dividing keeps the fraction: 300 points at
// sixteenPoints 21 give 6300 / 16 = 393, while dividing first would give 300.
int32_t StatementWrapWidth(DrawContext& dc, Obj** statement) {
  const int32_t sixteen = dc.SizePort ? dc.SizePort->sixteenPoints : dc.style.oScreenSixteenPoints;
  for (Obj** p = (*statement)->parent; p; p = (*p)->parent) {
    if (IsGraph(p)) {
      auto& f = StatementHooks().graphFrameWidth;
      const int32_t points = f ? f(p) : 0;
      return points * sixteen / 16 - dc.dEight;
    }
  }
  return dc.PageWidthScreenUnits * sixteen / 16;
}

// ---- Theories ----------------------------------------------------------------------------

void sMTheory(DrawContext& dc, Obj** n) {
  oZone z{0, 0, 0, 0, 0, 0};
  SizeTheory(dc, n, &z);
  dc.tWidth = z.right;
  dc.tHeight = z.bottom;
  dc.tMath = z.math;
}

void dMTheory(DrawContext& dc, Obj** n) { DrawTheory(dc, n); }

void sTheory(DrawContext& dc, Obj** n) {
  // The starting zone keeps dFour plus dOne free at the left and dFour at the top for the frame
  // dTheory draws. sMTheory starts from zero because the main theory has no frame.
  oZone z{dc.dFour + dc.dOne, dc.dFour, dc.dFour + dc.dOne, dc.dFour, 0, 0};
  SizeTheory(dc, n, &z);
  dc.tWidth = z.right;
  // The icon's height is the minimum, so a theory with little or nothing in it still has room for
  // its icon. With dFour 4, dIconSize 16 and a bottom of 4, the height is 20.
  dc.tHeight = dc.dFour + std::max(z.bottom, dc.dIconSize);
  dc.tMath = dc.dFour + z.math;
}

void dTheory(DrawContext& dc, Obj** n) {
  const oZone where = dc.tWhere;
  DrawTheory(dc, n);
  // Drawing the contents can leave another zone in tWhere, and dPropDots reads tWhere at the end,
  // so the theory's own zone is put back.
  dc.tWhere = where;
  auto& th = TypesetHooks();
  Notebook* nb = th.activeNotebook ? th.activeNotebook() : nullptr;
  Prefs* active = nb && th.notebookPrefs ? th.notebookPrefs(nb) : nullptr;
  // A missing notebook or missing preferences count like print style 1. This step comes before the
  // frame, so that the frame and icon are drawn on top of whatever it clears.
  if (active == nullptr || active->printStyle == 1) EraseTheory(dc, where, n, oPoint{where.left, where.top});
  oGraphPort* p = dc.DrawPort;
  const int32_t x1 = where.left + dc.dOne, y1 = where.top + dc.dOne;
  // The frame normally ends dTwo inside the box, but its right edge goes no further than 32000: a
  // theory whose right edge is at 40000 gets its frame closed at 32000.
  const int32_t x2 = std::min(where.right - dc.dTwo, 32000), y2 = where.bottom - dc.dTwo;
  p->startLine(dc.dHalf);
  p->moveTo(x2, y2);
  p->lineTo(x1, y2);
  if (IconsShown(dc)) {
    // With icons shown the outline steps around the top left corner and leaves a square of
    // dIconSize plus dTwo free, where the icon is drawn once the line has ended.
    const int32_t notch = dc.dIconSize + dc.dTwo;
    p->lineTo(x1, y1 + notch);
    p->lineTo(x1 + notch, y1 + notch);
    p->lineTo(x1 + notch, y1);
  } else {
    p->lineTo(x1, y1);
  }
  p->lineTo(x2, y1);
  p->lineTo(x2, y2);
  p->endLine();
  if (IconsShown(dc)) DrawIconAt(dc, kTheoryIcon, x1, y1);
  dPropDots(dc, n, 0);
}

// ---- Assumptions and conclusions -----------------------------------------------------------

void sAssumConclude(DrawContext& dc, Obj** n) {
  // Without an expression the statement keeps the icon's box.
  int32_t w = 0, h = 0, m = 0;
  Obj** e = Expression(n);
  if (e) {
    SizeObj(dc, e);
    const oZone& z = ObjZone(e);
    w = z.right - z.left;
    h = z.bottom - z.top;
    m = z.math;
  }
  // The parts above and below the math axis are each at least half an icon, so the icon fits when
  // centred on the axis. With dOne 1, dIconHalf 8 and an expression 30 high with its axis at 10,
  // tMath is 11 and tHeight 11 + 1 + 20 = 32.
  dc.tMath = dc.dOne + std::max(m, dc.dIconHalf);
  dc.tHeight = dc.tMath + dc.dOne + std::max(h - m, dc.dIconHalf);
  dc.tWidth = dc.dIconSize + w + dc.dSixteen;
  if (e) {
    const oZone z = ObjZone(e);
    // Subtracting the zone's present left and top puts the expression in the same place whatever
    // origin sizing left it at. It starts dFour right of the icon's column, with its math axis on
    // the statement's.
    OffsetObj(e, dc.dIconSize + dc.dFour - z.left, dc.tMath - m - z.top);
  }
}

void sAssum(DrawContext& dc, Obj** n) { sAssumConclude(dc, n); }

void sConc(DrawContext& dc, Obj** n) {
  sAssumConclude(dc, n);
  if (Equation(n).error != 0) {
    // An error takes the place of the steps text. This width is the strip at the right edge where
    // dConc wraps the message, so both must use 30 * dSmallSize. Four text lines are the least
    // height, to give the wrapped message room.
    dc.tWidth += 30 * dc.dSmallSize;
    const oFontEntry* f = oGetMetrics(dc.dItalic[1], dc.dSixteen);
    const int32_t line = f ? f->metrics.lineHeight : dc.dSmallSize;
    dc.tHeight = std::max(dc.tHeight, 4 * line);
  } else if (const char* steps = StepsText(dc, n)) {
    // The text gets its measured width plus dFour; dConc aligns it to the right, ending dOne short
    // of the edge.
    dc.tWidth += dc.SizePort->stringWidth(steps, dc.dItalic[2]) + dc.dFour;
  }
}

void dAssumConclude(DrawContext& dc, Obj** statement, int32_t conclusion) {
  ThroughCache(dc, statement, [&] {
    if (Obj** e = Expression(statement)) DrawObj(dc, e);
    const int32_t def = (Equation(statement).flags & kEquationDefinition) ? 1 : 0;
    const int32_t* images = &acicons[static_cast<size_t>((def * 2 + (conclusion ? 1 : 0)) * 3)];
    // The icon is centred on the math axis. Since sAssumConclude makes tMath at least dOne plus
    // dIconHalf, its top stays inside the box.
    DrawIconAt(dc, images, dc.tWhere.left + dc.dOne, dc.tWhere.top + dc.tWhere.math - dc.dIconHalf);
    dPropDots(dc, statement, 0);
  });
}

void dAssum(DrawContext& dc, Obj** n) { dAssumConclude(dc, n, 0); }

void dConc(DrawContext& dc, Obj** n) {
  const EquationData eq = Equation(n);
  const oZone where = dc.tWhere;
  if (eq.error != 0) {
    // The colour is set before the expression is drawn and still holds for the message, so both
    // show the error. Black on white comes back only after the message.
    dc.DrawPort->setColors(eq.error == kErrContingencyFailed ? &AuxErrorColor : &ErrorColor, &oWhite);
  }
  dAssumConclude(dc, n, 1);
  dc.tWhere = where;
  if (eq.error != 0) {
    const char* head = oGetString(kReplayErrorMessage);
    std::string text = head ? head : "";
    text += oErrorString(static_cast<int16_t>(eq.error));
    if (const char* aux = oGetErrorAuxString(); aux && *aux) text.append(" -- ").append(aux);
    const oZone z{where.right - 30 * dc.dSmallSize, where.top, where.right, where.bottom, 0, 0};
    oDrawWordWrap(dc, dc.DrawPort, text.c_str(), dc.dItalic[1], &z);
    dc.DrawPort->setColors(&oBlack, &oWhite);
  } else if (const char* steps = StepsText(dc, n)) {
    // StepsText hands out a pointer to text kept elsewhere; the copy holds the text steady through
    // measuring and drawing.
    const std::string copy(steps);
    const int32_t w = dc.DrawPort->stringWidth(copy.c_str(), dc.dItalic[2]);
    dc.DrawPort->drawString(copy.c_str(), dc.dItalic[2], where.right - dc.dOne - w, where.top + where.math);
  }
  // The hatching comes last so that it lies over the expression. A conclusion without an
  // expression gets none.
  if (eq.flags & kEquationOutOfDate) {
    if (Obj** e = Expression(n)) {
      CrossHatchZone(dc, AbsoluteZone(dc, e));
    }
  }
}

// ---- Sentence statements -------------------------------------------------------------------

void sVarDef(DrawContext& dc, Obj** n) {
  // The declared name is measured before the record is copied below, so that the copy holds the
  // fresh sizes.
  if (!KindRecord<VarDefData>(n)->sizesValid) {
    if (auto& f = TypesetHooks().SetVarSizes) {
      f(dc, n, dc.SizePort);
    } else {
      SetVarSizes(n, dc.DrawPort);
    }
  }
  const int32_t width = StatementWrapWidth(dc, n);
  VarDefData d = *KindRecord<VarDefData>(n);
  // dVarDef must pass the same template, count and order of pieces, because it draws from the line
  // data and popup zones computed here.
  dwSize(dc, dc.dOne, kDeclarationTemplate, width, 3, d.lines,
         {IconPiece(kDeclarationIcon), PopupPiece(&d.classPopup), ExprPiece(Expression(n)),
          PopupPiece(&d.behaviorPopup)});
  // The record is looked up again and only the popups and line data are written back. Storing the
  // whole copy would undo a change made to another field while the sentence was being sized.
  VarDefData* r = KindRecord<VarDefData>(n);
  r->classPopup = d.classPopup;
  r->behaviorPopup = d.behaviorPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dVarDef(DrawContext& dc, Obj** n) {
  // Drawing works on a copy and stores nothing back, so the layout stays as sVarDef left it.
  VarDefData d = *KindRecord<VarDefData>(n);
  dwDraw(dc, n, kDeclarationTemplate, 3, d.lines,
         {IconPiece(kDeclarationIcon), PopupPiece(&d.classPopup), ExprPiece(Expression(n)),
          PopupPiece(&d.behaviorPopup)});
}

void sIndep(DrawContext& dc, Obj** n) {
  const int32_t width = StatementWrapWidth(dc, n);
  // The popup zone and line data are filled in on a copy, and the whole record is stored
  // afterwards for dIndep to draw from.
  IndepData d = *KindRecord<IndepData>(n);
  dwSize(dc, dc.dOne, kIndependentTemplate, width, 2, d.lines,
         {IconPiece(kIndependentIcon), ExprPiece(Expression(n)), PopupPiece(&d.popup)});
  *KindRecord<IndepData>(n) = d;
}

void dIndep(DrawContext& dc, Obj** n) {
  IndepData d = *KindRecord<IndepData>(n);
  dwDraw(dc, n, kIndependentTemplate, 2, d.lines,
         {IconPiece(kIndependentIcon), ExprPiece(Expression(n)), PopupPiece(&d.popup)});
}

namespace {
// A missing side gives null, so the rule still passes both expression pieces and their positions
// in the template do not shift.
Obj** RuleSide(Obj** n, int32_t i) { return (*n)->count > i ? SubObj(n, i) : nullptr; }
}  // namespace

void sRule(DrawContext& dc, Obj** n) {
  const int32_t width = StatementWrapWidth(dc, n);
  RuleData d = *KindRecord<RuleData>(n);
  dwSize(dc, dc.dOne, kRuleTemplate, width, 2, d.lines,
         {IconPiece(kRuleIcon), PopupPiece(&d.popup), ExprPiece(RuleSide(n, 0)),
          ExprPiece(RuleSide(n, 1))});
  *KindRecord<RuleData>(n) = d;
}

void dRule(DrawContext& dc, Obj** n) {
  RuleData d = *KindRecord<RuleData>(n);
  dwDraw(dc, n, kRuleTemplate, 2, d.lines,
         {IconPiece(kRuleIcon), PopupPiece(&d.popup), ExprPiece(RuleSide(n, 0)),
          ExprPiece(RuleSide(n, 1))});
}

// ---- Tables, comments, page breaks ---------------------------------------------------------

void sTable(DrawContext& dc, Obj** n) {
  int32_t w = 0, h = 0, m = 0;
  if (auto& f = StatementHooks().sizeTable) f(dc, n, &w, &h, &m);
  // Rounds up to the smallest multiple of 32 that is at least w + 3: a width of 29 gives 32, and
  // 30 gives 64. Without a sizeTable hook the box is 32 wide and has no height.
  dc.tWidth = (w + 34) / 32 * 32;
  dc.tHeight = h;
  dc.tMath = m;
}

void dTable(DrawContext& dc, Obj** n) {
  if (auto& f = StatementHooks().drawTable) f(dc, n);
}

void sComm(DrawContext& dc, Obj** n) {
  // Cleared first, so that without a hook the comment is empty instead of taking over the box of
  // the node sized before it.
  dc.tWidth = dc.tHeight = dc.tMath = 0;
  if (auto& f = StatementHooks().sizeComment) f(dc, n);
}

void dComm(DrawContext& dc, Obj** n) {
  const oZone where = dc.tWhere;
  if (auto& f = StatementHooks().drawComment) f(dc, n);
  dc.tWhere = where;
  // The icon column is wiped after the comment is drawn, so nothing of the comment remains under
  // the icon. Kinds other than 'c' leave the column blank.
  const oZone column{where.left, where.top, where.left + dc.dIconSize + dc.dIconHalf, where.bottom, 0, 0};
  dc.DrawPort->eraseZone(&column);
  auto& kind = StatementHooks().commentKind;
  if (kind && kind(n) == 'c') {
    // Drawing the comment may have left other colours on the port, so they are set again for the
    // icon.
    dc.DrawPort->setColors(&oBlack, &oWhite);
    DrawIconAt(dc, kCommentIcon, where.left + dc.dOne, where.top + dc.dOne);
  }
}

void sPageBreak(DrawContext& dc, Obj**) {
  dc.tWidth = dc.tHeight = dc.dIconSize + dc.dTwo;
  dc.tMath = dc.tHeight / 2;
}

void dPageBreak(DrawContext& dc, Obj** n) {
  const oZone where = dc.tWhere;
  DrawIconAt(dc, kPageBreakIcon, where.left + dc.dOne, where.top + dc.dOne);
  dPropDots(dc, n, 0);
  dc.DrawPort->frameZone(&where, dc.dOne, &oWhite, kLineSolid, 0);
}

void dPropBGColor(DrawContext&, Obj**) {}

// ---- Statements kept as text -----------------------------------------------------------------

namespace {
const char* KeptMessage() {
  const char* text = oGetString(kKeptStatementMessage);
  return text ? text : "";
}
int32_t KeptLineHeight(DrawContext& dc) {
  const oFontEntry* f = oGetMetrics(dc.dItalic[1], dc.dSixteen);
  return f ? f->metrics.lineHeight : dc.dSmallSize;
}
}  // namespace

void sKept(DrawContext& dc, Obj** n) {
  const int32_t w = dc.SizePort->stringWidth(KeptMessage(), dc.dItalic[1]);
  dc.tWidth = dc.dIconSize + dc.dFour + w + dc.dEight;
  dc.tHeight = std::max(dc.dIconSize, KeptLineHeight(dc)) + 2 * dc.dTwo;
  dc.tMath = dc.tHeight / 2;
  // Only the message is shown, so the children are hidden and their zones emptied; a zone from an
  // earlier layout would still give them a place on screen.
  for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i) {
    if (Obj** c = SubObj(n, i)) {
      (*c)->flags |= kFlagHidden;
      ObjZone(c) = oZone{};
    }
  }
}

void dKept(DrawContext& dc, Obj** n) {
  const oZone where = dc.tWhere;
  oGraphPort* p = dc.DrawPort;
  const oFontEntry* f = oGetMetrics(dc.dItalic[1], dc.dSixteen);
  const int32_t ascent = f ? f->metrics.ascent : dc.dSmallSize;
  const int32_t height = f ? f->metrics.height : dc.dSmallSize;
  p->setColors(&ErrorColor, &oWhite);
  // The text is centred by its height and then moved down to its baseline. In a box 24 high with
  // text 12 high and an ascent of 9, the baseline is (24 - 12) / 2 + 9 = 15 below the top.
  p->drawString(KeptMessage(), dc.dItalic[1], where.left + dc.dIconSize + dc.dFour,
                where.top + (where.bottom - where.top - height) / 2 + ascent);
  p->setColors(&oBlack, &oWhite);
  // Kinds not named here, conclusions and declarations among them, get the plain assumption icon.
  const int32_t* images = IsTheory(n) ? kTheoryIcon : (*n)->type == oKind::Rule ? kRuleIcon
                          : (*n)->type == oKind::Independent ? kIndependentIcon : &acicons[0];
  DrawIconAt(dc, images, where.left + dc.dOne, where.top + where.math - dc.dIconHalf);
  dPropDots(dc, n, 0);
}

// ---- Outline dots --------------------------------------------------------------------------

void dPropDots(DrawContext& dc, Obj** statement, uint8_t erase) {
  // Everything is drawn dHalf above the bottom edge. With dShowIcons off, a collapsed statement
  // gets no mark and is treated like an open one.
  const oZone w = dc.tWhere;
  const int32_t y = w.bottom - dc.dHalf;
  const int32_t x0 = w.left + dc.dIconSize + dc.dQuarterSize[0];
  const uint8_t flags = (*statement)->flags;
  const bool collapsed = (flags & kFlagCollapsed) != 0;
  oGraphPort* p = dc.DrawPort;
  // Collapsed and locked together give a short solid line in place of dots. This case returns
  // early and does not look at erase.
  if (collapsed && (flags & kFlagLocked) && dc.dShowIcons) {
    auto& ps = TypesetHooks().printingThroughPostScript;
    p->startLine(ps && ps() ? dc.dTwo : dc.dHalf);
    p->moveTo(x0, y);
    p->lineTo(x0 + p->sixteenPoints, y);
    p->endLine();
    return;
  }
  if (collapsed && dc.dShowIcons) {
    Obj** parent = (*statement)->parent;
    int32_t n = 0;
    if (parent) {
      const int32_t i = (*statement)->index;
      // The row of dots grows with the difference of the two results: equal values give 3 dots, a
      // difference of 2 gives 5. A statement without a parent gets none.
      n = PropAndKids(parent, i) - PropAndInlaws(parent, i) + 3;
    }
    std::vector<int32_t> xs;
    // The positions stop before the right edge and are kept in a list, because the erasing below
    // has to step around the same dots.
    for (int32_t i = 0; i < n && x0 + i * dc.dFour < w.right; ++i) xs.push_back(x0 + i * dc.dFour);
    p->startLine(dc.dHalf);
    for (int32_t x : xs) p->dotAt(x, y);
    p->endLine();
    // The bottom line is painted in the background colour in pieces that leave dHalf free on both
    // sides of each dot, so the dots just drawn survive. With dHalf 1, a dot at 20 leaves 19 to 21
    // untouched.
    if (erase) {
      p->startDeluxeLine(dc.dHalf, &p->backColor, kLineSolid, 0);
      p->moveTo(w.left, y);
      for (int32_t x : xs) {
        p->lineTo(x - dc.dHalf, y);
        p->moveTo(x + dc.dHalf, y);
      }
      p->lineTo(w.right - dc.dHalf, y);
      p->endLine();
    }
    return;
  }
  // With no dots to spare, the line is erased in one stroke, which removes marks left from when
  // the statement was collapsed.
  if (erase) {
    p->startDeluxeLine(dc.dHalf, &p->backColor, kLineSolid, 0);
    p->moveTo(w.left, y);
    p->lineTo(w.right - dc.dHalf, y);
    p->endLine();
  }
}

namespace {

// Measures a name at a size level on port (null: the current measuring port).
void MeasureNameAt(DrawContext& dc, Obj** name, int32_t level, oGraphPort* port, oZone* zone) {
  *zone = oZone{};
  if (name == nullptr) return;
  oMeasurePort* saved = dc.SizePort;
  // The measuring port is changed only for a different port, and the earlier one is put back
  // below, so later sizing goes on with its own port.
  const bool swap = port != nullptr && port != dc.SizePort;
  if (swap) SetSizePort(dc, port);
  if (dc.SizePort) {
    SizeTree(dc, name, level);
    // The box is moved to the origin: a name from 5 to 45 is stored as 0 to 40. The math axis is
    // counted from the top already and needs no shift.
    const oZone& z = ObjZone(name);
    *zone = oZone{0, 0, z.right - z.left, z.bottom - z.top, z.math, z.base};
  }
  if (swap && saved) SetSizePort(dc, saved);
}

// Measures the declared name of decl at every size level on dc, for port.
void MeasureDeclaredName(DrawContext& dc, Obj** decl, oMeasurePort* port) {
  oGraphPort* on = dynamic_cast<oGraphPort*>(port);
  Obj** name = VarNameToMeasure(decl);
  oZone byLevel[kVarSizeLevels];
  // Each pass overwrites the zones in the name itself, so going downwards leaves it laid out at
  // level 0. The results are stored together once every level is measured.
  for (int32_t level = kVarSizeLevels - 1; level >= 0; --level) MeasureNameAt(dc, name, level, on, &byLevel[level]);
  StoreVarSizes(decl, byLevel);
}

// The sizing that rows, declarations, conclusions and knowledge ask of the typesetter: a
// statement's cached box dropped, a name measured. Hooks a test or a higher layer set first are
// kept.
void ConnectTheoryDisplay() {
  auto& h = TheoryHooks();
  auto fill = [](auto& hook, auto fn) {
    if (!hook) hook = fn;
  };
  // Until the notebook layer hands over its notebook (InstallNotebookHooks sets these), a
  // changed statement has no view to be sized for: its cached boxes and pictures are dropped.
  fill(h.DeSizeObj, DeSizeUnshown);
  fill(h.DeDrawObj, DeDrawUnshown);
  fill(h.DeSizeNotebook, [] {});
  // The engine declares names with no context at hand: a name it asks to be measured comes out
  // empty, which leaves its sizes unknown, and the first sizing of the declaration or of a
  // reference to it measures it on the context and port that sizing runs on (SetVarSizes below).
  fill(h.MeasureName, [](Obj**, int32_t, oGraphPort*, oZone* zone) { *zone = oZone{}; });
  // A reference is sized from its declaration's cached name sizes: whatever dropped them (a
  // preference that changes sizes, a new declaration) has them measured again here, on the
  // context that sizes the reference or declaration and the port it sizes for (its current
  // measuring port when that one cannot draw).
  fill(TypesetHooks().SetVarSizes, MeasureDeclaredName);
}

}  // namespace

void InitStatementTables() {
  // Calling this again is harmless to hooks already filled, since they are kept, and registers the
  // same handlers once more.
  ConnectTheoryDisplay();
  struct Entry {
    uint8_t kind;
    SizeHandler s;
    DrawHandler d;
  };
  // Each size handler must stay with its own draw handler, which relies on what it stored. sKept
  // and dKept are not listed because a kept statement keeps its own kind, from which dKept picks
  // the icon.
  const Entry entries[] = {
      {'M', sMTheory, dMTheory}, {'T', sTheory, dTheory},     {'A', sAssum, dAssum},
      {'C', sConc, dConc},       {'V', sVarDef, dVarDef},     {'I', sIndep, dIndep},
      {'H', sRule, dRule},       {'N', sTable, dTable},       {'Q', sComm, dComm},
      {'B', sPageBreak, dPageBreak},
  };
  for (const Entry& e : entries) {
    SizeMsg.Register(e.kind, e.s);
    DrawMsg.Register(e.kind, e.d);
  }
}

