#pragma once

#include "base/u_Workers.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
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

namespace SamePlaceDetail {

// One coordinate as 64 bits that equal coordinates share: an integer as it
// is, a floating one by the bits of its value as a double, a zero of either
// sign as +0. Different coordinates may share them (long doubles a double
// cannot tell apart), which the grouping checks.
template <typename T>
std::uint64_t Bits(T v)
{
    if constexpr (std::is_integral_v<T>) {
        return static_cast<std::uint64_t>(v);
    } else {
        const double d = static_cast<double>(v);
        return d == 0 ? 0 : std::bit_cast<std::uint64_t>(d);
    }
}

// A digest of a place (a pair of coordinates), mixed so that its order is
// no order of the places: sorting digests is sorting integers, where places
// of the extended type compare slowly.
template <typename A, typename B>
std::uint64_t Digest(const std::pair<A, B> &place)
{
    std::uint64_t h = Bits(place.first) * 0x9E3779B97F4A7C15ull ^ Bits(place.second);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

} // namespace SamePlaceDetail

// `count` seeds in list order; `place(i)` is a seed's place, as a key with
// < and == (a pair of its coordinates); `factor(i)` is a seed's factor, and
// `nonnegative(i)` whether its distances are never negative (a group of
// seeds whose distances may be keeps every seed as a possible winner).
template <typename Place, typename Factor, typename Nonnegative>
TSamePlace SamePlaceRules(std::size_t count, const Place &place, const Factor &factor, const Nonnegative &nonnegative)
{
    // The seeds by the digests of their places, then in list order: seeds
    // at one place share a digest, so each place's seeds lie within one run
    // of equal digests, in list order. A run of more than one place (rare)
    // is sorted by the places themselves.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byDigest;
    byDigest.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        byDigest.push_back({SamePlaceDetail::Digest(place(i)), i});
    // The digests with their seeds' numbers are distinct, so the parallel
    // sort gives the one order.
    SortInParallel(byDigest.begin(), byDigest.end(), WorkersFor(static_cast<double>(count), 1 << 16), std::less<>());
    TSamePlace out{std::vector<bool>(count, true), std::vector<bool>(count, true), std::vector<bool>(count, false)};
    // One place's seeds, in list order.
    const auto group = [&](const std::uint32_t *seeds, std::size_t n) {
        const std::uint32_t first = seeds[0];
        std::uint32_t best = first;
        for (std::size_t k = 1; k < n; ++k) {
            const std::uint32_t i = seeds[k];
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
    };
    std::vector<std::uint32_t> seeds;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && byDigest[end].first == byDigest[start].first)
            ++end;
        if (end - start > 1) {
            seeds.clear();
            for (std::size_t k = start; k < end; ++k)
                seeds.push_back(byDigest[k].second);
            const auto samePlace = [&](std::uint32_t i) { return place(i) == place(seeds.front()); };
            if (!std::all_of(seeds.begin(), seeds.end(), samePlace)) {
                std::stable_sort(seeds.begin(), seeds.end(),
                                 [&](std::uint32_t i, std::uint32_t j) { return place(i) < place(j); });
            }
            for (std::size_t a = 0; a < seeds.size();) {
                std::size_t b = a + 1;
                while (b < seeds.size() && place(seeds[b]) == place(seeds[a]))
                    ++b;
                group(seeds.data() + a, b - a);
                a = b;
            }
        }
        start = end;
    }
    return out;
}
