#pragma once

#include "geometry/u_MeetingBorders.h"
#include "geometry/u_PlaneGeometry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Where the exact diagram's borders can be, found without tracing them: the
// picture's plane cut into dyadic squares until at most two seeds can own a
// point of each (then its border, if any, is the one curve of that pair), or
// up to eight whose borders and meeting points MeetingBorderPieces can trace
// there (for Manhattan, more than three only where they meet at one point, as
// on a lattice), or until a square is so small that the seeds left meet at one point for
// every purpose of the picture. A seed is dropped from a square only by a proof
// that another beats it at every point of the closed square: by their bounds
// there, or pair by pair (u_PairDominance); so a seed that ties the smallest
// value anywhere in the closed square stays.
//
// Only areas are traced: a seed that can win only at isolated points (one
// after a zero or negative factor) is left out from the start.
class TSquareTree
{
public:
    enum class TKind { One, Two, Meeting, Vertex };

    struct TLeaf
    {
        TPlaneRect Rect;
        TKind Kind;
        // One: First owns the square. Two: First (the earlier) and Second.
        std::uint32_t First = 0;
        std::uint32_t Second = 0;
        // Meeting (whose borders MeetingBorderPieces traces exactly) and Vertex:
        // every seed left, in list order.
        std::vector<std::uint32_t> Candidates;
        // Meeting: the borders found when the square was tried, by places in
        // Candidates.
        std::vector<TMeetingPiece> Pieces;
    };

    // `sites` in list order; the picture is width x height, both at least 1.
    // Throws EQuilteryError when the borders are too close together to trace
    // in reasonable time and memory.
    TSquareTree(const std::vector<TPlaneSite> &sites, std::int32_t width, std::int32_t height, bool euclidean);

    const std::vector<TLeaf> &Leaves() const { return FLeaves; }

    // Frees the meetings' pieces once they have been taken over; the leaves
    // still tell the owner of a point.
    void ReleasePieces();

    // The side of the smallest squares, the vertex leaves.
    TExtended SmallestSide() const { return FSmallest; }

    // The leaves whose closed square holds the point.
    void LeavesAt(TExtended x, TExtended y, std::vector<std::size_t> &found) const;

    // The owner of a point away from every border: the first seed with the
    // smallest weighted distance among those the point's leaf keeps, costs
    // within rounding of each other counting as a tie.
    std::uint32_t OwnerAt(TExtended x, TExtended y) const;

private:
    struct TNode
    {
        TPlaneRect Rect;
        std::int32_t Children[4] = {-1, -1, -1, -1};
        std::int32_t Leaf = -1;
    };

    // What one build writes: a whole tree, or one subtree of it.
    struct TPart
    {
        std::vector<TNode> Nodes;
        std::vector<TLeaf> Leaves;
    };

    // A square still to be cut, and the node that stands for it.
    struct TPending
    {
        TPlaneRect Square;
        std::vector<std::uint32_t> Candidates;
        std::int32_t Node;
    };

    void DropTwins(std::vector<std::uint32_t> &candidates) const;
    bool TracesMeeting(const TPlaneRect &rect, const std::vector<std::uint32_t> &seeds,
                       std::vector<TMeetingPiece> &pieces) const;
    std::int32_t Build(TPart &part, const TPlaneRect &square, const std::vector<std::uint32_t> &candidates,
                       int splitDepth, std::vector<TPending> *pending) const;
    void BuildInParallel(const TPlaneRect &square, const std::vector<std::uint32_t> &candidates);
    void Prune(const TPlaneRect &rect, const std::vector<std::uint32_t> &candidates,
               std::vector<std::uint32_t> &kept) const;
    void DropBeaten(const TPlaneRect &rect, std::vector<std::uint32_t> &kept) const;

    const std::vector<TPlaneSite> &FSites;
    TExtended FWidth;
    TExtended FHeight;
    bool FEuclidean;
    TExtended FSmallest;
    std::vector<TNode> FNodes;
    std::vector<TLeaf> FLeaves;
    // Squares cut so far, by every thread, and the most there may be.
    std::size_t FMostSquares;
    mutable std::atomic<std::size_t> FSquares{0};
};
