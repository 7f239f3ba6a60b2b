#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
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

// `count` seeds in list order; `less(i, j)` orders their places and
// `same(i, j)` says whether two are one; `factor(i)` is a seed's factor, and
// `nonnegative(i)` whether its distances are never negative (a group of
// seeds whose distances may be keeps every seed as a possible winner).
template <typename Less, typename Same, typename Factor, typename Nonnegative>
TSamePlace SamePlaceRules(std::size_t count, const Less &less, const Same &same, const Factor &factor,
                          const Nonnegative &nonnegative)
{
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    TSamePlace out{std::vector<bool>(count, true), std::vector<bool>(count, true), std::vector<bool>(count, false)};
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && same(order[start], order[end]))
            ++end;
        std::uint32_t best = order[start];
        for (std::size_t k = start + 1; k < end; ++k) {
            const std::uint32_t i = order[k];
            out.Shared[i] = out.Shared[order[start]] = true;
            if (factor(i) < factor(best)) {
                out.MayOwnArea[best] = false;
                best = i;
            } else {
                out.MayOwnArea[i] = false;
                if (nonnegative(order[start]))
                    out.MayWin[i] = false;
            }
        }
        start = end;
    }
    return out;
}
