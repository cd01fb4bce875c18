// Walking every statement of a notebook's tree, cases included.
#pragma once

#include <functional>

struct Obj;

// Calls visit on every statement of theory and of the theories inside its statements (cases),
// each theory's statements in order. Cases nest as deep as a file makes them, so the theories are
// walked from a list, not by recursion. Stops at the first visit that returns false, and then
// returns false. (Defined in tree_ops.cpp.)
bool ForEachStatement(Obj** theory, const std::function<bool(Obj** statement)>& visit);
