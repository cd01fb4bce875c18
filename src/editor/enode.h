// Editor nodes: the class family that holds the text of comments as a tree of rows, words,
// characters and templates, with the operations every node answers, the traversals, character
// location and the globals shared by the size, draw, click and editing passes.
#pragma once

#include <cstdint>

#include "core/object_heap.h"
#include "core/geometry.h"

class eExpr;
class eChar;
class eString;
class eMatrix;
class oGraphPort;
struct DrawContext;
struct ExprContext;
struct tsts;
struct Obj;

// A selection entry: a range inside one node (children of a string, characters of a word, a
// block of matrix cells). A null node ends a selection list.
struct esel {
  eExpr* node;
  int32_t from;
  int32_t to;
  int32_t from2;
  int32_t to2;
};

using exprFn = void (*)(eExpr*);
using charFn = void (*)(eChar*);
using selFn = void (*)(esel*);

// Value of whereChar when the node holds no such character.
inline constexpr int32_t kNoChar = -7777;

// Flag bits of eExpr::flags.
inline constexpr uint8_t kSizeValid = 1;
inline constexpr uint8_t kLaidOut = 2;

class eExpr : public oObject {
 public:
  eExpr* parent;
  int32_t index;
  int32_t count;
  oZone zone;
  int32_t em;
  uint8_t flags;
  uint8_t color;  // 3-3-2 red, green, blue; 0 is black
  int32_t nudgeX;  // 64ths of em, positive to the right
  int32_t nudgeY;  // 64ths of em, positive downwards

  eExpr* dupBytes() const override;
  virtual void init(int32_t n);
  ~eExpr() override = default;
  // A deep copy, detached. A cancel while copying frees what was copied so far, then unwinds.
  virtual eExpr* dupExpr() const;
  virtual void encodeText();
  virtual eExpr* get(int32_t i) const;
  virtual eExpr* take(int32_t i);
  virtual void set(int32_t i, eExpr* e);
  virtual void size(DrawContext& dc);
  virtual void shrink();
  virtual void draw(DrawContext& dc);
  // The highlight of s on the widget, from eWhere (the node's box) into eWhere; carets measure
  // their text on dc's measuring port.
  virtual void getHiliteArea(DrawContext& dc, esel* s);
  virtual void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew);
  virtual void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s);
  virtual void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s);
  virtual int32_t getSizeIndex(int32_t i);
  virtual void getEndSel(esel* s);
  virtual void getWholeSel(esel* s);
  virtual void cursor(int32_t*, int32_t*) {}
  virtual void desize();
  virtual eExpr* extract(esel* s);
  virtual void insert(esel* s, eExpr* e);
  virtual void insertIntoString(esel* s, eString* into);
  virtual void insertIntoMatrix(esel* s, eMatrix* into);
  virtual void traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf);
  virtual void traverseExpr(uint8_t split, uint8_t deep, exprFn ef, charFn cf);
  virtual void escape(esel* s);
  virtual void selectNext(esel* s);
  virtual void arrowLeft(esel* s);
  virtual void arrowRight(esel* s);
  virtual void arrowUp(esel* s);
  virtual void arrowDown(esel* s);
  virtual void arrowFromLeft(esel* s);
  virtual void arrowFromRight(esel* s);
  virtual void keystroke();
  virtual void backspace(int32_t dir);
  virtual void firstPosBackspace(int32_t i);
  virtual void newLine(int32_t);
  virtual void newField(int32_t);
  virtual void change() {}
  virtual bool isWord() const { return false; }
  virtual bool isSpace() const { return false; }
  virtual bool isPunctuation() const { return false; }
  virtual bool isTab() const { return false; }
  virtual bool isUFO() const { return false; }
  virtual bool isString() const { return false; }
  virtual bool isMatrix() const { return false; }
  virtual bool isTemplate() const { return false; }
  // x of the left edge of the first character c, in the node's own coordinates, or kNoChar.
  virtual int32_t whereChar(DrawContext& dc, uint8_t c);
  virtual void selectIn(esel* s);
  virtual void selectOut(esel* s);
  virtual void selectFirst(esel* s);
  virtual void severCohorts(eExpr* x, uint8_t flag);
  virtual void raiseLower(uint8_t up, int32_t i);
  virtual bool equal(eExpr* other, int32_t flag);
  virtual bool isDxMatrix() const { return false; }
  virtual bool isDxString() const { return false; }
  // Writes the node's text through the text generator (eHooks().putText).
  virtual void putText();
  virtual void asianKeystroke(uint16_t ch);
};

// Clears the layout state of a fresh node: laid out, left, top, centre line, nudges, colour.
void InitExpr(eExpr* e);
// e.whereChar(c) when that is 0 or more, else half the width of e's zone.
int32_t WhereChar(DrawContext& dc, eExpr* e, uint8_t c);

// Editor-wide state of the current pass or command (one editing thread).
extern int32_t eWhere[6];
extern int32_t eOrigin[2];
extern esel* TheSel;
extern int32_t TheCommand;
extern esel InsertedSel;
extern ExprContext* TheExprContext;
extern oGraphPort* TheExprWidget;
// Set by every reported change of the current editor command; cleared when a command opens.
extern uint8_t eChanges;
// A run of edits that is saved, laid out and painted once at its end.
extern uint8_t kBulkMode;

// Editor seams that later work provides; unregistered ones raise 13134.
// encodeText is filled by InstallEncodingHooks (formats/expr_encoding_write.cpp), postLazyModify
// and commentTheory by InstallComments (notebook/comments.cpp), both during NotebookStart. The
// other slots wait for the comment editor (on the not-built list).
struct EditorHooks {
  void (*preModify)(eExpr* e) = nullptr;
  void (*postModify)(eExpr* e) = nullptr;
  void (*encodeText)(eExpr* e) = nullptr;
  // The node's text through the current template strings; filled by InstallTextGeneration
  // (formats/text_generation.cpp) during NotebookStart.
  void (*putText)(eExpr* e) = nullptr;
  // A new node for the typed character of TheCommand in the style and colour it takes.
  eExpr* (*theCommandWord)() = nullptr;
  // Backspace at the very start of the edited text (joins the comment to the one above).
  void (*deleteAtStartOfExpr)(eExpr* e) = nullptr;
  // The style and colour of the character about to be typed.
  void (*getTheCommandFont)(DrawContext& dc, tsts* style, uint8_t* color) = nullptr;
  // The common style of the material a selection entry covers.
  void (*getAbstractFont)(esel* s, tsts* style) = nullptr;
  // Reports a changed node without opening an edit of its own (word merging).
  void (*postLazyModify)(eExpr* e) = nullptr;
  // The theory of the comment being laid out (its declared names make letters italic); null
  // when none.
  Obj** (*commentTheory)() = nullptr;
  // A paragraph's ruler: drawn above its text, and a press on it.
  void (*drawRuler)(DrawContext& dc, eExpr* paragraph) = nullptr;
  void (*rulerClick)(eExpr* paragraph, oPoint* where) = nullptr;
  // Turns the highlight of the edited expression off or on.
  void (*hiliteToggle)() = nullptr;
  // Sets the colours of guide mode before its background is painted (empty in the program:
  // guide mode's colours are the fixed guide background).
  void (*setGuideColors)() = nullptr;
  // Applies an editor command code to the edited expression; undoKind says how it is undone.
  void (*userCommand)(int32_t code, int32_t undoKind) = nullptr;
  // Inserts e (consumed) at the selection as one undoable change; clean: the plain insertion.
  void (*doInsertion)(eExpr* e, int32_t clean) = nullptr;
  // Types text into the selection.
  void (*insertText)(const char* text, int32_t length) = nullptr;
  // An editor tree of an expression tree (the expression is left as it was).
  eExpr* (*vornToExpr)(Obj** expression) = nullptr;
  // A press (anchor) dragged to current on the edited expression, tracked to the release.
  void (*exprClick)(oPoint* where) = nullptr;
  // Blinks the caret of the edited expression.
  void (*hiliteBlink)() = nullptr;

  // What the editing engine asks of the comment that holds the edited expression; filled by
  // InstallCommentEditor (notebook/comment_editing.cpp) during NotebookStart.
  // Closes an editor command: re-sizes the comment so that the selection shows.
  void (*postPostModify)() = nullptr;
  // The comment being edited and the active notebook, as the undo snapshot remembers them.
  void* (*editedComment)() = nullptr;
  void* (*activeNotebook)() = nullptr;
  // Makes root (consumed) the edited comment's text (undo swaps trees).
  void (*installRoot)(eExpr* root) = nullptr;
  // The clipboard: copy the selection (cut, as a picture, with the expression flavour), paste.
  void (*copy)(uint8_t cut, uint8_t asPicture, int32_t withExpression) = nullptr;
  void (*paste)() = nullptr;
  // A notebook command code (the editor's 0x6101-0x6104 reach the notebook's 0x7560-0x7564).
  void (*notebookCommand)(int32_t code) = nullptr;
  // Leave the text and select the comment whole; select every statement.
  void (*leaveText)() = nullptr;
  void (*selectEverything)() = nullptr;
  // Commands of later work, reached through the registry: split the comment at the caret, flip
  // the ruler mode, the matrix index dialog (0 when cancelled).
  void (*splitComment)() = nullptr;
  void (*flipRulerMode)() = nullptr;
  int32_t (*prepInsertIJ)() = nullptr;
  // Type styles of the selection (comment styles): prepare a style to apply, apply it to an
  // entry, the font, size and style dialog (0 when cancelled), the keyboard following the style.
  void (*prepChangeFont)(DrawContext& dc, const tsts* style) = nullptr;
  void (*setFont)(esel* entry) = nullptr;
  int32_t (*fssPrep)() = nullptr;
  void (*setExprPaneFont)(int32_t onlyIfChanged) = nullptr;
};
void PostLazyModify(eExpr* e);
eExpr* TheCommandWord();
void eDeleteAtStartOfExpr(eExpr* e);
EditorHooks& eHooks();
void PreModify(eExpr* e);
void PostModify(eExpr* e);
