#pragma once

#include "base/u_Extended.h"
#include "predicates/u_ErrorFree.h"
#include "predicates/u_Sign.h"

#include <algorithm>
#include <cmath>
#include <limits>

// An interval of the extended type that holds the exact value of what it was
// computed from: the filter of every predicate.
//
// Why it holds. Inputs are exact (doubles and dyadic coordinates convert to
// the extended type without rounding). Each operation computes its ends with
// one rounding to nearest, which moves a finite result by at most half a unit
// in its last place, and then moves each end outward by more than that (see
// Down and Up), so the ends bound the exact ones; the exact result of an operation on intervals lies
// between the exact results at their ends (for a product, between the least
// and the greatest of the four end products). A result that overflows makes
// the interval the whole line. Zero is kept exact where an operand
// is an exact zero, so that a term that vanishes does not widen the rest.
class TInterval
{
public:
    constexpr TInterval() = default;
    // An exact value.
    constexpr TInterval(TExtended exact) : FLo(exact), FHi(exact) {}
    // The interval from lo to hi; where either end is not finite (an
    // overflow, or the NaN of infinity less infinity), the whole line, whose
    // sign is never known.
    static constexpr TInterval Between(TExtended lo, TExtended hi)
    {
        TInterval r;
        const bool finite = lo - lo == 0 && hi - hi == 0;
        r.FLo = finite ? lo : -std::numeric_limits<TExtended>::infinity();
        r.FHi = finite ? hi : std::numeric_limits<TExtended>::infinity();
        return r;
    }

    // An interval that holds every number within `error` of `value`.
    static TInterval Around(TExtended value, TExtended error)
    {
        return Between(Down(value - error), Up(value + error));
    }

    TInterval Bounds() const { return *this; }
    TExtended Lo() const { return FLo; }
    TExtended Hi() const { return FHi; }
    bool IsZero() const { return FLo == 0 && FHi == 0; }

    // The sign when the interval proves it; zero only for an exact zero.
    TMaybeSign Sign() const
    {
        if (FLo > 0)
            return TSign::Positive;
        if (FHi < 0)
            return TSign::Negative;
        if (IsZero())
            return TSign::Zero;
        return std::nullopt;
    }

    friend TInterval operator-(const TInterval &a) { return Between(-a.FHi, -a.FLo); }

    friend TInterval operator+(const TInterval &a, const TInterval &b)
    {
        if (a.IsZero())
            return b;
        if (b.IsZero())
            return a;
        if (a.Exact() && b.Exact()) {
            const TExtended s = a.FLo + b.FLo;
            if (SumIsExact(a.FLo, b.FLo, s))
                return TInterval(s);
            return Between(Down(s), Up(s));
        }
        return Between(Down(a.FLo + b.FLo), Up(a.FHi + b.FHi));
    }

    friend TInterval operator-(const TInterval &a, const TInterval &b) { return a + (-b); }

    friend TInterval operator*(const TInterval &a, const TInterval &b)
    {
        if (a.IsZero() || b.IsZero())
            return TInterval(0);
        if (a.Exact() && b.Exact()) {
            const TExtended p = a.FLo * b.FLo;
            if (ProductIsExact(a.FLo, b.FLo, p))
                return TInterval(p);
            return Between(Down(p), Up(p));
        }
        // By the signs of the ends: two products, but where both straddle zero.
        TExtended lo, hi;
        if (a.FLo >= 0) {
            if (b.FLo >= 0) {
                lo = a.FLo * b.FLo;
                hi = a.FHi * b.FHi;
            } else if (b.FHi <= 0) {
                lo = a.FHi * b.FLo;
                hi = a.FLo * b.FHi;
            } else {
                lo = a.FHi * b.FLo;
                hi = a.FHi * b.FHi;
            }
        } else if (a.FHi <= 0) {
            if (b.FLo >= 0) {
                lo = a.FLo * b.FHi;
                hi = a.FHi * b.FLo;
            } else if (b.FHi <= 0) {
                lo = a.FHi * b.FHi;
                hi = a.FLo * b.FLo;
            } else {
                lo = a.FLo * b.FHi;
                hi = a.FLo * b.FLo;
            }
        } else if (b.FLo >= 0) {
            lo = a.FLo * b.FHi;
            hi = a.FHi * b.FHi;
        } else if (b.FHi <= 0) {
            lo = a.FHi * b.FLo;
            hi = a.FLo * b.FLo;
        } else {
            lo = std::min(a.FLo * b.FHi, a.FHi * b.FLo);
            hi = std::max(a.FLo * b.FLo, a.FHi * b.FHi);
        }
        return Between(Down(lo), Up(hi));
    }

    TInterval &operator+=(const TInterval &b) { return *this = *this + b; }
    TInterval &operator-=(const TInterval &b) { return *this = *this - b; }
    TInterval &operator*=(const TInterval &b) { return *this = *this * b; }

    // The square, which unlike a product of the interval with itself knows
    // that both factors are the same number.
    TInterval Square() const
    {
        if (IsZero())
            return TInterval(0);
        const TExtended lo = FLo * FLo, hi = FHi * FHi;
        if (FLo <= 0 && FHi >= 0)
            return Between(0, Up(std::max(lo, hi)));
        return Between(Down(std::min(lo, hi)), Up(std::max(lo, hi)));
    }

    // The square root of the part at or above zero (a radicand whose exact
    // value is not negative).
    TInterval Sqrt() const
    {
        const TExtended lo = std::max<TExtended>(0, FLo), hi = std::max<TExtended>(0, FHi);
        return Between(lo == 0 ? 0 : Down(std::sqrt(lo)), Up(std::sqrt(hi)));
    }

    // Whether the interval is one number, so far computed without rounding.
    bool Exact() const { return FLo == FHi; }

private:
    // Outward by more than the rounding of the operation that gave x: for a
    // normal x that moved it by at most 2^-64 |x|, and x -+ (2^-62 |x|), whose
    // own rounding to nearest moves it back by at most half as much again,
    // still lies beyond; the smallest subnormal covers results near zero,
    // whose rounding is at most half of it. Three operations, where
    // nextafter is a call into the library.
    static TExtended Down(TExtended x) { return x - (std::fabs(x) * 0x1p-62L + Tiny); }
    static TExtended Up(TExtended x) { return x + (std::fabs(x) * 0x1p-62L + Tiny); }

    static constexpr TExtended Tiny = std::numeric_limits<TExtended>::denorm_min();

    TExtended FLo = 0;
    TExtended FHi = 0;
};
