/*
 * Tests the algebra engine by generating random expressions and comparing the engine's answer with
 * an independent numeric evaluation. Random trees are drawn from a seeded generator, written out
 * as fully bracketed text, read back as engine objects, then simplified or calculated; input and
 * result are evaluated at the same random points and must agree within a tolerance scaled to the
 * magnitudes met. A wrong case can be cut down to a smaller failing one before it is reported. The
 * reading and comparing need a theory that declares the names, which the last function provides by
 * starting the program headless and running a callback inside it.
 */
#include "expr_property.h"

#include <cstdlib>
#include <functional>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "numeric/calculate.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "app/program_start.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "platform/app_hooks.h"
#include "platform/startup.h"

namespace property {

namespace {

using L = long double;

// Uniform in 0..n-1, so n must be at least 1. Each call advances the shared generator: adding or
// reordering draws changes which expression a given seed produces.
int32_t Pick(std::mt19937& rng, int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }

Gen Leaf(std::string text) { return Gen{Gen::kLeaf, std::move(text), {}}; }
// The extra text carries what is not an operand: the index of a root ("3") or the name of a called
// function ("sin").
Gen Node(Gen::Op op, std::vector<Gen> kids, std::string text = {}) {
  return Gen{op, std::move(text), std::move(kids)};
}

// The length, 9, is repeated as the bound of the draw in RandomNode. A name whose id Call has no
// case for would only yield unchecked cases.
const char* const kFunctions[] = {"sin", "cos", "tan", "exp", "ln", "arctan", "sinh", "cosh", "tanh"};

// Half of the draws (5 to 9) give a variable, a fifth a digit, and a tenth each a special number,
// a fraction or a constant.
Gen RandomLeaf(std::mt19937& rng) {
  switch (Pick(rng, 10)) {
    case 0: case 1: return Leaf(std::to_string(Pick(rng, 10)));
    case 2: {
      static const char* const kSpecial[] = {"56", "98", "32",  "12",   "100",
                                             "1000", "0.5", "2.5", "0.75", "1.5"};
      return Leaf(kSpecial[Pick(rng, 10)]);
    }
    case 3: {
      std::string num = std::to_string(1 + Pick(rng, 9));
      // The denominator runs from 2 to 9, so it is never 0 or 1. The fraction is not reduced: 4/8
      // and 6/3 can occur, which gives the engine something to cancel.
      return Node(Gen::kQuot, {Leaf(num), Leaf(std::to_string(2 + Pick(rng, 8)))});
    }
    case 4: {
      static const char* const kConstants[] = {"\\xB9", "e", "i"};
      return Leaf(kConstants[Pick(rng, 3)]);
    }
    default: return Leaf(kNames[Pick(rng, kNameCount)]);
  }
}

Gen RandomExponent(std::mt19937& rng, int32_t depth) {
  static const char* const kInts[] = {"2", "3", "-1", "-2", "4", "0", "1", "-3"};
  // The sign sits in the numerator only. {-1, 2} becomes a negation around 1/2, written
  // "-((1)/(2))", rather than a quotient with a negative leaf.
  static const int32_t kFractions[][2] = {{1, 2}, {1, 3}, {2, 3}, {3, 2}, {-1, 2}, {-1, 3}, {5, 2}, {4, 3}};
  switch (Pick(rng, 6)) {
    case 0: case 1: case 2: return Leaf(kInts[Pick(rng, 8)]);
    case 3: case 4: {
      const int32_t* f = kFractions[Pick(rng, 8)];
      Gen q = Node(Gen::kQuot, {Leaf(std::to_string(std::abs(f[0]))), Leaf(std::to_string(f[1]))});
      return f[0] < 0 ? Node(Gen::kNeg, {q}) : q;
    }
    // A general exponent is at most one operation deep. Inside it depth is 1, so a power there
    // takes a plain name here, and the mutual recursion with Generate ends.
    default: return depth > 1 ? Generate(rng, 1) : Leaf(kNames[Pick(rng, kNameCount)]);
  }
}

Gen RandomNode(std::mt19937& rng, int32_t depth) {
  // Leaves grow likelier with depth, so most expressions stay small and a few are deep.
  if (depth <= 0 || Pick(rng, 10) < 3) return RandomLeaf(rng);
  // Every operand is drawn one level lower, so depth reaches 0 and the leaf test above ends the
  // recursion.
  auto sub = [&] { return RandomNode(rng, depth - 1); };
  switch (Pick(rng, 13)) {
    case 0: case 1: return Node(Gen::kSum, {sub(), sub()});
    case 2: return Node(Gen::kSum, {sub(), sub(), sub()});
    case 3: return Node(Gen::kDiff, {sub(), sub()});
    case 4: return Node(Gen::kNeg, {sub()});
    case 5: case 6: return Node(Gen::kProd, {sub(), sub()});
    case 7: return Node(Gen::kQuot, {sub(), sub()});
    case 8: case 9: return Node(Gen::kPow, {sub(), RandomExponent(rng, depth)});
    case 10:
      // Two times in three a square root; otherwise a root with index 3 or 4, one odd and one
      // even, since these treat negative radicands differently.
      if (Pick(rng, 3)) return Node(Gen::kSqrt, {sub()});
      return Node(Gen::kRoot, {sub()}, Pick(rng, 2) ? "3" : "4");
    case 11: return Node(Gen::kAbs, {sub()});
    default: return Node(Gen::kCall, {sub()}, kFunctions[Pick(rng, 9)]);
  }
}

bool Finite(Cx v) { return std::isfinite(v.real()) && std::isfinite(v.imag()); }

// The tolerance is relative above 1 and absolute below it. The nearest whole number is stored in n
// even when the answer is false, so callers must test the result before using it.
bool IsWhole(L y, L* n) {
  *n = std::nearbyint(y);
  return std::fabs(y - *n) <= 1e-12L * std::max<L>(1, std::fabs(y));
}

// x^y for real x < 0: the exponent read as p/q, real when q is odd.
Cx NegativeRealPower(L x, L y) {
  L n;
  // The rounded n is used, not y: a negative base raised to an exponent that is off a whole number
  // by rounding would give NaN.
  if (IsWhole(y, &n)) return std::pow(x, n);
  // Denominators that divide 7! = 5040, as the calculator reads exponents.
  for (int32_t q = 2; q <= 5040; ++q) {
    L p;
    // The first q that fits is the denominator in lowest terms, so the parities of p and q can be
    // trusted to pick the branch. For y = 2/3, q = 2 gives 4/3 and fails, then q = 3 gives p = 2.
    if (5040 % q != 0 || !IsWhole(y * q, &p)) continue;
    L m = std::pow(-x, y);
    // An even q has no real value, so the principal one is taken: (-4)^(1/2) has magnitude 2 and
    // angle pi/2, that is 2i.
    if (q % 2 == 0) return std::polar(m, y * std::numbers::pi_v<L>);
    // An odd p keeps the sign of the base, an even p drops it: (-8)^(1/3) = -2, but (-8)^(2/3) =
    // 4.
    return std::fmod(std::fabs(p), 2.0L) == 1 ? -m : m;
  }
  // Reached for irrational exponents and for denominators such as 11 that do not divide 5040. If
  // the input meets this, Check skips the point.
  return Cx(NAN, NAN);
}

Cx Power(Cx a, Cx b) {
  if (!Finite(a) || !Finite(b)) return Cx(NAN, NAN);
  if (a.imag() == 0 && b.imag() == 0) {
    L x = a.real(), y = b.real();
    if (x > 0) return std::pow(x, y);
    // 0^0 has no value and 0 to a negative power is infinite; neither is finite, so Eval marks
    // both with an infinite size.
    if (x == 0) return y > 0 ? Cx(0) : y < 0 ? Cx(INFINITY) : Cx(NAN, NAN);
    return NegativeRealPower(x, y);
  }
  if (a == Cx(0)) return b.real() > 0 ? Cx(0) : Cx(NAN, NAN);
  L n;
  // Small whole powers of a complex base are multiplied out, which avoids the rounding of exp and
  // log: i^2 comes out as exactly -1. The limit of 64 bounds the loop.
  if (b.imag() == 0 && IsWhole(b.real(), &n) && std::fabs(n) <= 64) {
    Cx r = 1;
    for (int32_t k = 0; k < std::fabs(n); ++k) r *= a;
    return n < 0 ? Cx(1) / r : r;
  }
  // The principal branch. The base cannot be 0 here, since that case has returned above, so the
  // logarithm is finite.
  return std::exp(b * std::log(a));
}

Cx Sqrt(Cx a) {
  // An imaginary part of -0 also compares equal to 0, so the root of -4 is 2i whatever the sign of
  // that zero; the complex std::sqrt would return -2i for -0.
  if (a.imag() == 0) return a.real() >= 0 ? Cx(std::sqrt(a.real())) : Cx(0, std::sqrt(-a.real()));
  return std::sqrt(a);
}

// A real argument stays on the real functions, so that ln of a negative real gets its
// principal imaginary part exactly.
Cx Call(int32_t id, Cx z, bool* known) {
  bool real = z.imag() == 0;
  L x = z.real();
  // The ids are those PredefID returns for the function's name. known is only ever cleared here,
  // so the caller must set it to true first.
  switch (id) {
    case 256: return real ? Cx(std::sin(x)) : std::sin(z);
    case 257: return real ? Cx(std::cos(x)) : std::cos(z);
    case 258: return real ? Cx(std::tan(x)) : std::tan(z);
    case 291: return real ? Cx(std::exp(x)) : std::exp(z);
    case 307:
      if (z == Cx(0)) return Cx(NAN, NAN);
      if (real && x > 0) return std::log(x);
      // For a negative real the sign of a zero imaginary part decides between +pi and -pi. Eval
      // has already turned -0 into +0, so the result is +pi.
      return std::log(z);
    case 274:
      // On the cut (the imaginary axis beyond +-i) conventions differ: no value.
      if (z.real() == 0 && std::fabs(z.imag()) >= 1) return Cx(NAN, NAN);
      return real ? Cx(std::atan(x)) : std::atan(z);
    // The inverse functions the Isolate checks meet, on their principal branches.
    case 272: return real && std::fabs(x) <= 1 ? Cx(std::asin(x)) : std::asin(z);
    // Outside [-1, 1] the real function would give NaN, so a real argument such as 2 goes to the
    // complex one.
    case 273: return real && std::fabs(x) <= 1 ? Cx(std::acos(x)) : std::acos(z);
    case 32:
      if (z == Cx(0)) return Cx(NAN, NAN);
      return real && x > 0 ? Cx(std::log10(x)) : std::log10(z);
    // The reciprocal functions do not test for poles: dividing by 0 gives a value that is not
    // finite, and Eval then marks it by its size.
    case 260: return Cx(1) / (real ? Cx(std::sin(x)) : std::sin(z));
    case 261: return Cx(1) / (real ? Cx(std::cos(x)) : std::cos(z));
    case 262: return real ? Cx(std::cos(x) / std::sin(x)) : std::cos(z) / std::sin(z);
    case 292: return Cx(1) / (real ? Cx(std::sinh(x)) : std::sinh(z));
    case 293: return Cx(1) / (real ? Cx(std::cosh(x)) : std::cosh(z));
    case 294: return real ? Cx(std::cosh(x) / std::sinh(x)) : std::cosh(z) / std::sinh(z);
    case 304: return real ? Cx(std::asinh(x)) : std::asinh(z);
    case 305: return real && x >= 1 ? Cx(std::acosh(x)) : std::acosh(z);
    // The bound is strict because the function has poles at -1 and 1, while arccosine and arcsine
    // are finite there.
    case 306: return real && std::fabs(x) < 1 ? Cx(std::atanh(x)) : std::atanh(z);
    case 288: return real ? Cx(std::sinh(x)) : std::sinh(z);
    case 289: return real ? Cx(std::cosh(x)) : std::cosh(z);
    case 290: return real ? Cx(std::tanh(x)) : std::tanh(z);
    default: *known = false; return 0;
  }
}

}  // namespace

Gen Generate(std::mt19937& rng, int32_t maxDepth) { return RandomNode(rng, maxDepth); }

// Operands are bracketed, so operator precedence plays no part in the reading: the square of -2 is
// written "(-(2))^(2)", which cannot be taken for -(2^2).
std::string Text(const Gen& g) {
  auto kid = [&](size_t i) { return "(" + Text(g.kids[i]) + ")"; };
  switch (g.op) {
    case Gen::kLeaf: return g.text;
    case Gen::kSum: {
      std::string s = kid(0);
      for (size_t i = 1; i < g.kids.size(); ++i) s += " + " + kid(i);
      return s;
    }
    case Gen::kDiff: return kid(0) + " - " + kid(1);
    case Gen::kNeg: return "-" + kid(0);
    case Gen::kProd: return kid(0) + "*" + kid(1);
    case Gen::kQuot: return kid(0) + "/" + kid(1);
    case Gen::kPow: return kid(0) + "^" + kid(1);
    // The character after @ is the node type that Eval switches on. For a root the radicand comes
    // first and the index second, matching child(0) and child(1) there.
    case Gen::kSqrt: return "@%[" + Text(g.kids[0]) + "]";
    case Gen::kRoot: return "@$[" + Text(g.kids[0]) + ", " + g.text + "]";
    case Gen::kAbs: return "@|[" + Text(g.kids[0]) + "]";
    case Gen::kCall: return g.text + kid(0);
  }
  return "";
}

// Remembers which declaration each name refers to in this theory. Variables are later matched by
// declaration, not by spelling, so point[k] is the value of kNames[k].
Evaluator::Evaluator(Obj** theory, bool coarse) : coarse_(coarse) {
  for (int32_t k = 0; k < kNameCount; ++k) {
    ObjHolder ref(ReadExpr(kNames[k], {.theory = theory}));
    decls_[k] = (*ref.get())->type == 'v' ? VarRefDecl(ref.get()) : nullptr;
  }
}

// Two kinds of failure are kept apart: ok is false when a node cannot be evaluated at all, while a
// NaN or infinity with ok true means the node is understood but has no finite value here. size
// carries the largest magnitude met upwards, for the error tolerance. point must hold kNameCount
// values.
Value Evaluator::Eval(Obj** e, const long double* point) const {
  Value out;
  if (e == nullptr) {
    out.ok = false;
    return out;
  }
  // A hook may take over a node. Its answer is returned as it stands, without the noise removal
  // and size update at the end.
  if (special && special(e, point, &out)) return out;
  // Evaluates an operand and folds its ok and size into this node, so that an unknown kind or an
  // infinity deep in the tree reaches the root.
  auto child = [&](int32_t i) {
    Value c = Eval(SubObj(e, i), point);
    out.ok = out.ok && c.ok;
    out.size = std::max(out.size, c.size);
    return c.v;
  };
  int32_t n = (*e)->count;
  switch ((*e)->type) {
    case 'i': out.v = IntValue(e); break;
    case 'r': out.v = RealValue(e); break;
    case 'n': out.v = NumToReal(e); break;
    case '?': out.v = Cx(NAN, NAN); break;
    case 'v':
      switch (PredefID(e)) {
        case 0: {
          out.ok = false;
          for (int32_t k = 0; k < kNameCount; ++k) {
            if (VarRefDecl(e) == decls_[k]) {
              out.v = point[k];
              out.ok = true;
            }
          }
          break;
        }
        case kPredefPi: out.v = std::numbers::pi_v<L>; break;
        case kPredefE: out.v = std::numbers::e_v<L>; break;
        case kPredefI: out.v = Cx(0, 1); break;
        case kPredefInfinity: out.v = Cx(INFINITY, 0); break;
        default: out.ok = false;
      }
      break;
    case '+':
      out.v = 0;
      for (int32_t i = 0; i < n; ++i) out.v += child(i);
      break;
    // Only the one-operand minus is evaluated; with another operand count the node is reported as
    // not evaluable.
    case '-': out.v = n == 1 ? -child(0) : Cx(NAN); out.ok = out.ok && n == 1; break;
    case '*':
      out.v = 1;
      for (int32_t i = 0; i < n; ++i) out.v *= child(i);
      break;
    case '/': {
      Cx a = child(0), b = child(1);
      out.v = b == Cx(0) ? Cx(NAN, NAN) : a / b;
      break;
    }
    case '^': {
      Cx a = child(0), b = child(1);
      out.v = Power(a, b);
      break;
    }
    case '%': out.v = Sqrt(child(0)); break;
    case '$': {
      Cx a = child(0), k = child(1);
      // Going through Power gives roots the same branches as fractional exponents: the root of -8
      // with index 3 becomes (-8)^(1/3) = -2.
      out.v = k == Cx(0) ? Cx(NAN, NAN) : Power(a, Cx(1) / k);
      break;
    }
    case '|': out.v = std::abs(child(0)); break;
    case ';': {
      // The logarithm to a base b: ln z / ln b.
      Obj** f = n == 2 ? SubObj(e, 0) : nullptr;
      if (f && (*f)->type == '_' && (*f)->count == 2 && PredefID(SubObj(f, 0)) == 32) {
        bool known = true;
        Value bv = Eval(SubObj(f, 1), point);
        out.ok = out.ok && bv.ok;
        Cx base = bv.v;
        Cx z = child(1);
        // A base of 1 makes the divisor 0 and a base of 0 has no logarithm, so both end in a value
        // that is not finite.
        out.v = Call(307, z, &known) / Call(307, base, &known);
        break;
      }
      // The head must be a reference to a predefined function. A name that is not predefined has
      // id 0, which Call does not know, so the node becomes not evaluable.
      bool known = n == 2 && SubObj(e, 0) && (*SubObj(e, 0))->type == 'v';
      int32_t id = known ? PredefID(SubObj(e, 0)) : 0;
      Cx z = known ? child(1) : Cx(0);
      out.v = known ? Call(id, z, &known) : Cx(0);
      out.ok = out.ok && known;
      break;
    }
    case '{': {
      // A conditional: the value of the first row whose condition holds; none holds, no value.
      Obj** m = n == 1 ? SubObj(e, 0) : nullptr;
      // Stays false until a row is chosen, so each early exit below, and running out of rows,
      // leaves the node without a value.
      out.ok = false;
      if (m == nullptr || (*m)->type != 'm') break;
      const int32_t first = FirstSubObj(m), cells = (*m)->count - first;
      // Cells come in pairs, the value at first + r and its condition right after it.
      for (int32_t r = 0; r + 1 < cells; r += 2) {
        Obj** cond = SubObj(m, first + r + 1);
        if (cond == nullptr || (*cond)->count != 2) break;
        Value a = Eval(SubObj(cond, 0), point), b = Eval(SubObj(cond, 1), point);
        // An undecidable condition ends the search instead of moving on: a later row may be used
        // only when the earlier ones are known not to hold. Complex numbers have no order.
        if (!a.ok || !b.ok || a.v.imag() != 0 || b.v.imag() != 0) break;
        const L x = a.v.real(), y = b.v.real();
        bool holds = false;
        switch ((*cond)->type) {
          case '<': holds = x < y; break;
          case '>': holds = x > y; break;
          case '[': holds = x <= y; break;
          case ']': holds = x >= y; break;
          case '=': holds = x == y; break;
          case '\\': holds = x != y; break;
          default: break;
        }
        if (!holds) continue;
        // The value is evaluated only after its condition holds, so a row that is undefined at
        // this point, such as 1/x at 0, does no harm when it is not chosen.
        Value v = Eval(SubObj(m, first + r), point);
        out.ok = v.ok;
        out.v = v.v;
        out.size = std::max(out.size, v.size);
        break;
      }
      break;
    }
    default: out.ok = false;
  }
  // A signed zero, or a part that is only rounding noise of the other, would put a negative
  // real on either side of the logarithm's cut.
  L re = out.v.real(), im = out.v.imag();
  // Assigning 0 also replaces -0, since the test holds for it. With 1e-20 beside 1 the small part
  // is dropped; with 1e-10 beside 1 it is kept.
  if (std::fabs(im) <= 1e-16L * std::fabs(re)) im = 0;
  if (std::fabs(re) <= 1e-16L * std::fabs(im)) re = 0;
  // Since it happens at every node, intermediate results lose their extra digits as they would in
  // double arithmetic.
  if (coarse_) {
    re = static_cast<double>(re);
    im = static_cast<double>(im);
  }
  out.v = Cx(re, im);
  // An infinity on the way (1/0 inside arctan) is the calculator's business, not a value to
  // compare: the size marks it.
  out.size = Finite(out.v) ? std::max(out.size, std::abs(out.v)) : INFINITY;
  return out;
}

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kSimplifyPass: return "Simplify (one pass)";
    case Mode::kSimplifyAuto: return "Simplify (automatic passes)";
    case Mode::kCalculate: return "Calculate";
  }
  return "";
}

Checker::Checker(Obj** theory) : theory_(theory), eval_(theory), coarse_(theory, true) {}

std::vector<std::vector<long double>> Checker::Points(std::mt19937& rng, int32_t n) {
  std::vector<std::vector<long double>> points(static_cast<size_t>(n));
  for (auto& p : points) {
    for (int32_t k = 0; k < kNameCount; ++k) {
      // A third of the magnitudes are 1, 2 or 3, to hit exact special cases; the rest start at
      // 0.1. No coordinate is 0, so 1/x and ln x do not fail at once.
      L v = Pick(rng, 3) == 0 ? 1 + Pick(rng, 3) : std::uniform_real_distribution<double>(0.1, 2.5)(rng);
      p.push_back(Pick(rng, 2) ? -v : v);
    }
  }
  return points;
}

// Runs the engine on the text once and compares input and result at each usable point. The first
// disagreement ends the check as wrong; a result of unknown kind ends it as unchecked.
CaseResult Checker::Check(const std::string& text, Mode mode,
                          const std::vector<std::vector<long double>>& points) {
  CaseResult r;
  // Calculate sees number text as the notebook keeps it; Simplify sees encoded numbers.
  ExprReadOptions options{.encodeNumbers = mode != Mode::kCalculate, .theory = theory_};
  ObjHolder input(ReadExpr(text, options));
  ObjHolder result;
  uint8_t savedMode = AutoSimplifyMode;
  AutoSimplifyMode = mode == Mode::kSimplifyPass ? 0 : 1;
  r.code = oCatchError([&] {
    // The engine gets a copy because the untouched input is evaluated below as the reference.
    Obj** copy = DupObj(input.get());
    if (mode == Mode::kCalculate) result.reset(CalculateIt(copy));
    else if (mode == Mode::kSimplifyAuto) result.reset(DoAutoSimplify(copy));
    else result.reset(Simplify(copy));
  });
  // Restored before the error branch, so the global mode is put back whether or not the engine
  // raised an error.
  AutoSimplifyMode = savedMode;
  if (r.code != 0) {
    oDropError();
    r.outcome = Outcome::kError;
    return r;
  }
  r.result = ShowExpr(result.get());
  // Stays false when every point was skipped; the case then counts as unchecked rather than as
  // agreeing.
  bool compared = false;
  for (const auto& p : points) {
    Value in = eval_.Eval(input.get(), p.data());
    // Values beyond a double's range or infinite, also on the way, are the calculator's
    // infinity; near a pole (tan(pi/2)) the value depends on the last bit of the argument.
    if (!in.ok || !Finite(in.v) || in.size > 1e15L) continue;
    Value out = eval_.Eval(result.get(), p.data());
    if (!out.ok) return r;  // a kind the evaluator does not know: unchecked
    compared = true;
    // The error allowed grows with the largest magnitude met on either side: cancellation in
    // a sum of large terms loses digits on both. A result the calculator computed in doubles
    // may also agree with the input evaluated in doubles (a root amplifies the rounding of a
    // value near 0).
    L scale = std::max<L>({1, in.size, out.size});
    // With a largest magnitude of 1e6 a difference of 1e-3 passes. As scale is at least 1, small
    // values are held to an absolute 1e-9.
    auto near = [&](Cx a, Cx b) { return Finite(a) && std::abs(a - b) <= 1e-9L * scale; };
    // Undefined in doubles (a power of a negative rounding error like tan(pi)) is no fault.
    Cx inDouble = coarse_.Eval(input.get(), p.data()).v;
    if (near(out.v, in.v) || near(out.v, inDouble) || (!Finite(out.v) && !Finite(inDouble))) continue;
    char buf[200];
    // Prints five coordinates, so a point must have at least that many.
    snprintf(buf, sizeof buf,
             "at x=%.6Lg y=%.6Lg z=%.6Lg a=%.6Lg b=%.6Lg: %.12Lg%+.12Lgi, result %.12Lg%+.12Lgi", p[0],
             p[1], p[2], p[3], p[4], in.v.real(), in.v.imag(), out.v.real(), out.v.imag());
    r.detail = buf;
    r.outcome = Outcome::kWrong;
    return r;
  }
  r.outcome = compared ? Outcome::kAgrees : Outcome::kUnchecked;
  return r;
}

// Greedy reduction of a case that already fails: some subtree is replaced by one of its operands
// or by a simple leaf, the first replacement that still fails is kept, and the search restarts on
// the new tree. If none fails, the current tree is returned, so g itself must be a failing case.
Gen Shrink(const Gen& g, Checker& checker, Mode mode,
           const std::vector<std::vector<long double>>& points) {
  Gen best = g;
  // Only a wrong value counts. A candidate that raises an error or cannot be checked is rejected,
  // so the reduced case shows the same sort of failure.
  auto fails = [&](const Gen& c) { return checker.Check(Text(c), mode, points).outcome == Outcome::kWrong; };
  // Every place in the tree, as the path of operand indexes leading to it.
  std::function<void(const Gen&, std::vector<size_t>&, std::vector<std::vector<size_t>>&)> places =
      [&](const Gen& n, std::vector<size_t>& path, std::vector<std::vector<size_t>>& out) {
        out.push_back(path);
        for (size_t i = 0; i < n.kids.size(); ++i) {
          path.push_back(i);
          places(n.kids[i], path, out);
          path.pop_back();
        }
      };
  // The budget is tested between sweeps only, so the last sweep may run past 400. Each accepted
  // step removes nodes or turns a leaf into "1", so progress cannot go in circles.
  for (int32_t tries = 0; tries < 400;) {
    std::vector<std::vector<size_t>> all;
    std::vector<size_t> path;
    // The root's empty path comes first and parents precede their operands, so the largest cuts
    // are tried first.
    places(best, path, all);
    bool improved = false;
    for (const auto& at : all) {
      Gen* node = &best;
      for (size_t i : at) node = &node->kids[i];
      // Copied, because best is replaced when a candidate is accepted.
      std::vector<Gen> smaller(node->kids.begin(), node->kids.end());
      if (node->op != Gen::kLeaf) {
        smaller.push_back(Leaf("1"));
        smaller.push_back(Leaf("x"));
      } else if (node->text != "1" && node->text != "x") {
        smaller.push_back(Leaf("1"));
      }
      for (const Gen& s : smaller) {
        Gen candidate = best;
        Gen* c = &candidate;
        for (size_t i : at) c = &c->kids[i];
        *c = s;
        ++tries;
        if (fails(candidate)) {
          best = std::move(candidate);
          improved = true;
          break;
        }
      }
      // The collected paths describe the old tree, so they must be gathered again after a
      // replacement.
      if (improved) break;
    }
    if (!improved) break;
  }
  return best;
}

RunReport Run(Checker& checker, Mode mode, uint32_t seed, int32_t cases, bool shrink) {
  RunReport report;
  for (int32_t k = 0; k < cases; ++k) {
    // Each case has its own generator, so the seed printed with a failure reproduces it alone when
    // passed as seed with cases = 1.
    uint32_t s = seed + static_cast<uint32_t>(k);
    std::mt19937 rng(s);
    Gen g = Generate(rng, 5);
    auto points = Checker::Points(rng, 4);
    CaseResult r = checker.Check(Text(g), mode, points);
    switch (r.outcome) {
      case Outcome::kAgrees: ++report.checked; break;
      case Outcome::kUnchecked: ++report.unchecked; break;
      case Outcome::kError: ++report.errors; break;
      case Outcome::kWrong: {
        // A wrong case was compared too, so checked includes the failures.
        ++report.checked;
        Gen small = shrink ? Shrink(g, checker, mode, points) : g;
        // Checked again because the result and detail to report must belong to the reduced
        // expression, not to the original one.
        CaseResult sr = checker.Check(Text(small), mode, points);
        report.failures.push_back(std::string(ModeName(mode)) + " seed " + std::to_string(s) + ": " +
                                  Text(small) + "  gives  " + sr.result + "  " + sr.detail);
        break;
      }
    }
  }
  return report;
}

Obj** StepEnv::Read(const std::string& text) const {
  return ReadExpr(text, {.encodeNumbers = true, .theory = theory});
}

// An engine error is returned as text, such as "error 5" for code 5, so a caller can compare it
// like a normal result.
std::string StepEnv::Run(Obj** (*f)(Obj**), const std::string& text) const {
  std::string out;
  int16_t code = oCatchError([&] {
    // The object read is handed over to f; only the object f returns is held and released here.
    ObjHolder e(f(Read(text)));
    out = ShowExpr(e.get());
  });
  if (code != 0) {
    oDropError();
    return "error " + std::to_string(code);
  }
  return out;
}

// Returns an empty string on agreement, otherwise the reason. Five points with finite values on
// both sides are required, out of at most 40 drawn.
std::string AgreeAtPoints(Obj** theory, Obj** input, Obj** result, uint32_t seed, long double tolerance) {
  Evaluator eval(theory);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-2.0, 2.0);
  int32_t compared = 0;
  for (int32_t k = 0; k < 40 && compared < 5; ++k) {
    long double point[kNameCount];
    for (long double& v : point) v = d(rng);
    Value a = eval.Eval(input, point), b = eval.Eval(result, point);
    if (!a.ok || !b.ok) return "not evaluable";
    // Points where either side is undefined or infinite are passed over and do not count towards
    // the five.
    if (!std::isfinite(std::abs(a.v)) || !std::isfinite(std::abs(b.v))) continue;
    ++compared;
    long double scale = std::max<long double>({1, a.size, b.size});
    if (std::abs(a.v - b.v) > tolerance * scale) {
      return "differs at x = " + std::to_string(static_cast<double>(point[0])) + ": " +
             std::to_string(static_cast<double>(a.v.real())) + " vs " +
             std::to_string(static_cast<double>(b.v.real()));
    }
  }
  return compared == 5 ? "" : "too few points";
}

int32_t RunOnProgram(const std::function<void(Obj** theory)>& body) {
  // The last argument, 0, keeps a value already set in the environment.
  setenv("FONTCONFIG_FILE", QUANTORA_SOURCE_DIR "/tests/fixtures/fonts.conf", 0);
  InstallProgram();
  // The previous start hook is copied into the new one and runs first, so the program is set up
  // before the theory is built. body is held by reference, so the hook has to run before this
  // function returns.
  oApp().start = [start = oApp().start, &body] {
    start();
    // The theory stands for an open notebook's: while the body runs definitions are found as
    // in a notebook, so that the knowledge layer reads p's assumption as it reads a notebook's.
    oKnowledgeEffects& k = KnowledgeEffects();
    auto autoDefinitions = k.AutoDefinitions;
    k.AutoDefinitions = [] { return true; };
    Obj** main = NewTestMainTheory({{"x"}, {"y"}, {"z"}, {"a"}, {"b"}, {"p"}});
    for (const IntrinRow& row : IntrinTable) {
      // Rows without a short name have nothing to declare and are skipped.
      if (row.shortName == nullptr) continue;
      InsertObj(main, (*main)->count, NewTestDeclaration(row.shortName, 2, row.id));
    }
    InsertObj(main, (*main)->count, NewAssum(ReadExpr("p > 0")));
    // Both globals are set before Compile and before body runs, and are cleared again below.
    MainTheory = TheTheory = main;
    int16_t code = oCatchError([&] {
      Compile(main);
      SetTheory(main);
      body(main);
    });
    // An error is printed and dropped, and the clean-up below still runs. It does not change the
    // return value, which comes from oRunProgram.
    if (code != 0) {
      const char* text = oErrorString(code);
      fprintf(stderr, "error %d: %s\n", code, text ? text : "");
      oDropError();
    }
    AutoSimplifyMode = 0;
    ResetTheory();
    // Cleared before the theory is disposed, so neither global is left pointing at a released
    // object.
    MainTheory = TheTheory = nullptr;
    DisposeObj(main);
    k.AutoDefinitions = autoDefinitions;
  };
  char prog[] = "quantora", headless[] = "--headless", scriptFlag[] = "--script";
  std::string script = QUANTORA_SOURCE_DIR "/tests/app/engine_start.qs";
  // The strings are writable local arrays because argv takes non-const pointers. The count passed
  // below is 4, without the closing null.
  char* argv[] = {prog, headless, scriptFlag, script.data(), nullptr};
  // The object heap is kept from one run to the next: resetting it leaves the spare master
  // pointers pointing into the freed chunks.
  return oRunProgram(4, argv);
}

}  // namespace property
