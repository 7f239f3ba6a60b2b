#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// Whether a floating-point sum or product of F (double or the extended type)
// came out exact, by the error-free transformations: the filters keep
// values computed without any rounding exact, so that the small integers and
// halves of seeds of equal factors decide exactly, zero included.

// Knuth's two-sum: with s the rounded a + b, (a - av) + (b - bv) is exactly
// the rounding error, so the sum is exact when that is zero.
template <typename F>
[[gnu::always_inline]] inline bool SumIsExact(F a, F b, F s)
{
    const F bv = s - a, av = s - bv;
    return std::isfinite(s) && (a - av) + (b - bv) == 0;
}

// Dekker's product with Veltkamp's split of each factor into halves of its
// significand: with p the rounded x y, the sum below is exactly its rounding
// error. The split multiplies by 2^h + 1 (h half the digits), so factors are
// kept below the largest finite over 2^(h + 8); the product of the two low
// halves is some 2^-(2 digits) of p, so p is kept above the smallest normal
// times 2^(2 digits + 2), where that product does not underflow. Outside
// those ranges the product is said not to be exact, which only costs the
// filter a rounding it did not need.
template <typename F>
[[gnu::always_inline]] inline bool ProductIsExact(F x, F y, F p)
{
    if constexpr (std::is_same_v<F, double>) {
        // First by the widths of the significands, most of the filters'
        // exact products (small integers, halves, factors of few digits):
        // the product of two integers of a and b bits has at most a + b
        // bits, so where those are at most 53 and the result is normal it
        // is exact. Else, and for subnormal factors, Dekker's product below.
        const auto width = [](double v) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            constexpr std::uint64_t Fraction = (std::uint64_t{1} << 52) - 1;
            if ((bits & ~(std::uint64_t{1} << 63)) < (std::uint64_t{1} << 52))
                return 54; // zero or subnormal: not told here
            return 53 - std::countr_zero((bits & Fraction) | (std::uint64_t{1} << 52));
        };
        if (width(x) + width(y) <= 53 && std::isfinite(p) && std::fabs(p) >= std::numeric_limits<double>::min())
            return true;
    }
    constexpr int Digits = std::numeric_limits<F>::digits, Half = (Digits + 1) / 2;
    constexpr F Split = static_cast<F>((1ull << Half) + 1);
    const F large = std::ldexp(std::numeric_limits<F>::max(), -(Half + 8));
    const F small = std::ldexp(std::numeric_limits<F>::min(), 2 * Digits + 2);
    if (!std::isfinite(p) || std::fabs(x) > large || std::fabs(y) > large || std::fabs(p) < small)
        return false;
    const F cx = Split * x, xh = cx - (cx - x), xl = x - xh;
    const F cy = Split * y, yh = cy - (cy - y), yl = y - yh;
    return ((xh * yh - p) + xh * yl + xl * yh) + xl * yl == 0;
}
