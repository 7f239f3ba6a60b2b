#pragma once

#include "base/u_PlaneTypes.h"

#include <cstdint>
#include <vector>

// The ends of border pieces as their pairs computed them, gathered into
// groups: two ends closer than Tolerance::SamePoint in both coordinates are
// one point, and so, in turn, are their neighbours, so that where a few
// borders meet in less than that the meeting is one point whatever the order
// the pairs came in.
class TPointGroups
{
public:
    // Adds ends, numbered from the one it gives.
    std::uint32_t Append(const std::vector<TPlanePoint> &ends)
    {
        const auto first = static_cast<std::uint32_t>(FPoints.size());
        FPoints.insert(FPoints.end(), ends.begin(), ends.end());
        return first;
    }

    void Reserve(std::size_t ends) { FPoints.reserve(ends); }

    struct TGroups
    {
        // The end that stands for each end's group; the same for all members.
        std::vector<std::uint32_t> Root;
        // The ends, where the standing ones are moved to their group's place:
        // the mean of the members, but on a side of the frame (0..width x
        // 0..height) wherever a member lies on it. The others stay as they
        // were and are no longer used.
        std::vector<TPlanePoint> Points;
    };

    // The groups of all the ends added. Every two ends closer than SamePoint
    // share a group; ends farther apart share one only through such a chain.
    TGroups Join(TExtended width, TExtended height);

private:
    std::uint32_t Root(std::uint32_t v);

    std::vector<TPlanePoint> FPoints;
    std::vector<std::uint32_t> FParent;
};
