// Canonical order of factors and terms, and the term sort.
#include "algebra/order.h"

#include <algorithm>
#include <random>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/term_list.h"
#include "algebra_fixture.h"

namespace {

using OrderTest = AlgebraTest;

struct OrderCase {
  const char* a;
  const char* b;
  int32_t order;
};

TEST_F(OrderTest, Factors) {
  const OrderCase cases[] = {
      {"2", "x", 1},
      {"x", "2", 2},
      {"x", "x^2", 1},
      {"x^2", "x", 2},
      {"i", "k", 2},   // against a declared constant the imaginary unit goes after
      {"k", "i", 1},
      {"i", "x", 1},   // a constant before a variable
      {"@%[3]", "@%[2]", 1},
      {"@%[2]", "@%[2]", 3},
      {"3", "2", 1},   // integers decreasing
      {"2.5", "1.5", 2},  // reals increasing
      {"x", "A", 1},   // a scalar before a matrix
      {"x", "a + b", 1},
      {"a + b", "x", 2},
      {"x*y*d*x", "d*x", 1},  // a differential goes after
      {"x^3", "x^2", 1},
  };
  for (const OrderCase& c : cases) {
    ObjHolder a(X(c.a)), b(X(c.b));
    EXPECT_EQ(MultOrder(a.get(), b.get()), c.order) << c.a << " , " << c.b;
  }
}

TEST_F(OrderTest, Terms) {
  const OrderCase cases[] = {
      {"x^2", "x", 1},
      {"x", "x^2", 2},
      {"x^3", "x^2", 1},
      {"x^1.5", "x^2.5", 1},
      {"B", "a", 1},
      {"x", "xy", 1},
      {"A", "x", 1},   // a matrix term first
      {"x*y", "x*z", 1},
  };
  for (const OrderCase& c : cases) {
    ObjHolder a(X(c.a)), b(X(c.b));
    EXPECT_EQ(AddOrder(a.get(), b.get()), c.order) << c.a << " , " << c.b;
  }
}

std::string SortedTerms(AlgebraTest& t, std::initializer_list<const char*> terms, TermOrder order) {
  TermList* list = NewTermList(NewNary('+', 0), '+', '-', '*');
  for (const char* s : terms) AppTermRaw(list, 1, 1, t.X(s));
  TermSort(list, 0, list->count, order);
  std::string out;
  for (int32_t i = 0; i < list->count; ++i) {
    if (i > 0) out += ' ';
    out += ShowExpr(list->entries[i].term);
  }
  DisposeTermList(list);
  return out;
}

TEST_F(OrderTest, SortedSums) {
  EXPECT_EQ(SortedTerms(*this, {"x^2", "x^3", "x", "y^2"}, AddOrder), "x^3 x^2 x y^2");
  EXPECT_EQ(SortedTerms(*this, {"x^2.5", "x^1.5"}, AddOrder), "x^1.5 x^2.5");
  EXPECT_EQ(SortedTerms(*this, {"a", "xy", "B", "x"}, AddOrder), "B a x xy");
  EXPECT_EQ(SortedTerms(*this, {"x", "A"}, AddOrder), "A x");
  EXPECT_EQ(SortedTerms(*this, {"x", "2", "A", "i", "k"}, MultOrder), "2 k i x A");
}

TEST_F(OrderTest, AlikeEntriesStayTogetherAndInOrder) {
  // Many alike entries among others: the sort keeps each run adjacent and in arrival order.
  TermList* list = NewTermList(NewNary('+', 0), '+', '-', '*');
  for (int32_t k = 0; k < 300; ++k) AppTermRaw(list, k, 1, X(k % 3 == 0 ? "y" : "x"));
  TermSort(list, 0, list->count, AddOrder);
  int32_t lastX = -1, lastY = -1, changes = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    bool isX = ShowExpr(list->entries[i].term) == "x";
    int32_t& last = isX ? lastX : lastY;
    EXPECT_GT(list->entries[i].num, last);
    last = list->entries[i].num;
    if (i > 0 && (ShowExpr(list->entries[i - 1].term) == "x") != isX) ++changes;
  }
  EXPECT_EQ(changes, 1);
  DisposeTermList(list);
}

TEST_F(OrderTest, LongSortsWithRepeatedTermsGiveThePlainOrder) {
  // A long list of few distinct terms asks the order of two alike-shaped terms once; the
  // result must be the order the plain comparison gives, entry for entry. The pool mixes
  // shaped terms with ones that are not (calls, matrices of names, subscripts).
  const char* pool[] = {"x", "y", "x^2", "x^3", "y^2", "x*y", "2*x", "x^2.5", "x^(1/2)", "i",
                        "k", "A", "A^2", "-x", "x + y", "x/y", "@%[x]", "sin(x)", "sin(y)",
                        "f(x)", "x_1", "inf", "2", "3.5", "xy", "B", "a*b*x", "(x)"};
  std::mt19937 random(35);
  for (int32_t round = 0; round < 24; ++round) {
    int32_t n = 2 + static_cast<int32_t>(random() % 400);
    // The last rounds draw from the monomials only.
    int32_t kinds = 1 + static_cast<int32_t>(random() % (round < 16 ? std::size(pool) : 7));
    bool sum = round % 2 == 0;
    TermList* plain = NewTermList(NewNary('+', 0), '+', '-', '*');
    TermList* keyed = NewTermList(NewNary('+', 0), '+', '-', '*');
    for (int32_t k = 0; k < n; ++k) {
      const char* t = pool[random() % kinds];
      AppTermRaw(plain, k, 1, X(t));
      AppTermRaw(keyed, k, 1, X(t));
    }
    // Over the first seven terms of the pool (monomials, on which the order is a total one; it is
    // not over the whole pool) the library's stable sort by the same order gives the one stable
    // result to compare with.
    TermOrder order = sum ? AddOrder : MultOrder;
    const bool total = kinds <= 7;
    std::vector<TermEntry> reference(plain->entries, plain->entries + n);
    std::stable_sort(reference.begin(), reference.end(),
                     [order](const TermEntry& a, const TermEntry& b) { return order(b.term, a.term) == kOrderAfter; });
    TermSort(plain, 0, n, order);
    if (sum) TermSortKeyed(keyed, 0, n, AddOrderKey, AddOrderSameKey);
    else TermSortKeyed(keyed, 0, n, MultOrderKey, MultOrderSameKey);
    for (int32_t i = 0; i < n; ++i) {
      if (total) {
        EXPECT_EQ(plain->entries[i].num, reference[i].num) << (sum ? "sum" : "product") << ", place " << i;
      }
      ASSERT_EQ(keyed->entries[i].num, plain->entries[i].num)
          << (sum ? "sum" : "product") << " of " << n << ", place " << i;
    }
    // A sorted list comes back as it is (where the order is a total one).
    std::vector<int32_t> sorted;
    for (int32_t i = 0; i < n; ++i) sorted.push_back(plain->entries[i].num);
    TermSort(plain, 0, n, order);
    if (sum) TermSortKeyed(keyed, 0, n, AddOrderKey, AddOrderSameKey);
    else TermSortKeyed(keyed, 0, n, MultOrderKey, MultOrderSameKey);
    for (int32_t i = 0; i < n && total; ++i) {
      EXPECT_EQ(plain->entries[i].num, sorted[i]) << "sorted again, place " << i;
      EXPECT_EQ(keyed->entries[i].num, sorted[i]) << "sorted again, place " << i;
    }
    DisposeTermList(plain);
    DisposeTermList(keyed);
  }
}

TEST_F(OrderTest, SumsOfMonomialsSortAsThePlainOrderSortsThem) {
  // Monomials are sorted from codes instead of trees: the order must be the plain comparison's,
  // entry for entry, and the shape numbers equal exactly where adjacent terms are equal. The pool
  // has variables of every class, powers, and products with repeated and unordered factors.
  const char* factors[] = {"x", "y", "z", "a", "B", "xy", "i", "k", "A", "f", "d",
                           "x^2", "x^3", "y^2", "y^7", "i^2", "k^2", "A^2", "f^3"};
  std::mt19937 random(87);
  for (int32_t round = 0; round < 24; ++round) {
    // A pool of distinct monomials, then a list drawing from it with repeats.
    std::vector<std::string> pool;
    int32_t distinct = 1 + static_cast<int32_t>(random() % 60);
    for (int32_t k = 0; k < distinct; ++k) {
      std::string t;
      for (size_t m = 1 + random() % 4; m-- > 0;) t += (t.empty() ? "" : "*") + std::string(factors[random() % std::size(factors)]);
      pool.push_back(t);
    }
    int32_t n = 16 + static_cast<int32_t>(random() % 400);
    TermList* plain = NewTermList(NewNary('+', 0), '+', '-', '*');
    TermList* coded = NewTermList(NewNary('+', 0), '+', '-', '*');
    for (int32_t k = 0; k < n; ++k) {
      const std::string& t = pool[random() % pool.size()];
      AppTermRaw(plain, k, 1, X(t));
      AppTermRaw(coded, k, 1, X(t));
    }
    TermSort(plain, 0, n, AddOrder);
    std::vector<int32_t> shapes;
    ASSERT_TRUE(TermSortMonomials(coded, &shapes)) << "round " << round;
    ASSERT_EQ(shapes.size(), static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(coded->entries[i].num, plain->entries[i].num) << "round " << round << ", place " << i;
      if (i > 0) {
        EXPECT_EQ(shapes[i] == shapes[i - 1], Equivalent(coded->entries[i].term, coded->entries[i - 1].term))
            << ShowExpr(coded->entries[i - 1].term) << " / " << ShowExpr(coded->entries[i].term);
      }
    }
    DisposeTermList(plain);
    DisposeTermList(coded);
  }
  // Terms that are no monomials leave the list to the general sort.
  for (const char* other : {"2*x", "x^(1/2)", "x^y", "x + y", "sin(x)", "inf", "x^(-1)"}) {
    TermList* list = NewTermList(NewNary('+', 0), '+', '-', '*');
    for (int32_t k = 0; k < 20; ++k) AppTermRaw(list, k, 1, X(k == 7 ? other : "x*y"));
    std::vector<int32_t> shapes;
    EXPECT_FALSE(TermSortMonomials(list, &shapes)) << other;
    EXPECT_EQ(list->entries[7].num, 7) << other;
    DisposeTermList(list);
  }
}

TEST_F(OrderTest, AnInconsistentOrderStaysInsideTheList) {
  TermList* list = NewTermList(NewNary('+', 0), '+', '-', '*');
  for (int32_t k = 0; k < 50; ++k) AppTermRaw(list, k, 1, X("x"));
  int32_t calls = 0;
  static int32_t* counter;
  counter = &calls;
  TermSort(list, 0, list->count, [](Obj**, Obj**) -> int32_t { return (*counter)++ % 2 ? 1 : 2; });
  int32_t sum = 0;
  for (int32_t i = 0; i < list->count; ++i) sum += list->entries[i].num;
  EXPECT_EQ(sum, 49 * 50 / 2);  // every entry still there once
  DisposeTermList(list);
}

TEST_F(OrderTest, ACancelDuringTheSortKeepsEveryEntry) {
  TermList* list = NewTermList(NewNary('+', 0), '+', '-', '*');
  for (int32_t k = 0; k < 64; ++k) AppTermRaw(list, k, 1, X(k % 2 ? "x" : "y"));
  int32_t breaths = 0;
  oEffects().breath = [&] {
    if (++breaths == 40) oError(kErrCancel);
  };
  EXPECT_EQ(oCatchError([&] { TermSort(list, 0, list->count, AddOrder); }), kErrCancel);
  oEffects().breath = nullptr;
  std::vector<bool> seen(64, false);
  for (int32_t i = 0; i < list->count; ++i) seen[list->entries[i].num] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 64);
  DisposeTermList(list);
}

}  // namespace
