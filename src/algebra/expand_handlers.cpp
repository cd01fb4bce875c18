// The expand handlers that do not distribute products over sums: sums and negations with
// matrices, absolute values, dot and cross products and adjoints, roots, sums and products over
// ranges, integrals, calls, and the kinds that only pass the expansion on to their children.
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/expand.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

namespace {

// A null slot simply fails the test, which lets the handlers ask about a child or operand that may
// be absent without checking first.
bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

// The answer can change between two siblings, because each ExpandOne call spends budget; loops
// therefore ask again before every child.
bool Budget(int32_t limit) { return ExpandRecursive != 0 && ExpandRecursiveCounter <= limit; }

// Takes e over and returns what replaces it: the expanded node, or e itself when it is null or the
// budget is spent.
Obj** ExpandIf(Obj** e, int32_t limit) { return e != nullptr && Budget(limit) ? ExpandOne(e) : e; }

// Each child slot in order taken out, expanded and put back, while the budget allows.
void ExpandKids(Obj** node, int32_t limit) {
  // FirstSubObj skips leading slots that hold no child, such as those ahead of a matrix's
  // elements.
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    if (!Budget(limit)) return;
    if (SubObj(node, i) == nullptr) continue;
    // ExpandOne consumes its argument, so the child leaves its slot first; otherwise node would
    // still own a tree that is being rewritten.
    SetObj(node, i, ExpandOne(TakeObj(node, i)));
  }
}

// Rows and columns both qualify, so the vector operations accept a mix of the two and compare
// element counts only.
bool IsVector(Obj** m) {
  int32_t rows = 0, cols = 0;
  GetDimensions(m, &rows, &cols);
  return rows == 1 || cols == 1;
}

int32_t Elements(Obj** m) { return (*m)->count - FirstSubObj(m); }

// k counts from 0 in row-major order: the element in row r and column c is k = r * cols + c. The
// result still belongs to m.
Obj** Element(Obj** m, int32_t k) { return SubObj(m, FirstSubObj(m) + k); }

// Builds ac - bd from copies.
Obj** CrossTerm(Obj** a, Obj** c, Obj** b, Obj** d) {
  // Each product sits in a holder, so the first is freed if building the second raises an error.
  ObjHolder left(nTimes(DupObj(a), DupObj(c)));
  ObjHolder right(nTimes(DupObj(b), DupObj(d)));
  return nMinus(left.release(), right.release());
}

}  // namespace

// ---- Sums and negations ---------------------------------------------------------------------

void exAddSub(Obj** node, Obj*** place) {
  ObjHolder held(node);
  // Children come first: one that expands into a matrix then takes part in the elementwise step
  // below.
  ExpandKids(node, kExpandContainerBudget);
  int32_t rows = -1, cols = -1;
  bool anyMatrix = false, scalar = false;
  for (int32_t i = 0; i < (*node)->count; ++i) {
    Obj** c = SubObj(node, i);
    if (c == nullptr) {
      *place = held.release();
      return;
    }
    if (Is(c, 'm')) {
      int32_t r = 0, k = 0;
      GetDimensions(c, &r, &k);
      if (anyMatrix && (r != rows || k != cols)) {
        *place = held.release();
        return;
      }
      anyMatrix = true;
      rows = r;
      // A child that is not written out as a matrix but whose class is above a variable's cannot
      // be treated as a scalar, so the whole node stays symbolic.
      cols = k;
    } else if (GetClass(c) > kClassVariable) {
      *place = held.release();
      return;
    } else {
      scalar = true;
    }
  }
  // A scalar s joins a matrix as s times the identity, which exists only for square shapes; a 2x3
  // matrix plus s is left alone.
  if (!anyMatrix || (scalar && rows != cols)) {
    *place = held.release();
    return;
  }
  uint8_t kind = (*node)->type;
  int32_t n = (*node)->count;
  ObjHolder m(NewMatrix(rows, cols));
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t k = 0; k < cols; ++k) {
      // Each result element is a node of the original kind with one part per child, so sums and
      // negations share this code. {{1,2},{3,4}} + x becomes {{1+x, 2+0}, {3+0, 4+x}}, with the
      // zeros left in place.
      ObjHolder e(NewNary(kind, n));
      for (int32_t i = 0; i < n; ++i) {
        Obj** c = SubObj(node, i);
        Obj** part;
        if (Is(c, 'm')) part = DupObj(Element(c, r * cols + k));
        else part = r == k ? DupObj(c) : nZero();
        SetObj(e.get(), i, part);
      }
      SetObj(m.get(), FirstSubObj(m.get()) + r * cols + k, e.release());
    }
  }
  *place = m.release();
}

// ---- Absolute values ------------------------------------------------------------------------

void exAbs(Obj** node, Obj*** place) {
  // Moves the absolute value inwards over products, quotients, square roots and powers; any other
  // argument is expanded first and, if it is a matrix, becomes a determinant or a vector norm.
  ObjHolder held(node);
  Obj** x = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  if (x == nullptr) {
    *place = held.release();
    return;
  }
  uint8_t kind = (*x)->type;
  if (kind == oKind::Product || kind == oKind::Quotient || kind == oKind::SquareRoot || kind == oKind::Power) {
    ObjHolder inner(TakeObj(node, 0));
    held.reset();
    bool wrapped = false;
    Obj** in = inner.get();
    // Only the base is wrapped: |u^n| becomes |u|^n and the exponent stays as it was.
    if (kind == oKind::Power) {
      SetObj(in, 0, nAbs(TakeObj(in, 0)));
      wrapped = true;
    } else if (kind == oKind::Quotient || kind == oKind::SquareRoot) {
      for (int32_t i = 0; i < (*in)->count; ++i) {
        if (SubObj(in, i) == nullptr) continue;
        SetObj(in, i, nAbs(TakeObj(in, i)));
        wrapped = true;
      }
    } else {
      int32_t n = (*in)->count;
      for (int32_t i = 0; i < n; ++i) {
        // Commuting factors before this one already have their own absolute value. With a and b
        // commuting and F not, |a*b*F*G| becomes |a|*|b|*|F*G|, which keeps the order of F and G.
        if (GetClass(SubObj(in, i)) > kClassMatrix) {
          // The factors from here on do not commute: one absolute value of their product.
          ObjHolder rest(SmoothObj(ExtrObj(in, i, n)));
          DeleteObj(in, i, n);
          InsertObj(in, i, nAbs(rest.release()));
          wrapped = true;
          // The deletion has made n out of date, and the tail is wrapped already, so the loop must
          // stop here.
          break;
        }
        SetObj(in, i, nAbs(TakeObj(in, i)));
        wrapped = true;
      }
    }
    // The new absolute values sit inside the result, so it goes through ExpandOne again while the
    // budget lasts; that is how nested products are reached.
    Obj** result = inner.release();
    *place = wrapped ? ExpandIf(result, kExpandBudget) : result;
    return;
  }
  if (ExpandRecursive) SetObj(node, 0, ExpandOne(TakeObj(node, 0)));
  x = SubObj(node, 0);
  if (Is(x, 'm')) {
    int32_t rows = 0, cols = 0;
    GetDimensions(x, &rows, &cols);
    if (rows == cols) {
      Obj** m = TakeObj(node, 0);
      held.reset();
      *place = CallAlgebraHook(AlgebraHooks().Determinant, "Determinant", m);
      return;
    }
    if (rows == 1 || cols == 1) {
      Obj** m = TakeObj(node, 0);
      held.reset();
      *place = CallAlgebraHook(AlgebraHooks().VectorNorm, "VectorNorm", m);
      return;
    }
    ErrorNObj(kErrAbsMatrix, node);
  }
  *place = held.release();
}

// ---- Vector operations ----------------------------------------------------------------------

namespace {

// Both operands of a vector operation expanded; true when both are matrices, which must then be
// vectors of one length (else error code, showing the node).
bool VectorOperands(Obj** node, int16_t code, Obj*** a, Obj*** b) {
  // Expansion may replace both children, so a and b are read only after this loop. They point into
  // node and are valid only while it is held.
  for (int32_t i = 0; i < 2 && i < (*node)->count; ++i) {
    if (SubObj(node, i)) SetObj(node, i, ExpandIf(TakeObj(node, i), kExpandBudget));
  }
  *a = (*node)->count >= 2 ? SubObj(node, 0) : nullptr;
  *b = (*node)->count >= 2 ? SubObj(node, 1) : nullptr;
  // With a missing or symbolic operand the caller hands the node back, operands expanded, instead
  // of raising an error.
  if (!Is(*a, 'm') || !Is(*b, 'm')) return false;
  if (!IsVector(*a) || !IsVector(*b) || Elements(*a) != Elements(*b)) ErrorNObj(code, node);
  return true;
}

}  // namespace

void exDotProd(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** a = nullptr;
  Obj** b = nullptr;
  if (!VectorOperands(node, kErrDotProduct, &a, &b)) {
    *place = held.release();
    return;
  }
  int32_t n = Elements(a);
  // The terms are written out, not evaluated: (1,2,3) and (4,5,6) give 1*4 + 2*5 + 3*6. Elements
  // are multiplied as they stand, without conjugation.
  ObjHolder sum(NewNary('+', n));
  for (int32_t k = 0; k < n; ++k) {
    ObjHolder left(DupObj(Element(a, k)));
    Obj** right = DupObj(Element(b, k));
    SetObj(sum.get(), k, nTimes(left.release(), right));
  }
  *place = SmoothObj(sum.release());
}

void exCrossProd(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** a = nullptr;
  Obj** b = nullptr;
  if (!VectorOperands(node, kErrCrossProduct, &a, &b)) {
    *place = held.release();
    return;
  }
  auto A = [&](int32_t k) { return Element(a, k); };
  auto B = [&](int32_t k) { return Element(b, k); };
  // Two plane vectors give a single scalar, not a matrix: (1,2) and (3,4) give 1*4 - 2*3, which is
  // -2.
  if (Elements(a) == 2) {
    *place = CrossTerm(A(0), B(1), A(1), B(0));
    return;
  }
  // The lines below read elements 0 to 2 of both operands, so every other length has to end here.
  if (Elements(a) != 3) ErrorNObj(kErrCrossProduct, node);
  // The result is a row even when both operands are columns. For (1,0,0) and (0,1,0) the last
  // component is 1*1 - 0*0, giving (0,0,1).
  ObjHolder m(NewMatrix(1, 3));
  int32_t first = FirstSubObj(m.get());
  SetObj(m.get(), first, CrossTerm(A(1), B(2), A(2), B(1)));
  SetObj(m.get(), first + 1, CrossTerm(A(2), B(0), A(0), B(2)));
  SetObj(m.get(), first + 2, CrossTerm(A(0), B(1), A(1), B(0)));
  *place = m.release();
}

void exAdjoint(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count >= 1 && SubObj(node, 0)) SetObj(node, 0, ExpandIf(TakeObj(node, 0), kExpandBudget));
  Obj** x = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  if (!Is(x, 'm')) {
    *place = held.release();
    return;
  }
  int32_t rows = 0, cols = 0;
  GetDimensions(x, &rows, &cols);
  ObjHolder t(NewMatrix(cols, rows));
  int32_t first = FirstSubObj(t.get());
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      Obj** e = NewUn('a', DupObj(Element(x, r * cols + c)));
      // The transposed matrix has rows columns, hence c * rows + r. In a 2x3 matrix the element at
      // r = 0, c = 2 moves from position 2 to position 4. With the budget spent, the 'a' node
      // around it simply stays.
      SetObj(t.get(), first + c * rows + r, ExpandIf(e, kExpandBudget));
    }
  }
  *place = t.release();
}

// ---- Roots ----------------------------------------------------------------------------------

Obj** ExpandRootsOfProduct(Obj** root) {
  ObjHolder held(root);
  // The radicand is taken apart below; this copy is what the caller gets back when no factor may
  // leave the root.
  ObjHolder original(DupObj(root));
  bool square = Is(root, '%');
  ObjHolder index(square ? nTwo() : DupObj(SubObj(root, 1)));
  if (!square && IsInt(index.get()) && GetInt(index.get()) == 2) square = true;
  // An odd root of a real is real and spreads over every factor; any other only over factors
  // known non-negative.
  const bool odd = !square && IsInt(index.get()) && GetInt(index.get()) % 2 != 0;
  ObjHolder radicand(TakeObj(root, 0));
  held.reset();
  // Turns the sign into a factor of its own, so the root of -(a*b) is handled as the root of
  // (-1)*a*b.
  if (Is(radicand.get(), '-') && (*radicand)->count >= 1) {
    Obj** operand = TakeObj(radicand.get(), 0);
    radicand.reset(nTimes(nMOne(), operand));
  }
  // A power of a product is given one expansion step first, to obtain separate factors; if it is
  // still a power afterwards, its root is simplified as a whole.
  if (Is(radicand.get(), '^') && Is(SubObj(radicand.get(), 0), '*')) radicand.reset(ExpandOne(radicand.release()));
  auto rootOf = [&](Obj** r) { return square ? nSqrt(r) : nRoot(r, DupObj(index.get())); };
  if (Is(radicand.get(), '^')) return Simplify(rootOf(radicand.release()));
  // Collects factors through up to three levels of nested products; anything deeper counts as one
  // factor. The entries still belong to radicand, so the parts made from them must be copies.
  std::vector<Obj**> items;
  Obj** r = radicand.get();
  if (Is(r, '*')) {
    for (int32_t i = 0; i < (*r)->count; ++i) {
      Obj** f = SubObj(r, i);
      if (Is(f, '*')) {
        for (int32_t j = 0; j < (*f)->count; ++j) {
          Obj** g = SubObj(f, j);
          if (Is(g, '*')) {
            for (int32_t k = 0; k < (*g)->count; ++k) items.push_back(SubObj(g, k));
          } else {
            items.push_back(g);
          }
        }
      } else {
        items.push_back(f);
      }
    }
  } else {
    items.push_back(r);
  }
  std::vector<Obj**> parts;
  if (odd) {
    for (Obj** f : items) parts.push_back(DupObj(f));
  } else {
    // With x and y of unknown sign, sqrt(4*x*y) gives the parts 4 and x*y and so
    // sqrt(4)*sqrt(x*y), whereas sqrt(x*y) gives no parts and comes back unchanged.
    parts = FactorsToSpreadOver(items);
    if (parts.empty()) return original.release();
  }
  ObjHolder product(NewNary('*', static_cast<int32_t>(parts.size())));
  for (size_t i = 0; i < parts.size(); ++i) SetObj(product.get(), static_cast<int32_t>(i), rootOf(parts[i]));
  return product.release();
}

namespace {

void RootHandler(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** r = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  if (r == nullptr) {
    *place = held.release();
    return;
  }
  uint8_t cls = GetClass(r);
  bool productLike = Is(r, '*') || Is(r, '^');
  bool negatedProduct = Is(r, '-') && (*r)->count >= 1 && Is(SubObj(r, 0), '*');
  // Splitting a root into separate factors needs factors that commute, hence the class limit; a
  // power above it takes the branch below.
  if ((productLike || negatedProduct) && cls <= kClassVariable) {
    *place = ExpandRootsOfProduct(held.release());
    return;
  }
  if (Is(r, '^')) {
    if (Is(node, '%')) {
      // The whole power becomes the base: sqrt(F^n) turns into (F^n)^(1/2), and SimpOne combines
      // the exponents if it can.
      Obj** base = TakeObj(node, 0);
      held.reset();
      *place = SimpOne(nPower(base, nDiv(nOne(), nTwo())));
    } else {
      *place = SimpOne(held.release());
    }
    return;
  }
  *place = held.release();
}

}  // namespace

void exSqrt(Obj** node, Obj*** place) { RootHandler(node, place); }
void exRoot(Obj** node, Obj*** place) { RootHandler(node, place); }

// ---- Iterations -----------------------------------------------------------------------------

namespace {

// Codes on which ExpIteration quietly gives up and returns null. It treats kErrNoValue separately
// and raises every other code again.
bool DroppedRangeError(int16_t code) {
  return code == 13223 || code == 13238 || code == 13245 || code == 13246 || code == 13247;
}

// Whether var stands somewhere in tree. A body in which the index does not stand is repeated
// as it is, also where the knowledge cannot tell that its names are independent of the index.
bool Occurs(Obj** tree, Obj** var) {
  oCheckStack();
  if (tree == nullptr) return false;
  // Whole subtrees are compared, not just leaves, so an index that is itself a compound expression
  // is found too.
  if (Equivalent(tree, var)) return true;
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; ++i) {
    if (Occurs(SubObj(tree, i), var)) return true;
  }
  return false;
}

// Removes the loop variable's temporary value however the loop ends.
struct LoopEnd {
  RangeLoop* loop;
  ~LoopEnd() {
    // This destructor may run while an error is already unwinding, so a further error from
    // EndRange must not escape. A null var means no range was started.
    if (loop->var) oCatchError([&] { EndRange(loop); });
  }
};

}  // namespace

Obj** ExpIteration(Obj** body, Obj** iteration, uint8_t kind) {
  bool sum = kind == oKind::Sum;
  int32_t n = (*iteration)->count;
  while (n > 0 && SubObj(iteration, n - 1) == nullptr) --n;  // unused trailing slots
  // Slots of the layouts: (variable, value), (variable, low, high), or a range equation; a
  // product over a range has its body in front.
  int32_t at = sum ? 0 : 1;
  int32_t layout = n - at;
  if (layout == 2) {
    Obj** var = SubObj(iteration, at);
    Obj** value = SubObj(iteration, at + 1);
    if (var == nullptr || value == nullptr) return nullptr;
    // A single value means no repetition: the result is the body with that value put in, for sums
    // and products alike.
    return SmoothObj(SubstAll(DupObj(body), var, value));
  }
  RangeLoop loop;
  // Declared after loop, so it is destroyed before it, and ahead of any range setup, so every
  // later return or error is covered.
  LoopEnd end{&loop};
  Obj** var = nullptr;
  if (layout == 3) {
    var = SubObj(iteration, at);
    Obj** low = SubObj(iteration, at + 1);
    Obj** high = SubObj(iteration, at + 2);
    if (var == nullptr || low == nullptr || high == nullptr) return nullptr;
    int32_t lo = 0, hi = 0;
    int16_t code = oCatchError([&] {
      lo = CalcToInt(low);
      hi = CalcToInt(high);
    });
    if (code == kErrNoValue) {
      oDropError();
      if (!CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", body, var) && Occurs(body, var)) return nullptr;
      // The bounds have no numeric value, but a body free of the index needs only the number of
      // steps, high - low + 1. A sum of c from 3 to n becomes c*(n - 3 + 1), a product c^(n - 3 +
      // 1).
      ObjHolder top(DupObj(high));
      ObjHolder bottom(nNegate(DupObj(low)));
      ObjHolder steps(nPlus(top.release(), bottom.release(), nOne()));
      ObjHolder b(DupObj(body));
      return sum ? nTimes(b.release(), steps.release()) : nPower(b.release(), steps.release());
    }
    if (code != 0) {
      if (DroppedRangeError(code)) {
        oDropError();
        return nullptr;
      }
      oError(code);
    }
    // Reversed bounds collapse to an empty range: 5 to 2 is treated as 5 to 4, not counted
    // downwards.
    if (hi < lo) hi = lo - 1;
    SetCalcRange(var, &loop, lo, hi);
  } else {
    Obj** range = n > at ? SubObj(iteration, at) : nullptr;
    InitRange(range, &loop, 1, 1);
    var = range != nullptr && Is(range, '=') ? SubObj(range, 0) : loop.var;
  }
  if (loop.var == nullptr) return nullptr;
  if (loop.last < -1) return sum ? nZero() : nOne();
  // More terms than a node holds: the iteration stays as it is.
  if (static_cast<int64_t>(loop.last) + 1 > kMaxNaryCount) return nullptr;
  ObjHolder result(NewNary(kind, loop.last + 1));
  // last is the index of the final step, so three values mean last = 2. Each step substitutes into
  // a fresh copy of body: i^2 for i from 1 to 3 becomes 1^2 + 2^2 + 3^2.
  for (int32_t i = 0; i <= loop.last; ++i) {
    ObjHolder value(NewReal(loop.current));
    SetObj(result.get(), i, SubstAll(DupObj(body), var, value.get()));
    IncRange(&loop);
  }
  // An empty range gives the neutral element, 0 for a sum and 1 for a product.
  if ((*result)->count == 0) return sum ? nZero() : nOne();
  return SmoothObj(result.release());
}

void exPiProd(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** body = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  // The node serves as its own iteration: the body is in slot 0 and the range follows, which is
  // the offset ExpIteration uses for products.
  Obj** written = body ? ExpIteration(body, node, '*') : nullptr;
  *place = written ? written : held.release();
}

// ---- Integrals, calls and the passive kinds -------------------------------------------------

void exIntegral(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count >= 1 && Is(SubObj(node, 0), 'm')) {
    ObjHolder m(TakeObj(node, 0));
    // A placeholder takes the integrand's slot, so each copy of node below carries only the
    // remaining slots and not the whole matrix.
    SetObj(node, 0, NewUnk());
    int32_t n = Elements(m.get());
    for (int32_t k = 0; k < n; ++k) {
      int32_t slot = FirstSubObj(m.get()) + k;
      Obj** element = ExpandIf(TakeObj(m.get(), slot), kExpandBudget);
      ObjHolder integral(DupObj(node));
      SetObj(integral.get(), 0, element);
      // The matrix itself is reused as the result, each element replaced by its own integral.
      SetObj(m.get(), slot, integral.release());
    }
    *place = m.release();
    return;
  }
  ExpandKids(node, kExpandContainerBudget);
  *place = CallAlgebraHook(AlgebraHooks().ExpandIntegrate, "ExpandIntegrate", held.release());
}

Obj** ExpandPredef(Obj** call) {
  ObjHolder held(call);
  if ((*call)->count < 2 || SubObj(call, 0) == nullptr || SubObj(call, 1) == nullptr) return held.release();
  Obj** f = SubObj(call, 0);
  // The function is a plain name or a '_' node around one. The whole of f is copied into each new
  // call below, so whatever the '_' node carries goes with every logarithm.
  bool named = Is(f, 'v') || (Is(f, '_') && Is(SubObj(f, 0), 'v'));
  int32_t id = named ? PredefSubID(f) : 0;
  Obj** arg = SubObj(call, 1);
  if ((id != kPredefLog10 && id != kPredefLn) || !Is(arg, '*')) return held.release();
  int32_t k = (*arg)->count;
  for (int32_t i = 0; i < k - 1; ++i) {
    if (GetClass(SubObj(arg, i)) > kClassVariable) return held.release();
  }
  std::vector<Obj**> factors;
  for (int32_t i = 0; i < k; ++i) factors.push_back(SubObj(arg, i));
  // With x and y of unknown sign, ln(2*x*y) becomes ln(2) + ln(x*y), while ln(x*y) stays whole.
  std::vector<Obj**> parts = FactorsToSpreadOver(factors);
  if (parts.empty()) return held.release();
  ObjHolder sum(NewNary('+', static_cast<int32_t>(parts.size())));
  for (size_t i = 0; i < parts.size(); ++i) {
    ObjHolder fn(DupObj(f));
    SetObj(sum.get(), static_cast<int32_t>(i), nFFcall(fn.release(), parts[i]));
  }
  return sum.release();
}

void exFcall(Obj** node, Obj*** place) {
  ObjHolder held(node);
  ExpandKids(node, kExpandContainerBudget);
  // Read after the children are expanded, since expansion may replace the function too. An
  // argument that expansion has turned into a sum is no longer a product, so ExpandPredef leaves
  // that logarithm whole.
  Obj** f = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  *place = f != nullptr && PredefSubID(f) != 0 ? ExpandPredef(held.release()) : held.release();
}

void exLimit(Obj** node, Obj*** place) {
  ObjHolder held(node);
  ExpandKids(node, kExpandContainerBudget);
  *place = held.release();
}

void exIndex(Obj** node, Obj*** place) {
  ObjHolder held(node);
  ExpandKids(node, kExpandBudget);
  *place = held.release();
}

void exNum(Obj** node, Obj*** place) {
  // EncodeNum works on the node directly, and the same node is handed back; a number has no
  // children to descend into.
  EncodeNum(node);
  *place = node;
}

void exOther(Obj** node, Obj*** place) {
  ObjHolder held(node);
  ExpandKids(node, kExpandContainerBudget);
  *place = held.release();
}
