#pragma once

#include "base/u_Extended.h"

#include <cstdint>
#include <optional>

// 10^k rounded to the nearest extended value (ties to even), for the powers the
// number reader multiplies or divides by: k = 0..31, the multiples of 32 up to
// 480, and the multiples of 512. A multiple of 512 above 4608 lies beyond the
// extended range: there is no such power, and the result is empty. Any other k
// is a programming error and also gives an empty result.
//
// The table is a constant the compiler computes: nothing is done at start-up
// or at the first call.
std::optional<TExtended> PowerOfTen(std::int64_t k);

// The same rounding of 10^k (0 <= k <= 4608) worked out from 5^k in exact
// integers, as the compiler does for the table; callable at run time too, so
// that a test can hold the two against each other.
TExtended RoundedPowerOfTen(int k);
