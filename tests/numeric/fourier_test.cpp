// The Fourier transform of tables against a direct O(N^2) sum written in the test, the Part's
// small cases, padding, the real-or-complex decision, a round trip and the length limit.
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "calc_fixture.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/tree_ops.h"
#include "numeric/fourier.h"
#include "numeric/tables.h"

namespace {

using Fourier = CalcTest;
using C = std::complex<double>;

std::vector<C> Rows(Obj** t) {
  std::vector<C> out;
  for (int32_t k = 0; k < TableRec(t)->count; ++k) {
    cx v = TableRow(t, k);
    out.emplace_back(v.re, v.im);
  }
  return out;
}

// (1/N) sum f_j e^(sign 2 pi i jk/N) over the values padded with zeros to N, times N for the
// inverse (which has no net factor).
std::vector<C> Direct(const std::vector<C>& f, int32_t N, int32_t sign) {
  std::vector<C> out(static_cast<size_t>(N));
  const double pi = std::acos(-1.0);
  for (int32_t k = 0; k < N; ++k) {
    C sum = 0;
    for (size_t j = 0; j < f.size(); ++j)
      sum += f[j] * std::polar(1.0, sign * 2 * pi * static_cast<double>(j) * k / N);
    out[k] = sign > 0 ? sum / static_cast<double>(N) : sum;
  }
  return out;
}

TEST_F(Fourier, MatchesTheDirectSumOnRandomTables) {
  std::mt19937 rng(112);
  std::uniform_real_distribution<double> value(-5, 5);
  std::uniform_int_distribution<int32_t> length(1, 1024);
  std::vector<int32_t> lengths{1, 2, 3, 4, 5, 8, 31, 64, 1000, 1024};
  for (int32_t extra = 0; extra < 4; ++extra) lengths.push_back(length(rng));
  for (int32_t n : lengths) {
    for (bool complex : {false, true}) {
      for (bool inverse : {false, true}) {
        std::vector<C> f(static_cast<size_t>(n));
        std::vector<cx> raw(static_cast<size_t>(n));
        double largest = 0;
        for (int32_t j = 0; j < n; ++j) {
          f[j] = C(value(rng), complex ? value(rng) : 0.0);
          raw[j] = cx{f[j].real(), f[j].imag()};
          largest = std::max(largest, std::abs(f[j]));
        }
        std::vector<double> reals(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j) reals[j] = raw[j].re;
        ObjHolder t(complex ? NewC1Table(2, 0.25, n, raw.data()) : NewR1Table(2, 0.25, n, reals.data()));
        ObjHolder r(FourierTable(t.get(), inverse));
        int32_t N = FourierLength(n);
        std::vector<C> want = Direct(f, N, inverse ? -1 : +1);
        std::vector<C> got = Rows(r.get());
        ASSERT_EQ(static_cast<int32_t>(got.size()), N) << n;
        // The inverse sums without the factor 1/N, so its rounding grows with N.
        double tolerance = 1e-12 * largest * (inverse ? N : 1);
        for (int32_t k = 0; k < N; ++k)
          EXPECT_LT(std::abs(got[k] - want[k]), tolerance) << "n " << n << " k " << k << (inverse ? " inverse" : "");
        EXPECT_EQ(TableRec(r.get())->start, 0.0);
        EXPECT_DOUBLE_EQ(TableRec(r.get())->step, 1 / (0.25 * N));
      }
    }
  }
}

TEST_F(Fourier, SmallCasesAndTheRealOrComplexResult) {
  struct Case {
    std::vector<double> values;
    bool complex;
    std::vector<C> want;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, false, {1, 0, 0, 0}},
      {{0, 1, 0, -1}, true, {0, C(0, 0.5), 0, C(0, -0.5)}},
      {{1, 2, 3}, true, {1.5, C(-0.5, 0.5), 0.5, C(-0.5, -0.5)}},  // padded to 4
      {{7}, false, {3.5, 3.5}},                                    // padded to 2
      {{}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    int32_t n = static_cast<int32_t>(c.values.size());
    ObjHolder t(NewR1Table(0, 0.5, n, c.values.data()));
    ObjHolder r(FourierTable(t.get(), false));
    EXPECT_EQ(IsComplexTable(r.get()), c.complex) << n;
    std::vector<C> got = Rows(r.get());
    ASSERT_EQ(got.size(), c.want.size()) << n;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_LT(std::abs(got[k] - c.want[k]), 1e-15) << n << " " << k;
    EXPECT_DOUBLE_EQ(TableRec(r.get())->step, 1 / (0.5 * static_cast<double>(got.size())));
  }
}

// A complex table whose transform is real up to 1e-13 gives a real table; one imaginary part
// above it, in the last element too, makes the result complex.
TEST_F(Fourier, NegligibleImaginaryPartsGiveARealTable) {
  // Conjugate-symmetric values transform to real ones: f_k = conj(f_(N-k)).
  std::vector<cx> symmetric{{1, 0}, {2, 3}, {5, 0}, {2, -3}};
  ObjHolder a(NewC1Table(0, 1, 4, symmetric.data()));
  ObjHolder ra(FourierTable(a.get(), false));
  EXPECT_FALSE(IsComplexTable(ra.get()));
  // Real, even values (f_j = f_(8-j)) transform to real ones; adding i e^(-2 pi i 7j/8) to them
  // adds i to the last transformed element only.
  std::vector<cx> f(8);
  const double pi = std::acos(-1.0);
  for (int32_t j = 0; j < 8; ++j) {
    C extra = C(0, 1) * std::polar(1.0, -2 * pi * 7 * j / 8);
    f[j] = cx{2 + std::cos(2 * pi * j / 8) + 0.5 * std::cos(4 * pi * j / 8) + extra.real(), extra.imag()};
  }
  ObjHolder b(NewC1Table(0, 1, 8, f.data()));
  ObjHolder rb(FourierTable(b.get(), false));
  ASSERT_TRUE(IsComplexTable(rb.get()));
  std::vector<C> got = Rows(rb.get());
  for (int32_t k = 0; k < 7; ++k) EXPECT_LT(std::fabs(got[k].imag()), 1e-13) << k;
  EXPECT_NEAR(got[7].imag(), 1, 1e-13);
}

TEST_F(Fourier, InverseUndoesTheTransform) {
  std::vector<double> v{3, -1, 4, 1, -5, 9, 2, -6};
  ObjHolder t(NewR1Table(10, 0.125, 8, v.data()));
  ObjHolder forward(FourierTable(t.get(), false));
  ObjHolder back(FourierTable(forward.get(), true));
  EXPECT_FALSE(IsComplexTable(back.get()));
  EXPECT_EQ(TableRec(back.get())->start, 0.0);
  EXPECT_DOUBLE_EQ(TableRec(back.get())->step, 0.125);
  for (int32_t k = 0; k < 8; ++k) EXPECT_NEAR(TableRow(back.get(), k).re, v[k], 1e-14) << k;
}

// Long transforms, past the lengths the table test reaches (where the sweeps over the whole
// array and the cache-sized blocks meet, at even and odd powers of two): chosen elements against
// the direct sum, and forward then inverse gives the values back, for real and complex input.
TEST_F(Fourier, LongTransformsMatchTheDirectSumAndRoundTrip) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> value(-1, 1);
  const double pi = std::acos(-1.0);
  for (int32_t N : {1 << 17, 1 << 13, 1 << 12}) {  // the longest first: the others read its table by stride
    for (bool complex : {false, true}) {
      std::vector<C> f(static_cast<size_t>(N));
      std::vector<double> data(2 * static_cast<size_t>(N) + 2);
      for (int32_t j = 0; j < N; ++j) {
        f[j] = C(value(rng), complex ? value(rng) : 0.0);
        data[2 * j + 1] = f[j].real();
        data[2 * j + 2] = f[j].imag();
      }
      Fourier1(data.data(), N, +1);
      for (int32_t k : {0, 1, 3, N / 4 + 1, N / 2, N - 1}) {
        C sum = 0;
        for (int32_t j = 0; j < N; ++j)
          sum += f[j] * std::polar(1.0, 2 * pi * static_cast<double>((static_cast<int64_t>(j) * k) % N) / N);
        EXPECT_LT(std::abs(C(data[2 * k + 1], data[2 * k + 2]) - sum), 1e-11 * std::sqrt(N)) << N << " k " << k;
      }
      if (!complex) {  // real input: F_(N-k) = conj(F_k)
        EXPECT_LT(std::abs(C(data[2 * (N - 5) + 1], data[2 * (N - 5) + 2]) - std::conj(C(data[2 * 5 + 1], data[2 * 5 + 2]))),
                  1e-12 * N);
      }
      Fourier1(data.data(), N, -1);
      double worst = 0;
      for (int32_t j = 0; j < N; ++j) worst = std::max(worst, std::abs(C(data[2 * j + 1], data[2 * j + 2]) / double(N) - f[j]));
      EXPECT_LT(worst, 1e-14 * std::log2(N)) << N << (complex ? " complex" : " real");
    }
  }
}

TEST_F(Fourier, TablesPastTheLimitAreRefused) {
  // A record that long exceeds the test's memory budget; the count is all the refusal reads.
  ObjHolder t(NewR1Table(0, 1, 4, nullptr));
  TableRec(t.get())->count = kMaxFourierLength + 1;
  int16_t code = oCatchError([&] { ObjHolder r(FourierTable(t.get(), false)); });
  TableRec(t.get())->count = 4;
  EXPECT_EQ(code, kErrTableTooLong);
  ASSERT_NE(ErrorObj, nullptr);
  EXPECT_EQ((*ErrorObj)->type, 'N');  // the table is shown
  oDropError();
  ResetErrorNObj();
  EXPECT_EQ(FourierLength(kMaxFourierLength), kMaxFourierLength);
  EXPECT_EQ(FourierLength(kMaxFourierLength - 5), kMaxFourierLength);
}

}  // namespace
