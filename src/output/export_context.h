// The drawing context of one export (a picture, a PostScript or EPS file, a web page's pictures):
// made for the export's extent and gone with it, so that what the export lays out and draws
// leaves the windows' contexts as they were, and a window drawing at the time cannot change
// the export.
#pragma once

#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/type_styles.h"

struct Prefs;

class ExportContext {
 public:
  // The display source of prefs (the built-in one when null), measuring at the screen's scale,
  // and the width sentences wrap at on the chosen printer's page. The type styles the display
  // source sets in the shared style state are put back when the export ends.
  explicit ExportContext(Prefs* prefs);
  ~ExportContext();
  ExportContext(const ExportContext&) = delete;
  ExportContext& operator=(const ExportContext&) = delete;

  DrawContext& dc() { return dc_; }

 private:
  DrawContext dc_;
  tsts savedMain_, savedDefault_;
  oMeasurePort screen_;
};
