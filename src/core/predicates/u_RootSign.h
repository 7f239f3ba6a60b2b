#pragma once

#include "predicates/u_Dyadic.h"
#include "predicates/u_Interval.h"
#include "predicates/u_Rounded.h"
#include "predicates/u_Sign.h"

#include <cmath>
#include <limits>

// Numbers with square roots, as the diagram's points need them: a point where
// a circle meets a line has coordinates a + b sqrt(p) with a, b and p exact,
// and comparing two such points brings in a second root. Their signs are
// decided exactly by squaring with the signs kept apart:
//   sign(a + b sqrt p) = sign a                    where a and b agree (or b = 0),
//                      = sign(a^2 - b^2 p) sign a  where they differ.
// The same one level up gives sign(X + Y sqrt q) for X and Y of the first
// kind. Of either number type: intervals (whose signs may be unknown) for the
// filter, dyadic numbers for the exact path.

// a + b sqrt(p), p >= 0.
template <typename T>
struct TRootSumOf
{
    T A, B, P;
};

// X + Y sqrt(q), q >= 0, with X = x0 + x1 sqrt(p) and Y = y0 + y1 sqrt(p).
template <typename T>
struct TTwoRootSumOf
{
    TRootSumOf<T> X, Y;
    T Q;
};

TSign ExactSign(const TRootSumOf<TDyadic> &v);
TSign ExactSign(const TTwoRootSumOf<TDyadic> &v);
inline TSign ExactSign(const TDyadic &v) { return v.Sign(); }

inline TInterval Value(const TRootSumOf<TInterval> &v) { return v.A + v.B * v.P.Sqrt(); }
inline TMaybeSign CertainSign(const TInterval &v) { return v.Sign(); }
inline TMaybeSign CertainSign(const TRootSumOf<TInterval> &v) { return Value(v).Sign(); }
inline TMaybeSign CertainSign(const TTwoRootSumOf<TInterval> &v)
{
    return (Value(v.X) + Value(v.Y) * v.Q.Sqrt()).Sign();
}

// The same for values with their rounding bounds: the square roots are taken
// of the intervals those bounds give.
template <typename F>
TRootSumOf<TInterval> AsIntervals(const TRootSumOf<TRoundedOf<F>> &v)
{
    return {v.A.Bounds(), v.B.Bounds(), v.P.Bounds()};
}
template <typename F>
TMaybeSign CertainSign(const TRoundedOf<F> &v)
{
    return v.Sign();
}
// a + b sqrt(p) as a value and a bound of its error, from the bounds of a,
// b and p: where p's own bound leaves p at least e above zero, sqrt is
// Lipschitz there with constant 1 / (2 sqrt(p - e)), so the root is known to
// that times e, plus its own rounding; the product and the sum add their
// roundings. False where p may be too near zero (the interval then decides).
template <typename F>
bool RootSumBound(const TRootSumOf<TRoundedOf<F>> &v, F &value, F &error)
{
    constexpr F u = std::numeric_limits<F>::epsilon() / 2;
    const F p = v.P.Value(), ep = v.P.Error();
    if (!(p > 2 * ep) || !std::isfinite(p))
        return false;
    const F root = std::sqrt(p);
    const F eRoot = ep / (2 * std::sqrt(p - ep)) + u * root;
    const F a = v.A.Value(), b = v.B.Value(), ea = v.A.Error(), eb = v.B.Error();
    value = a + b * root;
    const F product = std::fabs(b) * root;
    error = ea + std::fabs(b) * eRoot + eb * (root + eRoot) + 2 * u * (std::fabs(a) + product)
            + 4 * u * (ea + eb * root) + 4 * std::numeric_limits<F>::denorm_min();
    error *= 1 + 8 * u;
    return std::isfinite(value) && std::isfinite(error);
}

template <typename F>
TMaybeSign SignWithin(F value, F error)
{
    if (value > error)
        return TSign::Positive;
    if (value < -error)
        return TSign::Negative;
    return std::nullopt;
}

template <typename F>
TMaybeSign CertainSign(const TRootSumOf<TRoundedOf<F>> &v)
{
    if (const TMaybeSign b = v.B.Sign(); b && *b == TSign::Zero)
        return v.A.Sign();
    if (const TMaybeSign p = v.P.Sign(); p && *p == TSign::Zero)
        return v.A.Sign();
    F value, error;
    if (RootSumBound(v, value, error))
        return SignWithin(value, error);
    return CertainSign(AsIntervals(v));
}

template <typename F>
bool IsExactZero(const TRoundedOf<F> &v)
{
    return v.Value() == 0 && v.Error() == 0;
}

// X + Y sqrt(q) with X and Y bounded as above: the same rule one level up.
// A root of an exact zero (the points of straight borders) leaves one root
// or none, told apart first.
template <typename F>
TMaybeSign CertainSign(const TTwoRootSumOf<TRoundedOf<F>> &v)
{
    if (IsExactZero(v.Q) || (IsExactZero(v.Y.A) && IsExactZero(v.Y.B)))
        return CertainSign(v.X);
    if (IsExactZero(v.X.P) && IsExactZero(v.Y.P))
        return CertainSign(TRootSumOf<TRoundedOf<F>>{v.X.A, v.Y.A, v.Q});
    constexpr F u = std::numeric_limits<F>::epsilon() / 2;
    F x, ex, y, ey;
    const F q = v.Q.Value(), eq = v.Q.Error();
    if (RootSumBound(v.X, x, ex) && RootSumBound(v.Y, y, ey) && q > 2 * eq && std::isfinite(q)) {
        const F root = std::sqrt(q);
        const F eRoot = eq / (2 * std::sqrt(q - eq)) + u * root;
        const F value = x + y * root;
        F error = ex + std::fabs(y) * eRoot + ey * (root + eRoot) + 2 * u * (std::fabs(x) + std::fabs(y) * root)
                  + 4 * u * (ex + ey * root) + 4 * std::numeric_limits<F>::denorm_min();
        error *= 1 + 8 * u;
        if (std::isfinite(value) && std::isfinite(error))
            return SignWithin(value, error);
    }
    return CertainSign(TTwoRootSumOf<TInterval>{AsIntervals(v.X), AsIntervals(v.Y), v.Q.Bounds()});
}

// The sign of what `expression` computes, a generic callable evaluated in
// turn with the filters' numbers (doubles with a bound of their rounding,
// then intervals of the extended type) and, only where both leave the sign
// open, exactly. Written once for all three, so that no filter and the exact
// path can disagree on what they evaluate. FilteredSignFrom takes the first
// filter's value where the caller already computed it, by the same
// arithmetic as `expression` with the first filter's numbers.
template <typename Fast, typename Expression>
TSign FilteredSignFrom(const Fast &fast, const Expression &expression)
{
    if (const TMaybeSign s = CertainSign(fast))
        return *s;
    if (const TMaybeSign s = CertainSign(expression.template operator()<TInterval>()))
        return *s;
    return ExactSign(expression.template operator()<TDyadic>());
}

template <typename Expression>
TSign FilteredSign(const Expression &expression)
{
    return FilteredSignFrom(expression.template operator()<TFastNumber>(), expression);
}
