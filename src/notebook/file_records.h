// Statement records of notebook text: for each statement kind that is not a graph, the writer
// that puts out its record and the reader that rebuilds it; theory brackets, the statement
// information record, definitions, derivation steps, conclusion dependencies and the end.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;

inline constexpr int16_t kErrDependencyLost = 13280;
inline constexpr int16_t kInfoNoDomainItem = 13200;

// Writers (through TextMsg).
void txAssum(Obj** statement);
void txConclude(Obj** statement);
void txPageBreak(Obj** statement);
void txRule(Obj** statement);
void txIndep(Obj** statement);
void txVarDef(Obj** statement);
void txTheory(Obj** statement);
void txAllConc(Obj** theory);
void txMTheory(Obj** mainTheory);
// The closing statement-information record of a statement.
void txPropInfo(Obj** statement);

// Readers.
void rdAssum(Sel* place);
void rdDefinition(Sel* place);
void rdSteps(Sel* place);
void rdPageBreak(Sel* place);
void rdRule(Sel* place);
void rdIndep(Sel* place);
void rdVarDef(Sel* place);
void rdCaseTheory(Sel* place);
void rdThEnd(Sel* place);
void rdContingency(Sel* place);
void rdPropInfo(Sel* place);
void rdEOF(Sel* place);
// Numeric tables: the header line, the values as table text, then the head typed back.
void txTable(Obj** table);
void rdTable(Sel* place);

// Inserts a new statement relative to the place's selection entry (behind the statement
// holding it and its outline kids; first in a selected empty theory; at the end of the main
// theory when nothing is selected).
void InsertReadStatement(Obj** statement, Sel* place);
