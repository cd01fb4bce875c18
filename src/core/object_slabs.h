// Slabs of the object heap: blocks of 8 to 256 bytes without block headers. The object heap
// (core/object_heap.cpp) is their one user; everything else goes through its functions.
//
// Expression records are mostly 24 to 80 bytes, so an 8-byte header per block was a sixth of
// their room. A slab is 16 KiB of one address range reserved once, aligned to its size; it holds
// blocks of one size after a small header of its own (size, counts, one bit per block in use),
// so a payload's size and its slab follow from its address alone.
#pragma once

#include <cstdint>

#include "core/object_heap.h"

// Requests of 8 to this many bytes (rounded to 8) are served from slabs.
inline constexpr int32_t kSlabLargest = 256;

// Whether a payload address lies in the slabs made so far.
inline bool oInSlabArea(const void* payload) {
  return reinterpret_cast<uintptr_t>(payload) - oSlabAreaStart < oSlabAreaBytes;
}

// A block of need bytes (a multiple of 8 from 8 to kSlabLargest, or of 4 from 20 for a packed
// request), counted in the statistics;
// null when the reserved range is used up or could not be reserved (the chunks serve then).
// Raises -108 as a new chunk does when the memory budget refuses a new slab.
void* oSlabAlloc(int32_t need);
// Frees a payload in the slab area; a payload that is no block in use is logged as a bad
// disposal and changes nothing.
void oSlabDispose(void* payload);
// Checks every slab's counts, map, free blocks and lists; adds the blocks in use and their
// bytes to *blocks and *bytes.
bool oSlabsConsistent(int64_t* blocks, int64_t* bytes);
// Blocks in use in slabs (a walk of the slabs, for statistics).
int64_t oSlabBlocksInUse();
// Gives every slab back (the reserved range stays for the next run).
void oResetSlabs();
