// Writing expressions as typed text: the per-kind text writers reached through TextMsg, the
// parentheses that precedence needs, the line-continuation rule, names with the apostrophe
// notation, numbers, and statement paths.
#pragma once

#include <cstdint>

#include "core/output_streams.h"

struct Obj;

inline constexpr int16_t kErrUnwritablePath = 13321;

// Writes node and its subtree; inInfix: node is an operand of an infix or postfix operator.
void PutObj(Obj** node, uint8_t inInfix);
void txOpFunction(Obj** node, const char* name);
void txAllSubs(Obj** statement);
void txAllProps(Obj** theory);
// putstream = a new memory stream of 512 bytes.
void OpenMemoryStream();
// Finishes the memory stream; the text is an oAllocMem block (freed with _oDisposeMem).
char* CloseMemoryStream(int32_t* length);
// Writes the statement's path ("%hd " numbers, then "-1 "); 0 (after showing 13321 and writing
// "-1 ") when the statement is not reachable from the main theory through theories.
uint8_t SaveSpot(Obj** statement);
// Whether SaveSpot could write the path of statement (nothing is written or shown).
bool CanSaveSpot(Obj** statement);
// Fills TextMsg with the expression writers and the statement record writers of this layer.
void InstallTextWriters();
