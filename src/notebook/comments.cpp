// Comment statements: records, creation, layout and drawing, the edited comment, keys, and the
// editor's change reports.
#include "notebook/comments.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"
#include "core/messages.h"
#include "editor/cat_description.h"
#include "editor/easian.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/edxstring.h"
#include "notebook/comment_import.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/clipboard_hooks.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_records.h"
#include "notebook/file_read.h"
#include "notebook/nb_prefs.h"
#include "formats/expr_encoding.h"
#include "algebra/knowledge.h"
#include "core/input_streams.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "platform/pasteboard.h"
#include "notebook/key_edit.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/selection.h"
#include "notebook/text_resemblance.h"
#include "notebook/undo.h"
#include "platform/pane.h"
#include "typeset/color.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/invalidate.h"
#include "typeset/prefs.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/typeset_hooks.h"

// Keeps comment statements: an object of kind 'Q' holds a record whose header owns the editor tree
// of the text. One comment at a time is edited; StartEditing points the shared context in Session
// at its tree, and ZeroComment detaches it without freeing the tree. Keys, clicks and pastes work
// on that comment. The editor reports each change to PostLazyModifyComment, which lays the text
// out again and marks the statement for resizing or redrawing, and PostPostModify then finishes
// the edit. InstallComments prepares the context and connects the hooks and commands, so it has to
// run first.
CommentData* CommentOf(Obj** comment) { return static_cast<CommentData*>(CommentRecord(comment)); }

static CommentData* NewCommentData() {
  // The record comes from oAllocMem and therefore goes back through _oDisposeMem in
  // DisposeComment, not through delete.
  auto* d = static_cast<CommentData*>(oAllocMem(sizeof(CommentData)));
  *d = CommentData{nullptr, -1, 'c'};
  return d;
}

static eString* TextOf(Obj** comment) {
  CommentData* r = CommentOf(comment);
  // The header's child 0 is the text. The comment must have a record; a record without a header
  // gives null.
  return r->text ? static_cast<eString*>(r->text->get(0)) : nullptr;
}

// ---- life cycle ------------------------------------------------------------------------------

void InitComments() {
  // Releasing the earlier state first lets this run again without leaking the selection array or
  // the descriptions.
  FreeComments();
  Session.myContext.sels = static_cast<esel*>(oAllocMem(2 * sizeof(esel)));
  // Must match the number of entries allocated just above.
  Session.myContext.selCapacity = 2;
  Session.myContext.sels[0] = {nullptr, 0, 0, 0, 0};
  ResetContext(&Session.myContext, nullptr);
  // Both pointers name one object at first, which is why FreeComments compares them before
  // deleting.
  DefaultCAT = CurrentCAT = new CatDescription();
}

void FreeComments() {
  // eTheSelection may point into the array freed below, so the editor's globals are cleared first.
  if (TheExprContext == &Session.myContext) {
    TheExprContext = nullptr;
    eTheSelection = nullptr;
  }
  if (Session.myContext.sels) _oDisposeMem(Session.myContext.sels);
  Session.myContext = ExprContext{};
  if (CurrentCAT != DefaultCAT) delete CurrentCAT;
  delete DefaultCAT;
  DefaultCAT = CurrentCAT = nullptr;
  // The editing context is gone: no notebook goes on editing a comment in it.
  for (Notebook* nb = Session.NotebookList; nb; nb = nb->next) nb->editedComment = nullptr;
  Session.commentTheory = nullptr;
}

static Obj** NewCommentObj(eString* text, char kind, int32_t background) {
  Obj** q = NewObj('Q', static_cast<int32_t>(sizeof(void*)));
  // The record is attached before the header is made, because the header gets the object as its
  // owner and the fields are set through the record.
  SetCommentRecord(q, NewCommentData());
  CommentData* r = CommentOf(q);
  r->text = eNewHeader(text, q);
  r->kind = kind;
  r->background = background;
  return q;
}

void DisposeComment(Obj** comment) {
  // The editing context points into the tree about to be deleted, so the comment has to stop being
  // the edited one first.
  if (comment == EditedComment()) ZeroComment();
  // The editor's undo snapshot names the comment it was taken in.
  eForgetUndoOf(comment, nullptr);
  CommentData* r = CommentOf(comment);
  if (!r) return;
  // The object loses its pointer before the memory goes, so nothing that looks at the comment
  // during the deletion finds a freed record.
  SetCommentRecord(comment, nullptr);
  delete r->text;
  _oDisposeMem(r);
}

// The copy arrives carrying the source's record pointer. It gets a record of its own, then a
// duplicate of the tree whose header names the copy as owner.
void DuplicateComment(Obj** copy) {
  CommentData* source = CommentOf(copy);
  // Until the copy has its own record it must not share the source's.
  SetCommentRecord(copy, nullptr);
  if (!source) return;
  CommentData* r = NewCommentData();
  *r = *source;
  // The tree pointer is cleared until the duplicate exists; if duplicating raises an error,
  // disposing of the copy must not delete the source's text.
  r->text = nullptr;
  SetCommentRecord(copy, r);
  if (!source->text) return;
  auto* text = static_cast<eHeader*>(source->text->dupExpr());
  text->owner = copy;
  CommentOf(copy)->text = text;
}

// ---- creation --------------------------------------------------------------------------------

eDxString* AppendText(eDxString* string, const char* text, int32_t length, const tsts* style,
                      uint8_t color) {
  // Letters are gathered into words and each space becomes a child of its own that ends the word.
  // A run of 20 letters becomes words of 17 and 3. The string can be exchanged as it grows, so
  // callers go on with the returned pointer.
  eString* s = string;
  eWord* word = nullptr;
  auto append = [&](eExpr* e) {
    int32_t n = s->count;
    s = s->replace(n, n, 1);
    s->set(n, e);
  };
  for (int32_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == ' ') {
      append(eNewPseudo('s', style, color));
      word = nullptr;
      continue;
    }
    char one[2] = {c, 0};
    if (!word || word->length >= 17) {
      word = eNewWord(one, 0, style, color);
      append(word);
    } else {
      word = word->replace(word->length, word->length, one);
    }
  }
  return static_cast<eDxString*>(s);
}

// The preferences of the notebook the current event works on, or null outside every event.
static const Prefs* EventNotebookPrefs() { return WorkingNotebook() ? WorkingPrefs() : nullptr; }

static int32_t CommentWidth() {
  const Prefs* p = EventNotebookPrefs();
  return p ? p->commentWidth : kDefaultCommentWidth;
}

eDxString* NewDefaultParagraph(int32_t n) {
  // The paragraph's tab stops are all it takes from a context: a context of its own serves.
  DrawContext own(TheDisplayStyle);
  if (const Prefs* p = EventNotebookPrefs()) own.MetricSystem = p->rulerUnits;
  return eNewDxString(own, n, nullptr);
}

Obj** NewComment(const char* text, int32_t width, char kind) {
  eDxString* d = NewDefaultParagraph(0);
  // Width 0 asks for the notebook's comment width, or the default when no notebook is at work.
  d->colWidth = width ? width : CommentWidth();
  tsts any;
  ZeroTypeStyle(&any);
  // Frees the paragraph if an error comes before the comment owns it; it is released once
  // NewCommentObj has returned.
  struct Guard {
    eString* s;
    ~Guard() { delete s; }
  } guard{d};
  guard.s = AppendText(d, text, static_cast<int32_t>(strlen(text)), &any, 0);
  Obj** q = NewCommentObj(guard.s, kind, -1);
  guard.s = nullptr;
  return q;
}

Obj** NewLeadingComment() {
  const char* text = GetOneString(602, kProgramMessages);
  Obj** c = NewComment(text ? text : "", 0, 'c');
  (*c)->flags |= kFlagCollapsed;
  return c;
}

Obj** NewCommentFromExpr2(eString* text, char kind) { return NewCommentObj(text, kind, -1); }
Obj** NewCommentFromExpr(eDxString* text, char kind) { return NewCommentObj(text, kind, -1); }
Obj** NewCommentFromExprWithBGColor(eString* text, char kind, int32_t background) {
  return NewCommentObj(text, kind, background);
}

void InstallComment(eExpr* root) {
  // This function owns root on every path: it is installed, wrapped in a header, or deleted.
  if (!EditedComment() || !root) {
    delete root;
    return;
  }
  auto* header = dynamic_cast<eHeader*>(root);
  if (!header && root->isString()) header = eNewHeader(static_cast<eString*>(root), EditedComment());
  if (!header) {
    _oAssertionFailure(__FILE__, __LINE__, "InstallComment");
    delete root;
    return;
  }
  header->owner = EditedComment();
  CommentData* r = CommentOf(EditedComment());
  eHeader* old = r->text;
  r->text = header;
  Session.myContext.root = header;
  // The selection refers to a node of the old tree, so it is cleared before that tree is deleted.
  if (Session.myContext.sels) Session.myContext.sels[0].node = nullptr;
  delete old;
  DeSizeComment(EditedComment());
  DeSizeObj(EditedComment());
}

static bool IsEmptyPlaceholderInAssumption(Obj** where) {
  return where && (*where)->type == oKind::Unknown && (*where)->parent && (*(*where)->parent)->type == oKind::Assumption;
}

void DoNewComment(Obj** where, uint8_t journal, char kind) {
  if (CommandRegistered("StopApplying")) RunCommand("StopApplying", 0);
  if (!WorkingView() || !WorkingNotebook()) return;
  // The place is read before ZeroTheSel below empties the selection it comes from.
  if (!where) where = WorkingSel()[0].obj;
  ZeroTheSel();
  Obj** c = NewComment(" ", 0, kind);
  if (IsEmptyPlaceholderInAssumption(where)) {
    // The comment takes the place of an assumption that holds nothing yet.
    Obj** assumption = (*where)->parent;
    Obj** theory = (*assumption)->parent;
    int32_t i = (*assumption)->index;
    (*c)->level = (*assumption)->level;
    // The comment goes in first and pushes the assumption one place on: with i = 3 the comment is
    // at 3 and the range 4 to 5 is deleted.
    InsertObj(theory, i, c);
    DeleteObj(theory, i + 1, i + 2);
  } else if (where) {
    // A place inside a statement is raised to the statement that contains it, since comments stand
    // beside whole statements.
    InsertProp(c, IsProp(where) ? where : GetObjProp(where));
  } else {
    AppendProp(c, WorkingNotebook()->mainTheory ? WorkingNotebook()->mainTheory : MainTheory);
  }
  DeSizeObj(c);
  if (journal) UndoSavePropIns(c);
  ChangeNotebook();
  SelectInComment(c);
  ScrollToSel(c, static_cast<uint32_t>(-1));
}

namespace {
// The clipboard's picture as editor content: the expression it carries, else the picture as a
// character. Null when the clipboard holds no picture.
eExpr* ClipboardPictureContent() {
  CommentCopyHooks& h = CommentCopy();
  if (!h.getClipboardUFO) oMissingHook("CommentCopy.getClipboardUFO");
  mUFO* ufo = h.getClipboardUFO();
  if (!ufo) return nullptr;
  eExpr* content = nullptr;
  // An error is held back until the picture has been dealt with, then raised again below.
  const int16_t code = oCatchError([&] {
    if (h.ufoContent) content = h.ufoContent(ufo);
    // An empty string counts as no expression, so the picture itself is used instead.
    if (content && content->isString() && content->count == 0) {
      delete content;
      content = nullptr;
    }
    if (!content) content = eNewUFO(ufo, nullptr, 255);
  });
  // The picture passes to the content only when the content is a picture node. In the other cases,
  // an error included, it is disposed of here.
  if (code != 0 || !content || !content->isUFO()) ExprHooks().oDisposeUFO(ufo);
  if (code != 0) oError(code);
  return content;
}
}  // namespace

bool DoNewPict(Obj** where) {
  if (!WorkingView() || !WorkingNotebook()) return false;
  if (!where) where = WorkingSel() ? WorkingSel()[0].obj : nullptr;
  eExpr* content = ClipboardPictureContent();
  // Returning here leaves the selection and the notebook as they were when the clipboard has no
  // picture.
  if (!content) return false;
  eString* text = nullptr;
  if (content->isString()) {
    text = static_cast<eString*>(content);
  } else {
    // A comment needs a string as its text, so a lone picture or other node becomes the one child
    // of a paragraph.
    eDxString* d = NewDefaultParagraph(1);
    d->colWidth = CommentWidth();
    d->set(0, content);
    text = d;
  }
  Obj** c = NewCommentFromExpr2(text, 'c');
  ZeroTheSel();
  Obj** main = WorkingNotebook()->mainTheory ? WorkingNotebook()->mainTheory : MainTheory;
  if (where)
    InsertProp(c, IsProp(where) ? where : GetObjProp(where));
  else
    AppendProp(c, main);
  DeSizeObj(c);
  UndoSavePropIns(c);
  ChangeNotebook();
  Select(c, kWhole);
  ScrollToSel(c, static_cast<uint32_t>(-1));
  return true;
}

bool DoNewQT(Obj** where) { return DoNewPict(where); }

// ---- layout and drawing ----------------------------------------------------------------------

static void SetCommentModes(Obj** comment) {
  Session.commentTheory = (*comment)->parent;
  Session.myContext.rulerMode = WorkingPrefs() ? WorkingPrefs()->rulerMode : 0;
  SetGuideVars(0, 0, Session.myContext.rulerMode, 0);
}

void SizeComment(DrawContext& dc, Obj** comment) {
  CommentData* r = CommentOf(comment);
  // The measurements are zeroed first, so a comment without text or without a port to measure on
  // has no size instead of the previous statement's.
  dc.tWidth = dc.tHeight = dc.tMath = 0;
  if (!r->text || !dc.SizePort) return;
  SetCommentModes(comment);
  LocalTypeStyle = dc.style.TheTypeStyles[0];
  eHeader* root = r->text;
  SizeSubExpr(dc, root);
  int32_t w = root->zone.right - root->zone.left, h = root->zone.bottom - root->zone.top;
  int32_t a = root->zone.base;
  dc.tWidth = w + 2 * dc.dIconSize;
  dc.tHeight = h + dc.dTwo;
  dc.tMath = a + dc.dOne;
  // A short text still gets room for the icon. With an icon of 16, its half 8, dOne 1 and dTwo 2,
  // a text 12 high first gives 14 and is raised to 18, with tMath 8 + 1 = 9.
  if (dc.tHeight < dc.dIconSize) {
    dc.tHeight = dc.dIconSize + dc.dTwo;
    dc.tMath = dc.dIconHalf + dc.dOne;
  }
  int32_t x = dc.dIconSize + dc.dIconHalf, y = dc.tMath - a;
  // The zone is relative to the statement's corner, so clicks and highlighting must add the
  // origin. With the icon of 16 the text starts at 16 + 8 = 24, the offset that DrawComment uses
  // for its column.
  root->zone = {x, y, x + w, y + h, root->zone.math, root->zone.base};
}

void DrawComment(DrawContext& dc, Obj** comment) {
  CommentData* r = CommentOf(comment);
  if (!r->text || !dc.DrawPort) return;
  oColor savedBack = dc.DrawPort->backColor, savedFore = dc.DrawPort->color;
  oColor back = oWhite;
  if (r->background != -1) oUnpackColor(&back, static_cast<uint32_t>(r->background), kConfPacked);
  back.alpha = 255;
  dc.DrawPort->setColors(&savedFore, &back);
  SetCommentModes(comment);
  auto& printing = TypesetHooks().doingPrinting;
  ePrintDrawing = printing && printing() ? 1 : 0;
  const oZone where = dc.tWhere;
  // The background fills from the text's left edge to the right end of the statement, leaving the
  // icon's strip in its own colour.
  const oZone column = {where.left + dc.dIconSize + dc.dIconHalf, where.top, where.right, where.bottom,
                        0, 0};
  dc.DrawPort->eraseZone(&column);
  eWhere[0] = where.left;
  eWhere[1] = where.top;
  LastColorByte = 0;
  int16_t err = 0;
  {
    // The text's drawing may move the statement position; the comment's own comes back.
    ScopedValue keepWhere(dc.tWhere);
    // An error is caught so that the printing flag and the port's colours are put back before it
    // is raised again.
    err = oCatchError([&] { DrawSubExpr(dc, r->text); });
    ePrintDrawing = 0;
  }
  dc.DrawPort->setColors(&savedFore, &savedBack);
  if (err) oError(err);
  // The highlight belongs to the edited comment in the working view. Printing on another port, or
  // drawing a different comment, must not toggle it.
  if (comment == EditedComment() && dc.DrawPort == static_cast<oGraphPort*>(WorkingView()) &&
      eHooks().hiliteToggle) {
    // The highlight goes where the text was just drawn: a split or an insertion above has moved
    // the comment since the origin was last taken.
    eOrigin[0] = where.left;
    eOrigin[1] = where.top;
    eHooks().hiliteToggle();
  }
}

void DeSizeComment(Obj** comment) {
  CommentData* r = CommentOf(comment);
  if (r->text) InvalUnder(r->text);
  LiteDeSize(comment);
}

// ---- the edited comment ----------------------------------------------------------------------

void ZeroComment() {
  if (!EditedComment()) return;
  EditedComment() = nullptr;
  if (Session.myContext.sels) Session.myContext.sels[0].node = nullptr;
  Session.myContext.root = nullptr;
  // The editor's globals are cleared only if they point at this context; another context in use
  // keeps them.
  if (TheExprContext == &Session.myContext) {
    TheExprContext = nullptr;
    eTheSelection = nullptr;
  }
}

static void StartEditing(Obj** comment, bool keepUndo = false) {
  // A comment already being edited keeps its selection and undo state.
  if (comment == EditedComment()) return;
  // The editor's undo belongs to the comment it was taken in; a new one starts afresh.
  if (!keepUndo) eResetUndo();
  if (EditedComment()) {
    // The highlight is a toggle and depends on the current context, so it is taken off before
    // ZeroComment detaches the old comment.
    if (eHooks().hiliteToggle) eHooks().hiliteToggle();
    ZeroComment();
  }
  if (!Session.myContext.sels) InitComments();
  ResetContext(&Session.myContext, CommentOf(comment)->text);
  EditedComment() = comment;
  TheExprContext = &Session.myContext;
  eTheSelection = Session.myContext.sels;
  TheExprWidget = WorkingView();
  Session.commentTheory = (*comment)->parent;
  Session.myContext.rulerMode = WorkingPrefs() ? WorkingPrefs()->rulerMode : 0;
  // The notebook's own selection is emptied, since the selection now lies inside the comment.
  if (WorkingNotebook()) ZeroSel(WorkingSel());
}

// Starts editing without selecting text or showing a highlight; SelectInComment does both.
void SelectComment(Obj** comment) { StartEditing(comment); }

// Goes back to a comment with the editor's undo state kept, and takes its position afresh because
// it may have moved meanwhile.
void ResumeEditing(Obj** comment) {
  StartEditing(comment, true);
  const oZone at = PlaceOf(comment);
  eOrigin[0] = at.left;
  eOrigin[1] = at.top;
}

void SelectInComment(Obj** comment) {
  StartEditing(comment);
  eString* s = TextOf(comment);
  if (!s) return;
  Session.myContext.sels[0].node = nullptr;
  eSelect(s, 0, s->count);
  // The origin must be right before the highlight is toggled, or it would be drawn at the previous
  // comment's place.
  const oZone at = PlaceOf(comment);
  eOrigin[0] = at.left;
  eOrigin[1] = at.top;
  if (eHooks().hiliteToggle) eHooks().hiliteToggle();
}

static bool SameEdges(const oZone& a, const oZone& b) {
  // Only the edges count; a change of base line alone is not a change of size.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The comment's layout is dropped when an edit changed the size of its text.
static void ResizeAfterEdit(Obj** comment, const oZone& before) {
  // A Backspace that joined the comment to the one above has removed it.
  if (EditedComment() != comment) return;
  eHeader* root = CommentOf(comment)->text;
  if (root && !SameEdges(before, root->zone)) {
    DeSizeComment(comment);
    DeSizeObj(comment);
  }
}

void KeyComment(int32_t code) {
  Obj** comment = EditedComment();
  if (!comment) return;
  eHeader* root = CommentOf(comment)->text;
  if (!root) return;
  // A copy, because the edit below lays the text out again and overwrites the zone;
  // ResizeAfterEdit compares the two.
  oZone before = root->zone;
  if (eSelCount(Session.myContext.sels) == 0) {
    eExpr* s = root->get(0);
    if (!s || !s->isDxString()) {
      RunCommand("DoClarify", code);
      return;
    }
    // With nothing selected the key acts at the end of the text: an empty selection from count to
    // count.
    eSelect(s, s->count, s->count);
  }
  // These commands work on the notebook's statements, not on the comment's text, and are handled
  // before the editor sees the code.
  switch (code) {
    case kCmdNewMathStatement:
      ZeroTheSel();
      InsAssume(comment, 1);
      ScrollToCurrentSel();
      break;
    case kCmdNewTextComment: RunCommand("SplitComment", code); break;
    case kCmdNewIndependentVariable: RunCommand("DoNewIndepDecl", code); break;
    case kCmdNewRule: RunCommand("DoNewRule", code); break;
    case kCmdNewVariable: RunCommand("DoNewVarDef", code); break;
    case kCmdNewTable: RunCommand("DoNewTable", code); break;
    default:
      if (!eHooks().userCommand) oMissingHook("eHooks.userCommand");
      eHooks().userCommand(code, 1);
      break;
  }
  ResizeAfterEdit(comment, before);
}

void AsianKeyComment(uint16_t ch) {
  Obj** comment = EditedComment();
  if (!comment) return;
  eHeader* root = CommentOf(comment)->text;
  if (!root) return;
  const oZone before = root->zone;
  ProcessAsianKeystroke(ch);
  ResizeAfterEdit(comment, before);
}

// Makes the comment the edited one, works out where it stands in this view, and passes the editor
// a point that lies within the text.
void ClickComment(DrawContext& dc, Obj** comment, oPoint* where) {
  StartEditing(comment);
  eHeader* root = CommentOf(comment)->text;
  if (!root) return;
  SettWhere(dc, comment);
  eOrigin[0] = dc.tWhere.left;
  eOrigin[1] = dc.tWhere.top;
  // The press is brought into the text; an empty text still offers a zone two units wide.
  oZone z = {root->zone.left + eOrigin[0], root->zone.top + eOrigin[1],
             root->zone.right + eOrigin[0], root->zone.bottom + eOrigin[1], 0, 0};
  if (z.right - z.left < 2) z.right = z.left + 2;
  oPoint p = *where;
  // The zone's right and bottom edges are outside it. With left 10 and right 50, a press at 5
  // becomes 10 and one at 50 becomes 49.
  p.h = p.h < z.left ? z.left : p.h >= z.right ? z.right - 1 : p.h;
  p.v = p.v < z.top ? z.top : p.v >= z.bottom ? z.bottom - 1 : p.v;
  if (!eHooks().exprClick) oMissingHook("eHooks.exprClick");
  eHooks().exprClick(&p);
}

void IdleComment() {
  if (!EditedComment()) return;
  Session.commentTheory = (*EditedComment())->parent;
  Session.myContext.rulerMode = WorkingPrefs() ? WorkingPrefs()->rulerMode : 0;
  // Without a valid layout the comment has no reliable place, so the blink waits for a later call.
  if (!((*EditedComment())->flags & kFlagSizeValid)) return;
  const oZone at = PlaceOf(EditedComment());
  eOrigin[0] = at.left;
  eOrigin[1] = at.top;
  if (eHooks().hiliteBlink) eHooks().hiliteBlink();
}

void CommentPSFonts(Obj** comment) {
  if (!comment || !((*comment)->flags & kFlagSizeValid)) return;
  CommentData* data = CommentOf(comment);
  if (data && data->text) CollectDocFonts(data->text);
}

static void DeSizeCommentsIn(Obj** theory) {
  // The function calls itself for theories nested in theories, so the stack is checked at each
  // level.
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; i++) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    if ((*s)->type == oKind::Comment) DeSizeComment(s);
    if (IsTheory(s)) DeSizeCommentsIn(s);
  }
}

void DeDrawAllComments(Notebook* nb) {
  if (!nb || !nb->mainTheory) return;
  // The comments keep layouts of their own inside their trees, so those are dropped before the
  // notebook is redrawn.
  DeSizeCommentsIn(nb->mainTheory);
  DeDrawNotebook(nb);
}

// ---- pasting ---------------------------------------------------------------------------------

static void Insert(eExpr* e, bool unify) {
  // The expression belongs to this function from the start, so the early returns free it. The
  // pointer is cleared just before doInsertion, which takes it over.
  struct Owner {
    eExpr* e;
    ~Owner() { delete e; }
  } owner{e};
  if (!EditedComment() || !TheExprContext) return;
  if (eSelCount(eTheSelection) == 0) {
    eExpr* s = CommentOf(EditedComment())->text ? CommentOf(EditedComment())->text->get(0) : nullptr;
    if (!s) return;
    // With no selection the insertion goes to the end of the text.
    eSelect(s, s->count, s->count);
  }
  if (!eHooks().doInsertion) oMissingHook("eHooks.doInsertion");
  owner.e = nullptr;
  // The editor's flag has the opposite sense: 0 when words are to be joined, 1 when they are to
  // stay apart.
  eHooks().doInsertion(e, unify ? 0 : 1);
  if (unify) UnifyWords();
  PostPostModify();
}

void InsertExpr(eExpr* e) { Insert(e, true); }
void InsertExprNoUnify(eExpr* e) { Insert(e, false); }

// Types text as mathematics into a temporary assumption after the comment and answers its
// expression; the assumption is gone afterwards whatever happens.
static Obj** TypeAsMath(Obj** comment, const char* text, int32_t length) {
  Obj** theory = (*comment)->parent;
  InsAssume(comment, 0);
  // InsAssume leaves the selection in the new assumption, which is how it is found again.
  Obj** assumption = WorkingSel()[0].obj ? GetObjProp(WorkingSel()[0].obj) : nullptr;
  if (!assumption || !theory) return nullptr;
  Obj** expression = nullptr;
  uint8_t savedFortranish = Session.Fortranish, savedKeyboard = Session.FromKeyboard, savedFile = Session.FromFile;
  int16_t err = oCatchError([&] {
    // These flags are shared by the whole session, so they are saved above and restored even when
    // the text cannot be read.
    Session.Fortranish = 1;
    Session.FromKeyboard = 0;
    Session.FromFile = 0;
    NotebookReader in(oNewIMemoryStream(text, length));
    InterpText(in);
  });
  Session.Fortranish = savedFortranish;
  Session.FromKeyboard = savedKeyboard;
  Session.FromFile = savedFile;
  // The expression is taken out of the assumption so that it survives the deletion below; the
  // caller then owns it.
  if (err == 0 && (*assumption)->count > FirstSubObj(assumption))
    expression = TakeObj(assumption, FirstSubObj(assumption));
  ZeroTheSel();
  // Interpreting the text may have moved or replaced the assumption, so it is deleted only while
  // it still stands in this theory.
  if ((*assumption)->parent == theory) DeleteObj(theory, (*assumption)->index, (*assumption)->index + 1);
  if (err) oError(err);
  return expression;
}

void PasteIntoComment(const char* text, int32_t length, bool expressionFlavour, const std::string* utf8) {
  Obj** comment = EditedComment();
  if (!comment) return;
  // Data in the expression flavour is either read as a tree or ignored; it is not typed as text.
  if (expressionFlavour) {
    if (eExpr* e = TextToTree(text, length)) InsertExpr(e);
    return;
  }
  // Cells of another program's notebooks come as text; they are read before the text is
  // classified. Their reader knows the program's characters only.
  if (!utf8 && PasteCellIntoComment(text, length)) return;
  if (length >= 2 && text[0] == '~' && text[1] == 'Q') {
    // Copied statements: they go into the notebook, not into the text.
    ZeroTheSel();
    tUserCommand(kCmdPaste);
    return;
  }
  std::string terminated(text, static_cast<size_t>(length));
  // Comments of kinds other than 'c' skip the classification, so text that is no expression is
  // inserted as plain text.
  char resemblance = CommentOf(comment)->kind != 'c' ? 0
                     : utf8                        ? TextResemblanceUtf8(*utf8)
                                                   : TextResemblance(terminated.c_str());
  // Mathematics and tables hold no characters of other scripts: such text mostly in the
  // program's characters is typed as text, so that none of it is lost.
  if (utf8 && resemblance == 't') resemblance = 0;
  // A text that reads as an expression is inserted as one whatever it was classified as. Only
  // failing that do 't' (mathematics) and 'n' (a table) matter.
  eExpr* found = TextToTree(text, length);
  if (found || (resemblance != 't' && resemblance != 'n')) {
    if (found) {
      InsertExpr(found);
    } else if (utf8) {
      eInsertUtf8Text(*utf8);
    } else {
      if (!eHooks().insertText) oMissingHook("eHooks.insertText");
      eHooks().insertText(text, length);
    }
    return;
  }
  if (resemblance == 'n') {
    RunCommand("PasteNewTable", 0);
    return;
  }
  // Mathematics from elsewhere: typed, then set into the text.
  esel* saved = eSaveSel();
  // The selection is copied out because typing the mathematics leaves this comment. Afterwards
  // StartEditing returns to it and each part is selected again.
  int32_t n = EndSavedSel - StartSavedSel;
  std::vector<esel> keep(saved, saved + n);
  eDisposeSel(saved);
  Obj** expression = TypeAsMath(comment, text, length);
  StartEditing(comment);
  for (esel& e : keep) eSelectSel(&e);
  if (!expression) return;
  // The expression serves as input for the conversion and is disposed of on every way out, while
  // the editor tree goes to InsertExpr.
  struct Owner {
    Obj** e;
    ~Owner() { DisposeObjQuiet(e); }
  } owner{expression};
  // An unknown is the empty placeholder: nothing usable was typed, so nothing is inserted.
  if ((*expression)->type == oKind::Unknown) return;
  if (!eHooks().vornToExpr) oMissingHook("eHooks.vornToExpr");
  eExpr* tree = eHooks().vornToExpr(expression);
  Obj** main = WorkingNotebook() ? WorkingNotebook()->mainTheory : MainTheory;
  InsertExpr(tree);
  if (main) {
    // The temporary assumption came and went in the main theory, so that theory is compiled and
    // laid out again.
    VirginCompile(main);
    DeSizeObj(main);
  }
  ScrollToCurrentSel();
  ChangeNotebook();
}

void eDoPaste() {
  if (!EditedComment()) return;
  // An equation stored in a picture is tried first; otherwise the expression flavour is preferred
  // to text, and a plain picture comes last.
  if (PastePictureEquation()) return;
  int32_t mask = 0;
  oGetClipboardInfo(&mask);
  int32_t code = mask & kFlavourExpr ? kFlavourExpr : mask & kFlavourText ? kFlavourText : 0;
  if (!code) {
    if (!(mask & kFlavourPICT)) {
      oInfoDialog(kInfoNothingToPaste);
      return;
    }
    // A picture: the expression it carries, else the picture itself.
    if (eExpr* content = ClipboardPictureContent()) {
      InsertExpr(content);
      ChangeNotebook();
    }
    return;
  }
  // Plain text is read as UTF-8, so that characters without a Mac Roman form arrive as two-byte
  // characters; such a text is classified and typed in that form.
  std::string utf8;
  // The UTF-8 form is passed on only when it holds two-byte characters; other text takes the
  // ordinary path, which also recognizes cells.
  const bool twoByte = code == kFlavourText && oGetClipboardUtf8(&utf8) && HasTwoByteCharacters(utf8);
  char* text = nullptr;
  int32_t length = 0;
  oGetClipboardText(&text, &length, code);
  if (!text) return;
  struct Block {
    char* p;
    ~Block() { _oDisposeMem(p); }
  } block{text};
  PasteIntoComment(text, length, code == kFlavourExpr, twoByte ? &utf8 : nullptr);
}

// ---- the editor's change reports -------------------------------------------------------------

void PostLazyModifyComment(eExpr* node) {
  if (!EditedComment()) {
    eExpr* top = node;
    while (top->parent) top = top->parent;
    Obj** owner = top->isTemplate() ? static_cast<eHeader*>(top)->owner : nullptr;
    if (owner) SelectComment(owner);
  }
  Notebook* nb = WorkingNotebook();
  if (nb) nb->changed = 1;
  eChanges = 1;
  eInvalAbove(node);
  // A bulk edit (a paste) is laid out once, when it ends: laying out the whole comment after
  // each of its characters would cost the square of the text's length.
  if (kBulkMode) return;
  if (!nb || !EditedComment()) return;  // a tree that belongs to no comment: nothing to lay out
  eHeader* h = CommentOf(EditedComment())->text;
  if (!h) return;
  // A copy again: SizeComment overwrites the zone, and the comparison decides between laying the
  // statement out anew and just redrawing it.
  oZone before = h->zone;
  // Comments are laid out for the view they are edited in, on its context.
  oPane* view = WorkingView();
  DrawContext& dc = ViewContext(*nb, view);
  if (view) SetSizePort(dc, view);
  SizeComment(dc, EditedComment());
  if (!SameEdges(before, h->zone))
    DeSizeObj(EditedComment());
  else
    DeDrawObj(EditedComment());
}

void PostPostModify() {
  if (kBulkMode) return;
  // Nothing was changed, so the highlight is the only thing to bring up to date.
  if (!eChanges) {
    if (eHooks().hiliteToggle) eHooks().hiliteToggle();
    return;
  }
  Notebook* nb = WorkingNotebook();
  if (!nb || !EditedComment()) return;
  const oZone* target = nullptr;
  oZone area{};
  if (eTheSelection && eTheSelection[0].node) {
    esel first = eTheSelection[0];
    // The comment is edited in the working view: its parts are placed on that view's context.
    DrawContext& dc = ViewContext(*nb, WorkingView());
    const oZone statement = PlaceOf(EditedComment());
    eSetWhere(dc, first.node);
    first.node->getHiliteArea(dc, &first);
    // The selection's area is made relative to the statement: a left edge at 130 in a statement at
    // 100 becomes 30. An area lying wholly above or to the left is not passed on as a target.
    area = {eWhere[0] - statement.left, eWhere[1] - statement.top, eWhere[2] - statement.left,
            eWhere[3] - statement.top, 0, 0};
    if (area.right >= -1 && area.bottom >= -1) target = &area;
  }
  ResizeToBirddog(EditedComment(), static_cast<uint32_t>(-1), target);
}

void FindUndoAdjustOn(ExprContext*) {}
void FindUndoAdjustOff(ExprContext*) {}
void DeSizeThePane() { _oAssertionFailure(__FILE__, __LINE__, "DeSizeThePane"); }

// ---- installation ----------------------------------------------------------------------------

void InstallComments() {
  InitComments();
  ExprHooks().DisposeComment = DisposeComment;
  ExprHooks().DuplicateComment = DuplicateComment;
  // The statement hooks carry no context: comments are laid out and drawn on the program's own.
  StatementHooks().sizeComment = [](DrawContext& dc, Obj** comment) { SizeComment(dc, comment); };
  StatementHooks().drawComment = [](DrawContext& dc, Obj** comment) { DrawComment(dc, comment); };
  StatementHooks().commentKind = [](Obj** c) { return CommentOf(c)->kind; };
  TypesetHooks().DeSizeComment = DeSizeComment;
  NotebookHooks().ZeroComment = ZeroComment;
  NotebookHooks().theComment = [] { return EditedComment(); };
  eHooks().postLazyModify = PostLazyModifyComment;
  eHooks().commentTheory = [] { return Session.commentTheory; };
  RegisterCommand("DoNewComment", [](CommandContext& ctx) {
    // A command code of 0 means no kind was given, and 'c' is used.
    const int32_t kind = ctx.code();
    DoNewComment(nullptr, 1, kind ? static_cast<char>(kind) : 'c');
    return 0;
  });
  RegisterCommand("KeyComment", [](CommandContext& ctx) {
    const int32_t code = ctx.code();
    KeyComment(code);
    return 0;
  });
  RegisterCommand("SelectInComment", [](CommandContext&) {
    if (WorkingCommand().commandObject && (*WorkingCommand().commandObject)->type == oKind::Comment) SelectInComment(WorkingCommand().commandObject);
    return 0;
  });
  InstallCommentRecords();
  // A template file's default matrix is the first item of the encoding it carries.
  CatReadMatrix = [](oIStream* s) -> eExpr* {
    eExpr* root = ReadEncoding(s);
    // take removes the child from its parent, so deleting the root leaves the matrix intact for
    // the caller. An empty encoding gives null.
    eExpr* first = root->count > 0 ? root->take(0) : nullptr;
    delete root;
    return first;
  };
}

ExprContext& CommentContext() { return Session.myContext; }
