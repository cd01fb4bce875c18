// State of one calculation.
#include "numeric/calc_state.h"

#include <cstring>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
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

void KeepCalcState(const std::function<void()>& work) {
  InitNumStack();
  uint8_t* level = cStackLevel;
  std::vector<uint8_t> saved(level, cStackEnd);
  uint8_t* args[26];
  memcpy(args, CurrentArgs, sizeof args);
  uint8_t thru = ThruVars;
  int16_t code = oCatchError(work);
  // The bytes go back to the same addresses, so the bindings into them stay valid.
  if (!saved.empty()) memcpy(level, saved.data(), saved.size());
  cStackLevel = level;
  memcpy(CurrentArgs, args, sizeof args);
  ThruVars = thru;
  if (code != 0) oError(code);
}
