// What the writer writes, the reader reads: random notebooks made of statements at and past the
// writer's limits (integers of any number of digits, long decimals, sums of tens of thousands of
// terms, nesting about the deepest a statement may hold, a name declared again, window figures
// beyond the scroll range) are read, written, read into a fresh notebook and written again.
// Nothing may be refused, the second writing must equal the first, and every integer must come
// back with every digit. QUANTORA_ROUND_TRIP_RUNS sets how many notebooks (12 by default).
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "expr/kept_text.h"
#include "file_fixture.h"

namespace {

std::string Repeat(const std::string& s, int32_t n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out += s;
  return out;
}

class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}

  int32_t Between(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

  std::string Digits(int32_t n) {
    std::string d(1, static_cast<char>('1' + Between(0, 8)));
    while (static_cast<int32_t>(d.size()) < n) d += static_cast<char>('0' + Between(0, 9));
    return d;
  }

  // An integer of a length about the ends of what a double and the engine hold.
  std::string Integer() {
    static const int32_t lengths[] = {1, 9, 10, 15, 16, 17, 18, 30, 31, 32, 33, 40, 64};
    std::string n = Digits(lengths[Between(0, 12)]);
    integers.push_back(n);
    return n;
  }

  // The expression of one statement.
  std::string Expression() {
    switch (Between(0, 5)) {
      case 0:
        return "a=" + Integer();
      case 1:
        return "b=" + Integer() + "*c+" + Integer();
      case 2:
        return "d=" + Digits(Between(1, 20)) + "." + Digits(Between(1, 20));
      case 3: {
        // A sum of many terms: past the 32,000 children a record of strings may hold.
        const int32_t terms = Between(2, 40000);
        return "e=" + Repeat("x+", terms - 1) + "x";
      }
      case 4: {
        // x^(x^(...)) of n levels is 2n nodes deep: about the deepest a statement may hold.
        const int32_t levels = kMaxTreeDepth / 2 + Between(-4, 4);
        return "f=" + Repeat("x^(", levels) + "x" + std::string(static_cast<size_t>(levels), ')');
      }
      default:
        return "g=(" + Integer() + "+y)^" + Integer();
    }
  }

  std::string Notebook() {
    integers.clear();
    std::string text;
    if (Between(0, 1) == 1) {
      // Window figures as a notebook taller and wider than the scroll range writes them.
      text += "~v300 200\n~w" + std::to_string(Between(-3000, 6000)) + " " + std::to_string(Between(-3000, 6000)) +
              " " + std::to_string(Between(100, 900)) + " " + std::to_string(Between(100, 900)) + " " +
              Digits(Between(1, 12)) + " " + Digits(Between(1, 12)) + " " + Digits(Between(1, 12)) + " " +
              Digits(Between(1, 12)) + " ";
    }
    const int32_t statements = Between(1, 6);
    for (int32_t i = 0; i < statements; ++i) {
      if (Between(0, 5) == 0) text += "~V?v0 (x)~p0\n0 ";
      text += "~A(" + Expression() + ")~p0\n0 ";
    }
    return text;
  }

  std::vector<std::string> integers;

 private:
  std::mt19937 rng_;
};

// The written text without its line continuations: a long expression is broken over lines.
std::string Joined(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "~\n") == 0) {
      i += 1;
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST_F(FileTest, WhatIsWrittenReadsBackAndWritesTheSame) {
  const char* env = std::getenv("QUANTORA_ROUND_TRIP_RUNS");
  const int32_t runs = env ? std::max(1, std::atoi(env)) : 12;
  for (int32_t run = 0; run < runs; ++run) {
    Maker make(static_cast<uint32_t>(9800 + run));
    const std::string text = make.Notebook();
    SCOPED_TRACE("notebook " + std::to_string(run) + ", " + std::to_string(text.size()) + " bytes");
    nb = NewActive();
    alerts.clear();
    ASSERT_EQ(Read(text), 0) << text.substr(0, 400);
    const std::string first = WriteTheory();
    const std::string joined = Joined(first);
    for (const std::string& n : make.integers) EXPECT_NE(joined.find(n), std::string::npos) << n << " lost";
    nb = NewActive();
    ASSERT_EQ(Read(first), 0) << first.substr(0, 400);
    const std::string second = WriteTheory();
    EXPECT_TRUE(second == first) << "written again " << second.size() << " bytes of " << first.size() << ":\n"
                                 << second.substr(0, 400) << "\n----\n" << first.substr(0, 400);
  }
}

}  // namespace
