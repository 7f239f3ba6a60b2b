#pragma once

#include "geometry/u_PlaneGeometry.h"
#include "vector/u_CostCeiling.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Where each seed can own a point, found without tracing any border: the
// picture's plane cut into dyadic squares until at most MostInSquare seeds can
// own a point of each, or a square is so small that cutting it further would
// not tell the seeds left apart for any purpose of the picture. A seed is
// dropped from a square only by a proof that another beats it at every point
// of the closed square: by their bounds there, against the others' and the
// winner raster's (u_CostCeiling), or pair by pair (u_PairDominance); so a
// seed that ties the smallest value anywhere in the closed square stays. The
// squares are the certificate the borders are traced by, square by square
// (u_LeafEdges.h, u_ManhattanLeaf.h): every possible owner of every point is
// known. A Manhattan seed is also dropped where it ties an earlier one of the
// same factor throughout, or owns no area near the square; both are decided
// on the square grown beyond its lower sides, where its tracing looks too.
//
// Only areas are traced: a seed that can win only at isolated points (one
// after a zero or negative factor) is left out from the start.
class TSquareTree
{
public:
    // The leaves in a few blocks, since there may be millions: leaf k's
    // rectangle (its square within the picture), and every seed that may own
    // a point of that closed rectangle, in list order, at least one.
    class TLeaves
    {
    public:
        std::size_t size() const { return FRects.size(); }
        std::size_t CandidateCount() const { return FCandidates.size(); }
        TPlaneRect Rect(std::size_t k) const
        {
            const TSmallRect &r = FRects[k];
            return TPlaneRect{r.X0, r.Y0, r.X1, r.Y1};
        }
        std::span<const std::uint32_t> Candidates(std::size_t k) const
        {
            const std::size_t begin = k == 0 ? 0 : FEnd[k - 1];
            return std::span<const std::uint32_t>(FCandidates).subspan(begin, FEnd[k] - begin);
        }

        void Add(const TPlaneRect &rect, std::span<const std::uint32_t> candidates);
        void Append(const TLeaves &more);
        void Reserve(std::size_t leaves, std::size_t candidates);

    private:
        // The squares' corners are multiples of SmallestSquare (2^-14 px)
        // below 2^17 px, which doubles hold exactly.
        struct TSmallRect
        {
            double X0, Y0, X1, Y1;
        };
        std::vector<TSmallRect> FRects;
        std::vector<std::uint32_t> FEnd;
        std::vector<std::uint32_t> FCandidates;
    };

    // `sites` in list order; the picture is width x height, both at least 1,
    // and `ceiling` that of its winner raster. Cuts at most about
    // SquaresPerPixel squares a pixel (at least 2^20); where they would need
    // more, the last are leaves of more seeds.
    TSquareTree(const std::vector<TPlaneSite> &sites, const TCostCeiling &ceiling, std::int32_t width,
                std::int32_t height, bool euclidean);

    // The leaves, handed over: the tree is empty after.
    TLeaves TakeLeaves() { return std::move(FLeaves); }

private:
    // What one build writes: the leaves of a whole tree, or of one subtree.
    struct TPart
    {
        TLeaves Leaves;
        // Squares it may still cut.
        std::size_t Left = 0;
    };

    // A square still to be cut.
    struct TPending
    {
        TPlaneRect Square;
        std::vector<std::uint32_t> Candidates;
    };

    void DropTwins(std::vector<std::uint32_t> &candidates) const;
    void Build(TPart &part, const TPlaneRect &square, const std::vector<std::uint32_t> &candidates, int splitDepth,
               std::vector<TPending> *pending) const;
    void BuildInParallel(const TPlaneRect &square, const std::vector<std::uint32_t> &candidates);
    void Prune(const TPlaneRect &square, const TPlaneRect &rect, const std::vector<std::uint32_t> &candidates,
               std::vector<std::uint32_t> &kept) const;
    void DropBeaten(const TPlaneRect &rect, std::vector<std::uint32_t> &kept) const;

    const std::vector<TPlaneSite> &FSites;
    // Only while the tree is built.
    const TCostCeiling *FCeiling;
    TExtended FWidth;
    TExtended FHeight;
    bool FEuclidean;
    TExtended FSmallest;
    TLeaves FLeaves;
    // The most squares there may be, shared among the parts.
    std::size_t FMostSquares;
};
