#pragma once

#include "base/u_PlaneTypes.h"
#include "geometry/u_PlaneGeometry.h"
#include "predicates/u_ManhattanLines.h"

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The diagram's edges inside one square of the tree, decided exactly: where
// every seed that may own a point of the closed square is known, the edges
// there are the stretches of each pair's border inside the square where no
// other of those seeds is lower. Each stretch runs between points where
// something changes along the border (it crosses a side line of the square,
// a third seed starts or stops being lower), and every such point is known
// by what makes it, not by where it was computed to be: so the squares on
// either side of a side, and the three pairs of a meeting, name their common
// points alike, and the graph of edges is joined without comparing
// coordinates. Where several such points are one (four seeds meeting, a
// meeting on a side), an exact comparison along the border says so.
//
// Cost: for a square of k seeds, k^2 pairs, each with k events sorted by
// the filtered predicates; the exact path only where the filter cannot tell.

// What names a point of the diagram. Sites by their place among the traced
// sites, the lowest first. There are millions of names at a time, so each
// kind keeps only what it needs, in 24 bytes; two names are equal exactly
// when their bytes are.
struct TPointKey
{
    enum class TKind : std::uint8_t { Meeting, Crossing, Corner, Place };
    TKind Kind = TKind::Meeting;
    // Of two points of the same making, +1 the greater in the order of x
    // then y, -1 the lesser; 0 where there is only one.
    std::int8_t Which = 0;
    // Crossing: of the line x = Value (else y = Value), in the picture's
    // coordinates.
    bool Vertical = false;
    std::uint8_t Unused = 0;
    // Meeting: the three sites whose costs agree there, A, B, C. Crossing:
    // the pair A, B whose border crosses the line, and the line's coordinate.
    // Corner: a corner of a square on the frame, at (Value, Value2); the
    // tree's squares have corners on multiples of 2^-14 below 2^17, which a
    // double holds exactly. Place: a Manhattan point whose exact coordinates
    // are doubles, (Value, Value2). The doubles are held by their bits, a
    // zero as +0.
    std::array<std::uint32_t, 5> Words{};

    static TPointKey Meeting(std::uint32_t a, std::uint32_t b, std::uint32_t c, int which)
    {
        TPointKey key;
        key.Which = static_cast<std::int8_t>(which);
        key.Words = {a, b, c, 0, 0};
        return key;
    }
    static TPointKey Crossing(std::uint32_t a, std::uint32_t b, bool vertical, double line, int which)
    {
        TPointKey key;
        key.Kind = TKind::Crossing;
        key.Which = static_cast<std::int8_t>(which);
        key.Vertical = vertical;
        key.Words = {a, b, 0, 0, 0};
        key.Put(2, line);
        return key;
    }
    // A Corner or a Place.
    static TPointKey At(TKind kind, double x, double y)
    {
        TPointKey key;
        key.Kind = kind;
        key.Put(0, x);
        key.Put(2, y);
        return key;
    }

    std::uint32_t A() const { return Words[0]; }
    std::uint32_t B() const { return Words[1]; }
    // Crossing: the line's coordinate; Corner and Place: x.
    double Value() const { return Get(Kind == TKind::Crossing ? 2 : 0); }
    double Value2() const { return Get(2); }

    bool operator==(const TPointKey &) const = default;
    auto operator<=>(const TPointKey &) const = default;

private:
    void Put(std::size_t word, double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v);
        Words[word] = static_cast<std::uint32_t>(bits);
        Words[word + 1] = static_cast<std::uint32_t>(bits >> 32);
    }
    double Get(std::size_t word) const
    {
        return std::bit_cast<double>(std::uint64_t{Words[word]} | std::uint64_t{Words[word + 1]} << 32);
    }
};
static_assert(sizeof(TPointKey) == 24);

// One point as a square found it: every name it has there.
struct TLeafPoint
{
    // For writing out: within rounding of the exact point, and exactly on
    // any side line of the square it lies on.
    TPlanePoint At;
    std::uint32_t FirstKey, Keys;
};

// An arc goes from Angle0 up to Angle1 (from +x towards +y about the
// circle's centre).
struct TArcAngles
{
    TExtended Angle0 = 0, Angle1 = 0;
};

// A stretch of a pair's border between two points of its square; an arc's
// angles are the leaf's Angles[Angles]. A whole circle is Closed, From = To.
// Straight pieces, most of them where factors are equal, carry no angles.
struct TLeafPiece
{
    std::uint32_t First, Second;
    std::uint32_t From, To;
    std::uint32_t Angles = 0;
    bool Arc = false;
    bool Closed = false;
};

// A stretch of the frame along one square, From to To in the order of the
// coordinate along its side (0: x = 0, 1: x = width, 2: y = 0, 3: y = height),
// owned by one site.
struct TLeafFramePiece
{
    std::uint32_t Owner;
    std::uint32_t From, To;
    std::uint8_t Side;
};

struct TLeafEdges
{
    std::vector<TPointKey> Keys;
    std::vector<TLeafPoint> Points;
    std::vector<TLeafPiece> Pieces;
    // The arcs' angles.
    std::vector<TArcAngles> Angles;
    // Manhattan: the line each piece lies on, in the order of Pieces, its
    // seeds by place among the traced sites (none for Euclidean pieces).
    std::vector<TManhattanLine> Lines;
    std::vector<TLeafFramePiece> Frame;
    // Points of one square proved to be one point.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Same;
    // Manhattan points whose coordinates are not both doubles, by the name
    // of their exact rational coordinates.
    std::vector<std::pair<std::string, std::uint32_t>> Named;
};

// Appends to `out` the Euclidean edges inside the closed `square` (a leaf of
// the tree, within `frame`), and its stretches of the frame where it lies on
// it: `candidates` are every site that may own a point
// of it, by place among `sites` in list order, factors all positive or all
// negative, no two at one place. A border along a side of the square belongs
// to the square whose lower side it is, and to none on the frame (the frame's
// own edges are made apart).
void EuclideanLeafEdges(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                        const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out);
