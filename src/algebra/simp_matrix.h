// Subscripts of matrices and numbers, the adjoint and the conditional: the index ranges and
// the error codes of these handlers (the handlers are in algebra_handlers.h).
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrConditionNaN = 13184;
inline constexpr int16_t kErrIndexTooLarge = 13226;
inline constexpr int16_t kErrIndexBelowOne = 13227;

// The range named by one part of a subscript (lo:hi, or one index), counted from 0. An end
// below 1 raises 13227 and one above max 13226, each showing that end.
void getIndexRange(Obj** spec, int32_t max, int32_t& lo, int32_t& hi);
