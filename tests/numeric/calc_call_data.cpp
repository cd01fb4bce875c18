#include "calc_call_data.h"

// Values of the functions and constants themselves are tested against references in
// special_data.cpp; these check that the calculator pushes them with the right type and takes
// the complex retry, the subscripted forms and the integer path of Gamma.
const CalcCase kExactCalls[] = {
    {"sin(2)", "real 0.9092974268256817"},
    {"ln(-1)", "complex (0, 3.141592653589793)"},
    {"log(-100)", "complex (2, 1.3643763538418412)"},
    {"ln(0)", "real -inf"},
    {"log(0)", "real -inf"},
    {"sin(i)", "complex (0, 1.1752011936438014)"},
    {"floor(1.5 + 2*i)", "real nan"},
    {"Gamma(5)", "long 24"},
    {"Gamma(14)", "real 6227020800"},
    {"Gamma(?)", "real nan"},
    {"Gamma(0.5)*Gamma(0.5) = pi", "long 1"},  // sqrt(pi) to the last bit, and its square rounds to pi
    {"log_2(8)", "real 3"},
    {"log_2(0)", "real -inf"},
    {"log_2(-8)", "real nan"},
    {"log_2(?)", "real nan"},
    {"log_i(-i)", "real -1"},
    {"log_i(-1)", "real nan"},  // a negative real: NaN, the base is not looked at
    {"J_0(i)", "real nan"},
    {"J_1(0)", "real 0"},
    {"Y_0(0)", "real -inf"},
    {"i*i", "real -1"},
    {"inf", "real inf"},
    {"e", "real 2.718281828459045"},
    {"xmin", "real nan"},  // outside any graph
};
const int32_t kExactCallCount = sizeof kExactCalls / sizeof kExactCalls[0];

const CalcNearCase kNearCalls[] = {
    {"J_2(1)", 0.1149034849, 1e-10},
    {"J_0.5(2)", 0.5130161365618278, 1e-16},  // sqrt(1/pi) sin 2
    {"J_0(2.404825557695773)", -6.108765259736730e-17, 5e-16},  // near the first zero: 1e-15 of the scale
    {"Ai(-2.5)", -0.1123250676929661, 1e-16},
    {"deg*180", 3.141592653589793, 4e-16},
    {"log_10(1000)", 3, 1e-15},
    {"@![4.5]", 52.34277778455352, 52.34277778455352e-15},
    {"@![150.3]", 2.572079389827024e263, 2.572079389827024e249},
    {"@![i - i]", 1, 1e-16},  // the complex Gamma of 1 + 0i
};
const int32_t kNearCallCount = sizeof kNearCalls / sizeof kNearCalls[0];

const CalcCase kFactorials[] = {
    {"@![12]", "long 479001600"},
    {"@![13]", "real 6227020800"},
    {"@![170]", "real 7.257415615307994e+306"},
    {"@![171]", "real inf"},
    {"@![-1]", "real inf"},
    {"@![-2]", "real -inf"},
    {"@![-3]", "real inf"},
    {"@![5.0]", "real 120"},
    {"@![-1.0]", "real inf"},  // the pole, as (-1)!
    {"@![@![3]]", "long 720"},
};
const int32_t kFactorialCount = sizeof kFactorials / sizeof kFactorials[0];
