// Object heap (provisional: each block is a separate allocation with a size word in front).
#include "core/object_heap.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"

int32_t mObjectExtraSize = 0;

void oInitObjects() {}

void* oAllocObjBlock(int32_t size) {
  int32_t need = (size + 1) & ~1;
  auto* p = static_cast<int64_t*>(malloc(sizeof(int64_t) + (need ? need : 2)));
  if (!p) oError(kErrMemFull);
  *p = need;
  return p + 1;
}

void oDisposeObjBlock(void* payload) {
  if (payload) free(static_cast<int64_t*>(payload) - 1);
}

int32_t oGetObjBlockSize(const void* payload) {
  return static_cast<int32_t>(*(static_cast<const int64_t*>(payload) - 1));
}

void* oObject::operator new(size_t size) {
  int32_t extra = mObjectExtraSize;
  mObjectExtraSize = 0;
  return oAllocObjBlock(static_cast<int32_t>(size) + extra);
}

void oObject::operator delete(void* payload) { oDisposeObjBlock(payload); }

oObject* oObject::dupBytes() const {
  int32_t size = oGetObjBlockSize(this);
  void* copy = oAllocObjBlock(size);
  memcpy(copy, static_cast<const void*>(this), size);
  return static_cast<oObject*>(copy);
}
