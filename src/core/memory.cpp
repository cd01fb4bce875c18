// Memory policy (provisional: plain allocation without the heap watch).
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/object_heap.h"

namespace {
struct HandleBlock {
  char* data;
  size_t size;
};
}  // namespace

void mInitMemory() {
  static bool done = false;
  if (done) return;
  done = true;
  oInitObjects();
}

void mExitMem() {}

void* oAllocMem(size_t size) {
  void* p = malloc(size ? size : 1);
  if (!p) oError(kErrLowMemory);
  return p;
}

void _oDisposeMem(void* block) { free(block); }

mHandle mNewHandle(size_t size) {
  auto* hb = static_cast<HandleBlock*>(malloc(sizeof(HandleBlock)));
  if (!hb) oError(kErrMemFull);
  hb->data = static_cast<char*>(malloc(size ? size : 1));
  if (!hb->data) {
    free(hb);
    oError(kErrMemFull);
  }
  hb->size = size;
  return &hb->data;
}

mHandle mTryTempMemHandle(size_t) { return nullptr; }

void mDisposeHandle(mHandle h) {
  if (!h) return;
  auto* hb = reinterpret_cast<HandleBlock*>(h);
  free(hb->data);
  free(hb);
}

size_t mGetHandleSize(mHandle h) { return reinterpret_cast<HandleBlock*>(h)->size; }

void mSetHandleSize(mHandle h, size_t size) {
  auto* hb = reinterpret_cast<HandleBlock*>(h);
  char* p = static_cast<char*>(realloc(hb->data, size ? size : 1));
  if (!p) oError(kErrMemFull);
  hb->data = p;
  hb->size = size;
}

bool oGotEnoughMem() { return true; }
bool oStackOverflow() { return false; }
