// The starting point of Newton's method for a numeric solve: a scan of the range for a sign
// change of g, refined by scanning the step where it happens again, a few times at most.
#pragma once

#include <cstdint>
#include <functional>

using SolveFunction = std::function<double(double)>;

// The number of points a scan looks at.
inline constexpr int32_t kNumSolveScanPoints = 230;

// A start for Newton's method on g (derivative dg) from a scan of [a, b] (either order; a = b
// scans [a, a + 1]) in n steps: the point before the first sign change of g where g runs the
// way dg says, the scan of that step again where it does not, or the range's lower end when g
// does not change sign. findgoodcount counts the scans of one solve; above 5 the start is a.
double FindGoodInterval(double a, double b, int32_t n, const SolveFunction& g, const SolveFunction& dg,
                        int32_t& findgoodcount);
