// Words: runs of characters of one class (letters, digits, other signs) in one style and colour,
// measured and drawn as one string; typing into them, deleting, cutting and merging; the list of
// function names and the rules of automatic spacing around operators (both present, off).
#pragma once

#include <cstdint>

#include "editor/echar.h"

// Longest text a word holds.
inline constexpr int32_t kMaxWordLength = 255;

class eWord : public eChar {
 public:
  int32_t capacity;   // text bytes allocated, terminator included
  int32_t length;     // text bytes in use, at most kMaxWordLength
  int32_t inkOffset;  // zone left to text origin (ink-box sizing)
  char text_[1];      // zero-terminated; the rest lies in the block's extra bytes
  char* text() const { return const_cast<char*>(text_); }

  eWord* dupBytes() const override;
  ~eWord() override;
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void getHiliteArea(DrawContext& dc, esel* s) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void getEndSel(esel* s) override;
  void getWholeSel(esel* s) override;
  eExpr* extract(esel* s) override;
  void insert(esel* s, eExpr* e) override;
  void traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) override;
  void escape(esel* s) override;
  void selectNext(esel* s) override;
  void selectIn(esel* s) override;
  void selectOut(esel* s) override;
  void selectFirst(esel* s) override;
  void arrowLeft(esel* s) override;
  void arrowRight(esel* s) override;
  void arrowFromLeft(esel* s) override;
  void arrowFromRight(esel* s) override;
  void keystroke() override;
  void asianKeystroke(uint16_t ch) override;
  void backspace(int32_t dir) override;
  void newLine(int32_t i) override;
  void newField(int32_t i) override;
  bool isWord() const override { return true; }
  bool isPunctuation() const override;
  // Same text and the same kind (two-byte or not); style, colour and nudges do not count.
  bool equal(eExpr* other, int32_t flag) override;
  int32_t whereChar(DrawContext& dc, uint8_t c) override;
  bool alphabetic(DrawContext& dc) override;
  bool funcname() override;
  // Left edge of character i, absolute, from eWhere.
  virtual int32_t getCaret(DrawContext& dc, int32_t i);
  // The word now standing in this one's place (this one, or a new one when the text outgrows
  // the allocation) with characters from..to-1 replaced by s.
  eWord* replace(int32_t from, int32_t to, const char* s);
  // The same with n bytes of s.
  virtual eWord* replaceBytes(int32_t from, int32_t to, const char* s, int32_t n);
  // A new word of the same kind, style and colour holding length bytes of text.
  virtual eWord* newOfKind(const char* text, int32_t length, int32_t minCapacity) const;
  virtual bool isAsian() const { return false; }
  // Bytes a character takes: the arrows step over whole characters.
  int32_t charBytes() const { return isAsian() ? 2 : 1; }

  // Text position under x (relative to the text origin): characters whose middle lies left of x.
  int32_t charOffset(DrawContext& dc, int32_t x);
};

// Fills a freshly allocated word of capacity bytes: header as new, len bytes of text, the rest
// zero.
void eSetUpWord(eWord* w, const char* text, int32_t len, int32_t capacity, const eStyle& style, uint8_t color);

// A word of text in style (not null) and colour with room for at least minCapacity bytes.
eWord* eNewWord(const char* text, int32_t minCapacity, const tsts* style, uint8_t color);

// Merges neighbouring compatible words in the strings of the current selection.
void UnifyWords();

// Function names: the built-in list (never loaded: nothing calls InitFuncs).
extern uint8_t AutoSpacing;
extern int32_t eFuncsDataN;
// Set while a comment is written as spoken text: every word then counts as a function name.
extern uint8_t oDoingMathSpeakComment;
// The built-in names as the list (its count added to eFuncsDataN), not yet sorted.
void InitFuncsData();
void InitFuncs();
void FreeFuncs();
int32_t oCheckForMathSpeakFunction(const char* name);
// Position of name in the function-name list as loaded (not sorted), or -1.
int32_t eFuncListPosition(const char* name);
int32_t MathTypeFuncLen(eWord* w, int32_t pos);
bool IsMathTypeOperator(DrawContext& dc, int32_t code);
bool IsMathTypeSituation(DrawContext& dc, eWord* w, const tsts* wordStyle, int32_t typed);
