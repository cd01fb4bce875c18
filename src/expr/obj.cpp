// The Obj record: handles, master pointers and record allocation.
#include "expr/obj.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/object_heap.h"

#if defined(QUANTORA_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#define ZONE_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define ZONE_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#else
#define ZONE_POISON(addr, size) ((void)(addr), (void)(size))
#define ZONE_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// Master pointers are carved 200 at a time from the master-pointer table and never returned
// (until the heap is reset). Free ones wait on LIFO stacks. While debug moves are on, a freed
// master pointer holds the poison value until it is reused, so the stack of those is a vector
// kept beside them. Otherwise a freed master pointer holds the link to the next free one itself:
// a vector entry for every handle ever freed cost as much again as the master pointers, and
// after a large tree was disposed the vector (with its doubling) was a large share of a long
// computation's peak memory.
constexpr int32_t kMastersPerBlock = 200;
// The table is committed this many bytes at a time (a multiple of any page size in use).
constexpr size_t kTableStep = size_t{64} << 10;

// A linked free master pointer holds the next one's address with these bits flipped: the value
// is not a canonical address, so reading through a disposed handle faults as it does on the
// poison value.
constexpr uintptr_t kFreeMasterTag = 0xDEAD000000000000u;
// The most recent linked free master pointer, or null.
Obj** linkedMasters = nullptr;
Obj** NextLinkedMaster(Obj** h) {
  return reinterpret_cast<Obj**>(reinterpret_cast<uintptr_t>(*h) ^ kFreeMasterTag);
}

// Made on first use and never destroyed; a plain pointer rather than a function-local static,
// as every handle made and freed asks for it.
std::vector<Obj**>* spareMasters = nullptr;
std::vector<Obj**>& SpareMasterPointers() {
  if (!spareMasters) spareMasters = new std::vector<Obj**>;
  return *spareMasters;
}
// The next master pointer to carve and the end of the committed part of the table.
Obj** tableNext = nullptr;
Obj** tableCommitted = nullptr;
// Entries of the box-reference table committed (at least as many as master pointers).
size_t zoneRefsCommitted = 0;
int32_t aohcount = 0;
int32_t liveHandles = 0;
int32_t masterBlocks = 0;

#ifdef NDEBUG
bool debugMoves = false;
#else
bool debugMoves = true;
#endif
constexpr int32_t kDebugMovesUpTo = 256 * 1024;

constexpr uint8_t kPoisonByte = 0xDB;

[[gnu::noinline]] void RefillMasterPointers() {
  // When the heap is given back (a second program run in one process, or a test), the master
  // pointers go with the records they held.
  static const bool forgetOnReset = (oOnObjectsReset(ResetObjHandles), true);
  (void)forgetOnReset;
  if (!ObjMasterTable) {
    ObjZoneRefs = static_cast<uint32_t*>(mReserveTable(kMaxMasterPointers * sizeof(uint32_t)));
    ObjMasterTable = static_cast<Obj**>(mReserveTable(kMaxMasterPointers * sizeof(Obj*)));
    tableNext = tableCommitted = ObjMasterTable;
  }
  if (tableNext == ObjMasterTable) ++tableNext;  // entry 0 is the number of no handle
  if (tableCommitted - tableNext < kMastersPerBlock) {
    const size_t masters = static_cast<size_t>(tableCommitted - ObjMasterTable) + kTableStep / sizeof(Obj*);
    if (masters > kMaxMasterPointers) oError(kErrMemFull);
    // The box references first: if the master pointers then cannot grow, the references
    // committed ahead are used by the next growth.
    while (zoneRefsCommitted < masters) {
      mGrowTable(ObjZoneRefs + zoneRefsCommitted, kTableStep);
      zoneRefsCommitted += kTableStep / sizeof(uint32_t);
    }
    mGrowTable(tableCommitted, kTableStep);
    tableCommitted += kTableStep / sizeof(Obj*);
  }
  auto& spare = SpareMasterPointers();
  spare.reserve(spare.size() + kMastersPerBlock);
  Obj** block = tableNext;
  tableNext += kMastersPerBlock;
  ++masterBlocks;
  // Pushed backwards so that the block's first pointer is handed out first.
  for (int32_t k = kMastersPerBlock - 1; k >= 0; --k) {
    block[k] = nullptr;
    spare.push_back(&block[k]);
  }
}

// ---- Laid-out boxes ---------------------------------------------------------------------

// Boxes are carved from object-heap blocks of kZonesPerBlock, which never move, so a reference
// to a box survives any allocation; a handle's entry in ObjZoneRefs is 1 + the box's number.
// Freed boxes wait on a stack and are reused last freed first. Under AddressSanitizer a free box
// is poisoned, so reading a disposed node's box through a kept reference is reported.
constexpr uint32_t kZonesPerBlock = 1024;
std::vector<oZone*>* zoneBlocks = nullptr;
std::vector<uint32_t>* freeZoneRefs = nullptr;
uint32_t zonesCarved = 0;
int32_t liveZones = 0;

oZone& ZoneAt(uint32_t ref) {
  const uint32_t k = ref - 1;
  return (*zoneBlocks)[k / kZonesPerBlock][k % kZonesPerBlock];
}

uint32_t NewZoneRef() {
  uint32_t ref;
  if (freeZoneRefs && !freeZoneRefs->empty()) {
    ref = freeZoneRefs->back();
    freeZoneRefs->pop_back();
    ZONE_UNPOISON(&ZoneAt(ref), sizeof(oZone));
  } else {
    if (!zoneBlocks) {
      zoneBlocks = new std::vector<oZone*>;
      freeZoneRefs = new std::vector<uint32_t>;
    }
    if (zonesCarved == zoneBlocks->size() * kZonesPerBlock) {
      zoneBlocks->reserve(zoneBlocks->size() + 1);
      zoneBlocks->push_back(static_cast<oZone*>(
          oAllocObjBlock(static_cast<int32_t>(kZonesPerBlock * sizeof(oZone)))));
    }
    ref = ++zonesCarved;
  }
  ++liveZones;
  ZoneAt(ref) = oZone{};
  return ref;
}

// The box blocks live in the object heap, which is being given back: every node goes with it.
void ForgetObjZones() {
  if (zoneBlocks) zoneBlocks->clear();
  if (freeZoneRefs) freeZoneRefs->clear();
  zonesCarved = 0;
  liveZones = 0;
}

}  // namespace

void SetObjDebugMoves(bool on) { debugMoves = on; }
uint32_t* ObjZoneRefs = nullptr;

namespace {

// A handle's entry in the box-reference table. Every handle comes from the master-pointer
// table; one from elsewhere is refused as a link to it is.
uint32_t& ZoneRefOf(Obj** h) {
  const auto n = static_cast<uintptr_t>(h - ObjMasterTable);
  if (ObjMasterTable == nullptr || n - 1 >= static_cast<uintptr_t>(tableCommitted - ObjMasterTable) - 1)
    [[unlikely]] RefuseLinkTo(h);
  return ObjZoneRefs[n];
}

// The box of a freed handle goes back with it, so that a handle handed out again reads as never
// sized. Only a record marked as given a box has its entry read (a block that holds no record
// may look marked: its entry then reads as none).
void DropZoneOfFreed(Obj** h) {
  const auto n = static_cast<uintptr_t>(h - ObjMasterTable);
  if (ObjMasterTable == nullptr || n >= static_cast<uintptr_t>(tableCommitted - ObjMasterTable)) return;
  if (*h != nullptr && ((*h)->flags2 & kFlags2Boxed)) DropObjZone(h);
}

}  // namespace

oZone& ObjZone(Obj** h) {
  // A marked record copied into this handle brought the mark without a box.
  uint32_t& entry = ZoneRefOf(h);
  if (entry == 0) entry = NewZoneRef();
  (*h)->flags2 |= kFlags2Boxed;
  return ZoneAt(entry);
}

void DropObjZone(Obj** h) {
  if (((*h)->flags2 & kFlags2Boxed) == 0) return;
  (*h)->flags2 &= static_cast<uint8_t>(~kFlags2Boxed);
  uint32_t& entry = ZoneRefOf(h);
  const uint32_t ref = entry;
  if (ref == 0) return;
  entry = 0;
  freeZoneRefs->push_back(ref);
  ZONE_POISON(&ZoneAt(ref), sizeof(oZone));
  --liveZones;
}

void CopyObjZone(Obj** source, Obj** copy) {
  if (!HasObjZone(source)) {
    DropObjZone(copy);
    return;
  }
  const oZone layout = ZoneAt(ZoneRefOf(source));
  ObjZone(copy) = layout;
}

void SwapObjZones(Obj** a, Obj** b) {
  if ((((*a)->flags2 | (*b)->flags2) & kFlags2Boxed) == 0) return;
  std::swap(ZoneRefOf(a), ZoneRefOf(b));
}

int32_t ObjZoneCount() { return liveZones; }

bool ObjDebugMoves() { return debugMoves; }
int32_t ObjHandleAllocCount() { return aohcount; }
int32_t ObjLiveHandleCount() { return liveHandles; }

uint32_t TheoryEdits = 0;

void ResetObjHandles() {
  ForgetObjZones();
  ++TheoryEdits;
  ForgetAllOwners();
  SpareMasterPointers().clear();
  linkedMasters = nullptr;
  if (tableCommitted != ObjMasterTable)
    mReleaseTable(ObjMasterTable, static_cast<size_t>(tableCommitted - ObjMasterTable) * sizeof(Obj*));
  if (zoneRefsCommitted != 0) mReleaseTable(ObjZoneRefs, zoneRefsCommitted * sizeof(uint32_t));
  zoneRefsCommitted = 0;
  tableNext = tableCommitted = ObjMasterTable;
  liveHandles = 0;
}

Obj** ObjMasterTable = nullptr;

void RefuseLinkTo(Obj** h) {
  (void)h;
  _oAssertionFailure(__FILE__, __LINE__, "link to a handle outside the master-pointer table");
  oError(kErrMemFull);
}
int32_t ObjMasterBlockCount() { return masterBlocks; }

namespace {

// Logged as a programming error, then refused like any request the heap cannot meet, so that
// no caller goes on with a block it does not have.
[[noreturn, gnu::noinline]] void RefuseHandleSize() {
  _oAssertionFailure(__FILE__, __LINE__, "AllocObjHandle");
  oError(kErrMemFull);
}

}  // namespace

namespace {

template <bool packed>
Obj** AllocHandle(int32_t size) {
  if (size < 0 || size >= kMaxObjBlock) RefuseHandleSize();
  // Master pointer first: if the heap then raises for the block, nothing is lost.
  Obj** h = linkedMasters;
  if (h == nullptr && (!spareMasters || spareMasters->empty())) RefillMasterPointers();
  void* block = packed ? oAllocPackedObjBlock(size) : oAllocObjBlock(size);
  if (h != nullptr) {
    linkedMasters = NextLinkedMaster(h);
  } else {
    h = spareMasters->back();
    spareMasters->pop_back();
  }
  *h = static_cast<Obj*>(block);
  ++aohcount;
  ++liveHandles;
  return h;
}

}  // namespace

Obj** AllocObjHandle(int32_t size) { return AllocHandle<false>(size); }
Obj** AllocPackedObjHandle(int32_t size) { return AllocHandle<true>(size); }
Obj** AllocCopyHandle(int32_t blockSize) {
  return blockSize % 8 != 0 ? AllocHandle<true>(blockSize) : AllocHandle<false>(blockSize);
}

void _DisposeObjHandle(Obj** h) {
  if (h == nullptr) return;
  void* block = *h;
  if (block) NoteTheoryEdit(static_cast<Obj*>(block)->type);
  ForgetOwner(h);
  DropZoneOfFreed(h);
  if (debugMoves && block) memset(block, kPoisonByte, oGetObjBlockSize(block));
  oDisposeObjBlock(block);
  --liveHandles;
  // A freed master pointer holds the poison value or a tagged link until it is reused, so
  // reading through a disposed handle faults at once.
  if (debugMoves) {
    *h = reinterpret_cast<Obj*>(kPoisonMaster);
    SpareMasterPointers().push_back(h);
  } else {
    *h = reinterpret_cast<Obj*>(reinterpret_cast<uintptr_t>(linkedMasters) ^ kFreeMasterTag);
    linkedMasters = h;
  }
}

int32_t _GetObjHandleSize(Obj** h) { return oGetObjBlockSize(*h); }

int32_t _ResizeObjHandle(Obj** h, int32_t size, int32_t slack) {
  if (size < 0 || size >= kMaxObjBlock || slack < 0 || slack >= kMaxObjBlock - size) {
    _oAssertionFailure(__FILE__, __LINE__, "ResizeObjHandle");
    oError(kErrMemFull);
  }
  int32_t have = oGetObjBlockSize(*h);
  // Debug moves make every resize copy the record, which makes a record grown one slot at a time
  // (a sum of a million terms read from a file) quadratic; one that large moves only when it
  // outgrows its block, as in the release build.
  if (size <= have && (!debugMoves || have > kDebugMovesUpTo)) return have;
  int32_t want = size <= have ? have : size + slack;
  void* block = oAllocObjBlock(want);
  memcpy(block, *h, static_cast<size_t>(have < want ? have : want));
  void* old = *h;
  if (debugMoves) memset(old, kPoisonByte, static_cast<size_t>(have));
  oDisposeObjBlock(old);
  *h = static_cast<Obj*>(block);
  return oGetObjBlockSize(block);
}

void _ObjHandleCopy(Obj*** h) {
  Obj** src = *h;
  if (src == nullptr) return;
  int32_t size = _GetObjHandleSize(src);
  Obj** copy = AllocCopyHandle(size);
  memcpy(*copy, *src, static_cast<size_t>(size));
  NoteTheoryEdit((*copy)->type);
  *h = copy;
}

Obj** NewObj(uint8_t kind, int32_t extra) {
  if (extra < 0) extra = 0;
  // Expression records hold 32-bit fields and read their kind data by copying it.
  Obj** h = KindMap(kind) & kMapExpr ? AllocPackedObjHandle(kObjHeaderSize + extra)
                                     : AllocObjHandle(kObjHeaderSize + extra);
  memset(*h, 0, static_cast<size_t>(oGetObjBlockSize(*h)));
  (*h)->type = kind;
  NoteTheoryEdit(kind);
  (*h)->index = -1;
  return h;
}

int32_t NNewSubObjs(uint8_t kind) {
  uint8_t map = KindMap(kind);
  if (kind == oKind::RangeProduct) return 4;
  if (map & kMapUnary) return 1;
  if (map & kMapBinary) return 2;
  if (map & kMapTernary) return 3;
  if (map & kMapNary) return 2;
  _oAssertionFailure(__FILE__, __LINE__, "NNEwSubObjs");
  return -1;
}

int32_t DerivVariant(Obj** p) { return SlotWord(p, kDerivVariantSlot); }
void SetDerivVariant(Obj** p, int32_t variant) { SetSlotWord(p, kDerivVariantSlot, variant); }
int32_t LimitDirection(Obj** l) { return SlotWord(l, kLimitDirectionSlot); }
void SetLimitDirection(Obj** l, int32_t dir) { SetSlotWord(l, kLimitDirectionSlot, dir); }
