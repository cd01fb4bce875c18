// The text of name and number leaves (''' and 'n'): setting it, editing it in place, and the
// room it takes in the record.
//
// A leaf's record holds only the bytes its text needs (rounded to 4, at least 4) after its
// header, so the text is read up to its NUL (LeafText, expr/obj.h) and never copied as a fixed
// block of kLeafTextSize bytes; every change of it goes through SetLeafText or LeafTextRoom,
// which give the record room first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "expr/obj.h"

// Bytes of kind data a leaf holding n characters takes.
inline constexpr int32_t LeafTextBytes(size_t n) { return static_cast<int32_t>((n + 4) / 4 * 4); }

// Replaces the text with text's first characters (at most kLeafTextSize - 1; null reads as
// empty), growing the record when the text needs it. The record may move; text may lie in it.
void SetLeafText(Obj** h, const char* text);
void SetLeafText(Obj** h, const char* text, size_t n);

// The text to edit in place, with room for kLeafTextSize bytes (the record grows to hold them
// and may move); valid until the next allocation.
char* LeafTextRoom(Obj** h);

// Copies the text and its NUL into out, which holds kLeafTextSize bytes.
inline void CopyLeafText(Obj** h, char* out) {
  const size_t n = strnlen(LeafText(h), kLeafTextSize - 1);
  memcpy(out, LeafText(h), n);
  out[n] = 0;
}
