// Templates in editor trees: fractions, roots, overstrikes, long division, fences, integrals,
// marks, scripts, boxes, and the two templates whose slot count grows while editing (tensors
// and tree nodes). Each is a fixed arrangement of slots named by a 16-bit template code (kind
// in bits 12-15, variant in bits 4-11, slot count in bits 0-3).
#pragma once

#include <cstdint>

#include "editor/estring.h"

class oGraphPort;

// The slot records a template's layout reads: a missing or null slot (possible only from a
// malformed encoding) counts as an empty zone of em 0.
struct eKid {
  int32_t em = 0, w = 0, h = 0, c = 0, b = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
eKid eKidOf(const eExpr* t, int32_t i);

class eFraction : public eTemplate {
 public:
  eFraction* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getSizeIndex(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
  virtual void sizeDiagonal(DrawContext& dc);
  virtual void drawDiagonal(DrawContext& dc);
};

class eRoot : public eTemplate {
 public:
  eRoot* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getSizeIndex(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
};

class eOverstrike : public eTemplate {
 public:
  eOverstrike* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  int32_t getTCode(int32_t* code) override;
};

class eLongDivision : public eTemplate {
 public:
  eLongDivision* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getTCode(int32_t* code) override;
};

class eFence : public eTemplate {
 public:
  eFence* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getTCode(int32_t* code) override;
  // Brackets round a matrix alone are entered straight into its first or last cell.
  void arrowFromLeft(esel* s) override;
  void arrowFromRight(esel* s) override;
};

// A matrix in brackets (as the matrix menu makes it in a comment) is one thing to the caret:
// arrows, Home and End pass in and out of the brackets and the matrix together, with no stop
// inside the brackets beside the matrix. The brackets that hold m when m is a matrix they hold
// alone, else null.
eExpr* eBracketsAroundMatrix(const eExpr* m);
// What the caret leaves when it leaves a slot of owner: the brackets round owner when owner is
// a matrix they hold alone, else owner itself.
eExpr* eLeftByCaret(eExpr* owner);

class eIntegral : public eTemplate {
 public:
  eIntegral* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getSizeIndex(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
};

class eMark : public eTemplate {
 public:
  eMark* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  void getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) override;
  int32_t getTCode(int32_t* code) override;
};

class eSSScript : public eTemplate {
 public:
  eSSScript* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  int32_t getSizeIndex(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
};

class eBox : public eTemplate {
 public:
  eBox* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getTCode(int32_t* code) override;
};

// A template whose slots can be added (the new-field command) and joined (Backspace); bit i of
// the variant belongs to slot i (raised index, near row).
class eExpandable : public eTemplate {
 public:
  eExpandable* dupBytes() const override { return oDupBytes(*this); }
  void raiseLower(uint8_t up, int32_t i) override;
  void firstPosBackspace(int32_t i) override;
  void newField(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
  virtual eExpandable* makenew(eExpr* first, int32_t n);
  // A node of the same class in this one's place whose slots from..to-1 are n null slots; the
  // other slots move over with their variant bits.
  eExpandable* replace(int32_t from, int32_t to, int32_t n);
};

class eTensor : public eExpandable {
 public:
  eTensor* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  int32_t getSizeIndex(int32_t i) override;
  int32_t getTCode(int32_t* code) override;
  eExpandable* makenew(eExpr* first, int32_t n) override;
};

class eTreeNode : public eExpandable {
 public:
  eTreeNode* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext& dc) override;
  void draw(DrawContext& dc) override;
  int32_t getTCode(int32_t* code) override;
  eExpandable* makenew(eExpr* first, int32_t n) override;
};

// ---- factories (they take ownership of the nodes passed) ---------------------------------------

// An empty template of a code (every slot null), or null for a code no template has.
eTemplate* eNewTemplate(int32_t code);
eFraction* eNewFraction(eExpr* numerator, eExpr* denominator);
eRoot* eNewRoot(eExpr* radicand, eExpr* index);
eLongDivision* eNewLongDivision(eExpr* dividend, eExpr* divisor, eExpr* quotient, eExpr* below);
eOverstrike* eNewOverstrike(eExpr* base, eExpr* over);
eFence* eNewFence(eExpr* inside, int32_t variant);
eIntegral* eNewIntegral(int32_t n, eExpr* integrand, eExpr* lower, eExpr* upper);
eMark* eNewMark(eExpr* base, int32_t variant);
eBox* eNewBox(eExpr* inside);
eSSScript* eNewSSScript(eExpr* s0, eExpr* s1, eExpr* s2, int32_t n);
// The 8-slot operand form with a placeholder base and one placeholder script chosen by the code.
eSSScript* eAttachThisScript(int32_t command);
// The 8-slot operand form with a placeholder in every slot.
eSSScript* eNewFullBlock();
eTensor* eNewTensor(eExpr* base, int32_t n);
eTreeNode* eNewTreeNode(eExpr* node, int32_t n);

// ---- brackets ----------------------------------------------------------------------------------

// Width of one bracket of a kind (0-15) for a bracket length H at em size em.
int32_t GoodFenceWidth(int32_t H, int32_t em, int32_t kind);
// Draws one bracket inside zone (absolute) on the draw port; side 0 opening, 1 closing.
void fencedraw(DrawContext& dc, const oZone* zone, int32_t em, int32_t kind, uint8_t side);
// Draws a statement's tall parenthesis on port with the metrics of dc, the context drawing the
// statement: fence code 1 round, 7 square, 2 curly. It is the typesetter's fence hook.
void DrawStatementFence(DrawContext& dc, oGraphPort* port, const oZone* zone, int32_t code, int32_t size,
                        bool rightSide);

// Set while a vertical fence or a sideways tree node is sized or drawn: the side pen
// operations then exchange x and y.
extern uint8_t SideVertical;
// Sets SideVertical for the lifetime of the object and clears it again on every path.
struct SideVerticalScope {
  explicit SideVerticalScope(bool vertical) { SideVertical = vertical ? 1 : 0; }
  ~SideVerticalScope() { SideVertical = 0; }
  SideVerticalScope(const SideVerticalScope&) = delete;
  SideVerticalScope& operator=(const SideVerticalScope&) = delete;
};
void SideMoveTo(DrawContext& dc, int32_t x, int32_t y);
void SideLineTo(DrawContext& dc, int32_t x, int32_t y);
void SideMove(DrawContext& dc, int32_t dx, int32_t dy);
void SideLine(DrawContext& dc, int32_t dx, int32_t dy);
void SideFlip(int32_t* a, int32_t* b);
void SideHorn(DrawContext& dc, const oZone* zone, int32_t w, int32_t quadrant);

// True while the PostScript port writes its illustration form (double-struck strokes full).
extern uint8_t InAIPS;

// ---- magic alignment ---------------------------------------------------------------------------

inline constexpr int16_t kErrNothingAligned = 13319;
// on 1: joins the rows of the selection's composites with those of the first into co-string
// rings (raises 13319 when nothing joined); on 0: takes the selection's strings out of theirs.
void DoMagicAlign(uint8_t on);
void UnMagicAlignExpr(eExpr* node);
void MagicAlignComposite(eExpr* first, eExpr* another);
// True (after taking s out of its ring and beeping) when target encloses s or shares a ring
// with a string that does.
bool ClearParentCohorts(eString* s, eString* target, uint8_t skipFirst);
// Sets a template's zone from its top left corner: its right and bottom edges, its centre line
// and its baseline.
void SetTemplateZone(eExpr* t, int32_t right, int32_t bottom, int32_t centre, int32_t base);
