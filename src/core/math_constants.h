// Mathematical constants shared by every layer (numeric evaluation, number recognition).
#pragma once

inline constexpr double oPi = 3.141592653589793;
inline constexpr double oE = 2.718281828459045;
