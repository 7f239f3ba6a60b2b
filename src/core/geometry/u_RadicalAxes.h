#pragma once

#include "geometry/u_PlaneGeometry.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Where a third seed is lower than a pair on the pair's circle: on the
// circle Q_ab = 0 (u_PlaneGeometry.h) seed c is lower exactly where Q_ac < 0
// (for positive factors), and there Q_ac has the sign of the linear function
// A_ab Q_ac - A_ac Q_ab, which has no square term: the line through the two
// points where all three meet, their radical axis. So the part of the circle
// where no seed is lower is the circle within a convex polygon. Of either
// precision, as TQuadricOf.

// A half-plane n.q + k >= 0 in offsets from a centre.
template <typename T>
struct THalfPlaneOf
{
    T Nx, Ny, K;
    // At least the largest magnitude of the terms over the box it was made
    // for: its rounding there is within a few units of this times the
    // precision.
    T Size;
    T At(T qx, T qy) const { return Nx * qx + Ny * qy + K; }
};

// The half-plane of offsets q from (mx, my), within the box of half-sides hw
// and hh there, where c is not lower than a and b on their circle, with
// `side` the sign that makes it so (+1 or -1: the sign of A_ab, negated for
// negative factors).
//
// A_ab Q_ac - A_ac Q_ab is the sum over the three seeds of wi^2 wj^2 Dji
// with Dji = |q - ej|^2 - |q - ei|^2 = -2 (sj - si).q + (sj - si).(sj + si -
// 2m), whose seeds' differences are exact. The three D sum to zero, so one
// of them can go, leaving two whose weights are differences of the products,
// each with one rounding (wj^2 - wi^2 = (wj - wi)(wj + wi)): of the three
// ways, the one whose terms are smallest over the box, so that nearly equal
// factors (tiny weights) and far seeds (huge D) lose nothing to cancellation.
template <typename T>
THalfPlaneOf<T> RadicalAxis(const TPlaneSite &a, const TPlaneSite &b, const TPlaneSite &c, T mx, T my, T hw, T hh,
                            T side)
{
    const auto weight = [](const TPlaneSite &s) { return std::fabs(static_cast<T>(s.Factor)); };
    const T wa = weight(a), wb = weight(b), wc = weight(c);
    const auto apart = [](T x, T y) { return (x - y) * (x + y); };
    struct TDifference
    {
        T Dx, Dy, K, Size;
    };
    const auto difference = [&](const TPlaneSite &j, const TPlaneSite &i) {
        const T dx = static_cast<T>(j.X - i.X), dy = static_cast<T>(j.Y - i.Y);
        const T sx = (static_cast<T>(j.X) - mx) + (static_cast<T>(i.X) - mx);
        const T sy = (static_cast<T>(j.Y) - my) + (static_cast<T>(i.Y) - my);
        return TDifference{dx, dy, dx * sx + dy * sy,
                           std::fabs(dx) * (std::fabs(sx) + 2 * hw) + std::fabs(dy) * (std::fabs(sy) + 2 * hh)};
    };
    const TDifference dcb = difference(c, b), dac = difference(a, c), dba = difference(b, a);
    // Without Dba, Dcb and Dac in turn.
    const T forms[3][2] = {{wb * wb * apart(wc, wa), wa * wa * apart(wc, wb)},
                           {wc * wc * apart(wa, wb), wb * wb * apart(wa, wc)},
                           {wc * wc * apart(wb, wa), wa * wa * apart(wb, wc)}};
    const TDifference *terms[3][2] = {{&dcb, &dac}, {&dac, &dba}, {&dcb, &dba}};
    int best = 0;
    T least = 0;
    for (int k = 0; k < 3; ++k) {
        const T size = std::fabs(forms[k][0]) * terms[k][0]->Size + std::fabs(forms[k][1]) * terms[k][1]->Size;
        if (k == 0 || size < least) {
            least = size;
            best = k;
        }
    }
    const TDifference &p = *terms[best][0], &q = *terms[best][1];
    const T u = side * forms[best][0], v = side * forms[best][1];
    return {-2 * (u * p.Dx + v * q.Dx), -2 * (u * p.Dy + v * q.Dy), u * p.K + v * q.K, least};
}

// A corner of the polygon, and the seed on whose half-plane's line the side
// from it to the next corner lies (NoSeed: a side of the box).
inline constexpr std::uint32_t NoSeed = 0xFFFFFFFFu;

template <typename T>
struct TCornerOf
{
    T X, Y;
    std::uint32_t Side;
};

// Cuts a convex polygon down to where `h` plus `slack` is >= 0, the side
// along its line labelled `seed`. A corner on a side of the box keeps that
// side's coordinate exactly.
template <typename T>
void Clip(std::vector<TCornerOf<T>> &polygon, const THalfPlaneOf<T> &h, T slack, std::uint32_t seed,
          std::vector<TCornerOf<T>> &scratch)
{
    scratch.clear();
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const TCornerOf<T> &p = polygon[k], &q = polygon[(k + 1) % polygon.size()];
        const T vp = h.At(p.X, p.Y) + slack, vq = h.At(q.X, q.Y) + slack;
        if (vp >= 0)
            scratch.push_back(p);
        if ((vp >= 0) != (vq >= 0)) {
            const T t = vp / (vp - vq);
            // Leaving, the new side runs along the half-plane's line;
            // entering, along the side it cut.
            scratch.push_back({p.X == q.X ? p.X : p.X + t * (q.X - p.X), p.Y == q.Y ? p.Y : p.Y + t * (q.Y - p.Y),
                               vp >= 0 ? seed : p.Side});
        }
    }
    polygon.swap(scratch);
}
