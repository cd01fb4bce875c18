/*
 * Builds a drawing context from the shared display style and the given preferences, saving type
 * styles 0 and 11 before the preferences are applied so that the destructor can put them back.
 */
#include "output/export_context.h"

#include "output/pagination.h"
#include "output/print_notebook.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"

ExportContext::ExportContext(Prefs* prefs)
    : dc_(TheDisplayStyle),
      savedMain_(dc_.style.TheTypeStyles[0]),
      savedDefault_(dc_.style.TheTypeStyles[11]),
      screen_(dc_.style.oScreenSixteenPoints, false) {
  if (prefs != nullptr) SetUpdatePrefs(dc_, prefs);
  SetSizePort(dc_, &screen_);
  // The width the last look at the printer gave (start-up, Page Setup); the default before any.
  const int32_t pageWidth = Pagination().PageWidth, pageSixteen = PrintMetrics().PageSixteenPoints;
  // A page width of 1000 at scale 64 becomes 250 on a screen of scale 16.
  if (pageWidth > 0 && pageSixteen > 0)
    dc_.PageWidthScreenUnits = pageWidth * dc_.style.oScreenSixteenPoints / pageSixteen;
}

ExportContext::~ExportContext() {
  dc_.style.TheTypeStyles[0] = savedMain_;
  dc_.style.TheTypeStyles[11] = savedDefault_;
}
