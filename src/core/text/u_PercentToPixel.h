#pragma once

#include <cstdint>

// The pixel coordinate of a position given in percent of a size: size * percent
// / 100 in extended precision (two roundings), rounded to the nearest integer
// with halves to even, then the low 32 bits of that 64-bit integer (so values
// beyond the 32-bit range wrap around). 100 percent maps to `size` itself.
// Throws EQuilteryError "Invalid floating point operation" when the rounded
// value lies outside the signed 64-bit range.
std::int32_t PercentToPixel(std::int32_t size, double percent);
