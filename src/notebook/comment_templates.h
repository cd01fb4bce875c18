// Templates in comments as the running program reaches them: the building codes of every
// template family but matrices, the template nodes of the expression encoding, and statements'
// tall parentheses drawn with the editor's brackets.
#pragma once

#include <cstdint>

#include "typeset/type_styles.h"

class eExpr;
class eSimpString;

// A string with one child per byte of text: a blank for ' ', else a one-character word.
eSimpString* MakeEString(const char* text, const tsts* style);
// The name of declaration n (from 0) of the active notebook's main theory (empty when there is
// none) and whether it declares a function.
void GetNameFromKey(int32_t n, char* name, int32_t size, bool* function);
// A copy of the macro bound to a command code, else a placeholder.
eExpr* FindMacroEquiv(int32_t command);
// Registers the building families and fills the encoding's template slots and the
// typesetter's fence drawing (start-up).
void InstallCommentTemplates();
