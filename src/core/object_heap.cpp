// Object heap: blocks of 8 to 256 bytes from slabs (core/object_slabs.h), the others from chunks
// of the memory policy, carved into blocks with a one-word header.
//
// The cost of a block does not depend on the size of the heap:
// - Free blocks are threaded on lists by size class: exact classes of 8 bytes below 512, four
//   bits of the size above. The links live in the free block's own payload (next, previous),
//   so a free block needs 16 bytes of payload to be listed; smaller free blocks (payload 0 or
//   8) stay off the lists until a neighbour is freed and absorbs them. A bit per class says
//   which lists hold blocks, so a request finds the smallest class that certainly fits with a
//   few word scans. Nothing outside the heap sees where a block lies, so handing out a block of
//   the best class instead of the first that fits is safe. A request served from a much larger
//   free block takes that block's end, so the free block keeps its place and mostly its list.
// - The first such block becomes the bump block: it leaves the lists and the maps, and the
//   requests after it take their blocks from its end by moving its size alone, until it is too
//   small (then it goes back to the lists, merged). Building a notebook or a tree asks for many
//   small blocks in a row and frees few; each costs a header write instead of a list search and
//   two map updates. A small listed block that holds a request still comes first, so freed room
//   is reused before the bump block is cut further, and a freed block that was the last carved
//   from the bump block goes back to it. To merging, the bump block looks like a block in use.
// - Free neighbours are merged when a block is freed rather than by a later scan, so no two
//   free blocks are ever adjacent and no search steps over blocks in use. The header has no
//   link to the block before it; two bitmaps per chunk, kept beside the chunk, mark the first
//   and the last 8-byte unit of every free block, which says whether the block before a freed
//   one is free, and a free block's last unit holds where it starts.
// - Every block header's second word holds the number of its chunk's entry, so a block taken
//   from a free list needs no lookup. A disposal cannot trust a header before it knows the
//   address is a block: a hash table from 8 KiB pages of addresses to chunks finds its chunk,
//   after the chunks of the last two lookups, as requests and disposals tend to stay in a few.
// - A freed block below 512 bytes is first kept whole on a stack of just-freed blocks of its
//   size, and the next request of that size takes it back at once: building a tree frees and
//   asks for blocks of the same few sizes over and over. A kept block is free (use count 0,
//   poisoned, out of the statistics) but is not merged and not on the maps or the class lists,
//   so to the merging code it looks like a block in use. At most 128 are kept: more would split
//   the free room into pieces that a long computation, freeing many blocks of sizes it does not
//   ask for again, no longer reaches (measured: Simplify of long sums ran twice as slowly on
//   unbounded stacks). When no listed block holds a request, the kept blocks are all merged in
//   before the heap grows.
// The plain search of the placement tests (oObjHeapPlainSearch) walks the chunk list from the
// current chunk and scans each chunk first fit, on the same lists and merged blocks.
#include "core/object_heap.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"
#include "core/object_slabs.h"

#if defined(QUANTORA_HEAP_POISONING)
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

constexpr int32_t kChunkSize = static_cast<int32_t>(kHeapChunkBytes);
constexpr int32_t kOwnChunkFrom = 8000;  // needs from here on get a chunk of need + 16,000
constexpr int32_t kUnit = 8;             // header size and size granularity

// Header word: payload size (signed) in bits 8-31, use count in bits 0-7. The second word is
// the number of the chunk's entry (see ChunkEntry); in the last unit of a free block it is the
// block's footer instead.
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
}
char* payloadOf(BlockHeader* h) { return reinterpret_cast<char*>(h + 1); }
BlockHeader* nextOf(BlockHeader* h) {
  return reinterpret_cast<BlockHeader*>(payloadOf(h) + sizeOf(h));
}

struct Chunk {
  int32_t usable;     // chunk size - header - the 8 unused bytes at the end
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

// ---- Free lists -------------------------------------------------------------------------

// The links of a listed free block, at the start of its payload.
struct Links {
  BlockHeader* next;
  BlockHeader* prev;
};
constexpr int32_t kListedFrom = static_cast<int32_t>(sizeof(Links));

constexpr int32_t kExactBelow = 512;  // sizes below are classes of their own
constexpr int32_t kSubBits = 4;       // above, a class is the top bit and the next four
constexpr int32_t kClassCount = kExactBelow / kUnit + (23 - 9) * (1 << kSubBits);
constexpr int32_t kClassWords = (kClassCount + 63) / 64;

int32_t topBit(uint32_t x) { return 31 - __builtin_clz(x); }

// Sizes, units and classes are never negative: dividing them as unsigned spares the rounding
// steps of a signed division on every request.
int32_t unitsIn(int32_t bytes) { return static_cast<int32_t>(static_cast<uint32_t>(bytes) / kUnit); }
uint32_t wordOf(int32_t k) { return static_cast<uint32_t>(k) / 64; }
uint64_t bitIn(int32_t k) { return uint64_t{1} << (static_cast<uint32_t>(k) % 64); }

// The class of a free block of this size (at least kListedFrom, below 2^23).
int32_t classOf(int32_t size) {
  if (size < kExactBelow) return unitsIn(size);
  int32_t top = topBit(static_cast<uint32_t>(size));
  int32_t sub = (size >> (top - kSubBits)) & ((1 << kSubBits) - 1);
  return kExactBelow / kUnit + (top - 9) * (1 << kSubBits) + sub;
}

// The smallest class all of whose blocks hold need bytes.
int32_t classHolding(int32_t need) {
  if (need < kListedFrom) return kListedFrom / kUnit;
  if (need < kExactBelow) return unitsIn(need);
  int32_t top = topBit(static_cast<uint32_t>(need));
  int32_t up = need + (1 << (top - kSubBits)) - 1;
  return up >= (1 << 23) ? kClassCount : classOf(up);
}

BlockHeader* heads[kClassCount];
uint64_t nonEmpty[kClassWords];  // bit k: heads[k] holds a block
uint32_t nonEmptyWords = 0;      // bit w: nonEmpty[w] is not 0
static_assert(kClassWords <= 32);

// Free payloads are poisoned under AddressSanitizer; the heap's own reads and writes of the
// links open them for the moment.
Links readLinks(BlockHeader* h) {
  HEAP_UNPOISON(payloadOf(h), kListedFrom);
  Links links;
  memcpy(&links, payloadOf(h), sizeof links);
  HEAP_POISON(payloadOf(h), kListedFrom);
  return links;
}
void writeLinks(BlockHeader* h, const Links& links) {
  HEAP_UNPOISON(payloadOf(h), kListedFrom);
  memcpy(payloadOf(h), &links, sizeof links);
  HEAP_POISON(payloadOf(h), kListedFrom);
}
void setNext(BlockHeader* h, BlockHeader* next) {
  Links links = readLinks(h);
  links.next = next;
  writeLinks(h, links);
}
void setPrev(BlockHeader* h, BlockHeader* prev) {
  Links links = readLinks(h);
  links.prev = prev;
  writeLinks(h, links);
}

void list(BlockHeader* h) {
  if (sizeOf(h) < kListedFrom) return;
  int32_t k = classOf(sizeOf(h));
  BlockHeader* first = heads[k];
  writeLinks(h, Links{first, nullptr});
  if (first) setPrev(first, h);
  heads[k] = h;
  nonEmpty[wordOf(k)] |= bitIn(k);
  nonEmptyWords |= 1u << wordOf(k);
}

// Takes h off the list of blocks of size (its size when it was listed).
void unlistAs(BlockHeader* h, int32_t size) {
  if (size < kListedFrom) return;
  int32_t k = classOf(size);
  Links links = readLinks(h);
  if (links.next) setPrev(links.next, links.prev);
  if (links.prev) {
    setNext(links.prev, links.next);
  } else {
    heads[k] = links.next;
    if (!links.next && !(nonEmpty[wordOf(k)] &= ~bitIn(k))) nonEmptyWords &= ~(1u << wordOf(k));
  }
}

void unlist(BlockHeader* h) { unlistAs(h, sizeOf(h)); }

// h, listed with size old, now has the size its header gives: it moves to the list of its new
// class, when that is another.
void relist(BlockHeader* h, int32_t old) {
  int32_t size = sizeOf(h);
  if (old >= kListedFrom && size >= kListedFrom && classOf(old) == classOf(size)) return;
  unlistAs(h, old);
  list(h);
}

// The first non-empty class from k on, or kClassCount.
int32_t nonEmptyFrom(int32_t k) {
  if (k >= kClassCount) return kClassCount;
  uint32_t w = wordOf(k);
  if (uint64_t bits = nonEmpty[w] & -bitIn(k)) return static_cast<int32_t>(w * 64) + __builtin_ctzll(bits);
  // The words after w that hold a class bit.
  uint32_t later = nonEmptyWords & (~1u << w);
  if (!later) return kClassCount;
  w = static_cast<uint32_t>(__builtin_ctz(later));
  return static_cast<int32_t>(w * 64) + __builtin_ctzll(nonEmpty[w]);
}

// ---- Chunks and their bitmaps ------------------------------------------------------------

// A chunk and, beside it, one bit per 8-byte unit of its block area in two maps: the first unit
// of every free block (its header) and the last unit of every free block.
struct ChunkEntry {
  Chunk* chunk;
  uint64_t* starts;
  uint64_t* ends;
  uintptr_t end;  // the address of the chunk's end marker
};

int32_t unitOf(Chunk* c, const BlockHeader* h) {
  // A header never lies before the chunk's first block: the offset divides as unsigned.
  auto offset = static_cast<uintptr_t>(reinterpret_cast<const char*>(h) - reinterpret_cast<char*>(firstBlock(c)));
  return static_cast<int32_t>(offset / kUnit);
}
BlockHeader* headerAt(Chunk* c, int32_t unit) { return firstBlock(c) + unit; }
bool bitOf(const uint64_t* map, int32_t k) { return (map[wordOf(k)] & bitIn(k)) != 0; }
void setBit(uint64_t* map, int32_t k) { map[wordOf(k)] |= bitIn(k); }
void clearBit(uint64_t* map, int32_t k) { map[wordOf(k)] &= ~bitIn(k); }
int32_t mapWords(Chunk* c) { return (c->usable / kUnit + 63) / 64; }

// A free block with a payload of 24 bytes or more keeps its first unit in the second word of
// its last unit (beyond the links; the first word is left alone, as it may be the header of a
// block merged away, whose use count must stay 0).
constexpr int32_t kFooterFrom = kListedFrom + kUnit;
uint32_t* footerOf(BlockHeader* h) { return &(nextOf(h) - 1)->padding; }

// Marks h, a free block, in its chunk's maps.
void markFree(const ChunkEntry& e, BlockHeader* h) {
  int32_t unit = unitOf(e.chunk, h);
  setBit(e.starts, unit);
  setBit(e.ends, unitOf(e.chunk, nextOf(h)) - 1);
  if (sizeOf(h) >= kFooterFrom) {
    HEAP_UNPOISON(nextOf(h) - 1, kUnit);  // the whole unit: poisoning works on 8 bytes
    *footerOf(h) = static_cast<uint32_t>(unit);
    HEAP_POISON(nextOf(h) - 1, kUnit);
  }
}

// The first unit of the free block whose last unit is last: a small block's start is among the
// three units before, a larger one's is in its footer.
int32_t freeStartBefore(const ChunkEntry& e, int32_t last) {
  for (int32_t u = last; u >= 0 && u > last - 3; --u)
    if (bitOf(e.starts, u)) return u;
  BlockHeader* lastUnit = headerAt(e.chunk, last);
  HEAP_UNPOISON(lastUnit, kUnit);
  int32_t unit = static_cast<int32_t>(lastUnit->padding);
  HEAP_POISON(lastUnit, kUnit);
  return unit;
}
void unmarkFree(const ChunkEntry& e, BlockHeader* h) {
  clearBit(e.starts, unitOf(e.chunk, h));
  clearBit(e.ends, unitOf(e.chunk, nextOf(h)) - 1);
}

Chunk* ChunkList = nullptr;
Chunk* LatestChunk = nullptr;
// Every chunk, in order of creation, and a table from 8 KiB pages of addresses to the chunks
// whose block area meets the page. A chunk is larger than a page, so a page meets at most two.
std::vector<ChunkEntry>& chunkEntries() {
  static auto* entries = new std::vector<ChunkEntry>;
  return *entries;
}
constexpr int32_t kPageBits = 13;
struct PageSlot {
  uintptr_t page;  // page number + 1; 0 = empty slot
  int32_t chunks[2];  // entries, -1 = none
};
std::vector<PageSlot>& pageTable() {
  static auto* table = new std::vector<PageSlot>;
  return *table;
}
int32_t pagesInTable = 0;
// The vectors' data, kept at hand for the lookups (refreshed whenever a vector changes).
ChunkEntry* entryBase = nullptr;
const PageSlot* pageBase = nullptr;
size_t pageMask = 0;
int32_t lastFound = -1;  // the entry the last lookup found
int32_t lastButOne = -1;  // and the one found before it

size_t slotOf(uintptr_t page, size_t mask) {
  return static_cast<size_t>((page * 0x9E3779B97F4A7C15u) >> 20) & mask;
}
uintptr_t firstPage(const ChunkEntry& e) { return reinterpret_cast<uintptr_t>(firstBlock(e.chunk)) >> kPageBits; }
uintptr_t lastPage(const ChunkEntry& e) { return e.end >> kPageBits; }

void enterPages(std::vector<PageSlot>& table, const ChunkEntry& e, int32_t id) {
  size_t mask = table.size() - 1;
  for (uintptr_t page = firstPage(e); page <= lastPage(e); ++page) {
    size_t k = slotOf(page, mask);
    while (table[k].page != 0 && table[k].page != page + 1) k = (k + 1) & mask;
    if (table[k].page == 0) {
      table[k] = PageSlot{page + 1, {-1, -1}};
      ++pagesInTable;
    }
    table[k].chunks[table[k].chunks[0] < 0 ? 0 : 1] = id;
  }
}

// Room in the table for the pages of one more chunk of this many bytes; the table is at most
// half full.
void pageRoomFor(int32_t bytes) {
  std::vector<PageSlot>& table = pageTable();
  size_t need = 2 * (static_cast<size_t>(pagesInTable) + static_cast<size_t>(bytes >> kPageBits) + 2);
  if (need <= table.size()) return;
  size_t size = table.empty() ? 1024 : table.size();
  while (size < need) size *= 2;
  std::vector<PageSlot> grown(size, PageSlot{0, {-1, -1}});
  pagesInTable = 0;
  const std::vector<ChunkEntry>& entries = chunkEntries();
  for (size_t id = 0; id < entries.size(); ++id) enterPages(grown, entries[id], static_cast<int32_t>(id));
  table.swap(grown);
  pageBase = table.data();
  pageMask = table.size() - 1;
}

// Whether p may be the payload of a block of e's chunk.
bool holdsPayload(const ChunkEntry& e, uintptr_t p) {
  auto first = reinterpret_cast<uintptr_t>(payloadOf(firstBlock(e.chunk)));
  return p >= first && p <= e.end && (p - first) % kUnit == 0;
}

bool inBlockArea(const ChunkEntry& e, uintptr_t p) {
  return p >= reinterpret_cast<uintptr_t>(firstBlock(e.chunk)) && p <= e.end;
}

// The entry of the chunk whose block area holds this address (a payload or a header), or null.
ChunkEntry* entryOf(const void* at) {
  auto p = reinterpret_cast<uintptr_t>(at);
  if (lastFound >= 0 && inBlockArea(entryBase[lastFound], p)) return &entryBase[lastFound];
  if (lastButOne >= 0 && inBlockArea(entryBase[lastButOne], p)) {
    std::swap(lastFound, lastButOne);
    return &entryBase[lastFound];
  }
  if (!pageBase) return nullptr;
  uintptr_t page = p >> kPageBits;
  for (size_t k = slotOf(page, pageMask); pageBase[k].page != 0; k = (k + 1) & pageMask) {
    if (pageBase[k].page != page + 1) continue;
    for (int32_t id : pageBase[k].chunks)
      if (id >= 0 && inBlockArea(entryBase[id], p)) {
        lastButOne = lastFound;
        lastFound = id;
        return &entryBase[id];
      }
    return nullptr;
  }
  return nullptr;
}

// The entry of a block's chunk, from its header.
ChunkEntry& entryOfBlock(const BlockHeader* h) { return entryBase[h->padding]; }

char* reserve = nullptr;  // the spare chunk, kChunkSize bytes
// The free block requests are carved from (see the file comment), and its chunk; null when none.
BlockHeader* bump = nullptr;
Chunk* bumpChunk = nullptr;
bool plainSearch = false;  // first fit, every chunk scanned in list order
bool slabsWanted = true;   // oObjHeapSlabs
bool slabsServe = true;    // wanted and not the plain search

// Just-freed blocks by exact size (below kKeptBelow), each stack linked through the first word
// of its blocks' payloads.
constexpr int32_t kKeptBelow = kExactBelow;
constexpr int32_t kKeptMost = 128;  // blocks kept at once, all sizes together
BlockHeader* kept[kKeptBelow / kUnit];
int32_t keptCount = 0;

BlockHeader* keptNext(BlockHeader* h) {
  HEAP_UNPOISON(payloadOf(h), kUnit);
  BlockHeader* next;
  memcpy(&next, payloadOf(h), sizeof next);
  HEAP_POISON(payloadOf(h), kUnit);
  return next;
}
void keep(BlockHeader* h) {
  BlockHeader*& top = kept[unitsIn(sizeOf(h))];
  HEAP_UNPOISON(payloadOf(h), kUnit);
  memcpy(payloadOf(h), &top, sizeof top);
  HEAP_POISON(payloadOf(h), kUnit);
  top = h;
  ++keptCount;
}

void makeChunk(int32_t need) {
  std::vector<ChunkEntry>& entries = chunkEntries();
  char* memory;
  int32_t bytes = kChunkSize;
  if (need >= kOwnChunkFrom) bytes = need + kChunkSize;
  const int32_t words = ((bytes - static_cast<int32_t>(sizeof(Chunk)) - kUnit) / kUnit + 63) / 64;
  // The index entry and the maps come first, so that a refusal loses nothing.
  std::unique_ptr<uint64_t[]> maps;
  try {
    if (entries.size() == entries.capacity()) entries.reserve(2 * entries.size() + 16);
    pageRoomFor(bytes);
    maps.reset(new uint64_t[2 * static_cast<size_t>(words)]());
  } catch (const std::bad_alloc&) {
    oError(kErrMemFull);
  }
  if (need >= kOwnChunkFrom) {
    memory = static_cast<char*>(oAllocMem(static_cast<size_t>(bytes)));
  } else if (reserve) {
    memory = reserve;
    reserve = nullptr;
  } else {
    memory = static_cast<char*>(mAllocHeapChunk());
  }
  auto* c = reinterpret_cast<Chunk*>(memory);
  c->usable = bytes - static_cast<int32_t>(sizeof(Chunk)) - kUnit;
  c->bytesInUse = 0;
  c->headers = 2;
  c->allocated = 0;
  BlockHeader* first = firstBlock(c);
  const auto id = static_cast<uint32_t>(entries.size());
  setHeader(first, c->usable - 2 * kUnit, 0);
  first->padding = id;
  endMarker(c)->word = kEndMarker;
  endMarker(c)->padding = 0;
  HEAP_POISON(payloadOf(first), sizeOf(first));
  ChunkEntry entry{c, maps.get(), maps.get() + words, reinterpret_cast<uintptr_t>(endMarker(c))};
  maps.release();
  lastButOne = lastFound;
  lastFound = static_cast<int32_t>(id);
  entries.push_back(entry);
  entryBase = entries.data();
  enterPages(pageTable(), entry, lastFound);
  markFree(entry, first);
  list(first);
  c->next = ChunkList;
  ChunkList = c;
  ++TotalChunkCount;
  LatestChunk = c;
  // The chunk is linked and its block listed before the breath, so a cancel here leaves the
  // heap consistent; only the spare is missing until the next chunk is made.
  oTakeABreath();
  if (!reserve) reserve = static_cast<char*>(mAllocHeapChunk());
}

// Marks h, a block of c, in use with this size and counts it.
void* handOut(Chunk* c, BlockHeader* h, int32_t size) {
  setHeader(h, size, 1);
  HEAP_UNPOISON(payloadOf(h), size);
  ++c->allocated;
  c->bytesInUse += size;
  ++TotalBlocksAllocated;
  TotalBytesAllocated += size;
  LatestChunk = c;
  return payloadOf(h);
}

// Hands out need bytes of h, a free block of e's chunk already off the lists: the rest beyond
// need becomes a free block of its own when it has room for a header and a payload.
void* take(const ChunkEntry& e, BlockHeader* h, int32_t need) {
  Chunk* c = e.chunk;
  int32_t size = sizeOf(h);
  unmarkFree(e, h);
  if (size > need + kUnit) {
    auto* rest = reinterpret_cast<BlockHeader*>(payloadOf(h) + need);
    HEAP_UNPOISON(rest, kUnit);
    setHeader(rest, size - need - kUnit, 0);
    rest->padding = h->padding;
    ++c->headers;
    size = need;
    markFree(e, rest);
    list(rest);
  }
  return handOut(c, h, size);
}

// A free block at least this much larger than a request gives the request its end: the free
// block keeps its place and, mostly, its class, so no list changes.
constexpr int32_t kCarveFrom = kExactBelow;

// Hands out the last need bytes of h, a listed free block of e's chunk with room to spare
// (kCarveFrom or more left): h keeps its first unit, so only its last unit, its footer and, when
// its class changes, its list move.
void* carveEnd(const ChunkEntry& e, BlockHeader* h, int32_t need) {
  Chunk* c = e.chunk;
  int32_t old = sizeOf(h);
  int32_t size = old - need - kUnit;
  int32_t last = unitOf(c, nextOf(h)) - 1;
  int32_t newLast = last - unitsIn(need + kUnit);
  clearBit(e.ends, last);
  setBit(e.ends, newLast);
  setHeader(h, size, 0);
  BlockHeader* taken = nextOf(h);
  HEAP_UNPOISON(taken, kUnit);
  taken->padding = h->padding;
  ++c->headers;
  static_assert(kCarveFrom >= kFooterFrom && kCarveFrom >= kExactBelow);
  BlockHeader* lastUnit = headerAt(c, newLast);
  HEAP_UNPOISON(lastUnit, kUnit);
  lastUnit->padding = static_cast<uint32_t>(unitOf(c, h));
  HEAP_POISON(lastUnit, kUnit);
  // Both sizes are kExactBelow or more, so they share a class when they agree in the top bit
  // of the larger and the kSubBits bits below it.
  const int32_t shift = topBit(static_cast<uint32_t>(old)) - kSubBits;
  if ((size >> shift) != (old >> shift)) {
    unlistAs(h, old);
    list(h);
  }
  return handOut(c, taken, need);
}

// A listed free block that holds need bytes, or null: the first of the smallest non-empty class
// whose blocks all hold it, else one of need's own class that happens to hold it.
BlockHeader* findListed(int32_t need) {
  int32_t k = nonEmptyFrom(classHolding(need));
  if (k < kClassCount) return heads[k];
  if (need >= kExactBelow) {
    int32_t own = classOf(need);
    int32_t looked = 0;
    for (BlockHeader* h = heads[own]; h && looked < 16; h = readLinks(h).next, ++looked)
      if (sizeOf(h) >= need) return h;
  }
  return nullptr;
}

// First fit in c: the first free block that holds need (a block of size 0 never does).
BlockHeader* firstFitIn(Chunk* c, int32_t need) {
  for (BlockHeader* h = firstBlock(c); h->word != kEndMarker; h = nextOf(h))
    if (useOf(h) == 0 && sizeOf(h) >= need && sizeOf(h) > 0) return h;
  return nullptr;
}

void reportBadBlock() {
  _oAssertionFailure("core/object_heap.cpp", __LINE__, "oDisposeObjBlock of bad/freed block");
}

std::vector<void (*)()>& resetProcs() {
  static auto* procs = new std::vector<void (*)()>;
  return *procs;
}

// Gives h, a free block of e's chunk (use count 0, out of the statistics), to the maps and the
// lists, merged with a free block after it and one before it.
void release(const ChunkEntry& e, BlockHeader* h) {
  Chunk* c = e.chunk;
  if (bump && nextOf(bump) == h) {
    // The block carved last from the bump block goes back to it.
    setHeader(bump, sizeOf(bump) + kUnit + sizeOf(h), 0);
    HEAP_POISON(h, kUnit);
    --c->headers;
    return;
  }
  BlockHeader* after = nextOf(h);
  if (after->word != kEndMarker && useOf(after) == 0 && bitOf(e.starts, unitOf(c, after))) {
    unlist(after);
    unmarkFree(e, after);
    setHeader(h, sizeOf(h) + kUnit + sizeOf(after), 0);
    HEAP_POISON(after, kUnit);
    --c->headers;
  }
  int32_t unit = unitOf(c, h);
  if (unit > 0 && bitOf(e.ends, unit - 1)) {
    // The free block before h grows over it, staying on its list when its class stays.
    BlockHeader* before = headerAt(c, freeStartBefore(e, unit - 1));
    int32_t old = sizeOf(before);
    clearBit(e.ends, unit - 1);
    setHeader(before, old + kUnit + sizeOf(h), 0);
    HEAP_POISON(h, kUnit);
    --c->headers;
    markFree(e, before);
    relist(before, old);
    return;
  }
  markFree(e, h);
  list(h);
}

// Hands out the last need bytes of the bump block, which holds them with kCarveFrom to spare.
void* carveBump(int32_t need) {
  BlockHeader* h = bump;
  setHeader(h, sizeOf(h) - need - kUnit, 0);
  BlockHeader* taken = nextOf(h);
  HEAP_UNPOISON(taken, kUnit);
  taken->padding = h->padding;
  ++bumpChunk->headers;
  return handOut(bumpChunk, taken, need);
}

// Makes h, a listed free block of e's chunk, the bump block.
void startBump(const ChunkEntry& e, BlockHeader* h) {
  unlist(h);
  unmarkFree(e, h);
  bump = h;
  bumpChunk = e.chunk;
}

// Gives the bump block to the maps and the lists, merged with free neighbours.
void retireBump() {
  BlockHeader* h = bump;
  bump = nullptr;
  bumpChunk = nullptr;
  release(entryOfBlock(h), h);
}

// Merges every kept block in.
void releaseKept() {
  for (BlockHeader*& top : kept)
    while (top) {
      BlockHeader* h = top;
      top = keptNext(h);
      release(entryOfBlock(h), h);
    }
  keptCount = 0;
}

}  // namespace

void oInitObjects() {
  if (!ChunkList) makeChunk(0);
}

namespace {

// A request that neither a kept block nor the bump block serves at once (need rounded up).
[[gnu::noinline]] void* allocSearching(int32_t need) {
  if (!LatestChunk) makeChunk(need);
  if (plainSearch) {
    // The current chunk first, then the chunk list on from it; a new chunk when every chunk
    // was scanned in vain.
    Chunk* start = LatestChunk;
    for (Chunk* c = LatestChunk;;) {
      if (BlockHeader* h = firstFitIn(c, need)) {
        unlist(h);
        return take(entryOfBlock(h), h, need);
      }
      c = c->next ? c->next : ChunkList;
      if (c == start) {
        makeChunk(need);
        c = start = LatestChunk;
      }
    }
  }
  if (bump) {
    if (sizeOf(bump) - need - kUnit >= kCarveFrom) {
      // A small listed block that holds the request comes first, so that freed room is reused.
      if (need >= kExactBelow || !(nonEmpty[0] & -bitIn(classHolding(need)))) return carveBump(need);
    } else {
      retireBump();
    }
  }
  BlockHeader* h = findListed(need);
  if (!h && keptCount > 0) {
    releaseKept();
    h = findListed(need);
  }
  if (!h) {
    makeChunk(need);
    h = firstBlock(LatestChunk);  // the new chunk's one free block, which holds need
  }
  const ChunkEntry& e = entryOfBlock(h);
  if (sizeOf(h) - need - kUnit >= kCarveFrom) {
    if (bump) return carveEnd(e, h, need);
    startBump(e, h);
    return carveBump(need);
  }
  unlist(h);
  return take(e, h, need);
}

}  // namespace

void* oAllocObjBlock(int32_t size) {
  if (size < 0 || size > oMaxObjBlockSize) oError(kErrMemFull);
  int32_t need = (size + kUnit - 1) & ~(kUnit - 1);
  if (static_cast<uint32_t>(need - kUnit) < static_cast<uint32_t>(kSlabLargest) && slabsServe)
    if (void* p = oSlabAlloc(need)) return p;
  if (need < kKeptBelow) {
    BlockHeader*& top = kept[unitsIn(need)];
    if (BlockHeader* h = top) {
      top = keptNext(h);
      --keptCount;
      return handOut(entryOfBlock(h).chunk, h, need);
    }
    // The bump block, unless a small listed block holds the request (the plain search keeps
    // neither kept blocks nor a bump block).
    if (bump && sizeOf(bump) - need - kUnit >= kCarveFrom && !(nonEmpty[0] & -bitIn(classHolding(need))))
      return carveBump(need);
  }
  return allocSearching(need);
}

void* oAllocPackedObjBlock(int32_t size) {
  if (size > 16 && size <= kSlabLargest - 4 && slabsServe) {
    const int32_t need = (size + 3) & ~3;
    if (need % kUnit != 0)
      if (void* p = oSlabAlloc(need)) return p;
  }
  return oAllocObjBlock(size);
}

void oDisposeObjBlock(void* payload) {
  if (!payload) return;
  if (oInSlabArea(payload)) {
    oSlabDispose(payload);
    return;
  }
  auto* h = reinterpret_cast<BlockHeader*>(payload) - 1;
  ChunkEntry* e = entryOf(payload);
  // A header inside a free area belongs to a block merged away since it was freed.
  if (!e || !holdsPayload(*e, reinterpret_cast<uintptr_t>(payload)) || HEAP_IS_POISONED(h) || useOf(h) != 1 || sizeOf(h) < 0) {
    reportBadBlock();
    return;
  }
  Chunk* c = e->chunk;
  int32_t size = sizeOf(h);
  setHeader(h, size, 0);
  HEAP_POISON(payload, size);
  --c->allocated;
  c->bytesInUse -= size;
  --TotalBlocksAllocated;
  TotalBytesAllocated -= size;
  // The plain search scans headers and must not meet a kept block, so it keeps none.
  if (size >= kUnit && size < kKeptBelow && keptCount < kKeptMost && !plainSearch) {
    keep(h);
    return;
  }
  release(*e, h);
}

void mDumpObjMemory() {}

bool oObjHeapConsistent() {
  // The kept blocks, each on the stack of its size; the walk below must meet each once.
  std::vector<const BlockHeader*> keptBlocks;
  for (int32_t k = 0; k < kKeptBelow / kUnit; ++k)
    for (BlockHeader* h = kept[k]; h; h = keptNext(h)) {
      if (keptBlocks.size() >= static_cast<size_t>(keptCount) || sizeOf(h) != k * kUnit) return false;
      keptBlocks.push_back(h);
    }
  if (keptBlocks.size() != static_cast<size_t>(keptCount)) return false;
  std::sort(keptBlocks.begin(), keptBlocks.end());
  size_t keptMet = 0;
  bool bumpMet = false;
  int32_t freeListed = 0, chunks = 0;
  for (Chunk* c = ChunkList; c; c = c->next, ++chunks) {
    ChunkEntry* e = entryOf(firstBlock(c) + 1);
    if (!e || e->chunk != c) return false;
    int32_t headers = 1, allocated = 0, inUse = 0;
    BlockHeader* end = endMarker(c);
    if (end->word != kEndMarker) return false;
    std::vector<uint64_t> starts(static_cast<size_t>(mapWords(c))), ends(starts.size());
    bool previousFree = false;
    const auto id = static_cast<uint32_t>(e - entryBase);
    for (BlockHeader* h = firstBlock(c); h != end; h = nextOf(h)) {
      if (h > end || sizeOf(h) < 0 || useOf(h) > 1 || h->padding != id) return false;
      ++headers;
      if (useOf(h) == 1) {
        ++allocated;
        inUse += sizeOf(h);
        previousFree = false;
        continue;
      }
      if (h == bump) {
        // Free, out of the maps and lists, and apart from its neighbours like a block in use.
        if (c != bumpChunk || sizeOf(h) < kCarveFrom || bumpMet) return false;
        bumpMet = true;
        previousFree = false;
        continue;
      }
      if (std::binary_search(keptBlocks.begin(), keptBlocks.end(), h)) {
        ++keptMet;  // free, but stands apart from its neighbours like a block in use
        previousFree = false;
        continue;
      }
      if (previousFree || nextOf(h) > end) return false;  // free neighbours are always merged
      previousFree = true;
      setBit(starts.data(), unitOf(c, h));
      setBit(ends.data(), unitOf(c, nextOf(h)) - 1);
      if (sizeOf(h) >= kFooterFrom && freeStartBefore(*e, unitOf(c, nextOf(h)) - 1) != unitOf(c, h))
        return false;
      if (sizeOf(h) >= kListedFrom) {
        ++freeListed;
        int32_t k = classOf(sizeOf(h));
        BlockHeader* at = heads[k];
        while (at && at != h) at = readLinks(at).next;
        if (!at) return false;
      }
    }
    if (headers != c->headers || allocated != c->allocated || inUse != c->bytesInUse) return false;
    if (!std::equal(starts.begin(), starts.end(), e->starts) || !std::equal(ends.begin(), ends.end(), e->ends))
      return false;
  }
  // Every listed block is a free one of its class, linked both ways; the class bits agree.
  int32_t listed = 0;
  for (int32_t k = 0; k < kClassCount; ++k) {
    if (bitOf(nonEmpty, k) != (heads[k] != nullptr)) return false;
    if (k % 64 == 0 && ((nonEmptyWords >> (k / 64)) & 1u) != (nonEmpty[k / 64] != 0)) return false;
    BlockHeader* prev = nullptr;
    for (BlockHeader* h = heads[k]; h; prev = h, h = readLinks(h).next) {
      if (++listed > freeListed || useOf(h) != 0 || sizeOf(h) < kListedFrom || classOf(sizeOf(h)) != k ||
          readLinks(h).prev != prev)
        return false;
    }
  }
  // Every chunk is found from the first and the last address of its block area.
  for (const ChunkEntry& e : chunkEntries())
    if (e.end != reinterpret_cast<uintptr_t>(endMarker(e.chunk)) || entryOf(firstBlock(e.chunk)) != &e ||
        entryOf(endMarker(e.chunk)) != &e)
      return false;
  if (listed != freeListed || keptMet != keptBlocks.size() || bumpMet != (bump != nullptr) ||
      chunks != static_cast<int32_t>(chunkEntries().size()))
    return false;
  int64_t blocks = 0, bytes = 0;
  for (Chunk* c = ChunkList; c; c = c->next) {
    blocks += c->allocated;
    bytes += c->bytesInUse;
  }
  return oSlabsConsistent(&blocks, &bytes) && blocks == TotalBlocksAllocated && bytes == TotalBytesAllocated;
}

const void* oObjHeapSpare() { return reserve; }

void oObjHeapPlainSearch(bool on) {
  if (on) {
    releaseKept();
    if (bump) retireBump();
  }
  plainSearch = on;
  slabsServe = slabsWanted && !on;
}

void oObjHeapSlabs(bool on) {
  slabsWanted = on;
  slabsServe = on && !plainSearch;
}

void oOnObjectsReset(void (*proc)()) {
  std::vector<void (*)()>& procs = resetProcs();
  if (std::find(procs.begin(), procs.end(), proc) == procs.end()) procs.push_back(proc);
}

void oResetObjects() {
  while (ChunkList) {
    Chunk* c = ChunkList;
    ChunkList = c->next;
    const int32_t bytes = static_cast<int32_t>(sizeof(Chunk)) + c->usable + kUnit;
    HEAP_UNPOISON(c, bytes);
    if (bytes == kChunkSize)
      mDisposeHeapChunk(c);
    else
      _oDisposeMem(c);
  }
  for (ChunkEntry& e : chunkEntries()) delete[] e.starts;
  chunkEntries().clear();
  pageTable().clear();
  entryBase = nullptr;
  pageBase = nullptr;
  pageMask = 0;
  pagesInTable = 0;
  lastFound = lastButOne = -1;
  std::fill(std::begin(heads), std::end(heads), nullptr);
  std::fill(std::begin(kept), std::end(kept), nullptr);
  keptCount = 0;
  bump = nullptr;
  bumpChunk = nullptr;
  std::fill(std::begin(nonEmpty), std::end(nonEmpty), 0);
  nonEmptyWords = 0;
  mDisposeHeapChunk(reserve);
  reserve = nullptr;
  oResetSlabs();
  LatestChunk = nullptr;
  mObjectExtraSize = 0;
  TotalChunkCount = TotalBlocksAllocated = 0;
  TotalBytesAllocated = 0;
  for (void (*proc)() : resetProcs()) proc();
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
