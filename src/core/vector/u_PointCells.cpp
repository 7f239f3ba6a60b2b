#include "vector/u_PointCells.h"

#include <algorithm>

TPointCells::TPointCells(const TSeedList &seeds) : FSlot(seeds.size(), NoSlot)
{
    // The area is, where any factor is negative, those seeds' alone; else,
    // where one is zero, the first zero factor's alone.
    const bool negative = std::any_of(seeds.begin(), seeds.end(), [](const TSeed &s) { return s.Factor() < 0; });
    const auto zero = std::find_if(seeds.begin(), seeds.end(), [](const TSeed &s) { return s.Factor() == 0; });
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < seeds.size(); ++i) {
        const bool isolated = negative ? !(seeds[i].Factor() < 0) : zero != seeds.end() && i != zero - seeds.begin();
        if (isolated)
            FSlot[i] = 0;
        order.push_back(i);
    }
    // Seeds at one place: all but one own no area, whichever it is.
    std::sort(order.begin(), order.end(), [&seeds](std::uint32_t a, std::uint32_t b) {
        const TPoint p = seeds[a].Coo(), q = seeds[b].Coo();
        return p.X != q.X ? p.X < q.X : p.Y < q.Y;
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const TPoint p = seeds[order[k - 1]].Coo(), q = seeds[order[k]].Coo();
        if (p.X == q.X && p.Y == q.Y)
            FSlot[order[k - 1]] = FSlot[order[k]] = 0;
    }
    for (std::uint32_t &slot : FSlot) {
        if (slot == 0) {
            slot = static_cast<std::uint32_t>(FPoints.size());
            FPoints.emplace_back();
        }
    }
}

TPointCells::TPointCells(std::size_t seeds, const std::vector<std::uint32_t> &which) : FSlot(seeds, NoSlot)
{
    for (const std::uint32_t seed : which) {
        FSlot[seed] = static_cast<std::uint32_t>(FPoints.size());
        FPoints.emplace_back();
    }
}

void TPointCells::AddBand(const TWinnerRaster &band)
{
    if (FPoints.empty())
        return;
    for (std::int32_t y = band.Top; y < band.Top + band.Height; ++y) {
        for (std::int32_t x = 0; x < band.Width; ++x) {
            const std::uint32_t w = band.At(x, y);
            if (w < FSlot.size() && FSlot[w] != NoSlot)
                FPoints[FSlot[w]].push_back({x + 0.5L, y + 0.5L});
        }
    }
}
