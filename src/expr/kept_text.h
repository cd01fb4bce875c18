// Statements kept as they were read. A statement read from outside (a notebook file, pasted
// record text) whose tree is nested deeper than any walk of the program may go is not kept as a
// tree: its text is kept as it stood, written back unchanged when the notebook is saved, and the
// statement is drawn as a placeholder that says so. A case nested too deeply is kept the same
// way, whole. The statement itself stays in its theory (its outline level, flags and records
// apply as usual); its expressions are empty placeholders marked as standing for the kept text.
#pragma once

#include <cstdint>
#include <string>

#include "expr/obj.h"

// The deepest expression tree a statement read from outside may hold. Every walk of the
// program (compiling, sizing, drawing, writing, copying) handles trees this deep within the
// stack of the sanitizer build, with room left; deeper statements are kept as text.
inline constexpr int32_t kMaxTreeDepth = 5000;
// The deepest nesting of cases (theories within theories) read from outside; a case that would
// lie deeper is kept as text, whole. Lower than kMaxTreeDepth: every case carries the names of
// all the cases around it, so each level costs more than a level of an expression.
inline constexpr int32_t kMaxCaseDepth = 500;

// The depth of the tree below root (a leaf is 1, null is 0), counted without recursion. The
// count stops at limit + 1: a caller asks only whether a tree is deeper than limit.
int32_t TreeDepth(Obj** root, int32_t limit);

struct oKeptText {
  // 0: a statement whose expressions were too deep; text is what was typed for them, as it
  // stood between the statement's record and the next one. 'T', 'G' or 'Z': a case or graph
  // nested too deeply; text is everything between its record letter and its end record.
  uint8_t record = 0;
  std::string text;
};

// Keeps text for statement and marks it and its expression placeholders (the nodes in its child
// slots) as standing for it.
void KeepStatementText(Obj** statement, oKeptText kept);
// The kept text of a statement, or null when it has none, or when the statement was changed
// since (a placeholder replaced, a statement put into a kept case): the text then no longer
// stands for the statement and is dropped.
const oKeptText* KeptTextOf(Obj** statement);
// True when the statement is marked as kept (constant time; KeptTextOf says whether it still is).
inline bool IsKeptStatement(Obj** statement) { return ((*statement)->flags2 & kFlags2Kept) != 0; }
// Statements holding kept text (tests).
int32_t KeptStatementCount();

// For copying and disposal: the copy of a kept statement keeps the same text (a placeholder's
// copy keeps only the mark); a disposed statement drops its text.
void CopyKeptText(Obj** from, Obj** to);
void ForgetKeptText(Obj** statement);
