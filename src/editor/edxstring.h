// Ruled paragraphs: the string that holds a comment's text, broken into lines to fit a column,
// with tab stops, justification and vertical alignment of a line's items, a line table rebuilt by
// every size pass, and a cached picture so that an unchanged paragraph draws as one pixel copy.
#pragma once

#include <cstdint>

#include "editor/estring.h"

class oPixMap;

// Where each line starts: entries {first item, top} for every line, then a sentinel
// {count + 1, bottom of the last line}. Tops are device units from the paragraph's top.
class eDxStringInfo : public oObject {
 public:
  struct Line {
    int32_t first;
    int32_t top;
  };
  int32_t lineCount;
  int32_t room;     // entries the block holds
  Line lines_[1];   // room entries; those beyond the first lie in the extra bytes
  Line* lines() const { return const_cast<Line*>(lines_); }

  eDxStringInfo* dupBytes() const override { return oDupBytes(*this); }
};

// Tab stops: bits 3-15 the position in points (kNoTabStop: none), bits 0-2 the kind.
inline constexpr uint16_t kNoTabStop = 8191;
inline constexpr int32_t kTabStops = 10;
enum : uint8_t { kTabLeft = 0, kTabCentre = 1, kTabRight = 2, kTabDecimal = 3, kTabRelation = 4 };
inline uint16_t TabPosition(uint16_t stop) { return static_cast<uint16_t>(stop >> 3); }
inline uint8_t TabKind(uint16_t stop) { return static_cast<uint8_t>(stop & 7); }
inline uint16_t MakeTabStop(uint16_t position, uint8_t kind) {
  return static_cast<uint16_t>(position << 3 | (kind & 7));
}

class eDxString : public eString {
 public:
  uint8_t valign;         // 0 tops, 1 centres, 2 bottoms, 3 centre lines, 4 baselines
  uint8_t justification;  // 0 left, 1 centre, 2 right
  uint8_t rulerInherit;   // take the ruler of the paragraph two levels up
  uint8_t inherited;      // the last size pass took it
  int32_t colWidth;       // points
  eDxStringInfo* info;    // owned; null before the first size pass
  oPixMap* picture;       // owned; the paragraph as last drawn
  uint16_t tabs[kTabStops];
  eExpr* slots_[1];
  eExpr** slots() const { return const_cast<eExpr**>(slots_); }

  eDxString* dupBytes() const override { return oDupBytes(*this); }
  void init(int32_t n) override;
  ~eDxString() override;
  eExpr* get(int32_t i) const override;
  eExpr* take(int32_t i) override;
  void set(int32_t i, eExpr* e) override;
  void size(DrawContext& dc) override;
  void shrink() override;
  void draw(DrawContext& dc) override;
  void getHiliteArea(DrawContext& dc, esel* s) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void desize() override;
  eExpr* extract(esel* s) override;
  void change() override {}
  bool isDxString() const override { return true; }
  bool equal(eExpr* other, int32_t flag) override;
  eString* replace(int32_t from, int32_t to, int32_t n) override;
  // Item slots the block holds (at least count).
  int32_t room() const;

  // The size pass: one line from the current start, one item offered to it, the line's items
  // placed, and an empty paragraph.
  int32_t scanExpr(DrawContext& dc, int32_t i, uint8_t force);
  void scanLine(DrawContext& dc);
  void positionLine();
  void sizeZero(DrawContext& dc);
  // The line (from 0) that holds item, by the line table of the last size pass.
  int32_t lineOf(int32_t item) const;

 private:
  void drawDirect(DrawContext& dc);
  void clickAt(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s, bool right);
};

// A paragraph of n empty slots, modelled on model (and in its co-string ring) or new, in a block
// with slots for room items (at least n).
eDxString* eNewDxString(const DrawContext& dc, int32_t n, eDxString* model, int32_t room = 0);
// The same modelled on model, which must be a paragraph (no ruler units are needed).
eDxString* eNewDxStringLike(int32_t n, eDxString* model, int32_t room = 0);
// s with slots from..to-1 replaced by the items of the paragraph r, as a new paragraph modelled
// on r in s's place; r is consumed.
eString* eReplaceIntoDxString(eString* s, int32_t from, int32_t to, eString* r);

// Set while drawing for print or picture output: paragraphs draw directly, without a cache.
extern uint8_t ePrintDrawing;
// Corners cut out of a highlight over several lines (width, height).
extern int32_t eUpperLeftExclusion[2];
extern int32_t eLowerRightExclusion[2];
