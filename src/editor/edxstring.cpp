// Ruled paragraphs: factory, slots, replacement, the line-breaking size pass with tab stops,
// drawing through a cached picture, clicks and highlight geometry.
#include "editor/edxstring.h"

#include <algorithm>
#include <cstring>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "platform/event_loop.h"
#include "platform/pixmap.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/typeset_hooks.h"

// Lays out, edits, draws and hit-tests a paragraph whose items sit in slots at the tail of its own
// block. The size pass offers items one at a time until a line is full, places that line and goes
// on, keeping its running state in statics that nested paragraphs share. It leaves a table of line
// starts and tops in info, which clicks and highlighting read. Drawing goes through a cached
// picture that must show the current layout, so replacing items drops both the table and the
// picture, and the paragraph has to be sized again.
#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

uint8_t ePrintDrawing = 0;
// Width and height of the corners that getHiliteArea cuts from its rectangle when a selection
// spans several lines.
int32_t eUpperLeftExclusion[2];
int32_t eLowerRightExclusion[2];

// ---- factory and slots -----------------------------------------------------------------------

namespace {
// A paragraph as eNewDxString makes it; without a model its tab stops are every inch, or every
// 2.5 cm when metricSystem is 1.
eDxString* MakeDxString(int32_t n, eDxString* model, int32_t room, int32_t metricSystem) {
  // The class already holds one slot, so the block is extended by room - 1 pointers: room for 5
  // items asks for 4 more. The extra size must be set before the new that uses it.
  room = std::max(room, n);
  mObjectExtraSize = room > 1 ? (room - 1) * static_cast<int32_t>(sizeof(eExpr*)) : 0;
  eDxString* d = new eDxString();
  InitExpr(d);
  d->init(n);
  d->inherited = 0;
  if (model) {
    d->valign = model->valign;
    d->justification = model->justification;
    d->rulerInherit = model->rulerInherit;
    d->colWidth = model->colWidth;
    std::copy(model->tabs, model->tabs + kTabStops, d->tabs);
    d->color = model->color;
    d->nudgeX = model->nudgeX;
    d->nudgeY = model->nudgeY;
    // Joins the copy to the model's co-strings. Callers that want an independent paragraph, such
    // as extract, call coDetach afterwards.
    d->coAttach(model);
    return d;
  }
  d->valign = 3;
  d->justification = 0;
  d->rulerInherit = 0;
  d->colWidth = 300;
  for (int32_t i = 0; i < kTabStops; i++) {
    // Six stops are set and the rest are marked as none. In inches they fall at 72, 144 and so on
    // to 432 points; in metric the first is (1063 + 7) / 15 = 71 points and the second 142.
    int32_t at = i >= 6 ? kNoTabStop : metricSystem == 1 ? (1063 * (i + 1) + 7) / 15 : 72 * (i + 1);
    d->tabs[i] = MakeTabStop(static_cast<uint16_t>(at), kTabLeft);
  }
  return d;
}
}  // namespace

eDxString* eNewDxString(const DrawContext& dc, int32_t n, eDxString* model, int32_t room) {
  return MakeDxString(n, model, room, dc.MetricSystem);
}

eDxString* eNewDxStringLike(int32_t n, eDxString* model, int32_t room) {
  if (model == nullptr) eAssertTag("a paragraph like none");
  // The tabs come from the model, so the unit is not read and 0 will do; that is why no draw
  // context is needed here.
  return MakeDxString(n, model, room, 0);
}

void eDxString::init(int32_t n) {
  eString::init(n);
  info = nullptr;
  picture = nullptr;
  // set() deletes whatever a slot held before, so each slot must be null before the first item
  // goes in.
  for (int32_t i = 0; i < n; i++) slots()[i] = nullptr;
}

// The paragraph owns its items, its line table and its picture. An item that should outlive it has
// to be taken out first.
eDxString::~eDxString() {
  for (int32_t i = 0; i < count; i++) {
    delete slots()[i];
    slots()[i] = nullptr;
  }
  delete info;
  delete picture;
}

eExpr* eDxString::get(int32_t i) const { return i >= 0 && i < count ? slots()[i] : nullptr; }

// Hands the item over to the caller and leaves an empty slot; count does not change. Code that
// walks the items therefore has to allow for null.
eExpr* eDxString::take(int32_t i) {
  if (i < 0 || i >= count) return nullptr;
  eExpr* e = slots()[i];
  slots()[i] = nullptr;
  if (e) e->parent = nullptr;
  return e;
}

void eDxString::set(int32_t i, eExpr* e) {
  if (i < 0 || i >= count) {
    eAssertTag("DxS");
    return;
  }
  // Frees the item that was in the slot, so e must not be that same item. From here on the
  // paragraph owns e.
  delete take(i);
  slots()[i] = e;
  if (e) {
    e->parent = this;
    e->index = i;
  }
}

int32_t eDxString::room() const {
  // The capacity is not stored: it is what remains of the block after the offset of slots_,
  // divided by the size of a pointer.
  auto head = static_cast<int32_t>(reinterpret_cast<const char*>(slots_) - reinterpret_cast<const char*>(this));
  return (oGetObjBlockSize(this) - head) / static_cast<int32_t>(sizeof(eExpr*));
}

// A paragraph takes the items typed or pasted into it one replacement at a time. Where its
// block has room the replacement happens in place, moving only the items after it, and a
// paragraph that must move to a larger block gets room to grow by half again: typing or
// pasting a long text costs time in proportion to its length, not to its length squared.
// Either way the result is the paragraph a fresh one would be: the new slots empty, the layout
// to be redone, and selections in it clamped to its items.
eString* eDxString::replace(int32_t from, int32_t to, int32_t n) {
  from = std::clamp(from, 0, count);
  to = std::clamp(to, from, count);
  // With 10 items, replacing 3..5 by 4 new slots gives 4 + 10 - 2 = 12.
  int32_t total = n + count - (to - from);
  if (total <= room()) {
    for (int32_t i = from; i < to; i++) delete take(i);
    eExpr** items = slots();
    if (to != from + n && count > to)
      memmove(items + from + n, items + to, sizeof(eExpr*) * static_cast<size_t>(count - to));
    // After the move these slots can still hold pointers to items that now live further on, so
    // they are cleared without deleting. With 10 items and 3..5 replaced by 4, items 5..9 move to
    // 7..11, and slots 5 and 6 would otherwise own items twice.
    for (int32_t i = from; i < from + n; i++) items[i] = nullptr;
    // The same goes for the tail when the paragraph gets shorter: removing 2 of 10 items leaves
    // stale copies in slots 8 and 9.
    for (int32_t i = total; i < count; i++) items[i] = nullptr;
    count = total;
    for (int32_t i = from + n; i < total; i++)
      if (items[i]) items[i]->index = i;
    flags = static_cast<uint8_t>(flags & ~(kLaidOut | kSizeValid));
    inherited = 0;
    delete info;
    info = nullptr;
    delete picture;
    picture = nullptr;
    eReplaceSel(this, this);
    return this;
  }
  // Growing from 10 to 11 items asks for 11 + 5 + 4 = 20 slots, so the next nine single insertions
  // stay in place.
  eDxString* t = eNewDxStringLike(total, this, total > count ? total + total / 2 + 4 : total);
  t->zone = zone;
  // Items are moved, not copied. Those in from..to stay behind and are freed with the old
  // paragraph.
  for (int32_t i = 0; i < from; i++) t->set(i, take(i));
  for (int32_t i = to; i < count; i++) t->set(from + n + (i - to), take(i));
  // Selections are moved to t while this paragraph still exists. The steps below give it up, so
  // callers must go on with the returned paragraph and not with the old pointer.
  eReplaceSel(this, t);
  if (parent)
    parent->set(index, t);
  else
    delete this;
  return t;
}

// Builds a new paragraph from the items of s before from, all of r, then the items of s from to
// onwards; s and r are both consumed. With 5 items in s, 2 in r and the range 1..3, the result has
// 1 + 2 + 2 = 5. The range is not clamped here as it is in replace, so it must already lie within
// s. r must really be a ruled paragraph, since it is cast to one, and must not belong to a tree,
// since it is deleted.
eString* eReplaceIntoDxString(eString* s, int32_t from, int32_t to, eString* r) {
  eDxString* t = eNewDxStringLike(r->count + s->count - (to - from), static_cast<eDxString*>(r));
  t->coDetach();
  int32_t k = 0;
  for (int32_t i = 0; i < from; i++) t->set(k++, s->take(i));
  for (int32_t i = 0; i < r->count; i++) t->set(k++, r->take(i));
  for (int32_t i = to; i < s->count; i++) t->set(k++, s->take(i));
  eReplaceSel(s, t);
  if (s->parent)
    s->parent->set(s->index, t);
  else
    delete s;
  delete r;
  return t;
}

eExpr* eDxString::extract(esel* sel) {
  // A caret has nothing to copy and gives null. Otherwise the items are duplicated and this
  // paragraph keeps its own.
  if (sel->from == sel->to) return nullptr;
  int32_t from = std::clamp(sel->from, 0, count), to = std::clamp(sel->to, from, count);
  eDxString* d = eNewDxStringLike(to - from, this);
  d->coDetach();
  for (int32_t i = from; i < to; i++) {
    eExpr* item = get(i);
    d->set(i - from, item ? item->dupExpr() : nullptr);
  }
  return d;
}

void eDxString::desize() {
  // draw() copies a kept picture without looking at the layout, so a picture of the old layout
  // must not survive.
  delete picture;
  picture = nullptr;
  eString::desize();
}

// ---- the size pass ---------------------------------------------------------------------------
// Running state of the pass over one paragraph (the program has one thread).

static int32_t viscolwidth, linewidth, spacelinewidth, maxascent, maxdescent, maxsize;
static int32_t startindex, endindex, totalheight, totalwidth, totalbase;
// The latest tab on the line being scanned, null before the first one. Items after it keep
// narrowing it, so its width is final only when the next tab or the end of the line is reached.
static eExpr* lasttab;
static int32_t thistabkind;

static int32_t Width(eExpr* e) { return e->zone.right - e->zone.left; }
static int32_t Height(eExpr* e) { return e->zone.bottom - e->zone.top; }

// Distance from an item's top to the height at which a line aligns its items. scanExpr counts it
// as ascent and the rest of the item as descent; positionLine brings it to the same height for the
// whole line.
static int32_t AlignOffset(uint8_t valign, eExpr* e) {
  switch (valign) {
    case 0: return 0;
    case 1: return Height(e) / 2;
    case 2: return Height(e);
    case 3: return e->zone.math;
    default: return e->zone.base;
  }
}

static int32_t Points(DrawContext& dc, int32_t points, bool round) {
  // sixteenPoints is the port's length of 16 points. If it is 21 and Magnify2 is 1, 72 points give
  // 1512 / 16 = 94, or 95 with rounding.
  return (points * Magnify2 * dc.SizePort->sixteenPoints + (round ? 8 : 0)) / 16;
}

// Tries to add item i to the current line: 0 means it was taken, 1 that the line must break before
// it. An empty slot is taken with no width. The first item of a line is never refused, however
// wide, so each line makes progress; force takes an item even past the column edge.
int32_t eDxString::scanExpr(DrawContext& dc, int32_t i, uint8_t force) {
  eExpr* e = get(i);
  if (!e) return 0;
  int32_t before = linewidth;
  int32_t added = 0;
  eExpr* tab = lasttab;
  int32_t tabWidth = tab ? Width(tab) : 0;
  if (e->isTab()) {
    e->zone.right = e->zone.left;
    lasttab = e;
    int32_t stop = -1;
    for (int32_t k = 0; k < kTabStops; k++)
      if (Points(dc, TabPosition(tabs[k]), true) > linewidth) {
        stop = k;
        break;
      }
    if (stop < 0 || TabPosition(tabs[stop]) == kNoTabStop) {
      // A line must hold an item: a first tab with no stop to go to stays, with no width.
      if (i > startindex) return 1;
      thistabkind = kTabLeft;
    } else {
      // The tab is stretched to reach the stop: at linewidth 50 with a stop at 72 it becomes 22
      // wide. A stop beyond the column breaks the line, unless the tab is the line's first item.
      int32_t at = Points(dc, TabPosition(tabs[stop]), true);
      if (at > viscolwidth && i > startindex) return 1;
      e->zone.right = e->zone.left + (at - linewidth);
      added = at - linewidth;
      linewidth = at;
      thistabkind = TabKind(tabs[stop]);
    }
  } else {
    int32_t w = Width(e), a = w, b = 0;
    if (tab) {
      // b is the part of the item that goes before the stop and a the part after it. The kind
      // counts halves: 0 puts nothing before the stop, 1 half and 2 all. A 40 wide item at kind 1
      // gives 20 and 20.
      if (thistabkind <= kTabRight) {
        b = w * thistabkind / 2;
        a = w - b;
      } else {
        int32_t x = kNoChar;
        if (thistabkind == kTabDecimal) {
          x = e->whereChar(dc, static_cast<uint8_t>(oDecimalChar));
        } else {
          for (uint8_t c : {uint8_t('='), uint8_t('<'), uint8_t('>'), uint8_t(0xA3), uint8_t(0xB3),
                            uint8_t(0xB9)})
            if ((x = e->whereChar(dc, c)) >= 0) break;
        }
        if (x >= 0) {
          b = x;
          a = w - x;
          thistabkind = kTabLeft;  // what follows the alignment character is simply appended
        } else {
          // No alignment character yet, so the whole item goes before the stop and the next item
          // is searched in turn.
          b = w;
          a = 0;
        }
      }
    }
    // Spaces are held back and join linewidth only when something other than a space follows, so
    // blanks at the end of a line do not force a break.
    if (e->isSpace()) {
      spacelinewidth += a;
    } else {
      linewidth += a + spacelinewidth;
      before += spacelinewidth;  // held-back spaces stay counted even if this item is refused
      spacelinewidth = 0;
      added = a;
    }
    if (tab) {
      // What goes before the stop is taken out of the tab. If the tab is too narrow, the text is
      // pushed right instead: a tab of 12 with b = 20 shrinks to 0 and linewidth grows by the
      // missing 8.
      int32_t left = Width(tab) - b;
      if (left < 0) {
        linewidth -= left;
        left = 0;
      }
      tab->zone.right = tab->zone.left + left;
    }
  }
  if (!force && linewidth > viscolwidth && i > startindex) {
    (void)added;
    // The refused item may already have widened the line and narrowed the tab; both are put back,
    // because the line is placed without it.
    linewidth = before;
    if (tab && tab != e) tab->zone.right = tab->zone.left + tabWidth;
    lasttab = tab;
    return 1;
  }
  if (e->em > maxsize) maxsize = e->em;
  int32_t t = AlignOffset(valign, e);
  maxascent = std::max(maxascent, t);
  maxdescent = std::max(maxdescent, Height(e) - t);
  return 0;
}

void eDxString::scanLine(DrawContext& dc) {
  linewidth = maxascent = maxdescent = spacelinewidth = 0;
  maxsize = 6 * Magnify2;
  lasttab = nullptr;
  thistabkind = 0;
  int32_t i = startindex, end = count;
  while (i < count && !scanExpr(dc, i, 0)) i++;
  if (i < count) {
    // Spaces and punctuation after the break hang on this line.
    int32_t j = i;
    while (j < count && get(j) && (get(j)->isSpace() || get(j)->isPunctuation())) j++;
    // If nothing but spaces and punctuation is left, they are measured by force and may carry the
    // line past the column. Otherwise those before j join this line without counting in its width,
    // and the next line starts at j.
    if (j >= count) {
      for (int32_t k = i; k < count; k++) scanExpr(dc, k, 1);
      linewidth += spacelinewidth;
    } else {
      end = j;
    }
  } else {
    linewidth += spacelinewidth;
  }
  // A line is at least 9/8 of its largest em high: an em of 80 asks for 90. If the items give
  // less, the minimum is split to suit the alignment, for example 67 above and 22 below for kind
  // 4, or 45 and 45 on the math axis.
  int32_t m = maxsize + maxsize / 8;
  if (m > maxascent + maxdescent) {
    auto atLeast = [](int32_t& v, int32_t min) { v = std::max(v, min); };
    switch (valign) {
      case 0: atLeast(maxascent, m / 8); atLeast(maxdescent, m); break;
      case 2: atLeast(maxascent, m); atLeast(maxdescent, m / 8); break;
      case 4: atLeast(maxascent, 3 * m / 4); atLeast(maxdescent, m / 4); break;
      default: atLeast(maxascent, m / 2); atLeast(maxdescent, m / 2); break;
    }
  }
  endindex = end;
}

void eDxString::positionLine() {
  if (GuideMode) linewidth += 2 * Guide3;
  // Justification counts halves of the free space: a line of 200 in a column of 300 starts at 0,
  // 50 or 100 for 0, 1 or 2, plus the guide. The maximum keeps an overlong line from starting left
  // of the paragraph.
  int32_t x = std::max(0, justification * (viscolwidth - linewidth) / 2 + Guide3);
  totalbase = 0;
  for (int32_t i = startindex; i < endindex; i++) {
    eExpr* e = get(i);
    if (!e) continue;
    int32_t w = Width(e);
    eOffsetSub(e, x, totalheight + maxascent - AlignOffset(valign, e));
    x += w;
    totalbase = std::max(totalbase, e->zone.top + e->zone.base);
  }
  totalheight += maxascent + maxdescent;
  totalwidth = std::max(totalwidth, linewidth);
}

static eDxStringInfo* NewInfo(int32_t room) {
  // One entry is part of the struct itself. A table needs room for one entry more than its lines,
  // because the last one marks the bottom.
  mObjectExtraSize = (room - 1) * static_cast<int32_t>(sizeof(eDxStringInfo::Line));
  eDxStringInfo* info = new eDxStringInfo();
  info->lineCount = 0;
  info->room = room;
  return info;
}

// An empty paragraph still gets one line, as high as the current type size, so that a caret has
// somewhere to stand. Left-justified it has no width; otherwise it takes the full column, so the
// caret can be centred or set right.
void eDxString::sizeZero(DrawContext& dc) {
  int32_t s = dc.SizePort->sixteenPoints;
  viscolwidth = Points(dc, colWidth, false);
  int32_t height = (LocalTypeStyle.size * s + 8) / 16;
  em = height;
  if (RulerMode) height += inherited ? 3 : 2 * s + 3;
  int32_t axis = height / 2;
  zone = {0, 0, justification ? viscolwidth : 0, height, axis, axis + axis / 2};
  delete info;
  info = NewInfo(2);
  info->lineCount = 1;
  info->lines()[0] = {0, 0};
  info->lines()[1] = {1, height};
  if (GuideMode) {
    zone.base = em / 2;
    zone.bottom = em / 2 + 2 * Guide3;
    zone.math = Guide3;
    zone.right += 2 * Guide3;
  }
  flags |= kSizeValid | kLaidOut;
}

void eDxString::size(DrawContext& dc) {
  inherited = 0;
  // A paragraph two levels below another one can take over its ruler. This comes before the items
  // are sized, so in a nested chain each paragraph copies values that its outer one has already
  // updated.
  if (rulerInherit && parent && parent->parent && parent->parent->isDxString()) {
    eDxString* p = static_cast<eDxString*>(parent->parent);
    justification = p->justification;
    colWidth = p->colWidth;
    std::copy(p->tabs, p->tabs + kTabStops, tabs);
    inherited = 1;
  }
  if (count == 0) {
    sizeZero(dc);
    return;
  }
  // Items are sized before the line pass starts, because an item can contain a paragraph whose own
  // pass overwrites the shared statics.
  for (int32_t i = 0; i < count; i++)
    if (eExpr* e = get(i)) SizeSubExpr(dc, e);
  int32_t s = dc.SizePort->sixteenPoints;
  viscolwidth = Points(dc, colWidth, false);
  totalheight = !RulerMode ? Guide3 : inherited ? 0 : 2 * s;
  totalwidth = viscolwidth;
  // Starting from 0 lets the paragraph shrink to its widest line. That applies to left-justified
  // text without a ruler or inside another expression; once there is a second line, the column
  // width counts again.
  if (justification == 0 && (!RulerMode || (parent && parent->parent))) totalwidth = 0;
  eDxStringInfo* table = NewInfo(count / 8 + 3);
  int32_t line = 0;
  endindex = 0;
  totalbase = 0;
  for (;;) {
    // Checked before the loop can end, so that the closing entry has a place too. The new size
    // follows the lines per item so far: with 40 items, a full table of 8 and 16 items used, it is
    // 9 * 40 / 16 = 22.
    if (line >= table->room) {
      int32_t room = std::max((line + 1) * count / std::max(endindex, 1), table->room + 2);
      eDxStringInfo* bigger = NewInfo(room);
      std::copy(table->lines(), table->lines() + line, bigger->lines());
      delete table;
      table = bigger;
    }
    if (endindex >= count) break;
    startindex = endindex;
    scanLine(dc);
    // Must precede positionLine, which advances totalheight to the bottom of the line.
    table->lines()[line] = {startindex, totalheight};
    positionLine();
    line++;
  }
  // The closing entry holds the bottom of the last line, so lines[k + 1].top is valid for every
  // line k.
  table->lines()[line] = {count + 1, totalheight};
  table->lineCount = line;
  delete info;
  info = table;
  if (line > 1) totalwidth = std::max(totalwidth, viscolwidth);
  int32_t centre;
  if (line % 2 == 0) {
    centre = info->lines()[line / 2].top;
  } else {
    eExpr* first = get(info->lines()[line / 2].first);
    centre = first ? first->zone.top + first->zone.math : info->lines()[line / 2].top;
  }
  zone = {0, 0, totalwidth + 20, totalheight + Guide3, centre, totalbase};
  em = maxsize;
  flags |= kSizeValid | kLaidOut;
}

void eDxString::shrink() {
  if (info)
    for (int32_t i = 0; i <= info->lineCount; i++) {
      int32_t& top = info->lines()[i].top;
      top = (top * PictureResolution + PostScriptResolution / 2) / PostScriptResolution;
    }
  eExpr::shrink();
}

// ---- drawing ---------------------------------------------------------------------------------

// The ruler is drawn over the top of the paragraph's zone; without a ruler drawing (a test
// that installs none) the comment draws without it and its room stays.
static void DrawRuler(DrawContext& dc, eDxString* d) {
  if (eHooks().drawRuler) eHooks().drawRuler(dc, d);
}

void eDxString::drawDirect(DrawContext& dc) {
  oCheckStack();
  // Measuring while drawing has to use the port drawn on; the former port comes back when the
  // scope ends.
  ScopedValue<oMeasurePort*> measureOnDrawPort(dc.SizePort, dc.DrawPort);
  eString::draw(dc);
  if (RulerMode && !inherited) DrawRuler(dc, this);
}

// Set while a paragraph fills its picture. Paragraphs inside it then draw straight into that
// picture and make none of their own.
static bool recursing = false;

// A comment whose drawing would take a cache of more pixels than this (16 MB) is drawn directly
// each time: such a cache is a whole screen-sized copy of the large pictures the comment holds.
// So is one wider or taller than a pixmap can be, whose cache would cut it off.
static constexpr int64_t kMaxCachedCommentPixels = 4 * 1024 * 1024;
static constexpr int32_t kMaxCachedCommentSide = 32000;

static bool Printing() {
  auto& h = TypesetHooks().doingPrinting;
  return h && h();
}

void eDxString::draw(DrawContext& dc) {
  oCheckStack();
  if (recursing || ePrintDrawing) {
    drawDirect(dc);
    return;
  }
  oZone z = {eWhere[0], eWhere[1], eWhere[2], eWhere[3], 0, 0};
  // Multiplied in 64 bits, since sides of 50000 by 50000 would overflow 32.
  if (int64_t{z.right - z.left} * (z.bottom - z.top) > kMaxCachedCommentPixels ||
      z.right - z.left > kMaxCachedCommentSide || z.bottom - z.top > kMaxCachedCommentSide) {
    delete picture;
    picture = nullptr;
    drawDirect(dc);
    return;
  }
  bool fresh = false;
  if (!picture) {
    picture = oTryPixMap(&z);
    if (!picture) {
      drawDirect(dc);
      return;
    }
    fresh = true;
  }
  // A kept picture that still has its pixels is copied out as it is, and no item is drawn.
  if (!fresh && !picture->isPurged()) {
    dc.DrawPort->restorePix(eWhere[0], eWhere[1], picture);
    picture->purgeable();
    return;
  }
  if (Printing() || (picture->isPurged() && !picture->realloc())) {
    drawDirect(dc);
    return;
  }
  // The pixels must not be dropped while they are being filled and copied. Afterwards the picture
  // becomes purgeable again, and a later draw that finds it purged fills it anew.
  picture->unpurgeable();
  recursing = true;
  // With the origin moved to the paragraph's place, the items draw at their usual coordinates and
  // land inside the picture.
  picture->setOrigin(eWhere[0], eWhere[1]);
  picture->setColors(&dc.DrawPort->color, &dc.DrawPort->backColor);
  picture->eraseZone(&z);
  // The cache is only worth keeping when the drawing got through whole.
  int16_t err = 0;
  {
    ScopedValue<oGraphPort*> drawOnPicture(dc.DrawPort, picture);
    ScopedValue<oMeasurePort*> measureOnPicture(dc.SizePort, picture);
    // Caught so that recursing is cleared before the error goes on; left set, it would keep later
    // paragraphs from using their pictures.
    err = oCatchError([&] {
      eString::draw(dc);
      if (RulerMode && !inherited) DrawRuler(dc, this);
    });
  }
  recursing = false;
  if (err) {
    delete picture;
    picture = nullptr;
    oError(err);
  }
  dc.DrawPort->restorePix(eWhere[0], eWhere[1], picture);
  picture->purgeable();
}

// ---- clicks and highlight --------------------------------------------------------------------

int32_t eDxString::lineOf(int32_t item) const {
  int32_t line = 0;
  for (int32_t k = 1; k < info->lineCount; k++)
    if (info->lines()[k].first <= item) line = k;
  return line;
}

// Turns a press and the current point into a selection. The ruler is tried first, then each item,
// and only a click that no item claims is placed between items here. A null node in sel means
// nothing is selected.
void eDxString::clickAt(DrawContext& dc, oPoint* anchor, oPoint* current, esel* sel, bool right) {
  *sel = {this, 0, 0, 0, 1};
  if (!info) {
    // Never laid out: nothing to find the click in, so nothing is selected.
    eAssertTag("dxsInfoNull");
    sel->node = nullptr;
    return;
  }
  int32_t rulerHeight = inherited ? 0 : 2 * dc.SizePort->sixteenPoints;
  if (TheExprContext && TheExprContext->rulerMode && anchor->v < eWhere[1] + rulerHeight) {
    sel->node = nullptr;
    if (inherited) return;
    if (!eHooks().rulerClick) oMissingHook("eHooks.rulerClick");
    eHooks().rulerClick(this, anchor);
    return;
  }
  for (int32_t i = 0; i < count; i++)
    if (eExpr* e = get(i))
      if (eLocateClick(dc, e, anchor, current, sel, right)) return;
  *sel = {this, 0, 0, 0, 1};
  if (eDoubleClick || count == 0) {
    sel->to = count;
    return;
  }
  int32_t x1 = anchor->h - eWhere[0], y1 = anchor->v - eWhere[1];
  int32_t x2 = current->h - eWhere[0], y2 = current->v - eWhere[1];
  // Ordered by h alone, so a drag to the right and up leaves from on a lower line than to; the
  // swap at the end puts them in order.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int32_t from = -1, to = -1, line = -1, bandTop = 0, bandBottom = 0;
  for (int32_t i = 0; i < count; i++) {
    eExpr* e = get(i);
    if (!e) continue;
    int32_t l = lineOf(i);
    if (l != line) {
      line = l;
      // The first band starts at the very top and the last reaches the bottom of the zone, so the
      // margins belong to those lines.
      bandTop = line == 0 ? 0 : info->lines()[line].top;
      bandBottom = line + 1 < info->lineCount ? info->lines()[line + 1].top : zone.bottom - zone.top;
      if (from < 0 && y1 >= bandTop && y1 < bandBottom) from = i;
      if (to < 0 && y2 >= bandTop && y2 < bandBottom) to = i;
    }
    bool in1 = y1 >= bandTop && y1 < bandBottom, in2 = y2 >= bandTop && y2 < bandBottom;
    int32_t w = e->zone.right - e->zone.left;
    // An item counts as selected once the range covers enough of it. For one 40 wide at 100, a
    // plain click at 105 puts the caret before it, at 135 after it, and at 120 selects it, because
    // 120 is not past 130 but is past 110.
    if (in1 && x1 > e->zone.left + 3 * w / 4) from = i + 1;
    if (in2 && x2 > e->zone.left + w / 4) to = i + 1;
  }
  eExpr* last = get(count - 1);
  if (last) {
    if (x1 >= last->zone.right && y1 >= last->zone.top) from = count;
    if (x2 >= last->zone.right && y2 >= last->zone.top) to = count;
  }
  if (from < 0 || to < 0) {
    // A point in no line's band: nothing is selected.
    eAssertTag(right ? "DSRClk" : "DSClk");
    sel->node = nullptr;
    return;
  }
  from = std::clamp(from, 0, count);
  to = std::clamp(to, 0, count);
  if (to < from) std::swap(from, to);
  sel->from = from;
  sel->to = to;
}

void eDxString::click(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { clickAt(dc, a, c, s, false); }
void eDxString::rclick(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { clickAt(dc, a, c, s, true); }

// Takes the paragraph's rectangle in eWhere and replaces it there with the area to highlight.
void eDxString::getHiliteArea(DrawContext& dc, esel* s) {
  int32_t L = eWhere[0], R = eWhere[2];
  if (count == 0 || !info) {
    int32_t l = GuideMode ? L + 3 : L, r = GuideMode ? R - 3 : R;
    // Puts the caret at the left, middle or right by justification: between 10 and 110 that is 10,
    // 60 or 110.
    int32_t x = ((2 - justification) * l + justification * r) / 2;
    eWhere[0] = eWhere[2] = x;
    if (RulerMode) eWhere[1] += inherited ? 0 : 2 * dc.SizePort->sixteenPoints;
    if (!GuideMode && eWhere[3] - eWhere[1] < 6) {
      int32_t mid = (eWhere[1] + eWhere[3]) / 2;
      eWhere[1] = mid - 3;
      eWhere[3] = mid + 3;
    }
    return;
  }
  int32_t from = std::clamp(s->from, 0, count), to = std::clamp(s->to, 0, count);
  auto xOf = [&](int32_t p) {
    // A position after the last item has no item of its own, so it takes the right edge of the
    // last one.
    eExpr* e = p < count ? get(p) : get(count - 1);
    if (!e) return L;
    return L + (p < count ? e->zone.left : e->zone.right);
  };
  int32_t startLine = lineOf(from), endLine = lineOf(to);
  const eDxStringInfo::Line* lines = info->lines();
  int32_t T = eWhere[1];
  if (startLine == endLine) {
    eWhere[0] = xOf(from);
    eWhere[2] = xOf(to);
    eWhere[1] = T + lines[startLine].top;
    eWhere[3] = T + lines[startLine + 1].top;
    eUpperLeftExclusion[0] = eUpperLeftExclusion[1] = 0;
    eLowerRightExclusion[0] = eLowerRightExclusion[1] = 0;
    return;
  }
  eWhere[1] = T + lines[startLine].top;
  eWhere[3] = T + lines[endLine + 1].top;
  // Across several lines the rectangle keeps the full width and loses two corners: what precedes
  // the selection on its first line and what follows it on its last. With L = 10, R = 310, a start
  // at 60 and an end at 200, they are 50 and 110 wide.
  eUpperLeftExclusion[0] = xOf(from) - L;
  eUpperLeftExclusion[1] = lines[startLine + 1].top - lines[startLine].top;
  eLowerRightExclusion[0] = (R - L) - (xOf(to) - L);
  eLowerRightExclusion[1] = lines[endLine + 1].top - lines[endLine].top;
}
