// The object heap: the program's own heap of small blocks.
// Expression records, their master pointers and every oObject live here.
//
// Blocks of 8 to 256 bytes come from slabs: 16 KiB pieces of one reserved address range, each
// cut into blocks of one size that carry no header (the slab's first word is their size). Other
// blocks are carved from large chunks and have an 8-byte header (a 32-bit word holding the
// payload size in bits 8-31 and the use count in bits 0-7, then a word the heap keeps for
// itself). Payloads are 8-byte aligned and sizes are multiples of 8, except packed blocks
// (oAllocPackedObjBlock): 4-byte aligned, sizes multiples of 4. Chunks are 16,000 bytes; a
// freed chunk block is merged at once with free neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Freed blocks are poisoned in AddressSanitizer builds: GCC announces the sanitizer with a
// macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUANTORA_HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTORA_HEAP_POISONING 1
#endif
#endif

// Creates the first chunk and the spare; later calls do nothing. Allocation also starts the
// heap when it was not started.
void oInitObjects();
// Payload address of a new block of at least size bytes (rounded up to a multiple of 8).
// Raises -108 for a size below 0 or above oMaxObjBlockSize.
void* oAllocObjBlock(int32_t size);
// A block whose contents need only 4-byte alignment (expression records: a 16-byte header
// of 32-bit fields, 4-byte child slots, kind data read by copying): a request of 17 to 252
// bytes is rounded up to a multiple of 4 rather than 8, and one that then lies 4 above a
// multiple of 8 is served from slabs of that size, 4-byte aligned. A small record is mostly
// header, so the 4 bytes of padding were a sixth of a leaf. Any other request, or one the
// slabs cannot serve, is served as oAllocObjBlock serves it.
void* oAllocPackedObjBlock(int32_t size);
void oDisposeObjBlock(void* payload);
// Slabs are this large and aligned to their size; the blocks of one slab share its first word,
// their size.
inline constexpr uintptr_t kObjSlabBytes = 16384;
// The first slab's address (0 before the first slab) and the bytes of slabs made from there on:
// a payload in that range is a slab block.
extern uintptr_t oSlabAreaStart;
extern uintptr_t oSlabAreaBytes;
// Payload size of a block (may exceed the size asked for): a slab's first word, or bits 8-31 of
// the block header's first word. Inline, as every new record asks for it to clear its block.
inline int32_t oGetObjBlockSize(const void* payload) {
  const auto at = reinterpret_cast<uintptr_t>(payload);
  if (at - oSlabAreaStart < oSlabAreaBytes) {
    int32_t size;
    memcpy(&size, reinterpret_cast<const void*>(at & ~(kObjSlabBytes - 1)), sizeof size);
    return size;
  }
  uint32_t word;
  memcpy(&word, static_cast<const char*>(payload) - 8, sizeof word);
  return static_cast<int32_t>(word) >> 8;
}

// The largest request: a block's size must fit the header's 24-bit field, chunk included.
inline constexpr int32_t oMaxObjBlockSize = (0x7FFFFF & ~7) - 16000;

// Bytes added to the next oObject allocation (classes with trailing slots set it just before
// creating an instance); reset to 0 by that allocation.
extern int32_t mObjectExtraSize;

// Statistics for the developer test mode: chunks and slabs made, blocks and payload bytes now
// in use.
extern int32_t TotalChunkCount;
extern int32_t TotalSlabCount;
extern int32_t TotalBlocksAllocated;
extern int64_t TotalBytesAllocated;

// Object-heap dump at exit; does nothing.
void mDumpObjMemory();
// Walks every chunk and checks its headers (each names its chunk), counts, free-block maps and
// free lists, then every slab's map, free blocks and list; true when all agree, with each other
// and with the statistics.
bool oObjHeapConsistent();
// The spare chunk kept for the next chunk creation, or null.
const void* oObjHeapSpare();
// Off by default. On, every search is the plain one: the chunks are walked in list order from
// the current one, and each is scanned first fit. Tests of the placement rules turn it on; the
// default search takes a block from the free lists by size class.
void oObjHeapPlainSearch(bool on);
// On by default. Off, requests of 8 to 256 bytes are carved from chunks as larger ones are (slab
// blocks already handed out stay valid); the plain search never uses slabs. Tests of the chunk
// rules with small blocks turn it off.
void oObjHeapSlabs(bool on);
// Gives every chunk, every slab and the spare back; every block becomes invalid; then calls the procedures
// registered with oOnObjectsReset. For tests and for a second program run in one process.
void oResetObjects();
// Registers a procedure that forgets what its layer keeps in the object heap (a procedure is
// kept once, for the life of the process).
void oOnObjectsReset(void (*proc)());

// Root of the program's class tree. Instances are allocated from the object heap.
class oObject {
 public:
  virtual ~oObject() = default;
  // A copy of this instance in a new block of the same size, trailing extra bytes included.
  // Every class that is duplicated overrides it with `return oDupBytes(*this);`; a class that
  // does not raises 13134 instead of being sliced.
  virtual oObject* dupBytes() const;

  static void* operator new(size_t size);
  static void operator delete(void* payload);
};

// Copy-constructs self into a new block of the same payload size (mObjectExtraSize carries
// the trailing bytes) and copies the trailing bytes, which are raw data.
template <class T>
T* oDupBytes(const T& self) {
  static_assert(std::is_base_of_v<oObject, T>);
  int32_t size = oGetObjBlockSize(&self);
  int32_t extra = size > static_cast<int32_t>(sizeof(T)) ? size - static_cast<int32_t>(sizeof(T)) : 0;
  mObjectExtraSize = extra;
  T* copy = new T(self);
  if (extra > 0)
    memcpy(reinterpret_cast<char*>(copy) + sizeof(T),
           reinterpret_cast<const char*>(&self) + sizeof(T), static_cast<size_t>(extra));
  return copy;
}
