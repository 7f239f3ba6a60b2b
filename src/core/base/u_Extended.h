#pragma once

#include <limits>

// The program's arithmetic is specified in 80-bit extended precision: a 64-bit
// significand, every operation rounded to nearest with ties to even. On x86-64
// with GCC that type is long double (the x87 format); nothing else will do, so
// refuse to build where it is something else.
using TExtended = long double;

static_assert(std::numeric_limits<TExtended>::digits == 64,
              "Quiltery needs long double to be the 80-bit extended type with a "
              "64-bit significand (x86-64 with GCC); results would not be exact otherwise");
static_assert(std::numeric_limits<TExtended>::max_exponent == 16384,
              "Quiltery needs long double to have the 15-bit exponent of the 80-bit extended type");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "Quiltery needs IEEE 754 float and double");
