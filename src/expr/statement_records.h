// Plain records that statements keep by value in their kind data: popup menus and the line
// starts of sentence templates. They depend on nothing but geometry, so the popup code of the
// dialogs and the typesetter's templates use the same definitions.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/geometry.h"

// A popup menu record: where it is drawn and what it shows.
struct popm {
  oZone zone;        // relative to the origin given when it is drawn or tracked
  int32_t value;     // current value
  int32_t menuId;
  int32_t itemCode;  // menu id << 8 | item
  int32_t fontIndex;
};
static_assert(std::is_trivially_copyable_v<popm>);

// One line of a statement's sentence template.
struct LineStart {
  int32_t offset;  // first character of the line in the template text; -1 unused
  int32_t mathY;   // the line's math axis, from the top of the statement
  int32_t topY;    // the line's top, from the top of the statement
};
static_assert(std::is_trivially_copyable_v<LineStart>);
