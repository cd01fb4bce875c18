// The fast Fourier transform of a table.
#include "numeric/fourier.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/effects.h"
#include "core/special_reals.h"
#include "expr/error_obj.h"
#include "numeric/tables.h"

int32_t FourierLength(int32_t n) {
  if (n <= 2) return 2;
  int32_t N = 4;
  while (N < n) N *= 2;
  return N;
}

namespace {

// cos and sin of 2 pi k / M for k < M / 2, interleaved, for the longest transform asked so far
// (M): a transform of N <= M reads every (M / N)th entry. Each entry is computed directly (no
// recurrence, so no rounding builds up along the table) on the first eighth of the circle and
// mirrored from it on the rest, so the table costs M / 8 sines and cosines once. Kept between
// calls: the largest table is 8 MB and a transform is often repeated at one length.
struct TwiddleTable {
  const double* values;
  int32_t length;  // M
};

TwiddleTable Twiddles(int32_t N) {
  static std::vector<double> table;
  static int32_t longest = 0;
  if (N <= longest) return {table.data(), longest};
  const int32_t M = N;
  table.assign(static_cast<size_t>(M), 0.0);
  const int32_t eighth = M / 8;
  const int32_t quarter = M / 4;
  const double step = 6.283185307179586476925 / M;
  auto set = [&](int32_t k, double c, double s) {
    table[2 * static_cast<size_t>(k)] = c;
    table[2 * static_cast<size_t>(k) + 1] = s;
  };
  for (int32_t k = 0; k <= eighth; ++k) {
    const double c = std::cos(step * k), s = std::sin(step * k);
    set(k, c, s);
    if (k > 0 && quarter - k > eighth) set(quarter - k, s, c);  // angle pi/2 - a
  }
  if (M >= 4) {
    set(quarter, 0.0, 1.0);
    for (int32_t k = 1; k < quarter; ++k) {  // angle pi/2 + a: (-sin a, cos a)
      set(quarter + k, -table[2 * static_cast<size_t>(k) + 1], table[2 * static_cast<size_t>(k)]);
    }
  }
  longest = M;
  return {table.data(), longest};
}

// Two radix-2 decimation-in-frequency stages in one sweep over a block of L >= 4 values x
// (interleaved re, im): with q = L / 4 and w = e^(sign 2 pi i / L), element j of each quarter
// becomes
//   a0 + a1 + a2 + a3,  (a0 - a1 + a2 - a3) w^2j,  (a0 - a2 + s i (a1 - a3)) w^j,
//   (a0 - a2 - s i (a1 - a3)) w^3j
// (s the sign), which is two radix-2 stages with their outputs in bit-reversed order. Fusing
// them halves the sweeps over memory, which is what a long transform waits on. tw holds
// e^(2 pi i k / M) and stride = M / L.
void Radix4Block(double* x, int32_t L, const double* tw, int32_t stride, double sign) {
  const int32_t q = L / 4;
  double* x0 = x;
  double* x1 = x + 2 * q;
  double* x2 = x + 4 * q;
  double* x3 = x + 6 * q;
  // Element 0 of each quarter has all its twiddles 1.
  {
    const double t0r = x0[0] + x2[0], t0i = x0[1] + x2[1], t1r = x0[0] - x2[0], t1i = x0[1] - x2[1];
    const double t2r = x1[0] + x3[0], t2i = x1[1] + x3[1];
    const double t3r = -sign * (x1[1] - x3[1]), t3i = sign * (x1[0] - x3[0]);
    x0[0] = t0r + t2r;
    x0[1] = t0i + t2i;
    x1[0] = t0r - t2r;
    x1[1] = t0i - t2i;
    x2[0] = t1r + t3r;
    x2[1] = t1i + t3i;
    x3[0] = t1r - t3r;
    x3[1] = t1i - t3i;
  }
  for (int32_t j = 1; j < q; ++j) {
    const size_t a = 2 * static_cast<size_t>(j);
    const double a0r = x0[a], a0i = x0[a + 1], a1r = x1[a], a1i = x1[a + 1];
    const double a2r = x2[a], a2i = x2[a + 1], a3r = x3[a], a3i = x3[a + 1];
    const double t0r = a0r + a2r, t0i = a0i + a2i, t1r = a0r - a2r, t1i = a0i - a2i;
    const double t2r = a1r + a3r, t2i = a1i + a3i;
    // s i (a1 - a3)
    const double t3r = -sign * (a1i - a3i), t3i = sign * (a1r - a3r);
    x0[a] = t0r + t2r;
    x0[a + 1] = t0i + t2i;
    const double ur = t0r - t2r, ui = t0i - t2i;
    const double vr = t1r + t3r, vi = t1i + t3i;
    const double yr = t1r - t3r, yi = t1i - t3i;
    const size_t i1 = a * static_cast<size_t>(stride);
    const double w1r = tw[i1], w1i = sign * tw[i1 + 1];
    const double w2r = tw[2 * i1], w2i = sign * tw[2 * i1 + 1];
    const double w3r = w1r * w2r - w1i * w2i, w3i = w1r * w2i + w1i * w2r;
    x1[a] = ur * w2r - ui * w2i;
    x1[a + 1] = ur * w2i + ui * w2r;
    x2[a] = vr * w1r - vi * w1i;
    x2[a + 1] = vr * w1i + vi * w1r;
    x3[a] = yr * w3r - yi * w3i;
    x3[a + 1] = yr * w3i + yi * w3r;
  }
}

// The last stage when the length is an odd power of two: butterflies of neighbours.
void Radix2Pairs(double* x, int32_t n) {
  for (int32_t j = 0; j < n; j += 2) {
    const size_t a = 2 * static_cast<size_t>(j);
    const double ur = x[a], ui = x[a + 1], vr = x[a + 2], vi = x[a + 3];
    x[a] = ur + vr;
    x[a + 1] = ui + vi;
    x[a + 2] = ur - vr;
    x[a + 3] = ui - vi;
  }
}

// Blocks of this many values (64 KB) stay in a core's cache: once the stages reach them, each block
// runs through all its remaining stages before the next is touched.
constexpr int32_t kCacheBlock = 4096;

}  // namespace

void Fourier1(double* data, int32_t N, int32_t sign) {
  if (N < 2) return;
  double* x = data + 1;
  const double s = sign;
  if (N == 2) {
    Radix2Pairs(x, 2);
    return;
  }
  const TwiddleTable twiddles = Twiddles(N);
  const double* tw = twiddles.values;
  const int32_t M = twiddles.length;
  int32_t L = N;
  while (L > kCacheBlock && L >= 4) {
    for (int32_t off = 0; off < N; off += L) Radix4Block(x + 2 * static_cast<size_t>(off), L, tw, M / L, s);
    L /= 4;
    oTakeABreath();
  }
  for (int32_t off = 0; off < N; off += L) {
    double* block = x + 2 * static_cast<size_t>(off);
    int32_t l = L;
    for (; l >= 4; l /= 4)
      for (int32_t o = 0; o < L; o += l) Radix4Block(block + 2 * static_cast<size_t>(o), l, tw, M / l, s);
    if (l == 2) Radix2Pairs(block, L);
    if ((off & 0xFFFF) == 0) oTakeABreath();
  }
  // The stages leave element k at the bit reversal of k. With k = (A, m, B), A and B of h bits
  // each and m the middle bit of an odd count, the reversal is (rev B, m, rev A): one table of
  // 2^h reversals serves both halves. The swaps go four values of rev A at a time, so that the
  // far side of each swap uses all of a cache line at once: swapping value by value reads a
  // line for each value at a power-of-two stride, which the cache cannot hold.
  int32_t bits = 0;
  while ((int32_t{1} << bits) < N) ++bits;
  const int32_t h = bits / 2, odd = bits % 2, half = int32_t{1} << h;
  static_assert(kMaxFourierLength <= (1 << 22), "the reversal table below covers 2^22 values");
  int32_t rev[1 << 11];
  rev[0] = 0;
  for (int32_t k = 1; k < half; ++k) rev[k] = (rev[k >> 1] >> 1) | ((k & 1) << (h - 1));
  const int32_t tile = std::min(4, half);
  for (int32_t m = 0; m <= odd; ++m) {
    for (int32_t r = 0; r < half; r += tile) {
      for (int32_t B = 0; B < half; ++B) {
        const size_t far = (static_cast<size_t>(rev[B]) << (h + odd)) | static_cast<size_t>(m << h);
        for (int32_t t = 0; t < tile; ++t) {
          const size_t i = (static_cast<size_t>(rev[r + t]) << (h + odd)) | static_cast<size_t>(m << h) | B;
          const size_t j = far | static_cast<size_t>(r + t);
          if (i < j) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
          }
        }
      }
    }
  }
  oTakeABreath();
}

Obj** FourierTable(Obj** table, bool inverse) {
  const TableData* rec = TableRec(table);
  int32_t n = rec->count;
  double step = rec->step;
  if (n > kMaxFourierLength) ErrorNObj(kErrTableTooLong, table);
  int32_t N = FourierLength(n);
  std::vector<double> data(2 * static_cast<size_t>(N) + 2, 0.0);
  // The inverse is the forward sum with the other sign and no net factor: the values are scaled
  // by N going in and by 1/N coming out.
  double in = inverse ? N : 1.0;
  for (int32_t k = 0; k < n; ++k) {
    cx v = TableRow(table, k);
    data[2 * k + 1] = v.re * in;
    data[2 * k + 2] = v.im * in;
  }
  Fourier1(data.data(), N, inverse ? -1 : +1);
  bool complex = false;
  for (int32_t k = 1; k <= 2 * N; ++k) {
    data[k] /= N;
    if (k % 2 == 0 && std::fabs(data[k]) > oROUNDOFFERROR) complex = true;
  }
  double newStep = 1 / (step * N);
  if (complex) {
    std::vector<cx> values(static_cast<size_t>(N));
    for (int32_t k = 0; k < N; ++k) values[k] = cx{data[2 * k + 1], data[2 * k + 2]};
    return NewC1Table(0, newStep, N, values.data());
  }
  std::vector<double> values(static_cast<size_t>(N));
  for (int32_t k = 0; k < N; ++k) values[k] = data[2 * k + 1];
  return NewR1Table(0, newStep, N, values.data());
}
