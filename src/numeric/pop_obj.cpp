// From the value stack back to an expression tree.
#include <cmath>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/value_stack.h"

namespace {

// re + im i with the imaginary term built first; a part negligible beside the other is left out.
Obj** ComplexObj(cx c) {
  // Tested first because comparisons with NaN are false: a NaN imaginary part could otherwise fall
  // through to the last branch as a negated product.
  if (std::isnan(c.re) || std::isnan(c.im)) return NewUnk();
  if (cImNegligible(c.re, c.im)) return NewReal(c.re);
  ObjHolder i(NewPredef(kPredefI));
  Obj** term;
  if (c.im == 1.0) {
    term = i.release();
  } else if (c.im == -1.0) {
    term = nNegate(i.release());
  } else {
    // Built while the holder still owns i, so an error raised here does not leak it. The sign goes
    // outside the product: -2.5 becomes the negation of 2.5 times i.
    Obj** magnitude = NewReal(std::fabs(c.im));
    Obj** product = nTimes(magnitude, i.release());
    term = c.im > 0 ? product : nNegate(product);
  }
  // With re = 1e-20 and im = 1 the quotient is below 1e-17 and only the imaginary term remains.
  // Written as a negation so that a NaN quotient, as from two infinite parts, also returns here.
  if (!(std::fabs(c.re / c.im) >= 1e-17)) return term;
  ObjHolder held(term);
  Obj** re = NewReal(c.re);
  return nPlus(re, held.release());
}

Obj** ElementObj(char type, const uint8_t* p) {
  switch (type) {
    case '1': return NewInt(GetLongAt(p));
    case '2': return NewReal(GetRealAt(p));
    default: return ComplexObj(GetComplexAt(p));
  }
}

}  // namespace

Obj** PopObj() {
  uint8_t* entry = GetEntry(0);
  char type = static_cast<char>(entry[0]);
  int32_t size = ScalarLength(type);
  if (size == 0) oError(kErrBadValueType);
  int32_t dims[3];
  int32_t n = EntryDims(entry, dims, 3);
  if (n > 2) {
    _oAssertionFailure(__FILE__, __LINE__, "!cStackLevel[MATRIXEND]");
    oError(kErrBadValueType);
  }
  // The popped data stays readable until the next push, and building nodes pushes nothing.
  uint8_t* data = PopBytes();
  if (n == 0) return ElementObj(type, data);
  int32_t rows = dims[0];
  // A one-dimensional entry of 3 values becomes a matrix of 3 rows and 1 column.
  int32_t cols = n == 2 ? dims[1] : 1;
  // The holder owns the matrix while its elements are built, since building one may raise an
  // error.
  ObjHolder m(NewMatrix(rows, cols));
  int32_t count = rows * cols;
  for (int32_t k = 0; k < count; ++k)
    SetObj(m.get(), FirstSubObj(m.get()) + k, ElementObj(type, data + static_cast<size_t>(k) * size));
  return m.release();
}

bool TopHasNonFinite() {
  uint8_t* entry = GetEntry(0);
  char type = static_cast<char>(entry[0]);
  int32_t size = ScalarLength(type);
  // Integers are finite by nature; an unknown type answers false here, where PopObj raises an
  // error.
  if (size == 0 || type == '1') return false;
  int32_t dims[3];
  int32_t n = EntryDims(entry, dims, 3);
  int32_t count = 1;
  // A scalar has no dimensions, so count stays 1 and its single value is tested.
  for (int32_t d = 0; d < n && d < 3; ++d) count *= dims[d];
  const uint8_t* data = EntryData(entry);
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* p = data + static_cast<size_t>(k) * size;
    if (type == '2') {
      if (!std::isfinite(GetRealAt(p))) return true;
    } else {
      cx c = GetComplexAt(p);
      if (!std::isfinite(c.re) || !std::isfinite(c.im)) return true;
    }
  }
  return false;
}
