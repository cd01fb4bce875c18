// Statement layout: the size and draw handlers of the statement kinds and the outline dots.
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
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/sentence.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/theory_layout.h"
#include "typeset/typeset_hooks.h"
#include "typeset/word_wrap.h"
#include "typeset/zone.h"

const oColor ErrorColor{207, 0, 32, 255};
const oColor AuxErrorColor{112, 0, 32, 255};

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

bool IconsShown() { return Metrics.dShowIcons || Metrics.gShowIcons; }

// An icon in the dIconSize square at (h, v): statement icons or graph icons as the
// preferences choose.
void DrawIconAt(const int32_t* images, int32_t h, int32_t v) {
  oZone z{h, v, 0, 0, 0, 0};
  SizePropIcon(&z);
  if (Metrics.dShowIcons) {
    DrawPropIcon(images[0], images[1], images[2], &z);
  } else if (Metrics.gShowIcons) {
    DrawGraphIcon(images[0], images[1], images[2], &z);
  }
}

// The pixmap cache bracket: draw runs only when no cached picture covers the statement.
template <class Draw>
void ThroughCache(Obj** statement, Draw draw) {
  auto& hooks = StatementHooks();
  const oZone where = Metrics.tWhere;
  if (hooks.cacheUndrawn ? hooks.cacheUndrawn(statement, &where, kConfScreen) : true) draw();
  if (hooks.endCacheDrawn) hooks.endCacheDrawn();
}

Obj** Expression(Obj** statement) {
  return (*statement)->count > 0 ? SubObj(statement, 0) : nullptr;
}

EquationData Equation(Obj** statement) { return *KindRecord<EquationData>(statement); }

const char* StepsText(Obj** conclusion) {
  if (!Metrics.UpdatePrefs || !Metrics.UpdatePrefs->showSteps) return nullptr;
  auto& f = StatementHooks().getStepsDepiction;
  const char* s = f ? f(conclusion) : nullptr;
  return s && *s ? s : nullptr;
}

// The absolute zone of a child drawn from the statement being drawn.
oZone AbsoluteZone(Obj** child) {
  oZone z = (*child)->zone;
  oOffsetZone(&z, Metrics.here.h, Metrics.here.v);
  return z;
}

}  // namespace

int32_t StatementWrapWidth(Obj** statement) {
  const int32_t sixteen = Metrics.SizePort ? Metrics.SizePort->sixteenPoints : Metrics.oScreenSixteenPoints;
  for (Obj** p = (*statement)->parent; p; p = (*p)->parent) {
    if (IsGraph(p)) {
      auto& f = StatementHooks().graphFrameWidth;
      const int32_t points = f ? f(p) : 0;
      return points * sixteen / 16 - Metrics.dEight;
    }
  }
  return Metrics.PageWidthScreenUnits * sixteen / 16;
}

// ---- Theories ----------------------------------------------------------------------------

void sMTheory(Obj** n) {
  oZone z{0, 0, 0, 0, 0, 0};
  SizeTheory(n, &z);
  Metrics.tWidth = z.right;
  Metrics.tHeight = z.bottom;
  Metrics.tMath = z.math;
}

void dMTheory(Obj** n) { DrawTheory(n); }

void sTheory(Obj** n) {
  oZone z{Metrics.dFour + Metrics.dOne, Metrics.dFour, Metrics.dFour + Metrics.dOne, Metrics.dFour, 0, 0};
  SizeTheory(n, &z);
  Metrics.tWidth = z.right;
  Metrics.tHeight = Metrics.dFour + std::max(z.bottom, Metrics.dIconSize);
  Metrics.tMath = Metrics.dFour + z.math;
}

void dTheory(Obj** n) {
  const oZone where = Metrics.tWhere;
  DrawTheory(n);
  Metrics.tWhere = where;
  auto& th = TypesetHooks();
  Notebook* nb = th.activeNotebook ? th.activeNotebook() : nullptr;
  Prefs* active = nb && th.notebookPrefs ? th.notebookPrefs(nb) : nullptr;
  if (active == nullptr || active->printStyle == 1) EraseTheory(where, n, oPoint{where.left, where.top});
  oGraphPort* p = Metrics.DrawPort;
  const int32_t x1 = where.left + Metrics.dOne, y1 = where.top + Metrics.dOne;
  const int32_t x2 = std::min(where.right - Metrics.dTwo, 32000), y2 = where.bottom - Metrics.dTwo;
  p->startLine(Metrics.dHalf);
  p->moveTo(x2, y2);
  p->lineTo(x1, y2);
  if (IconsShown()) {
    const int32_t notch = Metrics.dIconSize + Metrics.dTwo;
    p->lineTo(x1, y1 + notch);
    p->lineTo(x1 + notch, y1 + notch);
    p->lineTo(x1 + notch, y1);
  } else {
    p->lineTo(x1, y1);
  }
  p->lineTo(x2, y1);
  p->lineTo(x2, y2);
  p->endLine();
  if (IconsShown()) DrawIconAt(kTheoryIcon, x1, y1);
  dPropDots(n, 0);
}

// ---- Assumptions and conclusions -----------------------------------------------------------

void sAssumConclude(Obj** n) {
  // Without an expression the statement keeps the icon's box.
  int32_t w = 0, h = 0, m = 0;
  Obj** e = Expression(n);
  if (e) {
    SizeObj(e);
    const oZone& z = (*e)->zone;
    w = z.right - z.left;
    h = z.bottom - z.top;
    m = z.math;
  }
  Metrics.tMath = Metrics.dOne + std::max(m, Metrics.dIconHalf);
  Metrics.tHeight = Metrics.tMath + Metrics.dOne + std::max(h - m, Metrics.dIconHalf);
  Metrics.tWidth = Metrics.dIconSize + w + Metrics.dSixteen;
  if (e) {
    const oZone z = (*e)->zone;
    OffsetObj(e, Metrics.dIconSize + Metrics.dFour - z.left, Metrics.tMath - m - z.top);
  }
}

void sAssum(Obj** n) { sAssumConclude(n); }

void sConc(Obj** n) {
  sAssumConclude(n);
  if (Equation(n).error != 0) {
    Metrics.tWidth += 30 * Metrics.dSmallSize;
    const oFontEntry* f = oGetMetrics(Metrics.dItalic[1], Metrics.dSixteen);
    const int32_t line = f ? f->metrics.lineHeight : Metrics.dSmallSize;
    Metrics.tHeight = std::max(Metrics.tHeight, 4 * line);
  } else if (const char* steps = StepsText(n)) {
    Metrics.tWidth += Metrics.SizePort->stringWidth(steps, Metrics.dItalic[2]) + Metrics.dFour;
  }
}

void dAssumConclude(Obj** statement, int32_t conclusion) {
  ThroughCache(statement, [&] {
    if (Obj** e = Expression(statement)) DrawObj(e);
    const int32_t def = (Equation(statement).flags & kEquationDefinition) ? 1 : 0;
    const int32_t* images = &acicons[static_cast<size_t>((def * 2 + (conclusion ? 1 : 0)) * 3)];
    DrawIconAt(images, Metrics.tWhere.left + Metrics.dOne, Metrics.tWhere.top + Metrics.tWhere.math - Metrics.dIconHalf);
    dPropDots(statement, 0);
  });
}

void dAssum(Obj** n) { dAssumConclude(n, 0); }

void dConc(Obj** n) {
  const EquationData eq = Equation(n);
  const oZone where = Metrics.tWhere;
  if (eq.error != 0) {
    Metrics.DrawPort->setColors(eq.error == kErrContingencyFailed ? &AuxErrorColor : &ErrorColor, &oWhite);
  }
  dAssumConclude(n, 1);
  Metrics.tWhere = where;
  if (eq.error != 0) {
    const char* head = oGetString(kReplayErrorMessage);
    std::string text = head ? head : "";
    text += oErrorString(static_cast<int16_t>(eq.error));
    if (const char* aux = oGetErrorAuxString(); aux && *aux) text.append(" -- ").append(aux);
    const oZone z{where.right - 30 * Metrics.dSmallSize, where.top, where.right, where.bottom, 0, 0};
    oDrawWordWrap(Metrics.DrawPort, text.c_str(), Metrics.dItalic[1], &z);
    Metrics.DrawPort->setColors(&oBlack, &oWhite);
  } else if (const char* steps = StepsText(n)) {
    const std::string copy(steps);
    const int32_t w = Metrics.DrawPort->stringWidth(copy.c_str(), Metrics.dItalic[2]);
    Metrics.DrawPort->drawString(copy.c_str(), Metrics.dItalic[2], where.right - Metrics.dOne - w, where.top + where.math);
  }
  if (eq.flags & kEquationOutOfDate) {
    if (Obj** e = Expression(n)) {
      CrossHatchZone(AbsoluteZone(e));
    }
  }
}

// ---- Sentence statements -------------------------------------------------------------------

void sVarDef(Obj** n) {
  if (!KindRecord<VarDefData>(n)->sizesValid) {
    if (auto& f = TypesetHooks().SetVarSizes) {
      f(n, Metrics.SizePort);
    } else {
      SetVarSizes(n, Metrics.DrawPort);
    }
  }
  const int32_t width = StatementWrapWidth(n);
  VarDefData d = *KindRecord<VarDefData>(n);
  dwSize(Metrics.dOne, kDeclarationTemplate, width, 3, d.lines,
         {IconPiece(kDeclarationIcon), PopupPiece(&d.classPopup), ExprPiece(Expression(n)),
          PopupPiece(&d.behaviorPopup)});
  VarDefData* r = KindRecord<VarDefData>(n);
  r->classPopup = d.classPopup;
  r->behaviorPopup = d.behaviorPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dVarDef(Obj** n) {
  VarDefData d = *KindRecord<VarDefData>(n);
  dwDraw(n, kDeclarationTemplate, 3, d.lines,
         {IconPiece(kDeclarationIcon), PopupPiece(&d.classPopup), ExprPiece(Expression(n)),
          PopupPiece(&d.behaviorPopup)});
}

void sIndep(Obj** n) {
  const int32_t width = StatementWrapWidth(n);
  IndepData d = *KindRecord<IndepData>(n);
  dwSize(Metrics.dOne, kIndependentTemplate, width, 2, d.lines,
         {IconPiece(kIndependentIcon), ExprPiece(Expression(n)), PopupPiece(&d.popup)});
  *KindRecord<IndepData>(n) = d;
}

void dIndep(Obj** n) {
  IndepData d = *KindRecord<IndepData>(n);
  dwDraw(n, kIndependentTemplate, 2, d.lines,
         {IconPiece(kIndependentIcon), ExprPiece(Expression(n)), PopupPiece(&d.popup)});
}

namespace {
Obj** RuleSide(Obj** n, int32_t i) { return (*n)->count > i ? SubObj(n, i) : nullptr; }
}  // namespace

void sRule(Obj** n) {
  const int32_t width = StatementWrapWidth(n);
  RuleData d = *KindRecord<RuleData>(n);
  dwSize(Metrics.dOne, kRuleTemplate, width, 2, d.lines,
         {IconPiece(kRuleIcon), PopupPiece(&d.popup), ExprPiece(RuleSide(n, 0)),
          ExprPiece(RuleSide(n, 1))});
  *KindRecord<RuleData>(n) = d;
}

void dRule(Obj** n) {
  RuleData d = *KindRecord<RuleData>(n);
  dwDraw(n, kRuleTemplate, 2, d.lines,
         {IconPiece(kRuleIcon), PopupPiece(&d.popup), ExprPiece(RuleSide(n, 0)),
          ExprPiece(RuleSide(n, 1))});
}

// ---- Tables, comments, page breaks ---------------------------------------------------------

void sTable(Obj** n) {
  int32_t w = 0, h = 0, m = 0;
  if (auto& f = StatementHooks().sizeTable) f(n, &w, &h, &m);
  Metrics.tWidth = (w + 34) / 32 * 32;
  Metrics.tHeight = h;
  Metrics.tMath = m;
}

void dTable(Obj** n) {
  if (auto& f = StatementHooks().drawTable) f(n);
}

void sComm(Obj** n) {
  Metrics.tWidth = Metrics.tHeight = Metrics.tMath = 0;
  if (auto& f = StatementHooks().sizeComment) f(n);
}

void dComm(Obj** n) {
  const oZone where = Metrics.tWhere;
  if (auto& f = StatementHooks().drawComment) f(n);
  Metrics.tWhere = where;
  const oZone column{where.left, where.top, where.left + Metrics.dIconSize + Metrics.dIconHalf, where.bottom, 0, 0};
  Metrics.DrawPort->eraseZone(&column);
  auto& kind = StatementHooks().commentKind;
  if (kind && kind(n) == 'c') {
    Metrics.DrawPort->setColors(&oBlack, &oWhite);
    DrawIconAt(kCommentIcon, where.left + Metrics.dOne, where.top + Metrics.dOne);
  }
}

void sPageBreak(Obj**) {
  Metrics.tWidth = Metrics.tHeight = Metrics.dIconSize + Metrics.dTwo;
  Metrics.tMath = Metrics.tHeight / 2;
}

void dPageBreak(Obj** n) {
  const oZone where = Metrics.tWhere;
  DrawIconAt(kPageBreakIcon, where.left + Metrics.dOne, where.top + Metrics.dOne);
  dPropDots(n, 0);
  Metrics.DrawPort->frameZone(&where, Metrics.dOne, &oWhite, kLineSolid, 0);
}

void dPropBGColor(Obj**) {}

// ---- Statements kept as text -----------------------------------------------------------------

namespace {
const char* KeptMessage() {
  const char* text = oGetString(kKeptStatementMessage);
  return text ? text : "";
}
int32_t KeptLineHeight() {
  const oFontEntry* f = oGetMetrics(Metrics.dItalic[1], Metrics.dSixteen);
  return f ? f->metrics.lineHeight : Metrics.dSmallSize;
}
}  // namespace

void sKept(Obj** n) {
  const int32_t w = Metrics.SizePort->stringWidth(KeptMessage(), Metrics.dItalic[1]);
  Metrics.tWidth = Metrics.dIconSize + Metrics.dFour + w + Metrics.dEight;
  Metrics.tHeight = std::max(Metrics.dIconSize, KeptLineHeight()) + 2 * Metrics.dTwo;
  Metrics.tMath = Metrics.tHeight / 2;
  for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i) {
    if (Obj** c = SubObj(n, i)) {
      (*c)->flags |= kFlagHidden;
      (*c)->zone = oZone{};
    }
  }
}

void dKept(Obj** n) {
  const oZone where = Metrics.tWhere;
  oGraphPort* p = Metrics.DrawPort;
  const oFontEntry* f = oGetMetrics(Metrics.dItalic[1], Metrics.dSixteen);
  const int32_t ascent = f ? f->metrics.ascent : Metrics.dSmallSize;
  const int32_t height = f ? f->metrics.height : Metrics.dSmallSize;
  p->setColors(&ErrorColor, &oWhite);
  p->drawString(KeptMessage(), Metrics.dItalic[1], where.left + Metrics.dIconSize + Metrics.dFour,
                where.top + (where.bottom - where.top - height) / 2 + ascent);
  p->setColors(&oBlack, &oWhite);
  const int32_t* images = IsTheory(n) ? kTheoryIcon : (*n)->type == oKind::Rule ? kRuleIcon
                          : (*n)->type == oKind::Independent ? kIndependentIcon : &acicons[0];
  DrawIconAt(images, where.left + Metrics.dOne, where.top + where.math - Metrics.dIconHalf);
  dPropDots(n, 0);
}

// ---- Outline dots --------------------------------------------------------------------------

void dPropDots(Obj** statement, uint8_t erase) {
  const oZone w = Metrics.tWhere;
  const int32_t y = w.bottom - Metrics.dHalf;
  const int32_t x0 = w.left + Metrics.dIconSize + Metrics.dQuarterSize[0];
  const uint8_t flags = (*statement)->flags;
  const bool collapsed = (flags & kFlagCollapsed) != 0;
  oGraphPort* p = Metrics.DrawPort;
  if (collapsed && (flags & kFlagLocked) && Metrics.dShowIcons) {
    auto& ps = TypesetHooks().printingThroughPostScript;
    p->startLine(ps && ps() ? Metrics.dTwo : Metrics.dHalf);
    p->moveTo(x0, y);
    p->lineTo(x0 + p->sixteenPoints, y);
    p->endLine();
    return;
  }
  if (collapsed && Metrics.dShowIcons) {
    Obj** parent = (*statement)->parent;
    int32_t n = 0;
    if (parent) {
      const int32_t i = (*statement)->index;
      n = PropAndKids(parent, i) - PropAndInlaws(parent, i) + 3;
    }
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < n && x0 + i * Metrics.dFour < w.right; ++i) xs.push_back(x0 + i * Metrics.dFour);
    p->startLine(Metrics.dHalf);
    for (int32_t x : xs) p->dotAt(x, y);
    p->endLine();
    if (erase) {
      p->startDeluxeLine(Metrics.dHalf, &p->backColor, kLineSolid, 0);
      p->moveTo(w.left, y);
      for (int32_t x : xs) {
        p->lineTo(x - Metrics.dHalf, y);
        p->moveTo(x + Metrics.dHalf, y);
      }
      p->lineTo(w.right - Metrics.dHalf, y);
      p->endLine();
    }
    return;
  }
  if (erase) {
    p->startDeluxeLine(Metrics.dHalf, &p->backColor, kLineSolid, 0);
    p->moveTo(w.left, y);
    p->lineTo(w.right - Metrics.dHalf, y);
    p->endLine();
  }
}

namespace {

// Measures a name at a size level on port (null: the current measuring port).
void MeasureNameAt(Obj** name, int32_t level, oGraphPort* port, oZone* zone) {
  *zone = oZone{};
  if (name == nullptr) return;
  oMeasurePort* saved = Metrics.SizePort;
  const bool swap = port != nullptr && port != Metrics.SizePort;
  if (swap) SetSizePort(port);
  if (Metrics.SizePort) {
    SizeTree(name, level);
    const oZone& z = (*name)->zone;
    *zone = oZone{0, 0, z.right - z.left, z.bottom - z.top, z.math, z.base};
  }
  if (swap && saved) SetSizePort(saved);
}

// The sizing that rows, declarations, conclusions and knowledge ask of the typesetter: a
// statement's cached box dropped, a name measured. Hooks a test or a higher layer set first are
// kept.
void ConnectTheoryDisplay() {
  auto& h = TheoryHooks();
  auto fill = [](auto& hook, auto fn) {
    if (!hook) hook = fn;
  };
  fill(h.DeSizeObj, [](Obj** o) { DeSizeObj(o); });
  fill(h.DeDrawObj, [](Obj** o) { DeDrawObj(o); });
  fill(h.DeSizeNotebook, [] {
    auto& th = TypesetHooks();
    if (Notebook* nb = th.activeNotebook ? th.activeNotebook() : nullptr) DeSizeNotebook(nb);
  });
  fill(h.MeasureName, MeasureNameAt);
  // A reference is sized from its declaration's cached name sizes: whatever dropped them (a
  // preference that changes sizes, a new declaration) has them measured again here, on the
  // port being sized for (the current measuring port when that one cannot draw).
  fill(TypesetHooks().SetVarSizes, [](Obj** decl, oMeasurePort* port) {
    SetVarSizes(decl, dynamic_cast<oGraphPort*>(port));
  });
}

}  // namespace

void InitStatementTables() {
  ConnectTheoryDisplay();
  struct Entry {
    uint8_t kind;
    SizeHandler s;
    DrawHandler d;
  };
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
