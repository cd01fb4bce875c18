// Memory policy: every allocation outside the object heap succeeds or raises an error code;
// the heap is watched so that the user is warned once when memory runs low, and two emergency
// reserves give the program room to save and quit.
//
// "Free memory" is a budget minus the bytes currently allocated through this layer (pointers,
// handles, the object heap's chunks and spare, both reserves). The budget defaults to the
// system's available memory at start-up; tests set it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A relocatable block: the address of a master pointer that holds the block's current address.
using mHandle = char**;

// Once per run, before any other allocation; a second call does nothing.
void mInitMemory();
void mExitMem();

// A non-relocatable block of size bytes; never returns null.
void* oAllocMem(size_t size);
void _oDisposeMem(void* block);

// The object heap's chunks, all of one size. They are carved from 2 MB regions that the system
// may back with huge pages: faulting the heap in a page at a time was most of the cost of
// reading a large notebook. Each is counted as allocated like a block of oAllocMem, and may
// raise as it does; a disposed chunk serves the next request.
inline constexpr size_t kHeapChunkBytes = 16000;
void* mAllocHeapChunk();
void mDisposeHeapChunk(void* chunk);

// Address space for a table that stays at one address while it grows: the master pointers of
// the object records, which links number by their place in it. Reserving commits nothing and
// counts nothing (raises -108 when the system refuses the space). Growing makes bytes at `at`
// (page-aligned, a multiple of the page size, inside the reservation) usable and zero, counted
// as allocated like a heap chunk, and may raise as an allocation does (nothing grown then).
// Releasing gives such bytes back to the system, uncounted; they read as zero from then on.
void* mReserveTable(size_t bytes);
void mGrowTable(void* at, size_t bytes);
void mReleaseTable(void* at, size_t bytes);

// A relocatable block of size bytes; never returns null.
mHandle mNewHandle(size_t size);
// A block in temporary memory, or null (the caller falls back to mNewHandle).
mHandle mTryTempMemHandle(size_t size);
void mDisposeHandle(mHandle h);
size_t mGetHandleSize(mHandle h);
// Grows or shrinks a block, keeping its contents; the handle stays the same.
void mSetHandleSize(mHandle h, size_t size);

// True when more than 40,000 bytes are free; otherwise releases the first reserve.
bool oGotEnoughMem();
// True when the stack is deeper than deep recursions may go. Every recursive walk of a tree
// whose depth has no bound (trees from files, typing, the clipboard) checks it at each level.
// Inline (defined below), as is oCheckStack: walks such as an expression's class check at
// every node.
inline bool oStackOverflow();
// Raises 13176 when oStackOverflow() holds: the one stack check of such walks.
inline void oCheckStack();
// The same check out of line, reading the limit from the system first when it is not known.
bool oStackOverflowSlow();
// Raises 13176 when the stack is too deep.
void oCheckStackSlow();
// True when even the reserve kept below that limit is half used: work that must go on after
// the check raised (copying an error's node) stops there.
bool oStackExhausted();

// Shows the low-memory warning (error dialog with 13097) when the heap watch found memory low
// since the last call. The event loop calls it once per turn: the watch itself runs inside
// arbitrary allocations, where no dialog may run.
void mShowMemoryWarning();

// Called by every measurement before free memory is computed; each gives back what it can
// (purgeable caches). Purge procedures free memory and never allocate.
void mAddPurgeProc(std::function<void()> proc);

int64_t mMemoryBudget();
void mSetMemoryBudget(int64_t bytes);
// Bytes currently allocated through this layer.
int64_t mAllocatedBytes();

// Back to the state before mInitMemory: object heap and reserves freed, purge procedures
// dropped, budget back to its default, counters cleared. For tests; blocks still held by the
// caller stay valid and counted, object-heap blocks do not survive.
void mResetMemory();

// Lowest stack address deep work may reach (the stack grows downward); 0 = not known yet, the
// first check reads it from the system.
extern uintptr_t mStackLimit;

inline bool oStackOverflow() {
  const uintptr_t limit = mStackLimit;
  if (limit == 0) return oStackOverflowSlow();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit;
}

inline void oCheckStack() {
  if (oStackOverflow()) oCheckStackSlow();
}
// Free bytes at start-up plus 50,000.
extern int64_t mStartupMem;
// Bytes requested since the last measurement.
extern int64_t memcounter;
// Free bytes found by the last measurement.
extern int64_t mFreemem;
// 1 after the low-memory warning was raised, 0 when memory is plentiful again.
extern int16_t warnlevel;
// The first (333,000 bytes) and second (440,000 bytes) reserves.
extern mHandle emergencysupply;
extern mHandle emergency2;
