// Items of an editor string under construction, owned until the string is made: builders that
// append one item at a time make the string once, and a raised error frees what was collected.
#pragma once

#include <memory>
#include <vector>

#include "editor/estring.h"

struct eItems {
  std::vector<eExpr*> items;
  eItems() = default;
  eItems(const eItems&) = delete;
  eItems& operator=(const eItems&) = delete;
  ~eItems() { clear(); }
  void add(eExpr* e) {
    std::unique_ptr<eExpr> hold(e);
    items.push_back(e);
    hold.release();
  }
  // Appends the items of s (consumed).
  void addItems(eSimpString* s) {
    std::unique_ptr<eSimpString> hold(s);
    for (int32_t i = 0; i < s->count; i++)
      if (eExpr* e = s->take(i)) add(e);
  }
  int32_t size() const { return static_cast<int32_t>(items.size()); }
  // Takes items from..end out into a new string.
  eSimpString* takeFrom(int32_t from) {
    eSimpString* s = eNewString(size() - from);
    for (int32_t i = from; i < size(); i++) s->set(i - from, items[static_cast<size_t>(i)]);
    items.resize(static_cast<size_t>(from));
    return s;
  }
  eSimpString* make() { return takeFrom(0); }
  void clear() {
    for (eExpr* e : items) delete e;
    items.clear();
  }
};
