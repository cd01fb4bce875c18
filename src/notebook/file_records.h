// Statement records of notebook text: for each statement kind that is not a graph, the writer
// that puts out its record and the reader that rebuilds it; theory brackets, the statement
// information record, definitions, derivation steps, conclusion dependencies and the end.
#pragma once

#include <cstdint>

#include "notebook/selection.h"

struct Obj;
class NotebookReader;
class NotebookWriter;

inline constexpr int16_t kErrDependencyLost = 13280;
inline constexpr int16_t kInfoNoDomainItem = 13200;

// Writers (through TextMsg).
void txAssum(NotebookWriter& out, Obj** statement);
void txConclude(NotebookWriter& out, Obj** statement);
void txPageBreak(NotebookWriter& out, Obj** statement);
void txRule(NotebookWriter& out, Obj** statement);
void txIndep(NotebookWriter& out, Obj** statement);
void txVarDef(NotebookWriter& out, Obj** statement);
void txTheory(NotebookWriter& out, Obj** statement);
void txAllConc(NotebookWriter& out, Obj** theory);
void txMTheory(NotebookWriter& out, Obj** mainTheory);
// The closing statement-information record of a statement.
void txPropInfo(NotebookWriter& out, Obj** statement);

// Readers.
void rdAssum(NotebookReader& in, Sel* place);
void rdDefinition(NotebookReader& in, Sel* place);
void rdSteps(NotebookReader& in, Sel* place);
void rdPageBreak(NotebookReader& in, Sel* place);
void rdRule(NotebookReader& in, Sel* place);
void rdIndep(NotebookReader& in, Sel* place);
void rdVarDef(NotebookReader& in, Sel* place);
void rdCaseTheory(NotebookReader& in, Sel* place);
void rdThEnd(NotebookReader& in, Sel* place);
void rdContingency(NotebookReader& in, Sel* place);
void rdPropInfo(NotebookReader& in, Sel* place);
void rdEOF(NotebookReader& in, Sel* place);
// Numeric tables: the header line, the values as table text, then the head typed back.
void txTable(NotebookWriter& out, Obj** table);
void rdTable(NotebookReader& in, Sel* place);

// Inserts a new statement relative to the place's selection entry (behind the statement
// holding it and its outline kids; first in a selected empty theory; at the end of the main
// theory when nothing is selected).
void InsertReadStatement(Obj** statement, Sel* place);
