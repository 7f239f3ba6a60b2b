#pragma once

#include "predicates/u_ConicPoints.h"

// What orders points of one conic, as values whose sign is the answer (to be
// given to FilteredSign or evaluated on each form).

// A point's offset from the centre of the circle Q (A of sign signA, not
// zero), scaled by 2 |A| Den > 0: the same direction.
template <typename T>
struct TRootVectorOf
{
    TRootSumOf<T> X, Y;
};

template <typename T>
TRootVectorOf<T> FromCentre(const TConicOf<T> &q, TSign signA, const TRootPointOf<T> &p)
{
    const T s(AsInt(signA));
    const T twoA = T(2) * q.A * s;
    return {{twoA * p.X0 + q.Bx * p.Den * s, twoA * p.X1, p.D}, {twoA * p.Y0 + q.By * p.Den * s, twoA * p.Y1, p.D}};
}

// The cross product of two such offsets: positive when q's direction is
// reached from p's by a turn of less than half a circle in the direction of
// increasing angle (from +x towards +y).
template <typename T>
TTwoRootSumOf<T> Cross(const TRootVectorOf<T> &p, const TRootVectorOf<T> &q)
{
    // (a1 + b1 rp)(c2 + d2 rq) - (c1 + d1 rp)(a2 + b2 rq), rp = sqrt p, rq = sqrt q.
    const T &a1 = p.X.A, &b1 = p.X.B, &c1 = p.Y.A, &d1 = p.Y.B;
    const T &a2 = q.X.A, &b2 = q.X.B, &c2 = q.Y.A, &d2 = q.Y.B;
    return {{a1 * c2 - c1 * a2, b1 * c2 - d1 * a2, p.X.P}, {a1 * d2 - c1 * b2, b1 * d2 - d1 * b2, p.X.P}, q.X.P};
}

// u.p - u.q for points of two radicands, times both denominators: positive
// when p lies further along u.
template <typename T>
TTwoRootSumOf<T> AlongDifference(const T &ux, const T &uy, const TRootPointOf<T> &p, const TRootPointOf<T> &q)
{
    const T p0 = ux * p.X0 + uy * p.Y0, p1 = ux * p.X1 + uy * p.Y1;
    const T q0 = ux * q.X0 + uy * q.Y0, q1 = ux * q.X1 + uy * q.Y1;
    return {{q.Den * p0 - p.Den * q0, q.Den * p1, p.D}, {-(p.Den * q1), T(0), p.D}, q.D};
}

// A point's coordinate less a dyadic value, times Den.
template <typename T>
TRootSumOf<T> CoordinateLess(const TRootPointOf<T> &p, bool x, TExtended v)
{
    return x ? TRootSumOf<T>{p.X0 - T(v) * p.Den, p.X1, p.D} : TRootSumOf<T>{p.Y0 - T(v) * p.Den, p.Y1, p.D};
}

// A conic's value at a point, times Den^2.
template <typename T>
TRootSumOf<T> ConicAtPoint(const TConicOf<T> &q, const TRootPointOf<T> &p)
{
    // A (x^2 + y^2) + Bx x + By y + C with x = (X0 + X1 r) / Den, r^2 = D.
    const T rational = q.A * (p.X0 * p.X0 + p.X1 * p.X1 * p.D + p.Y0 * p.Y0 + p.Y1 * p.Y1 * p.D)
                       + (q.Bx * p.X0 + q.By * p.Y0) * p.Den + q.C * p.Den * p.Den;
    const T root = T(2) * q.A * (p.X0 * p.X1 + p.Y0 * p.Y1) + (q.Bx * p.X1 + q.By * p.Y1) * p.Den;
    return {rational, root, p.D};
}
