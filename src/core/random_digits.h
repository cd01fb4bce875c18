// Strings of pseudo-random digits (for names that must not collide, such as temporary ones).
#pragma once

#include <cstdint>
#include <string>

// count characters, each digit r mod range of "0123456789abcdefghijklmnopqrstuvwxyz" for a new
// r from the C library's generator. range is clamped to 1..36; a count below 1 gives "".
std::string random_number(int32_t range, int32_t count);
