#pragma once

#include "base/u_Extended.h"
#include "predicates/u_ErrorFree.h"
#include "predicates/u_Interval.h"
#include "predicates/u_Sign.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A value computed in floating point (F: double or the extended type)
// together with a bound of its absolute error: the first filter of the point
// predicates, in doubles many times cheaper than an interval (TInterval),
// whose outward roundings and branches on the ends' signs cost more than its
// arithmetic.
//
// The bound is carried as a radius about the computed value (midpoint-radius
// arithmetic, as in Rump's fast interval arithmetic): the exact value lies
// within E of V. It grows with the operands' actual values, not with their
// magnitudes, so a deep expression whose early terms cancel (a meeting point
// of three seeds near the square, a radicand of nearly touching curves)
// keeps a bound near its real error. With u = 2^-53 (doubles) or 2^-64 (the
// extended type) and exact operands within Ea of Va and Eb of Vb:
//   sum:     |exact - fl(Va + Vb)| <= Ea + Eb + u |fl(Va + Vb)| / (1 - u),
//   product: |exact - fl(Va Vb)|   <= |Va| Eb + |Vb| Ea + Ea Eb
//                                     + u |fl(Va Vb)| / (1 - u) (+ eta),
// eta half the smallest subnormal, the most a product below the normal range
// can lose (a sum there is exact). Each bound is computed from non-negative
// terms with rounding to nearest: each of its at most five roundings shrinks
// it by a factor no smaller than 1 - u, or, below the normal range, by at
// most eta; the factor 1 + 16u makes up the factors with 11u of it to spare,
// which is more than four etas wherever the bound is normal, and where it is
// subnormal the four smallest subnormals added (exactly, as every sum there)
// cover them. An overflow makes a value or its bound infinite (or NaN),
// whose sign is never claimed. A value computed without any rounding so far
// (told by the error-free sums and products) keeps a zero bound, so that the
// small integers and halves of seeds of equal factors decide exactly, zero
// included.
template <typename F>
class TRoundedOf
{
public:
    constexpr TRoundedOf() = default;
    // An input: exact, unless the extended value does not fit F; a rounding
    // to F moves it by at most u of its value, or eta below the normal range.
    TRoundedOf(TExtended value) : FValue(static_cast<F>(value))
    {
        if (static_cast<TExtended>(FValue) != value)
            FError = 2 * Unit * std::fabs(FValue) + Tiny;
    }

    F Value() const { return FValue; }

    // The bound of the error of Value.
    F Error() const { return FError; }

    TMaybeSign Sign() const
    {
        if (FValue > FError)
            return TSign::Positive;
        if (FValue < -FError)
            return TSign::Negative;
        if (FError == 0 && FValue == 0)
            return TSign::Zero;
        return std::nullopt;
    }

    // An interval that holds the exact value (unbounded where it overflowed).
    TInterval Bounds() const
    {
        if (!std::isfinite(FValue) || !std::isfinite(FError))
            return TInterval::Between(-HUGE_VALL, HUGE_VALL);
        if (FError == 0)
            return TInterval(FValue);
        return TInterval::Around(FValue, FError);
    }

    friend TRoundedOf operator-(const TRoundedOf &a)
    {
        TRoundedOf r = a;
        r.FValue = -a.FValue;
        return r;
    }

    [[gnu::always_inline]] friend TRoundedOf operator+(const TRoundedOf &a, const TRoundedOf &b)
    {
        return Sum(a, b, b.FValue);
    }
    [[gnu::always_inline]] friend TRoundedOf operator-(const TRoundedOf &a, const TRoundedOf &b)
    {
        return Sum(a, b, -b.FValue);
    }

    [[gnu::always_inline]] friend TRoundedOf operator*(const TRoundedOf &a, const TRoundedOf &b)
    {
        TRoundedOf r;
        // An exact zero makes an exact zero, whatever the other bound.
        if ((a.FValue == 0 && a.FError == 0) || (b.FValue == 0 && b.FError == 0))
            return r;
        r.FValue = a.FValue * b.FValue;
        if (a.FError == 0 && b.FError == 0) {
            if (!ProductIsExact(a.FValue, b.FValue, r.FValue))
                r.FError = Rounded(Unit * std::fabs(r.FValue));
            return r;
        }
        r.FError = Rounded(std::fabs(a.FValue) * b.FError + std::fabs(b.FValue) * a.FError + a.FError * b.FError
                           + Unit * std::fabs(r.FValue));
        return r;
    }

    TRoundedOf &operator+=(const TRoundedOf &b) { return *this = *this + b; }
    TRoundedOf &operator-=(const TRoundedOf &b) { return *this = *this - b; }
    TRoundedOf &operator*=(const TRoundedOf &b) { return *this = *this * b; }

private:
    static constexpr F Unit = static_cast<F>(std::numeric_limits<F>::epsilon() / 2);
    static constexpr F Tiny = std::numeric_limits<F>::denorm_min();

    // A bound computed with rounding to nearest, made safe (see above).
    static F Rounded(F bound) { return bound * (1 + 16 * Unit) + 4 * Tiny; }

    [[gnu::always_inline]] static TRoundedOf Sum(const TRoundedOf &a, const TRoundedOf &b, F bValue)
    {
        TRoundedOf r;
        r.FValue = a.FValue + bValue;
        if (a.FError == 0 && b.FError == 0 && SumIsExact(a.FValue, bValue, r.FValue))
            return r;
        r.FError = Rounded(a.FError + b.FError + Unit * std::fabs(r.FValue));
        return r;
    }

    F FValue = 0;
    F FError = 0;
};

using TFastNumber = TRoundedOf<double>;
