// State of one calculation.
#include "numeric/calc_state.h"

#include "core/assertion_log.h"
#include "numeric/value_stack.h"

uint8_t ThruVars = 0;
uint8_t* CurrentArgs[26] = {};

void StartCalc(uint8_t thru) {
  InitNumStack();
  cStackLevel = cStackEnd;
  ThruVars = thru;
  for (uint8_t*& slot : CurrentArgs) slot = nullptr;
}

void EndCalc() {
  if (cStackLevel != cStackEnd) _oAssertionFailure(__FILE__, __LINE__, "EndCalc");
}
