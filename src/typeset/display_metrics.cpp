// The display metrics object and its reset.
#include "typeset/display_metrics.h"

#include "typeset/display.h"
#include "typeset/size_draw.h"
#include "typeset/type_styles.h"

// Defined before Metrics, which is built with a reference to it.
DisplayStyle TheDisplayStyle;
DisplayMetrics Metrics;

void DisplayMetrics::reset() {
  ResetDisplay(*this);
  ResetTypeStyles(*this);
  ResetTypesetState(*this);
}
