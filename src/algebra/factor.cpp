// Factoring of numbers.
#include "algebra/factor.h"

#include <cstdint>
#include <vector>

#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"

namespace {

// Trial division gives up at this divisor (the square of the one before it is just above the
// 32-bit range of the values it divides).
constexpr int64_t kLastTrialDivisor = 32771;
// A remaining value below this with no factor 2 or 3 is prime.
constexpr int64_t kSmallPrimeBound = 25;

struct PrimePower {
  int64_t prime;
  int32_t count;
};

void Note(std::vector<PrimePower>& list, int64_t p) {
  if (!list.empty() && list.back().prime == p) ++list.back().count;
  else list.push_back({p, 1});
}

void DivideOut(int64_t& n, int64_t d, std::vector<PrimePower>& list) {
  while (n % d == 0) {
    n /= d;
    Note(list, d);
  }
}

}  // namespace

Obj** FactorInt(Obj** i) {
  ObjHolder held(i);
  int64_t n = GetInt(i);
  if (n == 0 || n == 1) return held.release();
  held.reset();
  bool negative = n < 0;
  if (negative) n = -n;
  std::vector<PrimePower> list;
  DivideOut(n, 2, list);
  DivideOut(n, 3, list);
  if (n >= kSmallPrimeBound) {
    for (int64_t d = 5; d * d <= n && d != kLastTrialDivisor; d += 6) {
      DivideOut(n, d, list);
      DivideOut(n, d + 2, list);
    }
  }
  if (n > 1) Note(list, n);
  int32_t slots = static_cast<int32_t>(list.size()) + (negative ? 1 : 0);
  ObjHolder product(NewNary('*', slots));
  int32_t k = 0;
  if (negative) SetObj(product.get(), k++, nMOne());
  for (const PrimePower& f : list) {
    Obj** prime = NewInt(static_cast<int32_t>(f.prime));
    SetObj(product.get(), k++, f.count == 1 ? prime : nPower(prime, NewInt(f.count)));
  }
  if (slots == 0) return nOne();
  return SmoothObj(product.release());
}
