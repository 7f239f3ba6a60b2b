#pragma once

#include "base/u_PlaneTypes.h"
#include "predicates/u_ManhattanLines.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

// The lines of one square's Manhattan diagram and the points where they
// meet, with the predicates on those points, each sign certain. Each line
// keeps its coefficients in the first filter's form, made once, and in the
// others when first asked for.
class TPanelLines
{
public:
    explicit TPanelLines(const std::vector<TLocalSite> &sites) : FSites(sites) {}

    void Clear()
    {
        FLines.clear();
        FFast.clear();
        FIntervals.clear();
        FExact.clear();
    }

    std::uint32_t Add(const TManhattanLine &line);
    const TManhattanLine &Line(std::uint32_t i) const { return FLines[i]; }
    const std::vector<TLocalSite> &Sites() const { return FSites; }

    template <typename T>
    const TLineOf<T> &Get(std::uint32_t i) const;

    // Whether lines i and j are one line, from the coefficients kept here.
    bool Same(std::uint32_t i, std::uint32_t j) const;

    // The difference of seeds a and b (a's cost less b's) in a panel whose
    // costs take their signs from the panel's corner (x1, y1) side: x - X is
    // positive there where X < x1.
    TManhattanLine Difference(std::uint32_t a, std::uint32_t b, const TPlaneRect &panel) const;

private:
    const std::vector<TLocalSite> &FSites;
    std::vector<TManhattanLine> FLines;
    std::vector<TLineOf<TFastNumber>> FFast;
    mutable std::vector<std::optional<TLineOf<TInterval>>> FIntervals;
    mutable std::vector<std::optional<TLineOf<TDyadic>>> FExact;
};

template <typename T>
const TLineOf<T> &TPanelLines::Get(std::uint32_t i) const
{
    if constexpr (std::is_same_v<T, TFastNumber>) {
        return FFast[i];
    } else if constexpr (std::is_same_v<T, TInterval>) {
        if (!FIntervals[i])
            FIntervals[i] = LineCoefficients<TInterval>(FLines[i], FSites);
        return *FIntervals[i];
    } else {
        if (!FExact[i])
            FExact[i] = LineCoefficients<TDyadic>(FLines[i], FSites);
        return *FExact[i];
    }
}

// A point where two lines of the table meet, the sign of W there, and
// bounds of its coordinates that hold the exact ones (from the first
// filter's values and their error bounds), by which most comparisons of
// points are told without evaluating anything.
struct TMeetPoint
{
    std::uint32_t P = 0, Q = 0;
    TSign W = TSign::Zero;
    TExtended X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
};

// Lines p and q must meet.
TMeetPoint MeetOf(const TPanelLines &lines, std::uint32_t p, std::uint32_t q);

// The side of line l the point lies on: the sign of l's value there.
TSign SideAt(const TPanelLines &lines, std::uint32_t l, const TMeetPoint &m);

// Whether two points are one.
bool IsSamePoint(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b);

// What makes a point, as far as it tells the point without arithmetic: the
// cost planes (a seed with the signs of its panel: one linear function)
// that agree there and the grid lines through it. Two difference lines that
// share a plane meet where their three planes agree, a difference and a grid
// line where two planes agree on that line; any two lines that meet at a
// point of the same makers meet at that one point. Two differences of four
// planes keep their pairs. Points on grid lines defined from either side of
// a seed's line thus share their makers.
struct TPointMakers
{
    std::array<std::uint32_t, 4> Items{};
    std::size_t Count = 0;
    bool Paired = false;

    bool operator==(const TPointMakers &) const = default;
};

TPointMakers MakersOf(const TPanelLines &lines, const TMeetPoint &m);

// The sign of b's x less a's (`x`), or of b's y less a's; with the points'
// makers where the caller keeps them.
TSign CompareCoordinate(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b, bool x);
TSign CompareCoordinate(const TPanelLines &lines, const TMeetPoint &a, const TMeetPoint &b, bool x,
                        const TPointMakers *ma, const TPointMakers *mb);
