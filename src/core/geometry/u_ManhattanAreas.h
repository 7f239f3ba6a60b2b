#pragma once

#include "geometry/u_PlaneGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Manhattan ties over areas and along lines, decided between the lines
// through the seeds, where every difference of their costs is linear.

// The most seeds OwnsSomeManhattanArea compares at once.
inline constexpr std::size_t MostForManhattanAreas = 6;

// Whether seed `a`'s cost is below b's (or, with `ties`, not above it) at
// every point of the closed rectangle (factors of one sign): their
// difference is linear between the lines through the two seeds, so its signs
// at the corners of the grid those lines cut the rectangle into decide, each
// certain.
bool ManhattanLowerThroughout(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r, bool ties = false);

// Whether seed `b` owns some area of the rectangle against the seeds of
// `others` (at most MostForManhattanAreas, b among them, in list order):
// whether in some panel between the seeds' lines its part, below each
// earlier seed and not above any later one, has an area (u_ManhattanRegions.h,
// exactly). Seeds that only ever tie the lowest along a line (three Manhattan
// borders can run together) are thereby told from those that own something.
bool OwnsSomeManhattanArea(const std::vector<TPlaneSite> &sites, std::uint32_t b,
                           const std::vector<std::uint32_t> &others, const TPlaneRect &r);
