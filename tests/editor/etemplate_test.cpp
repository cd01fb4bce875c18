// Templates in editor trees: the factory by code, the layout of fractions, roots, long
// division, overstrikes, marks, boxes, fences, integrals, scripts, tensors and tree nodes, the
// strokes they draw, clicks on a template, and statements' brackets drawn upright.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

// A box of a fixed size: width, height, centre line, em; its baseline is its bottom. skew is
// what it reports as its accent location's slant.
class TBox : public eExpr {
 public:
  int32_t w = 0, h = 0, cc = 0, e = 16, skew = 0;
  TBox* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext&) override {
    zone = {0, 0, w, h, cc, h};
    em = e;
    flags |= kSizeValid | kLaidOut;
  }
  void getAccentLoc(DrawContext&, int32_t* s, int32_t* en, int32_t* k) override {
    *s = 0;
    *en = w;
    *k = skew;
  }
};

TBox* Box(int32_t w, int32_t h = 12, int32_t cc = 6, int32_t e = 16) {
  TBox* b = new TBox();
  InitExpr(b);
  b->init(0);
  b->w = w;
  b->h = h;
  b->cc = cc;
  b->e = e;
  return b;
}

// Records the strokes drawn as "op(args)" words.
class RecPort : public oGraphPort {
 public:
  explicit RecPort(int32_t sixteen = 16) : oGraphPort(sixteen, false) {
    portZone = oZone{-1000, -1000, 5000, 5000, 0, 0};
    clipZone = portZone;
  }
  void setPort() override {}
  void unsetPort() override {}
  void setColors(const oColor*, const oColor*) override {}
  void startDeluxeLine(int32_t w, const oColor*, oLineStyle, uint8_t) override { add("pen", {w}); }
  void moveTo(int32_t h, int32_t v) override { add("moveTo", {h, v}); }
  void lineTo(int32_t h, int32_t v) override { add("lineTo", {h, v}); }
  void move(int32_t h, int32_t v) override { add("move", {h, v}); }
  void line(int32_t h, int32_t v) override { add("line", {h, v}); }
  void endLine() override {}
  void paintHorn(const oZone* z, int32_t w, int32_t q, uint8_t lying) override {
    add("horn", {z->left, z->top, z->right, z->bottom, w, q, lying});
  }
  void integralSign(const oZone* z, int32_t step, int32_t n, int32_t flags, int32_t t, int32_t) override {
    add("sign", {z->left, z->top, z->right, z->bottom, step, n, flags, t});
  }
  void paintPolygon(int32_t n, const oPoint*, const oColor*, uint8_t, int32_t, int32_t) override {
    add("polygon", {n});
  }
  void frameZone(const oZone* z, int32_t w, const oColor*, oLineStyle, uint8_t) override {
    add("frame", {z->left, z->top, z->right, z->bottom, w});
  }
  void paintCircle(const oZone* z) override { add("dot", {z->left, z->top, z->right, z->bottom}); }
  std::string log;
  void clear() { log.clear(); }

 private:
  void add(const char* op, std::vector<int32_t> args) {
    log += op;
    log += "(";
    for (size_t i = 0; i < args.size(); i++) log += (i ? "," : "") + std::to_string(args[i]);
    log += ") ";
  }
};

class Templates : public ::testing::Test {
 protected:
  RecPort port;
  void SetUp() override {
    ResetTypeStyles();
    oResetAssertionLog();
    Metrics.SizePort = &port;
    Metrics.DrawPort = &port;
    SetGuideVars(0, 0, 0, 0);
    SetColorMode(1, 0);
    eWhere[0] = eWhere[1] = 0;
  }
  void TearDown() override {
    Metrics.DrawPort = nullptr;
    Metrics.SizePort = nullptr;
    SetColorMode(0, 0);
    SetGuideVars(0, 0, 0, 0);
  }
  static void Size(eExpr* e) {
    InvalUnder(e);
    e->size(Metrics);
  }
  // Draws e with its top-left corner at the origin.
  void Draw(eExpr* e) {
    port.clear();
    eWhere[0] = 0, eWhere[1] = 0, eWhere[2] = e->zone.right, eWhere[3] = e->zone.bottom;
    eHeight = e->zone.bottom;
    eWidth = e->zone.right;
    e->draw(Metrics);
  }
  static int32_t W(eExpr* e) { return e->zone.right - e->zone.left; }
  static int32_t H(eExpr* e) { return e->zone.bottom - e->zone.top; }
};

TEST_F(Templates, FactoryByCode) {
  const struct {
    int32_t code;
    bool made;
    int32_t variant, count;
  } cases[] = {
      {0x5003, true, 0, 3},   {0x5000, false, 0, 0}, {0x3001, false, 0, 0}, {0x8011, false, 0, 0},
      {0x9011, true, 0x101, 1}, {0x032, true, 0, 2}, {0x022, true, 2, 2},   {0x084, true, 0, 4},
      {0x083, false, 0, 0},   {0x000, false, 0, 0},  {0x092, false, 0, 0},  {0x2123, true, 0x12, 3},
      {0x6025, true, 2, 5},   {0x7101, true, 0x10, 1}, {0x4061, true, 6, 1}, {0xA011, false, 0, 0},
  };
  for (const auto& c : cases) {
    eTemplate* t = eNewTemplate(c.code);
    ASSERT_EQ(t != nullptr, c.made) << std::hex << c.code;
    if (!t) continue;
    EXPECT_EQ(t->variant, c.variant) << std::hex << c.code;
    EXPECT_EQ(t->count, c.count) << std::hex << c.code;
    for (int32_t i = 0; i < t->count; i++) EXPECT_EQ(t->get(i), nullptr);
    int32_t back = -1;
    t->getTCode(&back);
    EXPECT_EQ(back, c.code) << std::hex << c.code;
    delete t;
  }
}

TEST_F(Templates, RaiseBitsNeverReachTheKind) {
  // A tensor's ninth slot raised would carry into the kind bits: the code keeps eight bits.
  eTensor* t = eNewTensor(Box(5), 9);
  t->variant = 0x1FE;
  int32_t code = 0;
  t->getTCode(&code);
  EXPECT_EQ(code >> 12, 6);
  delete t;
}

TEST_F(Templates, FiveSlotsAreAllSizedAndDrawn) {
  eSSScript* s = eNewSSScript(Box(10), Box(4), Box(4), 5);
  s->variant = 1;  // base, right pair, left subscript and superscript in slots 3 and 4
  s->set(3, Box(6));
  s->set(4, Box(7));
  Size(s);
  for (int32_t i = 0; i < 5; i++) EXPECT_TRUE(s->get(i)->flags & kSizeValid) << i;
  // The left pair sits right-aligned in a column as wide as the wider of them.
  EXPECT_EQ(s->get(3)->zone.left, 1);
  EXPECT_EQ(s->get(4)->zone.left, 0);
  EXPECT_EQ(s->get(1)->zone.left, 7 + 10 + 16 / 8);
  delete s;
}

TEST_F(Templates, StackedFraction) {
  eFraction* f = eNewFraction(Box(10), Box(30));
  Size(f);
  const int32_t r = 1, g8 = 2;  // em 16
  EXPECT_EQ(H(f), r + 12 + 12 + 2 * g8);
  EXPECT_EQ(W(f), 16 / 8 + 30 + 2 * r);
  EXPECT_EQ(f->zone.math, g8 + 12 + r / 2);
  EXPECT_EQ(f->get(0)->zone.left, (W(f) - 10) / 2);
  EXPECT_EQ(f->get(1)->zone.top, H(f) - 12);
  Draw(f);
  // The bar: Wn - 3r long from r inside the left edge.
  EXPECT_EQ(port.log, "pen(1) moveTo(1,14) line(" + std::to_string(W(f) - 3) + ",0) ");
  delete f;
}

TEST_F(Templates, SlashedFractionForms) {
  // Equal one-line parts: 12 high, centre 6, so mc = 6 and mb = 6.
  const int32_t r = 1, H0 = 12 + 12 + 3 * r, W0 = 3 * r + 10 + 10;
  const struct {
    int32_t variant, width, height;
  } cases[] = {
      {2, W0 + (8 * 6) / 20, H0 - 6},
      {5, W0 + (8 * 12) / 30, 12},
      {6, W0 - W0 / 3, H0 + (3 * (W0 / 3)) / 8},
      {7, W0 + ((7 * 12) / 8) / 3, H0 - (7 * 12) / 8},
  };
  for (const auto& c : cases) {
    eFraction* f = eNewFraction(Box(10), Box(10));
    f->variant = c.variant;
    Size(f);
    EXPECT_EQ(W(f), c.width) << c.variant;
    EXPECT_EQ(H(f), c.height) << c.variant;
    EXPECT_EQ(f->get(1)->zone.left, c.width - 10) << c.variant;
    Draw(f);
    EXPECT_EQ(port.log.substr(0, 7), "pen(1) ") << c.variant;
    delete f;
  }
  // The small slashed form sizes both parts three steps smaller.
  eFraction* f = eNewFraction(Box(1), Box(1));
  f->variant = 2;
  EXPECT_EQ(f->getSizeIndex(0), -3);
  EXPECT_EQ(f->getSizeIndex(1), -3);
  f->variant = 1;
  EXPECT_EQ(f->getSizeIndex(1), 0);
  delete f;
}

TEST_F(Templates, SquareRootAndIndex) {
  const int32_t r = 1;
  eRoot* q = eNewRoot(Box(20, 12), Box(0, 0));
  Size(q);
  const int32_t h = std::max(2 * r + 0, 2 * r + (12 + 1) / 2), Hr = 2 * h;
  EXPECT_EQ(H(q), Hr);
  // The radicand sits at the bottom, H/8 from the right edge.
  EXPECT_EQ(q->get(0)->zone.top, Hr - 12);
  EXPECT_EQ(q->get(0)->zone.right, W(q) - Hr / 8);
  const int32_t plainLeft = q->get(0)->zone.left;
  Draw(q);
  EXPECT_NE(port.log.find("polygon(9)"), std::string::npos);
  EXPECT_EQ(port.log.substr(0, 6), "pen(1)");
  delete q;
  // A wide index widens its box and pushes the radicand right.
  eRoot* w = eNewRoot(Box(20, 12), Box(40, 4));
  Size(w);
  EXPECT_EQ(w->get(0)->zone.left, plainLeft + 40 - (2 * r + Hr / 4));
  delete w;
}

TEST_F(Templates, LongDivisionWithAnEmptyQuotient) {
  eLongDivision* d = eNewLongDivision(Box(20), Box(8), Box(0, 0, 0), Box(10));
  Size(d);
  const int32_t A = 6;
  EXPECT_EQ(d->zone.math, A + 2 + 16 / 4);
  EXPECT_EQ(d->get(0)->zone.left, d->get(2)->zone.left);
  EXPECT_EQ(d->get(1)->zone.left, 0);
  Draw(d);
  EXPECT_NE(port.log.find(",3,1) horn("), std::string::npos);
  delete d;
}

TEST_F(Templates, OverstrikeOfEqualPartsIsAsLargeAsOne) {
  eOverstrike* o = eNewOverstrike(Box(10), Box(10));
  Size(o);
  EXPECT_EQ(W(o), 10);
  EXPECT_EQ(H(o), 12);
  // In guide mode both parts are spread apart to be clickable.
  SetGuideVars(1, 0, 0, 0);
  Size(o);
  EXPECT_EQ(W(o), 15);
  EXPECT_EQ(o->get(1)->zone.left, 5);
  delete o;
}

TEST_F(Templates, MarksReserveRoomAndInsetTheBar) {
  // em 16: a = 1, b = 1, gp = 1.
  eMark* bar = eNewMark(Box(2), 6);
  Size(bar);
  EXPECT_EQ(W(bar), (2 * 16) / 8);
  EXPECT_EQ(H(bar) - 12, std::max(0, 1 + 1 - 16 / 5));
  Draw(bar);
  const int32_t pad = (16 + 8) / 16, Wm = W(bar);
  // The mark's line comes down em / 5 into the base's box (here from its top at 0).
  EXPECT_EQ(port.log, "pen(1) moveTo(" + std::to_string(pad) + "," +
                          std::to_string(16 / 5 - 1 - 1) + ") line(" +
                          std::to_string(Wm - 2 * pad - 1) + ",0) ");
  delete bar;
  // Bit 4: the full height plus the gap stays above the base.
  eMark* kept = eNewMark(Box(2), 6 | 16);
  Size(kept);
  EXPECT_EQ(H(kept) - 12, 1 + 1);
  delete kept;
  // A hat of the largest em ever used still comes down by em / 5.
  eMark* hat = eNewMark(Box(20, 40, 20, 100), 7);
  Size(hat);
  const int32_t a = (12 * 100 + 128) / 256, b = (4 * 100 + 64) / 128, gp = (4 * 100 + 32) / 64;
  EXPECT_EQ(H(hat) - 40, std::max(0, a + 3 * b + gp - 100 / 5));
  delete hat;
}

TEST_F(Templates, BoxesSnapToUnitsAndMakeRoomForShadows) {
  const int32_t unit = (9 * 16) / 8 + 2, tk = std::max(1, (1 * 16 + 32) / 64);
  eBox* empty = eNewBox(Box(0, 0, 0));
  empty->variant = 128;
  Size(empty);
  EXPECT_EQ(W(empty), unit + 4 * tk);
  eBox* one = eNewBox(Box(unit));
  one->variant = 128;
  Size(one);
  EXPECT_EQ(W(one), 2 * unit + 4 * tk);
  eBox* plain = eNewBox(Box(10));
  Size(plain);
  eBox* shadow = eNewBox(Box(10));
  shadow->variant = 16;
  Size(shadow);
  EXPECT_EQ(W(shadow), W(plain) + 2 * tk);
  EXPECT_EQ(H(shadow), H(plain) + 2 * tk);
  eBox* left = eNewBox(Box(10));
  left->variant = 16 | 32;
  Size(left);
  EXPECT_EQ(left->get(0)->zone.left, shadow->get(0)->zone.left + 2 * tk);
  Draw(plain);
  EXPECT_EQ(port.log, "frame(1,1," + std::to_string(W(plain) - 1) + "," + std::to_string(H(plain) - 1) + ",1) ");
  for (eBox* b : {empty, one, plain, shadow, left}) delete b;
}

TEST_F(Templates, FenceWidthsAndSizes) {
  EXPECT_EQ(GoodFenceWidth(32, 16, 1), 6);
  EXPECT_EQ(GoodFenceWidth(32, 16, 2), 9);
  EXPECT_EQ(GoodFenceWidth(32, 16, 0), 0);
  // Around an empty slot a fence is one em tall.
  eFence* f = eNewFence(Box(0, 0, 0), 0x11);
  Size(f);
  EXPECT_EQ(H(f), 16);
  EXPECT_EQ(f->zone.math, 8);
  delete f;
  // Kind 0 on both sides takes only 2m (m = 1 at em 16).
  eFence* none = eNewFence(Box(10), 0x00);
  Size(none);
  EXPECT_EQ(W(none), 10 + 2 * 1 + 2 * 1);
  delete none;
  // Vertical, brace on top only: as wide as the slot or one em, Lw + h0 + 2m tall.
  eFence* v = eNewFence(Box(40), 0x120);
  Size(v);
  EXPECT_EQ(W(v), 40);
  EXPECT_EQ(H(v), GoodFenceWidth(40, 16, 2) + 2 + 12 + 0 + 2);
  EXPECT_EQ(SideVertical, 0);
  Draw(v);
  // The brace's arcs are drawn lying (the zone transposed).
  EXPECT_NE(port.log.find(",1) "), std::string::npos);
  EXPECT_EQ(SideVertical, 0);
  delete v;
}

TEST_F(Templates, BracketStrokes) {
  const oZone z{100, 0, 110, 32, 0, 0};
  // Kind 9 on the left opens leftward: its stem is on the right.
  port.clear();
  fencedraw(Metrics, &z, 16, 9, 0);
  EXPECT_NE(port.log.find("moveTo(109,0) lineTo(109,31)"), std::string::npos) << port.log;
  port.clear();
  fencedraw(Metrics, &z, 16, 7, 0);
  EXPECT_NE(port.log.find("moveTo(100,0) lineTo(100,31)"), std::string::npos) << port.log;
  // On a port of sixteenPoints 267 a bar is at least 267 / 32 units wide.
  RecPort fine(267);
  Metrics.DrawPort = &fine;
  fencedraw(Metrics, &z, 16, 4, 0);
  EXPECT_EQ(fine.log.substr(0, 7), "pen(8) ");
  Metrics.DrawPort = &port;
}

TEST_F(Templates, StatementParenthesesAreTwoArcsPerSideAndUpright) {
  // A vertical fence drawn just before leaves nothing transposed behind it.
  eFence* v = eNewFence(Box(40), 0x120);
  Size(v);
  Draw(v);
  delete v;
  RecPort statement;
  const oZone left{0, 0, 8, 40, 0, 0}, right{50, 0, 58, 40, 0, 0};
  DrawStatementFence(Metrics, &statement, &left, 1, 16, false);
  DrawStatementFence(Metrics, &statement, &right, 1, 16, true);
  EXPECT_EQ(statement.log,
            "pen(1) horn(0,0,8,20,1,4,0) pen(1) horn(0,20,8,40,1,3,0) "
            "pen(1) horn(50,0,58,20,1,1,0) pen(1) horn(50,20,58,40,1,2,0) ");
  EXPECT_EQ(Metrics.DrawPort, &port);
}

TEST_F(Templates, IntegralSigns) {
  // A short integrand: a sign two em high, one em with bit 6.
  const struct {
    int32_t variant, integrandHeight, sign;
  } cases[] = {{0, 12, 32}, {64, 12, 16}, {0, 50, 2 * 25}, {0, 60, 2 * 30}};
  for (const auto& c : cases) {
    eIntegral* t = eNewIntegral(3, Box(10, c.integrandHeight, c.integrandHeight / 2), Box(0, 0, 0),
                                Box(0, 0, 0));
    t->variant = c.variant;
    Size(t);
    Draw(t);
    const size_t at = port.log.find("sign(");
    ASSERT_NE(at, std::string::npos);
    int32_t l, top, r, b;
    sscanf(port.log.c_str() + at, "sign(%d,%d,%d,%d", &l, &top, &r, &b);
    EXPECT_EQ(b - top, c.sign) << c.variant << " " << c.integrandHeight;
    delete t;
  }
  // Three signs, each w wide, from g2.
  eIntegral* triple = eNewIntegral(3, Box(10), Box(0, 0, 0), Box(0, 0, 0));
  triple->variant = 2;
  Size(triple);
  Draw(triple);
  const int32_t w = (8 + 32 / 16 + 1) & ~1;
  EXPECT_EQ(port.log, "sign(1,0," + std::to_string(1 + w) + ",32," + std::to_string(w) + ",3,0,2) ");
  delete triple;
  // The evaluation bar: the expression at x = 0, the bar a quarter em after it.
  eIntegral* bar = eNewIntegral(3, Box(10), Box(4), Box(4));
  bar->variant = 8;
  Size(bar);
  EXPECT_EQ(bar->get(0)->zone.left, 0);
  Draw(bar);
  EXPECT_EQ(port.log.find("pen(1) moveTo(" + std::to_string(10 + 4) + ","), 0u) << port.log;
  delete bar;
  // A tall lower limit makes the layout taller; the drawn sign keeps the integrand's height.
  eIntegral* tall = eNewIntegral(3, Box(10), Box(4, 60, 40), Box(0, 0, 0));
  Size(tall);
  EXPECT_GT(H(tall), 2 * 40);
  Draw(tall);
  int32_t l, top, r, b;
  sscanf(port.log.c_str() + port.log.find("sign("), "sign(%d,%d,%d,%d", &l, &top, &r, &b);
  EXPECT_EQ(b - top, 32);
  delete tall;
}

TEST_F(Templates, ScriptPairs) {
  // Base 12 high, centre 6, baseline 12, em 16: sup = min(5, 3) - 2 = 1, sub = max(8, 12) - 1.
  const int32_t sup = 1, sub = 11;
  // Small scripts: o <= 0, so they sit on the script lines.
  eSSScript* s = eNewSSScript(Box(10), Box(4, 4, 2), Box(4, 4, 2), 3);
  Size(s);
  EXPECT_EQ(s->get(2)->zone.top - s->get(0)->zone.top, sup - 2);
  EXPECT_EQ(s->get(1)->zone.top - s->get(0)->zone.top, sub - 2);
  delete s;
  // Tall scripts overlap by o and are pushed o/2 apart.
  eSSScript* t = eNewSSScript(Box(10), Box(4, 20, 10), Box(4, 20, 10), 3);
  Size(t);
  const int32_t o = (sup + 20 - 10) - (sub - 10), half = o / 2;
  EXPECT_EQ(t->get(2)->zone.top - t->get(0)->zone.top, sup - half - 10);
  EXPECT_EQ(t->get(1)->zone.top - t->get(0)->zone.top, half + sub - 10);
  delete t;
  // A slanted base moves the subscript left by its skew, not the superscript; guide mode neither.
  TBox* slanted = Box(10);
  slanted->skew = 3;
  eSSScript* k = eNewSSScript(slanted, Box(4, 4, 2), Box(4, 4, 2), 3);
  Size(k);
  EXPECT_EQ(k->get(1)->zone.left, 10 + 2 - 3);
  EXPECT_EQ(k->get(2)->zone.left, 10 + 2);
  SetGuideVars(1, 0, 0, 0);
  Size(k);
  EXPECT_EQ(k->get(1)->zone.left, k->get(2)->zone.left);
  delete k;
}

TEST_F(Templates, OperandFormAndMissingLimits) {
  // Variant 14: operand, base two steps larger, limits, no right scripts.
  eSSScript* s = eNewSSScript(Box(10), Box(20, 24, 12, 24), Box(30, 4, 2), 4);
  s->variant = 14;
  s->set(3, Box(6, 4, 2));
  EXPECT_EQ(s->getSizeIndex(1), 2);
  Size(s);
  // The limits are centred on the widest of base and limits; the operand follows at em / 4 on
  // the base's centre line.
  EXPECT_EQ(s->get(2)->zone.left, 0);
  EXPECT_EQ(s->get(1)->zone.left, (30 - 20) / 2);
  EXPECT_EQ(s->get(0)->zone.left, 30 + 16 / 4);
  EXPECT_EQ(s->get(0)->zone.top + 6, s->get(1)->zone.top + 12);
  delete s;
  // Bit 1 with a null upper limit adds no room: the base is placed as without limits.
  eSSScript* m = eNewSSScript(Box(10), Box(4, 4, 2), Box(4, 4, 2), 5);
  m->variant = 2;
  m->set(3, Box(8, 8, 4));
  Size(m);
  eSSScript* plain = eNewSSScript(Box(10), Box(4, 4, 2), Box(4, 4, 2), 3);
  Size(plain);
  EXPECT_EQ(H(m), H(plain));
  EXPECT_EQ(m->get(0)->zone.left, 0);
  delete m;
  delete plain;
  // A variant promising slots the node does not have sizes without reading them.
  eTemplate* promised = eNewTemplate(0x5072);  // operand form with limits, two slots
  promised->set(0, Box(5));
  promised->set(1, Box(6));
  Size(promised);
  Draw(promised);
  EXPECT_GT(W(promised), 0);
  delete promised;
}

TEST_F(Templates, TensorIndices) {
  eTensor* t = eNewTensor(Box(10), 3);
  t->set(1, Box(4, 4, 2));
  t->set(2, Box(4, 4, 2));
  t->variant = 2 | 4;  // both raised
  Size(t);
  EXPECT_EQ(H(t), 12 + std::max(0, 2 - 1));
  EXPECT_EQ(t->get(1)->zone.top, t->get(2)->zone.top);
  EXPECT_EQ(t->get(2)->zone.left, t->get(1)->zone.right);
  t->variant = 2;  // index 2 lowered
  Size(t);
  EXPECT_GT(t->get(2)->zone.top, t->get(1)->zone.top);
  delete t;
}

TEST_F(Templates, TreeNodeRowsAndLines) {
  // One branch: gap 16g in size, em/2 in drawing, one straight line down from the node.
  eTreeNode* one = eNewTreeNode(Box(10), 2);
  one->set(1, Box(10));
  Size(one);
  EXPECT_EQ(one->get(1)->zone.top, 12 + 16 + 6 - 6);
  Draw(one);
  const int32_t px = (0 + W(one) - 1) / 2;
  // From under the node (13) to the bend (em/2 + 13 - 3g), then down to the branch.
  EXPECT_EQ(port.log, "pen(1) moveTo(" + std::to_string(px) + ",13) lineTo(" + std::to_string(px) +
                          ",18) lineTo(" + std::to_string(px) + "," +
                          std::to_string(std::max(one->get(1)->zone.top - 2, 13)) + ") ");
  delete one;
  // Branches 1 and 3 near, 2 far: the near row keeps 3g between 1 and 3, and the line to 2
  // passes halfway between them.
  eTreeNode* t = eNewTreeNode(Box(10), 4);
  for (int32_t i = 1; i < 4; i++) t->set(i, Box(10));
  t->variant = 2 | 8;
  Size(t);
  EXPECT_EQ(t->get(1)->zone.top, t->get(3)->zone.top);
  EXPECT_GT(t->get(2)->zone.top, t->get(1)->zone.bottom);
  Draw(t);
  const int32_t mid = (t->get(1)->zone.right + t->get(3)->zone.left) / 2;
  EXPECT_NE(port.log.find("lineTo(" + std::to_string(mid) + ","), std::string::npos) << port.log;
  delete t;
}

TEST_F(Templates, NineBranchesTakeTheLastFlagsFromSixAndSeven) {
  auto rows = [](int32_t variant) {
    eTreeNode* t = eNewTreeNode(Box(10), 10);
    for (int32_t i = 1; i < 10; i++) t->set(i, Box(10));
    t->variant = variant;
    Size(t);
    std::string out;
    for (int32_t i = 1; i < 10; i++) out += t->get(i)->zone.top == t->get(1)->zone.top ? 'n' : 'f';
    delete t;
    return out;
  };
  // Branch 1 near in both; 6 near makes 8 near, 7 near makes 9 near.
  EXPECT_EQ(rows(2 | 64), "nffffnfnf");
  EXPECT_EQ(rows(2 | 128), "nfffffnfn");
}

TEST_F(Templates, SidewaysTreeIsTheSameTreeTurned) {
  auto make = [](int32_t variant) {
    eTreeNode* t = eNewTreeNode(Box(10, 10, 5), 3);
    t->set(1, Box(10, 10, 5));
    t->set(2, Box(10, 10, 5));
    t->variant = variant;
    return t;
  };
  eTreeNode* up = make(0);
  eTreeNode* side = make(1);
  Size(up);
  Size(side);
  EXPECT_EQ(W(up), H(side));
  EXPECT_EQ(H(up), W(side));
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(up->get(i)->zone.left, side->get(i)->zone.top) << i;
    EXPECT_EQ(up->get(i)->zone.top, side->get(i)->zone.left) << i;
  }
  EXPECT_EQ(side->zone.math, side->get(0)->zone.top + 5);
  EXPECT_EQ(side->zone.base, side->get(0)->zone.top + 10);
  Draw(side);
  EXPECT_EQ(SideVertical, 0);
  delete up;
  delete side;
}

TEST_F(Templates, ClicksOnTheFrameByQuarters) {
  eSimpString* row = eNewString(1);
  eFraction* f = eNewFraction(Box(40), Box(40));
  row->set(0, f);
  Size(row);
  eWhere[0] = 0, eWhere[1] = 0;
  // Below both slots' boxes (on the bar) nothing takes the points but the template.
  const int32_t y = f->zone.math, L = f->zone.left, R = f->zone.right;
  const struct {
    int32_t x1, x2, from, to;
  } cases[] = {{L + 1, L + 2, 0, 0}, {R - 1, R - 2, 1, 1}, {(L + R) / 2, (L + R) / 2, 0, 1}, {L + 1, R - 1, 0, 1}};
  for (const auto& c : cases) {
    oPoint a{c.x1, y}, b{c.x2, y};
    esel s{nullptr, -1, -1, 0, 0};
    eWhere[0] = L, eWhere[1] = 0, eWhere[2] = R, eWhere[3] = f->zone.bottom;
    f->click(Metrics, &a, &b, &s);
    EXPECT_EQ(s.node, row);
    EXPECT_EQ(s.from, c.from) << c.x1;
    EXPECT_EQ(s.to, c.to) << c.x1;
  }
  delete row;
}

}  // namespace
