#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"

namespace {

constexpr int64_t kHuge = int64_t{1} << 40;

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Alert {
  int16_t dialogId;
  int16_t code;
  bool beeped;
};

class MemoryPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    mResetMemory();
    oResetAssertionLog();
    mSetMemoryBudget(kHuge);
    mInitMemory();
    // The purge double: counts calls and gives back the block it holds, once.
    mAddPurgeProc([this] {
      ++purges_;
      _oDisposeMem(purgeBlock_);
      purgeBlock_ = nullptr;
    });
    oEffects().beep = [this](int16_t) { beeped_ = true; };
    oEffects().alert = [this](int16_t id, int16_t code, const char*) -> int16_t {
      alerts_.push_back({id, code, beeped_});
      beeped_ = false;
      return 1;
    };
  }
  void TearDown() override {
    for (void* p : blocks_) _oDisposeMem(p);
    _oDisposeMem(purgeBlock_);
    mResetMemory();
    oResetEffects();
    EXPECT_EQ(mAllocatedBytes(), 0) << "the account must return to zero";
  }

  void* keep(size_t size) { return blocks_.emplace_back(oAllocMem(size)); }

  // Allocates size bytes so that the measurement it triggers finds exactly freeBytes free,
  // after the purge double gave back purgeBytes.
  int16_t allocateMeasuring(int64_t freeBytes, size_t size, size_t purgeBytes = 0) {
    if (purgeBytes) purgeBlock_ = oAllocMem(purgeBytes);
    mSetMemoryBudget(mAllocatedBytes() + static_cast<int64_t>(size) -
                     static_cast<int64_t>(purgeBytes) + freeBytes);
    memcounter = 15000;
    void* p = nullptr;
    int16_t code = oCatchError([&] { p = oAllocMem(size); });
    if (p) blocks_.push_back(p);
    return code;
  }

  int32_t purges_ = 0;
  void* purgeBlock_ = nullptr;
  bool beeped_ = false;
  std::vector<Alert> alerts_;
  std::vector<void*> blocks_;
};

TEST_F(MemoryPolicy, MeasuresOnlyAfterMoreThan15000Bytes) {
  for (int i = 0; i < 149; ++i) keep(100);
  keep(99);
  keep(1);  // 15,000 in all: still no measurement
  EXPECT_EQ(purges_, 0);
  EXPECT_EQ(memcounter, 15000);
  keep(1);
  EXPECT_EQ(purges_, 1);
  EXPECT_EQ(memcounter, 0);
  keep(14999);
  EXPECT_EQ(purges_, 1);
}

TEST_F(MemoryPolicy, ThresholdsOfAMeasurement) {
  struct Case {
    int64_t freeBytes;
    int16_t code;
    int16_t warnlevel;
  } cases[] = {{69999, kErrMemFull, 0}, {70000, 0, 1}, {99999, 0, 1}, {100000, 0, 0}};
  mSetHandleSize(emergency2, 2);  // released up front, so that the account shows only the request
  for (const Case& c : cases) {
    warnlevel = c.freeBytes == 100000 ? 1 : 0;
    int64_t before = mAllocatedBytes();
    EXPECT_EQ(allocateMeasuring(c.freeBytes, 500), c.code) << c.freeBytes;
    EXPECT_EQ(mFreemem, c.freeBytes);
    EXPECT_EQ(warnlevel, c.warnlevel) << c.freeBytes;
    // A refused block is given back; the counter stays up so that the next request measures.
    EXPECT_EQ(mAllocatedBytes() - before, c.code ? 0 : 500) << c.freeBytes;
    EXPECT_EQ(memcounter, c.code ? 15500 : 0) << c.freeBytes;
    if (c.code) {
      mSetMemoryBudget(kHuge);
      int32_t purgesBefore = purges_;
      keep(1);
      EXPECT_EQ(purges_, purgesBefore + 1) << "the next request measures again";
      EXPECT_EQ(memcounter, 0);
    }
  }
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(MemoryPolicy, LowMemoryWarnsOnceAtTheNextTurn) {
  // 60,000 free before the purge double gives back 10,000.
  EXPECT_EQ(allocateMeasuring(70000, 100, 10000), 0);
  EXPECT_EQ(purges_, 1);
  EXPECT_EQ(warnlevel, 1);
  EXPECT_EQ(mGetHandleSize(emergency2), 2u);
  EXPECT_TRUE(alerts_.empty()) << "no dialog inside an allocation";
  mShowMemoryWarning();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].dialogId, 803);
  EXPECT_EQ(alerts_[0].code, kErrLowMemory);
  EXPECT_TRUE(alerts_[0].beeped);
  mShowMemoryWarning();
  EXPECT_EQ(alerts_.size(), 1u);

  EXPECT_EQ(allocateMeasuring(75000, 100), 0);  // still low: no second warning
  mShowMemoryWarning();
  EXPECT_EQ(alerts_.size(), 1u);

  EXPECT_EQ(allocateMeasuring(100000, 100), 0);
  EXPECT_EQ(warnlevel, 0);
  int64_t before = mAllocatedBytes();
  EXPECT_EQ(allocateMeasuring(80000, 100), 0);  // a new fall warns again, releasing nothing more
  EXPECT_EQ(mAllocatedBytes() - before, 100);
  EXPECT_EQ(mGetHandleSize(emergency2), 2u);
  mShowMemoryWarning();
  EXPECT_EQ(alerts_.size(), 2u);
}

TEST_F(MemoryPolicy, IdleCheckReleasesTheFirstReserve) {
  mSetMemoryBudget(mAllocatedBytes() + 40001);
  EXPECT_TRUE(oGotEnoughMem());
  EXPECT_EQ(mGetHandleSize(emergencysupply), 333000u);
  mSetMemoryBudget(mAllocatedBytes() + 40000);
  EXPECT_FALSE(oGotEnoughMem());
  EXPECT_EQ(mGetHandleSize(emergencysupply), 2u);
  EXPECT_EQ(purges_, 2);
}

TEST_F(MemoryPolicy, StartupTakesTheReservesOnce) {
  EXPECT_EQ(mGetHandleSize(emergencysupply), 333000u);
  EXPECT_EQ(mGetHandleSize(emergency2), 440000u);
  mHandle first = emergencysupply;
  int64_t before = mAllocatedBytes();
  mInitMemory();
  EXPECT_EQ(mAllocatedBytes(), before);
  EXPECT_EQ(emergencysupply, first);
  EXPECT_EQ(mStartupMem, kHuge + 50000);
}

// The object heap's chunks come from large regions, but each is its own: none overlaps
// another (across the end of a region too), each is counted as it is handed out and given back,
// and a chunk given back serves the next request.
TEST_F(MemoryPolicy, HeapChunksAreCountedSeparateAndReused) {
  constexpr int32_t kChunks = 300;  // more than one region holds
  const int64_t before = mAllocatedBytes();
  std::vector<unsigned char*> chunks;
  for (int32_t i = 0; i < kChunks; ++i) {
    auto* c = static_cast<unsigned char*>(mAllocHeapChunk());
    std::memset(c, i & 0xFF, kHeapChunkBytes);
    chunks.push_back(c);
  }
  EXPECT_EQ(mAllocatedBytes() - before, int64_t{kChunks} * 16000);
  for (int32_t i = 0; i < kChunks; ++i) {
    const unsigned char* c = chunks[static_cast<size_t>(i)];
    ASSERT_EQ(c[0], i & 0xFF) << i;
    ASSERT_EQ(c[kHeapChunkBytes - 1], i & 0xFF) << i;
  }
  mDisposeHeapChunk(chunks[7]);
  EXPECT_EQ(mAllocatedBytes() - before, int64_t{kChunks - 1} * 16000);
  EXPECT_EQ(mAllocHeapChunk(), chunks[7]);
  for (unsigned char* c : chunks) mDisposeHeapChunk(c);
  EXPECT_EQ(mAllocatedBytes(), before);
}

TEST_F(MemoryPolicy, AHeapChunkIsRefusedWhenMemoryIsExhausted) {
  const int64_t before = mAllocatedBytes();
  mSetMemoryBudget(before + 16000 + 69999);
  memcounter = 15000;
  void* refused = nullptr;
  EXPECT_EQ(oCatchError([&] { refused = mAllocHeapChunk(); }), kErrMemFull);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(mAllocatedBytes(), before);
  mSetMemoryBudget(kHuge);
  void* granted = mAllocHeapChunk();
  EXPECT_NE(granted, nullptr);
  EXPECT_EQ(mAllocatedBytes() - before, 16000);
  mDisposeHeapChunk(granted);
}

// A table keeps its address as it grows: each growth is counted and readable and writable at
// both ends, a growth refused for want of memory leaves nothing counted or usable, and released
// bytes are uncounted and read as zero.
TEST_F(MemoryPolicy, ATableGrowsInPlaceCounted) {
  constexpr size_t kStep = size_t{64} << 10;
  const int64_t before = mAllocatedBytes();
  auto* table = static_cast<unsigned char*>(mReserveTable(16 * kStep));
  EXPECT_EQ(mAllocatedBytes(), before);
  mGrowTable(table, kStep);
  mGrowTable(table + kStep, kStep);
  EXPECT_EQ(mAllocatedBytes() - before, int64_t{2 * kStep});
  for (size_t at : {size_t{0}, kStep - 1, kStep, 2 * kStep - 1}) {
    EXPECT_EQ(table[at], 0) << at;
    table[at] = 0x5A;
  }
  mSetMemoryBudget(mAllocatedBytes() + int64_t{kStep} + 69999);
  memcounter = 15000;
  EXPECT_EQ(oCatchError([&] { mGrowTable(table + 2 * kStep, kStep); }), kErrMemFull);
  EXPECT_EQ(mAllocatedBytes() - before, int64_t{2 * kStep});
  mSetMemoryBudget(kHuge);
  mReleaseTable(table, 2 * kStep);
  EXPECT_EQ(mAllocatedBytes(), before);
  EXPECT_EQ(table[kStep], 0);
  mGrowTable(table, kStep);
  EXPECT_EQ(table[0], 0);
  mReleaseTable(table, kStep);
}

TEST_F(MemoryPolicy, UnrealisticRequestsAreLogged) {
  constexpr size_t kBig = size_t{1} << 28;
  auto* p = static_cast<char*>(oAllocMem(kBig));
  p[0] = 1;
  p[kBig - 1] = 2;
  EXPECT_EQ(p[0] + p[kBig - 1], 3);
  _oDisposeMem(p);
  EXPECT_EQ(occurrences(loggedInfo(), "(Memory Allocation Unrealistically Large)"), 1u);
  EXPECT_EQ(mTryTempMemHandle(1000), nullptr);
  EXPECT_EQ(occurrences(loggedInfo(), "(mTryTempMemHandle)"), 0u);
  EXPECT_EQ(mTryTempMemHandle(kBig), nullptr);
  EXPECT_EQ(occurrences(loggedInfo(), "(mTryTempMemHandle)"), 1u);
}

TEST_F(MemoryPolicy, StackLimit) {
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  EXPECT_NE(mStackLimit, 0u);
  EXPECT_LT(mStackLimit, here);
  EXPECT_FALSE(oStackOverflow());
  mStackLimit = here + 4096;
  EXPECT_TRUE(oStackOverflow());
}

TEST_F(MemoryPolicy, HandlesStayPutWhileTheirBlocksMove) {
  int64_t base = mAllocatedBytes();
  mHandle h = mNewHandle(100);
  for (int i = 0; i < 100; ++i) (*h)[i] = static_cast<char>(i);
  mSetHandleSize(h, 1 << 20);
  EXPECT_EQ(mGetHandleSize(h), size_t{1} << 20);
  EXPECT_EQ(mAllocatedBytes() - base, 1 << 20);
  mSetHandleSize(h, 10);
  EXPECT_EQ(mAllocatedBytes() - base, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], static_cast<char>(i));

  // Growth is watched: when it exhausts memory the block keeps its old size and contents.
  mSetMemoryBudget(mAllocatedBytes() + 20000 + 69999);
  memcounter = 15000;
  EXPECT_EQ(oCatchError([&] { mSetHandleSize(h, 20010); }), kErrMemFull);
  EXPECT_EQ(mGetHandleSize(h), 10u);
  EXPECT_EQ(mAllocatedBytes() - base, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], static_cast<char>(i));
  mDisposeHandle(h);
  EXPECT_EQ(mAllocatedBytes(), base);
}

}  // namespace
