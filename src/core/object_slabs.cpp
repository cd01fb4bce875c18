// Slabs of the object heap.
//
// - The range is reserved at the first request (address space only) and slabs are made from its
//   start on, one at a time, each counted by the memory policy as allocated as a heap chunk is
//   (mGrowTable); a slab is never given back before the heap is reset.
// - A slab takes the size of the request that needed it: a multiple of 8, or (for packed
//   requests, whose blocks need only 4-byte alignment) 4 more than one. Its blocks are handed out in address
//   order the first time, then from a stack of its freed blocks linked through their first word,
//   so a freed block is the next one handed out in its slab. One bit per block says which are in
//   use: a second disposal, or a pointer into the middle of a block, is refused by the bit alone.
// - The slabs of a size that have free blocks are on a list of that size, the one that had a block
//   freed most recently first: freed room is used before a new slab is made. A slab whose last
//   block is freed leaves its list for the stack of empty slabs, from which a request of any size
//   takes it, unless it is the only slab of its size with room (a block freed and asked for over
//   and over would otherwise move a slab back and forth).
// - Free blocks and slabs not yet carved are poisoned under AddressSanitizer; slab headers never.
#include "core/object_slabs.h"

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "core/assertion_log.h"
#include "core/memory.h"

#if defined(QUANTORA_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define SLAB_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#else
#define SLAB_POISON(addr, size) ((void)(addr), (void)(size))
#define SLAB_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUANTORA_SLAB_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTORA_SLAB_LEAK_CHECK 1
#endif
#endif
#ifdef QUANTORA_SLAB_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

uintptr_t oSlabAreaStart = 0;
uintptr_t oSlabAreaBytes = 0;
int32_t TotalSlabCount = 0;

namespace {

// 8 GiB of address space: half a million slabs. Beyond them small requests go to the chunks.
constexpr uintptr_t kAreaBytes = uintptr_t{1} << 33;
constexpr int32_t kSlabBytes = static_cast<int32_t>(kObjSlabBytes);
constexpr int32_t kMapWords = 32;  // one bit per block: 2,048 blocks, more than the 8-byte slabs hold
constexpr int32_t kNone = 0;  // slabs are numbered from 1, in address order

struct SlabHeader {
  int32_t size;      // block size (the first word: oGetObjBlockSize reads it); 0 while empty
  int32_t capacity;  // blocks of that size in the slab
  int32_t used;      // blocks in use
  int32_t carved;    // blocks handed out at least once since the slab took its size
  uint32_t freeTop;  // offset of the most recently freed block, 0 when none waits
  int32_t prev, next;  // neighbours on its size's list, or next on the stack of empty slabs (numbers)
  uint32_t listed;     // 1 on its size's list
  uint64_t inUse[kMapWords];
};
constexpr int32_t kFirstBlock = static_cast<int32_t>(sizeof(SlabHeader));
static_assert(kFirstBlock % 8 == 0);
static_assert((kSlabBytes - kFirstBlock) / 8 <= kMapWords * 64);

constexpr int32_t kSizes = kSlabLargest / 4 + 1;  // list heads by size / 4
int32_t roomy[kSizes];  // the first slab with room of each size, or kNone
int32_t empties = kNone;  // the stack of empty slabs
bool refused = false;     // the range could not be reserved: slabs are off for good
uintptr_t reserved = 0;   // the aligned start of the range, once reserved

SlabHeader* slabAt(int32_t n) {
  return reinterpret_cast<SlabHeader*>(oSlabAreaStart + static_cast<uintptr_t>(n - 1) * kObjSlabBytes);
}
int32_t numberOf(const SlabHeader* s) {
  return static_cast<int32_t>((reinterpret_cast<uintptr_t>(s) - oSlabAreaStart) / kObjSlabBytes) + 1;
}
char* blockAt(SlabHeader* s, uint32_t offset) { return reinterpret_cast<char*>(s) + offset; }
int32_t slabCount() { return static_cast<int32_t>(oSlabAreaBytes / kObjSlabBytes); }

bool bitOf(const SlabHeader* s, int32_t k) { return (s->inUse[k / 64] >> (k % 64)) & 1u; }
void flipBit(SlabHeader* s, int32_t k) { s->inUse[k / 64] ^= uint64_t{1} << (k % 64); }

uint32_t nextFreeOf(SlabHeader* s, uint32_t offset) {
  uint32_t next;
  SLAB_UNPOISON(blockAt(s, offset), sizeof next);
  memcpy(&next, blockAt(s, offset), sizeof next);
  SLAB_POISON(blockAt(s, offset), sizeof next);
  return next;
}

void listSlab(SlabHeader* s) {
  int32_t& head = roomy[s->size / 4];
  s->prev = kNone;
  s->next = head;
  if (head != kNone) slabAt(head)->prev = numberOf(s);
  head = numberOf(s);
  s->listed = 1;
}

void unlistSlab(SlabHeader* s) {
  if (s->prev != kNone) slabAt(s->prev)->next = s->next;
  else roomy[s->size / 4] = s->next;
  if (s->next != kNone) slabAt(s->next)->prev = s->prev;
  s->listed = 0;
}

// Gives the slab the size; it goes on that size's list.
void shape(SlabHeader* s, int32_t size) {
  s->size = size;
  s->capacity = (kSlabBytes - kFirstBlock) / size;
  s->used = 0;
  s->carved = 0;
  s->freeTop = 0;
  memset(s->inUse, 0, sizeof s->inUse);
  listSlab(s);
}

bool reserve() {
  if (reserved) return true;
  if (refused) return false;
  // Twice the alignment, so that an aligned start lies inside; the ends stay reserved and unused.
  void* mapped = mmap(nullptr, kAreaBytes + kObjSlabBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) {
    refused = true;
    return false;
  }
  reserved = (reinterpret_cast<uintptr_t>(mapped) + kObjSlabBytes - 1) & ~(kObjSlabBytes - 1);
#ifdef QUANTORA_SLAB_LEAK_CHECK
  // Records in slabs point at blocks of the C heap; the leak checker scans the readable part.
  __lsan_register_root_region(reinterpret_cast<void*>(reserved), kAreaBytes);
#endif
  return true;
}

// A slab of this size from the empty ones or made anew, or null when the range is used up.
SlabHeader* newSlab(int32_t size) {
  if (empties != kNone) {
    SlabHeader* s = slabAt(empties);
    empties = s->next;
    shape(s, size);
    return s;
  }
  if (!reserve() || oSlabAreaBytes + kObjSlabBytes > kAreaBytes) return nullptr;
  oSlabAreaStart = reserved;
  auto* s = reinterpret_cast<SlabHeader*>(reserved + oSlabAreaBytes);
  mGrowTable(s, kObjSlabBytes);  // may raise, before anything changed
  SLAB_POISON(blockAt(s, kFirstBlock), kSlabBytes - kFirstBlock);
  oSlabAreaBytes += kObjSlabBytes;
  ++TotalSlabCount;
  shape(s, size);
  return s;
}

[[gnu::noinline]] void reportBadBlock() {
  _oAssertionFailure("core/object_heap.cpp", __LINE__, "oDisposeObjBlock of bad/freed block");
}

}  // namespace

void* oSlabAlloc(int32_t need) {
  int32_t head = roomy[need / 4];
  SlabHeader* s = head != kNone ? slabAt(head) : newSlab(need);
  if (!s) return nullptr;
  uint32_t offset = s->freeTop;
  if (offset != 0) {
    s->freeTop = nextFreeOf(s, offset);
  } else {
    offset = static_cast<uint32_t>(kFirstBlock + s->carved * need);
    ++s->carved;
  }
  flipBit(s, static_cast<int32_t>((offset - kFirstBlock) / static_cast<uint32_t>(need)));
  if (++s->used == s->capacity) unlistSlab(s);
  ++TotalBlocksAllocated;
  TotalBytesAllocated += need;
  char* payload = blockAt(s, offset);
  SLAB_UNPOISON(payload, need);
  return payload;
}

void oSlabDispose(void* payload) {
  const auto at = reinterpret_cast<uintptr_t>(payload);
  auto* s = reinterpret_cast<SlabHeader*>(at & ~(kObjSlabBytes - 1));
  const auto offset = static_cast<uint32_t>(at - reinterpret_cast<uintptr_t>(s));
  const int32_t size = s->size;
  if (size <= 0 || offset < static_cast<uint32_t>(kFirstBlock) || (offset - kFirstBlock) % static_cast<uint32_t>(size) != 0) {
    reportBadBlock();
    return;
  }
  const auto k = static_cast<int32_t>((offset - kFirstBlock) / static_cast<uint32_t>(size));
  if (k >= s->carved || !bitOf(s, k)) {
    reportBadBlock();
    return;
  }
  flipBit(s, k);
  --TotalBlocksAllocated;
  TotalBytesAllocated -= size;
  SLAB_UNPOISON(payload, sizeof(uint32_t));
  memcpy(payload, &s->freeTop, sizeof(uint32_t));
  SLAB_POISON(payload, size);
  s->freeTop = offset;
  if (!s->listed) listSlab(s);
  if (--s->used == 0 && (s->prev != kNone || s->next != kNone)) {
    unlistSlab(s);
    s->size = 0;
    s->next = empties;
    empties = numberOf(s);
  }
}

bool oSlabsConsistent(int64_t* blocks, int64_t* bytes) {
  const int32_t count = slabCount();
  if (count != TotalSlabCount) return false;
  int32_t emptyCount = 0, listedCount = 0;
  for (int32_t n = 1; n <= count; ++n) {
    SlabHeader* s = slabAt(n);
    if (s->size == 0) {
      ++emptyCount;
      continue;
    }
    if (s->size % 4 != 0 || s->size > kSlabLargest || s->capacity != (kSlabBytes - kFirstBlock) / s->size ||
        s->carved > s->capacity || s->used > s->carved)
      return false;
    int32_t bits = 0;
    for (uint64_t w : s->inUse) bits += __builtin_popcountll(w);
    if (bits != s->used) return false;
    for (int32_t k = s->carved; k < s->capacity; ++k)
      if (bitOf(s, k)) return false;
    // The freed blocks: each carved, not in use, met once (at most carved - used of them).
    int32_t waiting = 0;
    std::vector<bool> met(static_cast<size_t>(s->carved));
    for (uint32_t offset = s->freeTop; offset != 0; offset = nextFreeOf(s, offset)) {
      if (offset < static_cast<uint32_t>(kFirstBlock) || (offset - kFirstBlock) % static_cast<uint32_t>(s->size) != 0)
        return false;
      const auto k = static_cast<int32_t>((offset - kFirstBlock) / static_cast<uint32_t>(s->size));
      if (k >= s->carved || bitOf(s, k) || met[static_cast<size_t>(k)] || ++waiting > s->carved - s->used) return false;
      met[static_cast<size_t>(k)] = true;
    }
    if (waiting != s->carved - s->used) return false;
    // On its size's list exactly when it has room.
    if ((s->listed != 0) != (s->used < s->capacity)) return false;
    listedCount += s->listed != 0;
    *blocks += s->used;
    *bytes += int64_t{s->used} * s->size;
  }
  // The lists, linked both ways, hold the listed slabs of their size; the empty stack the rest.
  int32_t walked = 0;
  for (int32_t size = 4; size <= kSlabLargest; size += 4) {
    int32_t prev = kNone;
    for (int32_t n = roomy[size / 4]; n != kNone; prev = n, n = slabAt(n)->next) {
      if (n < 1 || n > count || ++walked > listedCount) return false;
      SlabHeader* s = slabAt(n);
      if (s->size != size || !s->listed || s->prev != prev) return false;
    }
  }
  int32_t stacked = 0;
  for (int32_t n = empties; n != kNone; n = slabAt(n)->next)
    if (n < 1 || n > count || slabAt(n)->size != 0 || ++stacked > emptyCount) return false;
  return walked == listedCount && stacked == emptyCount;
}

int64_t oSlabBlocksInUse() {
  int64_t blocks = 0;
  for (int32_t n = 1; n <= slabCount(); ++n) blocks += slabAt(n)->used;
  return blocks;
}

void oResetSlabs() {
  if (oSlabAreaBytes > 0) {
    SLAB_UNPOISON(reinterpret_cast<void*>(oSlabAreaStart), oSlabAreaBytes);
    mReleaseTable(reinterpret_cast<void*>(oSlabAreaStart), oSlabAreaBytes);
  }
  oSlabAreaBytes = 0;
  TotalSlabCount = 0;
  for (int32_t& head : roomy) head = kNone;
  empties = kNone;
}
