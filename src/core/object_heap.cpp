// Object heap: chunks from the memory policy, carved into blocks with a one-word header,
// searched first-fit from the start of the current chunk, free neighbours merged during the
// search. There is no free list: disposal only marks the block and counts it.
//
// Each chunk keeps an upper bound on the largest free run it holds (a run is a stretch of
// adjacent free blocks, sized as the scan would merge it). A chunk whose bound is below the
// request is passed over without a scan: the scan would certainly fail there, so the block
// handed out is the same; only the merging in that chunk waits until a scan reaches it, and
// merging later gives the same runs.
#include "core/object_heap.h"

#include <typeinfo>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define HEAP_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#define HEAP_IS_POISONED(addr) __asan_address_is_poisoned(addr)
#else
#define HEAP_POISON(addr, size) ((void)(addr), (void)(size))
#define HEAP_UNPOISON(addr, size) ((void)(addr), (void)(size))
#define HEAP_IS_POISONED(addr) ((void)(addr), false)
#endif

int32_t mObjectExtraSize = 0;
int32_t TotalChunkCount = 0;
int32_t TotalBlocksAllocated = 0;
int64_t TotalBytesAllocated = 0;

namespace {

constexpr int32_t kChunkSize = 16000;
constexpr int32_t kOwnChunkFrom = 8000;  // needs from here on get a chunk of need + 16,000
constexpr int32_t kUnit = 8;             // header size and size granularity

// Header word: payload size (signed) in bits 8-31, use count in bits 0-7.
struct BlockHeader {
  uint32_t word;
  uint32_t padding;
};
static_assert(sizeof(BlockHeader) == kUnit);

// The end marker has a negative size, so that a freed block of size 0 (header word 0) is
// never mistaken for the end of the chunk.
constexpr uint32_t kEndMarker = 0xFFFFFF00u;

int32_t sizeOf(const BlockHeader* h) { return static_cast<int32_t>(h->word) >> 8; }
uint32_t useOf(const BlockHeader* h) { return h->word & 0xFFu; }
void setHeader(BlockHeader* h, int32_t size, uint32_t use) {
  h->word = (static_cast<uint32_t>(size) << 8) | use;
  h->padding = 0;
}
char* payloadOf(BlockHeader* h) { return reinterpret_cast<char*>(h + 1); }
BlockHeader* nextOf(BlockHeader* h) {
  return reinterpret_cast<BlockHeader*>(payloadOf(h) + sizeOf(h));
}

struct Chunk {
  int32_t usable;     // chunk size - header - 8 bytes at the end (the free-run bound)
  int32_t bytesInUse;
  int32_t headers;    // block headers in the chunk, end marker included
  int32_t allocated;  // blocks in use
  Chunk* next;
};
static_assert(sizeof(Chunk) % kUnit == 0);

BlockHeader* firstBlock(Chunk* c) { return reinterpret_cast<BlockHeader*>(c + 1); }
BlockHeader* endMarker(Chunk* c) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(firstBlock(c)) + c->usable - kUnit);
}
// Upper bound on the merged size of every free run in c. It lives in the 8 bytes after the end
// marker, so the chunk header and the room for blocks stay as they were.
int32_t& runBound(Chunk* c) { return *reinterpret_cast<int32_t*>(endMarker(c) + 1); }
// The largest run the chunk's free bytes allow: the block area less the blocks in use, less one
// header for the run itself.
int32_t freeBound(const Chunk* c) {
  return c->usable - 2 * kUnit - c->bytesInUse - kUnit * c->allocated;
}

Chunk* ChunkList = nullptr;
Chunk* LatestChunk = nullptr;
char* reserve = nullptr;  // the spare chunk, kChunkSize bytes
bool skipChunks = true;   // pass over chunks whose bound is below the request

void initChunk(Chunk* c, int32_t bytes) {
  c->usable = bytes - static_cast<int32_t>(sizeof(Chunk)) - kUnit;
  c->bytesInUse = 0;
  c->headers = 2;
  c->allocated = 0;
  BlockHeader* first = firstBlock(c);
  setHeader(first, c->usable - 2 * kUnit, 0);
  endMarker(c)->word = kEndMarker;
  endMarker(c)->padding = 0;
  runBound(c) = sizeOf(first);
  HEAP_POISON(payloadOf(first), sizeOf(first));
}

void makeChunk(int32_t need) {
  char* memory;
  int32_t bytes = kChunkSize;
  if (need >= kOwnChunkFrom) {
    bytes = need + kChunkSize;
    memory = static_cast<char*>(oAllocMem(static_cast<size_t>(bytes)));
  } else if (reserve) {
    memory = reserve;
    reserve = nullptr;
  } else {
    memory = static_cast<char*>(oAllocMem(kChunkSize));
  }
  auto* c = reinterpret_cast<Chunk*>(memory);
  initChunk(c, bytes);
  c->next = ChunkList;
  ChunkList = c;
  ++TotalChunkCount;
  // The chunk is linked before the breath, so a cancel here leaves the heap consistent; only
  // the spare is missing until the next chunk is made.
  oTakeABreath();
  if (!reserve) reserve = static_cast<char*>(oAllocMem(kChunkSize));
  LatestChunk = c;
}

// First fit in c, merging free blocks with the free blocks that follow them. A scan that
// fails has merged and seen every run, so it sets the chunk's bound to the largest.
BlockHeader* scanChunk(Chunk* c, int32_t need) {
  BlockHeader* h = firstBlock(c);
  int32_t largest = 0;
  for (;;) {
    int32_t size = sizeOf(h);
    if (size < 0) {  // end marker (or a damaged header, which no scan gets past)
      runBound(c) = largest;
      return nullptr;
    }
    if (useOf(h) == 0) {
      for (BlockHeader* next = nextOf(h); next->word != kEndMarker && useOf(next) == 0 &&
                                          sizeOf(next) >= 0;
           next = nextOf(h)) {
        setHeader(h, sizeOf(h) + sizeOf(next) + kUnit, 0);
        HEAP_POISON(next, kUnit);
        --c->headers;
      }
      size = sizeOf(h);
      if (size >= need && size > 0) return h;
      if (size > largest) largest = size;
    }
    h = nextOf(h);
  }
}

void* take(Chunk* c, BlockHeader* h, int32_t need) {
  int32_t size = sizeOf(h);
  if (size > need + kUnit) {
    auto* rest = reinterpret_cast<BlockHeader*>(payloadOf(h) + need);
    HEAP_UNPOISON(rest, kUnit);
    setHeader(rest, size - need - kUnit, 0);
    ++c->headers;
    size = need;
  }
  setHeader(h, size, 1);
  HEAP_UNPOISON(payloadOf(h), size);
  ++c->allocated;
  c->bytesInUse += size;
  ++TotalBlocksAllocated;
  TotalBytesAllocated += size;
  return payloadOf(h);
}

// True when no free run of c can hold need bytes, so a scan of c would fail.
bool cannotHold(Chunk* c, int32_t need) {
  int32_t least = need > 0 ? need : kUnit;  // a free block of size 0 is never taken
  return runBound(c) < least || freeBound(c) < least;
}

// The chunk whose block area holds a block with this payload address, or null.
Chunk* chunkOf(const void* payload) {
  auto p = reinterpret_cast<uintptr_t>(payload);
  for (Chunk* c = ChunkList; c; c = c->next) {
    auto first = reinterpret_cast<uintptr_t>(payloadOf(firstBlock(c)));
    auto last = reinterpret_cast<uintptr_t>(endMarker(c));
    if (p >= first && p <= last && (p - first) % kUnit == 0) return c;
  }
  return nullptr;
}

void reportBadBlock() {
  _oAssertionFailure("core/object_heap.cpp", __LINE__, "oDisposeObjBlock of bad/freed block");
}

}  // namespace

void oInitObjects() {
  if (!ChunkList) makeChunk(0);
}

void* oAllocObjBlock(int32_t size) {
  if (size < 0 || size > oMaxObjBlockSize) oError(kErrMemFull);
  int32_t need = (size + kUnit - 1) & ~(kUnit - 1);
  if (!LatestChunk) makeChunk(need);
  Chunk* start = LatestChunk;
  for (;;) {
    if (!(skipChunks && cannotHold(LatestChunk, need)))
      if (BlockHeader* h = scanChunk(LatestChunk, need)) return take(LatestChunk, h, need);
    LatestChunk = LatestChunk->next ? LatestChunk->next : ChunkList;
    if (LatestChunk == start) {
      makeChunk(need);
      start = LatestChunk;
    }
  }
}

void oDisposeObjBlock(void* payload) {
  if (!payload) return;
  Chunk* c = chunkOf(payload);
  auto* h = reinterpret_cast<BlockHeader*>(payload) - 1;
  // A header inside a free area belongs to a block merged away since it was freed.
  if (!c || HEAP_IS_POISONED(h) || useOf(h) != 1 || sizeOf(h) < 0) {
    reportBadBlock();
    return;
  }
  int32_t size = sizeOf(h);
  setHeader(h, size, 0);
  HEAP_POISON(payload, size);
  // The freed block may join a run on each side, each within the old bound, with its own
  // header and the right run's header joining too.
  int32_t bound = 2 * runBound(c) + size + 2 * kUnit;
  runBound(c) = bound < c->usable ? bound : c->usable;
  --c->allocated;
  c->bytesInUse -= size;
  --TotalBlocksAllocated;
  TotalBytesAllocated -= size;
}

int32_t oGetObjBlockSize(const void* payload) {
  return sizeOf(reinterpret_cast<const BlockHeader*>(payload) - 1);
}

void mDumpObjMemory() {}

bool oObjHeapConsistent() {
  for (Chunk* c = ChunkList; c; c = c->next) {
    int32_t headers = 1, allocated = 0, inUse = 0;
    int32_t run = -1;  // merged size of the free run so far, -1 after a block in use
    BlockHeader* end = endMarker(c);
    if (end->word != kEndMarker) return false;
    for (BlockHeader* h = firstBlock(c); h != end; h = nextOf(h)) {
      if (h > end || sizeOf(h) < 0 || useOf(h) > 1) return false;
      ++headers;
      if (useOf(h) == 1) {
        ++allocated;
        inUse += sizeOf(h);
        run = -1;
      } else {
        run = run < 0 ? sizeOf(h) : run + kUnit + sizeOf(h);
        if (run > runBound(c)) return false;
      }
    }
    if (headers != c->headers || allocated != c->allocated || inUse != c->bytesInUse) return false;
  }
  return true;
}

const void* oObjHeapSpare() { return reserve; }

void oObjHeapSkipFullChunks(bool on) { skipChunks = on; }

void oResetObjects() {
  while (ChunkList) {
    Chunk* c = ChunkList;
    ChunkList = c->next;
    HEAP_UNPOISON(c, static_cast<int32_t>(sizeof(Chunk)) + c->usable + kUnit);
    _oDisposeMem(c);
  }
  _oDisposeMem(reserve);
  reserve = nullptr;
  LatestChunk = nullptr;
  mObjectExtraSize = 0;
  TotalChunkCount = TotalBlocksAllocated = 0;
  TotalBytesAllocated = 0;
}

void* oObject::operator new(size_t size) {
  int32_t extra = mObjectExtraSize;
  mObjectExtraSize = 0;
  size_t total = size + static_cast<size_t>(extra > 0 ? extra : 0);
  if (total > static_cast<size_t>(oMaxObjBlockSize)) oError(kErrMemFull);
  return oAllocObjBlock(static_cast<int32_t>(total));
}

void oObject::operator delete(void* payload) { oDisposeObjBlock(payload); }

oObject* oObject::dupBytes() const {
  if (typeid(*this) != typeid(oObject)) oMissingHook("oObject.dupBytes");
  return oDupBytes(*this);
}
