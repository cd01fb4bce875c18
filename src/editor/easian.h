// Two-byte words: runs of characters of a two-byte script (here UTF-16 units of the Basic
// Multilingual Plane, two bytes a character in memory order), laid out like words. Every
// position and length counts bytes and stays even; a unit's bytes may be zero, so the text is
// never read up to a terminator. Typing a two-byte character, into words, strings and matrices.
#pragma once

#include <cstdint>

#include "editor/eword.h"

class eAsian : public eWord {
 public:
  eAsian* dupBytes() const override;
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  eExpr* extract(esel* s) override;
  void keystroke() override;
  void backspace(int32_t dir) override;
  void asianKeystroke(uint16_t ch) override;
  bool alphabetic(DrawContext&) override { return true; }
  bool isPunctuation() const override { return false; }
  int32_t whereChar(DrawContext& dc, uint8_t c) override;
  int32_t getCaret(DrawContext& dc, int32_t i) override;
  // Odd positions or an odd count would split a character: they are reported and refused,
  // leaving the word as it was.
  eWord* replaceBytes(int32_t from, int32_t to, const char* s, int32_t n) override;
  eWord* newOfKind(const char* text, int32_t length, int32_t minCapacity) const override;
  bool isAsian() const override { return true; }

  // The character at byte position i (even).
  uint16_t unitAt(int32_t i) const;
  // Width of the first n bytes on the measuring port.
  int32_t prefixWidth(DrawContext& dc, int32_t n);
};

// A two-byte word of count units in style (not null) and colour, with room for at least
// minCapacity bytes.
eAsian* eNewAsian(const uint16_t* text, int32_t count, int32_t minCapacity, const tsts* style,
                  uint8_t color);
// The same from bytes in memory order (an odd last byte is dropped).
eAsian* eNewAsianBytes(const uint8_t* bytes, int32_t length, const tsts* style, uint8_t color);
// A word of the one character ch in the style and colour about to be typed; a family that is
// not of a two-byte script gives way to the system default family.
eAsian* TheAsianWord(uint16_t ch);
// Types ch at every selection entry as one editor command.
void ProcessAsianKeystroke(uint16_t ch);
