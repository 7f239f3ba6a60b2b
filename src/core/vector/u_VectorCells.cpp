#include "vector/u_VectorCells.h"

#include "base/u_Errors.h"
#include "base/u_FreedMemory.h"
#include "geometry/u_PlaneGeometry.h"
#include "vector/u_BorderChains.h"
#include "vector/u_BorderGraph.h"
#include "vector/u_CellLoops.h"
#include "vector/u_FrameEdges.h"
#include "vector/u_LeafBorders.h"
#include "vector/u_SquareTree.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace {

// The seeds that own a pixel, as sites of the plane at their pixels' centres,
// and the list index of each.
struct TTraceSites
{
    std::vector<TPlaneSite> Sites;
    std::vector<std::uint32_t> SeedOf;
};

TTraceSites OwningSites(const TSeedList &seeds, const std::vector<bool> &owns)
{
    TTraceSites out;
    for (std::uint32_t i = 0; i < seeds.size(); ++i) {
        if (!owns[i])
            continue;
        out.SeedOf.push_back(i);
        const TPoint c = seeds[i].Coo();
        out.Sites.push_back(
            TPlaneSite{static_cast<TExtended>(c.X) + 0.5L, static_cast<TExtended>(c.Y) + 0.5L, seeds[i].Factor()});
    }
    return out;
}

} // namespace

// The phases hand their results on: the square tree says which seeds may own
// each part of the plane; the border graph holds every pair's edges between
// numbered points, traced square by square, and the frame's stretches;
// the chains make the diagram's edges and vertices; the frame closes them
// off; the loops make the cells. Each phase's result is all the next one uses.
TVectorDiagram TraceCells(const TSeedList &seeds, const TWinnerSource &winners, bool euclidean,
                          const std::function<void(const std::vector<bool> &owns)> &ownersKnown)
{
    TVectorDiagram diagram;
    diagram.Width = winners.Width();
    diagram.Height = winners.Height();
    std::vector<std::uint8_t> marks(seeds.size(), 0);
    TCostCeiling ceiling(diagram.Width, diagram.Height, euclidean);
    TPointCells points(seeds);
    // The ceiling is read off each tile as soon as it is filled, on the
    // thread that filled it, while its owners are still in that core's cache.
    winners.ForEachBand([&](const TWinnerRaster &band) { points.AddBand(band); },
                        [&](const TWinnerRaster &band, const TWinnerSource::TPart &part) {
                            ceiling.AddPart(band, part, seeds, marks);
                        });
    ceiling.Finish();
    const std::vector<bool> owns(marks.begin(), marks.end());
    if (ownersKnown)
        ownersKnown(owns);
    if (diagram.Width == 0 || diagram.Height == 0)
        return diagram;
    const TTraceSites owning = OwningSites(seeds, owns);
    TSquareTree tree(owning.Sites, ceiling, diagram.Width, diagram.Height, euclidean);
    // The tree's squares on the way to its leaves, freed on every thread.
    ReturnFreedMemory();
    {
        TBorderGraph graph =
            BuildLeafBorderGraph(tree.TakeLeaves(), owning.Sites, diagram.Width, diagram.Height, euclidean);
        const std::vector<TFramePiece> frame = std::move(graph.Frame);
        std::uint32_t corners[4];
        std::copy(std::begin(graph.Corners), std::end(graph.Corners), corners);
        ChainBorders(std::move(graph), owning.Sites, owning.SeedOf, diagram.Width, diagram.Height, frame.size(),
                     diagram);
        AddTracedFrameEdges(diagram, frame, corners, owning.SeedOf);
    }
    BuildCellLoops(diagram, owning.SeedOf, winners, points);
#ifndef NDEBUG
    // Exact tracing closes every outline: in the debug build an open one is
    // a fault of the tracing, not of the input.
    try {
        CheckCellsClosed(diagram);
    } catch (const EQuilteryError &) {
        Q_ASSERT_X(false, "TraceCells", "the exact tracing left an outline open");
    }
#endif
    CheckCellsClosed(diagram);
    return diagram;
}
