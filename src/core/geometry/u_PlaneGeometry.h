#pragma once

#include "base/u_PlaneTypes.h"
#include "geometry/u_Tolerances.h"

#include <cmath>
#include <cstdint>

// The picture as a plane, for the diagram's exact borders: pixel (c, r) is
// the square [c, c+1) x [r, r+1), and a seed at pixel (X, Y) sits at
// (X + 1/2, Y + 1/2). Distances here are the real ones, not CalcDistance's.

struct TPlaneSite
{
    TExtended X;
    TExtended Y;
    double Factor;
};

inline TExtended PlaneDistance(const TPlaneSite &s, TExtended x, TExtended y, bool euclidean)
{
    const TExtended dx = x - s.X, dy = y - s.Y;
    return euclidean ? std::sqrt(dx * dx + dy * dy) : std::fabs(dx) + std::fabs(dy);
}

// What the diagram minimises: the factor times the distance; the first seed
// with the smallest value owns the point.
inline TExtended PlaneCost(const TPlaneSite &s, TExtended x, TExtended y, bool euclidean)
{
    return static_cast<TExtended>(s.Factor) * PlaneDistance(s, x, y, euclidean);
}

// x^2 - y^2 for magnitudes of factors, with one rounding: the difference of
// two doubles and their sum are exact in the extended type.
inline TExtended SquaresApart(TExtended x, TExtended y) { return (x - y) * (x + y); }

// The Euclidean border of x and y as wy^2 |p - y|^2 - wx^2 |p - x|^2 = 0, in
// offsets q = p - m from a centre m: A |q|^2 + Bx qx + By qy + C. Positive
// where y's weighted distance is the larger. Taken about a centre near where
// it is used, so that a huge circle of nearly equal factors is as precise
// there as a small one. The terms are written one of two ways, whichever has
// the smaller parts (their rounding is that of the whole): as they stand, or
// with the seeds' own difference and the factors' difference apart, which
// loses nothing to cancellation where seeds far away have nearly equal
// factors (a huge distance times a tiny difference).
//
// Of either precision: the extended type for the edges, doubles for a first,
// rough look at them.
template <typename T>
struct TQuadricOf
{
    T A, Bx, By, C;
    T At(T qx, T qy) const { return A * (qx * qx + qy * qy) + Bx * qx + By * qy + C; }
};

using TQuadric = TQuadricOf<TExtended>;

template <typename T>
TQuadricOf<T> QuadricOf(const TPlaneSite &x, const TPlaneSite &y, T mx, T my)
{
    const T wx = std::fabs(static_cast<T>(x.Factor)), wy = std::fabs(static_cast<T>(y.Factor));
    const T wx2 = wx * wx, wy2 = wy * wy, apart = (wy - wx) * (wy + wx);
    const T xx = static_cast<T>(x.X), xy = static_cast<T>(x.Y), yx = static_cast<T>(y.X), yy = static_cast<T>(y.Y);
    const T ex = xx - mx, ey = xy - my, fx = yx - mx, fy = yy - my;
    const T dx = yx - xx, dy = yy - xy;
    const T e2 = ex * ex + ey * ey, f2 = fx * fx + fy * fy;
    const T across = dx * (fx + ex) + dy * (fy + ey);
    if (wy2 * f2 + wx2 * e2 <= wy2 * std::fabs(across) + std::fabs(apart) * e2)
        return {apart, -2 * (wy2 * fx - wx2 * ex), -2 * (wy2 * fy - wx2 * ey), wy2 * f2 - wx2 * e2};
    return {apart, -2 * (wy2 * dx + apart * ex), -2 * (wy2 * dy + apart * ey), wy2 * across + apart * e2};
}

// Calls `root` with each real root of qa t^2 + qb t + qc (a linear equation
// when qa is 0), computed in the form that loses no digits to cancellation.
template <typename Root>
void QuadraticRoots(TExtended qa, TExtended qb, TExtended qc, Root root)
{
    if (qa == 0) {
        if (qb != 0)
            root(-qc / qb);
        return;
    }
    const TExtended discriminant = qb * qb - 4 * qa * qc;
    if (discriminant < 0)
        return;
    const TExtended q = -(qb + std::copysign(std::sqrt(discriminant), qb)) / 2;
    if (q == 0) {
        root(TExtended{0});
        return;
    }
    root(q / qa);
    root(qc / q);
}

// The same along a line whose parameter t moves `step` px per unit: where
// the two roots lie closer than Tolerance::TouchDistance, or miss each other
// by as little (a discriminant a hair below zero), they are one point where
// the curves touch, given twice. Near a touching the roots' own rounding is
// the square root of their coefficients', so every pair of curves that
// touch there is to find the one point alike, not two set apart by noise.
template <typename Root>
void LineRoots(TExtended qa, TExtended qb, TExtended qc, TExtended step, Root root)
{
    if (qa != 0) {
        const TExtended discriminant = qb * qb - 4 * qa * qc;
        const TExtended apart = std::sqrt(std::fabs(discriminant)) / std::fabs(qa) * step;
        if (apart < Tolerance::TouchDistance) {
            root(-qb / (2 * qa));
            root(-qb / (2 * qa));
            return;
        }
    }
    QuadraticRoots(qa, qb, qc, root);
}
