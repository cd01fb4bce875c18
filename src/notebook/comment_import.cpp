// Mathematics arriving in comments.
#include "notebook/comment_import.h"

#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/enode.h"
#include "editor/expr_to_editor.h"
#include "editor/mma_cell.h"
#include "notebook/clipboard_commands.h"
#include "notebook/comments.h"
#include "notebook/session.h"
#include "typeset/prefs.h"

namespace {
VornOptions Options(bool parens) {
  VornOptions o;
  o.parensByPrecedence = parens;
  o.italicNames = Session.ThePrefs && Session.ThePrefs->italicNames;
  o.displayedDigits = Session.ThePrefs && Session.ThePrefs->textCopySwitch;
  return o;
}
}  // namespace

void InstallCommentImport() {
  InstallExprConversion();
  eHooks().vornToExpr = [](Obj** e) -> eExpr* { return VornToExpr(e, Options(false)); };
  ClipboardSeams().vornToExpr = [](Obj** e) -> eExpr* { return VornToExpr(e, Options(true)); };
}

bool PasteCellIntoComment(const char* text, int32_t length) {
  if (!LooksLikeCell(text, length)) return false;
  InsertExpr(MmaCellToTree(text, length));
  return true;
}
