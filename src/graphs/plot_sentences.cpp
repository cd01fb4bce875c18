// Typesetting of graph and plot statements.
#include "graphs/plot_sentences.h"

#include <algorithm>
#include <iterator>

#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/contours.h"
#include "graphs/fields.h"
#include "graphs/graph_records.h"
#include "graphs/grids.h"
#include "graphs/pixmap_cache.h"
#include "graphs/scatter.h"
#include "graphs/surfaces.h"
#include "graphs/tags.h"
#include "expr/handlers.h"
#include "typeset/draw_context.h"
#include "typeset/sentence.h"
#include "typeset/statements.h"

// Lays out and draws plot statements as sentences built from a message number and a list of
// pieces: icon, expressions and pop-ups. Each size handler works on a local copy of the plot's
// kind data, lets dwSize fill in its line records and pop-ups, and stores the result; the matching
// draw handler reads that back, so a plot must be sized before it is drawn. Surfaces and tags can
// have a second sentence, and they open the pixmap bracket themselves so that both sentences share
// one cached picture. Graphs go to SizeGraph and DrawGraph instead.
const int32_t kCurvePlotIcon[3] = {15424, 15408, 15392};
const int32_t kAxisPlotIcon[3] = {15568, 15552, 15536};

namespace {

// A slot beyond the plot's child count gives null instead of a read past its children.
Obj** Child(Obj** plot, int32_t i) { return (*plot)->count > i ? SubObj(plot, i) : nullptr; }

// The pop-up pieces hold addresses inside d, so d must outlive them, and what sizing writes to the
// pop-ups lands in d. The other piece builders work the same way.
SentencePieces CurvePieces(Obj** plot, CurveData* d) {
  return {IconPiece(kCurvePlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), PopupPiece(&d->style),
          PopupPiece(&d->colourPopup)};
}

SentencePieces AxisPieces(Obj** plot, AxisData* d) {
  return {IconPiece(kAxisPlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          PopupPiece(&d->side), PopupPiece(&d->colourPopup)};
}

SentencePieces GridPieces(Obj** plot, GridData* d) {
  return {IconPiece(kGridPlotIcon),    ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          ExprPiece(Child(plot, 4)), PopupPiece(&d->colourPopup), PopupPiece(&d->style)};
}

SentencePieces ScatterPieces(Obj** plot, ScatterData* d) {
  return {IconPiece(kScatterPlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          PopupPiece(&d->marker),      PopupPiece(&d->colourPopup)};
}

SentencePieces FieldPieces(Obj** plot, FieldData* d) {
  return {IconPiece(kFieldPlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          PopupPiece(&d->style),     PopupPiece(&d->heads),     PopupPiece(&d->density),   PopupPiece(&d->length),
          PopupPiece(&d->colourPopup)};
}

SentencePieces TagPieces(Obj** plot, TagData* d) {
  return {IconPiece(kTagPlotIcon), PopupPiece(&d->alignment), ExprPiece(Child(plot, 1)), PopupPiece(&d->pointer)};
}

// Belongs to the second sentence, which sTag and dTag use only while the pointer's value is 1.
SentencePieces TagPointerPieces(Obj** plot, TagData* d) {
  return {ExprPiece(Child(plot, 2)), PopupPiece(&d->colourPopup)};
}

SentencePieces ContourPieces(Obj** plot, ContourData* d) {
  return {IconPiece(kContourPlotIcon),   ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)),
          ExprPiece(Child(plot, 3)),     PopupPiece(&d->levels),    ExprPiece(Child(plot, 4)),
          PopupPiece(&d->resolution),    PopupPiece(&d->style),     PopupPiece(&d->colourPopup),
          PopupPiece(&d->labels)};
}

SentencePieces SurfacePieces(Obj** plot, SurfaceData* d) {
  return {IconPiece(kSurfacePlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          PopupPiece(&d->shading),     PopupPiece(&d->outline),   PopupPiece(&d->colouring)};
}

// The surface's second sentence by its colouring mode; message 0 when the mode has none.
int16_t SurfaceColouringSentence(Obj** plot, SurfaceData* d, SentencePieces* pieces) {
  // With mode 2, for example, the sentence is message 325 with the expression in slot 4 and two
  // pop-ups. Modes without a case, such as 4, leave pieces untouched, so callers must test the
  // result before using them.
  switch (d->colouring.value) {
    case 1: *pieces = {PopupPiece(&d->first)}; return 324;
    case 2: *pieces = {ExprPiece(Child(plot, 4)), PopupPiece(&d->first), PopupPiece(&d->second)}; return 325;
    case 3: *pieces = {ExprPiece(Child(plot, 4)), PopupPiece(&d->first)}; return 326;
    case 5: *pieces = {ExprPiece(Child(plot, 4))}; return 327;
    case 6: *pieces = {ExprPiece(Child(plot, 4)), PopupPiece(&d->first)}; return 328;
    default: return 0;
  }
}

// A plot whose sentence is one template: its kind data is laid out in a copy and copied back
// whole (the popups' zones and the line records are all that sizing changes in it).
template <class Data, class Pieces>
void SizeOne(DrawContext& dc, Obj** plot, int32_t message, int32_t lines,
             LineStart* (*linesOf)(Data*), Pieces pieces) {
  const int32_t width = StatementWrapWidth(dc, plot);
  // The copy gives the pieces a fixed address to point to, even if the record moves while its
  // expressions are sized. The record is looked up again afterwards for the same reason.
  Data d = *KindRecord<Data>(plot);
  dwSize(dc, dc.dOne, message, width, lines, linesOf(&d), pieces(plot, &d));
  *KindRecord<Data>(plot) = d;
}

// Draws from a copy that is not stored back. Message, line count and piece builder must be those
// given to SizeOne, because the line records it left are used here.
template <class Data, class Pieces>
void DrawOne(DrawContext& dc, Obj** plot, int32_t message, int32_t lines,
             LineStart* (*linesOf)(Data*), Pieces pieces) {
  Data d = *KindRecord<Data>(plot);
  dwDraw(dc, plot, message, lines, linesOf(&d), pieces(plot, &d));
}

// Turns the line array of any kind, whatever its length, into the plain pointer that SizeOne and
// DrawOne expect.
template <class Data>
LineStart* LinesOf(Data* d) {
  return d->lines;
}

void sGrid(DrawContext& dc, Obj** p) { SizeOne<GridData>(dc, p, kGridSentence, 6, LinesOf<GridData>, GridPieces); }
void dGrid(DrawContext& dc, Obj** p) { DrawOne<GridData>(dc, p, kGridSentence, 6, LinesOf<GridData>, GridPieces); }
void sScatPlot(DrawContext& dc, Obj** p) { SizeOne<ScatterData>(dc, p, kScatterSentence, 6, LinesOf<ScatterData>, ScatterPieces); }
void dScatPlot(DrawContext& dc, Obj** p) { DrawOne<ScatterData>(dc, p, kScatterSentence, 6, LinesOf<ScatterData>, ScatterPieces); }
void sField(DrawContext& dc, Obj** p) { SizeOne<FieldData>(dc, p, kFieldSentence, 8, LinesOf<FieldData>, FieldPieces); }
void dField(DrawContext& dc, Obj** p) { DrawOne<FieldData>(dc, p, kFieldSentence, 8, LinesOf<FieldData>, FieldPieces); }

void sContourPlot(DrawContext& dc, Obj** p) { SizeOne<ContourData>(dc, p, kContourSentence, 8, LinesOf<ContourData>, ContourPieces); }
void dContourPlot(DrawContext& dc, Obj** p) { DrawOne<ContourData>(dc, p, kContourSentence, 8, LinesOf<ContourData>, ContourPieces); }

// A surface shows the sentence of its colouring mode below its own.
void sSurfacePlot(DrawContext& dc, Obj** plot) {
  // The wrap width is taken once, so both sentences wrap at the same width.
  const int32_t width = StatementWrapWidth(dc, plot);
  SurfaceData d = *SurfaceRec(plot);
  dwSize(dc, dc.dOne, kSurfaceSentence, width, 6, d.lines, SurfacePieces(plot, &d));
  SentencePieces second;
  // Pieces and message come from the same colouring mode; message 0 skips the second sentence.
  if (const int16_t message = SurfaceColouringSentence(plot, &d, &second)) {
    // The second dwSize replaces tWidth, so the first width is kept aside: with sentences 300 and
    // 180 wide the statement stays 300 wide.
    const int32_t firstWidth = dc.tWidth;
    // Starts from the height reached by the first sentence instead of dOne, which puts this one
    // below it, and uses its own line records so that the first sentence's stay intact.
    dwSize(dc, dc.tHeight, message, width, 4, d.lines2, second);
    dc.tWidth = std::max(dc.tWidth, firstWidth);
  }
  *SurfaceRec(plot) = d;
}

// Both sentences and the dots are drawn inside one bracket, so a later update can blit them
// together. When CacheUndrawn returns false the stored picture is already on the screen and
// nothing is drawn here.
void dSurfacePlot(DrawContext& dc, Obj** plot) {
  const oZone where = dc.tWhere;
  if (CacheUndrawn(dc, plot, &where, kConfScreen)) {
    SurfaceData d = *SurfaceRec(plot);
    // The uncached form is used because the bracket is already open, and there is only one bracket
    // record.
    dwDrawUncached(dc, plot, kSurfaceSentence, 6, d.lines, SurfacePieces(plot, &d));
    SentencePieces second;
    if (const int16_t message = SurfaceColouringSentence(plot, &d, &second))
      dwDrawUncached(dc, plot, message, 4, d.lines2, second);
    dPropDots(dc, plot, 0);
  }
  // Called on both paths: when no new pixmap was started it returns at once.
  EndCacheDrawn(dc);
}

// A tag shows its pointer's sentence below its own while the pointer is on.
void sTag(DrawContext& dc, Obj** plot) {
  const int32_t width = StatementWrapWidth(dc, plot);
  TagData d = *TagRec(plot);
  dwSize(dc, dc.dOne, kTagSentence, width, 3, d.lines, TagPieces(plot, &d));
  // dTag tests the same value, so the pointer's sentence is drawn only under the condition that
  // gave it line records. Turning the pointer on therefore calls for a new sizing before the next
  // draw.
  if (d.pointer.value == 1) {
    const int32_t firstWidth = dc.tWidth;
    // Placed below the first sentence by starting from its height, with line records of its own.
    dwSize(dc, dc.tHeight, kTagPointerSentence, width, 2, d.pointerLines, TagPointerPieces(plot, &d));
    dc.tWidth = std::max(dc.tWidth, firstWidth);
  }
  *TagRec(plot) = d;
}

// Uses the bracket as dSurfacePlot does: one pixmap for the tag's sentence, the pointer's sentence
// if it is on, and the dots.
void dTag(DrawContext& dc, Obj** plot) {
  const oZone where = dc.tWhere;
  if (CacheUndrawn(dc, plot, &where, kConfScreen)) {
    TagData d = *TagRec(plot);
    dwDrawUncached(dc, plot, kTagSentence, 3, d.lines, TagPieces(plot, &d));
    if (d.pointer.value == 1) dwDrawUncached(dc, plot, kTagPointerSentence, 2, d.pointerLines, TagPointerPieces(plot, &d));
    dPropDots(dc, plot, 0);
  }
  EndCacheDrawn(dc);
}

}  // namespace

// Size and draw handlers are registered in pairs, since each draw handler relies on the layout its
// partner stored. The handlers for graphs, curves and axes are exported instead and are not
// registered here.
void InstallPlotSentences() {
  SizeMsg.Register('R', sGrid);
  DrawMsg.Register('R', dGrid);
  SizeMsg.Register('S', sScatPlot);
  DrawMsg.Register('S', dScatPlot);
  SizeMsg.Register('F', sField);
  DrawMsg.Register('F', dField);
  SizeMsg.Register('O', sContourPlot);
  DrawMsg.Register('O', dContourPlot);
  SizeMsg.Register('D', sSurfacePlot);
  DrawMsg.Register('D', dSurfacePlot);
  SizeMsg.Register('Y', sTag);
  DrawMsg.Register('Y', dTag);
}

void sGraph(DrawContext& dc, Obj** graph) {
  SizeGraph(dc, graph);
  // Gives the smallest multiple of 32 that is at least 3 more than the width: 29 becomes 32, 30
  // becomes 64 and 300 becomes 320.
  dc.tWidth = (dc.tWidth + 34) / 32 * 32;
}

void dGraph(DrawContext& dc, Obj** graph) {
  DrawGraph(dc, graph);
  // Comes after the graph so that the dots lie on top of its picture.
  dPropDots(dc, graph, 0);
}

// The kind data is laid out in a copy: sizing the expressions may move the record.
void sCurvePlot(DrawContext& dc, Obj** plot) {
  const int32_t width = StatementWrapWidth(dc, plot);
  CurveData d = *CurveRec(plot);
  dwSize(dc, dc.dOne, kCurveSentence, width, 6, d.lines, CurvePieces(plot, &d));
  // Fetched again because the pointer from before sizing may be stale. Only the pop-ups and line
  // records are written back, so any other field of the record keeps its present value.
  CurveData* r = CurveRec(plot);
  r->style = d.style;
  r->colourPopup = d.colourPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dCurvePlot(DrawContext& dc, Obj** plot) {
  CurveData d = *CurveRec(plot);
  dwDraw(dc, plot, kCurveSentence, 6, d.lines, CurvePieces(plot, &d));
}

void sAxis(DrawContext& dc, Obj** plot) {
  const int32_t width = StatementWrapWidth(dc, plot);
  AxisData d = *AxisRec(plot);
  dwSize(dc, dc.dOne, kAxisSentence, width, 6, d.lines, AxisPieces(plot, &d));
  // As for curves, the record is looked up afresh and gets back only the fields that the layout
  // fills in.
  AxisData* r = AxisRec(plot);
  r->side = d.side;
  r->colourPopup = d.colourPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dAxis(DrawContext& dc, Obj** plot) {
  AxisData d = *AxisRec(plot);
  dwDraw(dc, plot, kAxisSentence, 6, d.lines, AxisPieces(plot, &d));
}
