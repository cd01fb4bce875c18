// Test doubles for editor nodes: a one-character leaf and a row with inline slots.
#pragma once

#include <cstring>

#include "editor/enode.h"

// A leaf standing for one character: whereChar answers 0 for its own character.
class TLeaf : public eExpr {
 public:
  uint8_t ch = 0;
  TLeaf* dupBytes() const override { return oDupBytes(*this); }
  int32_t whereChar(DrawContext&, uint8_t c) override { return c == ch ? 0 : kNoChar; }
};

// A row with inline slots, as the string and template classes keep them.
class TRow : public eExpr {
 public:
  eExpr* slots_[1];
  // Slots beyond the first lie in the block's extra bytes.
  eExpr** slots() const { return const_cast<eExpr**>(slots_); }
  TRow* dupBytes() const override { return oDupBytes(*this); }
  void init(int32_t n) override {
    eExpr::init(n);
    for (int32_t i = 0; i < n; i++) slots()[i] = nullptr;
  }
  ~TRow() override {
    for (int32_t i = 0; i < count; i++) delete slots()[i];
  }
  eExpr* get(int32_t i) const override { return slots()[i]; }
  void set(int32_t i, eExpr* e) override {
    delete slots()[i];
    slots()[i] = e;
    if (e) {
      e->parent = this;
      e->index = i;
    }
  }
};

inline TLeaf* NewLeaf(uint8_t ch, int32_t left, int32_t width) {
  TLeaf* l = new TLeaf();
  InitExpr(l);
  l->init(0);
  l->ch = ch;
  l->zone = {left, 0, left + width, 10, 5, 8};
  return l;
}

inline TRow* NewRow(const char* chars) {
  int32_t n = static_cast<int32_t>(strlen(chars));
  mObjectExtraSize = n > 1 ? (n - 1) * static_cast<int32_t>(sizeof(eExpr*)) : 0;
  TRow* r = new TRow();
  InitExpr(r);
  r->init(n);
  for (int32_t i = 0; i < n; i++) r->set(i, NewLeaf(static_cast<uint8_t>(chars[i]), 10 * i, 10));
  r->zone = {0, 0, 10 * n, 10, 5, 8};
  return r;
}


#include <string>

#include "typeset/graph_port.h"

// A port that measures every byte as 5 units wide (zones 13 high, ascent 10) and records what is
// drawn on it as "op(args)" lines.
class TPort : public oGraphPort {
 public:
  TPort() : oGraphPort(16, false) {
    portZone = oZone{0, 0, 1000, 1000, 0, 0};
    clipZone = portZone;
  }
  static int32_t W(const char* t) { return 5 * static_cast<int32_t>(strlen(t)); }
  int32_t stringWidth(const char* t, int32_t) override { return W(t); }
  void stringZone(const char* t, int32_t, oZone* out) override { *out = {0, 0, W(t), 13, 7, 10}; }
  void getAccentLoc(const char* t, int32_t, int32_t* l, int32_t* r, int32_t* s) override {
    *l = 0;
    *r = W(t);
    *s = 0;
  }
  void setPort() override {}
  void unsetPort() override {}
  void drawString(const char* t, int32_t, int32_t h, int32_t v) override {
    add("text(" + std::string(t) + "@" + std::to_string(h) + "," + std::to_string(v) + ")");
  }
  void startDeluxeLine(int32_t w, const oColor*, oLineStyle style, uint8_t) override {
    add("pen(" + std::to_string(w) + ")");
    styles += "style(" + std::to_string(style) + ") ";
  }
  void moveTo(int32_t h, int32_t v) override { add("moveTo(" + xy(h, v) + ")"); }
  void lineTo(int32_t h, int32_t v) override { add("lineTo(" + xy(h, v) + ")"); }
  void dotAt(int32_t h, int32_t v) override { add("dot(" + xy(h, v) + ")"); }
  void endLine() override {}
  void eraseZone(const oZone* z) override { add("erase(" + xy(z->left, z->top) + ")"); }
  void restorePix(int32_t h, int32_t v, oPixMap*) override { add("restore(" + xy(h, v) + ")"); }

  std::string log;
  std::string styles;  // the line style of every pen, in order

 private:
  static std::string xy(int32_t h, int32_t v) { return std::to_string(h) + "," + std::to_string(v); }
  void add(const std::string& s) { log += s + " "; }
};
