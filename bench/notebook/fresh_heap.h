// A fresh object heap for one benchmark case: the notebook fixture keeps nothing in the heap
// between cases, so a case's figure does not depend on what the cases before it left there.
#pragma once

#include "core/memory.h"
#include "expr/obj.h"

struct FreshHeap {
  FreshHeap() { Reset(); }
  ~FreshHeap() { Reset(); }
  static void Reset() {
    mResetMemory();
    ResetObjHandles();
    mInitMemory();
  }
};
