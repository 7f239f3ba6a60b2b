#pragma once

#include "base/u_Extended.h"
#include "predicates/u_ErrorFree.h"
#include "predicates/u_Interval.h"
#include "predicates/u_Sign.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A value computed in floating point (F: double or the extended type)
// together with a bound of its rounding error: the first filter of the point
// predicates, in doubles many times cheaper than an interval (TInterval),
// whose branches cost more than its arithmetic, and looser where terms
// cancel, which the interval then decides.
//
// The bound is the running one of floating-point error analysis (Higham,
// Accuracy and Stability of Numerical Algorithms, 3.1; the filters of LEDA
// and CGAL's static filters argue alike). Each value keeps M, its
// magnitude (the same expression with every input made positive and every
// difference a sum, as computed), and I, the depth of roundings it went
// through: inputs 0, a sum or difference one more than the deeper operand,
// a product the two depths plus one. With u = 2^-53 (doubles) or 2^-64
// (the extended type) every operation is
// fl(x op y) = (x op y)(1 + d), |d| <= u, and by induction
//   |value - exact| <= g(I) m,   g(k) = k u / (1 - k u),
// m the exact magnitude; the computed M is at least m (1 - u)^I. So with
// I below 2^20 the error is below I u M (1 + 2^-30). Sums never underflow
// inexactly (a subnormal sum of two doubles is exact); a rounded product at
// or below the smallest normal number may lose up to half the smallest
// subnormal, an absolute error that later products would scale past any
// relative bound, so such a value is given up (its magnitude infinite, its
// sign unknown) for the intervals to decide. I times the smallest subnormal
// stays in the bound as a margin. A value whose inputs were all zero is exact
// zero (M = 0); one computed without any rounding so far (I = 0, told by
// error-free sums and products) keeps I = 0, so that the small integers and
// halves of seeds of equal factors decide exactly, zero included.
template <typename F>
class TRoundedOf
{
public:
    constexpr TRoundedOf() = default;
    // An input: exact, unless the extended value does not fit F.
    TRoundedOf(TExtended value) : FValue(static_cast<F>(value)), FMagnitude(std::fabs(FValue))
    {
        if (static_cast<TExtended>(FValue) != value)
            FDepth = 1;
    }

    F Value() const { return FValue; }

    // The bound of the error of Value.
    F Error() const
    {
        if (FDepth == 0)
            return 0;
        const F depth = static_cast<F>(FDepth);
        return depth * Unit * FMagnitude * (1 + static_cast<F>(0x1p-30)) + depth * Tiny;
    }

    TMaybeSign Sign() const
    {
        if (!std::isfinite(FMagnitude))
            return std::nullopt;
        const F error = Error();
        if (FValue > error)
            return TSign::Positive;
        if (FValue < -error)
            return TSign::Negative;
        if (FDepth == 0 && FValue == 0)
            return TSign::Zero;
        return std::nullopt;
    }

    // An interval that holds the exact value (unbounded where it overflowed).
    TInterval Bounds() const
    {
        if (!std::isfinite(FMagnitude))
            return TInterval::Between(-HUGE_VALL, HUGE_VALL);
        const F error = Error();
        if (error == 0)
            return TInterval(FValue);
        return TInterval::Around(FValue, error);
    }

    friend TRoundedOf operator-(const TRoundedOf &a)
    {
        TRoundedOf r = a;
        r.FValue = -a.FValue;
        return r;
    }

    friend TRoundedOf operator+(const TRoundedOf &a, const TRoundedOf &b) { return Sum(a, b, b.FValue); }
    friend TRoundedOf operator-(const TRoundedOf &a, const TRoundedOf &b) { return Sum(a, b, -b.FValue); }

    friend TRoundedOf operator*(const TRoundedOf &a, const TRoundedOf &b)
    {
        TRoundedOf r;
        r.FValue = a.FValue * b.FValue;
        r.FMagnitude = a.FMagnitude * b.FMagnitude;
        r.FDepth = a.FDepth + b.FDepth + 1;
        if (a.FDepth == 0 && b.FDepth == 0
            && (r.FValue == 0 ? a.FValue == 0 || b.FValue == 0 : ProductIsExact(a.FValue, b.FValue, r.FValue)))
            r.FDepth = 0;
        // Below the normal range a rounded product loses bits absolutely,
        // which a later product by more than one would magnify beyond the
        // bound: the value is given up, and its sign left to the intervals.
        if (r.FDepth != 0 && a.FValue != 0 && b.FValue != 0 && std::fabs(r.FValue) <= std::numeric_limits<F>::min())
            r.FMagnitude = std::numeric_limits<F>::infinity();
        return r;
    }

    TRoundedOf &operator+=(const TRoundedOf &b) { return *this = *this + b; }
    TRoundedOf &operator-=(const TRoundedOf &b) { return *this = *this - b; }
    TRoundedOf &operator*=(const TRoundedOf &b) { return *this = *this * b; }

private:
    static constexpr F Unit = static_cast<F>(std::numeric_limits<F>::epsilon() / 2);
    static constexpr F Tiny = std::numeric_limits<F>::denorm_min();

    static TRoundedOf Sum(const TRoundedOf &a, const TRoundedOf &b, F bValue)
    {
        TRoundedOf r;
        r.FValue = a.FValue + bValue;
        r.FMagnitude = a.FMagnitude + b.FMagnitude;
        r.FDepth = std::max(a.FDepth, b.FDepth) + 1;
        if (a.FDepth == 0 && b.FDepth == 0 && SumIsExact(a.FValue, bValue, r.FValue))
            r.FDepth = 0;
        return r;
    }

    F FValue = 0;
    F FMagnitude = 0;
    int FDepth = 0;
};

using TFastNumber = TRoundedOf<double>;
