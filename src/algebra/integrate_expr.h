// Expression trees with value semantics for the integration methods: an Ex owns one tree, copies
// it when copied and disposes it when it goes, and the arithmetic operators build new trees from
// their operands. The methods rewrite integrands through many small steps; owning every
// intermediate by value keeps them free of the handle bookkeeping of the constructors, which
// consume their arguments.
#pragma once

#include <cstdint>
#include <utility>

#include "expr/kinds.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"

class Ex {
 public:
  Ex() = default;
  // Takes ownership of e (may be null).
  static Ex Take(Obj** e) {
    Ex r;
    r.h_.reset(e);
    return r;
  }
  // A copy of e, which stays the caller's (null gives an empty Ex).
  static Ex Copy(Obj** e) { return Take(e ? DupObj(e) : nullptr); }

  Ex(const Ex& o) : h_(o.h_ ? DupObj(o.h_.get()) : nullptr) {}
  Ex(Ex&&) noexcept = default;
  Ex& operator=(const Ex& o) {
    if (this != &o) h_.reset(o.h_ ? DupObj(o.h_.get()) : nullptr);
    return *this;
  }
  Ex& operator=(Ex&&) noexcept = default;

  explicit operator bool() const { return h_ != nullptr; }
  Obj** get() const { return h_.get(); }
  Obj** release() { return h_.release(); }

  uint8_t kind() const { return h_ ? (*h_.get())->type : 0; }
  bool Is(oKind k) const { return h_ && (*h_.get())->type == k; }
  int32_t count() const { return h_ ? (*h_.get())->count : 0; }
  // Child i, still inside this tree (not owned).
  Obj** at(int32_t i) const { return SubObj(h_.get(), i); }
  // A copy of child i.
  Ex sub(int32_t i) const { return Copy(SubObj(h_.get(), i)); }

 private:
  ObjHolder h_;
};

// Leaves and builders; every argument is taken by value and moved into the new tree.
Ex Int(int32_t v);
// p/q in lowest terms (q > 0).
Ex Frac(int32_t p, int32_t q);
Ex operator+(Ex a, Ex b);
Ex operator-(Ex a, Ex b);
Ex operator-(Ex a);
Ex operator*(Ex a, Ex b);
Ex operator/(Ex a, Ex b);
Ex Pow(Ex base, Ex exponent);
Ex Sqrt(Ex a);
// A call of predefined function id on a.
Ex Fn(int32_t id, Ex a);
// A reference to predefined constant id (e, pi).
Ex Named(int32_t id);

// Simplification passes until one changes nothing (at most 10).
Ex Settle(Ex e);
// One simplification pass.
Ex Simp(Ex e);
// The partial derivative of e in x, simplified.
Ex Deriv(const Ex& e, Obj** x);
// e with every subtree equivalent to old replaced by a copy of by.
Ex Subst(const Ex& e, Obj** old, Obj** by);

bool IsConst(const Ex& e, Obj** x);
bool IsZeroEx(const Ex& e);
bool IsOneEx(const Ex& e);
// The integer value of an integer leaf or its negation.
bool IntOf(const Ex& e, int32_t* v);
// The value of an exact rational number tree: an integer, a quotient of integers, negations.
bool RationalOf(Obj** e, int32_t* p, int32_t* q);
// The predefined id of a call's function (0 for anything else).
int32_t CallId(Obj** e);
