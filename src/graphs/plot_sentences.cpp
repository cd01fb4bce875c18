// Typesetting of graph and plot statements.
#include "graphs/plot_sentences.h"

#include <algorithm>
#include <iterator>

#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "typeset/display_metrics.h"
#include "typeset/sentence.h"
#include "typeset/statements.h"

const int32_t kCurvePlotIcon[3] = {15424, 15408, 15392};
const int32_t kAxisPlotIcon[3] = {15568, 15552, 15536};

namespace {

Obj** Child(Obj** plot, int32_t i) { return (*plot)->count > i ? SubObj(plot, i) : nullptr; }

SentencePieces CurvePieces(Obj** plot, CurveData* d) {
  return {IconPiece(kCurvePlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), PopupPiece(&d->style),
          PopupPiece(&d->colourPopup)};
}

SentencePieces AxisPieces(Obj** plot, AxisData* d) {
  return {IconPiece(kAxisPlotIcon), ExprPiece(Child(plot, 1)), ExprPiece(Child(plot, 2)), ExprPiece(Child(plot, 3)),
          PopupPiece(&d->side), PopupPiece(&d->colourPopup)};
}

}  // namespace

void sGraph(Obj** graph) {
  SizeGraph(graph);
  Metrics.tWidth = (Metrics.tWidth + 34) / 32 * 32;
}

void dGraph(Obj** graph) {
  DrawGraph(graph);
  dPropDots(graph, 0);
}

// The kind data is laid out in a copy: sizing the expressions may move the record.
void sCurvePlot(Obj** plot) {
  const int32_t width = StatementWrapWidth(plot);
  CurveData d = *CurveRec(plot);
  dwSize(Metrics.dOne, kCurveSentence, width, 6, d.lines, CurvePieces(plot, &d));
  CurveData* r = CurveRec(plot);
  r->style = d.style;
  r->colourPopup = d.colourPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dCurvePlot(Obj** plot) {
  CurveData d = *CurveRec(plot);
  dwDraw(plot, kCurveSentence, 6, d.lines, CurvePieces(plot, &d));
}

void sAxis(Obj** plot) {
  const int32_t width = StatementWrapWidth(plot);
  AxisData d = *AxisRec(plot);
  dwSize(Metrics.dOne, kAxisSentence, width, 6, d.lines, AxisPieces(plot, &d));
  AxisData* r = AxisRec(plot);
  r->side = d.side;
  r->colourPopup = d.colourPopup;
  std::copy(std::begin(d.lines), std::end(d.lines), r->lines);
}

void dAxis(Obj** plot) {
  AxisData d = *AxisRec(plot);
  dwDraw(plot, kAxisSentence, 6, d.lines, AxisPieces(plot, &d));
}
