#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Seeds at one place have the same distance from every point, so their
// factors alone order their costs (factor times distance, the distance never
// negative): a smaller factor is the lower cost everywhere but at the place
// itself, where every distance is zero and the first seed in list order
// takes the tie, and equal factors tie everywhere, which the first takes.
// For either sign of factor the smaller is the better. The fill, the square
// tree and the cells of no area all take what they need from here.
struct TSamePlace
{
    // No earlier seed at its place has a factor no greater than its own: it
    // may be the first lowest somewhere (and only then).
    std::vector<bool> MayWin;
    // The first of the smallest factor at its place: the only one there that
    // may own the area round it.
    std::vector<bool> MayOwnArea;
    // Another seed shares its place.
    std::vector<bool> Shared;
};

// `count` seeds in list order; `place(i)` is a seed's place, as a key with
// < and == (a pair of its coordinates); `factor(i)` is a seed's factor, and
// `nonnegative(i)` whether its distances are never negative (a group of
// seeds whose distances may be keeps every seed as a possible winner).
template <typename Place, typename Factor, typename Nonnegative>
TSamePlace SamePlaceRules(std::size_t count, const Place &place, const Factor &factor, const Nonnegative &nonnegative)
{
    // The places with the seeds' numbers, sorted by value: seeds at one
    // place together, in list order.
    using TKey = decltype(place(std::uint32_t{0}));
    std::vector<std::pair<TKey, std::uint32_t>> byPlace;
    byPlace.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        byPlace.push_back({place(i), i});
    std::sort(byPlace.begin(), byPlace.end());
    TSamePlace out{std::vector<bool>(count, true), std::vector<bool>(count, true), std::vector<bool>(count, false)};
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && byPlace[start].first == byPlace[end].first)
            ++end;
        const std::uint32_t first = byPlace[start].second;
        std::uint32_t best = first;
        for (std::size_t k = start + 1; k < end; ++k) {
            const std::uint32_t i = byPlace[k].second;
            out.Shared[i] = out.Shared[first] = true;
            if (factor(i) < factor(best)) {
                out.MayOwnArea[best] = false;
                best = i;
            } else {
                out.MayOwnArea[i] = false;
                if (nonnegative(first))
                    out.MayWin[i] = false;
            }
        }
        start = end;
    }
    return out;
}
