#pragma once

#include "base/u_Extended.h"

#include <cstdint>
#include <optional>

// 10^k rounded to the nearest extended value (ties to even), for the powers the
// number reader multiplies or divides by: k = 0..31, the multiples of 32 up to
// 480, and the multiples of 512. A multiple of 512 above 4608 lies beyond the
// extended range: there is no such power, and the result is empty. Any other k
// is a programming error and also gives an empty result.
std::optional<TExtended> PowerOfTen(std::int64_t k);
