// Theories: containers of statements. The main theory 'M' is a notebook's root; case theories
// 'T' nest in it; graphs 'G' and 'Z' hold plot statements after their settings. Names and
// rules are looked up in a statement's theory and then outward. This file holds where new
// statements go and the recursion guard of deep walks (the typesetter lays a theory out as rows).
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "core/geometry.h"
#include "expr/obj.h"

inline constexpr int16_t kErrNoTheory = 13136;
inline constexpr int16_t kErrTheoriesDontNest = 13198;

Obj** LCTheory(Obj** a, Obj** b);
Obj** NewTheory();
Obj** NewMainTheory(Notebook* notebook);
void AppendProp(Obj** prop, Obj** theory);
// Where a new statement goes after where's statement (null where: the end of the main theory);
// a command that inserts after the selection passes the selection's first entry.
void GetPropInfo(Obj** where, Obj*** theory, int32_t* index, int32_t* level);
void InsertProp(Obj** prop, Obj** where);
void InsertGraphProp(Obj** prop, Obj** where);
bool InsertDeclaration(Obj** decl, Obj** theory);
// InsertDeclaration without reporting the insertion through DeclarationInserted: for a caller
// that hands the declaration back to a layer that journals it.
bool PlaceDeclaration(Obj** decl, Obj** theory);
void GoDeeper(Obj** obj);
void ComeBack();
// Marks the notebook owning obj's tree changed (nothing for a detached tree).
void ChangeObjNotebook(Obj** obj);
// Drops the cached size of obj and of everything holding it.
void InvalidateSizeUpward(Obj** obj);
// The outline level of statement p's row (an inline statement's is that of its row's start).
uint8_t RowLevel(Obj** p);
