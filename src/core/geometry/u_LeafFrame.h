#pragma once

#include "geometry/u_LeafConics.h"
#include "geometry/u_LeafEdges.h"

#include <cstdint>
#include <span>
#include <vector>

// The frame's stretches along the sides of one square that lie on the frame:
// cut at the square's corners and at every point of its edges there (the
// points the square gave `out` from `firstPoint` on that cross the side), and
// each owned by the seed that is lowest just after the stretch's start along
// the side. That seed is told exactly: of two seeds the lower just after a
// point is the one of lower cost there, of the lower slope where they tie, of
// the lower curvature where those tie too (their squared costs along a line
// are quadratics), and the earlier in the list where the two agree all along
// (seeds of one factor mirrored in the side). Points found equal are given
// to `out.Same`.
void AddLeafFrame(const std::vector<TLocalSite> &local, std::span<const std::uint32_t> candidates,
                  const TLeafConics &conics, const TPlaneRect &square, const TPlaneRect &frame,
                  std::uint32_t firstPoint, TLeafEdges &out);
