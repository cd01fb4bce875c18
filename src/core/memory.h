// Memory policy: every allocation outside the object heap succeeds or raises an error code;
// the heap is watched so that the user is warned once when memory runs low, and two emergency
// reserves give the program room to save and quit.
#pragma once

#include <cstddef>
#include <cstdint>

// A relocatable block: the address of a master pointer that holds the block's current address.
using mHandle = char**;

// Once per run, before any other allocation; a second call does nothing.
void mInitMemory();
void mExitMem();

// A non-relocatable block of size bytes; never returns null.
void* oAllocMem(size_t size);
void _oDisposeMem(void* block);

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
// True when the stack is deeper than deep recursions may go.
bool oStackOverflow();
