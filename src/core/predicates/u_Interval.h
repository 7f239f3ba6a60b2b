#pragma once

#include "base/u_Extended.h"
#include "predicates/u_Sign.h"

#include <algorithm>
#include <cmath>

// An interval of the extended type that holds the exact value of what it was
// computed from: the filter of every predicate.
//
// Why it holds. Inputs are exact (doubles and dyadic coordinates convert to
// the extended type without rounding). Each operation computes its ends with
// one rounding to nearest, which moves a finite result by at most half a unit
// in its last place, so the next representable number outward (nextafter)
// bounds the exact end; the exact result of an operation on intervals lies
// between the exact results at their ends (for a product, between the least
// and the greatest of the four end products). A result that overflows becomes
// an infinite end, which still bounds. Zero is kept exact where an operand
// is an exact zero, so that a term that vanishes does not widen the rest.
class TInterval
{
public:
    constexpr TInterval() = default;
    // An exact value.
    constexpr TInterval(TExtended exact) : FLo(exact), FHi(exact) {}
    static constexpr TInterval Between(TExtended lo, TExtended hi)
    {
        TInterval r;
        r.FLo = lo;
        r.FHi = hi;
        return r;
    }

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
        return Between(Down(a.FLo + b.FLo), Up(a.FHi + b.FHi));
    }

    friend TInterval operator-(const TInterval &a, const TInterval &b) { return a + (-b); }

    friend TInterval operator*(const TInterval &a, const TInterval &b)
    {
        if (a.IsZero() || b.IsZero())
            return TInterval(0);
        const TExtended p[4] = {a.FLo * b.FLo, a.FLo * b.FHi, a.FHi * b.FLo, a.FHi * b.FHi};
        return Between(Down(std::min({p[0], p[1], p[2], p[3]})), Up(std::max({p[0], p[1], p[2], p[3]})));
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

    // An end of a product of several terms can be NaN only from 0 times
    // infinity, which the exact zeros above rule out for finite inputs; a NaN
    // end compares false both ways and so never gives a sign.

private:
    static TExtended Down(TExtended x) { return std::nextafter(x, -HUGE_VALL); }
    static TExtended Up(TExtended x) { return std::nextafter(x, HUGE_VALL); }

    TExtended FLo = 0;
    TExtended FHi = 0;
};
