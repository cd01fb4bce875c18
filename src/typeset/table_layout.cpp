// Layout and drawing of numeric tables.
#include "typeset/table_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/effects.h"
#include "core/messages.h"
#include "expr/display_utils.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "numeric/tables.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/prefs.h"
#include "typeset/sentence.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/statements.h"
#include "typeset/zone.h"

// Sizes and draws a numeric table as a strip, with a sentence, a bar chart and a details button,
// and under it an optional panel of header fields and value rows. SizeTable has to run before
// drawing, because it stores line breaks, widths, strip height and value range in the table's
// record, where DrawTable, the cell geometry and the editor placement read them. The geometry
// methods give zones relative to the table's top-left, and DrawTable adds the table's position.
// The number of a selected field is skipped, since the editor is drawn on that cell last.
const int32_t kTableIcon[3] = {14944, 14928, 14912};
const int32_t kTableDefinitionIcon[3] = {14992, 14976, 14960};
const int32_t kDetailsIcon[3] = {16160, 16224, 16288};
const int32_t kDetailsShownIcon[3] = {16320, 16352, 16384};

namespace {

// Details button size by icon size index (width x height).
constexpr int32_t kDetailsSize[6][2] = {{9, 13}, {16, 25}, {32, 50}, {64, 100}, {128, 200}, {256, 400}};

// The clamp keeps an icon index outside 0 to 5 from reading past the size table.
int32_t DetailsWidth(DrawContext& dc) { return kDetailsSize[std::clamp(dc.dIconIndex, 0, 5)][0]; }
int32_t DetailsHeight(DrawContext& dc) { return kDetailsSize[std::clamp(dc.dIconIndex, 0, 5)][1]; }

const int32_t* SentenceIcon(Obj** t) {
  return (TableRec(t)->flags & kTableDefinition) ? kTableDefinitionIcon : kTableIcon;
}

// Relies on the stripHeight stored by SizeTable. Cell geometry and drawing both start from this
// value, which keeps the editor aligned with the drawn numbers.
int32_t FirstRowTop(DrawContext& dc, Obj** t) {
  return TableRec(t)->stripHeight + dc.dMainSize + dc.dEight + dc.dTwo;
}

// The text of a number as the panel shows it: the displayed digits and the letter e.
void CellText(double v, char* buf) { FormatReal(v, buf, true, 0); }

int32_t Font(const int32_t* fonts, int32_t level) { return fonts ? fonts[level] : 0; }

void DrawText(DrawContext& dc, const char* text, const int32_t* fonts, int32_t level, int32_t h,
              int32_t baseline) {
  if (dc.DrawPort) dc.DrawPort->drawString(text, Font(fonts, level), h, baseline);
}

int32_t TextWidth(DrawContext& dc, const char* text, const int32_t* fonts, int32_t level) {
  return TxtWidth(dc, level, fonts, text, static_cast<int32_t>(strlen(text)));
}

std::string Message(int32_t n) {
  const char* s = oGetString(static_cast<int16_t>(n));
  return s ? s : "";
}

// The text of a name: a symbol's own, or that of the declaration a reference names.
std::string NameText(Obj** e) {
  // A reference without a usable declaration stays a VarRef here, so it fails the Symbol test
  // below and gives an empty name.
  if ((*e)->type == oKind::VarRef) {
    Obj** decl = VarRefDecl(e);
    if (decl && (*decl)->count >= 1 && SubObj(decl, 0)) e = SubObj(decl, 0);
  }
  if ((*e)->type == oKind::Symbol) return LeafText(e);
  return "";
}

}  // namespace

int32_t TableLineHeight(DrawContext& dc) {
  int32_t l = dc.dMainSize;
  if (dc.UpdatePrefs && dc.UpdatePrefs->digitsDescend) l += dc.dQuarterSize[0];
  return l;
}

// The width grows with the logarithm of the row count, so long tables stay compact: at sixteen =
// 16, 10 rows give 119 and 1000 rows give 314. For a complex table the stride makes the range
// cover the first number of each row only.
void SizeTableDisplay(DrawContext& dc, Obj** t) {
  const int32_t n = TableRec(t)->count;
  const int32_t sixteen = dc.SizePort ? dc.SizePort->sixteenPoints : 16;
  const int32_t width = static_cast<int32_t>(sixteen * (1 + 2.7 * std::log(n + 1.0)));
  const int32_t height = std::max(DetailsHeight(dc) - 4, dc.dMainSize);
  double lo = std::numeric_limits<double>::quiet_NaN(), hi = lo;
  const int32_t stride = TableStride(t);
  for (int32_t i = 0; i < n; ++i) {
    const double v = TableValues(t)[i * stride];
    if (std::isfinite(v)) {
      // Both limits start as NaN, and a comparison with NaN is false, so the negated tests let the
      // first finite value set both. With no finite value they stay NaN, which the drawing code
      // checks for.
      if (!(v >= lo)) lo = v;
      if (!(v <= hi)) hi = v;
    }
    if ((i & 63) == 63) oTakeABreath();
  }
  TableData* d = TableRec(t);
  d->displayWidth = width;
  d->displayHeight = height;
  d->minimum = lo;
  d->maximum = hi;
}

// Header fields have negative codes, and a negative code without its own case keeps the first
// header position. Codes from 0 up index the stored numbers.
void GetTableCellLocation(DrawContext& dc, Obj** t, int32_t field, oZone* z) {
  const TableData d = *TableRec(t);
  const int32_t m = dc.dMainSize, l = TableLineHeight(dc);
  const int32_t y1 = FirstRowTop(dc, t);
  int32_t left = 7 * m, top = y1;
  switch (field) {
    case kFieldEnd: left = 7 * m + d.cellWidth + dc.dDoubleSize[0]; break;
    case kFieldCount: top = y1 + l; break;
    case kFieldStep:
      left = 7 * m + d.cellWidth + dc.dDoubleSize[0];
      top = y1 + l;
      break;
    default:
      if (field >= 0) {
        left = d.cellWidth + d.headWidth + 4 * m;
        int32_t row = field;
        // A complex row holds two numbers, so field 5 is row 2, second column.
        if (d.flags & kTableComplex) {
          if (field & 1) left += d.cellWidth;
          row = field / 2;
        }
        top = y1 + 3 * l + dc.dFour + row * l;
      }
  }
  z->left = left;
  z->top = top;
  // The zone stops a sixteenth short of the line height, so zones on neighbouring lines do not
  // touch: a line of 16 gives a zone of 15.
  z->bottom = top + (15 * l) / 16;
  z->right = left + d.cellWidth - (field < 0 ? m : 0);
  z->math = dc.dHalfSize[0];
}

void GetTableDetailsZone(DrawContext& dc, Obj** t, oZone* z) {
  const TableData d = *TableRec(t);
  // The chart starts 2 past the sentence and its frame reaches 2 past the bars, ending at
  // sentenceWidth + displayWidth + 4. Starting at 6 leaves a gap of 2 before the button.
  z->left = d.sentenceWidth + d.displayWidth + 6;
  z->top = 1;
  z->right = z->left + DetailsWidth(dc);
  z->bottom = z->top + DetailsHeight(dc);
  z->math = 0;
}

// Needs stripHeight, cellWidth and headWidth already stored, because the cell location is computed
// from them.
void PlaceTableEditor(DrawContext& dc, Obj** t) {
  Obj** editor = TableEditor(t);
  if (editor == nullptr) return;
  if (TableRec(t)->selected == kFieldNone || !(TableRec(t)->flags & kTableDetails)) {
    (*editor)->flags |= kFlagHidden;
    return;
  }
  (*editor)->flags &= static_cast<uint8_t>(~kFlagHidden);
  {
    ScopedValue atLevel(dc.theSize, 1);
    SizeObj(dc, editor);
  }
  oZone cellZone;
  GetTableCellLocation(dc, t, TableRec(t)->selected, &cellZone);
  const oZone ez = ObjZone(editor);
  // The move is the difference between the cell's corner and the editor's present corner, so it
  // works wherever sizing left the editor.
  OffsetObj(editor, cellZone.left - ez.left, cellZone.top - ez.top);
}

// The chart is sized first because its width and height enter the strip's size. The panel's
// measures are then stored before the editor is placed, which depends on them.
void SizeTable(DrawContext& dc, Obj** t, int32_t* width, int32_t* height, int32_t* math) {
  const int32_t l = TableLineHeight(dc);
  SizeTableDisplay(dc, t);
  LineStart lines[2];
  memcpy(lines, TableRec(t)->lines, sizeof lines);
  dwSize(dc, dc.dOne, kTableSentence, dc.PageWidthScreenUnits, 2, lines,
         {IconPiece(SentenceIcon(t)), ExprPiece(TableHead(t))});
  const int32_t sentenceWidth = dc.tWidth, sentenceHeight = dc.tHeight, sentenceMath = dc.tMath;
  TableData* d = TableRec(t);
  // The line breaks found here are kept for DrawTable, which draws the sentence with the same
  // breaks.
  memcpy(d->lines, lines, sizeof lines);
  d->sentenceWidth = sentenceWidth;
  int32_t w = d->displayWidth + sentenceWidth + DetailsWidth(dc) + dc.dFour;
  // Stored even when the details are hidden, since DrawTable uses it as the bottom of the strip.
  d->stripHeight = std::max({DetailsHeight(dc), dc.dFour + d->displayHeight, sentenceHeight}) + dc.dTwo;
  int32_t h = d->stripHeight;
  Obj** editor = TableEditor(t);
  if (d->flags & kTableDetails) {
    static const char kSample[] = "xe+0000-9.123456789012345678";
    // The sample is arranged so that a prefix holds exponent, sign, point and the wanted digits: 6
    // displayed digits take 15 characters, "xe+0000-9.12345". The upper limit is the sample's
    // length, 28, reached at 19 digits.
    const int32_t chars = std::clamp(gDisplayedDigits + 9, 1, static_cast<int32_t>(sizeof kSample - 1));
    const int32_t cell = TxtWidth(dc, 0, dc.dPlain, kSample, chars);
    Obj** head = TableHead(t);
    const int32_t headWidth = head ? ObjZone(head).right - ObjZone(head).left : 0;
    d = TableRec(t);
    d->cellWidth = cell;
    d->headWidth = headWidth;
    const int32_t m = dc.dMainSize;
    // The complex width matches the row layout: the argument cell, the head, 4 * m of spacing and
    // two value cells.
    const int32_t panel = (d->flags & kTableComplex) ? 3 * cell + 4 * m + headWidth : 9 * m + 2 * cell;
    w = std::max(w, panel);
    if (editor) {
      PlaceTableEditor(dc, t);
    }
    // Counts three header lines besides the value rows, so 10 rows take 13 lines. The remaining
    // terms cover the button row and the margins.
    h = TableRec(t)->stripHeight + (TableRec(t)->count + 3) * l + m + dc.dSixteen + dc.dFour;
  } else if (editor) {
    (*editor)->flags |= kFlagHidden;
  }
  *width = w;
  *height = h;
  *math = sentenceMath;
}

// Expects tWhere to be the table's zone and y0 to be 3 below its top, since the frame is placed
// from tWhere and the bars from y0.
void DrawTableDisplay(DrawContext& dc, Obj** t, int32_t x0, int32_t y0) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const TableData d = *TableRec(t);
  const int32_t w = d.displayWidth, hh = d.displayHeight, n = d.count;
  double lo = d.minimum, hi = d.maximum;
  if (std::isnan(lo) || std::isnan(hi)) {
    lo = -1;
    hi = 1;
  } else {
    // A margin on the side away from zero, so the smallest bar still shows.
    if (lo > 0) lo -= 0.1 * (hi - lo);
    if (hi < 0) hi += 0.1 * (hi - lo);
  }
  double r = hi - lo;
  // Handles a range that is empty or too narrow to scale by. Testing lo != hi first avoids 0 / 0
  // when both are zero. If all values are 5, the range becomes 0 to 5 and each bar has full
  // height; if all are zero, it becomes -1 to 1.
  if (!(lo != hi && std::fabs(r / (std::fabs(lo) + std::fabs(hi))) >= 1e-10)) {
    if (hi < 0) {
      r = -lo;
      hi = 0;
    } else if (lo <= 0) {
      lo = -1;
      hi = 1;
      r = 2;
    } else {
      lo = 0;
      r = hi;
    }
  }
  const double s = hh / r;
  // Bars grow from zero when the range contains it, otherwise from the range's edge nearest to
  // zero.
  const double base = lo > 0 ? lo : hi <= 0 ? hi : 0;
  const int32_t stride = TableStride(t);
  int32_t left = x0, right = x0;
  int32_t first = 0;
  double cmin = base, cmax = base;
  for (int32_t i = 0; i < n; ++i) {
    const double v = TableValues(t)[i * stride];
    // NaN adds nothing to a bar. Infinities do get into cmin and cmax, and the tests on top and
    // bottom below cut them off at the chart's edge.
    if (!std::isnan(v)) {
      cmin = std::min(cmin, v);
      cmax = std::max(cmax, v);
    }
    // Rows share a bar until the rounded right edge moves by a unit. With w = 314 and n = 1000,
    // row 0 gives offset 0 and row 1 gives offset 1, so the first bar covers both rows. The 64-bit
    // product keeps w * (i + 1) from overflowing.
    right = x0 + static_cast<int32_t>((static_cast<int64_t>(w) * (i + 1) + n / 2) / n);
    const bool last = i == n - 1;
    // Rounding can use up the full width before the last row. In the same example row 998 already
    // ends at 314, so row 999 is widened to 315 to be drawn at all.
    if (right <= left && last) right = left + 1;
    if (right > left) {
      const double top = cmax <= hi ? hi - cmax : 0;
      const double bottom = cmin >= lo ? hi - cmin : r;
      // Below 25 rows each bar gives up one unit on its left as a gap.
      oZone bar{left + (n < 25 ? 1 : 0), y0 + static_cast<int32_t>(std::floor(top * s + 0.5)), right,
                y0 + static_cast<int32_t>(std::floor(bottom * s + 0.5)), 0, 0};
      oColor colour = oBlack;
      if (d.flags & kTableComplex) {
        // A bar that merges several complex rows takes its colour from the middle one.
        const int32_t mid = (first + i) / 2;
        uint8_t rgb[3];
        SetComplexColoring(TableValues(t)[2 * mid], TableValues(t)[2 * mid + 1], rgb, false);
        colour = oColor{rgb[0], rgb[1], rgb[2], 255};
      }
      if (bar.bottom > bar.top) port->paintZone(&bar, &colour);
      oTakeABreath();
      cmin = cmax = base;
      left = right;
      first = i + 1;
    }
  }
  oZone frame{x0 - 2, dc.tWhere.top + 1, right + 2, dc.tWhere.top + 1 + hh + 4, 0, 0};
  port->frameZone(&frame, dc.dHalf, &oBlack, kLineSolid, 0);
}

void DrawTable(DrawContext& dc, Obj** t) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const oZone where = dc.tWhere;
  const int32_t l = TableLineHeight(dc), m = dc.dMainSize;
  TableData d = *TableRec(t);
  oZone strip = where;
  strip.bottom = where.top + d.stripHeight;
  // When the cacheUndrawn hook returns false the strip is not drawn here. Without the hook it is
  // drawn each time.
  auto& cache = StatementHooks().cacheUndrawn;
  const bool draw = cache ? cache(dc, t, &strip, 32768) : true;
  if (draw) {
    LineStart lines[2];
    memcpy(lines, d.lines, sizeof lines);
    dc.tWhere = where;
    dwDrawUncached(dc, t, kTableSentence, 2, lines, {IconPiece(SentenceIcon(t)), ExprPiece(TableHead(t))});
    // Put back after the sentence is drawn, because DrawTableDisplay takes its frame's top from
    // tWhere.
    dc.tWhere = where;
    DrawTableDisplay(dc, t, where.left + d.sentenceWidth + 2, where.top + 3);
    oZone b;
    GetTableDetailsZone(dc, t, &b);
    oOffsetZone(&b, where.left, where.top);
    const int32_t* icon = (d.flags & kTableDetails) ? kDetailsShownIcon : kDetailsIcon;
    DrawPropIcon(dc, icon[0], icon[1], icon[2], &b);
    dPropDots(dc, t, 0);
  }
  if (cache && StatementHooks().endCacheDrawn) StatementHooks().endCacheDrawn(dc);
  if (!(d.flags & kTableDetails)) return;

  // The panel below the strip is drawn directly, visible rows only.
  const int32_t stripBottom = where.top + d.stripHeight;
  // Only what this drawing covers is erased: the rows outside the visible area are not drawn.
  const oZone vis = dc.VisDrawArea;
  oZone below{where.left, std::max(stripBottom, vis.top), where.right, std::min(where.bottom, vis.bottom), 0, 0};
  if (below.bottom > below.top) port->eraseZone(&below);
  oZone panel{where.left + 1, stripBottom + m + dc.dEight - dc.dTwo, where.right - 1, where.bottom - 1, 0, 0};
  port->frameZone(&panel, dc.dHalf, &oBlack, kLineSolid, 0);
  const int32_t bw = (where.right - where.left - dc.dDoubleSize[0]) / 4;
  for (int32_t k = 0; k < 4; ++k) {
    oZone b{where.left + m + k * bw, stripBottom + dc.dTwo, where.left + m + k * bw + bw - dc.dOne,
            stripBottom + dc.dTwo + m + dc.dTwo + dc.dOne, 0, 0};
    port->frameZone(&b, dc.dHalf, &oBlack, kLineSolid, 0);
    const std::string label = Message(kTableButtonLabels + k);
    const int32_t lw = TextWidth(dc, label.c_str(), dc.dPlain, 0);
    DrawText(dc, label.c_str(), dc.dPlain, 1, b.left + (bw - lw - 2) / 2,
             stripBottom + dc.dFour + dc.dHalfSize[0] + dc.dQuarterSize[1]);
  }
  d = *TableRec(t);
  const int32_t y1 = where.top + FirstRowTop(dc, t);
  char buf[48];
  // Skips the selected field, whose number would otherwise show beneath the editor.
  auto header = [&](int32_t field, double v) {
    if (d.selected == field) return;
    oZone z;
    GetTableCellLocation(dc, t, field, &z);
    CellText(v, buf);
    DrawText(dc, buf, dc.dPlain, 0, where.left + z.left, where.top + z.top + dc.dHalfSize[0] + dc.dHalfSize[0] / 2);
  };
  header(kFieldStart, d.start);
  // The end is derived rather than read from a field: start 0, step 2 and count 11 give 20.
  header(kFieldEnd, d.start + (d.count - 1) * d.step);
  header(kFieldCount, d.count);
  header(kFieldStep, d.step);
  const int32_t rightColumn = where.left + 6 * m + d.cellWidth;
  // Message numbers in pairs, left column then right, for the three header lines; the middle line
  // uses 177 and 180.
  const int32_t labels[6] = {176, 179, 177, 180, 178, 179};
  for (int32_t row = 0; row < 3; ++row) {
    const int32_t base = y1 + row * l + dc.dHalfSize[0] + dc.dHalfSize[0] / 2;
    DrawText(dc, Message(labels[2 * row]).c_str(), dc.dItalic, 1, where.left + m, base);
    DrawText(dc, Message(labels[2 * row + 1]).c_str(), dc.dItalic, 1, rightColumn, base);
  }
  for (int32_t k = 0; k < 2; ++k) {
    const double v = k == 0 ? d.minimum : d.maximum;
    // The limits are NaN when the table has no finite value, and a question mark stands in for
    // them.
    if (std::isfinite(v)) CellText(v, buf);
    else strcpy(buf, "?");
    DrawText(dc, buf, dc.dItalic, 1, where.left + 7 * m + k * (d.cellWidth + dc.dDoubleSize[0]),
             y1 + 2 * l + dc.dHalfSize[0] + dc.dHalfSize[0] / 2);
  }
  port->startDeluxeLine(dc.dHalf, &oBlack, kLineSolid, 0);
  port->moveTo(where.left + dc.dTwo, y1 + 3 * l + dc.dTwo);
  port->lineTo(where.right - dc.dTwo, y1 + 3 * l + dc.dTwo);
  port->endLine();

  // Value rows: the argument (with the head's name), then the value(s).
  Obj** head = TableHead(t);
  std::string nameText;
  bool call = false;
  // A call contributes the name of its first child; other known heads contribute their own. An
  // empty name leaves just the argument in front of the values.
  if (head && (*head)->type == oKind::Call && (*head)->count >= 1 && SubObj(head, 0)) {
    call = true;
    nameText = NameText(SubObj(head, 0));
  } else if (head && (*head)->type != oKind::Unknown) {
    nameText = NameText(head);
  }
  const char* name = nameText.empty() ? nullptr : nameText.c_str();
  const int32_t valueLeft = where.left + d.headWidth + d.cellWidth + 4 * m;
  for (int32_t i = 0; i < d.count; ++i) {
    const int32_t top = y1 + 3 * l + dc.dFour + i * l;
    // Rows run downward, so the first one below the visible area ends the loop, while those above
    // it are only skipped.
    if (top > vis.bottom) break;
    if (top + l < vis.top) continue;
    const int32_t base = top + dc.dHalfSize[0] + dc.dHalfSize[0] / 2;
    // Computed from the row index instead of by repeated addition, so rounding errors do not build
    // up down the table.
    const double x = d.start + d.step * i;
    int32_t h = where.left + m;
    CellText(x, buf);
    if (name == nullptr) {
      DrawText(dc, buf, dc.dItalic, 1, h, base);
    } else if (!call) {
      // With the name f and argument 3, this branch writes "f(3) =", while the call branch below
      // puts the argument first and then "f =".
      DrawText(dc, name, dc.dPlain, 1, h, base);
      h += TextWidth(dc, name, dc.dPlain, 1);
      DrawText(dc, "(", dc.dPlain, 1, h, base);
      h += m;
      DrawText(dc, buf, dc.dItalic, 1, h, base);
      h += d.cellWidth;
      DrawText(dc, ") =", dc.dPlain, 1, h, base);
    } else {
      DrawText(dc, buf, dc.dItalic, 1, h, base);
      h += d.cellWidth;
      DrawText(dc, name, dc.dPlain, 1, h, base);
      h += TextWidth(dc, name, dc.dPlain, 1);
      DrawText(dc, " =", dc.dPlain, 1, h, base);
    }
    const cx v = TableRow(t, i);
    const int32_t stride = TableStride(t);
    for (int32_t part = 0; part < stride; ++part) {
      // The same numbering as GetTableCellLocation: row 2, part 1 of a complex table is field 5.
      if (d.selected == i * stride + part) continue;
      CellText(part == 0 ? v.re : v.im, buf);
      DrawText(dc, buf, dc.dPlain, 0, valueLeft + part * d.cellWidth, base);
    }
    // A light rule follows each fifth row except the last: 10 rows get one rule, after the fifth.
    if (i % 5 == 4 && i != d.count - 1) {
      port->startDeluxeLine(dc.dHalf, &oLtGray, static_cast<oLineStyle>(1), 0);
      port->moveTo(where.left + 8, top + l - 2);
      port->lineTo(where.right - 8, top + l - 2);
      port->endLine();
    }
    oTakeABreath();
  }
  Obj** editor = TableEditor(t);
  // Drawn last so that it lies on top of the erased and redrawn panel.
  if (d.selected != kFieldNone && editor && !((*editor)->flags & kFlagHidden)) DrawObj(dc, editor);
}

