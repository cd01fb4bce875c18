// Editor trees as text for tests, so that a failing test reads like the tree.
#pragma once

#include <cstdio>
#include <string>

#include "editor/echar.h"
#include "editor/ematrix.h"
#include "editor/etemplates.h"
#include "editor/eword.h"

inline std::string Family(eExpr* e) {
  tsts s{};
  UnpackTypeStyle(&s, &static_cast<eChar*>(e)->style);
  return s.family;
}

// Words as they are ("$" before a Symbol-family word when markSymbol), "_" a blank, items joined
// by '|'; a template as its code in hex and its slots in brackets joined by '/' (a null slot
// "null"); a matrix as {row/row}; another character as its code in angle brackets ("<T>" a tab).
inline std::string Render(eExpr* e, bool markSymbol = true) {
  if (!e) return "null";
  if (e->isWord())
    return (markSymbol && Family(e) == "Symbol" ? "$" : "") + std::string(static_cast<eWord*>(e)->text());
  if (e->isSpace()) return "_";
  std::string out;
  if (e->isTemplate()) {
    int32_t code = 0;
    static_cast<eTemplate*>(e)->getTCode(&code);
    char hex[16];
    snprintf(hex, sizeof hex, "%X", code);
    out = std::string(hex) + "[";
    for (int32_t i = 0; i < e->count; i++) out += (i ? "/" : "") + Render(e->get(i), markSymbol);
    return out + "]";
  }
  if (e->isMatrix()) {
    auto* m = static_cast<eMatrix*>(e);
    out = "{";
    for (int32_t r = 0; r < m->rows; r++)
      for (int32_t c = 0; c < m->columns; c++) out += (c ? ";" : r ? "/" : "") + Render(m->getMat(r, c), markSymbol);
    return out + "}";
  }
  if (!e->isString()) return "<" + std::string(1, static_cast<ePseudo*>(e)->code) + ">";
  for (int32_t i = 0; i < e->count; i++) out += (i ? "|" : "") + Render(e->get(i), markSymbol);
  return out;
}

