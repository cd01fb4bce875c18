// Expression trees as editor trees: the conversion that turns a notebook expression into a new
// editor string of words, blanks, templates and matrices, one handler per kind in ExprMsg.
#pragma once

#include <cstdint>

struct DrawContext;
struct Obj;
class eSimpString;

// Raised when the tree holds a statement: only expressions have an editor form.
inline constexpr int16_t kErrStatementNotExpression = 13156;

struct VornOptions {
  // Operands get brackets wherever the notebook would draw them (copying as the encoding);
  // otherwise only the tree's own parenthesis nodes make brackets.
  bool parensByPrecedence = false;
  // The last run of letters of a name is set in italics (the notebook's italic-names setting).
  bool italicNames = false;
  // Reals are written at the displayed digits instead of full precision.
  bool displayedDigits = false;
};

// A new string holding the conversion of expression (not null, left as it was). A statement
// anywhere in the tree raises 13156; nothing built is kept and no shared style is changed.
eSimpString* VornToExpr(DrawContext& dc, Obj** expression, const VornOptions& options = {});

// Fills ExprMsg with the conversion handlers (idempotent).
void InstallExprConversion();
