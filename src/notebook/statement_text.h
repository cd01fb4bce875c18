// Building a statement's expressions straight from the text of its record, the way typing that
// text key by key would build them, without going through the key handlers character by
// character. Opening a notebook spends most of its time typing statements; most statements are
// names, numbers, wildcards, parentheses and the plain operators, which this builder takes in
// one pass, with calls of the functions the notebook declared before them, square roots and
// absolute values written as calls, implicit products and declarations. Anything else is left
// to the typing.
#pragma once

#include <cstdint>
#include <string>

struct Obj;

// A switch for tests and benchmarks: while off, every statement is typed (default on).
void SetDirectStatementText(bool on);
bool DirectStatementText();
// Statements built from their text since start (statistics: tests see which way a text went).
int32_t StatementsBuiltFromText();

// Builds the expressions of statement (an assumption, a rule, an independent statement or a
// declaration whose expression slots are fresh placeholders, the first selected) from text, the
// record's text up to the next record: "(e)" for each slot, separated by ':'. On success the statement holds the tree
// typing the text would have made, the selection is left where typing leaves it (after the last
// slot's parentheses) and the operator the text typed last is noted in the session as typing
// notes it; returns true. Returns false, with nothing changed, for text whose typing this
// builder does not follow (a bracket after a name that is neither a declared function nor sqrt
// or abs, other templates, blanks, line continuations, names or numbers longer than a leaf
// holds, nesting deeper than a statement may hold, anything it does not know): that text is to
// be typed.
bool BuildStatementFromText(Obj** statement, const std::string& text);
