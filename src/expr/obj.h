// The Obj record and its handles.
//
// Every expression, statement and theory is an Obj record in an object-heap block, reached
// through a handle (Obj**: the address of a master pointer holding the record's current
// address). Records move when they grow; handles never change, so code keeps Obj** across
// calls that allocate and never keeps Obj* or references into a record across them.
//
// Layout: the header below, then `count` slots, then (for some kinds) kind data at an 8-aligned
// offset. The first FirstSubObj(kind) slots are payload words, pointer-sized (handles or values
// owned by the node); every later slot is a child slot of 4 bytes, holding the number of the
// child's master pointer (0 for null), or a 32-bit word where a kind keeps one among its slots.
// Most records are small operators, so 4-byte child slots keep a tree close to half the size
// pointer-sized ones gave it. Everything in a record is trivially copyable: records are copied
// bytewise, and the kind's copy handler un-shares what the copy must own.
//
// Ownership: a node owns its children and the resources in its payload words and kind data; a
// 'v' reference does not own its declaration; Set operations dispose what they overwrite, Take
// operations hand over; DisposeObj does not unlink; constructors consume their arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/geometry.h"
#include "expr/kinds.h"
#include "expr/statement_records.h"

// flags bits.
enum : uint8_t {
  kFlagCollapsed = 1 << 0,
  kFlagFresh = 1 << 1,   // fresh result of a simplification pass
  kFlagLocked = 1 << 2,
  kFlagHidden = 1 << 3,
  kFlagSizeValid = 1 << 4,
  kFlagDrawn = 1 << 5,
};
// flags2: bits 0-1 parenthesis style, bits 2-3 the size level of the cached zone, bit 4 a
// statement kept as text and its placeholders (expr/kept_text.h), bit 5 a node that was given a
// laid-out box (ObjZone; set and cleared there alone).
enum : uint8_t { kFlags2ParenMask = 0x03, kFlags2SizeLevelMask = 0x0C, kFlags2Kept = 0x10, kFlags2Boxed = 0x20 };

struct Obj;

// Every master pointer lies in one table reserved at the first allocation (address space only;
// it is committed as it fills), so a handle is also a 32-bit number: its place in the table. The
// table's first entry is never handed out, so number 0 stands for no handle.
inline constexpr uint32_t kMaxMasterPointers = uint32_t{1} << 29;
extern Obj** ObjMasterTable;
// Logs a handle from outside the table being stored in a link and raises -108: a link cannot
// name it, and storing a wrong one would graft the node onto another tree.
[[noreturn]] void RefuseLinkTo(Obj** h);
// The number of a handle (0 for null); one from outside the table is refused (RefuseLinkTo).
inline uint32_t ObjHandleNumber(Obj** h) {
  if (h == nullptr) return 0;
  auto offset = static_cast<uintptr_t>(reinterpret_cast<char*>(h) - reinterpret_cast<char*>(ObjMasterTable));
  if (offset - sizeof(Obj*) >= (uintptr_t{kMaxMasterPointers} - 1) * sizeof(Obj*) || offset % sizeof(Obj*) != 0)
    [[unlikely]] RefuseLinkTo(h);
  return static_cast<uint32_t>(offset / sizeof(Obj*));
}
inline Obj** ObjHandleOfNumber(uint32_t n) { return n ? ObjMasterTable + n : nullptr; }

// A parent link in 4 bytes: the number of the parent's master pointer. It reads as and is
// assigned from an Obj**, so code uses it as a handle.
class ObjLink {
 public:
  ObjLink() = default;
  // Lets `cond ? (*h)->parent : nullptr` read as a handle.
  constexpr ObjLink(std::nullptr_t) : n_(0) {}  // NOLINT(google-explicit-constructor)
  ObjLink& operator=(Obj** h) {
    n_ = ObjHandleNumber(h);
    return *this;
  }
  ObjLink& operator=(std::nullptr_t) {
    n_ = 0;
    return *this;
  }
  operator Obj**() const { return ObjHandleOfNumber(n_); }  // NOLINT(google-explicit-constructor)
  Obj*& operator*() const { return *static_cast<Obj**>(*this); }

 private:
  uint32_t n_;
};

// The header is 16 bytes: a record of a leaf or a small operator is mostly header, and a long
// notebook holds millions of them. The laid-out box is kept by handle, not in the record
// (ObjZone below).
struct Obj {
  uint8_t type;    // kind code ' '..'~'
  uint8_t level;   // outline level of a statement row; 255: continues the previous row
  uint8_t flags;   // kFlag* bits
  uint8_t flags2;  // parenthesis style, size level of the cached zone
  int32_t count;   // slots after the header
  int32_t index;   // slot number in the parent; -1 for a new node
  ObjLink parent;  // node whose slot holds this one; null for a root or a detached node
};
static_assert(std::is_trivially_copyable_v<Obj>);
static_assert(sizeof(Obj) == 16, "slots and kind data start 8-aligned, after a header of two words");

inline constexpr int32_t kObjHeaderSize = static_cast<int32_t>(sizeof(Obj));

// ---- Laid-out boxes -----------------------------------------------------------------------
// The node's laid-out box, relative to its parent, as the typesetter last sized it. Boxes are
// kept in a table beside the heap, and the reference to a node's box in a table of 4-byte
// words beside the master pointers, one for each (ObjZoneRefs, at the handle's number), so
// trees that are never drawn (the engine's work, statements not yet sized) carry no box and no
// reference in their records. A record given a box is marked (kFlags2Boxed), and only a marked
// record's entry is ever read: the pages of references of handles never sized stay untouched
// (on some systems a page read first costs memory as one written does). A node gets its box,
// all zero, the first time it is asked for; the reference returned stays valid (and the box at
// the same address) until the node is disposed or its box dropped, whatever is allocated
// meanwhile. The box belongs to the handle: code that exchanges the records of two handles
// exchanges their boxes too (SwapObjZones), and a byte copy of a marked record into another
// handle reads as having none. Drawing code reaches boxes only through here.
extern uint32_t* ObjZoneRefs;
oZone& ObjZone(Obj** h);
inline bool HasObjZone(Obj** h) {
  return ((*h)->flags2 & kFlags2Boxed) != 0 && ObjZoneRefs[h - ObjMasterTable] != 0;
}
// Gives the node's box back to the table; the node reads as never sized.
void DropObjZone(Obj** h);
// After a byte copy of source's record into copy: copy gets a box of its own holding the same
// layout, or none when source has none.
void CopyObjZone(Obj** source, Obj** copy);
// Two handles that exchanged their records exchange their boxes.
void SwapObjZones(Obj** a, Obj** b);
// Boxes held by nodes now (statistics; tests check that disposal gives them back).
int32_t ObjZoneCount();
// Bytes of a payload word and of a child slot.
inline constexpr int32_t kPayloadWordSize = static_cast<int32_t>(sizeof(uintptr_t));
inline constexpr int32_t kChildSlotSize = 4;
// Sizes of handle blocks stay below this.
inline constexpr int32_t kMaxObjBlock = 1 << 28;

// ---- Handles ---------------------------------------------------------------------------

// Handle to a new block of size bytes (contents undefined). size must be below 2^28: a larger
// one is logged ("AllocObjHandle") and raises -108, as a full heap does.
Obj** AllocObjHandle(int32_t size);
// Handle to a new block for contents that need only 4-byte alignment (oAllocPackedObjBlock):
// NewObj makes expression records so.
Obj** AllocPackedObjHandle(int32_t size);
// Handle to a new block for a byte copy of a block of blockSize bytes: packed when that one was
// (only a packed block has a size that is not a multiple of 8).
Obj** AllocCopyHandle(int32_t blockSize);
// Frees the block and puts the master pointer back on the free list (last freed, first reused).
void _DisposeObjHandle(Obj** h);
// Grows the block to at least size bytes, with slack extra bytes when it must move. Returns
// the block size. Blocks never shrink. size + slack of 2^28 or more is logged
// ("ResizeObjHandle") and raises -108; the block stays as it was.
int32_t _ResizeObjHandle(Obj** h, int32_t size, int32_t slack);
int32_t _GetObjHandleSize(Obj** h);
// Stores in *h a new handle holding a byte copy of the block of *h (the block passed in stays).
void _ObjHandleCopy(Obj*** h);
// Handles made since start (statistics).
int32_t ObjHandleAllocCount();
// Handles allocated and not yet disposed.
int32_t ObjLiveHandleCount();
// Master-pointer blocks carved from the table so far (each holds 200 master pointers).
int32_t ObjMasterBlockCount();
// Forgets every master pointer and handle and gives the table's pages back (the records they
// held are gone). Resetting the object heap calls it once any master pointer was made.
void ResetObjHandles();

// The debug switch: while on, _ResizeObjHandle moves the record on every call and poisons the
// old block, and a freed master pointer holds kPoisonMaster until reused, so a stale Obj* or a
// disposed handle fails fast under the sanitizers. On by default in debug builds.
void SetObjDebugMoves(bool on);
bool ObjDebugMoves();
inline constexpr uintptr_t kPoisonMaster = 0xDEADBEEFDEAD0001u;

// ---- The statement above a node -----------------------------------------------------------
// GetObjProp (expr/tree_ops.h) remembers the statement it found for a node, so that work done
// node by node down a deep tree (typing or pasting nested text) does not walk up the whole
// tree each time. What it remembers follows the parent links and nothing else, so it stays
// right as long as every link that is cut or moved is reported before it changes:
// Reports that node's parent link is about to be cut or to point elsewhere. A node with slots
// may have descendants whose statement changes with it: everything remembered is dropped; a
// node without slots forgets only its own.
void NoteUnlinked(Obj** node);
// Forgets what was remembered for h (its handle is freed and may be reused).
void ForgetOwner(Obj** h);
// Drops everything remembered: records exchanged between handles, handles reset.
void ForgetAllOwners();
// One node at a time is watched: LinksUnchanged(node) holds while node is the one watched and
// no link from it up to the root of its tree was cut or moved since WatchLinks(node).
void WatchLinks(Obj** node);
bool LinksUnchanged(Obj** node);

// ---- Records ---------------------------------------------------------------------------

// New record of header plus extra bytes, all zero: type set, index -1, parent null, count 0.
// The caller sets count and the slots it declares. Records of expression kinds are packed
// (AllocPackedObjHandle): their kind data is read and written by copying, never through a
// pointer to a type aligned to 8.
Obj** NewObj(uint8_t kind, int32_t extra);

// Payload words of a record (valid until the next allocation): the first FirstSubObj slots.
inline uintptr_t* PayloadWords(Obj* o) { return reinterpret_cast<uintptr_t*>(o + 1); }
// Pointers in payload words (i below FirstSubObj).
inline void* SlotPtr(Obj** h, int32_t i) { return reinterpret_cast<void*>(PayloadWords(*h)[i]); }
inline void SetSlotPtr(Obj** h, int32_t i, const void* p) {
  PayloadWords(*h)[i] = reinterpret_cast<uintptr_t>(p);
}

// Counts stores into the slots of theories ('M' 'T' 'G' 'Z'): what a theory holds can have
// changed only when it moved. Name lookups keep each theory's list of declarations while it
// stays the same.
// Theory records made, copied or freed count too, since handles are reused.
extern uint32_t TheoryEdits;
inline void NoteTheoryEdit(uint8_t kind) {
  if (kind == oKind::MainTheory || kind == oKind::CaseTheory || kind == oKind::Graph2D ||
      kind == oKind::Graph3D)
    ++TheoryEdits;
}

// Number of payload words before the first child: plots 1 (drawing cache), 'T' 1 (knowledge),
// 'M' 2 (knowledge, Notebook*), 'G' 82, 'Z' 110, every other kind 0.
namespace obj_detail {
constexpr uint8_t PayloadWordCount(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::SurfacePlot: case oKind::FieldPlot: case oKind::CurvePlot: case oKind::ContourPlot:
    case oKind::GridPlot: case oKind::ScatterPlot: case oKind::Axis: case oKind::Tag:
    case oKind::CaseTheory:
      return 1;
    case oKind::MainTheory:
      return 2;
    case oKind::Graph2D:
      return 82;
    case oKind::Graph3D:
      return 110;
    default:
      return 0;
  }
}
// Indexed by any kind byte: every slot access reads it, so a table rather than the switch.
inline constexpr std::array<uint8_t, 256> kPayloadWords = [] {
  std::array<uint8_t, 256> t{};
  for (int k = 0; k < 256; ++k) t[static_cast<size_t>(k)] = PayloadWordCount(static_cast<uint8_t>(k));
  return t;
}();
// The alignment of kind data: 4 in expression records, which read theirs by copying it (and are
// packed, NewObj), 8 in the others, which lay structures with pointers over it.
inline constexpr std::array<uint8_t, 256> kKindDataAlign = [] {
  std::array<uint8_t, 256> t{};
  for (int k = 0; k < 256; ++k) t[static_cast<size_t>(k)] = KindMap(static_cast<uint8_t>(k)) & kMapExpr ? 4 : 8;
  return t;
}();
}  // namespace obj_detail
inline int32_t FirstSubObjType(uint8_t kind) { return obj_detail::kPayloadWords[kind]; }
inline int32_t FirstSubObj(Obj** h) { return FirstSubObjType((*h)->type); }

// Byte offset of slot i: payload words first, then the 4-byte child slots. For a child slot
// (i >= f) the offset 16 + 8f + 4(i - f) is 16 + 4(i + f).
inline int32_t SlotOffset(const Obj* o, int32_t i) {
  const int32_t f = FirstSubObjType(o->type);
  return i < f ? kObjHeaderSize + i * kPayloadWordSize : kObjHeaderSize + (i + f) * kChildSlotSize;
}
// Child handle in slot i of a record (i counts from the first slot, payload words included; a
// payload word reads as the handle it holds).
inline Obj** ChildOf(const Obj* o, int32_t i) {
  const int32_t f = FirstSubObjType(o->type);
  if (i < f) [[unlikely]]
    return reinterpret_cast<Obj**>(reinterpret_cast<const uintptr_t*>(o + 1)[i]);
  uint32_t n;
  memcpy(&n, reinterpret_cast<const char*>(o) + kObjHeaderSize + (i + f) * kChildSlotSize, sizeof n);
  return ObjHandleOfNumber(n);
}
// Child handle in slot i.
inline Obj** SubObj(Obj** h, int32_t i) { return ChildOf(*h, i); }
// Raw store into a slot; parent and index of the child are the caller's business. Tree edits
// use SetObj and friends instead. A handle from outside the master-pointer table is refused.
inline void PutSlotObj(Obj** h, int32_t i, Obj** child) {
  NoteTheoryEdit((*h)->type);
  if (i < FirstSubObj(h)) [[unlikely]] {
    PayloadWords(*h)[i] = reinterpret_cast<uintptr_t>(child);
    return;
  }
  const uint32_t n = ObjHandleNumber(child);
  memcpy(reinterpret_cast<char*>(*h) + SlotOffset(*h, i), &n, sizeof n);
}
// 32-bit values in slots: the low half of a payload word, or a whole child slot.
inline int32_t SlotWord(Obj** h, int32_t i) {
  int32_t w;
  memcpy(&w, reinterpret_cast<const char*>(*h) + SlotOffset(*h, i), sizeof w);
  return w;
}
inline void SetSlotWord(Obj** h, int32_t i, int32_t w) {
  if (i < FirstSubObj(h)) {
    PayloadWords(*h)[i] = static_cast<uintptr_t>(static_cast<uint32_t>(w));
    return;
  }
  memcpy(reinterpret_cast<char*>(*h) + SlotOffset(*h, i), &w, sizeof w);
}
// Child slots a new operator node of kind gets: 'x' 4, unary 1, binary 2, ternary 3, n-ary 2;
// other kinds log "NNEwSubObjs" and give -1.
int32_t NNewSubObjs(uint8_t kind);

// Byte offset of the kind data that follows count slots of a record of kind: after them,
// rounded up to the kind data's alignment.
inline int32_t KindDataOffset(uint8_t kind, int32_t count) {
  const int32_t f = FirstSubObjType(kind);
  const int32_t end = count <= f ? kObjHeaderSize + count * kPayloadWordSize
                                 : kObjHeaderSize + (count + f) * kChildSlotSize;
  const int32_t align = obj_detail::kKindDataAlign[kind];
  return (end + align - 1) & -align;
}
// Bytes to ask NewObj for beyond the header: count slots of kind, then data bytes of kind data.
inline int32_t RecordExtra(uint8_t kind, int32_t count, int32_t data) {
  return KindDataOffset(kind, count) - kObjHeaderSize + data;
}
// Address of the kind data after the slots of a record (valid until the next allocation).
inline uint8_t* KindData(Obj* o) { return reinterpret_cast<uint8_t*>(o) + KindDataOffset(o->type, o->count); }

// ---- Named accessors of kind data and payload words --------------------------------------

inline constexpr int32_t kLeafTextSize = 32;  // ''' and 'n': at most 31 characters and a NUL

// 'i': the magnitude of an integer leaf.
inline int32_t IntValue(Obj** h) {
  int32_t v;
  memcpy(&v, KindData(*h), sizeof v);
  return v;
}
inline void SetIntValue(Obj** h, int32_t v) { memcpy(KindData(*h), &v, sizeof v); }
// 'r': the magnitude of a real leaf.
inline double RealValue(Obj** h) {
  double v;
  memcpy(&v, KindData(*h), sizeof v);
  return v;
}
inline void SetRealValue(Obj** h, double v) { memcpy(KindData(*h), &v, sizeof v); }
// ''' and 'n': the NUL-terminated text (Mac Roman), at most kLeafTextSize - 1 characters, in
// only the room it needs: read it up to its NUL, and change it through expr/leaf_text.h.
inline const char* LeafText(Obj** h) { return reinterpret_cast<const char*>(KindData(*h)); }
// Wildcard: its letter.
inline uint8_t WildLetter(Obj** h) { return KindData(*h)[0]; }
// 'v': the declaration referred to (not owned), kept by its handle's number (4 bytes, so a
// reference takes the room of the shortest name).
inline Obj** VarRefDecl(Obj** h) {
  uint32_t n;
  memcpy(&n, KindData(*h), sizeof n);
  return ObjHandleOfNumber(n);
}
inline void SetVarRefDecl(Obj** h, Obj** decl) {
  const uint32_t n = ObjHandleNumber(decl);
  memcpy(KindData(*h), &n, sizeof n);
}
// 'm': rows << 16 | cols after the element slots.
inline int32_t MatrixDimsWord(Obj** h) { return IntValue(h); }
inline void SetMatrixDimsWord(Obj** h, int32_t w) { SetIntValue(h, w); }

// 'V' declaration kind data (after its one slot, the name).
struct VarDefData {
  int32_t knowledgeIndex;  // index in the theory's knowledge array; -1 predefined; -9999 new
  uint16_t nameSizes[12];  // bottom, right, ascent of the name at size levels 0, 1, 2, 2
  popm classPopup;         // menu 196; value = class 1..5
  popm behaviorPopup;      // menu 229; value = predefined id (0 normal)
  LineStart lines[3];      // the declaration's sentence as last laid out
  uint8_t sizesValid;
};
static_assert(std::is_trivially_copyable_v<VarDefData>);
// 'I' independent-variable statement kind data (after its one slot).
struct IndepData {
  popm popup;  // menu 198, item code 0xC601 or 0xC602
  LineStart lines[2];
};
// 'H' rule kind data (after its two slots, pattern and replacement).
struct RuleData {
  popm popup;  // menu 199; value = rule kind 1 simplification, 2 expansion, 3 transform
  LineStart lines[2];
};
// 'A' and 'C' equation statements: kind data after the expression slot. The dependency list
// (DependencyList) is kept by its handle's number, so the record of every assumption is 8
// bytes shorter.
struct ManipStep;  // a recorded derivation step (the conclusions layer owns the list)
struct EquationData {
  ObjLink contingencies;  // conclusions only; null in an assumption
  uint16_t error;         // code of the last failed re-derivation; 0 none
  uint8_t flags;          // kEquation* bits
  ManipStep* steps;       // first recorded step of a conclusion, or null
};
static_assert(std::is_trivially_copyable_v<EquationData>);
static_assert(sizeof(EquationData) == 16);
enum : uint8_t {
  kEquationDefinition = 1 << 0,  // marked as a definition
  kEquationOutOfDate = 1 << 1,   // waiting to be re-derived
  kEquationWasAssumption = 1 << 2,
};
template <class T>
inline T* KindRecord(Obj** h) {
  static_assert(std::is_trivially_copyable_v<T>);
  return reinterpret_cast<T*>(KindData(*h));
}

// Derivative operator 'p': one counted slot (variable; variant 'd' 100, 'p' or 0) or two
// (variable, function; variants 'u' 117, 'v' 118); its variant word always sits in slot
// position 2 (room for it is always allocated). Limit 'l': three counted slots and its
// direction word ('+', '-', 0, ' ') in slot position 3.
inline constexpr int32_t kDerivVariantSlot = 2;
inline constexpr int32_t kLimitDirectionSlot = 3;
int32_t DerivVariant(Obj** p);
void SetDerivVariant(Obj** p, int32_t variant);
int32_t LimitDirection(Obj** l);
void SetLimitDirection(Obj** l, int32_t dir);

// Theories and graphs: payload word 0 is the knowledge-array handle (null until compiled).
inline void* KnowledgeHandle(Obj** theory) { return SlotPtr(theory, 0); }
inline void SetKnowledgeHandle(Obj** theory, void* k) { SetSlotPtr(theory, 0, k); }
// 'M': payload word 1 is the owning notebook (opaque here).
class Notebook;
inline Notebook* TheoryNotebook(Obj** m) { return static_cast<Notebook*>(SlotPtr(m, 1)); }
inline void SetTheoryNotebook(Obj** m, Notebook* nb) { SetSlotPtr(m, 1, nb); }
// Graphs: payload word 1 is the contingency list owned by the graph (the statements its picture
// depends on); the first byte of word 8 is the graph's flag byte (bit 2: image it at its next
// drawing, set on a copy).
inline constexpr int32_t kGraphContingsWord = 1;
inline constexpr int32_t kGraphFlagWord = 8;
inline Obj** GraphContings(Obj** g) { return static_cast<Obj**>(SlotPtr(g, kGraphContingsWord)); }
inline void SetGraphContings(Obj** g, Obj** list) { SetSlotPtr(g, kGraphContingsWord, list); }
inline uint8_t GraphFlagByte(Obj** g) {
  return reinterpret_cast<uint8_t*>(&PayloadWords(*g)[kGraphFlagWord])[0];
}
inline void SetGraphFlagByte(Obj** g, uint8_t b) {
  reinterpret_cast<uint8_t*>(&PayloadWords(*g)[kGraphFlagWord])[0] = b;
}
// Plots: payload word 0 is the drawing-cache handle owned by the plot.
inline Obj** PlotCacheHandle(Obj** p) { return static_cast<Obj**>(SlotPtr(p, 0)); }
inline void SetPlotCacheHandle(Obj** p, Obj** c) { SetSlotPtr(p, 0, c); }
// 'A' 'C': the dependency-list handle (owned).
inline Obj** DependencyList(Obj** stmt) { return KindRecord<EquationData>(stmt)->contingencies; }
inline void SetDependencyList(Obj** stmt, Obj** d) { KindRecord<EquationData>(stmt)->contingencies = d; }
// 'P': the embedded picture record.
struct mUFO;
inline mUFO* PictureRecord(Obj** p) {
  mUFO* u;
  memcpy(&u, KindData(*p), sizeof u);
  return u;
}
inline void SetPictureRecord(Obj** p, mUFO* u) { memcpy(KindData(*p), &u, sizeof u); }
// 'Q': the comment record.
inline void* CommentRecord(Obj** q) {
  void* c;
  memcpy(&c, KindData(*q), sizeof c);
  return c;
}
inline void SetCommentRecord(Obj** q, void* c) { memcpy(KindData(*q), &c, sizeof c); }
