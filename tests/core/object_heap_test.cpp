#include "core/object_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"

namespace {

// Payload of the single free block of a fresh 16,000-byte chunk.
constexpr int32_t kFreshBlock = 15952;

size_t badBlockReports() {
  std::string log = loggedInfo();
  const std::string what = "(oDisposeObjBlock of bad/freed block)";
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

char* alloc(int32_t size) { return static_cast<char*>(oAllocObjBlock(size)); }

class ObjectHeap : public ::testing::Test {
 protected:
  // The placement rules are checked on the plain first-fit search; the fast search (the
  // default) hands out other blocks and is checked for what it keeps.
  void SetUp() override {
    freshHeap();
    oObjHeapPlainSearch(true);
  }
  void TearDown() override {
    EXPECT_TRUE(oObjHeapConsistent());
    oObjHeapPlainSearch(false);
    oObjHeapSlabs(true);
    mResetMemory();
    oResetEffects();
  }
  static void freshHeap() {
    mResetMemory();
    oResetAssertionLog();
    mSetMemoryBudget(int64_t{1} << 40);
    mInitMemory();
  }
};
using ObjectHeapDeathTest = ObjectHeap;

TEST_F(ObjectHeap, BlockSizesAreRoundedToEight) {
  struct Case {
    int32_t request, size;
  } cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {100, 104}};
  char* previous = nullptr;
  int32_t previousSize = 0;
  for (const Case& c : cases) {
    char* p = alloc(c.request);
    EXPECT_EQ(oGetObjBlockSize(p), c.size) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.request;
    if (previous) {
      EXPECT_EQ(p, previous + previousSize + 8) << "first fit packs blocks";
    }
    previous = p;
    previousSize = c.size;
  }
  EXPECT_EQ(TotalBlocksAllocated, 6);
  EXPECT_EQ(TotalBytesAllocated, 0 + 8 + 8 + 8 + 16 + 104);
  EXPECT_EQ(oCatchError([] { oAllocObjBlock(-1); }), kErrMemFull);
  EXPECT_EQ(oCatchError([] { oAllocObjBlock(oMaxObjBlockSize + 1); }), kErrMemFull);
}

TEST_F(ObjectHeap, FreeBlockIsTakenWholeOrSplit) {
  struct Case {
    int32_t freeSize, takenSize;
  } cases[] = {{24, 24}, {32, 16}};  // need 16: + 8 is taken whole, + 16 leaves a free 8
  for (const Case& c : cases) {
    freshHeap();
    char* x = alloc(c.freeSize);
    alloc(8);
    oDisposeObjBlock(x);
    char* p = alloc(16);
    EXPECT_EQ(p, x);
    EXPECT_EQ(oGetObjBlockSize(p), c.takenSize) << c.freeSize;
    if (c.takenSize == 16) {
      char* rest = alloc(8);
      EXPECT_EQ(rest, x + 24);
      EXPECT_EQ(oGetObjBlockSize(rest), 8);
    }
    EXPECT_TRUE(oObjHeapConsistent());
  }
}

TEST_F(ObjectHeap, FreeNeighboursMerge) {
  char* a = alloc(16);
  char* b = alloc(24);
  alloc(8);
  oDisposeObjBlock(b);
  oDisposeObjBlock(a);
  char* p = alloc(48);
  EXPECT_EQ(p, a);
  EXPECT_EQ(oGetObjBlockSize(p), 48);

  // A freed block of size 0 is merged like any other, not taken for the end of the chunk.
  char* z = alloc(0);
  char* y = alloc(16);
  alloc(8);
  oDisposeObjBlock(z);
  oDisposeObjBlock(y);
  EXPECT_EQ(alloc(24), z);
  EXPECT_EQ(TotalChunkCount, 1);
}

TEST_F(ObjectHeap, EndMarkerIsNeverAbsorbed) {
  char* whole = alloc(kFreshBlock);
  oDisposeObjBlock(whole);
  char* p = alloc(kFreshBlock + 8);
  EXPECT_EQ(TotalChunkCount, 2);
  EXPECT_NE(p, whole);
  EXPECT_EQ(alloc(kFreshBlock), whole);
}

TEST_F(ObjectHeap, NewChunksComeFromTheSpareOrHaveTheirOwnSize) {
  alloc(kFreshBlock);  // the first chunk is full
  const void* spare = oObjHeapSpare();
  int64_t before = mAllocatedBytes();
  char* p = alloc(7992);
  EXPECT_EQ(TotalChunkCount, 2);
  EXPECT_GE(p, static_cast<const char*>(spare));
  EXPECT_LT(p, static_cast<const char*>(spare) + 16000);
  EXPECT_EQ(mAllocatedBytes() - before, 16000) << "one new spare";
  EXPECT_NE(oObjHeapSpare(), nullptr);
  EXPECT_NE(oObjHeapSpare(), spare);

  alloc(kFreshBlock - 7992 - 8);  // the second chunk is full
  spare = oObjHeapSpare();
  before = mAllocatedBytes();
  alloc(8000);
  EXPECT_EQ(TotalChunkCount, 3);
  EXPECT_EQ(mAllocatedBytes() - before, 24000);
  EXPECT_EQ(oObjHeapSpare(), spare);
}

TEST_F(ObjectHeap, CancelInTheBreathLeavesTheNewChunkLinked) {
  alloc(kFreshBlock);
  const char* spare = static_cast<const char*>(oObjHeapSpare());
  oEffects().breath = [] { oError(kErrCancel); };
  EXPECT_EQ(oCatchError([] { alloc(100); }), kErrCancel);
  oEffects().breath = nullptr;
  EXPECT_EQ(TotalChunkCount, 2);
  EXPECT_EQ(oObjHeapSpare(), nullptr);
  EXPECT_TRUE(oObjHeapConsistent());

  char* p = alloc(100);
  EXPECT_GE(p, spare);
  EXPECT_LT(p, spare + 16000);
  alloc(kFreshBlock - 104 - 8);  // the chunk made from the spare is full
  int64_t before = mAllocatedBytes();
  alloc(100);
  EXPECT_EQ(TotalChunkCount, 3);
  EXPECT_EQ(mAllocatedBytes() - before, 32000) << "a chunk and a spare";
  EXPECT_NE(oObjHeapSpare(), nullptr);
}

TEST_F(ObjectHeap, BadDisposalsAreReportedAndChangeNothing) {
  char* p = alloc(16);
  oDisposeObjBlock(p);
  oDisposeObjBlock(p);
  EXPECT_EQ(badBlockReports(), 1u);

  auto* foreign = static_cast<unsigned char*>(malloc(64));
  memset(foreign, 0xAB, 64);
  oDisposeObjBlock(foreign + 16);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(foreign[i], 0xAB) << i;
  free(foreign);
  EXPECT_EQ(badBlockReports(), 2u);

  // A freed block merged into its free predecessor is no block any more.
  char* a = alloc(16);
  char* b = alloc(16);
  alloc(8);
  oDisposeObjBlock(a);
  oDisposeObjBlock(b);
  alloc(1000);  // does not fit in the merged a and b
  oDisposeObjBlock(b);
  EXPECT_EQ(badBlockReports(), 3u);
  EXPECT_EQ(alloc(40), a) << "the merged block is intact";
}

// A long seeded run of allocations and disposals, checked along the way.
void randomChurn() {
  // Blocks carry a byte pattern of their own; overlapping blocks or a bad merge would mix them.
  std::mt19937 random(12345);
  struct Live {
    unsigned char* p;
    int32_t size;
    unsigned char tag;
  };
  std::vector<Live> live;
  auto intact = [](const Live& b) {
    for (int32_t i = 0; i < b.size; ++i)
      if (b.p[i] != b.tag) return false;
    return true;
  };
  // Live blocks, chunk blocks' headers included, never overlap, and the statistics equal a
  // recount.
  auto checkLive = [&](int step) {
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    int64_t bytes = 0;
    for (const Live& b : live) {
      int32_t size = oGetObjBlockSize(b.p);
      bytes += size;
      auto at = reinterpret_cast<uintptr_t>(b.p);
      const uintptr_t header = at - oSlabAreaStart < oSlabAreaBytes ? 0 : 8;
      spans.push_back({at - header, at + static_cast<uintptr_t>(size)});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
      ASSERT_LE(spans[i - 1].second, spans[i].first) << "overlap at step " << step;
    ASSERT_EQ(TotalBlocksAllocated, static_cast<int32_t>(live.size())) << step;
    ASSERT_EQ(TotalBytesAllocated, bytes) << step;
    ASSERT_TRUE(oObjHeapConsistent()) << step;
  };
  for (int step = 0; step < 100000; ++step) {
    if (live.empty() || random() % 100 < 55) {
      int32_t size = random() % 8 == 0 ? static_cast<int32_t>(random() % 9000)
                                       : static_cast<int32_t>(random() % 120);
      auto* p = static_cast<unsigned char*>(oAllocObjBlock(size));
      ASSERT_GE(oGetObjBlockSize(p), size);
      auto tag = static_cast<unsigned char>(step);
      memset(p, tag, static_cast<size_t>(size));
      live.push_back({p, size, tag});
    } else {
      // Mostly scattered frees; some of the newest block, which frees neighbours in a row.
      size_t i = random() % 4 == 0 ? live.size() - 1 : random() % live.size();
      ASSERT_TRUE(intact(live[i])) << step;
      oDisposeObjBlock(live[i].p);
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 10000 == 0) checkLive(step);
  }
  for (const Live& b : live) ASSERT_TRUE(intact(b));
  checkLive(-1);
  for (const Live& b : live) oDisposeObjBlock(b.p);
  live.clear();
  checkLive(-2);
  EXPECT_EQ(badBlockReports(), 0u);
  // Everything freed has merged back: a whole chunk's block fits without a new chunk.
  int32_t chunks = TotalChunkCount;
  oDisposeObjBlock(oAllocObjBlock(kFreshBlock));
  EXPECT_EQ(TotalChunkCount, chunks);
}

TEST_F(ObjectHeap, RandomChurnKeepsBlocksIntact) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain search" : "fast search");
    freshHeap();
    oObjHeapPlainSearch(plain);
    randomChurn();
  }
}

TEST_F(ObjectHeap, FreedRoomIsReusedBeforeTheHeapGrows) {
  oObjHeapPlainSearch(false);
  oObjHeapSlabs(false);
  std::vector<char*> blocks;
  for (int i = 0; i < 300; ++i) blocks.push_back(alloc(40));
  for (size_t i = 0; i < blocks.size(); i += 2) oDisposeObjBlock(blocks[i]);
  // The 150 holes and the room for 32 more beside the blocks are used before a new chunk.
  for (int i = 0; i < 32 + 150; ++i) {
    alloc(40);
    ASSERT_EQ(TotalChunkCount, 1) << i;
  }
  alloc(40);
  EXPECT_EQ(TotalChunkCount, 2);
}

// The fast search keeps a just-freed small block whole for the next request of its size; kept,
// it is free all the same: out of the statistics, refused a second disposal, and merged with its
// neighbours before the heap grows or the plain search scans it.
TEST_F(ObjectHeap, JustFreedBlocksAreTakenBackYetFree) {
  oObjHeapPlainSearch(false);
  oObjHeapSlabs(false);
  char* a = alloc(40);
  char* b = alloc(40);
  char* c = alloc(40);
  oDisposeObjBlock(b);
  EXPECT_EQ(TotalBlocksAllocated, 2);
  EXPECT_EQ(TotalBytesAllocated, 80);
  EXPECT_TRUE(oObjHeapConsistent());
  oDisposeObjBlock(b);
  EXPECT_EQ(badBlockReports(), 1u);
  EXPECT_EQ(alloc(40), b) << "the request of its size takes it back";
  EXPECT_EQ(oGetObjBlockSize(b), 40);

  // Blocks are carved from the chunk's end down: c, b, a lie below the end marker. A block
  // that leaves 40 free bytes before c fills the rest of the chunk. With a, b and c freed and
  // kept, a request no listed block holds merges them with those 40 bytes first.
  alloc(kFreshBlock - 3 * 48 - 48);
  for (char* p : {a, b, c}) oDisposeObjBlock(p);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(alloc(40 + 3 * 48), c - 48);
  EXPECT_EQ(TotalChunkCount, 1);

  // Turning the plain search on merges what is kept: the second chunk is one free block again.
  char* d = alloc(16);
  char* e = alloc(16);
  EXPECT_EQ(TotalChunkCount, 2);
  oDisposeObjBlock(d);
  oDisposeObjBlock(e);
  oObjHeapPlainSearch(true);
  EXPECT_TRUE(oObjHeapConsistent());
  alloc(kFreshBlock);
  EXPECT_EQ(TotalChunkCount, 2);
}

// The fast search carves requests from the end of one free block kept out of the lists (the bump
// block). A small listed block that holds a request comes first, a freed block carved last from
// the bump block goes back to it, and the bump block goes back to the lists when it runs short.
TEST_F(ObjectHeap, BumpBlockYieldsToFreedRoomAndTakesItsLastBlockBack) {
  oObjHeapPlainSearch(false);
  oObjHeapSlabs(false);
  std::vector<char*> blocks;
  for (int i = 0; i < 130; ++i) blocks.push_back(alloc(40));
  // 128 freed blocks are kept for requests of their size; the next one is listed.
  for (int i = 0; i <= 128; ++i) oDisposeObjBlock(blocks[i]);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(alloc(24), blocks[128]) << "the listed block holds 24 bytes: it comes before the bump block";

  char* big = alloc(600);  // beyond the kept sizes
  oDisposeObjBlock(big);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(alloc(600), big) << "freed next to the bump block, it went back to it";
  oDisposeObjBlock(big);

  // Everything given back, the chunk is one free block again: the bump block, too short for
  // it, rejoins the lists and merges with its neighbours.
  oDisposeObjBlock(blocks[128]);
  oDisposeObjBlock(blocks[129]);
  alloc(kFreshBlock);
  EXPECT_EQ(TotalChunkCount, 1);
}

uintptr_t slabOf(const char* p) { return reinterpret_cast<uintptr_t>(p) & ~(kObjSlabBytes - 1); }

// Blocks of up to 256 bytes come from slabs of one size, packed without headers; a full slab's
// freed blocks are handed out again, last freed first, before the next slab is cut further.
TEST_F(ObjectHeap, SlabBlocksArePackedAndFreedOnesComeFirst) {
  oObjHeapPlainSearch(false);
  std::vector<char*> blocks{alloc(20)};
  EXPECT_EQ(oGetObjBlockSize(blocks[0]), 24);
  while (slabOf(blocks.back()) == slabOf(blocks[0])) blocks.push_back(alloc(24));
  const size_t perSlab = blocks.size() - 1;
  for (size_t i = 1; i < perSlab; ++i) ASSERT_EQ(blocks[i], blocks[i - 1] + 24) << i;
  EXPECT_GT(perSlab * 24, kObjSlabBytes * 95 / 100) << "the slab's own header is small";
  EXPECT_EQ(TotalSlabCount, 2);
  EXPECT_EQ(TotalChunkCount, 1) << "no chunk served them";
  EXPECT_EQ(TotalBlocksAllocated, static_cast<int32_t>(blocks.size()));
  EXPECT_EQ(TotalBytesAllocated, 24 * static_cast<int64_t>(blocks.size()));

  oDisposeObjBlock(blocks[9]);
  oDisposeObjBlock(blocks[5]);
  EXPECT_EQ(TotalBlocksAllocated, static_cast<int32_t>(blocks.size()) - 2);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(alloc(24), blocks[5]);
  EXPECT_EQ(alloc(24), blocks[9]);
  EXPECT_EQ(alloc(24), blocks.back() + 24);
  // Sizes past the slabs' largest go to the chunks, with a header.
  char* big = alloc(257);
  EXPECT_EQ(oGetObjBlockSize(big), 264);
  EXPECT_NE(slabOf(big), slabOf(blocks[0]));
  EXPECT_EQ(TotalSlabCount, 2);
}

// Packed requests (records of 4-byte fields) are rounded to 4, and those 4 above a multiple of
// 8 come from slabs of their own size, 4-byte aligned and without gaps; a packed request of
// another size, one past the slabs' sizes, or one made while slabs are off is served as any
// other request is. Ordinary requests keep their 8-byte rounding and alignment beside them.
TEST_F(ObjectHeap, PackedBlocksTakeSizesInFours) {
  oObjHeapPlainSearch(false);
  struct Case {
    int32_t request, size;
  } cases[] = {{16, 16}, {17, 20}, {20, 20}, {24, 24}, {27, 28}, {252, 252}, {253, 256}, {300, 304}};
  for (Case c : cases) {
    auto* p = static_cast<char*>(oAllocPackedObjBlock(c.request));
    EXPECT_EQ(oGetObjBlockSize(p), c.size) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (c.size % 8 ? 4 : 8), 0u) << c.request;
    memset(p, 0x5A, static_cast<size_t>(c.size));
  }
  char* ordinary = alloc(20);
  EXPECT_EQ(oGetObjBlockSize(ordinary), 24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ordinary) % 8, 0u);

  std::vector<char*> run;
  for (int k = 0; k < 10; ++k) run.push_back(static_cast<char*>(oAllocPackedObjBlock(20)));
  for (size_t k = 1; k < run.size(); ++k) EXPECT_EQ(run[k], run[k - 1] + 20) << k;
  oDisposeObjBlock(run[3]);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(oAllocPackedObjBlock(18), run[3]);
  // A second disposal of a packed block, or one inside it, is refused as any other.
  oDisposeObjBlock(run[4]);
  const size_t reports = badBlockReports();
  oDisposeObjBlock(run[4]);
  oDisposeObjBlock(run[5] + 8);
  EXPECT_EQ(badBlockReports(), reports + 2);
  EXPECT_TRUE(oObjHeapConsistent());

  oObjHeapSlabs(false);
  char* chunked = static_cast<char*>(oAllocPackedObjBlock(20));
  EXPECT_EQ(oGetObjBlockSize(chunked), 24);
  EXPECT_NE(slabOf(chunked), slabOf(run[0]));
  oDisposeObjBlock(chunked);
}

// A slab whose last block is freed serves any size next, unless it is the only slab of its size
// with room, which stays for the next request of its size.
TEST_F(ObjectHeap, AnEmptiedSlabServesAnySize) {
  oObjHeapPlainSearch(false);
  std::vector<char*> first{alloc(24)};
  char* second;
  while (true) {
    char* p = alloc(24);
    if (slabOf(p) != slabOf(first[0])) {
      second = p;
      break;
    }
    first.push_back(p);
  }
  for (char* p : first) oDisposeObjBlock(p);
  EXPECT_TRUE(oObjHeapConsistent());
  char* other = alloc(200);
  EXPECT_EQ(slabOf(other), slabOf(first[0]));
  EXPECT_EQ(oGetObjBlockSize(other), 200);
  EXPECT_EQ(TotalSlabCount, 2);

  oDisposeObjBlock(second);
  EXPECT_TRUE(oObjHeapConsistent());
  EXPECT_EQ(alloc(24), second);
  EXPECT_EQ(TotalSlabCount, 2);
}

TEST_F(ObjectHeap, BadSlabDisposalsAreReportedAndChangeNothing) {
  oObjHeapPlainSearch(false);
  char* a = alloc(48);
  char* b = alloc(48);
  memset(a, 0x3C, 48);
  oDisposeObjBlock(b);
  struct Case {
    const char* what;
    char* p;
  } cases[] = {{"freed", b},
               {"inside a block", a + 8},
               {"in the slab's header", reinterpret_cast<char*>(slabOf(a)) + 8},
               {"never handed out", b + 3 * 48}};
  size_t reports = 0;
  for (const Case& c : cases) {
    oDisposeObjBlock(c.p);
    EXPECT_EQ(badBlockReports(), ++reports) << c.what;
    EXPECT_TRUE(oObjHeapConsistent()) << c.what;
  }
  EXPECT_EQ(TotalBlocksAllocated, 1);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(a[i], 0x3C) << i;
  EXPECT_EQ(alloc(48), b);
}

// A slab is counted by the memory policy as a chunk is: made when needed, refused with -108
// (nothing changed) when the budget has no room, given back with the heap.
TEST_F(ObjectHeap, SlabsAreCountedAsChunksAre) {
  oObjHeapPlainSearch(false);
  const int64_t before = mAllocatedBytes();
  alloc(64);
  EXPECT_EQ(mAllocatedBytes() - before, static_cast<int64_t>(kObjSlabBytes));
  alloc(64);
  EXPECT_EQ(mAllocatedBytes() - before, static_cast<int64_t>(kObjSlabBytes));

  mSetMemoryBudget(mAllocatedBytes() + 50000);
  EXPECT_EQ(oCatchError([] { alloc(128); }), kErrMemFull);
  EXPECT_EQ(mAllocatedBytes() - before, static_cast<int64_t>(kObjSlabBytes));
  EXPECT_EQ(TotalSlabCount, 1);
  EXPECT_EQ(TotalBlocksAllocated, 2);
  EXPECT_TRUE(oObjHeapConsistent());
  mSetMemoryBudget(int64_t{1} << 40);
  char* p = alloc(128);
  EXPECT_EQ(oGetObjBlockSize(p), 128);
  EXPECT_EQ(TotalSlabCount, 2);

  const int64_t chunks = (TotalChunkCount + 1) * 16000;  // with the spare
  const int64_t held = mAllocatedBytes();
  oResetObjects();
  EXPECT_EQ(held - mAllocatedBytes(), chunks + 2 * static_cast<int64_t>(kObjSlabBytes));
  EXPECT_EQ(TotalSlabCount, 0);
  EXPECT_EQ(TotalBlocksAllocated, 0);
}

TEST_F(ObjectHeapDeathTest, ReadingAFreedPayloadIsReported) {
#if defined(QUANTORA_HEAP_POISONING)
  char* p = alloc(32);
  oDisposeObjBlock(p);
  volatile char* stale = p;
  EXPECT_DEATH((void)stale[8], "use-after-poison");
  // A block of the fast search that went back to the bump block it was carved from.
  oObjHeapPlainSearch(false);
  char* q = alloc(600);
  oDisposeObjBlock(q);
  volatile char* given = q;
  EXPECT_DEATH((void)given[8], "use-after-poison");
  // A slab block freed, and the slab's room beyond its blocks handed out so far.
  char* r = alloc(32);
  oDisposeObjBlock(r);
  volatile char* freedInSlab = r;
  EXPECT_DEATH((void)freedInSlab[0], "use-after-poison");
  volatile char* notYetHandedOut = r + 64;
  EXPECT_DEATH((void)notYetHandedOut[0], "use-after-poison");
#else
  GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

struct Sample : oObject {
  int32_t count = 0;
  double value = 0;
  char* extra() { return reinterpret_cast<char*>(this + 1); }
  oObject* dupBytes() const override { return oDupBytes(*this); }
};
struct NotDuplicable : oObject {
  int32_t count = 0;
};

TEST_F(ObjectHeap, ObjectsWithTrailingBytes) {
  mObjectExtraSize = 20;
  auto* s = new Sample;
  EXPECT_EQ(mObjectExtraSize, 0);
  EXPECT_GE(oGetObjBlockSize(s), static_cast<int32_t>(sizeof(Sample)) + 20);
  s->count = 7;
  s->value = 2.5;
  memcpy(s->extra(), "abcdefghijklmnopqrst", 20);

  auto* d = dynamic_cast<Sample*>(s->dupBytes());
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, s);
  EXPECT_EQ(oGetObjBlockSize(d), oGetObjBlockSize(s));
  s->count = 8;
  s->extra()[0] = 'X';
  EXPECT_EQ(d->count, 7);
  EXPECT_EQ(d->value, 2.5);
  EXPECT_EQ(std::string(d->extra(), 20), "abcdefghijklmnopqrst");
  delete s;
  EXPECT_EQ(d->count, 7);
  delete d;
  EXPECT_EQ(TotalBlocksAllocated, 0);

  // A class without its own copy is refused rather than sliced.
  oObject* n = new NotDuplicable;
  EXPECT_EQ(oCatchError([&] { n->dupBytes(); }), kErrUnimplemented);
#ifndef NDEBUG
  EXPECT_NE(loggedInfo().find("unfilled: oObject.dupBytes"), std::string::npos);
#endif
  delete n;
}

}  // namespace
