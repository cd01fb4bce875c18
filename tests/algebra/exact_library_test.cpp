// The exact-arithmetic libraries, loaded on first use: a library that cannot serve is named in
// the error, and the next use with a good one loads and computes.
#include "algebra/exact_library.h"

#include <flint/fmpq.h>
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"

namespace {

// 1/2 + 1/3 through the libraries, as text.
std::string SumOfHalfAndThird() {
  fmpq_t a, b, sum;
  fmpq_init(a);
  fmpq_init(b);
  fmpq_init(sum);
  fmpq_set_si(a, 1, 2);
  fmpq_set_si(b, 1, 3);
  fmpq_add(sum, a, b);
  char* text = fmpq_get_str(nullptr, 10, sum);
  std::string out = text;
  flint_free(text);
  fmpq_clear(a);
  fmpq_clear(b);
  fmpq_clear(sum);
  return out;
}

TEST(ExactLibrary, ALibraryThatCannotServeIsNamedAndTheNextUseLoads) {
  const ExactLibraryNames real = ExactLibrarySonames();
  struct Case {
    ExactLibraryNames names;
    std::string sentence;
  } cases[] = {
      {{"libquantora-absent.so.1", real.arb}, "The exact arithmetic library libquantora-absent.so.1 could not be loaded ("},
      {{real.flint, "libquantora-absent.so.2"}, "The exact arithmetic library libquantora-absent.so.2 could not be loaded ("},
      {{"libz.so.1", real.arb}, "The library libz.so.1 lacks the function "},
  };
  for (const Case& c : cases) {
    ForgetExactLibraries();
    ExactLibrarySonames() = c.names;
    std::string sum;
    int16_t code = oCatchError([&] { sum = SumOfHalfAndThird(); });
    EXPECT_EQ(code, kErrNoExactLibrary) << c.sentence;
    const char* aux = oGetErrorAuxString();
    EXPECT_EQ(std::string(aux ? aux : "").rfind(c.sentence, 0), 0u) << (aux ? aux : "(none)");
    oDropError();
    EXPECT_FALSE(ExactLibrariesLoaded());
  }
  ExactLibrarySonames() = real;
  EXPECT_EQ(SumOfHalfAndThird(), "5/6");
  EXPECT_TRUE(ExactLibrariesLoaded());
}

}  // namespace
