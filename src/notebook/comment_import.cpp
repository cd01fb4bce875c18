// Mathematics arriving in comments.
#include "notebook/comment_import.h"

#include <memory>
#include <string>

#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/enode.h"
#include "editor/expr_to_editor.h"
#include "editor/mma_cell.h"
#include "formats/mathtype_import.h"
#include "notebook/clipboard_hooks.h"
#include "notebook/comments.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/host/host.h"
#include "typeset/display_metrics.h"
#include "typeset/prefs.h"

namespace {
// Brings outside mathematics into the comment editor. Both conversion hooks run VornToExpr and
// differ in whether parentheses follow precedence: off for the editor, on for the clipboard. The
// paste functions turn a cell or a picture's equation into an editor tree and hand it to
// InsertExpr; they answer false before changing anything when the data is of another kind, so a
// caller can go on to the next form.
VornOptions Options(bool parens) {
  VornOptions o;
  o.parensByPrecedence = parens;
  o.italicNames = WorkingPrefs() && WorkingPrefs()->italicNames;
  o.displayedDigits = WorkingPrefs() && WorkingPrefs()->textCopySwitch;
  return o;
}
}  // namespace

void InstallCommentImport() {
  InstallExprConversion();
  // The conversion reads only the type styles every context shares: it lays out nothing.
  eHooks().vornToExpr = [](Obj** e) -> eExpr* {
    DrawContext styles(TheDisplayStyle);
    return VornToExpr(styles, e, Options(false));
  };
  ClipboardSeams().vornToExpr = [](Obj** e) -> eExpr* {
    DrawContext styles(TheDisplayStyle);
    return VornToExpr(styles, e, Options(true));
  };
}

bool PasteCellIntoComment(const char* text, int32_t length) {
  if (!LooksLikeCell(text, length)) return false;
  InsertExpr(MmaCellToTree(text, length));
  return true;
}

bool PastePictureEquation() {
  std::string bytes;
  if (!oHost().clipboardGet("image/x-pict", &bytes)) return false;
  int32_t start = 0, length = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() > 0x7FFFFFFF || !FindMathTypeInPicture(data, static_cast<int32_t>(bytes.size()), &start, &length))
    return false;
  std::unique_ptr<eSimpString> equation(MathTypeToTree(data + start, length));
  // InsertExpr takes ownership, hence the release. An equation without children is freed here and
  // still counts as handled.
  if (equation->count > 0) InsertExpr(equation.release());
  return true;
}
