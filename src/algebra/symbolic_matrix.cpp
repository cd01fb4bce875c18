// Matrices whose elements are expressions: shape, products, determinants, inverses, norms and
// row reduction.
#include "algebra/symbolic_matrix.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/collect.h"
#include "algebra/expand.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"

namespace {

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

int32_t Rows(Obj** m) { return static_cast<int32_t>(static_cast<uint32_t>(MatrixDimsWord(m)) >> 16); }
int32_t Cols(Obj** m) { return MatrixDimsWord(m) & 0xFFFF; }
Obj** At(Obj** m, int32_t r, int32_t c) { return SubObj(m, r * Cols(m) + c); }

// Gives m rows2 x cols2 elements in place: new element (r, c) is the old element source(r, c),
// or when that is -1 an unknown (fill) or null. Old elements no new one takes are disposed.
// Everything that may fail (the unknowns, the larger block) happens before m changes.
void Reshape(Obj** m, int32_t rows2, int32_t cols2, const std::function<int32_t(int32_t, int32_t)>& source,
             bool fill) {
  if (rows2 < 1 || cols2 < 1 || rows2 > 0x7FFF || cols2 > 0x7FFF || rows2 * cols2 > kMaxMatrixElements)
    oError(kErrTooManyOperands);
  const int32_t count = (*m)->count;
  const int32_t count2 = rows2 * cols2;
  std::vector<int32_t> from(static_cast<size_t>(count2));
  std::vector<ObjHolder> blanks;
  for (int32_t r = 0; r < rows2; ++r)
    for (int32_t c = 0; c < cols2; ++c) {
      int32_t s = source(r, c);
      from[static_cast<size_t>(r * cols2 + c)] = s;
      if (s < 0 && fill) blanks.emplace_back(NewUnk());
    }
  _ResizeObjHandle(m, KindDataOffset(KindCode(oKind::Matrix), std::max(count, count2)) + 8, 0);
  std::vector<Obj**> old(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) old[static_cast<size_t>(i)] = SubObj(m, i);
  std::vector<bool> kept(static_cast<size_t>(count), false);
  (*m)->count = count2;
  SetMatrixDimsWord(m, rows2 << 16 | cols2);
  size_t blank = 0;
  for (int32_t i = 0; i < count2; ++i) {
    int32_t s = from[static_cast<size_t>(i)];
    Obj** e = nullptr;
    if (s >= 0) {
      e = old[static_cast<size_t>(s)];
      kept[static_cast<size_t>(s)] = true;
    } else if (fill) {
      e = blanks[blank++].release();
    }
    PutSlotObj(m, i, e);
    if (e) {
      (*e)->parent = m;
      (*e)->index = i;
    }
  }
  std::vector<Obj**> gone;
  for (int32_t i = 0; i < count; ++i) {
    Obj** e = old[static_cast<size_t>(i)];
    if (kept[static_cast<size_t>(i)] || e == nullptr) continue;
    NoteUnlinked(e);
    (*e)->parent = nullptr;
    gone.push_back(e);
  }
  DisposeDetached(gone);
}

void InsertLine(Obj** m, int32_t i, bool row, bool fill) {
  const int32_t rows = Rows(m), cols = Cols(m);
  if (i < 0 || i > (row ? rows : cols)) return;
  if (row) {
    Reshape(m, rows + 1, cols, [&](int32_t r, int32_t c) { return r == i ? -1 : (r > i ? r - 1 : r) * cols + c; },
            fill);
  } else {
    Reshape(m, rows, cols + 1, [&](int32_t r, int32_t c) { return c == i ? -1 : r * cols + (c > i ? c - 1 : c); },
            fill);
  }
}

void DeleteLine(Obj** m, int32_t i, bool row) {
  const int32_t rows = Rows(m), cols = Cols(m);
  const int32_t n = row ? rows : cols;
  if (i < 0 || i >= n || n == 1) return;
  if (row) {
    Reshape(m, rows - 1, cols, [&](int32_t r, int32_t c) { return (r >= i ? r + 1 : r) * cols + c; }, false);
  } else {
    Reshape(m, rows, cols - 1, [&](int32_t r, int32_t c) { return r * cols + (c >= i ? c + 1 : c); }, false);
  }
}

oZone Clamped(Obj** m, const oZone& block) {
  oZone z = block;
  z.top = std::clamp(z.top, 0, Rows(m));
  z.bottom = std::clamp(z.bottom, z.top, Rows(m));
  z.left = std::clamp(z.left, 0, Cols(m));
  z.right = std::clamp(z.right, z.left, Cols(m));
  return z;
}

// copy of a * copy of b. Each copy may be cancelled (DupObj breathes): the first is held until
// the second is made.
Obj** ProductOfCopies(Obj** a, Obj** b) {
  ObjHolder x(DupObj(a));
  Obj** y = DupObj(b);
  return nTimes(x.release(), y);
}

// a * copy of b, a consumed (also when the copy is cancelled).
Obj** TimesCopy(ObjHolder a, Obj** b) {
  Obj** y = DupObj(b);
  return nTimes(a.release(), y);
}

// The determinant of the square part of m made of the rows listed and the columns from col on,
// by cofactors along its first column. The elements are copied.
Obj** Cofactors(Obj** m, const std::vector<int32_t>& rows, int32_t col) {
  oCheckStack();
  oTakeABreath();
  if (rows.size() == 1) return DupObj(At(m, rows[0], col));
  if (rows.size() == 2) {
    ObjHolder ad(ProductOfCopies(At(m, rows[0], col), At(m, rows[1], col + 1)));
    Obj** cb = ProductOfCopies(At(m, rows[1], col), At(m, rows[0], col + 1));
    return nMinus(ad.release(), cb);
  }
  std::vector<ObjHolder> terms;
  std::vector<int32_t> minor(rows.size() - 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    size_t k = 0;
    for (size_t j = 0; j < rows.size(); ++j)
      if (j != i) minor[k++] = rows[j];
    ObjHolder element(DupObj(At(m, rows[i], col)));
    Obj** sub = Cofactors(m, minor, col + 1);
    Obj** term = nTimes(element.release(), sub);
    terms.emplace_back(i % 2 == 1 ? nNegate(term) : term);
  }
  return SumOfTerms(terms);
}

void RequireSquare(Obj** m) {
  if (!Is(m, 'm') || Rows(m) != Cols(m)) ErrorNObj(kErrNotSquare, m);
}

// The determinant of m without row skipRow and column skipCol, as Determinant computes it.
Obj** MinorDeterminant(Obj** m, int32_t skipRow, int32_t skipCol, bool byElimination) {
  const int32_t n = Rows(m);
  ObjHolder minor(NewMatrix(n - 1, n - 1));
  int32_t k = 0;
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) {
      if (r == skipRow || c == skipCol) continue;
      SetObj(minor.get(), k++, DupObj(At(m, r, c)));
    }
  return Determinant(minor.release(), byElimination);
}

// The numerator and denominator of x as a product of two quotients takes them; a
// non-quotient has no denominator (null).
Obj** Numer(Obj** x) { return Is(x, '/') ? SubObj(x, 0) : x; }
Obj** Denom(Obj** x) { return Is(x, '/') ? SubObj(x, 1) : nullptr; }

// a*b kept as one quotient when either is a quotient: the numerators multiplied over the
// denominators multiplied, each simplified; else null. a and b stay the caller's.
Obj** QuotientProduct(Obj** a, Obj** b) {
  if (!Is(a, '/') && !Is(b, '/')) return nullptr;
  ObjHolder top(Simplify(ProductOfCopies(Numer(a), Numer(b))));
  Obj** da = Denom(a);
  Obj** db = Denom(b);
  Obj** bottom = Simplify(da && db ? ProductOfCopies(da, db) : DupObj(da ? da : db));
  return nDiv(top.release(), bottom);
}

// Whether x is zero after Expand and Simplify. A quotient is zero when its numerator is, which
// is what is expanded: Expand would try to split the quotient into partial fractions.
bool IsZeroEntry(Obj** x) {
  ObjHolder e(Simplify(DupObj(x)));
  if (Is(e.get(), '/') && (*e)->count >= 2) e.reset(TakeObj(e.get(), 0));
  e.reset(Simplify(Expand(e.release())));
  return IsZero(e.get());
}

}  // namespace

// ---- Shape -------------------------------------------------------------------------------------

void InsertCol(Obj** m, int32_t i) { InsertLine(m, i, false, false); }
void NewCol(Obj** m) { InsertLine(m, Cols(m), false, true); }
void DeleteCol(Obj** m, int32_t i) { DeleteLine(m, i, false); }
void InsertRow(Obj** m, int32_t i) { InsertLine(m, i, true, false); }
void NewRow(Obj** m) { InsertLine(m, Rows(m), true, true); }
void DeleteRow(Obj** m, int32_t i) { DeleteLine(m, i, true); }

void InsertMatrix(Obj** m, const oZone& block, Obj** x) {
  ObjHolder piece(x);
  if (!Is(piece.get(), 'm')) {
    ObjHolder one(NewMatrix(1, 1));
    SetObj(one.get(), 0, piece.release());
    piece.reset(one.release());
  }
  const int32_t xr = Rows(piece.get()), xc = Cols(piece.get());
  oZone z = Clamped(m, block);
  const int32_t rows = Rows(m), cols = Cols(m);
  // The new lines are made and filled in one go, so no empty element outlives this call.
  if (z.top == z.bottom) {
    const int32_t at = z.top;
    Reshape(m, rows + xr, cols,
            [&](int32_t r, int32_t c) { return r >= at && r < at + xr ? -1 : (r >= at + xr ? r - xr : r) * cols + c; },
            true);
    z.bottom += xr;
  } else if (z.left == z.right) {
    const int32_t at = z.left;
    Reshape(m, rows, cols + xc,
            [&](int32_t r, int32_t c) { return c >= at && c < at + xc ? -1 : r * cols + (c >= at + xc ? c - xc : c); },
            true);
    z.right += xc;
  }
  for (int32_t r = z.top; r < z.bottom; ++r)
    for (int32_t c = z.left; c < z.right; ++c) {
      oTakeABreath();
      Obj** copy = DupObj(At(piece.get(), (r - z.top) % xr, (c - z.left) % xc));
      SetObj(m, r * Cols(m) + c, copy);
    }
}

Obj** ExtrMatrix(Obj** m, const oZone& block) {
  const oZone z = Clamped(m, block);
  if (z.top == z.bottom || z.left == z.right) return nullptr;
  ObjHolder out(NewMatrix(z.bottom - z.top, z.right - z.left));
  int32_t k = 0;
  for (int32_t r = z.top; r < z.bottom; ++r)
    for (int32_t c = z.left; c < z.right; ++c) SetObj(out.get(), k++, DupObj(At(m, r, c)));
  return out.release();
}

// ---- Products, norms, determinants and inverses -----------------------------------------------

Obj** MultiplyScalar(Obj** m, Obj** s, bool left) {
  ObjHolder scalar(s);
  const int32_t n = (*m)->count;
  for (int32_t i = 0; i < n; ++i) {
    oTakeABreath();
    ObjHolder copy(DupObj(scalar.get()));
    Obj** e = TakeObj(m, i);
    Obj** product = left ? nTimes(copy.release(), e) : nTimes(e, copy.release());
    SetObj(m, i, product);
  }
  return m;
}

Obj** ExpMatrix(Obj** a, Obj** b) {
  ObjHolder left(a), right(b);
  auto scaled = [&](ObjHolder& matrix, ObjHolder& scalar, bool fromLeft) -> Obj** {
    Obj** s = scalar.get();
    if (GetClass(s) > kClassVariable && !IsDerivative(s) && !Is(s, 's')) {
      Obj** l = left.release();
      return nTimes(l, right.release());
    }
    MultiplyScalar(matrix.get(), scalar.release(), fromLeft);
    return matrix.release();
  };
  Obj** result = nullptr;
  if (!Is(left.get(), 'm')) {
    result = scaled(right, left, true);
  } else if (!Is(right.get(), 'm')) {
    result = scaled(left, right, false);
  } else {
    const int32_t r1 = Rows(left.get()), c1 = Cols(left.get());
    const int32_t r2 = Rows(right.get()), c2 = Cols(right.get());
    if (c1 != r2) {
      Obj** l = left.release();
      return nTimes(l, right.release());
    }
    ObjHolder product(NewMatrix(r1, c2));
    for (int32_t i = 0; i < r1; ++i)
      for (int32_t j = 0; j < c2; ++j) {
        std::vector<ObjHolder> terms;
        for (int32_t k = 0; k < c1; ++k) {
          oTakeABreath();
          ObjHolder x(DupObj(At(left.get(), i, k)));
          Obj** y = DupObj(At(right.get(), k, j));
          terms.emplace_back(nTimes(x.release(), y));
        }
        SetObj(product.get(), i * c2 + j, SumOfTerms(terms));
      }
    result = product.release();
  }
  if (Is(result, 'm') && (*result)->count == 1) {
    ObjHolder one(result);
    return TakeObj(one.get(), 0);
  }
  return result;
}

Obj** VectorNorm(Obj** v) {
  ObjHolder vector(v);
  if (Rows(v) != 1 && Cols(v) != 1) _oAssertionFailure(__FILE__, __LINE__, "VectorNorm");
  std::vector<ObjHolder> squares;
  for (int32_t i = 0; i < (*v)->count; ++i) {
    oTakeABreath();
    squares.emplace_back(nSquare(DupObj(SubObj(v, i))));
  }
  return nSqrt(SumOfTerms(squares));
}

Obj** Determinant(Obj** m, bool byElimination) {
  ObjHolder matrix(m);
  RequireSquare(m);
  const int32_t n = Rows(m);
  ObjHolder det;
  if (n > 2 && byElimination) {
    det.reset(UpperTriangulateDeterminant(m));
  } else {
    std::vector<int32_t> rows(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = i;
    det.reset(Cofactors(m, rows, 0));
  }
  if (AutoSimplifyMode) det.reset(Simplify(det.release()));
  return det.release();
}

Obj** UpperTriangulateDeterminant(Obj** m) {
  RequireSquare(m);
  const int32_t n = Rows(m);
  ObjHolder work(DupObj(m));
  int32_t exchanges = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t p = FindLeadingNonZeroInThisRow(work.get(), k, k);
    if (p < 0) return nZero();
    if (p != k) {
      RowExchangeThese(work.get(), p, k);
      ++exchanges;
    }
    ClearColumnBelowThis(work.get(), k);
  }
  ObjHolder product(NewNary('*', n));
  for (int32_t k = 0; k < n; ++k) SetObj(product.get(), k, DupObj(At(work.get(), k, k)));
  return exchanges % 2 == 1 ? nNegate(product.release()) : product.release();
}

Obj** InvertMatrix(Obj** m, bool byElimination) {
  RequireSquare(m);
  ObjHolder det(Determinant(DupObj(m), byElimination));
  // A singular matrix has no inverse: 1/0 times the adjugate would be shown as a value.
  ObjHolder test(Simplify(Expand(DupObj(det.get()))));
  if (IsZero(test.get())) ErrorNObj(kErrNotSquare, m);
  test.reset();
  const int32_t n = Rows(m);
  ObjHolder adjugate(NewMatrix(n, n));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      oTakeABreath();
      Obj** minor = n == 1 ? nOne() : MinorDeterminant(m, j, i, byElimination);
      SetObj(adjugate.get(), i * n + j, (i + j) % 2 == 1 ? nNegate(minor) : minor);
    }
  Obj** reciprocal = nRecip(det.release());
  return nTimes(reciprocal, adjugate.release());
}

// ---- Row reduction -----------------------------------------------------------------------------

Obj** MatrixRowReduce(Obj** m) {
  ObjHolder work(DupObj(m));
  const int32_t steps = std::min(Rows(m), Cols(m));
  for (int32_t k = 0; k < steps; ++k) {
    int32_t p = FindLeadingNonZeroInThisRow(work.get(), k, k);
    if (p < 0) continue;
    if (p != k) RowExchangeThese(work.get(), p, k);
    ClearColumnBelowThis(work.get(), k);
  }
  return work.release();
}

int32_t FindLeadingNonZeroInThisRow(Obj** m, int32_t r, int32_t k) {
  for (int32_t i = r; i < Rows(m); ++i) {
    oTakeABreath();
    if (!IsZeroEntry(At(m, i, k))) return i;
  }
  return -1;
}

void RowExchangeThese(Obj** m, int32_t a, int32_t b) {
  if (a == b) return;
  const int32_t cols = Cols(m);
  for (int32_t c = 0; c < cols; ++c) {
    Obj** x = TakeObj(m, a * cols + c);
    Obj** y = TakeObj(m, b * cols + c);
    SetObj(m, a * cols + c, y);
    SetObj(m, b * cols + c, x);
  }
}

void ClearColumnBelowThis(Obj** m, int32_t k) {
  const int32_t rows = Rows(m), cols = Cols(m);
  ObjHolder q(Simplify(nRecip(DupObj(At(m, k, k)))));
  for (int32_t r = k + 1; r < rows; ++r) {
    ObjHolder f(Simplify(DupObj(At(m, r, k))));
    // The new row is computed whole before it replaces the old one, so a cancel part-way
    // leaves the matrix as it was.
    std::vector<ObjHolder> row;
    for (int32_t c = k + 1; c < cols; ++c) {
      oTakeABreath();
      ObjHolder a(Simplify(DupObj(At(m, k, c))));
      // T = A*Q*F kept as a single quotient where a quotient takes part.
      ObjHolder aq(QuotientProduct(a.get(), q.get()));
      if (!aq) aq.reset(Simplify(TimesCopy(std::move(a), q.get())));
      ObjHolder t(QuotientProduct(aq.get(), f.get()));
      if (!t) t.reset(TimesCopy(std::move(aq), f.get()));
      ObjHolder old(Simplify(DupObj(At(m, r, c))));
      Obj** negated = nNegate(t.release());
      // A constant is left as Simplify gives it: Collect writes a plain number as a product
      // (-3 as 3*(-1)).
      ObjHolder entry(Simplify(nPlus(old.release(), negated)));
      if (GetClass(entry.get()) != kClassConstant) entry.reset(Collect(entry.release()));
      row.push_back(std::move(entry));
    }
    SetObj(m, r * cols + k, nZero());
    for (int32_t c = k + 1; c < cols; ++c) SetObj(m, r * cols + c, row[static_cast<size_t>(c - k - 1)].release());
  }
}

void InstallMatrixHooks(bool (*byElimination)()) {
  static bool (*elimination)() = nullptr;
  elimination = byElimination;
  oAlgebraHooks& h = AlgebraHooks();
  h.ExpMatrix = ExpMatrix;
  h.Determinant = [](Obj** m) { return Determinant(m, elimination && elimination()); };
  h.VectorNorm = VectorNorm;
  h.InvertMatrix = [](Obj** m) {
    ObjHolder held(m);
    return InvertMatrix(m, elimination && elimination());
  };
}
