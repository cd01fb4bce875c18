// Object heap: chunks from the memory policy, carved into blocks with a one-word header,
// searched for a free block that fits, free neighbours merged during the search. There is no
// free list: disposal only marks the block and counts it.
//
// Four things keep the cost of a block independent of the size of the heap:
// - An index of the chunks sorted by address finds a block's chunk by binary search.
// - Each chunk keeps the offset of its first free block (every block before it is in use), so
//   a first-fit scan starts there rather than at the chunk's first block.
// - Each chunk keeps a rover: the block after the one it handed out last. A search starts at the
//   rover and runs to the end of the chunk; only when that fails does it scan the whole chunk
//   first fit from its first free block (and the rover goes back there). So a run of requests
//   carves the free room after the rover in turn instead of stepping again and again over the
//   blocks in use between a small hole and that room. Nothing outside the heap sees where a
//   block lies, so handing out a later block than first fit would is safe.
// - Each chunk keeps an upper bound on the largest free run it holds (a run is a stretch of
//   adjacent free blocks, sized as the scan would merge it). A chunk whose bound is below the
//   request is passed over without a scan: the scan would certainly fail there, so the block
//   handed out is the same; only the merging in that chunk waits until a scan reaches it, and
//   merging later gives the same runs.
// - A tree of upper bounds over the chunks in order of creation (each leaf at least the chunk's
//   bound, each node at least its children) finds the next chunk, in the order the search walks
//   the chunk list, that may hold a request, without stepping over the full ones one by one. A
//   bound only rises on disposal; it is lowered lazily when a search meets a leaf or a subtree
//   that promised more than it holds. So the chunk searched is again the one the walk would
//   reach first.
// The per-chunk words live in the 8 bytes after the end marker and in the padding of the end
// marker and of the first block's header (which no merge removes), bytes blocks never use.
#include "core/object_heap.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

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
// The padding word is left alone: the first block's holds its chunk's rover.
void setHeader(BlockHeader* h, int32_t size, uint32_t use) {
  h->word = (static_cast<uint32_t>(size) << 8) | use;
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
// Offset from the first block of c to its first free block (or to the end marker when every
// block is in use): the second word after the end marker.
int32_t& firstFreeOffset(Chunk* c) { return *(reinterpret_cast<int32_t*>(endMarker(c) + 1) + 1); }
BlockHeader* firstFree(Chunk* c) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(firstBlock(c)) + firstFreeOffset(c));
}
void setFirstFree(Chunk* c, BlockHeader* h) {
  firstFreeOffset(c) = static_cast<int32_t>(reinterpret_cast<char*>(h) - reinterpret_cast<char*>(firstBlock(c)));
}
// Offset from the first block of c to the block where the next search starts: the first
// block's padding word. No scan merges that block into another: one from the rover starts at
// it, and the whole-chunk scan moves the rover to its own start first.
int32_t& roverOffset(Chunk* c) { return *reinterpret_cast<int32_t*>(&firstBlock(c)->padding); }
BlockHeader* rover(Chunk* c) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(firstBlock(c)) + roverOffset(c));
}
void setRover(Chunk* c, BlockHeader* h) {
  roverOffset(c) = static_cast<int32_t>(reinterpret_cast<char*>(h) - reinterpret_cast<char*>(firstBlock(c)));
}
// Position of c in the order of creation (0 = the oldest): the end marker's padding word.
int32_t& ageOf(Chunk* c) { return *reinterpret_cast<int32_t*>(&endMarker(c)->padding); }
// The largest run the chunk's free bytes allow: the block area less the blocks in use, less one
// header for the run itself.
int32_t freeBound(const Chunk* c) {
  return c->usable - 2 * kUnit - c->bytesInUse - kUnit * c->allocated;
}
// The largest request c may hold: a scan for more would certainly fail.
int32_t capacityOf(Chunk* c) { return std::min(runBound(c), freeBound(c)); }

Chunk* ChunkList = nullptr;
Chunk* LatestChunk = nullptr;
// Every chunk, sorted by address, for finding a block's chunk.
std::vector<Chunk*>& chunkIndex() {
  static auto* index = new std::vector<Chunk*>;
  return *index;
}
// Chunks in order of creation, and over them a tree of capacity bounds: node 1 is the root,
// node k has children 2k and 2k+1, leaf i is node treeLeaves + i; leaves past the last chunk
// hold -1.
std::vector<Chunk*>& byAge() {
  static auto* chunks = new std::vector<Chunk*>;
  return *chunks;
}
std::vector<int32_t>& bounds() {
  static auto* tree = new std::vector<int32_t>;
  return *tree;
}
int32_t treeLeaves = 0;

// Sets every node from the chunks' capacities, with room for at least n chunks.
void rebuildBounds(int32_t n) {
  std::vector<int32_t>& tree = bounds();
  const std::vector<Chunk*>& chunks = byAge();
  while (treeLeaves < n) treeLeaves = treeLeaves ? 2 * treeLeaves : 64;
  tree.assign(2 * static_cast<size_t>(treeLeaves), -1);
  for (size_t i = 0; i < chunks.size(); ++i) tree[treeLeaves + i] = capacityOf(chunks[i]);
  for (int32_t k = treeLeaves - 1; k >= 1; --k) tree[k] = std::max(tree[2 * k], tree[2 * k + 1]);
}

// A chunk's capacity grew: its leaf and every node above that was lower take the new value.
void raiseBound(Chunk* c) {
  std::vector<int32_t>& tree = bounds();
  int32_t value = capacityOf(c);
  for (int32_t k = treeLeaves + ageOf(c); k >= 1 && tree[k] < value; k /= 2) tree[k] = value;
}

// A chunk's capacity is known exactly: its leaf takes it and the nodes above are recomputed.
void settleBound(Chunk* c) {
  std::vector<int32_t>& tree = bounds();
  int32_t k = treeLeaves + ageOf(c);
  tree[k] = capacityOf(c);
  for (k /= 2; k >= 1; k /= 2) tree[k] = std::max(tree[2 * k], tree[2 * k + 1]);
}

// The highest leaf in [lo, hi) below node k (covering [from, to)) whose bound reaches least, or
// -1. A node wholly inside the range whose children both fail takes the larger of their bounds,
// which a failed search below may have lowered.
int32_t highestBound(int32_t k, int32_t from, int32_t to, int32_t lo, int32_t hi, int32_t least) {
  std::vector<int32_t>& tree = bounds();
  if (to <= lo || from >= hi || tree[k] < least) return -1;
  if (k >= treeLeaves) return from;
  int32_t mid = (from + to) / 2;
  int32_t found = highestBound(2 * k + 1, mid, to, lo, hi, least);
  if (found < 0) found = highestBound(2 * k, from, mid, lo, hi, least);
  if (found < 0 && from >= lo && to <= hi) tree[k] = std::max(tree[2 * k], tree[2 * k + 1]);
  return found;
}

// The newest chunk among ages [lo, hi) whose capacity reaches least, or null.
Chunk* newestThatMayHold(int32_t lo, int32_t hi, int32_t least) {
  for (;;) {
    int32_t age = highestBound(1, 0, treeLeaves, lo, hi, least);
    if (age < 0) return nullptr;
    Chunk* c = byAge()[static_cast<size_t>(age)];
    if (capacityOf(c) >= least) return c;
    settleBound(c);
  }
}

char* reserve = nullptr;  // the spare chunk, kChunkSize bytes
bool plainSearch = false;  // first fit, every chunk scanned in list order

void initChunk(Chunk* c, int32_t bytes) {
  c->usable = bytes - static_cast<int32_t>(sizeof(Chunk)) - kUnit;
  c->bytesInUse = 0;
  c->headers = 2;
  c->allocated = 0;
  BlockHeader* first = firstBlock(c);
  setHeader(first, c->usable - 2 * kUnit, 0);
  endMarker(c)->word = kEndMarker;
  runBound(c) = sizeOf(first);
  firstFreeOffset(c) = 0;
  roverOffset(c) = 0;
  HEAP_POISON(payloadOf(first), sizeOf(first));
}

// Room in a list for one more entry, taken before the chunk so that a refusal loses nothing.
template <class T>
void roomForOne(std::vector<T>& list) {
  if (list.size() == list.capacity()) list.reserve(2 * list.size() + 16);
}

void makeChunk(int32_t need) {
  std::vector<Chunk*>& index = chunkIndex();
  auto age = static_cast<int32_t>(byAge().size());
  try {
    roomForOne(index);
    roomForOne(byAge());
    if (age >= treeLeaves) rebuildBounds(age + 1);
  } catch (const std::bad_alloc&) {
    oError(kErrMemFull);
  }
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
  index.insert(std::upper_bound(index.begin(), index.end(), c), c);
  byAge().push_back(c);
  initChunk(c, bytes);
  ageOf(c) = age;
  raiseBound(c);
  c->next = ChunkList;
  ChunkList = c;
  ++TotalChunkCount;
  // The chunk is linked before the breath, so a cancel here leaves the heap consistent; only
  // the spare is missing until the next chunk is made.
  oTakeABreath();
  if (!reserve) reserve = static_cast<char*>(oAllocMem(kChunkSize));
  LatestChunk = c;
}

// The first free block from h to the end of c that holds need bytes, merging free blocks with
// the free blocks that follow them; null at the end. Notes the largest merged run seen and the
// first free block met.
BlockHeader* fitFrom(Chunk* c, BlockHeader* h, int32_t need, int32_t* largest, BlockHeader** free) {
  for (;;) {
    int32_t size = sizeOf(h);
    if (size < 0) return nullptr;  // end marker (or a damaged header, which no scan gets past)
    if (useOf(h) == 0) {
      for (BlockHeader* next = nextOf(h); next->word != kEndMarker && useOf(next) == 0 &&
                                          sizeOf(next) >= 0;
           next = nextOf(h)) {
        setHeader(h, sizeOf(h) + sizeOf(next) + kUnit, 0);
        HEAP_POISON(next, kUnit);
        --c->headers;
      }
      if (!*free) *free = h;
      size = sizeOf(h);
      if (size >= need && size > 0) return h;
      if (size > *largest) *largest = size;
    }
    h = nextOf(h);
  }
}

// A free block of c that holds need bytes: from the rover to the end when the rover lies past
// the first free block (firstFit off), else first fit from the first free block. A first-fit
// scan that fails has merged and seen every run, so it sets the chunk's bound to the largest;
// the first free block it meets becomes the chunk's first free block (take() moves the mark
// past a block it hands out).
BlockHeader* scanChunk(Chunk* c, int32_t need, bool firstFit) {
  BlockHeader* from = firstFree(c);
  int32_t largest = 0;
  BlockHeader* free = nullptr;
  if (!firstFit && rover(c) > from)
    if (BlockHeader* h = fitFrom(c, rover(c), need, &largest, &free)) return h;
  setRover(c, from);
  largest = 0;
  free = nullptr;
  BlockHeader* h = fitFrom(c, from, need, &largest, &free);
  if (!h) {
    runBound(c) = largest;
    setFirstFree(c, free ? free : endMarker(c));
    return nullptr;
  }
  setFirstFree(c, free);
  return h;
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
  // The block after h is free or in use; either way no free block precedes it any more.
  if (firstFree(c) == h) setFirstFree(c, nextOf(h));
  setRover(c, nextOf(h));
  ++c->allocated;
  c->bytesInUse += size;
  ++TotalBlocksAllocated;
  TotalBytesAllocated += size;
  return payloadOf(h);
}

// The chunk whose block area holds a block with this payload address, or null.
Chunk* chunkOf(const void* payload) {
  auto p = reinterpret_cast<uintptr_t>(payload);
  const std::vector<Chunk*>& index = chunkIndex();
  auto after = std::upper_bound(index.begin(), index.end(), p,
                                [](uintptr_t at, Chunk* c) { return at < reinterpret_cast<uintptr_t>(c); });
  if (after == index.begin()) return nullptr;
  Chunk* c = *(after - 1);
  auto first = reinterpret_cast<uintptr_t>(payloadOf(firstBlock(c)));
  auto last = reinterpret_cast<uintptr_t>(endMarker(c));
  if (p >= first && p <= last && (p - first) % kUnit == 0) return c;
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
  if (plainSearch) {
    Chunk* start = LatestChunk;
    for (;;) {
      if (BlockHeader* h = scanChunk(LatestChunk, need, true)) return take(LatestChunk, h, need);
      LatestChunk = LatestChunk->next ? LatestChunk->next : ChunkList;
      if (LatestChunk == start) {
        makeChunk(need);
        start = LatestChunk;
      }
    }
  }
  // The current chunk first, then the others as the chunk list runs from it: the older chunks,
  // newest first, then from the newest chunk down to the current one.
  int32_t least = need > 0 ? need : kUnit;  // a free block of size 0 is never taken
  const int32_t start = ageOf(LatestChunk);
  int32_t olderThan = start, newerThan = static_cast<int32_t>(byAge().size());
  Chunk* c = LatestChunk;
  for (;;) {
    if (capacityOf(c) >= least)
      if (BlockHeader* h = scanChunk(c, need, false)) {
        LatestChunk = c;
        return take(c, h, need);
      }
    settleBound(c);
    if (ageOf(c) < start) olderThan = ageOf(c);
    else if (ageOf(c) > start) newerThan = ageOf(c);
    c = newestThatMayHold(0, olderThan, least);
    if (!c) c = newestThatMayHold(start + 1, newerThan, least);
    if (!c) {
      makeChunk(need);
      c = LatestChunk;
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
  // header and the right run's header joining too. The block after it is known: when that is
  // in use (or the end marker) there is no run on the right.
  BlockHeader* after = nextOf(h);
  bool runAfter = after->word != kEndMarker && useOf(after) == 0;
  int32_t bound = runBound(c) + size + kUnit + (runAfter ? runBound(c) + kUnit : 0);
  runBound(c) = bound < c->usable ? bound : c->usable;
  if (h < firstFree(c)) setFirstFree(c, h);
  --c->allocated;
  c->bytesInUse -= size;
  raiseBound(c);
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
    BlockHeader* free = firstFree(c);
    bool freeSeen = false;  // the walk has reached the chunk's first free block
    bool roverSeen = rover(c) == end;  // the rover is a header of the chunk
    for (BlockHeader* h = firstBlock(c); h != end; h = nextOf(h)) {
      if (h > end || sizeOf(h) < 0 || useOf(h) > 1) return false;
      if (h == free) freeSeen = true;
      if (h == rover(c)) roverSeen = true;
      if (!freeSeen && useOf(h) == 0) return false;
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
    if ((free != end && !freeSeen) || !roverSeen) return false;
    if (headers != c->headers || allocated != c->allocated || inUse != c->bytesInUse) return false;
  }
  const std::vector<Chunk*>& index = chunkIndex();
  if (!std::is_sorted(index.begin(), index.end())) return false;
  // Every bound holds: a leaf at least its chunk's capacity, a node at least its children.
  const std::vector<Chunk*>& aged = byAge();
  const std::vector<int32_t>& tree = bounds();
  if (aged.size() != index.size() || static_cast<int32_t>(aged.size()) > treeLeaves) return false;
  for (size_t i = 0; i < aged.size(); ++i)
    if (ageOf(aged[i]) != static_cast<int32_t>(i) || tree[treeLeaves + i] < capacityOf(aged[i]))
      return false;
  for (int32_t k = 1; k < treeLeaves; ++k)
    if (tree[k] < tree[2 * k] || tree[k] < tree[2 * k + 1]) return false;
  int32_t chunks = 0;
  for (Chunk* c = ChunkList; c; c = c->next, ++chunks)
    if (!std::binary_search(index.begin(), index.end(), c)) return false;
  return chunks == static_cast<int32_t>(index.size());
}

const void* oObjHeapSpare() { return reserve; }

void oObjHeapPlainSearch(bool on) { plainSearch = on; }

void oResetObjects() {
  while (ChunkList) {
    Chunk* c = ChunkList;
    ChunkList = c->next;
    HEAP_UNPOISON(c, static_cast<int32_t>(sizeof(Chunk)) + c->usable + kUnit);
    _oDisposeMem(c);
  }
  chunkIndex().clear();
  byAge().clear();
  bounds().clear();
  treeLeaves = 0;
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
