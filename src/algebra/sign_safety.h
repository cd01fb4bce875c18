// What the simplifier may assume about signs: exact rational values of small trees, whether a
// tree is known to be real or non-negative (numbers, pi and e, absolute values, variables with a
// non-negative lower bound), and whether a tower of powers may be flattened. Rewrites that hold
// only for non-negative bases ask here first; answers are conservative (false when unsure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Obj;

// The value of an integer, a real that is the double nearest a fraction, and quotients, sums,
// products and negations of such, reduced, q > 0.
bool ExactRational(Obj** e, int32_t* p, int32_t* q);
// An exact integer value.
bool ExactInteger(Obj** e, int32_t* n);
// Real wherever it has a value: numbers, pi, e, variables, and sums, products, quotients,
// integer powers, absolute values and the real functions of such.
bool KnownReal(Obj** e);
// Real and at least 0: non-negative numbers, pi, e, absolute values, variables whose lower
// bound is a number at least 0, and sums, products, quotients, roots and real powers of such.
bool KnownNonNegative(Obj** e);

// While it lives, KnownNonNegative takes each of these radicands (not owned; compared as trees)
// as at least 0: a step whose source has a value only where they are (the source holds their
// square roots) works on that domain. Scopes nest.
class RadicandsOfSource {
 public:
  explicit RadicandsOfSource(const std::vector<Obj**>& radicands);
  ~RadicandsOfSource();
  RadicandsOfSource(const RadicandsOfSource&) = delete;
  RadicandsOfSource& operator=(const RadicandsOfSource&) = delete;

 private:
  size_t mark_;
};

// How (base^inner)^outer may be written.
enum class Flatten : uint8_t { kKeep, kFlatten, kFlattenAbs };
// kFlatten: base^(inner*outer) equals it, over the reals wherever either has a value;
// kFlattenAbs: |base|^(inner*outer) does; kKeep: neither is known to.
Flatten FlattenPower(Obj** base, Obj** inner, Obj** outer);
