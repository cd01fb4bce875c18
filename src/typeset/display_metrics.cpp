// The display metrics object and its reset.
#include "typeset/display_metrics.h"

#include "typeset/display.h"
#include "typeset/size_draw.h"
#include "typeset/type_styles.h"

DisplayMetrics Metrics;

void DisplayMetrics::reset() {
  ResetDisplay(*this);
  ResetTypeStyles(*this);
  ResetTypesetState(*this);
}
