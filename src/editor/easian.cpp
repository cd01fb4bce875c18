// Two-byte words: the factory, typing a two-byte character at every kind of node that takes
// one, deleting, replacing, layout, drawing, clicks and arrows in steps of two bytes.
#include "editor/easian.h"

#include <algorithm>
#include <cstring>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"

#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

// Typing joins characters into one word up to this many bytes.
static constexpr int32_t kJoinLimit = 250;
// The longest two-byte text a word holds: whole characters within a word's 255 bytes.
static constexpr int32_t kMaxAsianLength = kMaxWordLength - 1;

// ---- factory ---------------------------------------------------------------------------------

static eAsian* NewAsianPacked(const char* bytes, int32_t len, int32_t minCapacity, const eStyle& style,
                              uint8_t color) {
  len = std::clamp(len, 0, kMaxAsianLength) & ~1;
  // Two terminating zero bytes: the text read as units ends with a zero unit.
  const int32_t capacity = std::max(len + 2, minCapacity);
  mObjectExtraSize = capacity - 1;
  eAsian* w = new eAsian();
  eSetUpWord(w, bytes, len, capacity, style, color);
  return w;
}

static eStyle Packed(const tsts* style) {
  eStyle packed{};
  PackTypeStyle(style, &packed);
  return packed;
}

eAsian* eNewAsian(const uint16_t* text, int32_t count, int32_t minCapacity, const tsts* style,
                  uint8_t color) {
  count = std::clamp(count, 0, kMaxAsianLength / 2);
  char bytes[kMaxWordLength + 1];
  memcpy(bytes, text, static_cast<size_t>(count) * 2);
  return NewAsianPacked(bytes, 2 * count, minCapacity, Packed(style), color);
}

eAsian* eNewAsianBytes(const uint8_t* bytes, int32_t length, const tsts* style, uint8_t color) {
  return NewAsianPacked(reinterpret_cast<const char*>(bytes), length, 0, Packed(style), color);
}

eAsian* eAsian::dupBytes() const {
  eAsian* copy = oDupBytes(*this);
  memcpy(copy->text(), text(), static_cast<size_t>(capacity));
  return copy;
}

eWord* eAsian::newOfKind(const char* t, int32_t len, int32_t minCapacity) const {
  return NewAsianPacked(t, len, minCapacity, style, color);
}

uint16_t eAsian::unitAt(int32_t i) const {
  uint16_t u = 0;
  memcpy(&u, text() + i, 2);
  return u;
}

// ---- the typed style -------------------------------------------------------------------------

// A family of a two-byte script. No family here reports one, so two-byte text takes the system
// default family, whose drawing falls back to faces that have the characters.
static bool ForeignFamily(const char* family) {
  const int16_t f = mGetFontNum(family);
  return f >= 0 && GetFontMapping(f) == 'f';
}

static void SetDefaultFamily(tsts* s) {
  const oFontEntry* e = oFontTableEntry(oGetDefaultFont('d'));
  const std::string name = oGetFontFamilyName(e ? e->id.family : mSystemID);
  snprintf(s->family, sizeof s->family, "%s", name.c_str());
}

// The first standard style with the command style imposed, in the system default family unless
// that already is a family of a two-byte script. A command style that leaves fields open ("any")
// would, once its family is set, read back from the word with those fields closed; resolved,
// the style of a word and of the characters typed after it compare equal.
static void TypedStyle(DrawContext& dc, tsts* cmdStyle, tsts* resolved) {
  // A caret reports a style it found nothing for with size 0: no size of its own.
  if (cmdStyle->size == 0) cmdStyle->size = kSizeAny;
  *resolved = dc.style.TheTypeStyles[0];
  ImposeTypeStyle(dc, resolved, cmdStyle);
  if (!ForeignFamily(eFamilyOf(dc, resolved))) {
    SetDefaultFamily(cmdStyle);
    SetDefaultFamily(resolved);
    ImposeTypeStyle(dc, resolved, cmdStyle);
  }
}

eAsian* TheAsianWord(uint16_t ch) {
  eWidgetContext dc;  // the edit's own context
  tsts style, resolved;
  uint8_t color = 0;
  GetTheCommandFont(dc, &style, &color);
  TypedStyle(dc, &style, &resolved);

  return eNewAsian(&ch, 1, 4, &resolved, color);
}

// ---- typing ----------------------------------------------------------------------------------

// Inserts a word of ch at TheSel; the caret goes into the new word, at its end, so that the
// characters typed next join it.
static void InsertTypedWord(uint16_t ch) {
  eAsian* w = TheAsianWord(ch);
  DoInsertion(w, 0);
  eExpr* p = w->parent;
  if (!p || !TheExprContext) return;
  for (esel* e = TheExprContext->sels; e->node; e++)
    if (e->node == p && e->from == w->index + 1 && e->to == e->from) *e = {w, w->length, w->length, 0, 0};
}

void eString::asianKeystroke(uint16_t ch) { InsertTypedWord(ch); }
void eWord::asianKeystroke(uint16_t ch) { InsertTypedWord(ch); }

static eString* ParentOf(eExpr* e) {
  return e->parent && e->parent->isString() ? static_cast<eString*>(e->parent) : nullptr;
}

void eAsian::asianKeystroke(uint16_t ch) {
  eWidgetContext dc;  // the edit's own context
  PreModify(this);
  tsts cmdStyle, A, W, own;
  uint8_t cmdColor = 0;
  GetTheCommandFont(dc, &cmdStyle, &cmdColor);
  TypedStyle(dc, &cmdStyle, &A);
  W = dc.style.TheTypeStyles[0];
  UnpackTypeStyle(dc, &own, &style);
  ImposeTypeStyle(dc, &W, &own);
  const bool same = SameTypeStyle(&A, &W);
  const int32_t from = std::clamp(TheSel->from, 0, length) & ~1;
  const int32_t to = std::max(from, (std::clamp(TheSel->to, 0, length) + 1) & ~1);
  char typed[2];
  memcpy(typed, &ch, 2);

  if (length <= kJoinLimit && same && color == cmdColor) {
    eWord* w = replaceBytes(from, to, typed, 2);
    eSelect(w, from + 2, from + 2);
    PostModify(w);
    return;
  }
  eString* p = ParentOf(this);
  if (!p) {
    eAssertTag("eAsian::asianKeystroke");
    return;
  }
  char rest[kMaxWordLength + 2];
  const int32_t restLength = length - to;
  memcpy(rest, text() + to, static_cast<size_t>(restLength));
  memset(text() + from, 0, static_cast<size_t>(length - from));
  length = from;
  desize();
  const int32_t k = index;
  const bool empty = length == 0;
  eExpr* n;
  eExpr* r = nullptr;
  int32_t caret = 2;
  if (restLength > 0 && same && color == cmdColor) {
    // Only too long: the typed character starts a new word with the rest.
    char joined[kMaxWordLength + 2];
    memcpy(joined, typed, 2);
    memcpy(joined + 2, rest, static_cast<size_t>(restLength));
    n = NewAsianPacked(joined, restLength + 2, 0, style, color);
  } else if (restLength > 0) {
    r = NewAsianPacked(rest, restLength, 0, style, color);
    n = TheAsianWord(ch);
  } else {
    n = eNewAsian(&ch, 1, 0, &A, cmdColor);
  }
  const int32_t slots = r ? 2 : 1;
  // A cut at the very start leaves nothing worth keeping: the new words take the slot.
  eString* t = empty ? p->replace(k, k + 1, slots) : p->replace(k + 1, k + 1, slots);
  const int32_t at = empty ? k : k + 1;
  t->set(at, n);
  if (r) t->set(at + 1, r);
  eSelect(n, caret, caret);
  PostModify(r ? r : n);
}

// A one-byte character typed into a two-byte word goes in as its own node.
void eAsian::keystroke() { DoInsertion(TheCommandWord(), 0); }

void ProcessAsianKeystroke(uint16_t ch) {
  ExprContext* ctx = TheExprContext;
  if (!ctx || !ctx->root) return;
  PrePreModify(1);
  esel* saved = eSaveSel();
  if (StartSavedSel == EndSavedSel) {
    if (eExpr* text = ctx->root->get(0)) {
      text->getEndSel(saved);
      saved[1].node = nullptr;
      EndSavedSel = saved + 1;
    }
  }
  // No style or colour command comes with the character: the style in force types it.
  TheCommand = 0;
  const int16_t err = oCatchError([&] {
    for (esel* e = StartSavedSel; e < EndSavedSel; e++) {
      if (!e->node) break;
      TheSel = e;
      e->node->asianKeystroke(ch);
      oTakeABreath();
    }
  });
  TheSel = nullptr;
  if (StartSavedSel == saved) eDisposeSel(saved);
  if (!kBulkMode) UnifyWords();
  ClosePostModify();
  if (err) oError(err);
}

// ---- deleting and replacing ------------------------------------------------------------------

static esel asianBackspaceSel;

void eAsian::backspace(int32_t dir) {
  oCheckStack();
  PreModify(this);
  int32_t from = std::clamp(TheSel->from, 0, length) & ~1;
  const int32_t to = std::max(from, (std::clamp(TheSel->to, 0, length) + 1) & ~1);
  if (from == to) {
    // A forward delete at a caret removes nothing.
    if (dir >= 0) return;
    from -= 2;
    if (from < 0) {
      if (!parent) return;
      asianBackspaceSel = {parent, index, index, 0, 0};
      TheSel = &asianBackspaceSel;
      parent->backspace(dir);
      return;
    }
  }
  memmove(text() + from, text() + to, static_cast<size_t>(capacity - to));
  memset(text() + capacity - (to - from), 0, static_cast<size_t>(to - from));
  length -= to - from;
  desize();
  eString* p = ParentOf(this);
  if (length == 0 && p) {
    const int32_t k = index;
    eString* t = p->replace(k, k + 1, 0);
    eSelect(t, k, k);
    PostModify(t);
    return;
  }
  eSelect(this, from, from);
  PostModify(this);
}

eWord* eAsian::replaceBytes(int32_t from, int32_t to, const char* s, int32_t n) {
  if (from & 1) eAssertTag("OdAS");
  if (to & 1) eAssertTag("OdAE");
  if (n & 1) eAssertTag("OdAN");
  if ((from | to | n) & 1) return this;
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  n = std::min(n, kMaxAsianLength - (length - (to - from))) & ~1;
  const int32_t newLength = from + n + (length - to);
  if (newLength + 2 <= capacity) {
    memmove(text() + from + n, text() + to, static_cast<size_t>(length - to));
    memcpy(text() + from, s, static_cast<size_t>(n));
    memset(text() + newLength, 0, static_cast<size_t>(capacity - newLength));
    length = newLength;
    desize();
    return this;
  }
  char buffer[kMaxWordLength + 1];
  memcpy(buffer, text(), static_cast<size_t>(from));
  memcpy(buffer + from, s, static_cast<size_t>(n));
  memcpy(buffer + from + n, text() + to, static_cast<size_t>(length - to));
  const int32_t cap = std::max(newLength + 2, std::min(2 * length, kMaxWordLength + 1));
  eAsian* w = NewAsianPacked(buffer, newLength, cap, style, color);
  w->nudgeX = nudgeX;
  w->nudgeY = nudgeY;
  eReplaceSel(this, w);
  if (parent)
    parent->set(index, w);
  else
    delete this;
  return w;
}

eExpr* eAsian::extract(esel* sel) {
  const int32_t from = std::clamp(sel->from, 0, length) & ~1;
  const int32_t to = std::max(from, (std::clamp(sel->to, 0, length) + 1) & ~1);
  if (from == to) return nullptr;
  return NewAsianPacked(text() + from, to - from, 0, style, color);
}

// ---- layout and drawing ----------------------------------------------------------------------

int32_t eAsian::prefixWidth(DrawContext& dc, int32_t n) {
  if (!dc.SizePort || fontIndex == kUnsizedFont || n <= 0) return 0;
  uint16_t units[kMaxWordLength / 2 + 1];
  n = std::min(n, length) / 2;
  memcpy(units, text(), static_cast<size_t>(n) * 2);
  return dc.SizePort->asianStringWidth(units, n, fontIndex);
}

void eAsian::size(DrawContext& dc) {
  eChar::size(dc);
  const oFontEntry* f = oGetMetrics(fontIndex, dc.SizePort->sixteenPoints);
  const int32_t a = f ? f->metrics.ascent : 0, d = f ? f->metrics.descent : 0;
  em = f ? f->metrics.height : em;
  inkOffset = 0;
  zone = {0, 0, prefixWidth(dc, length), a + d, a - d, a};
}

void eAsian::draw(DrawContext& dc) {
  if (fontIndex == kUnsizedFont || !dc.DrawPort || length < 2) return;
  if (ColorFillMode) {
    oZone z = {eWhere[0] - 7, eWhere[1] - 7, eWhere[2] + 7, eWhere[3] + 7, 0, 0};
    dc.DrawPort->eraseZone(&z);
    return;
  }
  uint16_t units[kMaxWordLength / 2 + 1];
  const int32_t n = length / 2;
  memcpy(units, text(), static_cast<size_t>(n) * 2);
  units[n] = 0;
  dc.DrawPort->drawAsianString(units, fontIndex, eWhere[0] + inkOffset, eWhere[1] + eWhere[5],
                                    &dc.DrawPort->color, 1, 0);
}

int32_t eAsian::getCaret(DrawContext& dc, int32_t i) {
  if (i <= 0) return eWhere[0];
  if (i < length) return eWhere[0] + inkOffset + prefixWidth(dc, i);
  return eWhere[2];
}

void eAsian::getAccentLoc(DrawContext&, int32_t* start, int32_t* end, int32_t* skew) {
  *start = inkOffset;
  *end = zone.right;
  *skew = inkOffset;
}

int32_t eAsian::whereChar(DrawContext&, uint8_t) { return kNoChar; }

// ---- clicks and arrows -----------------------------------------------------------------------

static void AsianClick(DrawContext& dc, eAsian* w, oPoint* anchor, oPoint* current, esel* sel) {
  *sel = {w, 0, 0, 0, 0};
  if (eDoubleClick) {
    sel->to = w->length;
    return;
  }
  const int32_t x0 = eWhere[0] + w->inkOffset;
  int32_t a = anchor->h - x0, b = current->h - x0;
  if (a > b) std::swap(a, b);
  const int32_t slack = w->em / 16;
  // Characters whose middle lies left of x come before the position.
  auto offset = [&dc, w](int32_t x) {
    int32_t before = 0;
    for (int32_t i = 0; i < w->length; i += 2) {
      const int32_t after = w->prefixWidth(dc, i + 2);
      if (x < (before + after + 1) / 2) return i;
      before = after;
    }
    return w->length;
  };
  sel->from = offset(a - slack) & ~1;
  sel->to = (offset(b + slack) + 1) & ~1;
}

void eAsian::click(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { AsianClick(dc, this, a, c, s); }
void eAsian::rclick(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { AsianClick(dc, this, a, c, s); }

