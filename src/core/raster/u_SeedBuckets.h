#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Seeds by where they are, so that the fast fill's first cut of a tile need
// not look at every seed of a large picture: the seeds in squares of 64
// pixels over their bounding box, each square's in list order with the least
// of their weights.
//
// A seed's weight is the factor its estimated bounds scale by: f^2 for
// Euclidean, f for Manhattan, every one positive. Its lowest estimated value
// over a rectangle is then  w * (nx^2 + ny^2)  or  w * (|nx| + |ny|), nx and
// ny its offsets to the rectangle's nearest pixel, each operation rounded as
// doubles round. Rounding is monotone, so a square's least weight and its
// gap to the rectangle (each no more than any of its seeds' weight and
// offsets) bound that value from below for all its seeds at once.
class TSeedBuckets
{
public:
    // The seeds `indices` (list order), at xs[i], ys[i] with weights[i], by
    // list index i. Usable() is false where their bounding box would take
    // far more squares than there are seeds (seeds far out of the picture).
    TSeedBuckets(std::span<const std::uint32_t> indices, std::span<const std::int32_t> xs,
                 std::span<const std::int32_t> ys, std::span<const double> weights, bool euclidean);

    bool Usable() const { return FUsable; }

    // The seeds of the squares that meet columns x0..x1 and rows y0..y1 (ends
    // included), whose offsets to it are all zero: at least those that lie
    // in it. In list order, into `out`.
    void Meeting(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 std::vector<std::uint32_t> &out) const;

    // The seeds, in list order, into `out`, but for those whose lowest
    // estimated value over columns x0..x1 and rows y0..y1 is certainly above
    // `limit`.
    void Within(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double limit,
                std::vector<std::uint32_t> &out) const;

private:
    static constexpr std::int64_t Side = 64;

    // The squares from column c0 to c1 and row r0 to r1 (ends included),
    // where `keep` allows, their seeds merged into list order.
    template <typename Keep>
    void Gather(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1, Keep keep,
                std::vector<std::uint32_t> &out) const;

    bool FUsable = false;
    bool FEuclidean;
    std::int64_t FX0 = 0, FY0 = 0, FColumns = 0, FRows = 0;
    // Square k's seeds are FSeeds[FFirst[k] .. FFirst[k + 1]).
    std::vector<std::uint32_t> FFirst, FSeeds;
    std::vector<double> FLeastWeight;
};
