// Editing the text of a comment: hooks of the editing engine, the editor's undo reached from the
// notebook's Undo, pasted text typed as one edit, and copying the edited selection.
#include "notebook/comment_editing.h"

#include <glib.h>

#include <functional>
#include <string>

#include "core/charset.h"
#include "core/command_codes.h"
#include "core/messages.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "core/output_streams.h"
#include "editor/easian.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/eruler.h"
#include "editor/estring.h"
#include "formats/expr_encoding.h"
#include "notebook/command_registry.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "notebook/file_view.h"
#include "notebook/hilite.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/fonts.h"
#include "platform/pasteboard.h"
#include "typeset/invalidate.h"

// The table is created on the first call and shared by every caller. Its slots stay null until
// they are filled, so eDoCopy tests each one before calling through it.
CommentCopyHooks& CommentCopy() {
  static CommentCopyHooks hooks;
  return hooks;
}

// ---- undo ------------------------------------------------------------------------------------

bool DoCommentUndo() {
  // The recorded change counts only while the notebook it was made in is the working one.
  // Otherwise the answer is false, with nothing touched, and the caller can go on to its own undo.
  if (!eHasUndo() || !WorkingNotebook() || UndoNotebook != WorkingNotebook()) return false;
  Obj** comment = static_cast<Obj**>(undoCommentObj);
  if (!comment) return false;
  // eDoUndo takes no comment, so the one the change belongs to must be the edited one first.
  if (comment != EditedComment()) ResumeEditing(comment);
  eDoUndo();
  DeSizeObj(comment);
  ScrollToSel(comment, static_cast<uint32_t>(-1));
  return true;
}

// ---- typing a text ---------------------------------------------------------------------------

// Runs typing as one bulk edit: whatever happens, the bulk edit ends, since the editor must not
// stay in bulk mode.
static void TypeAsOneEdit(const std::function<void()>& typing) {
  // With no expression context the typing is not run at all, so the callers need no test of their
  // own.
  if (!TheExprContext) return;
  PreBulkModify();
  // The error is held until PostBulkModify has closed the bulk edit, then raised again for the
  // outer handler.
  int16_t err = oCatchError(typing);
  PostBulkModify();
  if (err) oError(err);
}

void eInsertText(const char* text, int32_t length) {
  if (!text) return;
  TypeAsOneEdit([&] {
    for (int32_t i = 0; i < length; i++) {
      // Plain char may be signed: byte 0x8E would read as -114 and be dropped as a control
      // character by the next test.
      const uint8_t b = static_cast<uint8_t>(text[i]);
      if (b < 32) continue;
      if (oFirstAsianByte(b)) {
        // A two-byte character needs its second byte; the input-method layer types it.
        i++;
        continue;
      }
      eUserCommand(TranslateChar(b), 0);
    }
  });
}

// The text must be valid UTF-8, since the GLib calls step and decode without checking it.
void eInsertUtf8Text(const std::string& text) {
  TypeAsOneEdit([&] {
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
      const gunichar u = g_utf8_get_char(p);
      if (u < 32) continue;
      // The one-byte form is tried first. U+4E2D has none and goes on as the single 16-bit value
      // 0x4E2D, while U+1F600 lies above 0xFFFF and is typed as '?'. Surrogate values are no
      // characters and also become '?'.
      if (const uint8_t b = oUnicodeToMacRoman(u)) {
        eUserCommand(TranslateChar(b), 0);
      } else if (u <= 0xFFFF && (u < 0xD800 || u > 0xDFFF)) {
        ProcessAsianKeystroke(static_cast<uint16_t>(u));
      } else {
        // Beyond two bytes: no character of the two-byte script holds it.
        eUserCommand(TranslateChar('?'), 0);
      }
    }
  });
}

bool HasTwoByteCharacters(const std::string& text) {
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar u = g_utf8_get_char(p);
    // The same choice as in eInsertUtf8Text, so the two must change together. U+1F600 does not
    // count, because typing would turn it into '?' anyway.
    if (u >= 0x80 && u <= 0xFFFF && (u < 0xD800 || u > 0xDFFF) && !oUnicodeToMacRoman(u)) return true;
  }
  return false;
}

// ---- copying ---------------------------------------------------------------------------------

void eDoCopy(uint8_t cut, uint8_t asPicture, int32_t withExpression) {
  (void)cut;  // a cut copies what a copy does; the command deletes afterwards
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->sels) return;
  struct Holder {
    eExpr* e;
    ~Holder() { delete e; }
  } collect{eNewString(0)};
  // The selection list ends at the first entry with a null node. The parts are joined in list
  // order.
  for (esel* e = ctx->sels; e->node; e++) {
    eExpr* part = eExtract(e);
    if (!part) continue;
    eString* s = static_cast<eString*>(collect.e);
    // The replaced range from count to count is empty, so the part is appended. The result goes
    // back into the holder, which deletes whatever tree it has at the end.
    collect.e = replaceString(s, s->count, s->count, part);
  }
  eString* all = static_cast<eString*>(collect.e);
  // Nothing was extracted, so the clipboard keeps what it had.
  if (all->count == 0) return;
  const oColor back = {ctx->background[0], ctx->background[1], ctx->background[2], 255};
  CommentCopyHooks& h = CommentCopy();
  eExpr* only = all->count == 1 ? all->get(0) : nullptr;
  if ((only && only->isUFO()) || asPicture) {
    if (!h.setClipboardUFO) oMissingHook("CommentCopy.setClipboardUFO");
    if (only && only->isUFO()) {
      // This picture still belongs to the selected expression, so it is not disposed of here,
      // unlike the one made below.
      if (oStartToCopy()) h.setClipboardUFO(static_cast<eUFO*>(only)->ufo);
      oFlushCopy();
      return;
    }
    if (!h.exprToUFO) oMissingHook("CommentCopy.exprToUFO");
    mUFO* picture = h.exprToUFO(all, back, ctx->transparent);
    if (oStartToCopy()) h.setClipboardUFO(picture);
    oFlushCopy();
    if (picture && ExprHooks().oDisposeUFO) ExprHooks().oDisposeUFO(picture);
    return;
  }
  if (!h.formatAsText) oMissingHook("CommentCopy.formatAsText");
  struct StreamGuard {
    oOMemoryStream* s;
    ~StreamGuard() { delete s; }
  } out{oNewOMemoryStream(256)};
  WriteEncoding(out.s, all, "\n", back, ctx->transparent, 1, 1, 0);
  char* encoding = nullptr;
  int32_t encodingLength = 0;
  oOMemoryStream* s = out.s;
  // The guard lets go before finish, so it deletes the stream only when the function is left
  // earlier, as when WriteEncoding raises.
  out.s = nullptr;
  s->finish(encoding, encodingLength);
  struct Block {
    char* p;
    ~Block() {
      if (p) _oDisposeMem(p);
    }
  } enc{encoding};
  // The plain text is made before the copy starts, so an error in it leaves the clipboard as it
  // was.
  const std::string plain = h.formatAsText(all, back, ctx->transparent);
  if (!oStartToCopy()) {
    oCancelCopy();
    return;
  }
  if (withExpression == 1 && encodingLength > 0) {
    oSetClipboardText(enc.p, encodingLength, kFlavourExpr, 0);
    // The clipboard has taken the block, so the guard must not free it. With any other
    // withExpression value the guard still frees it.
    enc.p = nullptr;
  }
  oSetClipboardUtf8(plain, kFlavourText);
  oFlushCopy();
}

// ---- wiring ----------------------------------------------------------------------------------

static void InsertionHook(eExpr* e, int32_t clean) {
  // Inserts e at the first pair of the saved selection. The hook takes e over: with nothing
  // selected it deletes it.
  PrePreModify(0);
  esel* saved = eSaveSel();
  struct Done {
    esel* s;
    ~Done() {
      // Disposes of the saved selection only while it is still the current one, as the insertion
      // may have changed StartSavedSel.
      if (s == StartSavedSel) eDisposeSel(s);
    }
  } done{saved};
  if (StartSavedSel == EndSavedSel) {
    delete e;
    return;
  }
  TheSel = StartSavedSel;
  if (clean)
    DoInsertionClean(e, 0);
  else
    DoInsertion(e, 1);
  TheSel = nullptr;
}

// The order matters: the highlight is toggled while the list still names the text, then the list
// is emptied by ending it at its first entry. The comment is fetched before ZeroComment, so that
// it can be selected whole as a statement afterwards.
static void LeaveText() {
  Obj** comment = EditedComment();
  eHiliteToggle();
  if (TheExprContext && TheExprContext->sels) TheExprContext->sels[0].node = nullptr;
  eHiliteToggle();
  HiliteSel(0);
  ZeroComment();
  if (comment) Select(comment, kWhole);
  HiliteSel(1);
}

// A two-byte character typed into a notebook: into the edited comment, else into a new comment
// after the first selected statement.
static void NotebookAsianKeystroke(Notebook*, uint16_t ch) {
  HiliteSel(0);
  const int16_t err = oCatchError([&] {
    if (!EditedComment()) RunCommand("DoNewComment", 'c');
    // DoNewComment may have left no comment being edited, and then the character is dropped.
    if (!EditedComment()) return;
    Session.FromFile = 0;
    Session.FromKeyboard = 1;
    AsianKeyComment(ch);
  });
  if (err) {
    oErrorDialog(err);
    oDropError();
  }
  // Reached after an error too, so the highlight turned off at the start comes back.
  SizeSelection();
  HiliteSel(1);
}

// Captureless lambdas adapt calls whose types or arguments differ from the hook's. For example,
// tUserCommand has a second, defaulted parameter, which a call through a one-argument pointer
// could not supply.
void InstallCommentEditor() {
  EditorHooks& e = eHooks();
  e.preModify = ePreModify;
  e.postModify = ePostModify;
  e.theCommandWord = eTheCommandWord;
  e.getTheCommandFont = eGetTheCommandFont;
  e.getAbstractFont = eGetAbstractFont;
  e.hiliteToggle = eHiliteToggle;
  e.hiliteBlink = eHiliteBlink;
  e.exprClick = ExprClick;
  e.userCommand = eUserCommand;
  e.doInsertion = InsertionHook;
  e.insertText = eInsertText;
  e.postPostModify = PostPostModify;
  e.installRoot = InstallComment;
  e.editedComment = [] { return static_cast<void*>(EditedComment()); };
  e.activeNotebook = [] { return static_cast<void*>(WorkingNotebook()); };
  e.copy = eDoCopy;
  e.paste = eDoPaste;
  e.notebookCommand = [](int32_t code) { tUserCommand(code); };
  e.leaveText = LeaveText;
  e.selectEverything = SelectEverything;
  e.splitComment = [] { RunCommand("SplitComment", kCmdNewMathStatement); };
  e.flipRulerMode = [] { RunCommand("FlipRulerMode", kCmdFlipRulerMode); };
  // The answer is passed back because zero means there is nothing more to do; NotebookChar stops
  // on it in the same way.
  e.prepInsertIJ = [] { return RunCommand("PrepInsertIJ", kCmdInsertIndices); };
  FileViewHooks().asianKeystroke = NotebookAsianKeystroke;
  NotebookHooks().DoCommentUndo = DoCommentUndo;
  NotebookHooks().eResetUndo = eResetUndo;
  NotebookHooks().IdleComment = IdleComment;
  InstallRuler();
}
