// Matrices in editor trees: a rectangular grid of cells, each an editor string, used for
// matrices and vectors, case distinctions and (one column of ruled paragraphs) galleys. The
// plain matrix keeps its cells in its own block; the ruled matrix adds cell alignment, own row
// heights and column widths, tight edges and rules along row and column boundaries, and keeps
// the boundaries its layout chose. Every structural edit builds a new matrix in the old one's
// place (replaceRow, replaceCol): callers go on with the returned node.
#pragma once

#include <cstdint>

#include "editor/enode.h"

class eString;

// A matrix selection entry names a block: from..to the columns, from2..to2 the rows.
class eMatrix : public eExpr {
 public:
  int32_t columns;
  int32_t rows;

  void init(int32_t n) override;
  eExpr* get(int32_t i) const override;
  eExpr* take(int32_t i) override;
  void set(int32_t i, eExpr* e) override;
  void size(DrawContext& dc) override;
  void getHiliteArea(DrawContext& dc, esel* s) override;
  void click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) override;
  void getEndSel(esel* s) override;
  void getWholeSel(esel* s) override;
  eExpr* extract(esel* s) override;
  void insert(esel* s, eExpr* e) override;
  void insertIntoMatrix(esel* s, eMatrix* into) override;
  void traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) override;
  void escape(esel* s) override;
  void selectNext(esel* s) override;
  void selectIn(esel* s) override;
  void selectFirst(esel* s) override;
  void arrowLeft(esel* s) override;
  void arrowRight(esel* s) override;
  void arrowUp(esel* s) override;
  void arrowDown(esel* s) override;
  void keystroke() override;
  void asianKeystroke(uint16_t ch) override;
  void backspace(int32_t dir) override;
  void firstPosBackspace(int32_t i) override;
  void newLine(int32_t i) override;
  void newField(int32_t i) override;
  bool isMatrix() const override { return true; }
  bool equal(eExpr* other, int32_t flag) override;

  // Cell (r, c) is child r * columns + c.
  virtual eExpr* getMat(int32_t r, int32_t c) const;
  virtual eExpr* takeMat(int32_t r, int32_t c);
  virtual void setMat(int32_t r, int32_t c, eExpr* e);
  virtual void sizeGalley(int32_t em);
  virtual void sizeNormal(int32_t centre, int32_t below, int32_t width, int32_t em);
  // Left boundary of column c and top boundary of row r, relative to the node.
  virtual int32_t leftOffset(int32_t c);
  virtual int32_t topOffset(int32_t r);
  // A matrix in this one's place in which rows (columns) from..to-1 are n new rows (columns)
  // of null cells for the caller to fill; the other cells move over.
  virtual eMatrix* replaceRow(int32_t from, int32_t to, int32_t n);
  virtual eMatrix* replaceCol(int32_t from, int32_t to, int32_t n);

  // One column whose first cell is a ruled paragraph: paragraphs stacked one under the other.
  bool isGalley() const;

 protected:
  // The cell slots, rows * columns of them, row-major; null on the abstract base.
  virtual eExpr** cellSlots() const { return nullptr; }
  // An empty matrix of the same kind (a ruled one modelled on this one).
  virtual eMatrix* makeLike(int32_t, int32_t) const { return nullptr; }
  eMatrix* rebuild(int32_t rowFrom, int32_t rowTo, int32_t rowN, int32_t colFrom, int32_t colTo,
                   int32_t colN);
  // Centre line, baseline and em from the middle and last rows once the cells are placed.
  void finishSize(int32_t em);
};

class eSimpMatrix : public eMatrix {
 public:
  eExpr* cells_[1];  // rows * columns slots; those beyond the first lie in the extra bytes

  eSimpMatrix* dupBytes() const override { return oDupBytes(*this); }
  ~eSimpMatrix() override;
  eMatrix* replaceRow(int32_t from, int32_t to, int32_t n) override;
  eMatrix* replaceCol(int32_t from, int32_t to, int32_t n) override;

 protected:
  eExpr** cellSlots() const override { return const_cast<eExpr**>(cells_); }
  eMatrix* makeLike(int32_t r, int32_t c) const override;
};

// Rule styles along boundary segments, two bits each: none, solid, two styled.
inline constexpr int32_t kMatrixRuleWords = 8;

class eDxMatrix : public eMatrix {
 public:
  uint8_t rowAlign;       // 0 top, 1 centre line, other bottom
  uint8_t colAlign;       // 0 left, 1 centre, 2 right, 3 and up: align on that character
  uint8_t ownRowHeights;  // 1: each row as tall as its own cells need
  uint8_t ownColWidths;   // 1: each column as wide as its own cells need
  uint8_t tightEdges;     // 1: no outer margins
  int32_t rowRules[kMatrixRuleWords];  // word b: segments along row boundary b, per column
  int32_t colRules[kMatrixRuleWords];  // word b: segments at each column boundary over row b
  eExpr* cells_[1];  // rows * columns cells, then rows + 1 row and columns + 1 column boundaries

  eDxMatrix* dupBytes() const override { return oDupBytes(*this); }
  ~eDxMatrix() override;
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void shrink() override;
  bool isDxMatrix() const override { return true; }
  int32_t leftOffset(int32_t c) override;
  int32_t topOffset(int32_t r) override;
  eMatrix* replaceRow(int32_t from, int32_t to, int32_t n) override;
  eMatrix* replaceCol(int32_t from, int32_t to, int32_t n) override;

  int32_t* rowBounds() const { return reinterpret_cast<int32_t*>(cellSlots() + rows * columns); }
  int32_t* colBounds() const { return rowBounds() + rows + 1; }

 protected:
  eExpr** cellSlots() const override { return const_cast<eExpr**>(cells_); }
  eMatrix* makeLike(int32_t r, int32_t c) const override;
};

// An empty plain matrix (null cells), and one with a "?" placeholder in every cell.
eSimpMatrix* eNewMatrix(int32_t rows, int32_t cols);
eSimpMatrix* eNewFilledMatrix(int32_t rows, int32_t cols);
// An empty ruled matrix; with a model its layout bytes, colour and rules are copied.
eDxMatrix* eNewDxMatrix(int32_t rows, int32_t cols, const eDxMatrix* model);

// The matrix index word for the selection entry s: (column * colFactor + row * rowFactor +
// start) of the cell s lies in, skipping depth enclosing matrices. Raises 13171 outside a
// matrix.
inline constexpr int16_t kErrNotInMatrix = 13171;
eExpr* DoInsertIJ(esel* s, int32_t start, int32_t depth, int32_t rowFactor, int32_t colFactor);
