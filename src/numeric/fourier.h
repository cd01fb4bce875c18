// The Fourier transform of tables: the complex FFT (decimation in frequency, two radix-2 stages
// to a sweep, twiddles from a table, then bit-reversal reordering) over a length padded with
// zeros to a power of two, and the transformed table of a numeric table.
#pragma once

#include <cstdint>

struct Obj;

inline constexpr int16_t kErrNotATable = 13360;
inline constexpr int16_t kErrTableTooLong = 13380;
// The longest transform: tables of more values are refused.
inline constexpr int32_t kMaxFourierLength = 1 << 20;

// The transform length of n values: 2 for n <= 2, else the least power of two from 4 up that is
// at least n.
int32_t FourierLength(int32_t n);
// Transforms the N complex values of the 1-based work array data[1 .. 2N] (real part at 2k - 1,
// imaginary part at 2k) in place: element k becomes the sum over j of element j times
// exp(sign 2 pi i (j - 1)(k - 1) / N). N is a power of two up to kMaxFourierLength, sign +1 or
// -1. Lets the event loop breathe (a cancel raises 13091).
void Fourier1(double* data, int32_t N, int32_t sign);
// The transformed table of a one-dimensional table: forward F_k = (1/N) sum f_j e^(+2 pi i jk/N),
// inverse f_j = sum F_k e^(-2 pi i jk/N), over the values padded with zeros to N; start 0, step
// 1 / (step x N). Real when no imaginary part exceeds 1e-13. A table of more than 2^20 values
// raises 13380 showing it, before anything is made.
Obj** FourierTable(Obj** table, bool inverse);
