// The object heap: the program's own heap of small blocks, carved first-fit from large chunks.
// Expression records, their master pointers and every oObject live here.
#pragma once

#include <cstddef>
#include <cstdint>

void oInitObjects();
// Payload address of a new block of at least size bytes (rounded up to even).
void* oAllocObjBlock(int32_t size);
void oDisposeObjBlock(void* payload);
// Payload size recorded in the block's header (may exceed the size asked for).
int32_t oGetObjBlockSize(const void* payload);

// Bytes added to the next oObject allocation (classes with trailing slots set it just before
// creating an instance); reset to 0 by that allocation.
extern int32_t mObjectExtraSize;

// Root of the program's class tree. Instances are allocated from the object heap.
class oObject {
 public:
  virtual ~oObject() = default;
  // A byte-for-byte copy of this instance in a new block of the same size.
  virtual oObject* dupBytes() const;

  static void* operator new(size_t size);
  static void operator delete(void* payload);
};
