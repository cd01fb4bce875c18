// Sizing after an edit, from the edited node up: each node on the way up is laid out again in
// the place and size level it had, and the walk stops at the first one whose box comes out as
// it was, since nothing above it can change then.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;
struct DrawContext;

// One node of the way from an edited node up to the root of its tree, as it was before the edit.
struct PathNode {
  Obj** node;
  oZone zone;     // its box then, placed in its parent
  bool wasSized;  // it was sized then: its box and its children's places were current
};

// Sizes path[1], path[2], ... (path[0] is the edited node, path[k + 1] the parent of path[k])
// while they are expressions of a statement that were sized before the edit, and leaves each
// where it lay in its parent. A node that keeps its box ends the walk (unless its parent reads
// more of it than its box, ReadsBelowChild): it and every node up to the statement are sized as
// they were. A row (a sum, a relation, a parenthesis, a power...) whose child only changed its
// width is not laid out again: its later children move over and it widens by as much. Nodes from
// the statement up are left to the caller's sizing, which finds the nodes below sized (and
// sizes again any whose size level turns out to differ).
void SizeUpFromEdit(DrawContext& dc, const PathNode* path, int32_t n);

// How many nodes were laid out by their kind's handler since start (SizeObj counts them): the
// sizing work, which a node reused from its cached box or moved over in a row does not add to.
uint64_t LayoutsRun();
void NoteLayoutRun();
