// Graph drawing and idle imaging.
#include "graphs/graph_draw.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <utility>
#include <cstddef>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "graphs/axes.h"
#include "graphs/curves.h"
#include "graphs/depth_sort.h"
#include "graphs/frame_buttons.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "platform/pane.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/type_styles.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/sentence.h"
#include "expr/theories.h"
#include "typeset/size_draw.h"
#include "typeset/statements.h"
#include "typeset/theory_layout.h"
#include "typeset/typeset_hooks.h"
#include "typeset/word_wrap.h"

// Draws graph statements and computes their pictures. DrawGraph restores a cached pixmap when
// there is one; otherwise it draws the frame with a message and, when imaging is allowed, queues
// the graph. The idle slot bggraphs later takes a queued graph through ImageOneGraph,
// DrawGraphNFrame and DrawGraphImage into a new pixmap, then invalidates the views so that the
// next draw finds it. The DeDraw and DeQualify functions undo this by dropping pictures and plot
// caches. The steps share the current graph's bounds (GraphNow), so SetBounds must come before
// code that reads them, and the precalculating flag guards caches while a graph is computed.
Obj** gAnimatingGraph = nullptr;
Obj** gRotatingGraph = nullptr;
int32_t gRotatingVelocity[2] = {0, 0};

namespace {

// True while DrawGraphNFrame or DoTheGraphics computes a graph. DeQualifyGraph returns at once
// while it is set, so changes made by the computation itself cannot discard the caches being
// filled.
bool precalculating = false;

bool Printing() {
  auto& f = TypesetHooks().doingPrinting;
  return f && f();
}

Notebook* NotebookOf(Obj** obj) { return obj != nullptr ? GetObjNotebook(obj) : nullptr; }

// The redraw settings of the notebook that holds the graph: the display's preferences belong to
// whichever notebook drew or came to the front last, which need not be this graph's. A graph
// in no notebook follows the display's preferences.
const Prefs* RedrawPrefs(const DrawContext& dc, Obj** graph) {
  if (Notebook* nb = NotebookOf(graph)) return &nb->prefs;
  return dc.UpdatePrefs;
}
bool ManualRedraw(const DrawContext& dc, Obj** graph) {
  const Prefs* p = RedrawPrefs(dc, graph);
  return p != nullptr && p->manualRedraw != 0;
}
// With no preferences at all this answers true while ManualRedraw answers false, so such a graph
// is imaged automatically.
bool LiveUpdate(const DrawContext& dc, Obj** graph) {
  const Prefs* p = RedrawPrefs(dc, graph);
  return p == nullptr || p->liveUpdate != 0;
}

// The comparisons are strict, so zones that merely share an edge do not meet: one ending at 10 and
// one starting at 10 give false.
bool Meets(const oZone& a, const oZone& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Negative amounts grow the zone, which is how DrawGraphMessage gets a margin of one unit around
// its text.
oZone Inset(oZone z, int32_t dh, int32_t dv) {
  z.left += dh;
  z.right -= dh;
  z.top += dv;
  z.bottom -= dv;
  return z;
}

// Replaces a display metric that is zero or negative, so that line widths and insets taken from it
// do not vanish.
int32_t Unit(int32_t v, int32_t fallback) { return v > 0 ? v : fallback; }


// A message centred in the frame (where 'c') or at the bottom-left of the plot area ('b').
void DrawGraphMessage(DrawContext& dc, const char* text, char where) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr || text == nullptr) return;
  const CurrentGraph& g = GraphNow();
  const int32_t font = dc.dSmallFont;
  oZone z{};
  port->stringZone(text, font, &z);
  const int32_t w = z.right - z.left, h = z.bottom - z.top;
  const int32_t four = Unit(dc.dFour, 4), one = Unit(dc.dOne, 1);
  if (where == 'b') {
    z.left = g.gbounds.left + four;
    z.top = g.gbounds.bottom - h - four;
  } else if (where == 'c') {
    // The text's width is taken off before halving: in a frame from 0 to 200, a text 60 wide
    // starts at (0 + 200 - 60) / 2 = 70 and ends at 130.
    z.left = (g.vbounds.left + g.vbounds.right - w) / 2;
    z.top = (g.vbounds.top + g.vbounds.bottom - h) / 2;
  } else {
    _oAssertionFailure(__FILE__, __LINE__, "DrawGraphMessage");
  }
  z.right = z.left + w;
  z.bottom = z.top + h;
  oZone grown = Inset(z, -one, -one);
  // A message wider than the frame is cut at the frame's edge instead of erasing and overwriting
  // what lies beside the graph.
  port->clipToZone(&g.vbounds);
  port->eraseZone(&grown);
  port->setColors(&oBlack, &oWhite);
  port->drawString(text, font, z.left, z.top + z.base);
  port->clipToZone(nullptr);
}

void Queue(Notebook* nb, Obj** graph) {
  if (nb == nullptr) return;
  // A graph waits at most once in a queue, however often it is drawn before its turn. New entries
  // go to the front, where bggraphs takes from, so the graph drawn last is imaged first.
  if (std::find(nb->graphQueue.begin(), nb->graphQueue.end(), graph) != nb->graphQueue.end()) return;
  nb->graphQueue.push_front(graph);
}

// Each plot of a theory in rows order through fn, entering case theories.
template <class Fn>
void ForEachPlot(Obj** theory, Fn fn) {
  oCheckStack();
  // The callback gets each non-null row that is not a case theory, plot or not, so it has to test
  // with IsPlot itself. After a case theory the outer theory is made current again, because the
  // rows that follow belong to it.
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if ((*s)->type == oKind::CaseTheory) {
      SetTheory(s);
      ForEachPlot(s, fn);
      SetTheory(theory);
    } else {
      fn(s);
    }
  }
}

void DrawPlot(DrawContext& dc, Obj** plot) {
  const PlotProtocol& row = PlotKindProtocol((*plot)->type);
  if (row.draw2D == nullptr) {
    char text[8] = {'~', static_cast<char>((*plot)->type), 0};
    oErrorAuxString(text);
    // This relies on oError leaving the function, since the next statement calls through the
    // pointer just found null. The auxiliary text, a tilde and the kind's character, tells which
    // plot kind was asked for.
    oError(kErrUnimplemented13134);
  }
  row.draw2D(dc, plot);
  oTakeABreath();
}

void InvalidatePlots(Obj** theory) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if (IsTheory(s)) {
      InvalidatePlots(s);
    } else if (IsPlot(s) && PlotCacheHandle(s) != nullptr) {
      if (auto invalidate = PlotKindProtocol((*s)->type).invalidate) invalidate(s);
    }
  }
}

// The frame drawn cross-hatched with the waiting message.
void DrawWaiting(DrawContext& dc, Obj** graph) {
  const CurrentGraph& g = GraphNow();
  CrossHatchZone(dc, g.vbounds);
  DrawGraphMessage(dc, oGetString((GraphRec(graph)->flags & kGraphAnimated) ? kStrGraphAnimWaiting : kStrGraphWaiting), 'c');
  DrawGraphFrame(dc, graph);
}

}  // namespace

GraphMotion& GraphMotionTable() {
  // Built on first use with all entries null, so each caller tests an entry before calling it.
  static GraphMotion table;
  return table;
}

bool GraphPrecalculating() { return precalculating; }

namespace {

constexpr int16_t kAnimationSentence = 339;

// The animation children: parameter, step and frame count.
int32_t AnimationChild(Obj** graph) { return GraphFirstChild(graph) + (Is3DGraph(graph) ? 3 : 2); }

// The pop-up pieces are made from addresses inside r, so r must stay in place until the sizing or
// drawing call that uses them has returned. The five pieces match the count of 5 passed with this
// sentence.
SentencePieces AnimationPieces(Obj** graph, GraphRecord* r) {
  const int32_t c = AnimationChild(graph);
  return {ExprPiece(SubObj(graph, c)), ExprPiece(SubObj(graph, c + 1)), ExprPiece(SubObj(graph, c + 2)),
          PopupPiece(&r->end), PopupPiece(&r->speed)};
}

// One range sentence of the details: its template, axis, and where its line records and pop-up
// lie in the graph record.
struct RangeSentence {
  int16_t message;
  int32_t axis;
  // Byte offsets instead of pointers, because they hold for a RecordCopy as well as for the
  // graph's own record, wherever that has moved.
  size_t linesAt, popupAt;
};

// Where a member lies from the start of the record both graph kinds share.
template <class R, class M>
size_t OffsetIn(M R::*member) {
  // Measures the distance on a real instance, from its GraphRecord base to the member, because the
  // standard does not guarantee offsetof for a class with a base that holds data.
  static const R r{};
  return static_cast<size_t>(reinterpret_cast<const uint8_t*>(&(r.*member)) -
                             reinterpret_cast<const uint8_t*>(static_cast<const GraphRecord*>(&r)));
}

std::vector<RangeSentence> RangeSentences(Obj** graph) {
  using G2 = Graph2DRecord;
  using G3 = Graph3DRecord;
  if (Is3DGraph(graph))
    return {{336, 0, OffsetIn(&G3::xLines), offsetof(GraphRecord, scales)},
            {337, 1, OffsetIn(&G3::yLines), offsetof(GraphRecord, margin)},
            {338, 2, OffsetIn(&G3::zLines), OffsetIn(&G3::perspective)}};
  return {{334, 0, OffsetIn(&G2::xLines), offsetof(GraphRecord, scales)},
          {335, 1, OffsetIn(&G2::yLines), offsetof(GraphRecord, margin)}};
}

size_t RecordSize(Obj** graph) { return Is3DGraph(graph) ? sizeof(Graph3DRecord) : sizeof(Graph2DRecord); }

// A copy of a graph's record, so that its line records and pop-ups can be laid out and drawn
// while sizing expressions may move the graph.
struct RecordCopy {
  // One buffer serves both kinds, aligned and sized for the 3-D record. Copying RecordSize bytes
  // each way keeps a 2-D graph's transfer within its own smaller or equal record.
  alignas(Graph3DRecord) uint8_t bytes[sizeof(Graph3DRecord)];
  explicit RecordCopy(Obj** graph) { memcpy(bytes, GraphRec(graph), RecordSize(graph)); }
  void Store(Obj** graph) const { memcpy(GraphRec(graph), bytes, RecordSize(graph)); }
  GraphRecord* record() { return reinterpret_cast<GraphRecord*>(bytes); }
  LineStart* lines(size_t at) { return reinterpret_cast<LineStart*>(bytes + at); }
  popm* popup(size_t at) { return reinterpret_cast<popm*>(bytes + at); }
};

}  // namespace

void SizeGraph(DrawContext& dc, Obj** graph) {
  {
    // The frame's bounds relative to the statement's top-left.
    ScopedValue atOrigin(dc.tWhere, oZone{});
    SetBounds(dc, graph);
  }
  // All children start hidden, and the blocks below unhide those that the animation and details
  // flags show. Switching a flag off therefore needs no other step to hide its sentences.
  for (int32_t i = GraphFirstChild(graph); i < (*graph)->count; ++i)
    if (Obj** c = SubObj(graph, i)) (*c)->flags |= kFlagHidden;
  const oZone vb = GraphNow().vbounds;
  const int32_t one = Unit(dc.dOne, 1);
  int32_t width = vb.right + one;
  int32_t height = vb.bottom + one;
  const uint8_t flags = GraphRec(graph)->flags;
  const oZone frame = GraphRec(graph)->frame;
  const int32_t sixteen = dc.SizePort ? dc.SizePort->sixteenPoints : dc.style.oScreenSixteenPoints;
  // Scales the frame's width by the port's size of sixteen points: a frame 288 wide at 24 units
  // per sixteen points gives 288 * 24 / 16 = 432.
  const int32_t textWidth = (frame.right - frame.left) * sixteen / 16;
  if (flags & kGraphAnimated) {
    const int32_t c = AnimationChild(graph);
    for (int32_t i = c; i < c + 3; ++i) (*SubObj(graph, i))->flags &= static_cast<uint8_t>(~kFlagHidden);
    RecordCopy rec(graph);
    dwSize(dc, height + dc.dFour, kAnimationSentence, textWidth, 5, rec.record()->animLines,
           AnimationPieces(graph, rec.record()));
    // Store looks the record up again through the handle, so the new line records reach the graph
    // even if sizing moved it. dwSize leaves its result in dc.tHeight and dc.tWidth.
    rec.Store(graph);
    height = dc.tHeight + dc.dTwo;
    width = std::max(width, dc.tWidth);
  }
  if (flags & kGraphDetails) {
    height += dc.dFour + dc.dTwo;
    int32_t widest = 0;
    for (const RangeSentence& rs : RangeSentences(graph)) {
      Obj** range = GraphRange(graph, rs.axis);
      (*range)->flags &= static_cast<uint8_t>(~kFlagHidden);
      // A fresh copy for each sentence includes the line records stored by the previous round; one
      // copy taken before the loop and stored late could overwrite newer data. Each sentence
      // starts at the height where the last one ended.
      RecordCopy rec(graph);
      dwSize(dc, height, rs.message, textWidth, 3, rec.lines(rs.linesAt),
             SentencePieces{ExprPiece(range), PopupPiece(rec.popup(rs.popupAt))});
      rec.Store(graph);
      height = dc.tHeight;
      widest = std::max(widest, dc.tWidth);
    }
    int32_t w = widest + dc.dEight + dc.dTwo;
    const int32_t rowsTop = height + one + dc.dFour + (Is3DGraph(graph) ? one + dc.dFour : 0);
    oZone rows{one + dc.dFour, rowsTop, 0, 0, 0, 0};
    SizeTheory(dc, graph, &rows);
    w = std::max(w, rows.right + one);
    // The larger of the two keeps the space above the rows even when the graph has no rows and
    // rows.bottom has not passed rowsTop.
    height = std::max(rows.bottom, rowsTop) + dc.dFour;
    width = std::max(width, w);
  }
  dc.tWidth = width;
  dc.tHeight = height;
  dc.tMath = dc.dIconHalf;
}

// Takes the height from zones left by an earlier sizing, so SizeGraph must have run. The block
// runs from just below the frame to just above the first range sentence, or to the statement's
// bottom without details. With the frame's bottom at 200, the sentence at 240, dOne 1 and dFour 4,
// it is 235 - 201 = 34. The result is held at 0 or more.
int32_t GetAnimBounds(DrawContext& dc, Obj** graph) {
  const GraphRecord* r = GraphRec(graph);
  if (!(r->flags & kGraphAnimated)) return 0;
  {
    ScopedValue atOrigin(dc.tWhere, oZone{});
    SetBounds(dc, graph);
  }
  const int32_t top = GraphNow().vbounds.bottom + Unit(dc.dOne, 1);
  const oZone& z = ObjZone(graph);
  const int32_t bottom = (r->flags & kGraphDetails) ? ObjZone(GraphRange(graph, 0)).top - dc.dFour - dc.dOne
                                                    : z.bottom - z.top;
  return std::max(0, bottom - top);
}

namespace {

// The animation sentence and the details below the frame, and the strip right of it.
void DrawBelowFrame(DrawContext& dc, Obj** graph, const oZone& T) {
  oGraphPort* port = dc.DrawPort;
  const oZone vb = GraphNow().vbounds;
  const uint8_t flags = GraphRec(graph)->flags;
  const int32_t one = Unit(dc.dOne, 1), half = Unit(dc.dHalf, 1);
  int32_t top = vb.bottom + one;
  if (flags & kGraphAnimated) {
    oZone z{T.left, top, T.right,
            (flags & kGraphDetails) ? T.top + ObjZone(GraphRange(graph, 0)).top - dc.dFour - one : T.bottom, 0, 0};
    if (Meets(z, dc.VisDrawArea)) {
      port->eraseZone(&z);
      const oZone framed = Inset(z, one, one);
      port->frameZone(&framed, half, &oBlack, kLineSolid, 1);
      GraphRecord r = *GraphRec(graph);
      dc.tWhere = T;
      dwDrawUncached(dc, graph, kAnimationSentence, 5, r.animLines, AnimationPieces(graph, &r));
    }
    top = z.bottom;
  }
  if (flags & kGraphDetails) {
    oZone z{T.left, top, T.right, T.bottom, 0, 0};
    if (Meets(z, dc.VisDrawArea)) {
      port->eraseZone(&z);
      z = Inset(z, one, one);
      RecordCopy rec(graph);
      for (const RangeSentence& rs : RangeSentences(graph)) {
        // Drawing may move dc.tWhere, and sentences and rows are placed from the statement's
        // origin, so it is set back before each of them.
        dc.tWhere = T;
        dwDrawUncached(dc, graph, rs.message, 3, rec.lines(rs.linesAt),
                       SentencePieces{ExprPiece(GraphRange(graph, rs.axis)), PopupPiece(rec.popup(rs.popupAt))});
      }
      Obj** firstRow = (*graph)->count > FirstProp(graph) ? SubObj(graph, FirstProp(graph)) : nullptr;
      // The dividing line goes just above the first plot row; a graph without rows, or whose first
      // row is null, gets it near the bottom of the block.
      const int32_t y = firstRow != nullptr ? T.top + ObjZone(firstRow).top - dc.dFour : z.bottom - dc.dFour;
      port->startDeluxeLine(half, &oBlack, kLineSolid, 1);
      port->moveTo(z.left + half, y);
      port->lineTo(z.right - half, y);
      port->endLine();
      dc.tWhere = T;
      DrawTheory(dc, graph);
      dc.tWhere = T;
      port->frameZone(&z, half, &oBlack, kLineSolid, 1);
    }
  }
  // Sentences or rows wider than the frame make the statement wider too, leaving an area to the
  // right of the frame that nothing else here paints.
  oZone strip{vb.right + one, T.top, T.right, vb.bottom + 2 * one, 0, 0};
  if (strip.right > strip.left && strip.bottom > strip.top) port->eraseZone(&strip);
}

}  // namespace

void DrawGraph(DrawContext& dc, Obj** graph) {
  const oZone T = dc.tWhere;
  SetBounds(dc, graph);
  const CurrentGraph& g = GraphNow();
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  if (Meets(g.vbounds, dc.VisDrawArea)) {
    GraphRecord* r = GraphRec(graph);
    // On paper there is no later idle turn to fill the frame in, so the graph is computed and
    // drawn at once, with the progress bar inhibited.
    if (Printing()) {
      const uint8_t inhibit = gInhibitBarGraph;
      gInhibitBarGraph = 1;
      DrawGraphNFrame(dc, graph);
      gInhibitBarGraph = inhibit;
      port->clipToZone(nullptr);
    } else if (oPixMap* pm = GetPxMap(graph)) {
      port->restorePix(g.vbounds.left, g.vbounds.top, pm);
    } else if ((!ManualRedraw(dc, graph) && LiveUpdate(dc, graph)) || (r->flags & kGraphMustImage)) {
      Queue(NotebookOf(graph), graph);
      const oZone inner = Inset(g.vbounds, Unit(dc.dOne, 1), Unit(dc.dOne, 1));
      port->eraseZone(&inner);
      DrawGraphFrame(dc, graph);
      if (!(ManualRedraw(dc, graph) && !(r->flags & kGraphMustImage))) {
        const std::string text = std::string(10, ' ') + oGetString(kStrGraphWorking) + std::string(10, ' ');
        DrawGraphMessage(dc, text.c_str(), 'c');
      }
    } else {
      DrawWaiting(dc, graph);
    }
  }
  // Drawing the image can change both the position and the shared bounds, so both are set again
  // before the parts below the frame are placed.
  dc.tWhere = T;
  SetBounds(dc, graph);
  DrawBelowFrame(dc, graph, T);
  dc.tWhere = T;
}

void DrawGraphFrame(DrawContext& dc, Obj** graph) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const CurrentGraph& g = GraphNow();
  port->frameZone(&g.vbounds, Unit(dc.dHalf, 1), &oBlack, kLineSolid, 1);
  DrawGraphIcons(dc, graph);
}

std::string GraphErrorText(int16_t code) {
  // The prefix is copied before the error's text is fetched: both may come back in the one
  // buffer that message lookups share.
  std::string text = oGetString(kStrGraphError);
  text += oErrorString(code);
  return text;
}

void gDrawError(DrawContext& dc, int16_t code) {
  oGraphPort* port = dc.DrawPort;
  if (port == nullptr) return;
  const CurrentGraph& g = GraphNow();
  const int32_t eight = Unit(dc.dEight, 8), sixteen = Unit(dc.dSixteen, 16), four = Unit(dc.dFour, 4);
  // The border is inset by 24 and 8, then the text by 16 more on each side. With units at their
  // fallbacks, a frame of 300 by 200 gives a border zone of 24 to 276 by 8 to 192 and a text zone
  // of 40 to 260 by 24 to 176.
  oZone z = Inset(g.vbounds, eight + sixteen, eight);
  port->frameZone(&z, four, &ErrorColor, kLineSolid, 1);
  z = Inset(z, sixteen, sixteen);
  port->setColors(&ErrorColor, &oWhite);
  const std::string text = GraphErrorText(code);
  if (z.right - z.left > dc.dMainSize || z.bottom - z.top > dc.dMainSize) {
    port->eraseZone(&z);
    oDrawWordWrap(dc, port, text.c_str(), dc.dSmallFont, &z);
    if (oErrorAux != nullptr) {
      oZone aux = z;
      // Leaves the auxiliary drawing the lower third of the text zone: with a top of 24 and a
      // bottom of 176 it starts at (24 + 352) / 3 = 125.
      aux.top = (z.top + 2 * z.bottom) / 3;
      oErrorAux(port, &aux);
    }
  }
  port->setColors(&oBlack, &oWhite);
}

void DrawGraphImage(DrawContext& dc, Obj** graph) {
  // A graph that has not been compiled draws nothing and reports no error, so callers compile it
  // first, as DrawGraphNFrame and DoTheGraphics do.
  if (KnowledgeHandle(graph) == nullptr) return;
  SetTheory(graph);
  oGraphPort* port = dc.DrawPort;
  int16_t err = oCatchError([&] {
    // The axes' labels are placed together, so that none overlaps another: in 2-D when the
    // grids and axes are drawn, so that curves and the other plots still cross them; in 3-D, where
    // the axes are drawn among the depth-sorted plots, when everything else is drawn.
    AxisLabelScope labels(dc, graph);
    if (Is3DGraph(graph)) {
      SortNDrawGraph(dc, graph);
    } else {
      if (port != nullptr) port->eraseZone(&GraphNow().vbounds);
      // Each plot is drawn in the one pass its protocol names, so a later pass lies over an
      // earlier one whatever the order of the rows. Labels go in after passes 0 and 1.
      for (int32_t pass = 0; pass < 3; ++pass) {
        if (pass == 2) labels.PlaceLabels();
        ForEachPlot(graph, [&](Obj** plot) {
          if (IsPlot(plot) && PlotKindProtocol((*plot)->type).pass == pass) DrawPlot(dc, plot);
        });
      }
    }
    labels.PlaceLabels();
  });
  ResetTheory();
  if (port != nullptr) port->setColors(&oBlack, &oWhite);
  // The error is raised again once the theory and colours are reset, for the caller's own
  // oCatchError. A failed image therefore does not reach the line that marks it complete, nor is
  // it marked while the oUserAnxious hook answers true.
  if (err != 0) oError(err);
  auto& anxious = NotebookHooks().oUserAnxious;
  if (!(anxious && anxious())) GraphRec(graph)->flags |= kGraphImageComplete;
}

void DrawGraphNFrame(DrawContext& dc, Obj** graph) {
  // A forced request counts for one imaging; from here on the preferences decide again.
  GraphRec(graph)->flags &= static_cast<uint8_t>(~kGraphMustImage);
  precalculating = true;
  oGraphPort* port = dc.DrawPort;
  int16_t err = 0;
  {
    // Whatever the drawing does to the visible area, the caller's comes back.
    ScopedValue keepVis(dc.VisDrawArea);
    const oZone& savedVis = keepVis.saved();
    err = oCatchError([&] {
      SetTheConclusion(graph);
      if (KnowledgeHandle(graph) == nullptr) Compile(graph);
      SetLimits(dc, graph);
      const CurrentGraph& g = GraphNow();
      oZone clip = Inset(g.vbounds, Unit(dc.dOne, 1), Unit(dc.dOne, 1));
      // Clips to the overlap of the frame's interior and the caller's visible area: an interior of
      // 1 to 299 with a visible area of 100 to 500 leaves 100 to 299. The saved area is used
      // because the steps above may have changed the one in dc.
      clip.left = std::max(clip.left, savedVis.left);
      clip.top = std::max(clip.top, savedVis.top);
      clip.right = std::min(clip.right, savedVis.right);
      clip.bottom = std::min(clip.bottom, savedVis.bottom);
      if (port != nullptr) port->clipToZone(&clip);
      if ((GraphRec(graph)->flags & kGraphAnimated) && graph != gAnimatingGraph && GraphMotionTable().prepareStatic)
        GraphMotionTable().prepareStatic(graph);
      DrawGraphImage(dc, graph);
      SetTheConclusion(nullptr);
    });
  }
  if (err != 0) {
    SetTheConclusion(nullptr);
    if (port != nullptr) port->clipToZone(nullptr);
    // The message is drawn before oDropError, while the error's text and auxiliary drawing still
    // belong to the pending error. Motion is stopped as well, so that idle turns do not go on
    // moving a graph that fails.
    gDrawError(dc, err);
    oDropError();
    ResetTheory();
    StopMovingGraphs();
  }
  precalculating = false;
  if (port != nullptr) port->clipToZone(nullptr);
  // The frame comes after the clip is lifted, since the clip excludes the border itself.
  DrawGraphFrame(dc, graph);
}

void ImageOneGraph(DrawContext& dc, Obj** graph) {
  Notebook* nb = NotebookOf(graph);
  if (nb == nullptr || nb->viewCount == 0 || nb->views[0] == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "ImageOneGraph");
    return;
  }
  Prefs* savedPrefs = dc.UpdatePrefs;
  oGraphPort* savedPort = dc.DrawPort;
  ScopedValue keepVis(dc.VisDrawArea);
  SetUpdatePrefs(dc, &nb->prefs);
  oPane* view = nb->views[0];
  SetDrawPort(dc, view);
  SettWhere(dc, graph);
  const oZone where = dc.tWhere;
  SetBounds(dc, graph);
  oZone area = GraphNow().vbounds;
  dc.VisDrawArea = area;
  oPixMap* pm = nullptr;
  // Failing to get a pixmap is not fatal: the error is dropped and the graph is drawn straight
  // into the view, without a cached picture.
  if (oCatchError([&] { pm = oNewPixMap(&area, view->sixteenPoints, kConfScreen); }) != 0) {
    oDropError();
    pm = nullptr;
  }
  if (pm != nullptr) {
    SetDrawPort(dc, pm);
    pm->eraseZone(&area);
    dc.tWhere = where;
    DrawGraphNFrame(dc, graph);
    // The pixmap passes to the cache here and is not released by this function. The draw port is
    // moved back to the view next, so later drawing does not land in the cached picture.
    InsertPxMap(graph, pm);
    SetDrawPort(dc, view);
    // Every view shows the new image at its next update.
    auto& th = TypesetHooks();
    if (th.viewCount && th.invalidateView)
      for (int32_t i = 0; i < th.viewCount(nb); ++i) th.invalidateView(nb, i, &area);
  } else {
    view->clipToZone(&area);
    dc.tWhere = where;
    DrawGraphNFrame(dc, graph);
    view->clipToZone(nullptr);
  }
  SetUpdatePrefs(dc, savedPrefs);
  if (savedPort != nullptr) SetDrawPort(dc, savedPort);
}

bool bggraphs(Notebook* nb) {
  if (nb == nullptr) return false;
  if (!nb->graphQueue.empty()) {
    Obj** g = nb->graphQueue.front();
    // Removed before imaging, so if the same graph is queued again meanwhile, that new request
    // stays. The turn counts as used even when the entry is no longer a graph.
    nb->graphQueue.pop_front();
    if (g != nullptr && *g != nullptr && IsGraph(g))
      WithNotebookContext(nb, [&](DrawContext& dc) { ImageOneGraph(dc, g); });
    return true;
  }
  GraphMotion& m = GraphMotionTable();
  bool kept = false;
  // Motion gets a turn once the queue is empty, and animation goes before rotation when both
  // belong to this notebook.
  if (gAnimatingGraph != nullptr && NotebookOf(gAnimatingGraph) == nb && m.keepAnimating)
    WithNotebookContext(nb, [&](DrawContext& dc) { kept = m.keepAnimating(dc, nb); });
  else if (gRotatingGraph != nullptr && NotebookOf(gRotatingGraph) == nb && m.keepRotating)
    WithNotebookContext(nb, [&](DrawContext& dc) { kept = m.keepRotating(dc, nb); });
  return kept;
}

void DeDrawGraph(DrawContext& dc, Obj** graph, uint8_t force) {
  Notebook* nb = NotebookOf(graph);
  if (nb == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "DeDrawGraph");
    DePxCache(graph);
    return;
  }
  auto& th = TypesetHooks();
  SettWhere(dc, graph);
  // An empty zone has no area to invalidate, but the cache below is still dropped.
  if (dc.tWhere.bottom > dc.tWhere.top) {
    SetBounds(dc, graph);
    const oZone area = GraphNow().vbounds;
    if (th.viewCount && th.invalidateView)
      for (int32_t i = 0; i < th.viewCount(nb); ++i) th.invalidateView(nb, i, &area);
  }
  DePxCache(graph);
  GraphRecord* r = GraphRec(graph);
  // The flag is replaced, not just added: a call with force 0 also cancels an earlier forced
  // request that has not been imaged yet.
  r->flags = static_cast<uint8_t>((r->flags & ~kGraphMustImage) | (force ? kGraphMustImage : 0));
  if ((r->flags & kGraphAnimated) && GraphMotionTable().dropFrames) GraphMotionTable().dropFrames(dc, graph);
}

void DeQualifyGraphTheory(Obj** theory) { InvalidatePlots(theory); }

void DeQualifyGraph(DrawContext& dc, Obj** graph, uint8_t force) {
  if (precalculating) return;
  DeDrawGraph(dc, graph, force);
  if (GraphContings(graph) != nullptr) {
    Obj** list = GraphContings(graph);
    // Zeroing the leading count empties the list while its block stays allocated for reuse.
    reinterpret_cast<int32_t*>(*list)[0] = 0;
  }
  InvalidatePlots(graph);
}

void DeQualifyAllGraphs(Notebook* nb, Obj** tree) {
  if (tree == nullptr || !IsTheory(tree)) return;
  WithNotebookContext(nb, [&](DrawContext& dc) {
    // The theories still to walk, nested ones after the statements before them (an explicit
    // stack: a deep outline cannot run the walk past the stack's end).
    std::vector<std::pair<Obj**, int32_t>> theories{{tree, FirstProp(tree)}};
    while (!theories.empty()) {
      // These are references into the vector, and emplace_back may move its elements. The index is
      // therefore advanced before a nested theory is pushed, and neither reference is used after
      // that push.
      auto& [theory, i] = theories.back();
      if (i >= (*theory)->count) {
        theories.pop_back();
        continue;
      }
      Obj** s = SubObj(theory, i++);
      if (s == nullptr) continue;
      if (IsGraph(s)) {
        if (!precalculating) DeQualifyGraph(dc, s, 0);
      } else if (IsTheory(s)) {
        theories.emplace_back(s, FirstProp(s));
      }
    }
  });
}

void DeDrawAllGraphs(Notebook* nb) {
  if (nb == nullptr) return;
  WithNotebookContext(nb, [&](DrawContext& dc) {
    std::function<void(Obj**)> walk = [&](Obj** theory) {
      oCheckStack();
      for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
        Obj** s = SubObj(theory, i);
        if (s == nullptr) continue;
        if (IsGraph(s)) {
          DePxCache(s);
          if (GraphMotionTable().dropFrames) GraphMotionTable().dropFrames(dc, s);
        }
        if (IsTheory(s)) walk(s);
      }
    };
    if (nb->mainTheory != nullptr) walk(nb->mainTheory);
  });
  // The loop drops pictures without invalidating each graph's area; this one call has the whole
  // notebook shown anew.
  DeDrawNotebook(nb);
}

void DoReDrawAll(DrawContext& dc) {
  std::function<void(Obj**)> walk = [&](Obj** theory) {
    oCheckStack();
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s == nullptr) continue;
      // The graph is not imaged here. Force 1 drops what is left and invalidates its area, and the
      // next DrawGraph queues it even under manual redraw.
      if (IsGraph(s) && GetPxMap(s) == nullptr) DeDrawGraph(dc, s, 1);
      if (IsTheory(s)) walk(s);
    }
  };
  if (MainTheory != nullptr) walk(MainTheory);
}

// Rotation ends by clearing its handle, while an animation is ended by the table's finish entry;
// gAnimatingGraph is not cleared here.
void StopMovingGraphs() {
  gRotatingGraph = nullptr;
  if (gAnimatingGraph != nullptr && GraphMotionTable().finish)
    WithGraphContext(gAnimatingGraph, [](DrawContext& dc) { GraphMotionTable().finish(dc); });
}

void ForgetQueuedGraph(Obj** graph) {
  // Searches all notebooks instead of trusting the graph's own link, because bggraphs would
  // otherwise dereference a handle that is gone. Removing an absent entry does nothing.
  for (Notebook* nb = Session.NotebookList; nb != nullptr; nb = nb->next) nb->graphQueue.remove(graph);
}

int16_t DoTheGraphics(DrawContext& dc, Obj** graph) {
  // Both settings are saved and put back, so a call made while another graph is being computed
  // leaves the outer computation's state as it was.
  const bool wasPrecalculating = precalculating;
  const uint8_t inhibit = gInhibitBarGraph;
  precalculating = true;
  gInhibitBarGraph = 1;
  const int16_t err = oCatchError([&] {
    SetTheConclusion(graph);
    if (KnowledgeHandle(graph) == nullptr) Compile(graph);
    DrawGraphImage(dc, graph);
    SetTheConclusion(nullptr);
  });
  if (err != 0) {
    SetTheConclusion(nullptr);
    ResetTheory();
    oDropError();
  }
  gInhibitBarGraph = inhibit;
  precalculating = wasPrecalculating;
  return err;
}

namespace {
// The context of a call on a graph that shows nowhere: measuring at the screen's scale, on the
// notebook's preferences (whose type styles it sets in the shared style state, put back after).
void OffViewWork(Notebook* nb, const std::function<void(DrawContext& dc)>& work) {
  DrawContext dc(TheDisplayStyle);
  ScopedValue<tsts> keepMain(dc.style.TheTypeStyles[0]), keepDefault(dc.style.TheTypeStyles[11]);
  // The measuring port and the context live on this function's stack, so work must not keep a
  // reference to either after it returns.
  oMeasurePort screen(dc.style.oScreenSixteenPoints, false);
  if (nb != nullptr) SetUpdatePrefs(dc, &nb->prefs);
  SetSizePort(dc, &screen);
  work(dc);
}
}  // namespace

void WithNotebookContext(Notebook* nb, const std::function<void(DrawContext& dc)>& work) {
  if (nb == nullptr || nb->viewCount == 0) return OffViewWork(nb, work);
  DrawContext& dc = ViewContext(*nb, nullptr);
  // These are the fields put back afterwards. Work that changes others, such as the draw port or
  // the visible area, must restore them itself, as ImageOneGraph does.
  ScopedValue keepWhere(dc.tWhere);
  ScopedValue keepHere(dc.here);
  ScopedValue keepWidth(dc.tWidth), keepHeight(dc.tHeight), keepMath(dc.tMath);
  work(dc);
}

void WithGraphContext(Obj** graph, const std::function<void(DrawContext& dc)>& work) {
  WithNotebookContext(NotebookOf(graph), work);
}
