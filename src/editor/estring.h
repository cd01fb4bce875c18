// Rows of editor nodes (strings), the co-string ring that lines cohort rows up, the
// replacement operations through which every row changes, and the root header of an edited
// expression with the slot template base it stands on.
#pragma once

#include <cstdint>

#include "editor/enode.h"
#include "typeset/color.h"

struct Obj;

class eString : public eExpr {
 public:
  eString* coNext;

  void init(int32_t n) override;
  ~eString() override;
  bool isString() const override { return true; }
  void getEndSel(esel* s) override;
  void getWholeSel(esel* s) override;
  void insert(esel* s, eExpr* e) override;
  void insertIntoString(esel* s, eString* into) override;
  void insertIntoMatrix(esel* s, eMatrix* into) override;
  void newLine(int32_t i) override;
  void newField(int32_t i) override;
  void traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) override;
  void keystroke() override;
  void asianKeystroke(uint16_t ch) override;
  void backspace(int32_t dir) override;
  void firstPosBackspace(int32_t i) override;
  void draw(DrawContext& dc) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  void escape(esel* s) override;
  void selectNext(esel* s) override;
  void selectIn(esel* s) override;
  void selectOut(esel* s) override;
  void selectFirst(esel* s) override;
  void arrowLeft(esel* s) override;
  void arrowRight(esel* s) override;
  // Cuts the co-string ring into the members under root and the rest (a ring of their own);
  // with desize the last member taken out and this string lose their size.
  void severCohorts(eExpr* root, uint8_t desize) override;
  // A string in this one's place with n null slots where slots from..to-1 were.
  virtual eString* replace(int32_t from, int32_t to, int32_t n) = 0;
  // A row of one item equals that item; comparing two rows here is a fault (the row classes
  // compare rows themselves).
  bool equal(eExpr* other, int32_t flag) override;

  // Joins the rings of this string and other; nothing when they already share one.
  void coAttach(eString* other);
  // Leaves the ring (a ring of one afterwards).
  void coDetach();
};

class eSimpString : public eString {
 public:
  eExpr* slots_[1];  // count slots, inline; those beyond the first lie in the extra bytes
  eExpr** slots() const { return const_cast<eExpr**>(slots_); }

  eSimpString* dupBytes() const override { return oDupBytes(*this); }
  void init(int32_t n) override;
  ~eSimpString() override;
  eExpr* get(int32_t i) const override;
  eExpr* take(int32_t i) override;
  void set(int32_t i, eExpr* e) override;
  void size(DrawContext& dc) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void getHiliteArea(DrawContext& dc, esel* s) override;
  eExpr* extract(esel* s) override;

  bool equal(eExpr* other, int32_t flag) override;
  eString* replace(int32_t from, int32_t to, int32_t n) override;
};

// Nodes with a fixed number of child slots and a template code. Subclasses add no fields: the
// slots lie at the end of the block.
class eTemplate : public eExpr {
 public:
  oColor savedFore;  // the port's colours before the template's own strokes
  oColor savedBack;
  int32_t variant;
  eExpr* slots_[1];
  eExpr** slots() const { return const_cast<eExpr**>(slots_); }

  eTemplate* dupBytes() const override { return oDupBytes(*this); }
  void init(int32_t n) override;
  ~eTemplate() override;
  eExpr* get(int32_t i) const override;
  eExpr* take(int32_t i) override;
  void set(int32_t i, eExpr* e) override;
  // Sizes every slot, each left at the origin; the template takes its first slot's em.
  void size(DrawContext& dc) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  bool equal(eExpr* other, int32_t flag) override;
  bool isTemplate() const override { return true; }
  // Writes the template code; the bare base has none (logged, code left as it was).
  virtual int32_t getTCode(int32_t* code);
  // Puts the port's colours back after the template's own strokes.
  virtual void finishdraw(DrawContext& dc);

 protected:
  // Draws the slots, then sets the port's colours to the node's for its own strokes.
  void startdraw(DrawContext& dc);
  void clickAt(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s, bool right);
};

// The root of an edited expression; its one slot holds the text row.
class eHeader : public eTemplate {
 public:
  Obj** owner;

  eHeader* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override { eExpr::draw(dc); }
  void change() override;
  // Offers a press to the text it holds.
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  int32_t getTCode(int32_t* code) override;
};

eSimpString* eNewString(int32_t n);
eSimpString* eNewStr1(eExpr* e);
eSimpString* eNewBlank();
eHeader* eNewHeader(eString* s, void* owner);

// The string in s's place with slots from..to-1 replaced by r's items (r a string) or by r;
// r and the replaced items are consumed.
eString* replaceString(eString* s, int32_t from, int32_t to, eExpr* r);
// Offers a click to the node whose box holds both points; true when one took it.
bool eLocateClick(DrawContext& dc, eExpr* e, oPoint* anchor, oPoint* current, esel* s, bool right);
// Set by the click driver for a double click.
extern uint8_t eDoubleClick;
