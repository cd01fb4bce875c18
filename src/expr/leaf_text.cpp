// The text of name and number leaves.
#include "expr/leaf_text.h"

void SetLeafText(Obj** h, const char* text, size_t n) {
  if (text == nullptr) n = 0;
  if (n > static_cast<size_t>(kLeafTextSize - 1)) n = kLeafTextSize - 1;
  // The text may come from this very record, which growing it can move.
  char copy[kLeafTextSize];
  if (n) memcpy(copy, text, n);
  const int32_t need = KindDataOffset((*h)->type, (*h)->count) + LeafTextBytes(n);
  if (_GetObjHandleSize(h) < need) _ResizeObjHandle(h, need, 0);
  char* t = reinterpret_cast<char*>(KindData(*h));
  if (n) memcpy(t, copy, n);
  t[n] = 0;
}

void SetLeafText(Obj** h, const char* text) {
  SetLeafText(h, text, text ? strnlen(text, kLeafTextSize - 1) : 0);
}

char* LeafTextRoom(Obj** h) {
  const int32_t need = KindDataOffset((*h)->type, (*h)->count) + kLeafTextSize;
  if (_GetObjHandleSize(h) < need) _ResizeObjHandle(h, need, 0);
  return reinterpret_cast<char*>(KindData(*h));
}
