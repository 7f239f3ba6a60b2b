#pragma once

#include "base/u_Extended.h"
#include "predicates/u_RootSign.h"
#include "predicates/u_Sign.h"

#include <cmath>

// The exact objects of a Euclidean diagram in one square's own frame, each
// written once over a number type T (TInterval for the filter, TDyadic for the
// exact path): a pair's border as the conic where their squared weighted
// distances agree, the line through the points where three seeds meet, and
// points where such a conic meets a line, whose coordinates carry one square
// root. Every input (offsets of seeds from the square's centre, factors) is
// exact in both types.

// A seed as the square sees it: its offset from the square's centre.
struct TLocalSite
{
    TExtended X;
    TExtended Y;
    double Factor;
};

// A |p|^2 + Bx x + By y + C.
template <typename T>
struct TConicOf
{
    T A, Bx, By, C;
};

// Nx x + Ny y + K.
template <typename T>
struct TLineOf
{
    T Nx, Ny, K;
};

// The border of a and b: Q(p) = wa^2 |p - a|^2 - wb^2 |p - b|^2, positive
// where a's weighted distance is the larger. Its A is wa^2 - wb^2: a circle
// where the factors' magnitudes differ, else the bisector, which is taken
// without the common weight (a positive multiple changes no sign, no point
// and no order the predicates tell), so that its terms are exact.
template <typename T>
TConicOf<T> PairConic(const TLocalSite &a, const TLocalSite &b)
{
    const bool equal = std::fabs(a.Factor) == std::fabs(b.Factor);
    const T fa(equal ? 1.0 : a.Factor), fb(equal ? 1.0 : b.Factor);
    const T wa = fa * fa, wb = fb * fb;
    const T ax(a.X), ay(a.Y), bx(b.X), by(b.Y);
    return {wa - wb, T(-2) * (wa * ax - wb * bx), T(-2) * (wa * ay - wb * by),
            wa * (ax * ax + ay * ay) - wb * (bx * bx + by * by)};
}

// The sign of A, from the factors themselves.
inline TSign ConicSignA(const TLocalSite &a, const TLocalSite &b)
{
    return SignOfNumber(std::fabs(static_cast<TExtended>(a.Factor)) - std::fabs(static_cast<TExtended>(b.Factor)));
}

template <typename T>
T ConicAt(const TConicOf<T> &q, const T &x, const T &y)
{
    return q.A * (x * x + y * y) + q.Bx * x + q.By * y + q.C;
}

// A_ac Q_ab - A_ab Q_ac for the conics of a and b and of a and c: the square
// terms cancel, and on Q_ab = 0 it is -A_ab Q_ac, so it tells where c is lower
// than the pair on their border; it passes through the points where the three
// meet.
template <typename T>
TLineOf<T> MeetingLine(const TConicOf<T> &ab, const TConicOf<T> &ac)
{
    return {ac.A * ab.Bx - ab.A * ac.Bx, ac.A * ab.By - ab.A * ac.By, ac.A * ab.C - ab.A * ac.C};
}

// The point ((X0 + X1 sqrt D) / Den, (Y0 + Y1 sqrt D) / Den), Den > 0, D >= 0.
template <typename T>
struct TRootPointOf
{
    T X0, X1, Y0, Y1, Den, D;
};

// Where the conic meets the line x = v (`vertical`) or y = v, given the
// conic's sign of A and, for a straight conic, the sign of its coefficient
// of the other coordinate (not zero). For a circle the radicand's sign must
// not be negative; `which` +1 is the point with the larger other coordinate,
// -1 the smaller, 0 for a straight conic or a touching (radicand zero).
template <typename T>
TRootPointOf<T> AxisCrossing(const TConicOf<T> &q, TSign signA, TSign signAcross, bool vertical, TExtended v, int which)
{
    // Along the line the conic is A t^2 + b t + c in the other coordinate t.
    const T at(v);
    const T b = vertical ? q.By : q.Bx;
    const T c = q.A * at * at + (vertical ? q.Bx : q.By) * at + q.C;
    TRootPointOf<T> p{};
    if (signA != TSign::Zero) {
        const T s(AsInt(signA));
        p.D = b * b - T(4) * q.A * c;
        p.Den = T(2) * q.A * s;
        const T t0 = -b * s, t1(which);
        (vertical ? p.Y0 : p.X0) = t0;
        (vertical ? p.Y1 : p.X1) = t1;
    } else {
        const T s(AsInt(signAcross));
        p.D = T(0);
        p.Den = b * s;
        (vertical ? p.Y0 : p.X0) = -c * s;
        (vertical ? p.Y1 : p.X1) = T(0);
    }
    (vertical ? p.X0 : p.Y0) = at * p.Den;
    (vertical ? p.X1 : p.Y1) = T(0);
    return p;
}

// Where the line meets the conic, given the signs of the conic's A and of
// the line's Nx and Ny (not both zero) and, where A is zero (two lines), the
// sign of their determinant Bx Ny - By Nx (not zero). For a circle the
// radicand must not be negative, and `which` +1 is the greater of the two
// points in the order of x, then y; -1 the lesser; 0 where the radicand is
// zero or both are lines.
//
// With Nx not zero, x = -(Ny y + K) / Nx turns the conic into
// alpha y^2 + beta y + gamma (times Nx^2), so
//   y = (-beta +- sqrt D) / (2 alpha),  x = (Ny beta - 2 alpha K -+ Ny sqrt D) / (2 alpha Nx),
// both over the one denominator 2 alpha Nx, made positive by its sign s.
// With Nx zero the roles of x and y swap.
template <typename T>
TRootPointOf<T> LineMeetsConic(const TConicOf<T> &q, TSign signA, const TLineOf<T> &l, TSign signNx, TSign signNy,
                               TSign signDeterminant, int which)
{
    if (signNx == TSign::Zero) {
        // The line is y = const; so are both points' y, and which orders x,
        // the swapped frame's y, as its own rule for a line x = const does.
        TRootPointOf<T> p = LineMeetsConic(TConicOf<T>{q.A, q.By, q.Bx, q.C}, signA, TLineOf<T>{l.Ny, l.Nx, l.K},
                                           signNy, signNx, -signDeterminant, which);
        return {p.Y0, p.Y1, p.X0, p.X1, p.Den, p.D};
    }
    if (signA == TSign::Zero) {
        const T s(AsInt(signDeterminant));
        const T det = q.Bx * l.Ny - q.By * l.Nx;
        return {(q.By * l.K - q.C * l.Ny) * s, T(0), (q.C * l.Nx - q.Bx * l.K) * s, T(0), det * s, T(0)};
    }
    const T alpha = q.A * (l.Nx * l.Nx + l.Ny * l.Ny);
    const T beta = T(2) * q.A * l.Ny * l.K - q.Bx * l.Nx * l.Ny + q.By * l.Nx * l.Nx;
    const T gamma = q.A * l.K * l.K - q.Bx * l.Nx * l.K + q.C * l.Nx * l.Nx;
    const TSign signS = signA * signNx;
    const T s(AsInt(signS));
    // The greater point in x has X1 = -tau Ny s > 0; on a line x = const
    // (Ny zero) the greater in y has Y1 = tau Nx s > 0.
    const int greater = signNy != TSign::Zero ? -AsInt(signNy * signS) : AsInt(signNx * signS);
    const T tau(which == 0 ? 1 : which * greater);
    return {(l.Ny * beta - T(2) * alpha * l.K) * s,
            -tau * l.Ny * s,
            -beta * l.Nx * s,
            tau * l.Nx * s,
            T(2) * alpha * l.Nx * s,
            beta * beta - T(4) * alpha * gamma};
}

// The radicand of that meeting alone, whose sign says whether the line
// meets the circle twice, touches it or misses it (Nx or Ny not zero).
template <typename T>
T LineConicRadicand(const TConicOf<T> &q, const TLineOf<T> &l, TSign signNx)
{
    const T nx = signNx == TSign::Zero ? l.Ny : l.Nx, ny = signNx == TSign::Zero ? l.Nx : l.Ny;
    const T bx = signNx == TSign::Zero ? q.By : q.Bx, by = signNx == TSign::Zero ? q.Bx : q.By;
    const T alpha = q.A * (nx * nx + ny * ny);
    const T beta = T(2) * q.A * ny * l.K - bx * nx * ny + by * nx * nx;
    const T gamma = q.A * l.K * l.K - bx * nx * l.K + q.C * nx * nx;
    return beta * beta - T(4) * alpha * gamma;
}

// The same for an axis line x = v (`vertical`) or y = v.
template <typename T>
T AxisRadicand(const TConicOf<T> &q, bool vertical, TExtended v)
{
    const T at(v);
    const T b = vertical ? q.By : q.Bx;
    const T c = q.A * at * at + (vertical ? q.Bx : q.By) * at + q.C;
    return b * b - T(4) * q.A * c;
}
