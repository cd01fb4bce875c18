// Memory policy: allocation that never fails silently, the heap watch with its low-memory
// warning, the two reserves, and the stack limit of deep recursions.
#include "core/memory.h"

#include <pthread.h>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/object_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUANTORA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTORA_LEAK_CHECK 1
#endif
#endif
#ifdef QUANTORA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

uintptr_t mStackLimit = 0;
int64_t mStartupMem = 0;
int64_t memcounter = 0;
int64_t mFreemem = 0;
int16_t warnlevel = 0;
mHandle emergencysupply = nullptr;
mHandle emergency2 = nullptr;

namespace {

constexpr int64_t kMeasureEvery = 15000;
constexpr int64_t kPlentiful = 99999;   // more than this is plentiful
constexpr int64_t kExhausted = 69999;   // this or less: the allocation fails
constexpr int64_t kIdleMinimum = 40000; // more than this is needed to go on
constexpr size_t kFirstReserve = 333000;
constexpr size_t kSecondReserve = 440000;
constexpr size_t kReleasedReserve = 2;
constexpr size_t kUnrealistic = size_t{1} << 28;
// Deep recursion stops this far above the end of the stack: 64-bit frames are large, and the
// AddressSanitizer's redzones make them several times larger, so a small margin would be
// overrun between two checks. Below the limit half the margin stays for what must still run
// after a check raised: the error's copy of its node, freeing trees, unwinding.
#if defined(__SANITIZE_ADDRESS__)
#define QUANTORA_ASAN_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTORA_ASAN_FRAMES 1
#endif
#endif
#ifdef QUANTORA_ASAN_FRAMES
constexpr uintptr_t kStackMargin = 1024 * 1024;
#else
constexpr uintptr_t kStackMargin = 256 * 1024;
#endif
constexpr int64_t kDefaultBudget = int64_t{1} << 30;

bool initialised = false;
bool warningPending = false;
int64_t budget = -1;  // -1 until set or read from the system
int64_t allocated = 0;
std::vector<std::function<void()>>& purgeProcs() {
  static std::vector<std::function<void()>> procs;
  return procs;
}

// Pointers carry their size in front, so that disposal can return it to the account; 16 bytes
// keep the block aligned as malloc's own.
struct alignas(16) PointerHeader {
  size_t size;
};

// A handle is the address of data, the first member of this record.
struct HandleRecord {
  char* data;
  size_t size;
};

HandleRecord* recordOf(mHandle h) { return reinterpret_cast<HandleRecord*>(h); }

void reportUnrealistic(size_t size) {
  if (size >= kUnrealistic)
    _oAssertionFailure("core/memory.cpp", __LINE__, "Memory Allocation Unrealistically Large");
}

// MemAvailable of /proc/meminfo, or 1 GiB when it cannot be read.
int64_t systemAvailable() {
  FILE* f = fopen("/proc/meminfo", "r");
  if (!f) return kDefaultBudget;
  char line[256];
  long long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
  fclose(f);
  return kb > 0 ? static_cast<int64_t>(kb) * 1024 : kDefaultBudget;
}

int64_t measure() {
  for (auto& proc : purgeProcs()) proc();
  mFreemem = mMemoryBudget() - allocated;
  return mFreemem;
}

// Runs after every successful allocation of size bytes; undo gives the new block back when
// memory turns out exhausted, before -108 is raised.
template <class Undo>
void heapWatch(size_t size, Undo&& undo) {
  memcounter += static_cast<int64_t>(size);
  if (memcounter <= kMeasureEvery) return;
  int64_t avail = measure();
  if (avail <= kExhausted) {
    undo();
    oError(kErrMemFull);  // the counter stays up, so the next allocation measures again
  }
  if (avail > kPlentiful) {
    warnlevel = 0;
  } else if (warnlevel != 1) {
    warnlevel = 1;
    if (emergency2) mSetHandleSize(emergency2, kReleasedReserve);
    warningPending = true;
  }
  memcounter = 0;
}

void stackLimitFromSystem() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0)
    mStackLimit = reinterpret_cast<uintptr_t>(low) + kStackMargin;
  pthread_attr_destroy(&attr);
}

// glibc gives the top of its heap back to the system whenever more than 128 KB of it is free,
// and serves blocks from 128 KB up (a long sum's term list, a sort buffer) with their own
// mappings: a command that builds and frees such blocks faults every page of them in again on
// each call, which made a 2,000-term Simplify slower than an 8,000-term one. Freed memory up to
// kKeptFree stays with the process, and only blocks from kOwnMappingFrom up get mappings of
// their own.
constexpr int kKeptFree = 64 << 20;
constexpr int kOwnMappingFrom = 16 << 20;

void keepFreedHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptFree);
#endif
}

}  // namespace

int64_t mMemoryBudget() {
  if (budget < 0) budget = systemAvailable();
  return budget;
}

void mSetMemoryBudget(int64_t bytes) { budget = bytes; }
int64_t mAllocatedBytes() { return allocated; }
void mAddPurgeProc(std::function<void()> proc) { purgeProcs().push_back(std::move(proc)); }

void mInitMemory() {
  if (initialised) return;
  initialised = true;
  keepFreedHeap();
  oTakeABreath();
  stackLimitFromSystem();
  oTakeABreath();
  mStartupMem = mMemoryBudget() - allocated + 50000;
  oTakeABreath();
  // Master pointers need no pre-allocation here, and there is no temporary memory.
  emergencysupply = mNewHandle(kFirstReserve);
  emergency2 = mNewHandle(kSecondReserve);
  oTakeABreath();
  oInitObjects();
}

void mExitMem() { mDumpObjMemory(); }

void mResetMemory() {
  oResetObjects();
  if (emergencysupply) mDisposeHandle(emergencysupply);
  if (emergency2) mDisposeHandle(emergency2);
  emergencysupply = emergency2 = nullptr;
  purgeProcs().clear();
  initialised = false;
  warningPending = false;
  budget = -1;
  mStackLimit = 0;
  mStartupMem = memcounter = mFreemem = 0;
  warnlevel = 0;
}

void* oAllocMem(size_t size) {
  reportUnrealistic(size);
  if (size > SIZE_MAX - sizeof(PointerHeader)) oError(kErrLowMemory);
  auto* header = static_cast<PointerHeader*>(malloc(sizeof(PointerHeader) + size));
  if (!header) oError(kErrLowMemory);
  header->size = size;
  allocated += static_cast<int64_t>(size);
  heapWatch(size, [&] {
    allocated -= static_cast<int64_t>(size);
    free(header);
  });
  return header + 1;
}

void _oDisposeMem(void* block) {
  if (!block) return;
  auto* header = static_cast<PointerHeader*>(block) - 1;
  allocated -= static_cast<int64_t>(header->size);
  free(header);
}

namespace {

// Regions are 2 MB, aligned so that each can be one huge page. Chunks never go back to the
// system one by one (the object heap keeps its chunks until it is reset), so a region is only
// carved from its start, and disposed chunks wait on a list for the next request.
constexpr size_t kRegionBytes = size_t{2} << 20;
char* regionNext = nullptr;
char* regionEnd = nullptr;
std::vector<void*>& spareChunks() {
  static std::vector<void*> chunks;
  return chunks;
}

char* newRegion() {
  // Twice the size, so that an aligned region lies inside; the rest goes back at once.
  void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) oError(kErrMemFull);
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = aligned + kRegionBytes;
  const uintptr_t end = start + 2 * kRegionBytes;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  auto* region = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  // Advice only: without huge pages the region is faulted in as any other memory.
  madvise(region, kRegionBytes, MADV_HUGEPAGE);
#endif
#ifdef QUANTORA_LEAK_CHECK
  // The records in the chunks point at blocks of the C heap: the leak checker is to follow them.
  __lsan_register_root_region(region, kRegionBytes);
#endif
  return region;
}

}  // namespace

void* mAllocHeapChunk() {
  void* chunk = nullptr;
  std::vector<void*>& spare = spareChunks();
  if (!spare.empty()) {
    chunk = spare.back();
    spare.pop_back();
  } else {
    if (regionNext == nullptr || static_cast<size_t>(regionEnd - regionNext) < kHeapChunkBytes) {
      // Room for every chunk of the region on the list of disposed ones, made before the region
      // is taken: disposing a chunk (while the heap is reset) then never allocates.
      try {
        spare.reserve(spare.capacity() + kRegionBytes / kHeapChunkBytes);
      } catch (const std::bad_alloc&) {
        oError(kErrMemFull);
      }
      regionNext = newRegion();
      regionEnd = regionNext + kRegionBytes;
    }
    chunk = regionNext;
    regionNext += kHeapChunkBytes;
  }
  allocated += static_cast<int64_t>(kHeapChunkBytes);
  heapWatch(kHeapChunkBytes, [&] {
    allocated -= static_cast<int64_t>(kHeapChunkBytes);
    spare.push_back(chunk);
  });
  return chunk;
}

void mDisposeHeapChunk(void* chunk) {
  if (!chunk) return;
  allocated -= static_cast<int64_t>(kHeapChunkBytes);
#ifdef QUANTORA_LEAK_CHECK
  // What the chunk held is gone: stale pointers in it must not keep leaked blocks looking used.
  memset(chunk, 0, kHeapChunkBytes);
#endif
  spareChunks().push_back(chunk);
}

void* mReserveTable(size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) oError(kErrMemFull);
  return mapped;
}

void mGrowTable(void* at, size_t bytes) {
  if (mprotect(at, bytes, PROT_READ | PROT_WRITE) != 0) oError(kErrMemFull);
  allocated += static_cast<int64_t>(bytes);
  heapWatch(bytes, [&] {
    allocated -= static_cast<int64_t>(bytes);
    mprotect(at, bytes, PROT_NONE);
  });
}

void mReleaseTable(void* at, size_t bytes) {
  // The pages stay mapped and read as zero: a handle kept across a reset of the heap reads a null
  // record, as it did when master pointers lived in heap chunks.
  madvise(at, bytes, MADV_DONTNEED);
  allocated -= static_cast<int64_t>(bytes);
}

mHandle mNewHandle(size_t size) {
  reportUnrealistic(size);
  auto* record = static_cast<HandleRecord*>(malloc(sizeof(HandleRecord)));
  if (!record) oError(kErrMemFull);
  record->data = static_cast<char*>(malloc(size ? size : 1));
  if (!record->data) {
    free(record);
    oError(kErrMemFull);
  }
  record->size = size;
  allocated += static_cast<int64_t>(size);
  heapWatch(size, [&] {
    allocated -= static_cast<int64_t>(size);
    free(record->data);
    free(record);
  });
  return &record->data;
}

mHandle mTryTempMemHandle(size_t size) {
  if (size >= kUnrealistic) _oAssertionFailure("core/memory.cpp", __LINE__, "mTryTempMemHandle");
  return nullptr;  // no temporary memory on this platform: the caller uses mNewHandle
}

void mDisposeHandle(mHandle h) {
  if (!h) return;
  HandleRecord* record = recordOf(h);
  allocated -= static_cast<int64_t>(record->size);
  free(record->data);
  free(record);
}

size_t mGetHandleSize(mHandle h) { return recordOf(h)->size; }

void mSetHandleSize(mHandle h, size_t size) {
  HandleRecord* record = recordOf(h);
  size_t old = record->size;
  reportUnrealistic(size);
  char* moved = static_cast<char*>(realloc(record->data, size ? size : 1));
  if (!moved) oError(kErrMemFull);
  record->data = moved;
  record->size = size;
  if (size <= old) {
    allocated -= static_cast<int64_t>(old - size);
    return;
  }
  allocated += static_cast<int64_t>(size - old);
  // Growth is watched like a new block of the added size; when memory is exhausted the block
  // goes back to its old size with its contents.
  heapWatch(size - old, [&] {
    allocated -= static_cast<int64_t>(size - old);
    if (char* back = static_cast<char*>(realloc(record->data, old ? old : 1))) record->data = back;
    record->size = old;
  });
}

bool oGotEnoughMem() {
  if (measure() > kIdleMinimum) return true;
  if (emergencysupply) mSetHandleSize(emergencysupply, kReleasedReserve);
  return false;
}

namespace {
uintptr_t StackLimit() {
  if (mStackLimit == 0) {
    stackLimitFromSystem();
    if (mStackLimit == 0) mStackLimit = 1;  // unknown: never short
  }
  return mStackLimit;
}
uintptr_t StackHere() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }
}  // namespace

bool oStackOverflowSlow() { return StackHere() < StackLimit(); }

bool oStackExhausted() {
  uintptr_t limit = StackLimit();
  return limit > kStackMargin / 2 && StackHere() < limit - kStackMargin / 2;
}

void oCheckStackSlow() {
  if (oStackOverflowSlow()) oError(kErrTooDeep);
}

void mShowMemoryWarning() {
  if (!warningPending) return;
  warningPending = false;
  oErrorDialog(kErrLowMemory);
}
