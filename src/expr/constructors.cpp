// Node constructors, the small leaves they need, and the tree builders.
#include "expr/constructors.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "expr/leaf_text.h"
#include "expr/tree_ops.h"

namespace {

// Slots a new node's block has room for: a derivative operator keeps its variant word in slot
// position 2 and a limit its direction word in slot position 3 whatever its count.
int32_t RoomSlots(uint8_t kind, int32_t count) {
  // Only the room grows, not the count: a derivative made with two children has space for three
  // slots but still reports 2.
  if (kind == oKind::Derivative && count < 3) return 3;
  if (kind == oKind::Limit && count < 4) return 4;
  return count;
}

// A matrix always carries its dimensions word after the elements (in 8 bytes); one made by a
// generic constructor is a row of count elements.
Obj** NewNode(uint8_t kind, int32_t count) {
  Obj** h = NewObj(kind, RecordExtra(kind, RoomSlots(kind, count), kind == oKind::Matrix ? 8 : 0));
  (*h)->count = count;
  // A row of five gets 0x10005, one row in the high half and five columns in the low.
  if (kind == oKind::Matrix) SetMatrixDimsWord(h, 1 << 16 | count);
  return h;
}

Obj** NewIntLeaf(int32_t magnitude) {
  Obj** h = NewObj('i', 4);
  SetIntValue(h, magnitude);
  return h;
}

// A null child leaves the slot as NewNode made it, so a caller can build the node first and fill
// the slot later.
void PutChild(Obj** node, int32_t i, Obj** child) {
  if (child) SetObj(node, i, child);
}

}  // namespace

Obj** NewUn(uint8_t kind, Obj** a) {
  Obj** h = NewNode(kind, 1);
  PutChild(h, 0, a);
  return h;
}

Obj** NewBin(uint8_t kind, Obj** a, Obj** b) {
  Obj** h = NewNode(kind, 2);
  PutChild(h, 0, a);
  PutChild(h, 1, b);
  return h;
}

Obj** NewNary(uint8_t kind, int32_t n) {
  if (n > kMaxNaryCount) oError(kErrTooManyOperands);
  // A negative count is logged and then treated as 0, so the result is a node without children.
  if (n < 0) {
    _oAssertionFailure(__FILE__, __LINE__, "NewNary count");
    n = 0;
  }
  return NewNode(kind, n);
}

Obj** NewMatrix(int32_t rows, int32_t cols) {
  // The separate limits are tested first, so the product is at most 32767 * 32767 and fits in 32
  // bits. 200 x 200 passes them but fails on its 40000 elements.
  if (rows < 0 || cols < 0 || rows > 0x7FFF || cols > 0x7FFF || rows * cols > kMaxMatrixElements) {
    oError(kErrTooManyOperands);
  }
  Obj** h = NewNode('m', rows * cols);
  // Replaces the 1 x count word that NewNode wrote: for 2 x 3 there are six elements either way,
  // but the word goes from 0x10006 to 0x20003.
  SetMatrixDimsWord(h, rows << 16 | cols);
  return h;
}

void GetDimensions(Obj** m, int32_t* rows, int32_t* cols) {
  if ((*m)->type != oKind::Matrix) {
    *rows = 1;
    *cols = 0;
    return;
  }
  // Reverses the packing in NewMatrix: 0x20003 gives 2 rows and 3 columns. Rows stay within 32767
  // there, so the signed shift brings in no sign.
  int32_t dims = MatrixDimsWord(m);
  *rows = dims >> 16;
  *cols = dims & 0xFFFF;
}

Obj** nZero() { return NewIntLeaf(0); }
Obj** nOne() { return NewIntLeaf(1); }
Obj** nTwo() { return NewIntLeaf(2); }
Obj** nThree() { return NewIntLeaf(3); }

Obj** NewSym(const char* name) {
  // The block is sized to the name, with the length capped at kLeafTextSize - 1; strnlen looks no
  // further than that, and a null name counts as length 0.
  Obj** h = NewObj('\'', LeafTextBytes(name ? strnlen(name, kLeafTextSize - 1) : 0));
  SetLeafText(h, name);
  return h;
}

namespace {
// Fills the slots in argument order. Unlike NewUn and NewBin it has no null test, so callers pass
// real nodes.
Obj** Nary(uint8_t kind, std::initializer_list<Obj**> args) {
  Obj** h = NewNary(kind, static_cast<int32_t>(args.size()));
  int32_t i = 0;
  for (Obj** a : args) SetObj(h, i++, a);
  return h;
}
Obj** List(std::initializer_list<Obj**> args) {
  Obj** h = NewMatrix(1, static_cast<int32_t>(args.size()));
  int32_t i = 0;
  for (Obj** a : args) SetObj(h, i++, a);
  return h;
}
}  // namespace

Obj** nPlus(Obj** a, Obj** b) { return Nary('+', {a, b}); }
Obj** nPlus(Obj** a, Obj** b, Obj** c) { return Nary('+', {a, b, c}); }
Obj** nPlus(Obj** a, Obj** b, Obj** c, Obj** d) { return Nary('+', {a, b, c, d}); }
Obj** nTimes(Obj** a, Obj** b) { return Nary('*', {a, b}); }
Obj** nTimes(Obj** a, Obj** b, Obj** c) { return Nary('*', {a, b, c}); }
Obj** nTimes(Obj** a, Obj** b, Obj** c, Obj** d) { return Nary('*', {a, b, c, d}); }
Obj** nMinus(Obj** a, Obj** b) { return nPlus(a, nNegate(b)); }
Obj** nNegate(Obj** a) { return NewUn('-', a); }
Obj** nDiv(Obj** a, Obj** b) { return NewBin('/', a, b); }
Obj** nRecip(Obj** a) { return NewBin('/', nOne(), a); }
Obj** nPower(Obj** a, Obj** b) { return NewBin('^', a, b); }
Obj** nSquare(Obj** a) { return NewBin('^', a, nTwo()); }
Obj** nCubeRoot(Obj** a) { return NewBin('^', a, NewBin('/', nOne(), nThree())); }
Obj** nSqrt(Obj** a) { return NewUn('%', a); }
Obj** nRoot(Obj** a, Obj** b) { return NewBin('$', a, b); }
Obj** nAbs(Obj** a) { return NewUn('|', a); }
Obj** nIndex(Obj** a, Obj** b) { return NewBin('_', a, b); }
Obj** nRange(Obj** a, Obj** b) { return NewBin(':', a, b); }
Obj** nEqual(Obj** a, Obj** b) { return NewBin('=', a, b); }
Obj** nFFcall(Obj** f, Obj** a) { return NewBin(';', f, a); }
Obj** nList(Obj** a) { return List({a}); }
Obj** nList(Obj** a, Obj** b) { return List({a, b}); }
Obj** nList(Obj** a, Obj** b, Obj** c) { return List({a, b, c}); }

Obj** nConditional(Obj** val1, Obj** cond1, Obj** val2, Obj** cond2) {
  // Elements are row-major, so slots 0 and 1 hold the first value and its condition, 2 and 3 the
  // second pair.
  Obj** m = NewMatrix(2, 2);
  SetObj(m, 0, val1);
  SetObj(m, 1, cond1);
  SetObj(m, 2, val2);
  SetObj(m, 3, cond2);
  return NewUn('{', m);
}

Obj** nTriConditional(Obj** val1, Obj** cond1, Obj** val2, Obj** cond2, Obj** val3,
                      Obj** cond3) {
  Obj** m = NewMatrix(3, 2);
  int32_t i = 0;
  for (Obj** a : {val1, cond1, val2, cond2, val3, cond3}) SetObj(m, i++, a);
  return NewUn('{', m);
}
