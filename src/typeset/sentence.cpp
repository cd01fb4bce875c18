// Sentence templates: layout into lines, drawing, and the line state for hand-built lines.
#include "typeset/sentence.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/messages.h"
#include "expr/obj.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/size_draw.h"
#include "typeset/statement_hooks.h"
#include "typeset/statements.h"
#include "typeset/zone.h"

#define oSentAssert(text) _oAssertionFailure(__FILE__, __LINE__, text)

SentencePieces::SentencePieces(std::initializer_list<SentencePiece> list)
    : SentencePieces(list.begin(), static_cast<int32_t>(list.size())) {}

// The count is clipped to the array, so it ends between 0 and 20 whatever n is; a negative n
// copies nothing. ReadPlaceholder relies on this when it checks a piece number against count
// before indexing items.
SentencePieces::SentencePieces(const SentencePiece* list, int32_t n) {
  if (n > kMax) {
    oSentAssert("dwSize beyond MaxArgs");
    n = kMax;
  }
  for (int32_t i = 0; i < n; ++i) items[i] = list[i];
  count = n < 0 ? 0 : n;
}

// ---- The line state ----------------------------------------------------------------------

void StartSentence(DrawContext& dc, int32_t x, int32_t y) {
  dc.pinx = x;
  dc.piny = y;
  // Until PosSentence runs, zones are kept relative to the line's left end and its math axis, so y
  // is 0 on the axis and negative above it. The extents start at zero and grow with each zone set.
  dc.sentWidth = dc.sentAscent = dc.sentDescent = 0;
}

void SpaceSentence(DrawContext& dc, int32_t w) { dc.sentWidth += w; }

namespace {
// The zone, already moved vertically, goes to the right end of the line.
void Append(DrawContext& dc, oZone* z) {
  const int32_t w = z->right - z->left;
  z->left = dc.sentWidth;
  z->right = dc.sentWidth + w;
  dc.sentAscent = std::max(dc.sentAscent, -z->top);
  dc.sentDescent = std::max(dc.sentDescent, z->bottom);
  dc.sentWidth = z->right;
}
}  // namespace

// On entry math is the distance from the zone's top to its axis; the zone is moved so that this
// axis lies at 0. A zone from 0 to 12 with math 9 becomes -9 to 3, giving the line an ascent of at
// least 9 and a descent of at least 3.
void ZoneSentence(DrawContext& dc, oZone* z) {
  const int32_t h = z->bottom - z->top;
  z->top = -z->math;
  z->bottom = z->top + h;
  dc.sentAscent = std::max(dc.sentAscent, z->math);
  Append(dc, z);
}

void SubSentence(DrawContext& dc, oZone* z) {
  // The larger shift wins, so the zone's axis ends at least half the descent below the line's axis
  // and its bottom no higher than the line's descent. With descent 6 and a zone 0 to 10, math 5,
  // the shifts are -2 and -4: the zone lands at -2 to 8 and the descent becomes 8.
  const int32_t dv = std::max(dc.sentDescent / 2 - (z->top + z->math), dc.sentDescent - z->bottom);
  z->top += dv;
  z->bottom += dv;
  Append(dc, z);
}

void SuperSentence(DrawContext& dc, oZone* z) {
  // The smaller shift wins, so the zone rises at least half its own math above the line's ascent
  // and its bottom never falls below the axis. With ascent 9 and a zone 0 to 10, math 4, the
  // shifts are -11 and -10: the zone lands at -11 to -1 and the ascent becomes 11.
  const int32_t dv = std::min(-z->math / 2 - z->top - dc.sentAscent, -z->bottom);
  z->top += dv;
  z->bottom += dv;
  Append(dc, z);
}

// Call this only after the whole line is built: a later, taller zone raises sentAscent and with it
// the place of the axis under piny.
void PosSentence(DrawContext& dc, oZone* z) { oOffsetZone(z, dc.pinx, dc.piny + dc.sentAscent); }

void WholeSentence(DrawContext& dc, oZone* z) {
  z->left = dc.pinx;
  z->top = dc.piny;
  z->right = dc.pinx + dc.sentWidth;
  z->bottom = dc.piny + dc.sentAscent + dc.sentDescent;
  z->math = dc.sentAscent;
}

int32_t HeightSentence(DrawContext& dc) { return dc.sentAscent + dc.sentDescent; }
int32_t MathSentence(DrawContext& dc) { return dc.sentAscent; }
int32_t WidthSentence(DrawContext& dc) { return dc.sentWidth; }

// ---- Templates ---------------------------------------------------------------------------

namespace {

// A placeholder found at an '&': the bytes it takes and the piece it names (from 0).
struct Placeholder {
  // Counts the '&', the digits and the letter, so adding it to the position of the '&' steps past
  // the placeholder.
  int32_t length = 0;
  int32_t piece = -1;
  uint8_t letter = 0;
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads the placeholder at text[at] == '&'. A placeholder that names no piece passed, or whose
// letter is unknown or does not match the piece, is refused with a diagnostic line (when
// report is set) and the '&' is ordinary text.
bool ReadPlaceholder(const std::string& text, size_t at, const SentencePieces& pieces,
                     bool report, Placeholder* out) {
  const size_t len = text.size();
  if (at + 1 >= len) return false;
  const auto c1 = static_cast<uint8_t>(text[at + 1]);
  // An '&' before any other character is plain text and logs nothing. The six characters after '9'
  // in this range pass here but are marked bad below, so they are refused with a diagnostic.
  if (c1 < 0x30 || c1 > 0x3F) return false;
  size_t j = at + 2;
  bool bad = !IsDigit(c1);
  int32_t n = c1 - '0';
  // At most two digits are read: "&12t" names piece 12, while in "&123t" the 3 stands where the
  // letter should be and the placeholder is refused.
  if (j < len && IsDigit(static_cast<uint8_t>(text[j]))) {
    n = n * 10 + (text[j] - '0');
    ++j;
  }
  if (bad || n < 1 || n > pieces.count) {
    if (report) {
      std::string line = "dwSize placeholder names no piece: ";
      line.append(text, at, std::min<size_t>(j + 1, len) - at);
      oSentAssert(line.c_str());
    }
    return false;
  }
  // A template that ends right after the digits yields 0 here, which is no known letter.
  const auto letter = static_cast<uint8_t>(j < len ? text[j] : 0);
  const SentencePiece::Kind kind = pieces.items[n - 1].kind;
  const bool known = letter == 't' || letter == 'p' || letter == 'i';
  if (!known) {
    if (report) {
      // The ten characters before the letter, or fewer near the template's start.
      const size_t from = j >= 10 ? j - 10 : 0;
      std::string line = "No letter after digit: ";
      line.append(text, from, j - from);
      oSentAssert(line.c_str());
    }
    return false;
  }
  const bool matches = (letter == 't' && kind == SentencePiece::kExpr) ||
                       (letter == 'p' && kind == SentencePiece::kPopup) ||
                       (letter == 'i' && kind == SentencePiece::kIcon);
  if (!matches) {
    if (report) oSentAssert("dwSize piece of another kind");
    return false;
  }
  // For "&2t" at offset 5, j is 7, so the length is 3 and the piece index 1.
  out->length = static_cast<int32_t>(j + 1 - at);
  out->piece = n - 1;
  out->letter = letter;
  return true;
}

std::string TemplateText(int32_t message) {
  // The range is checked before the cast, since a larger number would be narrowed to the number of
  // a different message.
  const char* s = message >= INT16_MIN && message <= INT16_MAX
                      ? oGetString(static_cast<int16_t>(message))
                      : nullptr;
  if (s == nullptr) {
    oSentAssert("dwSize template missing");
    return std::string();
  }
  return std::string(s);
}

// Lines after the first are indented by two icon widths. Sizing and drawing both start a line
// here, so the words drawn match the room measured for them.
int32_t LineX0(DrawContext& dc, int32_t line) { return line == 0 ? dc.dOne : 2 * dc.dIconSize; }

void ZoneOfRun(DrawContext& dc, const std::string& run, oZone* z) {
  *z = oZone{};
  dc.SizePort->stringZone(run.c_str(), dc.dSmallFont, z);
}

}  // namespace

void dwSize(DrawContext& dc, int32_t y0, int32_t message, int32_t width, int32_t lines, LineStart* starts,
            const SentencePieces& pieces) {
  if (lines >= kSentenceLineLimit) oSentAssert("dwSize");
  // An offset of -1 marks a line not used; DrawArgs stops at the first one.
  for (int32_t i = 0; i < lines; ++i) starts[i] = LineStart{-1, 0, 0};
  const std::string text = TemplateText(message);
  const size_t len = text.size();
  dc.pagewidth = width == 0 ? dc.style.oScreenSixteenPoints * 27 : std::max(width, 16 * dc.dMainSize);

  int32_t y = y0, boxWidth = 0, firstMath = 0;
  size_t pos = 0;
  for (int32_t line = 0; line < lines && pos < len; ++line) {
    const int32_t x0 = LineX0(dc, line);
    StartSentence(dc, x0, y);
    // The last line allowed gets a far wider limit, so what is left of the template gathers there
    // instead of wrapping again.
    const int32_t limit = line == lines - 1 ? 30000 : dc.pagewidth;
    bool any = false;  // a run, popup or expression is on the line
    size_t breakAt = len;
    std::vector<Obj**> placedExprs;
    std::vector<popm*> placedPopups;
    // The first run, popup or expression of a line is accepted however wide it is. Without that, a
    // piece wider than the page would be pushed from line to line and never set.
    auto fits = [&](int32_t w) { return !any || dc.sentWidth + w <= limit; };

    size_t runStart = pos;
    std::string run;
    bool ended = false;
    for (size_t i = pos; i < len && !ended;) {
      Placeholder ph;
      if (text[i] != '&' || !ReadPlaceholder(text, i, pieces, true, &ph)) {
        run += text[i];
        ++i;
        continue;
      }
      if (!run.empty()) {
        oZone z;
        ZoneOfRun(dc, run, &z);
        if (!fits(z.right - z.left)) {
          // Text is not split inside a run: everything since the last piece moves to the next line
          // together.
          breakAt = runStart;
          ended = true;
          break;
        }
        ZoneSentence(dc, &z);
        any = true;
      }
      const SentencePiece& piece = pieces.items[ph.piece];
      if (ph.letter == 'p') {
        popm* p = piece.popup;
        if (p) {
          p->zone.left = 0;
          if (auto& size = StatementHooks().sizePopup) {
            size(p, dc.SizePort, dc.dSmallFont);
          } else {
            // With no hook to measure it, the popup gets an empty zone and takes no width.
            p->zone = oZone{};
          }
          oZone z = p->zone;
          if (!fits(z.right - z.left)) {
            // The text before the piece is already set on this line, so the next line begins at
            // the '&' itself and the piece is measured again there.
            breakAt = i;
            ended = true;
            break;
          }
          ZoneSentence(dc, &z);
          p->zone = z;
          placedPopups.push_back(p);
          any = true;
        }
      } else if (ph.letter == 't') {
        Obj** e = piece.expr;
        if (e) {
          SizeObj(dc, e);
          oZone z = ObjZone(e);
          if (!fits(z.right - z.left)) {
            breakAt = i;
            ended = true;
            break;
          }
          ZoneSentence(dc, &z);
          ObjZone(e) = z;
          placedExprs.push_back(e);
          any = true;
        }
      } else {
        // SizePropIcon builds on the zone's left and top, so they must be set first. An icon is
        // not tested for width and does not set any, so whatever follows an icon at the start of a
        // line stays beside it.
        oZone z{0, 0, 0, 0, 0, 0};
        SizePropIcon(dc, &z);
        ZoneSentence(dc, &z);
      }
      i += static_cast<size_t>(ph.length);
      runStart = i;
      run.clear();
    }
    if (!ended && !run.empty()) {
      // The template's last run is set only where it fits, on this line or a later one.
      oZone z;
      ZoneOfRun(dc, run, &z);
      if (dc.sentWidth + (z.right - z.left) <= limit) {
        ZoneSentence(dc, &z);
      } else {
        breakAt = runStart;
      }
    }
    // Pieces are moved to their final place only now, because the line's ascent, and so its axis,
    // is unknown until its last zone is set.
    for (Obj** e : placedExprs) OffsetObj(e, x0, y + dc.sentAscent);
    for (popm* p : placedPopups) oOffsetZone(&p->zone, x0, y + dc.sentAscent);
    // Records the byte offset of the line's text, its axis and its top. With y 0, ascent 9,
    // descent 3 and dOne 1, the axis is at 9 and the next line starts at 13.
    starts[line] = LineStart{static_cast<int32_t>(pos), y + dc.sentAscent, y};
    if (line == 0) firstMath = dc.sentAscent;
    y += dc.sentAscent + dc.sentDescent + dc.dOne;
    boxWidth = std::max(boxWidth, x0 + dc.sentWidth);
    pos = breakAt;
  }
  dc.tWidth = boxWidth;
  // As y began at y0, the height includes the space above the first line, and also the gap added
  // after the last one.
  dc.tHeight = y;
  dc.tMath = firstMath;
}

void DrawArgs(DrawContext& dc, int32_t message, int32_t lines, const LineStart* starts,
              const SentencePieces& pieces) {
  // A private copy: drawing a piece may look up other messages, which reuses the buffer the
  // lookup returned.
  const std::string text = TemplateText(message);
  const int32_t len = static_cast<int32_t>(text.size());
  const int32_t left = dc.tWhere.left, top = dc.tWhere.top;
  for (int32_t line = 0; line < lines; ++line) {
    if (starts[line].offset < 0) break;
    // Both ends are clamped to the text as looked up now, so a recorded offset beyond its end
    // gives an empty line, not a read out of range.
    const int32_t from = std::min(starts[line].offset, len);
    int32_t to = len;
    if (line + 1 < lines && starts[line + 1].offset >= 0)
      to = std::clamp(starts[line + 1].offset, from, len);
    int32_t x = left + LineX0(dc, line);
    int32_t axis = top + starts[line].mathY;
    std::string run;
    auto flush = [&] {
      // Text is placed a quarter of the small size below the axis: a size of 12 puts it 3 lower.
      if (!run.empty()) dc.DrawPort->drawString(run.c_str(), dc.dSmallFont, x, axis + dc.dSmallSize / 4);
      run.clear();
    };
    for (int32_t i = from; i < to;) {
      Placeholder ph;
      // Refusals are not reported here, since dwSize reads the same placeholders with reporting on
      // and drawing may happen many times per sizing.
      if (text[static_cast<size_t>(i)] != '&' ||
          !ReadPlaceholder(text, static_cast<size_t>(i), pieces, false, &ph) || i + ph.length > to) {
        run += text[static_cast<size_t>(i)];
        ++i;
        continue;
      }
      // The pending text must go out before the piece changes x and axis, which still hold the
      // text's own position.
      flush();
      const SentencePiece& piece = pieces.items[ph.piece];
      if (ph.letter == 'p') {
        if (popm* p = piece.popup) {
          if (auto& draw = StatementHooks().drawPopup) draw(p, dc.DrawPort, dc.dSmallFont, left, top);
          // The popup's zone is relative to the statement, and the text after it continues from
          // its right edge on its axis.
          x = left + p->zone.right;
          axis = top + p->zone.top + p->zone.math;
        }
      } else if (ph.letter == 't') {
        if (Obj** e = piece.expr) {
          DrawObj(dc, e);
          const oZone& z = ObjZone(e);
          // The stored zone of a parenthesised expression leaves out its parens, so the right
          // one's width is added before text follows.
          x = left + z.right + ExtraParens(dc, (*e)->parent, e);
          axis = top + z.top + z.math;
        }
      } else {
        oZone z{0, 0, 0, 0, 0, 0};
        SizePropIcon(dc, &z);
        // Moves the icon's middle onto the axis.
        oOffsetZone(&z, x, axis - dc.dIconHalf);
        const int32_t* im = piece.icon;
        if (im && dc.dShowIcons) {
          DrawPropIcon(dc, im[0], im[1], im[2], &z);
        } else if (im && dc.gShowIcons) {
          DrawGraphIcon(dc, im[0], im[1], im[2], &z);
        }
        // The room is taken even when no icon is drawn, as dwSize reserved it regardless of the
        // icon settings.
        x = z.right;
      }
      i += ph.length;
    }
    flush();
  }
}

void dwDrawUncached(DrawContext& dc, Obj** statement, int32_t message, int32_t lines, const LineStart* starts,
                    const SentencePieces& pieces) {
  // Until the statement is sized again, the line starts and piece zones cannot be relied on.
  if (!((*statement)->flags & kFlagSizeValid)) return;
  DrawArgs(dc, message, lines, starts, pieces);
}

void dwDraw(DrawContext& dc, Obj** statement, int32_t message, int32_t lines, const LineStart* starts,
            const SentencePieces& pieces) {
  if (!((*statement)->flags & kFlagSizeValid)) return;
  auto& hooks = StatementHooks();
  const oZone where = dc.tWhere;
  // Without a hook the statement is drawn directly. When the hook returns false, neither words nor
  // dots are drawn here.
  const bool draw = hooks.cacheUndrawn ? hooks.cacheUndrawn(dc, statement, &where, kConfScreen) : true;
  if (draw) {
    DrawArgs(dc, message, lines, starts, pieces);
    dPropDots(dc, statement, 0);
  }
  // Runs whether or not anything was drawn above, so it follows each cacheUndrawn call when both
  // hooks are set.
  if (hooks.endCacheDrawn) hooks.endCacheDrawn(dc);
}
