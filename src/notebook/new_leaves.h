// New leaves, operators and templates: what a typed code builds where the selection stands,
// and where a typed operator attaches by precedence.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;

// Split into components (0x8008) on a part that does not hold two parts.
inline constexpr int16_t kErrNotAPair = 13330;

int32_t SelWhence(Sel* pair);
int32_t StringLikeLength(Obj** leaf);
void AttachLeaf(Obj** node, Sel* pair, Obj** toSelect, uint32_t where);
void DoNewOp(Sel* pair, int32_t code);
void DoPrecedentOp(Sel* pair, Obj** operand, int32_t side, Obj** toSelect, uint32_t where);
void InsertOp(Obj** node, int32_t slot, Obj** operand, int32_t side, Obj** toSelect, uint32_t where);
// Wraps the node's slot in a new node of the last typed operator, with operand beside it (a
// null operand: a placeholder, made only when the new node has a slot for it).
void EncloseInOp(Obj** node, int32_t slot, Obj** operand, int32_t side);
bool ReformMult(Obj** placeholder, uint8_t kind, uint8_t takeAll);
void DoColon(Obj** obj);
// What Select All Within selects around obj: the relation (=, <, >, <=, >=) holding it, else its
// statement; and whether the pair is that already.
Obj** RelationAround(Obj** obj);
bool SelectAllWithinStays(const Sel& pair);
void DoCloseParen(Sel* pair);
// Round, Round Up, Round Down, Real Part, Imaginary Part, Complex Conjugate (code) of the
// selected part, or of the whole statement when the selection is a statement or a caret.
void NumericFunctionOfSelection(Sel* pair, int32_t code);
// The operator kind of a typed operator character.
uint8_t OperatorKindOf(uint8_t typed);
