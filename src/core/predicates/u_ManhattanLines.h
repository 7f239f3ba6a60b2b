#pragma once

#include "predicates/u_ConicPoints.h"
#include "predicates/u_RootSign.h"

#include <cstdint>
#include <optional>
#include <utility>

// The lines of a Manhattan diagram. Between the lines x = X and y = Y through
// the seeds (a panel) each seed's cost is linear, f (sx (x - X) + sy (y - Y))
// with sx, sy the signs of x - X and y - Y there, so every border inside a
// panel lies where two such costs agree, and every other one on a grid line.
// Every point of the diagram is where two of these lines meet, with rational
// coordinates; the predicates below take its sign from homogeneous
// coordinates, without a division.

struct TManhattanLine
{
    enum class TKind : std::uint8_t { Vertical, Horizontal, Difference };
    TKind Kind = TKind::Vertical;
    // Difference: where sx and sy of seed A (bits 0 and 1) and of seed B
    // (bits 2 and 3) are +1; the line is A's cost less B's.
    std::uint8_t Signs = 0;
    std::uint32_t A = 0, B = 0;
    // Vertical: x = Value; Horizontal: y = Value (dyadic, exact).
    TExtended Value = 0;

    static TManhattanLine Grid(bool vertical, TExtended value)
    {
        return {vertical ? TKind::Vertical : TKind::Horizontal, 0, 0, 0, value};
    }
};

// The signs of x - X and y - Y of a seed in a panel as Difference keeps them.
constexpr std::uint8_t PanelSigns(bool rightOfA, bool belowA, bool rightOfB, bool belowB)
{
    return static_cast<std::uint8_t>((rightOfA ? 1 : 0) | (belowA ? 2 : 0) | (rightOfB ? 4 : 0) | (belowB ? 8 : 0));
}

// Nx x + Ny y + K of a line; `sites` are indexed by A and B and hold X, Y
// and Factor. Every term is a product of two inputs, so the filters bound
// it tightly and the exact path computes it without rounding.
template <typename T, typename Sites>
TLineOf<T> LineCoefficients(const TManhattanLine &line, const Sites &sites)
{
    switch (line.Kind) {
    case TManhattanLine::TKind::Vertical: return {T(1), T(0), -T(line.Value)};
    case TManhattanLine::TKind::Horizontal: return {T(0), T(1), -T(line.Value)};
    case TManhattanLine::TKind::Difference: break;
    }
    const auto &a = sites[line.A];
    const auto &b = sites[line.B];
    const auto sign = [&line](int bit) { return (line.Signs >> bit & 1) != 0; };
    const T fa(a.Factor), fb(b.Factor);
    const T ax = sign(0) ? fa : -fa, ay = sign(1) ? fa : -fa;
    const T bx = sign(2) ? fb : -fb, by = sign(3) ? fb : -fb;
    // The sums of a seed's coordinates are exact: half-integers far below 2^60.
    const T pa(static_cast<TExtended>(sign(0) ? a.X : -a.X) + (sign(1) ? a.Y : -a.Y));
    const T pb(static_cast<TExtended>(sign(2) ? b.X : -b.X) + (sign(3) ? b.Y : -b.Y));
    return {ax - bx, ay - by, fb * pb - fa * pa};
}

// Where two lines meet, homogeneously: the point (X / W, Y / W); W is zero
// for parallel lines.
template <typename T>
struct TMeetOf
{
    T X, Y, W;
};

template <typename T>
TMeetOf<T> Meet(const TLineOf<T> &p, const TLineOf<T> &q)
{
    return {p.Ny * q.K - p.K * q.Ny, p.K * q.Nx - p.Nx * q.K, p.Nx * q.Ny - p.Ny * q.Nx};
}

// W times the value of line l at the point: its sign times that of W is the
// side of l the point lies on.
template <typename T>
T ScaledValue(const TLineOf<T> &l, const TMeetOf<T> &m)
{
    return l.Nx * m.X + l.Ny * m.Y + l.K * m.W;
}

// Whether two lines are one by what names them alone: grid lines of one
// direction by their values, differences of the same seeds and signs (either
// way round); empty where only their coefficients can tell.
inline std::optional<bool> SameByName(const TManhattanLine &p, const TManhattanLine &q)
{
    if (p.Kind != TManhattanLine::TKind::Difference && p.Kind == q.Kind)
        return p.Value == q.Value;
    const auto swapped = [](std::uint8_t signs) { return static_cast<std::uint8_t>((signs >> 2) | (signs << 2 & 12)); };
    if (p.Kind == TManhattanLine::TKind::Difference && q.Kind == p.Kind
        && ((p.A == q.A && p.B == q.B && p.Signs == q.Signs)
            || (p.A == q.B && p.B == q.A && p.Signs == swapped(q.Signs))))
        return true;
    return std::nullopt;
}

// Whether two lines are one: their coefficients, which `pair` gives in each
// number type (a generic callable returning the two TLineOf<T>), are
// proportional, as the three minors tell exactly. Any minor the first filter
// finds nonzero settles it: borders at 45 degrees are parallel, their first
// minor zero but not to the filter.
template <typename Pair>
bool ProportionalLines(const Pair &pair)
{
    const auto minor = [&]<typename T>(int which) {
        const auto [a, b] = pair.template operator()<T>();
        if (which == 0)
            return a.Nx * b.Ny - a.Ny * b.Nx;
        if (which == 1)
            return a.Nx * b.K - a.K * b.Nx;
        return a.Ny * b.K - a.K * b.Ny;
    };
    for (int which = 0; which < 3; ++which) {
        const TMaybeSign s = CertainSign(minor.template operator()<TFastNumber>(which));
        if (s && *s != TSign::Zero)
            return false;
    }
    const auto exact = [&](int which) {
        return FilteredSign([&]<typename T>() { return minor.template operator()<T>(which); });
    };
    return exact(0) == TSign::Zero && exact(1) == TSign::Zero && exact(2) == TSign::Zero;
}

// Whether two lines, their seeds indices into `sites`, are one.
template <typename Sites>
bool SameManhattanLine(const TManhattanLine &p, const TManhattanLine &q, const Sites &sites)
{
    if (const std::optional<bool> known = SameByName(p, q))
        return *known;
    return ProportionalLines([&]<typename T>() {
        return std::pair{LineCoefficients<T>(p, sites), LineCoefficients<T>(q, sites)};
    });
}
