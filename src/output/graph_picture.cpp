// Pictures of graphs.
#include "output/graph_picture.h"

#include <memory>
#include <string>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/output_streams.h"
#include "editor/edxstring.h"
#include "expr/tree_ops.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "output/picture_port.h"
#include "output/postscript_port.h"
#include "output/print_session.h"
#include "output/ufo.h"
#include "platform/pixmap.h"
#include "platform/ps_fonts.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"

namespace {

constexpr int32_t kLowResolution = 72, kHighResolution = 576;
constexpr oColorConf kPictLayout = 32768;

// Neither ports' record nor the metrics keep a port that goes.
void Forget(DrawContext& dc, oMeasurePort* port) {
  oForgetCurrentPort(port);
  if (dc.DrawPort == port) dc.DrawPort = nullptr;
  if (dc.SizePort == port) dc.SizePort = nullptr;
}


// While alive the ports, the statement position and the printing switches are the picture's;
// afterwards the screen's come back and the notebook is laid out afresh at the screen's scale.
class GraphPictScope {
 public:
  GraphPictScope(DrawContext& dc, Obj** graph)
      : dc_(dc), nb_(GetObjNotebook(graph)), savedSize_(dc.SizePort), savedDraw_(dc.DrawPort),
        savedWhere_(dc.tWhere), savedVis_(dc.VisDrawArea), savedPrint_(ePrintDrawing),
        savedDoing_(PrintSession().oDoingPrinting) {}
  ~GraphPictScope() {
    ePrintDrawing = savedPrint_;
    dc_.VisDrawArea = savedVis_;
    PrintSession().oDoingPrinting = savedDoing_;
    dc_.tWhere = savedWhere_;
    dc_.DrawPort = savedDraw_;
    if (savedSize_ != nullptr) {
      SetSizePort(dc_, savedSize_);
    } else {
      dc_.SizePort = nullptr;
    }
    if (nb_ != nullptr) DeSizeNotebook(nb_);
  }
  GraphPictScope(const GraphPictScope&) = delete;
  GraphPictScope& operator=(const GraphPictScope&) = delete;

 private:
  DrawContext& dc_;
  Notebook* nb_;
  oMeasurePort* savedSize_;
  oGraphPort* savedDraw_;
  oZone savedWhere_;
  oZone savedVis_;
  uint8_t savedPrint_, savedDoing_;
};

// The graph's frame at sixteenPoints units per 16 points, the statement placed at the origin.
// measure stays the sizing port. Sizes measured at another scale go (the names' widths kept by
// their declarations among them), and the frame is the area drawing shows: the axis names are
// sized and drawn at the picture's own resolution.
oZone MeasureGraph(DrawContext& dc, Obj** graph, oMeasurePort* measure) {
  dc.tWhere = oZone{};
  if (Notebook* nb = GetObjNotebook(graph)) DeSizeNotebookKeepCaches(nb);
  SetSizePort(dc, measure);
  SetLimits(dc, graph);
  dc.VisDrawArea = GraphNow().vbounds;
  return GraphNow().vbounds;
}

// The graph's own PostScript document at 267 units per 16 points: an EPS, y up, its bounding
// box the graph's frame in points, on a white ground.
std::string GraphPostScript(DrawContext& dc, Obj** graph) {
  oMeasurePort measure(kGraphPictPostScriptSixteen, true);
  const oZone vbounds = MeasureGraph(dc, graph, &measure);
  oOStringStream out;
  const oPoint origin{0, 0};
  std::unique_ptr<oPostScriptPort> ps(
      oNewPostScriptPort(&out, &vbounds, &origin, kGraphPictPostScriptSixteen, 0, 1, 0));
  ps->setColors(&oBlack, &oWhite);
  ps->eraseZone(&ps->portZone);
  SetSizePort(dc, ps.get());
  SetDrawPort(dc, ps.get());
  DoTheGraphics(dc, graph);
  ps->writeTrailer();
  Forget(dc, ps.get());
  return out.text;
}

}  // namespace


mUFO* mGraphPict(DrawContext& dc, Obj** graph, int32_t scale) {
  if (graph == nullptr) graph = GetNearestGraph();
  if (graph == nullptr) return nullptr;
  Notebook* nb = GetObjNotebook(graph);
  if (nb == nullptr) _oAssertionFailure(__FILE__, __LINE__, "GraphPict");
  const Prefs* prefs = nb != nullptr ? &nb->prefs : WorkingPrefs();
  const bool bitmap = scale == 0 && prefs != nullptr && prefs->graphPictScreenRes;
  const bool high = prefs != nullptr && prefs->graphPictSwitch;
  const bool withPostScript = nb != nullptr ? nb->prefs.postScriptInPict != 0 : Session.PostScriptInPict != 0;
  const int32_t dpi = scale > 0 ? kLowResolution * scale : high && !bitmap ? kHighResolution : kLowResolution;
  const int32_t sp = oPictSixteenPoints(dpi);

  GraphPictScope scope(dc, graph);
  oMeasurePort measure(sp, false);
  struct Dropped {
    DrawContext& dc;
    oMeasurePort* port;
    ~Dropped() { Forget(dc, port); }
  } dropMeasure{dc, &measure};
  const oZone vbounds = MeasureGraph(dc, graph, &measure);
  oPictPort pict(dc, vbounds, kPictLayout, 0, 0, dpi);
  opsResetDocFonts();
  opsIncludeDocFont(dc.dTinyFont);
  opsIncludeDocFont(dc.dMainFont);

  std::string postScript;
  if (withPostScript) {
    postScript = GraphPostScript(dc, graph);
    MeasureGraph(dc, graph, &measure);
  }

  if (oPixMap* port = pict.port()) {
    port->setColors(&oBlack, &oWhite);
    ePrintDrawing = 1;
    PrintSession().oDoingPrinting = 1;
    DeDrawGraph(dc, graph, 1);
    if (!bitmap) {
      SizeGraph(dc, graph);
      MeasureGraph(dc, graph, &measure);
      SetDrawPort(dc, port);
      DoTheGraphics(dc, graph);
    } else {
      // The graph drawn into a pixmap of its own, then copied onto the picture.
      oZone z = vbounds;
      std::unique_ptr<oPixMap> drawn(oNewPixMap(&z, sp, kPictLayout));
      if (drawn) {
        drawn->setColors(&oBlack, &oWhite);
        drawn->eraseZone(&drawn->portZone);
        SetDrawPort(dc, drawn.get());
        DoTheGraphics(dc, graph);
        Forget(dc, drawn.get());
        port->eraseZone(&port->portZone);
        port->restorePix(vbounds.left, vbounds.top, drawn.get());
      }
    }
    Forget(dc, port);
  }
  mUFO* ufo = pict.finishUFO();
  ufo->postScript = std::move(postScript);
  return ufo;
}
