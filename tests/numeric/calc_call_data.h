// Cases of calls, constants and factorials through the calculator: the expression as text and
// the value it must push, as EntryText writes it. Kept apart from the test code.
#pragma once

#include <cstdint>

struct CalcCase {
  const char* expression;
  const char* value;
};
struct CalcNearCase {
  const char* expression;
  double value;
  double tolerance;  // absolute
};

extern const CalcCase kExactCalls[];
extern const int32_t kExactCallCount;
extern const CalcNearCase kNearCalls[];
extern const int32_t kNearCallCount;
extern const CalcCase kFactorials[];
extern const int32_t kFactorialCount;
