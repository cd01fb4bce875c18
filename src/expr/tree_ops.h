// Tree operations: the only way trees are edited. Storing, detaching, inserting and deleting
// children keep each child's parent and index right; copying and disposal go through the
// kind tables DupMsg and DispMsg; traversal; smoothing of degenerate nodes; walks up to the
// statement, theory and notebook of a node.
//
// Slot numbers i count from the first slot, payload words included; child operations are
// only for slots at or after FirstSubObj (checked in debug builds).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expr/obj.h"

// The current theory (set by the knowledge layer) and the active notebook's main theory (set
// by the notebook layer). Tests reset them.
extern Obj** TheTheory;
extern Obj** MainTheory;

// Detaches and disposes the child in slot i, stores child (may be null) with parent and index.
// A slot outside the record is logged and child is disposed (it was handed over).
void SetObj(Obj** obj, int32_t i, Obj** child);
inline void SetObj0(Obj** obj, Obj** child) { SetObj(obj, 0, child); }
inline void SetObj1(Obj** obj, Obj** child) { SetObj(obj, 1, child); }
inline void SetObj2(Obj** obj, Obj** child) { SetObj(obj, 2, child); }
inline void SetObj3(Obj** obj, Obj** child) { SetObj(obj, 3, child); }
inline void SetObj4(Obj** obj, Obj** child) { SetObj(obj, 4, child); }
// Detaches the child in slot i and hands it over (may be null).
Obj** TakeObj(Obj** obj, int32_t i);
inline Obj** TakeObj0(Obj** obj) { return TakeObj(obj, 0); }
inline Obj** TakeObj1(Obj** obj) { return TakeObj(obj, 1); }
inline Obj** TakeObj2(Obj** obj) { return TakeObj(obj, 2); }
inline Obj** TakeObj3(Obj** obj) { return TakeObj(obj, 3); }
inline Obj** TakeObj4(Obj** obj) { return TakeObj(obj, 4); }
// Detaches obj from its parent's slot and returns it.
Obj** TakeMe(Obj** obj);
// Puts other in obj's slot of its parent; returns obj, detached, now owned by the caller.
Obj** RepMe(Obj** obj, Obj** other);
// Puts other in obj's slot of its parent; obj is disposed.
void SetMe(Obj** obj, Obj** other);
// Inserts child (may be null) before slot i; later slots move up one. Grows with slack:
// count/2 slots for 'M', count/4 for 'T', count/8 otherwise.
void InsertObj(Obj** obj, int32_t i, Obj** child);
// Disposes the children in [from, to) (clamped to 0..count) and closes the gap.
void DeleteObj(Obj** obj, int32_t from, int32_t to);
// Disposes nodes already detached from their trees; when one disposal raises, the others are
// still freed (quietly) before the error goes on.
void DisposeDetached(const std::vector<Obj**>& nodes);
void DisposeDetached(Obj** const* nodes, size_t count);
// Clears what a new record has clear (level, flags, cached zone), for a node that a handler
// keeps where it would otherwise build the same node anew: the result is the same tree
// without a free and an allocation.
void ClearAsNew(Obj** h);
// Copies of the children in [from, to): null, a copy of the one child, or a new node of obj's
// kind holding copies.
Obj** ExtrObj(Obj** obj, int32_t from, int32_t to);

// Deep copy with no parent and the size-valid and drawn flags clear; the copy's index keeps
// the source's value until stored. Lets the event loop breathe (may raise 13091; the partial
// copy is then freed and the source is unchanged); raises 13176 when the tree is deeper than the
// stack allows.
Obj** DupObj(Obj** obj);
// DupObj without breathing or raising: null when the tree is too deep for the stack left.
Obj** DupObjQuiet(Obj** obj);
// Frees obj and all it owns, however deep; null does nothing; does not clear the parent's slot.
// Breathes after nodes with two or more children. An error met on the way (13091 from the
// breath function, 13134 from an unset hook) is raised once everything is freed.
void DisposeObj(Obj** obj);
// DisposeObj that never breathes and never raises (destructors, cleanup of partial work).
void DisposeObjQuiet(Obj** obj) noexcept;
// Owns a tree for the life of a scope; its destructor disposes without breathing. release()
// hands the tree back.
struct ObjDisposer {
  void operator()(Obj** h) const noexcept { DisposeObjQuiet(h); }
};
using ObjHolder = std::unique_ptr<Obj*, ObjDisposer>;
// The sum of the terms, each taken from its holder: zero for none, the term itself for one.
Obj** SumOfTerms(std::vector<ObjHolder>& terms);

// True while a quiet copy or disposal runs (handlers must then neither breathe nor raise).
bool ObjQuietMode();

// The byte-copy step of every copy handler: a new handle holding the source block, parent null.
Obj** duXCopy(Obj** source);

// Depth-first: pre(node), the children from FirstSubObj on, post(node). Payload words are never
// visited.
using TravProc = void (*)(Obj** node, void* data);
void TravObj(Obj** obj, TravProc pre, TravProc post, void* data = nullptr);

// Removes degenerate nodes (empty and one-term sums and products, double negations,
// parentheses); consumes obj.
Obj** SmoothObj(Obj** obj);
// SmoothObj that also simplifies sums once and rebuilds square roots of smoothed children.
Obj** SmoothObj2(Obj** obj);

// Nearest statement ('A'..'Z') at or above obj; null when none or obj null. Remembered from
// earlier walks where the links between are unchanged (NoteUnlinked, expr/obj.h), so that
// asking for node after node down a deep tree costs about the same at any depth.
Obj** GetObjProp(Obj** obj);
// The same answer found by walking up every time: what GetObjProp must always agree with.
Obj** WalkToObjProp(Obj** obj);
// Parent of the nearest statement at or above obj; with no statement, TheTheory, else
// MainTheory.
Obj** GetObjTheory(Obj** obj);
// The Notebook* of the 'M' at the root of obj's tree; null otherwise.
Notebook* GetObjNotebook(Obj** obj);
// Slot of the first statement of a theory: 'M' 2, 'T' 1, 'G' 87, 'Z' 116; other kinds log
// "FirstProp" and give 0.
int32_t FirstProp(Obj** theory);
