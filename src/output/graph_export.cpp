// Export of graphs to EPS, picture and VRML files.
#include "output/graph_export.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/filename.h"
#include "core/memory.h"
#include "core/messages.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graphs/curves.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "notebook/command_registry.h"
#include "notebook/notebook.h"
#include "output/eps_preview.h"
#include "output/export_context.h"
#include "output/graph_picture.h"
#include "output/postscript_port.h"
#include "output/ufo.h"
#include "platform/busy.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "platform/ps_fonts.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"
#include "typeset/invalidate.h"

namespace {

constexpr oColorConf kPreviewLayout = 32768;

// Neither the ports' record nor the metrics keep a port that goes.
void Forget(DrawContext& dc, oMeasurePort* port) {
  oForgetCurrentPort(port);
  if (dc.DrawPort == port) dc.DrawPort = nullptr;
  if (dc.SizePort == port) dc.SizePort = nullptr;
}

// While alive the ports and the statement position are the export's; afterwards the screen's
// come back and the notebook is laid out afresh at the screen's scale.
class ExportScope {
 public:
  ExportScope(DrawContext& dc, Obj** graph)
      : dc_(dc), nb_(GetObjNotebook(graph)), size_(dc.SizePort), draw_(dc.DrawPort), where_(dc.tWhere),
        vis_(dc.VisDrawArea) {}
  ~ExportScope() {
    dc_.tWhere = where_;
    dc_.VisDrawArea = vis_;
    dc_.DrawPort = draw_;
    if (size_ != nullptr) SetSizePort(dc_, size_);
    else dc_.SizePort = nullptr;
    if (nb_ != nullptr) DeSizeNotebook(nb_);
  }
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;

 private:
  DrawContext& dc_;
  Notebook* nb_;
  oMeasurePort* size_;
  oGraphPort* draw_;
  oZone where_;
  oZone vis_;
};

// The graph placed at the origin and measured at resolution; its plot area, which becomes the
// area that drawing shows: what lies outside the window's own area (the screen's units) is the
// export's all the same, the axis names of a high-resolution export among it.
oZone Measure(DrawContext& dc, Obj** graph, oMeasurePort* measure) {
  dc.tWhere = oZone{};
  // Sizes measured at another resolution (the screen's, the last export's) go, the names'
  // widths kept by their declarations among them; the pictures of the screen stay.
  if (Notebook* nb = GetObjNotebook(graph)) DeSizeNotebookKeepCaches(nb);
  SetSizePort(dc, measure);
  SetLimits(dc, graph);
  dc.VisDrawArea = GraphNow().vbounds;
  return GraphNow().vbounds;
}

// A message of the resources as UTF-8; fallback when it is missing.
std::string Utf8Message(int16_t n, const char* fallback) {
  const char* text = oGetString(n);
  return oMacRomanToUtf8(text ? text : fallback);
}

// Runs the save chooser with the default name and prompt of two strings.
bool Choose(int16_t nameId, int16_t promptId, oFilename* file) {
  oFilename name("", oGetString(nameId));
  if (!oSaveFileDialog(oGetString(promptId), name)) return false;
  *file = name;
  return true;
}

// Numbers in the C locale whatever locale the toolkit set.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), old_(c_ ? uselocale(c_) : nullptr) {}
  ~CLocale() {
    if (c_) {
      uselocale(old_);
      freelocale(c_);
    }
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  locale_t c_;
  locale_t old_;
};

void putLine(oOStream* s, const char* text) {
  s->putString(text);
  s->putChar('\n');
}

template <class Fn>
void ForEachRow(Obj** t, Fn fn) {
  for (int32_t i = FirstProp(t); i < (*t)->count; ++i)
    if (Obj** s = SubObj(t, i)) fn(s);
}

// A surface whose sheet was invalidated since its last drawing holds no coordinates: true when
// some surface of t needs computing.
bool SheetsStale(Obj** t) {
  oCheckStack();
  bool stale = false;
  ForEachRow(t, [&](Obj** s) {
    if (stale) return;
    if ((*s)->type == oKind::CaseTheory) {
      stale = SheetsStale(s);
    } else if ((*s)->type == oKind::SurfacePlot) {
      Obj** sch = PlotCacheHandle(s);
      if (sch == nullptr) return;
      const int32_t n = SheetHead(sch)->rows * SheetHead(sch)->columns;
      for (int32_t k = 0; k < n && !stale; ++k) stale = !(SheetPoints(sch)[k].flags & kPointComputed);
    }
  });
  return stale;
}

// The sheets computed by drawing the graph once off screen, at the screen's scale.
void ComputeSheets(DrawContext& dc, Obj** graph) {
  if (!SheetsStale(graph)) return;
  ExportScope scope(dc, graph);
  oMeasurePort measure(kEPSScreenResolution, false);
  struct Dropped {
    DrawContext& dc;
    oMeasurePort* port;
    ~Dropped() { Forget(dc, port); }
  } dropped{dc, &measure};
  oZone vb = Measure(dc, graph, &measure);
  std::unique_ptr<oPixMap> scratch(oNewPixMap(&vb, kEPSScreenResolution, kPreviewLayout));
  if (!scratch) oError(-108);
  SetDrawPort(dc, scratch.get());
  const int16_t err = DoTheGraphics(dc, graph);
  Forget(dc, scratch.get());
  if (err != 0) oError(err);
}

// The breath turns the busy cursor and turns a Ctrl+period into a cancel.
void TurnCursor() { oTakeABreath(); }

}  // namespace

int16_t WriteGraphEPS(DrawContext& dc, Obj** graph, const oFilename& file, int32_t resolution, bool preview) {
  ExportScope scope(dc, graph);
  int16_t err = 0;
  {
    oMeasurePort measure(resolution, true);
    const oZone vb = Measure(dc, graph, &measure);
    Forget(dc, &measure);
    opsResetDocFonts();
    opsIncludeDocFont(dc.dTinyFont);
    oOFileStream* stream = oNewOFileStream(file, false);
    std::unique_ptr<oOFileStream> owned(stream);
    const oPoint offset{-vb.left, vb.top};
    std::unique_ptr<oPostScriptPort> ps(oNewPostScriptPort(stream, &vb, &offset, resolution, 0, 1, 0));
    SetSizePort(dc, ps.get());
    SetDrawPort(dc, ps.get());
    err = DoTheGraphics(dc, graph);
    ps->clipToZone(&vb);
    if (err == 0) ps->writeTrailer();
    Forget(dc, ps.get());
    ps.reset();
    // A drawing error leaves no file: the stream is dropped with its temporary file.
    if (err != 0) return err;
    owned.release()->close();
  }
  if (!preview) {
    oSetFileType(file, 't', 't');
    return 0;
  }
  oSetFileType(file, 'p', 't');
  oMeasurePort measure(kEPSScreenResolution, false);
  struct Dropped {
    DrawContext& dc;
    oMeasurePort* port;
    ~Dropped() { Forget(dc, port); }
  } dropped{dc, &measure};
  oZone vb = Measure(dc, graph, &measure);
  std::unique_ptr<oPixMap> pixmap;
  if (oCatchError([&] { pixmap.reset(oNewPixMap(&vb, kEPSScreenResolution, kPreviewLayout)); }) != 0) oDropError();
  if (!pixmap) return 0;
  pixmap->setColors(&oBlack, &oWhite);
  pixmap->eraseZone(&pixmap->portZone);
  SetDrawPort(dc, pixmap.get());
  // A preview that cannot be drawn only leaves the file without one.
  if (DoTheGraphics(dc, graph) == 0) mAttachMacPreview(file, pixmap.get());
  Forget(dc, pixmap.get());
  return 0;
}

void GenerateEPSPICT(uint8_t kind) {
  const bool high = kind == 'A' || mOptionModifier;
  // The export's settings hold for this export only and come back on every path.
  oEPSExportScope settings(high ? 1 : 0, high ? 1 : 0);
  const int32_t resolution = high ? kEPSHighResolution : kEPSScreenResolution;
  Obj** graph = GetNearestGraph();
  if (graph == nullptr) oError(kErrNoGraphToExport);
  // The export lays the graph out and draws it on a context of its own.
  Notebook* nb = GetObjNotebook(graph);
  ExportContext exporting(nb ? &nb->prefs : nullptr);
  DrawContext& dc = exporting.dc();
  oFilename file;
  if (kind != 'E' && kind != 'A') {
    // The scale of the picture's pixels over the screen's, chosen beside the file's name; the
    // screen's own is offered first.
    static constexpr int32_t kScales[] = {1, 2, 4};
    std::vector<oFileChoice> choices(1);
    oFileChoice& scale = choices[0];
    scale.id = "scale";
    scale.label = Utf8Message(kStrPictScale, "Scale:");
    const std::string labels = Utf8Message(kStrPictScales, "1x|2x|4x");
    size_t from = 0;
    for (const int32_t k : kScales) {
      const size_t bar = labels.find('|', from);
      scale.options.push_back({std::to_string(k), labels.substr(from, bar - from)});
      from = bar == std::string::npos ? labels.size() : bar + 1;
    }
    oFilename name("", oGetString(kStrPictName));
    if (!oSaveFileDialog(oGetString(kStrPictPrompt), name, &choices)) return;
    file = name;
    mUFO* ufo = mGraphPict(dc, graph, kScales[std::clamp<int32_t>(scale.selected, 0, 2)]);
    if (ufo == nullptr) oError(kErrNoGraphToExport);
    struct Dispose {
      mUFO* u;
      ~Dispose() { oDisposeUFO(u); }
    } dispose{ufo};
    oMakeUFOFile(file, ufo);
    return;
  }
  if (!Choose(kStrEPSName, kStrEPSPrompt, &file)) return;
  const int16_t err = WriteGraphEPS(dc, graph, file, resolution, !high);
  if (err != 0) oError(err);
}

bool addLighting(oOStream* stream, Obj** t) {
  oCheckStack();
  Obj** surface = nullptr;
  bool inCase = false;
  ForEachRow(t, [&](Obj** s) {
    if (surface != nullptr || inCase) return;
    if ((*s)->type == oKind::CaseTheory) {
      if (addLighting(stream, s)) inCase = true;
    } else if ((*s)->type == oKind::SurfacePlot) {
      surface = s;
    }
  });
  if (inCase) return true;
  const bool isGraph = IsGraph(t);
  if (surface == nullptr && !isGraph) return false;
  const int32_t shading = surface != nullptr ? SurfaceRec(surface)->shading.value : 1;
  static const char* const kFour[] = {
      "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 1 1 }",
      "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 -1 1 }",
      "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 -1 -1 }",
      "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction -1 1 -1 }", nullptr};
  static const char* const kWhite[] = {
      "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction 1 1 1 }",
      "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction -1 -1 -1 }", nullptr};
  static const char* const kSoft[] = {
      "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction 1 0 0 }",
      "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction -1 0 0 }",
      "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 1 0 }",
      "DirectionalLight { on TRUE intensity 0.5 color 0.4 1 0.4 direction 0 -1 0 }",
      "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 1 }",
      "DirectionalLight { on TRUE intensity 0.5 color 0.4 0.4 1 direction 0 0 -1 }", nullptr};
  static const char* const kBright[] = {
      "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction 1 0 0 }",
      "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction -1 0 0 }",
      "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 1 0 }",
      "DirectionalLight { on TRUE intensity 0.8 color 1 0.1 0.1 direction 0 -1 0 }",
      "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 1 }",
      "DirectionalLight { on TRUE intensity 0.8 color 0.1 0.1 1 direction 0 0 -1 }", nullptr};
  const char* const* lines = nullptr;
  switch (shading) {
    case 1: case 2: case 3: lines = kFour; break;
    case 4: lines = kWhite; break;
    case 5: lines = kSoft; break;
    case 6: lines = kBright; break;
    default: break;
  }
  for (; lines != nullptr && *lines != nullptr; ++lines) putLine(stream, *lines);
  return true;
}

void addTheory(oOStream* stream, Obj** t) {
  oCheckStack();
  ForEachRow(t, [&](Obj** s) {
    if ((*s)->type == oKind::CaseTheory) {
      addTheory(stream, s);
      return;
    }
    if ((*s)->type != oKind::SurfacePlot || PlotCacheHandle(s) == nullptr) return;
    Obj** sch = PlotCacheHandle(s);
    const int32_t nr = SheetHead(sch)->rows, nc = SheetHead(sch)->columns;
    char line[128];
    putLine(stream, "Separator {");
    putLine(stream, "Coordinate3 { point [");
    for (int32_t k = 0; k < nr * nc; ++k) {
      const Point3D p = SheetPoints(PlotCacheHandle(s))[k];
      std::snprintf(line, sizeof line, "%g %g %g,", static_cast<double>(static_cast<float>(40 * SFixedToReal(p.x))),
                    static_cast<double>(static_cast<float>(40 * SFixedToReal(p.y))),
                    static_cast<double>(static_cast<float>(40 * SFixedToReal(p.z))));
      putLine(stream, line);
      TurnCursor();
    }
    stream->putString("] }\n\n");
    putLine(stream, "Material { diffuseColor [");
    for (int32_t i = 0; i + 1 < nr; ++i) {
      for (int32_t j = 0; j + 1 < nc; ++j) {
        const Point3D p = SheetPoints(PlotCacheHandle(s))[i * nc + j];
        std::snprintf(line, sizeof line, "%1.2f %1.2f %1.2f,", static_cast<double>(static_cast<float>(p.red * 0.0039216)),
                      static_cast<double>(static_cast<float>(p.green * 0.0039216)),
                      static_cast<double>(static_cast<float>(p.blue * 0.0039216)));
        putLine(stream, line);
      }
      TurnCursor();
    }
    stream->putString("] }\n\n");
    putLine(stream, "IndexedFaceSet {");
    putLine(stream, "coordIndex [");
    for (int32_t pass = 0; pass < 2; ++pass) {
      if (pass == 1) putLine(stream, "");
      for (int32_t i = 0; i + 1 < nr; ++i) {
        for (int32_t j = 0; j + 1 < nc; ++j) {
          const long k = static_cast<long>(i) * nc + j;
          if (pass == 0)
            std::snprintf(line, sizeof line, "%ld, %ld, %ld, -1,", k, k + 1, k + nc + 1);
          else
            std::snprintf(line, sizeof line, "%ld, %ld, %ld, -1,", k, k + nc + 1, k + nc);
          putLine(stream, line);
        }
        TurnCursor();
      }
    }
    putLine(stream, "]");
    putLine(stream, "}");
    putLine(stream, "}");
  });
}

void WriteVRML(Obj** graph, oOStream* stream) {
  CLocale c;
  stream->putString("#VRML V1.0 ascii\n\nSeparator {\n\n");
  putLine(stream, "PerspectiveCamera { position 0 -80 40 orientation 1 0 0 1 focalDistance 100 heightAngle 1 }");
  stream->putString("MaterialBinding { value PER_FACE }\n\n");
  addLighting(stream, graph);
  addTheory(stream, graph);
  stream->putString("\n\n}\n\n");
}

namespace {
// Whether t (a graph or a case inside it) holds a surface: the one thing a VRML world shows.
bool HoldsSurface(Obj** t) {
  oCheckStack();
  bool found = false;
  ForEachRow(t, [&](Obj** s) {
    if ((*s)->type == oKind::SurfacePlot || ((*s)->type == oKind::CaseTheory && HoldsSurface(s))) found = true;
  });
  return found;
}
}  // namespace

void DoGenerateVRML() {
  Obj** graph = GetNearestGraph();
  if (graph == nullptr) oError(kErrNoGraphToExport);
  // A world without a surface would be an empty scene: the user is told instead, before any
  // file is chosen.
  if (!HoldsSurface(graph)) oError(kErrNoSurfaceToExport);
  oFilename file;
  if (!Choose(kStrVRMLName, kStrVRMLPrompt, &file)) return;
  // Sheets invalidated since they were drawn are computed first: the file never holds NaN
  // coordinates of a sheet that was merely not drawn yet.
  Notebook* nb = GetObjNotebook(graph);
  ExportContext exporting(nb ? &nb->prefs : nullptr);
  ComputeSheets(exporting.dc(), graph);
  // On an error or a cancel the stream is dropped with its temporary file: the target stays.
  std::unique_ptr<oOFileStream> stream(oNewOFileStream(file, false));
  WriteVRML(graph, stream.get());
  stream.release()->close();
}

void putreal(oOStream* stream, double value, uint8_t separator) {
  if (std::isnan(value)) {
    stream->putChar('?');
  } else if (std::isinf(value)) {
    stream->putChar(static_cast<char>(0xB0));
  } else {
    CLocale c;
    char text[64];
    std::snprintf(text, sizeof text, "%1.4lg", value);
    stream->putString(text);
  }
  stream->putChar(static_cast<char>(separator));
}

namespace {

void TxOnePoint(oOStream* stream, double x, double y, double z, bool threeD, bool endOfRow, uint8_t all) {
  if (all) {
    putreal(stream, x, 9);
    if (threeD) {
      putreal(stream, y, 9);
      putreal(stream, z, 10);
    } else {
      putreal(stream, y, 10);
    }
    return;
  }
  if (threeD)
    putreal(stream, z, endOfRow ? 10 : 9);
  else
    putreal(stream, y, 10);
}

}  // namespace

void DoPlotPoints(oOStream* stream, Obj** plot, uint8_t all) {
  Obj** graph = EnclosingGraph(plot);
  if (graph == nullptr) return;
  SetBounds(graph);
  const CurrentGraph& g = GraphNow();
  const bool threeD = g.threeD != 0;
  auto values = [&](const Point3D& p, double* x, double* y, double* z) {
    const double nx = SFixedToReal(p.x), ny = SFixedToReal(p.y), nz = SFixedToReal(p.z);
    if (threeD) {
      *x = nx / g.ratio[0] + g.center[0];
      *y = ny / g.ratio[1] + g.center[1];
      *z = nz / g.ratio[2] + g.center[2];
    } else {
      *x = (nx + 1) * g.hspan * 0.5 + g.hmin;
      *y = (ny + 1) * g.vspan * 0.5 + g.vmin;
      *z = 0;
    }
  };
  Obj** cache = PlotCacheHandle(plot);
  if (cache == nullptr) return;
  double x = 0, y = 0, z = 0;
  if ((*plot)->type == oKind::CurvePlot) {
    const int32_t n = CacheHead(cache)->n;
    for (int32_t i = 0; i < n; ++i) {
      TurnCursor();
      values(CachePoints(PlotCacheHandle(plot))[i].p, &x, &y, &z);
      TxOnePoint(stream, x, y, z, threeD, true, all);
    }
    return;
  }
  const int32_t nr = SheetHead(cache)->rows, nc = SheetHead(cache)->columns;
  for (int32_t k = 0; k < nr * nc; ++k) {
    TurnCursor();
    values(SheetPoints(PlotCacheHandle(plot))[k], &x, &y, &z);
    TxOnePoint(stream, x, y, z, threeD, (k + 1) % nc == 0, all);
  }
}

void InstallGraphExport() {
  RegisterCommand("GenerateEPSPICT", [](CommandContext& ctx) {
    const int32_t kind = ctx.code();
    GenerateEPSPICT(static_cast<uint8_t>(kind));
    return 0;
  });
  RegisterPlainCommand("DoGenerateVRML", DoGenerateVRML);
}
