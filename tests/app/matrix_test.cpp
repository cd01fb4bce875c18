// Symbolic matrices on the program's own start-up: shape edits, products, norms, determinants,
// inverses and row reduction, checked against plain linear algebra: determinants against the
// calculator's numeric determinant at random values, inverses multiplied back to the identity,
// products regrouped and transposed, row-reduced matrices triangular with the determinant as
// their diagonal product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/definitions.h"
#include "algebra/expand.h"
#include "algebra/knowledge.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "algebra/symbolic_matrix.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "numeric/calculate.h"
#include "platform/graphics.h"

namespace {

class Matrices : public LoopTest {};

struct Env {
  Obj** theory = nullptr;
  Obj** Read(const std::string& text) const {
    return ReadExpr(text, {.encodeNumbers = true, .theory = theory});
  }
  // f on the expression read from text, shown; an error shows as "error N".
  std::string Run(const std::function<Obj**(Obj**)>& f, const std::string& text) const {
    std::string out;
    int16_t code = oCatchError([&] {
      ObjHolder e(f(Read(text)));
      out = e ? ShowExpr(e.get()) : "null";
    });
    if (code != 0) {
      oDropError();
      return "error " + std::to_string(code);
    }
    return out;
  }
};

// Runs body on the program with automatic simplification off and the names the tests use
// declared as variables.
void RunWith(const std::function<void(Env&)>& body) {
  property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    for (const char* name : {"c", "f", "g", "h", "k", "n", "t"})
      InsertObj(theory, (*theory)->count, NewTestDeclaration(name, 2, 0));
    Compile(theory);
    SetTheory(theory);
    ExpandBigThings = 0;
    AutoSimplifyMode = 0;
    int16_t code = oCatchError([&] { body(env); });
    if (code != 0) oDropError();
    EXPECT_EQ(code, 0) << "raised out of the test";
  });
}

int32_t Rows(Obj** m) { return MatrixDimsWord(m) >> 16; }
int32_t Cols(Obj** m) { return MatrixDimsWord(m) & 0xFFFF; }

// Every element knows its place: a reshaped matrix that left a stale parent or index would
// break the selection and the editor.
bool ElementsAdopted(Obj** m) {
  for (int32_t i = 0; i < (*m)->count; ++i) {
    Obj** e = SubObj(m, i);
    if (e == nullptr || (*e)->parent != m || (*e)->index != i) return false;
  }
  return (*m)->count == Rows(m) * Cols(m);
}

// ---- plain arithmetic -------------------------------------------------------------------------

using Point = std::vector<long double>;

Point RandomPoint(std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-2.0, 2.0);
  Point p(property::kNameCount);
  for (long double& v : p) v = d(rng);
  return p;
}

// The value of e at the point (e no matrix); NaN when it has none.
long double ValueAt(Obj** theory, Obj** e, const Point& p) {
  property::Evaluator eval(theory);
  property::Value v = eval.Eval(e, p.data());
  if (!v.ok || std::abs(v.v.imag()) > 1e-9L) return NAN;
  return v.v.real();
}

// The matrix's elements at the point, row-major.
std::vector<long double> ValuesAt(Obj** theory, Obj** m, const Point& p) {
  std::vector<long double> out;
  for (int32_t i = 0; i < (*m)->count; ++i) out.push_back(ValueAt(theory, SubObj(m, i), p));
  return out;
}

bool Close(long double a, long double b) {
  return std::abs(a - b) <= 1e-9L * std::max<long double>({1.0L, std::abs(a), std::abs(b)});
}

// The calculator's determinant of the numbers.
double NumericDeterminant(const Env& env, const std::vector<long double>& values, int32_t n) {
  std::string text = "@|[[";
  for (int32_t i = 0; i < n * n; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(values[static_cast<size_t>(i)]));
    text += buf;
    text += (i + 1) % n == 0 ? (i + 1 == n * n ? "" : "; ") : ", ";
  }
  text += "]]";
  ObjHolder e(env.Read(text));
  return CalcToReal(e.get());
}

Obj** Transposed(Obj** m) {
  const int32_t r = Rows(m), c = Cols(m);
  ObjHolder t(NewMatrix(c, r));
  for (int32_t i = 0; i < r; ++i)
    for (int32_t j = 0; j < c; ++j) SetObj(t.get(), j * r + i, DupObj(SubObj(m, i * c + j)));
  return t.release();
}

// a and b are matrices of one shape with equal elements: the same text when exact, else at
// three random points.
std::string SameMatrix(const Env& env, Obj** a, Obj** b, bool exact, uint32_t seed) {
  if ((*a)->type != 'm' || (*b)->type != 'm' || MatrixDimsWord(a) != MatrixDimsWord(b))
    return ShowExpr(a) + " vs " + ShowExpr(b);
  if (exact) return ShowExpr(a) == ShowExpr(b) ? "" : ShowExpr(a) + " vs " + ShowExpr(b);
  std::mt19937 rng(seed);
  for (int32_t k = 0; k < 3; ++k) {
    Point p = RandomPoint(rng);
    std::vector<long double> va = ValuesAt(env.theory, a, p), vb = ValuesAt(env.theory, b, p);
    for (size_t i = 0; i < va.size(); ++i)
      if (!Close(va[i], vb[i])) return "element " + std::to_string(i) + ": " + ShowExpr(a) + " vs " + ShowExpr(b);
  }
  return "";
}

}  // namespace

// Inserting and deleting rows and columns at the first, a middle and the last index keeps every
// other element in place, with the dimensions word right.
TEST_F(Matrices, ShapeEdits) {
  RunWith([](Env& env) {
    struct Row {
      void (*op)(Obj**, int32_t);
      int32_t index;
      const char* out;
    };
    const Row rows[] = {
        {InsertCol, 0, "@m[_, a, b, c, _, d, g, f | 2, 4]"}, {InsertCol, 1, "@m[a, _, b, c, d, _, g, f | 2, 4]"},
        {InsertCol, 3, "@m[a, b, c, _, d, g, f, _ | 2, 4]"}, {DeleteCol, 0, "[b, c; g, f]"},
        {DeleteCol, 1, "[a, c; d, f]"},             {DeleteCol, 2, "[a, b; d, g]"},
        {InsertRow, 0, "@m[_, _, _, a, b, c, d, g, f | 3, 3]"}, {InsertRow, 1, "@m[a, b, c, _, _, _, d, g, f | 3, 3]"},
        {InsertRow, 2, "@m[a, b, c, d, g, f, _, _, _ | 3, 3]"}, {DeleteRow, 0, "[d, g, f]"},
        {DeleteRow, 1, "[a, b, c]"},                 {DeleteRow, 2, "[a, b, c; d, g, f]"},
    };
    for (const Row& r : rows) {
      ObjHolder m(env.Read("[a, b, c; d, g, f]"));
      r.op(m.get(), r.index);
      EXPECT_EQ(ShowExpr(m.get()), r.out) << r.index;
      for (int32_t i = 0; i < (*m)->count; ++i) {
        Obj** e = SubObj(m.get(), i);
        EXPECT_TRUE(e == nullptr || ((*e)->parent == m.get() && (*e)->index == i)) << r.out;
      }
    }
    ObjHolder m(env.Read("[a, b, c; d, g, f]"));
    NewCol(m.get());
    EXPECT_EQ(ShowExpr(m.get()), "[a, b, c, ?; d, g, f, ?]");
    NewRow(m.get());
    EXPECT_EQ(ShowExpr(m.get()), "[a, b, c, ?; d, g, f, ?; ?, ?, ?, ?]");
    EXPECT_TRUE(ElementsAdopted(m.get()));
    // A matrix of one row keeps it.
    ObjHolder row(env.Read("[a, b]"));
    DeleteRow(row.get(), 0);
    EXPECT_EQ(ShowExpr(row.get()), "[a, b]");
  });
}

// Pasting tiles the pasted matrix over the block, or inserts its rows or columns at a caret
// between them; copying a block out clamps it and gives null for an empty one.
TEST_F(Matrices, PasteAndCopyBlocks) {
  RunWith([](Env& env) {
    struct Row {
      const char* into;
      oZone block;  // left, top, right, bottom
      const char* pasted;
      const char* out;
    };
    const Row rows[] = {
        {"[a, b, c, d; e, f, g, h]", {0, 0, 4, 2, 0, 0}, "[1, 2]", "[1, 2, 1, 2; 1, 2, 1, 2]"},
        {"[a, b, c, d; e, f, g, h]", {1, 1, 3, 2, 0, 0}, "x", "[a, b, c, d; e, x, x, h]"},
        {"[a, b; c, d]", {0, 1, 2, 1, 0, 0}, "[1, 2; 3, 4]", "[a, b; 1, 2; 3, 4; c, d]"},
        {"[a, b; c, d]", {1, 0, 1, 2, 0, 0}, "[1, 2; 3, 4]", "[a, 1, 2, b; c, 3, 4, d]"},
        {"[a, b; c, d]", {0, 2, 2, 2, 0, 0}, "[1, 2]", "[a, b; c, d; 1, 2]"},
        // A caret between rows over part of the columns: the rest of the new row is blank.
        {"[a, b; c, d]", {0, 1, 1, 1, 0, 0}, "x", "[a, b; x, ?; c, d]"},
        // A block reaching past the matrix is clamped to it.
        {"[a, b; c, d]", {1, 1, 9, 9, 0, 0}, "x", "[a, b; c, x]"},
    };
    for (const Row& r : rows) {
      ObjHolder m(env.Read(r.into));
      InsertMatrix(m.get(), r.block, env.Read(r.pasted));
      EXPECT_EQ(ShowExpr(m.get()), r.out) << r.pasted;
      EXPECT_TRUE(ElementsAdopted(m.get())) << r.out;
    }
    ObjHolder m(env.Read("[a, b, c; d, g, f]"));
    auto copy = [&](oZone z) {
      ObjHolder out(ExtrMatrix(m.get(), z));
      return out ? ShowExpr(out.get()) : std::string("null");
    };
    EXPECT_EQ(copy({1, 0, 3, 2, 0, 0}), "[b, c; g, f]");
    EXPECT_EQ(copy({1, 1, 9, 9, 0, 0}), "[g, f]");
    EXPECT_EQ(copy({1, 0, 1, 2, 0, 0}), "null");
    EXPECT_EQ(copy({0, 5, 3, 7, 0, 0}), "null");
    EXPECT_EQ(ShowExpr(m.get()), "[a, b, c; d, g, f]");
  });
}

// Products, scalar multiples and norms as the engine builds them (unsimplified).
TEST_F(Matrices, ProductsAndNorms) {
  RunWith([](Env& env) {
    struct Row {
      const char* left;
      const char* right;
      const char* out;
    };
    const Row rows[] = {
        {"[a, b, c; d, g, f]", "[x; y; z]", "[a*x + b*y + c*z; d*x + g*y + f*z]"},
        {"[a, b, c]", "[x; y; z]", "a*x + b*y + c*z"},
        {"[a, b; c, d]", "[1, 2, 3; 4, 5, 6; 7, 8, 9]", "[a, b; c, d]*[1, 2, 3; 4, 5, 6; 7, 8, 9]"},
        {"[a; b]", "[c, d]", "[a*c, a*d; b*c, b*d]"},
        {"x", "[a, b]", "[x*a, x*b]"},
        {"[a, b]", "x + 1", "[a*(x + 1), b*(x + 1)]"},
        {"[a]", "[b]", "a*b"},
        // An undeclared name is an operator: the product stays as it is.
        {"q", "[a, b]", "q*[a, b]"},
        {"[a, b]", "q", "[a, b]*q"},
        // A summation is applied to every element.
        {"@s[k, 1, n]", "[a, b]", "[@s[k, 1, n]*a, @s[k, 1, n]*b]"},
    };
    for (const Row& r : rows) {
      std::string out = env.Run([&](Obj** a) { return ExpMatrix(a, env.Read(r.right)); }, r.left);
      EXPECT_EQ(out, r.out) << r.left << " * " << r.right;
    }
    ObjHolder norm(VectorNorm(env.Read("[3, 4]")));
    ObjHolder expected(nSqrt(env.Read("3^2 + 4^2")));
    EXPECT_EQ(ShowExpr(norm.get()), ShowExpr(expected.get()));
    AutoSimplifyMode = 1;
    EXPECT_EQ(env.Run([](Obj** v) { return DoAutoSimplify(VectorNorm(v)); }, "[3; 4]"), "5");
  });
}

// Determinants and inverses with automatic simplification off: the closed form up to 2 x 2,
// first-column cofactors, elimination with Alt, and 13235 where there is none.
TEST_F(Matrices, DeterminantsAndInverses) {
  RunWith([](Env& env) {
    auto cofactors = [](Obj** m) { return Determinant(m, false); };
    auto elimination = [](Obj** m) { return Determinant(m, true); };
    auto inverse = [](Obj** m) {
      ObjHolder held(m);
      return InvertMatrix(m, false);
    };
    EXPECT_EQ(env.Run(cofactors, "[a, b; c, d]"), "a*d - c*b");
    EXPECT_EQ(env.Run(elimination, "[a, b; c, d]"), "a*d - c*b");
    EXPECT_EQ(env.Run(cofactors, "[x]"), "x");
    EXPECT_EQ(env.Run(cofactors, "[a, b, c; d, t, f; g, h, k]"),
              "a*(t*k - h*f) - d*(b*k - h*c) + g*(b*f - t*c)");
    // One row exchange brings the 1 up: the negated product of the pivots.
    const char* exchange = "[0, 1, 2; 0, 3, 4; 1, 5, 6]";
    ObjHolder negated(Determinant(env.Read(exchange), true));
    ASSERT_EQ((*negated)->type, '-');
    EXPECT_EQ((*SubObj(negated.get(), 0))->type, '*');
    EXPECT_EQ((*SubObj(negated.get(), 0))->count, 3);
    EXPECT_EQ(env.Run([&](Obj** m) { return Simplify(Determinant(m, true)); }, exchange), "-2");
    EXPECT_EQ(env.Run([&](Obj** m) { return Simplify(Determinant(m, false)); }, exchange), "-2");
    // No non-zero entry at or below the diagonal in the second column.
    EXPECT_EQ(env.Run(elimination, "[1, 2, 3; 0, 0, 5; 0, 0, 7]"), "0");
    EXPECT_EQ(env.Run(elimination, "[x, 2, 3; 2*x, 4, 5; 0, 0, 7]"), "0");
    EXPECT_EQ(env.Run(inverse, "[a, b; c, d]"), "1/(a*d - c*b)*[d, -b; -c, a]");
    for (const char* text : {"[a, b, c; d, g, f]", "[a, b]", "x"}) {
      EXPECT_EQ(env.Run(cofactors, text), "error 13235") << text;
      EXPECT_EQ(env.Run(inverse, text), "error 13235") << text;
    }
    EXPECT_EQ(env.Run(inverse, "[1, 2; 2, 4]"), "error 13235");
    EXPECT_EQ(env.Run(inverse, "[x, 2*x; 1, 2]"), "error 13235");
    // A symbolic determinant that does not simplify to zero goes on.
    EXPECT_EQ(env.Run(inverse, "[x, 1; 1, x]"), "1/(x*x - 1*1)*[x, -1; -1, x]");
  });
}

// Row reduction: the entries below each pivot eliminated, rows not normalised, a column
// without a pivot skipped.
TEST_F(Matrices, RowReduction) {
  RunWith([](Env& env) {
    const char* rows[][2] = {
        {"[1, 2; 4, 5]", "[1, 2; 0, -3]"},
        {"[2, 4; 1, 3]", "[2, 4; 0, 1]"},
        {"[0, 1; 3, 4]", "[3, 4; 0, 1]"},
        {"[0, 1, 2; 0, 3, 4; 0, 5, 7]", "[0, 1, 2; 0, 3, 4; 0, 0, 1/3]"},
        {"[1, 2, 3; 2, 4, 6]", "[1, 2, 3; 0, 0, 0]"},
        {"[1; 2; 3]", "[1; 0; 0]"},
    };
    for (const auto& r : rows) {
      std::string out = env.Run(
          [](Obj** m) {
            ObjHolder held(m);
            return MatrixRowReduce(m);
          },
          r[0]);
      EXPECT_EQ(out, r[1]) << r[0];
    }
  });
}

// Against plain linear algebra over integer, rational and symbolic matrices of sizes 1 to 5.
TEST_F(Matrices, AgreeWithLinearAlgebra) {
  RunWith([](Env& env) {
    struct Case {
      const char* m;
      bool exact;  // numbers only
    };
    const Case cases[] = {
        {"[7]", true},
        {"[2, -1; 4, 5]", true},
        {"[1, 2, 3; 0, 4, 5; 1, 0, 6]", true},
        {"[2, 0, 1, 3; 1, 1, 0, 2; 0, 3, 1, 1; 4, 0, 2, 1]", true},
        {"[1, 2, 0, 1, 3; 0, 1, 4, 2, 1; 2, 0, 1, 1, 0; 1, 3, 0, 2, 2; 0, 1, 1, 0, 5]", true},
        {"[1/2, 2/3; -3/4, 5]", true},
        {"[1/2, 1, 0; 2/3, -1, 1/4; 0, 3, 1/5]", true},
        {"[x]", false},
        {"[x, y; a, b]", false},
        {"[x, 1, a; y, b, 2; z, 3, x]", false},
        {"[x, 1, 0, a; 2, y, 1, 0; 0, b, z, 1; 1, 0, 2, x]", false},
        {"[x, 1, 0, 0, 2; 0, y, 1, 0, 0; 1, 0, z, 1, 0; 0, 2, 0, a, 1; 1, 0, 0, 1, b]", false},
    };
    std::mt19937 rng(40);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.m);
      ObjHolder m(env.Read(c.m));
      const int32_t n = Rows(m.get());
      ObjHolder byCofactors(Determinant(DupObj(m.get()), false));
      ObjHolder byElimination(Determinant(DupObj(m.get()), true));
      ObjHolder reduced(MatrixRowReduce(m.get()));
      ObjHolder diagonal(NewNary('*', n));
      for (int32_t i = 0; i < n; ++i) SetObj(diagonal.get(), i, DupObj(SubObj(reduced.get(), i * n + i)));
      int32_t sign = 0;
      for (int32_t k = 0; k < 3; ++k) {
        Point p = RandomPoint(rng);
        // The calculator takes a 1 x 1 matrix for its element, and |x| for its absolute value.
        std::vector<long double> values = ValuesAt(env.theory, m.get(), p);
        double numeric = n == 1 ? static_cast<double>(values[0]) : NumericDeterminant(env, values, n);
        long double dc = ValueAt(env.theory, byCofactors.get(), p);
        long double de = ValueAt(env.theory, byElimination.get(), p);
        long double dd = ValueAt(env.theory, diagonal.get(), p);
        EXPECT_TRUE(Close(dc, numeric)) << c.m << ": " << static_cast<double>(dc) << " vs " << numeric;
        EXPECT_TRUE(Close(de, numeric)) << c.m << ": " << static_cast<double>(de) << " vs " << numeric;
        // The diagonal product is the determinant, negated for an odd number of exchanges.
        int32_t s = Close(dd, numeric) ? 1 : Close(dd, -numeric) ? -1 : 0;
        EXPECT_NE(s, 0) << c.m << ": " << static_cast<double>(dd) << " vs " << numeric;
        if (sign == 0) sign = s;
        EXPECT_EQ(s, sign) << c.m;
      }
      // Triangular: every entry below the diagonal is zero.
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < i; ++j) {
          ObjHolder e(Simplify(Expand(DupObj(SubObj(reduced.get(), i * n + j)))));
          EXPECT_TRUE(IsZero(e.get())) << c.m << " -> " << ShowExpr(reduced.get());
        }
      // M times its inverse is the identity: expanded, exactly, for numbers; for symbols M times
      // the adjugate scaled by the reciprocal of the determinant, at random points.
      ObjHolder inverse(InvertMatrix(m.get(), false));
      ASSERT_EQ((*inverse)->type, '*') << c.m;
      ObjHolder product;
      if (c.exact) {
        AutoSimplifyMode = 1;
        product.reset(Expand(nTimes(DupObj(m.get()), inverse.release())));
        AutoSimplifyMode = 0;
      } else {
        Obj** reciprocal = TakeObj(inverse.get(), 0);
        Obj** adjugate = TakeObj(inverse.get(), 1);
        product.reset(ExpMatrix(DupObj(m.get()), MultiplyScalar(adjugate, reciprocal, true)));
      }
      std::string identity = "[";
      for (int32_t i = 0; i < n * n; ++i) {
        identity += i / n == i % n ? "1" : "0";
        identity += i + 1 == n * n ? "]" : (i + 1) % n == 0 ? "; " : ", ";
      }
      ObjHolder id(env.Read(identity));
      if ((*product)->type != 'm') {
        ObjHolder one(NewMatrix(1, 1));
        SetObj(one.get(), 0, product.release());
        product.reset(one.release());
      }
      EXPECT_EQ(SameMatrix(env, product.get(), id.get(), c.exact, 7), "") << c.m;
    }
  });
}

// (A*B)*C = A*(B*C) and the transpose of A*B is the product of the transposes in reverse
// order, after Expand; mismatched shapes stay unevaluated.
TEST_F(Matrices, ProductsRegroupAndTranspose) {
  RunWith([](Env& env) {
    struct Case {
      const char* a;
      const char* b;
      const char* c;
      bool exact;
    };
    const Case cases[] = {
        {"[1, 2, 3; 4, 5, 6]", "[1, 0; 2, -1; 1/2, 3]", "[2, 1, 0, 1; 1, 1, 1, 3]", true},
        {"[x, y; a, 1]", "[b, 2; z, x]", "[1, x; y, 2]", false},
        {"[x, 1, a]", "[y; 2; b]", "[z, x, 1]", false},
    };
    AutoSimplifyMode = 1;
    for (const Case& k : cases) {
      auto read = [&](const char* t) { return env.Read(t); };
      ObjHolder left(Expand(ExpMatrix(Expand(ExpMatrix(read(k.a), read(k.b))), read(k.c))));
      ObjHolder right(Expand(ExpMatrix(read(k.a), Expand(ExpMatrix(read(k.b), read(k.c))))));
      if ((*left)->type != 'm') {
        ObjHolder one(NewMatrix(1, 1)), two(NewMatrix(1, 1));
        SetObj(one.get(), 0, left.release());
        SetObj(two.get(), 0, right.release());
        left.reset(one.release());
        right.reset(two.release());
      }
      EXPECT_EQ(SameMatrix(env, left.get(), right.get(), k.exact, 11), "") << k.a;
      ObjHolder ab(Expand(ExpMatrix(read(k.a), read(k.b))));
      if ((*ab)->type != 'm') continue;
      ObjHolder abT(Transposed(ab.get()));
      ObjHolder a(read(k.a)), b(read(k.b));
      ObjHolder bTaT(Expand(ExpMatrix(Transposed(b.get()), Transposed(a.get()))));
      EXPECT_EQ(SameMatrix(env, abT.get(), bTaT.get(), k.exact, 13), "") << k.a;
    }
    // Mismatched shapes: a product and a sum stay; dot and cross products raise.
    EXPECT_EQ(env.Run(Expand, "[1, 2]*[3, 4]"), "[1, 2]*[3, 4]");
    EXPECT_EQ(env.Run(Expand, "[1, 2] + [3, 4, 5]"), "[3, 4, 5] + [1, 2]");
    EXPECT_EQ(env.Run(Expand, "@d[[1, 2], [3, 4, 5]]"), "error 13219");
    EXPECT_EQ(env.Run(Expand, "@c[[1, 2, 3, 4], [4, 5, 6, 7]]"), "error 13220");
  });
}

// Expand reaches the operations through its hooks: |M| the determinant (by elimination with
// Alt), |v| the norm, M^-1 the inverse, products of matrices.
TEST_F(Matrices, ExpandReachesTheOperations) {
  RunWith([](Env& env) {
    AutoSimplifyMode = 1;
    EXPECT_EQ(env.Run(Expand, "@|[[a, b; c, d]]"), "a*d - b*c");
    EXPECT_EQ(env.Run(Expand, "@|[[3, 4]]"), "5");
    // A 1 x 1 matrix is square: its determinant keeps the element's sign, by Expand and by the
    // calculator alike (a vector of more elements has its norm).
    for (auto step : {Expand, Calculate}) {
      EXPECT_EQ(env.Run(step, "@|[[-3]]"), "-3");
      EXPECT_EQ(env.Run(step, "@|[[-3; 4]]"), "5");
    }
    EXPECT_EQ(env.Run(Expand, "@|[[0, 1, 2; 0, 3, 4; 1, 5, 6]]"), "-2");
    mOptionModifier = 1;
    EXPECT_EQ(env.Run(Expand, "@|[[0, 1, 2; 0, 3, 4; 1, 5, 6]]"), "-2");
    mOptionModifier = 0;
    EXPECT_EQ(env.Run(Expand, "[1, 2; 3, 4]^(-1)"), "-1/2*[4, -2; -3, 1]");
    EXPECT_EQ(env.Run(Expand, "[1, 2; 2, 4]^(-1)"), "error 13235");
    EXPECT_EQ(env.Run(Expand, "[1, 2, 3; 4, 5, 6]*[1; 0; 2]"), "[7; 16]");
    EXPECT_EQ(env.Run(Expand, "[1, 2, 3]*[1; 0; 2]"), "7");
  });
}

// A cancel (13091) at any breath leaves the input as it was and frees everything made so far.
TEST_F(Matrices, ACancelLeavesTheInputWholeAndLeaksNothing) {
  RunWith([](Env& env) {
    ObjHolder m(env.Read("[x, 1, a; y, b, 2; z, 3, x]"));
    const std::string before = ShowExpr(m.get());
    struct Op {
      const char* name;
      std::function<Obj**(Obj**)> run;  // m stays the caller's
    };
    const Op ops[] = {
        {"cofactors", [](Obj** x) { return Determinant(DupObj(x), false); }},
        {"elimination", [](Obj** x) { return Determinant(DupObj(x), true); }},
        {"inverse", [](Obj** x) { return InvertMatrix(x, false); }},
        {"row reduction", MatrixRowReduce},
        {"product", [](Obj** x) {
           ObjHolder left(DupObj(x));
           Obj** right = DupObj(x);
           return ExpMatrix(left.release(), right);
         }},
        {"paste", [](Obj** x) {
           ObjHolder target(DupObj(x));
           InsertMatrix(target.get(), oZone{0, 1, 3, 1, 0, 0}, DupObj(x));
           return target.release();
         }},
    };
    auto saved = oEffects().breath;
    for (const Op& op : ops) {
      bool finished = false;
      for (int32_t k = 1; !finished && k < 100000; k = k * 3 / 2 + 1) {
        int32_t breaths = 0;
        oEffects().breath = [&] {
          if (++breaths == k) oError(13091);
        };
        const int32_t live = ObjLiveHandleCount();
        int16_t code = oCatchError([&] { DisposeObj(op.run(m.get())); });
        if (code == 0) {
          finished = true;
        } else {
          oDropError();
          EXPECT_EQ(code, 13091) << op.name;
        }
        EXPECT_EQ(ObjLiveHandleCount(), live) << op.name << " cancelled at breath " << k;
        EXPECT_EQ(ShowExpr(m.get()), before) << op.name;
      }
      EXPECT_TRUE(finished) << op.name;
    }
    oEffects().breath = saved;
  });
}
