#pragma once

#include "geometry/u_PlaneGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Manhattan ties over areas and along lines, decided between the lines
// through the seeds, where every difference of their costs is linear.

// The most seeds OwnsSomeManhattanArea compares at once.
inline constexpr std::size_t MostForManhattanAreas = 6;

// The corners of the grid the lines through two seeds cut the rectangle
// into, by their coordinates (a coordinate may repeat): where a difference of
// the two seeds' Manhattan costs, linear between those lines, takes its
// extremes over the rectangle.
struct TPanelGrid
{
    TExtended Xs[4], Ys[4];
};
TPanelGrid PanelGrid(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r);

// Whether two seeds with factors of the same magnitude have the same
// Manhattan distance at every point of the rectangle: the difference is
// linear between the lines through the two seeds, so its values at the
// corners of the grid those lines cut the rectangle into decide. Exact: the
// coordinates are dyadic and the sums fit a long double.
bool SameManhattanDistance(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r);

// Whether seed `b` owns some area of the rectangle against the other seeds of
// `others` (at most MostForManhattanAreas): below each earlier one and not
// above any later one. Between the lines through the seeds every
// difference is linear, so in each such panel the part where `b` is below all
// the others is the rectangle clipped by half-planes; `b` wins an area exactly
// when one of those parts has one. Seeds that only ever tie the lowest along a
// line (three Manhattan borders can run together) are thereby told from those
// that own something.
bool OwnsSomeManhattanArea(const std::vector<TPlaneSite> &sites, std::uint32_t b,
                           const std::vector<std::uint32_t> &others, const TPlaneRect &r);
