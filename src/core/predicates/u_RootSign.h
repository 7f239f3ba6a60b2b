#pragma once

#include "predicates/u_Dyadic.h"
#include "predicates/u_Interval.h"
#include "predicates/u_Sign.h"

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

// The sign of what `expression` computes, a generic callable evaluated first
// over intervals and, only where they leave the sign open, exactly. Written
// once for both, so the filter and the exact path cannot disagree on what
// they evaluate.
template <typename Expression>
TSign FilteredSign(const Expression &expression)
{
    if (const TMaybeSign s = CertainSign(expression.template operator()<TInterval>()))
        return *s;
    return ExactSign(expression.template operator()<TDyadic>());
}
