// Words: the factory, replacement, typing, deleting, cutting, layout, drawing, clicks,
// navigation, merging, and the function-name list with the automatic-spacing rules.
#include "editor/eword.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/memory.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "expr/leaves.h"
#include "expr/variables.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"

// Implements text words as items of an eString: text is edited in place while it fits, and
// otherwise a new word takes the old one's slot. An edit can replace the word or its string, so
// code goes on with the returned object. Typing and inserting split words, and UnifyWords joins
// like neighbours again. Sizing comes before drawing, carets and clicks, which use the font and
// ink offset it leaves, together with the global eWhere. A list of function names helps to decide
// automatic spacing.
#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

uint8_t AutoSpacing = 0;
uint8_t oDoingMathSpeakComment = 0;
static char prevtext[kMaxWordLength + 1];

// ---- factory and replacement -----------------------------------------------------------------

void eSetUpWord(eWord* w, const char* text, int32_t len, int32_t capacity, const eStyle& style, uint8_t color) {
  InitExpr(w);
  w->init(0);
  w->style = style;
  w->fontIndex = kUnsizedFont;
  w->inkMode = 0;
  w->capacity = capacity;
  w->length = len;
  w->inkOffset = 0;
  w->color = color;
  // An empty word may come without text at all (a two-byte word of no characters in a file).
  if (len > 0) memcpy(w->text(), text, static_cast<size_t>(len));
  memset(w->text() + len, 0, static_cast<size_t>(capacity - len));
}

static eWord* NewWordPacked(const char* text, int32_t len, int32_t minCapacity, const eStyle& style,
                            uint8_t color) {
  if (len > kMaxWordLength) len = kMaxWordLength;
  // One byte more than the text, for its closing zero: 3 characters with minCapacity 0 give
  // capacity 4 and 3 extra bytes, set just before the allocation they are meant for.
  int32_t capacity = std::max(len + 1, minCapacity);
  mObjectExtraSize = capacity - 1;
  eWord* w = new eWord();
  eSetUpWord(w, text, len, capacity, style, color);
  return w;
}

eWord* eNewWord(const char* text, int32_t minCapacity, const tsts* style, uint8_t color) {
  eStyle packed{};
  PackTypeStyle(style, &packed);
  return NewWordPacked(text, static_cast<int32_t>(strlen(text)), minCapacity, packed, color);
}

eWord::~eWord() { eReplaceSel(this, nullptr); }

eWord* eWord::dupBytes() const {
  eWord* copy = oDupBytes(*this);
  // The text runs past the declared member into padding and extra bytes.
  memcpy(copy->text(), text(), static_cast<size_t>(capacity));
  return copy;
}

eWord* eWord::newOfKind(const char* t, int32_t len, int32_t minCapacity) const {
  return NewWordPacked(t, len, minCapacity, style, color);
}

eWord* eWord::replace(int32_t from, int32_t to, const char* s) {
  return replaceBytes(from, to, s, static_cast<int32_t>(strlen(s)));
}

// Returns the word that now holds the text, which is this one only if the result fits its
// capacity. Otherwise this word has given up its place, and callers must go on with the result
// alone.
eWord* eWord::replaceBytes(int32_t from, int32_t to, const char* s, int32_t n) {
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  // A word holds at most 255 characters; what would pass that is not inserted.
  n = std::min(n, kMaxWordLength - (length - (to - from)));
  int32_t newLength = from + n + (length - to);
  // Strictly less, to leave a byte for the closing zero, which the memmove carries along with the
  // tail.
  if (newLength < capacity) {
    memmove(text() + from + n, text() + to, static_cast<size_t>(length - to + 1));
    memcpy(text() + from, s, static_cast<size_t>(n));
    length = newLength;
    desize();
    return this;
  }
  char buffer[kMaxWordLength + 1];
  memcpy(buffer, text(), static_cast<size_t>(from));
  memcpy(buffer + from, s, static_cast<size_t>(n));
  memcpy(buffer + from + n, text() + to, static_cast<size_t>(length - to));
  // Spare room saves making a new word at each keystroke: a full word of 3 with one character
  // added gets capacity 6, enough for 5 characters.
  int32_t cap = std::max(newLength + 1, std::min(2 * length, kMaxWordLength + 1));
  eWord* w = newOfKind(buffer, newLength, cap);
  // The replacement keeps the word's place in every respect the user set, nudges included.
  w->nudgeX = nudgeX;
  w->nudgeY = nudgeY;
  // Selection entries move to w before the old word goes, because its destructor calls eReplaceSel
  // with null.
  eReplaceSel(this, w);
  if (parent)
    parent->set(index, w);
  else
    delete this;
  return w;
}

eExpr* eWord::extract(esel* sel) {
  if (sel->from == sel->to) return nullptr;
  int32_t from = std::clamp(sel->from, 0, length), to = std::clamp(sel->to, from, length);
  return newOfKind(text() + from, to - from, 0);
}

static eString* ParentString(eExpr* e) {
  return e->parent && e->parent->isString() ? static_cast<eString*>(e->parent) : nullptr;
}

// Puts e in place of the selected characters, which are removed first. Then e takes the slot of an
// emptied word, goes beside the word at either end, or goes between two halves of it.
void eWord::insert(esel* sel, eExpr* e) {
  oCheckStack();
  // Taking text out always fits the capacity, so replace keeps this object and its members stay
  // usable below.
  replace(sel->from, sel->to, "");
  int32_t at = std::clamp(sel->from, 0, length), k = index;
  eString* p = ParentString(this);
  if (length == 0) {
    if (p) {
      eString* t = p->replace(k, k + 1, 0);
      esel s = {t, k, k, 0, 0};
      t->insert(&s, e);
    } else {
      e->getWholeSel(&InsertedSel);
      delete this;
    }
    return;
  }
  if (at == 0 || at == length) {
    if (!p) {
      eAssertTag(at == 0 ? "eWord::insert(left)" : "eWord::insert(right)");
      return;
    }
    int32_t pos = at == 0 ? k : k + 1;
    esel s = {p, pos, pos, 0, 0};
    p->insert(&s, e);
    return;
  }
  if (!p) {
    eAssertTag("eWord::insert(middle)");
    return;
  }
  // Copied before the zero below cuts the text. With "abcd" and at = 2, this word keeps "ab", rest
  // puts "cd" in slot k + 1, and inserting e there pushes rest to the right.
  eWord* rest = newOfKind(text() + at, length - at, 0);
  text()[at] = 0;
  length = at;
  desize();
  eString* t = p->replace(k + 1, k + 1, 1);
  t->set(k + 1, rest);
  esel s = {t, k + 1, k + 1, 0, 0};
  t->insert(&s, e);
}

// ---- typing and deleting ---------------------------------------------------------------------

static int32_t CharClass(DrawContext& dc, uint8_t c, const tsts* style) { return oGetCharType(c, eFamilyOf(dc, style)); }

// A style as a character keeps it: packing settles the fields that have more than one spelling.
static void Canonical(tsts* s) {
  eStyle packed{};
  PackTypeStyle(s, &packed);
  UnpackTypeStyle(s, &packed);
}

// The typed character goes into this word, to the head of a new word with the text after the
// caret, between the two halves as an item, or after the word as an item. The word's first
// character stands for the class of the whole.
void eWord::keystroke() {
  eWidgetContext dc;  // the edit's own context
  PreModify(this);
  tsts cmdStyle, wordStyle;
  uint8_t cmdColor = 0;
  GetTheCommandFont(dc, &cmdStyle, &cmdColor);
  Canonical(&cmdStyle);
  UnpackTypeStyle(dc, &wordStyle, &style);
  uint8_t ch = static_cast<uint8_t>(TheCommand & 0xFF);
  int32_t typedClass = CharClass(dc, ch, &cmdStyle);
  bool classChanged = typedClass != CharClass(dc, static_cast<uint8_t>(text()[0]), &wordStyle);
  bool isSpace = typedClass == 3;
  bool styleChanged = !SameTypeStyle(&cmdStyle, &wordStyle);
  bool spacing = AutoSpacing && IsMathTypeSituation(dc, this, &wordStyle, ch);
  int32_t from = std::clamp(TheSel->from, 0, length), to = std::clamp(TheSel->to, from, length);
  char typed[2] = {static_cast<char>(ch), 0};

  // Typing lets a word of 16 characters grow to 17; the next character then goes to a new item.
  if (length <= 16 && !styleChanged && !classChanged && !isSpace && !spacing && color == cmdColor) {
    eWord* w = replace(from, to, typed);
    eSelect(w, from + 1, from + 1);
    PostModify(w);
    return;
  }
  eString* p = ParentString(this);
  if (!p) {
    eAssertTag("eWord::keystroke");
    return;
  }
  // Cut the word at the caret; a selected range goes.
  char rest[kMaxWordLength + 1];
  int32_t restLength = length - to;
  // Saved before the cut, since the zero written at from can overwrite its first character.
  memcpy(rest, text() + to, static_cast<size_t>(restLength) + 1);
  text()[from] = 0;
  length = from;
  desize();
  int32_t k = index;
  bool empty = length == 0;

  if (restLength > 0 && !styleChanged && !classChanged && color == cmdColor) {
    // Only too long: the typed character starts a new word with the rest.
    char joined[kMaxWordLength + 2];
    joined[0] = static_cast<char>(ch);
    memcpy(joined + 1, rest, static_cast<size_t>(restLength) + 1);
    eWord* n = NewWordPacked(joined, std::min(restLength + 1, kMaxWordLength), 0, style, color);
    // A cut at the very start leaves nothing worth keeping: the new word takes the slot.
    eString* t = empty ? p->replace(k, k + 1, 1) : p->replace(k + 1, k + 1, 1);
    t->set(empty ? k : k + 1, n);
    eSelect(n, 1, 1);
    PostModify(n);
    return;
  }
  if (restLength > 0) {
    eWord* r = NewWordPacked(rest, restLength, 0, style, color);
    eExpr* n = TheCommandWord();
    // The last argument is the number of slots opened for set to fill. With "abcd" in slot 5 and
    // the caret at 2, the typed item goes to 6 and "cd" to 7; with the caret at 0 the emptied
    // word's slot goes too, and they take 5 and 6.
    eString* t = empty ? p->replace(k, k + 1, 2) : p->replace(k + 1, k + 1, 2);
    int32_t at = empty ? k : k + 1;
    t->set(at, n);
    t->set(at + 1, r);
    esel e;
    n->getEndSel(&e);
    eSelectSel(&e);
    PostModify(r);
    return;
  }
  eExpr* n = eNewChar(ch, &cmdStyle, cmdColor);
  eString* t;
  int32_t at;
  if (empty) {
    t = p->replace(k, k + 1, 1);
    at = k;
  } else if (spacing) {
    // The pseudo item takes k + 1 and the character k + 2, so the spacing stands between the word
    // and what was typed.
    t = p->replace(k + 1, k + 1, 2);
    t->set(k + 1, eNewPseudo('s', &cmdStyle, cmdColor));
    at = k + 2;
  } else {
    t = p->replace(k + 1, k + 1, 1);
    at = k + 1;
  }
  t->set(at, n);
  esel e;
  n->getEndSel(&e);
  eSelectSel(&e);
  PostModify(n);
}

// TheSel still points here after backspace returns, so a local would not do.
static esel wordBackspaceSel;

void eWord::backspace(int32_t dir) {
  oCheckStack();
  PreModify(this);
  int32_t from = std::clamp(TheSel->from, 0, length), to = std::clamp(TheSel->to, from, length);
  if (from == to) {
    // A caret first grows to a range of one character, before it for a negative dir and after it
    // otherwise: caret 3 with dir -1 gives 2 to 3. The parent takes over only when that step
    // leaves the word.
    if (dir < 0 ? --from < 0 : ++to > length) {
      if (!parent) return;
      wordBackspaceSel = {parent, index, index, 0, 0};
      TheSel = &wordBackspaceSel;
      parent->backspace(dir);
      return;
    }
  }
  memmove(text() + from, text() + to, static_cast<size_t>(length - to + 1));
  length -= to - from;
  desize();
  eString* p = ParentString(this);
  if (length == 0 && p) {
    // Read first, because the word may no longer exist once its slot is removed; from there on
    // only t is used.
    int32_t k = index;
    eString* t = p->replace(k, k + 1, 0);
    eSelect(t, k, k);
    PostModify(t);
    return;
  }
  eSelect(this, from, from);
  PostModify(this);
}

// ---- classes of the text ---------------------------------------------------------------------

bool eWord::isPunctuation() const {
  // The length test matters, since strchr also finds the closing zero and would accept an empty
  // word.
  return length > 0 && strchr(".,;:?'\")!", text()[0]) != nullptr;
}

bool eWord::alphabetic(DrawContext& dc) {
  tsts own;
  UnpackTypeStyle(dc, &own, &style);
  return length > 0 && CharClass(dc, static_cast<uint8_t>(text()[0]), &own) == 0;
}

bool eWord::funcname() {
  if (oDoingMathSpeakComment || !OneCharSym(text())) return true;
  Obj** theory = eHooks().commentTheory ? eHooks().commentTheory() : nullptr;
  return NameLookup(theory, text()) == nullptr;
}

// ---- layout and drawing ----------------------------------------------------------------------

void eWord::size(DrawContext& dc) {
  eChar::size(dc);
  if (inkMode) {
    dc.SizePort->stringZone(text(), fontIndex, &zone);
    // Ink that starts left of the origin moves the text right, so that the zone begins at 0: left
    // -3 and right 20 become offset 3, left 0 and right 23.
    inkOffset = zone.left < 0 ? -zone.left : 0;
    zone.left = 0;
    zone.right += inkOffset;
  } else {
    const oFontEntry* f = oGetMetrics(fontIndex, dc.SizePort->sixteenPoints);
    int32_t a = f ? f->metrics.ascent : 0, d = f ? f->metrics.descent : 0;
    em = f ? f->metrics.height : em;
    // Height comes from the font rather than the letters, so words in one font share height and
    // baseline; the last value is the baseline's distance from the top.
    zone = {0, 0, dc.SizePort->stringWidth(text(), fontIndex), a + d, a - d, a};
    inkOffset = 0;
  }
  // A prime after f would touch the f's overhang: it moves right by its own width.
  if (text()[0] == '\'' && prevtext[0] == 'f') {
    int32_t w = dc.SizePort->stringWidth("'", fontIndex);
    inkOffset += w;
    zone.right += w;
  }
  // Kept for the next word sized, so the prime test above works only if words are sized from left
  // to right.
  memcpy(prevtext, text(), static_cast<size_t>(length) + 1);
}

void eWord::draw(DrawContext& dc) {
  if (fontIndex == kUnsizedFont || !dc.DrawPort) return;
  if (ColorFillMode) {
    oZone z = {eWhere[0] - 7, eWhere[1] - 7, eWhere[2] + 7, eWhere[3] + 7, 0, 0};
    dc.DrawPort->eraseZone(&z);
    return;
  }
  dc.DrawPort->drawString(text(), fontIndex, eWhere[0] + inkOffset, eWhere[1] + eWhere[5]);
}

static int32_t PrefixWidth(DrawContext& dc, eWord* w, int32_t i) {
  if (!dc.SizePort || w->fontIndex == kUnsizedFont) return 0;
  char buffer[kMaxWordLength + 1];
  memcpy(buffer, w->text(), static_cast<size_t>(i));
  buffer[i] = 0;
  return dc.SizePort->stringWidth(buffer, w->fontIndex);
}

// The outer places use the edges of eWhere, which must hold this word's area; places inside add
// the ink offset and the width of the text before them.
int32_t eWord::getCaret(DrawContext& dc, int32_t i) {
  if (i <= 0) return eWhere[0];
  if (i < length) return eWhere[0] + inkOffset + PrefixWidth(dc, this, i);
  return eWhere[2];
}

int32_t eWord::charOffset(DrawContext& dc, int32_t x) {
  int32_t before = 0;
  for (int32_t i = 0; i < length; i++) {
    int32_t after = PrefixWidth(dc, this, i + 1);
    // The midpoint of a character decides between the places on its two sides. For a character
    // from 10 to 24 it is 17, so x = 16 gives the place before it and 17 the one after.
    if (x < (before + after + 1) / 2) return i;
    before = after;
  }
  return length;
}

void eWord::getHiliteArea(DrawContext& dc, esel* s) {
  // Both places are worked out before eWhere is narrowed, because getCaret reads it.
  int32_t a = getCaret(dc, s->from), b = getCaret(dc, s->to);
  eWhere[0] = std::min(a, b);
  eWhere[2] = std::max(a, b);
}

void eWord::getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) {
  *start = 0;
  *end = zone.right;
  *skew = 0;
  if (dc.SizePort && fontIndex != kUnsizedFont) dc.SizePort->getAccentLoc(text(), fontIndex, start, end, skew);
  *start += inkOffset;
  *end += inkOffset;
  *skew += inkOffset;
}

static void WordClick(DrawContext& dc, eWord* w, oPoint* anchor, oPoint* current, esel* sel) {
  int32_t x0 = eWhere[0] + w->inkOffset;
  *sel = {w, 0, 0, 0, 0};
  if (eDoubleClick) {
    sel->to = w->length;
    return;
  }
  int32_t a = anchor->h - x0, b = current->h - x0;
  if (a > b) std::swap(a, b);
  // Each end is pushed outward by a sixteenth of an em, so a click near a character's middle
  // selects it. With em 64 and a character from 10 to 24, a click at 16 tests 12 and 20 and takes
  // the character, while 22 tests 18 and 26 and leaves a caret.
  int32_t slack = w->em / 16;
  sel->from = w->charOffset(dc, a - slack);
  sel->to = w->charOffset(dc, b + slack);
}

void eWord::click(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { WordClick(dc, this, a, c, s); }
void eWord::rclick(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { WordClick(dc, this, a, c, s); }

int32_t eWord::whereChar(DrawContext& dc, uint8_t c) {
  for (int32_t k = 0; k < length; k++)
    if (static_cast<uint8_t>(text()[k]) == c) {
      int32_t tail = dc.SizePort && fontIndex != kUnsizedFont ? dc.SizePort->stringWidth(text() + k, fontIndex) : 0;
      return zone.right - zone.left - tail;
    }
  return kNoChar;
}

// ---- traversal and navigation ----------------------------------------------------------------

void eWord::traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) {
  if (!split) {
    if (ef) ef(this);
    if (cf) cf(this);
    if (s->from == s->to && sf) sf(s);
    return;
  }
  // An empty word meets this test too, so ef and cf get it and sf does not.
  if (s->from == 0 && s->to == length) {
    if (ef) ef(this);
    if (cf) cf(this);
    InsertedSel = *s;
    return;
  }
  esel keep = *s;
  eExpr* x = extract(&keep);
  if (!x) {
    InsertedSel = keep;
    if (sf) sf(&keep);
    return;
  }
  // The callbacks act on the copy of the selected characters, which then takes their place.
  x->traverseExpr(1, deep, ef, cf);
  PreModify(this);
  insert(&keep, x);
  PostModify(InsertedSel.node);
}

void eWord::getEndSel(esel* s) { *s = {this, length, length, 0, 0}; }
void eWord::getWholeSel(esel* s) { *s = {this, 0, length, 0, 0}; }

void eWord::escape(esel*) {
  oCheckStack();
  if (!parent) return;
  esel w = {parent, 0, parent->count, 0, 0};
  parent->escape(&w);
}

void eWord::selectNext(esel*) {
  oCheckStack();
  if (!parent) return;
  esel w = {parent, 0, parent->count, 0, 0};
  parent->selectNext(&w);
}

void eWord::selectIn(esel* s) { eSelectSel(s); }
void eWord::selectFirst(esel* s) { eSelectSel(s); }

void eWord::selectOut(esel* s) {
  eString* p = ParentString(this);
  if (!p) {
    eSelectSel(s);
    return;
  }
  esel w;
  // When the word is its string's only item and fully selected, selecting the string would cover
  // the same text, so the selection steps out to the string's parent.
  if (s->from == 0 && s->to == length && p->count == 1) {
    if (!p->parent || !p->parent->parent) return;
    p->parent->getWholeSel(&w);
  } else {
    p->getWholeSel(&w);
  }
  eSelectSel(&w);
}

void eWord::arrowLeft(esel* s) {
  oCheckStack();
  // A range without Shift folds to its left end. At the word's start the parent goes on from the
  // place in front of the word.
  if (s->from != s->to && !mShiftModifier) {
    eArrowSel(this, s->from, 0, s);
  } else if (s->from <= 0) {
    if (!parent) return;
    esel c = {parent, index, index, 0, 0};
    parent->arrowLeft(&c);
  } else {
    eArrowSel(this, s->from - charBytes(), 0, s);
  }
}

void eWord::arrowRight(esel* s) {
  oCheckStack();
  if (s->from != s->to && !mShiftModifier) {
    eArrowSel(this, s->to, 0, s);
  } else if (s->to >= length) {
    if (!parent) return;
    esel c = {parent, index + 1, index + 1, 0, 0};
    parent->arrowRight(&c);
  } else {
    eArrowSel(this, s->to + charBytes(), 0, s);
  }
}

// The place before the first character is the one the caret comes from, so entry lands one
// character in.
void eWord::arrowFromLeft(esel* s) { eArrowSel(this, charBytes(), 0, s); }
void eWord::arrowFromRight(esel* s) { eArrowSel(this, length - charBytes(), 0, s); }

// ---- merging ---------------------------------------------------------------------------------

static bool Mergeable(DrawContext& dc, eWord* left, eWord* right) {
  if (left->nudgeX != right->nudgeX || left->nudgeY != right->nudgeY) return false;
  if (left->color != right->color || left->isAsian() != right->isAsian()) return false;
  // Lengths 8 and 7 may join, 8 and 8 may not. Empty words have no first character for the class
  // test below.
  if (left->length + right->length > 15 || left->length == 0 || right->length == 0) return false;
  tsts a, b, own;
  // Both styles are compared after being imposed on standard style 0, so words that spell their
  // style differently but come out alike can join.
  a = dc.style.TheTypeStyles[0];
  UnpackTypeStyle(dc, &own, &left->style);
  ImposeTypeStyle(dc, &a, &own);
  b = dc.style.TheTypeStyles[0];
  UnpackTypeStyle(dc, &own, &right->style);
  ImposeTypeStyle(dc, &b, &own);
  if (!SameTypeStyle(&a, &b)) return false;
  // Two-byte characters have no classes.
  if (left->isAsian()) return true;
  return CharClass(dc, static_cast<uint8_t>(left->text()[0]), &a) ==
         CharClass(dc, static_cast<uint8_t>(right->text()[0]), &b);
}

// Turns a string place at the joined pair into a place in the merged text. With k = 4, "ab" and
// "cde", place 3 becomes 0, 4 becomes 2 and 5 stays 5.
static int32_t MapBoundary(int32_t p, int32_t k, int32_t leftLength, int32_t merged) {
  return p == k - 1 ? 0 : p == k ? leftLength : merged;
}

// Joins like neighbours in the strings that the selection touches. The saved entries are changed
// at each merge to follow the text, and are selected again only after the last one.
void UnifyWords() {
  eWidgetContext dc;  // the edit's own context
  if (!TheExprContext) return;
  esel* saved = eSaveSel();
  for (esel* e = StartSavedSel; e < EndSavedSel; e++) {
    if (!e->node) continue;
    eExpr* owner = e->node->isString() ? e->node : e->node->parent;
    if (!owner || !owner->isString()) continue;
    eString* s = static_cast<eString*>(owner);
    for (int32_t k = 1; k < s->count; k++) {
      eExpr* l = s->get(k - 1);
      eExpr* r = s->get(k);
      if (!l || !r || !l->isWord() || !r->isWord()) continue;
      eWord* left = static_cast<eWord*>(l);
      eWord* right = static_cast<eWord*>(r);
      if (!Mergeable(dc, left, right)) continue;
      // Read now, since replaceBytes may lengthen left or put another word in its place.
      int32_t leftLength = left->length;
      bool leftNamed = false, rightNamed = false;
      eWord* w = left->replaceBytes(left->length, left->length, right->text(), right->length);
      for (esel* x = StartSavedSel; x < EndSavedSel; x++) {
        if (!leftNamed && x->node == left) {
          x->node = w;
          leftNamed = true;
        } else if (!rightNamed && x->node == right) {
          *x = {w, x->from + leftLength, x->to + leftLength, 0, 0};
          rightNamed = true;
        } else if (x->node == s) {
          auto near = [k](int32_t p) { return p >= k - 1 && p <= k + 1; };
          if (near(x->from) && near(x->to)) {
            *x = {w, MapBoundary(x->from, k, leftLength, w->length),
                  MapBoundary(x->to, k, leftLength, w->length), 0, 0};
          } else {
            // Slot k is about to go. With k = 4, a range 2 to 6 becomes 2 to 5, and 4 to 7 becomes
            // 3 to 6, which takes in the whole merged word.
            if (x->from >= k) x->from--;
            if (x->to > k) x->to--;
          }
        }
      }
      s = s->replace(k, k + 1, 0);
      PostLazyModify(s);
      // Cancels the loop's step, so the merged word is tried against its new right neighbour and a
      // row of like words can join in one pass.
      k--;
    }
  }
  for (esel* e = StartSavedSel; e < EndSavedSel; e++) eSelectSel(e);
  eDisposeSel(saved);
}

// ---- function names and automatic spacing ----------------------------------------------------

static const char HardwiredFuncsList[] =
    "lim\0ln\0log\0exp\0sin\0cos\0tan\0sec\0csc\0cot\0sinh\0cosh\0tanh\0sech\0csch\0coth\0"
    "arcsin\0arccos\0arctan\0arcsec\0arccsc\0arccot\0arcsinh\0arccosh\0arctanh\0arcsech\0"
    "arccsch\0arccoth\0";
static const uint8_t symops[30] = {185, 163, 179, 177, 164, 180, 171, 172, 174, 183,
                                   184, 186, 187, 196, 197, 199, 200, 201, 202, 203,
                                   204, 205, 206, 207, 215, 217, 218, 219, 220, 222};

static const char* eFuncsData = nullptr;
int32_t eFuncsDataN = 0;
static int32_t* eFuncsDataFirsts = nullptr;
// Offsets in list order, for positions and the longest-name search; eFuncsDataFirsts holds the
// same offsets sorted by name.
static int32_t* eFuncsDataSaveFirsts = nullptr;

static int CompareNames(const char* a, const char* b) {
  return strcmp(a, b);  // strcmp compares as unsigned bytes
}

void InitFuncsData() {
  eFuncsData = HardwiredFuncsList;
  // Adds to the count, which must therefore be 0 on entry; InitFuncs gets that from FreeFuncs. The
  // empty string after the last name ends the walk.
  for (const char* p = eFuncsData; *p; p += strlen(p) + 1) eFuncsDataN++;
}

void InitFuncs() {
  FreeFuncs();
  InitFuncsData();
  const int32_t n = eFuncsDataN;
  eFuncsDataSaveFirsts = static_cast<int32_t*>(oAllocMem(sizeof(int32_t) * static_cast<size_t>(n)));
  eFuncsDataFirsts = static_cast<int32_t*>(oAllocMem(sizeof(int32_t) * static_cast<size_t>(n)));
  int32_t at = 0;
  for (int32_t i = 0; i < n; i++) {
    // Each offset is the one before plus that name's length and its zero: "lim" is at 0, "ln" at
    // 4, "log" at 7.
    eFuncsDataSaveFirsts[i] = eFuncsDataFirsts[i] = at;
    at += static_cast<int32_t>(strlen(eFuncsData + at)) + 1;
  }
  std::sort(eFuncsDataFirsts, eFuncsDataFirsts + n, [](int32_t a, int32_t b) {
    return CompareNames(eFuncsData + a, eFuncsData + b) < 0;
  });
  eFuncsDataN = n;
}

void FreeFuncs() {
  if (eFuncsDataFirsts) _oDisposeMem(eFuncsDataFirsts);
  if (eFuncsDataSaveFirsts) _oDisposeMem(eFuncsDataSaveFirsts);
  eFuncsDataFirsts = eFuncsDataSaveFirsts = nullptr;
  eFuncsDataN = 0;
}

int32_t oCheckForMathSpeakFunction(const char* name) {
  // The names alone (InitFuncsData) are not yet sorted for the search.
  if (!eFuncsDataFirsts) return 0;
  // Relies on the order the sort in InitFuncs made with CompareNames; only a whole name in the
  // same case matches.
  int32_t lo = 0, hi = eFuncsDataN - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int c = CompareNames(name, eFuncsData + eFuncsDataFirsts[mid]);
    if (c == 0) return 1;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 0;
}

// Finds the length of the longest listed name that ends at pos, or 0. For "arcsin" at 6, "sin"
// gives 3 first and "arcsin" then raises it to 6.
int32_t MathTypeFuncLen(eWord* w, int32_t pos) {
  int32_t best = 0;
  pos = std::clamp(pos, 0, w->length);
  for (int32_t i = 0; i < eFuncsDataN; i++) {
    const char* name = eFuncsData + eFuncsDataSaveFirsts[i];
    int32_t n = static_cast<int32_t>(strlen(name));
    if (n > w->length || n > pos || n <= best) continue;
    if (memcmp(w->text() + pos - n, name, static_cast<size_t>(n)) == 0) best = n;
  }
  return best;
}

static bool IsOperatorByte(uint8_t c) {
  static const uint8_t extra[] = {173, 178, 179, 177, 208, 209, 214, 225, 197};
  // strchr also matches the closing zero, so a zero byte is ruled out separately.
  if (strchr("+-*/<=>", c) && c) return true;
  return std::find(std::begin(extra), std::end(extra), c) != std::end(extra);
}

static bool InSymops(uint8_t c) { return std::find(std::begin(symops), std::end(symops), c) != std::end(symops); }

static bool IsSymbolFamily(const char* f) {
  return strncmp(f, "Symbol", 6) == 0 || strncmp(f, "Qurfet", 6) == 0;
}

bool IsMathTypeOperator(DrawContext& dc, int32_t code) {
  uint8_t c = static_cast<uint8_t>(code & 0xFF);
  if (IsOperatorByte(c)) return true;
  // The low byte is the character and, when bits 12 to 15 hold 1, bits 8 to 11 are a style number:
  // 0x1241 is byte 0x41 in style 2.
  if (((code >> 12) & 0xF) != 1) return false;
  const tsts& s = dc.style.TheTypeStyles[(code >> 8) & 0xF];
  return IsSymbolFamily(eFamilyOf(dc, &s)) && InSymops(c);
}

// Spacing is called for when the command is an operator, when the character before the caret is
// one, or when the word is a finished function name.
bool IsMathTypeSituation(DrawContext& dc, eWord* w, const tsts* wordStyle, int32_t typed) {
  if (w->isAsian()) return false;
  if (IsMathTypeOperator(dc, TheCommand)) return true;
  uint8_t ch = static_cast<uint8_t>(typed);
  int32_t at = TheSel ? TheSel->from : w->length;
  if (at > 0 && at <= w->length && ch != ' ' && ch != '\t') {
    uint8_t before = static_cast<uint8_t>(w->text()[at - 1]);
    if (IsOperatorByte(before)) return true;
    if (InSymops(before) && IsSymbolFamily(eFamilyOf(dc, wordStyle))) return true;
  }
  if (!oCheckForMathSpeakFunction(w->text())) return false;
  char longer[kMaxWordLength + 2];
  // A character that makes a longer name holds the spacing back: "sin" with "h" gives "sinh" and
  // false, "sin" with "x" gives true.
  snprintf(longer, sizeof longer, "%s%c", w->text(), static_cast<char>(ch));
  return !oCheckForMathSpeakFunction(longer);
}

// Counts from 0 in list order, so "ln" gives 1; an unknown name, or a call before InitFuncs, gives
// -1.
int32_t eFuncListPosition(const char* name) {
  if (!eFuncsDataSaveFirsts) return -1;
  for (int32_t i = 0; i < eFuncsDataN; i++)
    if (CompareNames(name, eFuncsData + eFuncsDataSaveFirsts[i]) == 0) return i;
  return -1;
}
