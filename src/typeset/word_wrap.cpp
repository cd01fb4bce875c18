// Word wrap: lines are measured once per word; a word wider than the zone is cut.
#include "typeset/word_wrap.h"

#include <optional>
#include <string>

#include "typeset/draw_context.h"
#include "typeset/font_table.h"

namespace {
constexpr int32_t kMaxLines = 100;

bool isBreak(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\0'; }

// Returns the height used: top + (last line + 3) line heights (none without the font's metrics).
template <class Draw>
std::optional<int32_t> wrap(oGraphPort* port, const char* text, int32_t font, const oZone* z, Draw draw) {
  const oFontEntry* e = oGetMetrics(font, port->sixteenPoints);
  if (!e) return std::nullopt;
  const oFontMetrics m = e->metrics;
  const int32_t w = z->right - z->left;
  // Work on a copy: the caller's text may be read-only and is never changed.
  const std::string s(text);
  const size_t len = s.size();
  auto at = [&](size_t i) { return i < len ? s[i] : '\0'; };
  auto width = [&](size_t from, size_t to) {
    return port->stringWidth(s.substr(from, to - from).c_str(), font);
  };
  auto drawLine = [&](size_t from, size_t to, int32_t n) {
    draw(s.substr(from, to - from).c_str(), z->left, z->top + m.ascent + n * m.lineHeight);
  };

  size_t start = 0;
  for (int32_t n = 0; n < kMaxLines; ++n) {
    size_t p = start, end = 0;
    bool last = false;
    for (;;) {
      while (!isBreak(at(p))) ++p;
      const int32_t measured = width(start, p);
      if (measured > w && p > start) {
        size_t candidate = p - 1;
        if (!(at(p - 1) == ' ' || p - start <= 1)) {
          while (candidate > start && at(candidate) != ' ') --candidate;
        }
        if (candidate != start) {
          end = candidate;
        } else {
          size_t keep = static_cast<size_t>(static_cast<int64_t>(w) *
                                            static_cast<int64_t>(p - start) / measured) &
                        ~size_t{1};
          // At least one character per line, or a zone narrower than two characters would
          // never get past its first character.
          if (keep == 0) keep = 1;
          end = start + keep;
        }
        break;
      }
      if (at(p) == '\0') {
        end = p;
        last = true;
        break;
      }
      if (at(p) == '\r' || at(p) == '\n') {
        end = p;
        break;
      }
      ++p;  // past the blank
    }
    drawLine(start, end, n);
    if (last || end >= len) return z->top + (n + 3) * m.lineHeight;
    size_t next = end;
    if (at(next) == ' ')
      while (at(next) == ' ') ++next;
    if (at(next) == '\r') {
      ++next;
      if (at(next) == '\n') ++next;
    } else if (at(next) == '\n') {
      ++next;
    }
    start = next;
  }
  return z->top + (kMaxLines + 3) * m.lineHeight;
}
}  // namespace

void oDrawWordWrap(DrawContext& dc, oGraphPort* port, const char* text, int32_t font, const oZone* z) {
  const std::optional<int32_t> height =
      wrap(port, text, font, z, [&](const char* line, int32_t h, int32_t v) { port->drawString(line, font, h, v); });
  if (height) dc.odwwHeight = *height;
}

void oDrawWordWrapDeluxe(DrawContext& dc, oGraphPort* port, const char* text, int32_t font, const oZone* z,
                         const oColor* c, uint8_t mode) {
  const std::optional<int32_t> height = wrap(
      port, text, font, z, [&](const char* line, int32_t h, int32_t v) { port->drawDeluxeString(line, font, h, v, c, mode); });
  if (height) dc.odwwHeight = *height;
}

int32_t oDrawWordWrapDeluxe(oGraphPort* port, const char* text, int32_t font, const oZone* z, const oColor* c,
                            uint8_t mode) {
  return wrap(port, text, font, z,
              [&](const char* line, int32_t h, int32_t v) { port->drawDeluxeString(line, font, h, v, c, mode); })
      .value_or(0);
}
