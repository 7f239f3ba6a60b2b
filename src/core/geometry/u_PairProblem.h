#pragma once

#include "geometry/u_EdgePiece.h"
#include "geometry/u_PlaneGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// One pair's edges to find, as PairEdges hands it to the tracing of each
// metric: the pair, the seeds that may cut its border, where to look and
// which stretches count.
struct TPairProblem
{
    const std::vector<TPlaneSite> &Sites;
    std::uint32_t A;
    std::uint32_t B;
    std::span<const std::uint32_t> Others;
    std::span<const TPlaneRect> Domain;
    // The domain's bounds grown by a pixel, within the frame: every edge of
    // the pair lies inside, clear of the sides that are not the frame's.
    TPlaneRect Box;
    TPlaneRect Frame;

    const TPlaneSite &First() const { return Sites[A]; }
    const TPlaneSite &Second() const { return Sites[B]; }

    // Whether a stretch whose middle this is belongs to the pair's edges.
    bool InDomain(TExtended x, TExtended y) const
    {
        for (const TPlaneRect &r : Domain) {
            if (r.Contains(x, y))
                return true;
        }
        return false;
    }
};

void ManhattanEdges(const TPairProblem &problem, std::vector<TEdgePiece> &pieces);
