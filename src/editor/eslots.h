// Inline child slots: the slot operations every node with trailing child slots (rows,
// templates, matrices) shares. Such a node owns its children.
#pragma once

#include <cstdint>

#include "core/assertion_log.h"
#include "editor/enode.h"

inline void clearSlots(eExpr** slots, int32_t n) {
  for (int32_t i = 0; i < n; i++) slots[i] = nullptr;
}

// Items are deleted without a breath: a destructor must not raise.
inline void deleteSlots(eExpr** slots, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    delete slots[i];
    slots[i] = nullptr;
  }
}

inline eExpr* getSlot(eExpr** slots, int32_t n, int32_t i) { return i >= 0 && i < n ? slots[i] : nullptr; }

inline eExpr* takeSlot(eExpr** slots, int32_t n, int32_t i) {
  if (i < 0 || i >= n) return nullptr;
  eExpr* e = slots[i];
  slots[i] = nullptr;
  if (e) e->parent = nullptr;
  return e;
}

inline void setSlot(eExpr* owner, eExpr** slots, int32_t n, int32_t i, eExpr* e, const char* tag) {
  if (i < 0 || i >= n) {
    _oAssertionFailure(__FILE__, __LINE__, tag);
    return;
  }
  delete takeSlot(slots, n, i);
  slots[i] = e;
  if (e) {
    e->parent = owner;
    e->index = i;
  }
}
