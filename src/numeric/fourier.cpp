// The fast Fourier transform of a table.
#include "numeric/fourier.h"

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

void Fourier1(double* data, int32_t N, int32_t sign) {
  const int32_t n = 2 * N;
  int32_t j = 1;
  for (int32_t i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    int32_t m = N;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
    oTakeABreath();
  }
  int32_t mmax = 2;
  while (n > mmax) {
    int32_t istep = 2 * mmax;
    double theta = sign * (6.28318530717959 / mmax);
    // The recurrence w = w (1 + wpr + i wpi) with wpr = -2 sin^2(theta / 2) keeps the rounding of
    // cos theta - 1 small.
    double s = std::sin(0.5 * theta);
    double wpr = -2.0 * s * s;
    double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int32_t m = 1; m < mmax; m += 2) {
      for (int32_t i = m; i <= n; i += istep) {
        int32_t k = i + mmax;
        double tr = wr * data[k] - wi * data[k + 1];
        double ti = wr * data[k + 1] + wi * data[k];
        data[k] = data[i] - tr;
        data[k + 1] = data[i + 1] - ti;
        data[i] += tr;
        data[i + 1] += ti;
        oTakeABreath();
      }
      double w = wr;
      wr = w * wpr - wi * wpi + wr;
      wi = wi * wpr + w * wpi + wi;
      oTakeABreath();
    }
    mmax = istep;
    oTakeABreath();
  }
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
