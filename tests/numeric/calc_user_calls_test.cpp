// Calls of user-defined functions, tables used as functions and insertion into lists.
#include <random>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "expr/error_obj.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"
#include "stack_text.h"

namespace {

using UserCalls = CalcTest;

TEST_F(UserCalls, ArgumentsBindToTheParameters) {
  DefineFunction("f", "f(`p) = `p^2");
  DefineFunction("g", "g([`p, `q]) = `p - `q");
  EXPECT_EQ(Value("f(3)"), "long 9");
  EXPECT_EQ(Value("g([5, 2])"), "long 3");
  // The arguments are calculated with the caller's bindings, and a call puts them back.
  DefineFunction("h", "h([`p, `q]) = g([`q, `p]) + `p*10");
  // With `p = 5 and `q = 2 the inner call is g([2, 5]) = -3, and `p*10 must still see 5
  // afterwards: -3 + 50 = 47. If the inner bindings stayed behind, `p would be 2 and the sum 17.
  EXPECT_EQ(Value("h([5, 2])"), "long 47");
  EXPECT_EQ(Value("f(f(2)) + f(g([1, 4]))"), "long 25");
  EXPECT_EQ(contings_.back(), "`p^2");
  std::string shown;
  EXPECT_EQ(ValueError("f([1, 2])", &shown), kErrArgumentCount);
  EXPECT_EQ(shown, "f([1, 2])");
  EXPECT_EQ(ValueError("g(5)", &shown), kErrArgumentCount);
  EXPECT_EQ(ValueError("g([1, 2, 3])", &shown), kErrArgumentCount);
  EXPECT_EQ(shown, "g([1, 2, 3])");
  // The refused calls must not leave a slot bound either, since a later wildcard would read a
  // stack entry that is gone.
  for (uint8_t* slot : CurrentArgs) EXPECT_EQ(slot, nullptr);
}

TEST_F(UserCalls, RecursionAndItsGuard) {
  // Only the value of the row that applies may be calculated: at `n = 0 the second row would call
  // f(-1), then f(-2), and never end.
  DefineFunction("f", "f(`n) = @{[[1, `n < 1; `n*f(`n - 1), `n >= 1]]");
  EXPECT_EQ(Value("f(10)"), "long 3628800");
  DefineFunction("h", "h(`p) = h(`p + 1)");
  std::string shown;
  EXPECT_EQ(ValueError("h(1)", &shown), kErrRecursionTooDeep);
  EXPECT_EQ(Value("2 + 2"), "long 4");
}

TEST_F(UserCalls, Errors) {
  std::string letters, args;
  for (char c = 'a'; c < 'a' + 17; ++c) {
    letters += std::string(letters.empty() ? "" : ", ") + "`" + c;
    args += std::string(args.empty() ? "" : ", ") + "1";
  }
  DefineFunction("g", "g([" + letters + "]) = `a");
  std::string shown;
  EXPECT_EQ(ValueError("g([" + args + "])", &shown), kErrTooManyArguments);
  // The error shows the left side of the definition, with its wildcards, and not the call with its
  // seventeen ones.
  EXPECT_EQ(shown.substr(0, 6), "g([`a,");
  DefineFunction("f", "f(x) = x^2");
  EXPECT_EQ(ValueError("f(3)", &shown), kErrNotAWildcard);
  EXPECT_EQ(shown, "f(x)");
  Define("h", "3");  // a definition that is no equation of a call
  EXPECT_EQ(ValueError("h(3)", &shown), kErrNoDefinition);
  EXPECT_EQ(ValueError("undeclared(2)", &shown), kErrNotAFunction);
  EXPECT_EQ(ValueError("T(2)", &shown), kErrNoDefinition);
  EXPECT_EQ(shown, "T(2)");
  EXPECT_EQ(Calc("T(1 + 1)"), "T(2)");
}

TEST_F(UserCalls, TablesAsFunctions) {
  Define("T", "@N[]");
  // The hook gets the argument as an expression, calculates it onto the stack and replaces it with
  // one result: 4 gives 40.5, and the sum is 41.5.
  CalcHooks().CalcTabulation = [](Obj** argument, Obj**) {
    CalcObj(argument);
    PushReal(PopReal() * 10 + 0.5);
  };
  EXPECT_EQ(Value("T(4) + 1"), "real 41.5");
  ASSERT_FALSE(contings_.empty());
  EXPECT_EQ(contings_.back(), "@N[]");
}

TEST_F(UserCalls, ListInsertion) {
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"insert([[1, 2, 3], 1, 9])", "long 1x4 [[1, 9, 2, 3]]"},
      {"insert([[1, 2, 3], 3, 9])", "long 1x4 [[1, 2, 3, 9]]"},
      {"insert([[1, 2, 3], 0, 9.5])", "real 1x4 [[9.5, 1, 2, 3]]"},
      {"insert([5, 0, 9])", "long 1x2 [[9, 5]]"},
      {"insert([5, 1, 9])", "long 1x2 [[5, 9]]"},
      {"insert([?, 0, 9])", "long 9"},
      {"1 + insert([?, 0, 9])", "long 10"},
  };
  // The position counts the elements that stay in front of the new one, so 0 puts it first and the
  // length puts it last. A number acts as a list of one element and ? as an empty list, where the
  // result is the plain 9 and not a 1x1 matrix.
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.value) << c.in;
  std::string shown;
  // A list of three takes positions 0 to 3 and the number 5 takes 0 or 1; a 2x2 matrix is no list.
  for (const char* refused : {"insert([[1, 2, 3], -1, 9])", "insert([[1, 2, 3], 4, 9])",
                              "insert([[1, 2; 3, 4], 0, 9])", "insert([5, 2, 9])"}) {
    EXPECT_EQ(ValueError(refused, &shown), kErrListInsertion) << refused;
    EXPECT_EQ(shown, refused);
  }
  EXPECT_EQ(ValueError("insert([[1, 2], 0])"), kErrNoDefinition);
  EXPECT_EQ(ValueError("insert([[1, 2, 3], 0, [1, 2]])"), kErrNotScalar);
  // The text holds 4096 ones, so the result would need 4097 elements.
  std::string big = "[1";
  for (int32_t i = 1; i < 4096; ++i) big += ", 1";
  big += "]";
  EXPECT_EQ(ValueError("insert([" + big + ", 0, 9])"), kErrDimensions);
  // Against the same insertion into a vector.
  std::mt19937 rng(9);
  for (int32_t trial = 0; trial < 10; ++trial) {
    std::vector<int32_t> list(1 + rng() % 6);
    std::string text;
    for (int32_t& v : list) {
      v = static_cast<int32_t>(rng() % 100);
      text += (text.empty() ? "" : ", ") + std::to_string(v);
    }
    int32_t at = static_cast<int32_t>(rng() % (list.size() + 1));
    // text was built before this line, so it still holds the list without the 77. at can equal the
    // old length, which appends.
    list.insert(list.begin() + at, 77);
    std::string expected = "long 1x" + std::to_string(list.size()) + " [[";
    for (size_t i = 0; i < list.size(); ++i) expected += (i ? ", " : "") + std::to_string(list[i]);
    expected += "]]";
    EXPECT_EQ(Value("insert([[" + text + "], " + std::to_string(at) + ", 77])"), expected);
  }
}

}  // namespace
