#pragma once

#include <cstddef>
#include <vector>

// Which seeds can own an area by their factors alone, the others owning at
// most isolated points: where any factor is negative, the seeds of negative
// factors (each beats every other seed but at isolated points); else, where
// one is zero, the first zero factor (which beats every positive one so, and
// ties every later zero everywhere, which the first takes); else all.
// `factor(i)` is seed i's factor, seeds in list order.
template <typename Factor>
std::vector<bool> MayOwnArea(std::size_t count, const Factor &factor)
{
    bool negative = false;
    std::size_t zero = count;
    for (std::size_t i = 0; i < count; ++i) {
        negative = negative || factor(i) < 0;
        if (zero == count && factor(i) == 0)
            zero = i;
    }
    std::vector<bool> may(count);
    for (std::size_t i = 0; i < count; ++i)
        may[i] = negative ? factor(i) < 0 : zero == count || i == zero;
    return may;
}
