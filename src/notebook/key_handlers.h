// The per-kind key handlers: what a code means for the selected part of each kind (deleting
// it, typing into a name or number, turning a name into a call or template, editing a matrix
// block, selecting), and deleting a statement.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

inline constexpr int16_t kErrNotPlainName = 13204;

void kProp(Sel* pair, int32_t code);
void kUnk(Sel* pair, int32_t code);
void kSym(Sel* pair, int32_t code);
void kVarRef(Sel* pair, int32_t code);
void kNum(Sel* pair, int32_t code);
void kReal(Sel* pair, int32_t code);
void kInt(Sel* pair, int32_t code);
void kNary(Sel* pair, int32_t code);
void kMatrix(Sel* pair, int32_t code);
void kWild(Sel* pair, int32_t code);
void kOther(Sel* pair, int32_t code);
void DelProp(Sel* pair);
// Raises 13328 when two selected entries are empty placeholders of one parent.
void DeleteGuard();
// Fills KeyMsg with the handlers above.
void InstallKeyHandlers();

// Parts built with the keys of the other editing steps.
bool SecondCharacter(Sel* pair, int32_t code);
bool DoControlChar(int32_t code, Obj** obj, uint32_t where);
// True when Select Next leaves the pair where it is: no placeholder after it and no other slot
// of its node to go round to.
bool SelectNextStays(const Sel& pair);
bool SelectLeftEdge(Obj** node, Obj*** out, uint32_t* where);
bool SelectRightEdge(Obj** node, Obj*** out, uint32_t* where);
bool HandleArrowPlusMult(Obj** obj, Obj*** out, uint32_t where, uint32_t* outWhere, int32_t direction);
bool HandleMatrixArrow(Obj** obj, Obj*** out, uint32_t where, uint32_t* outWhere, int32_t direction);
Obj** nextunk(Obj** node, int32_t first);
