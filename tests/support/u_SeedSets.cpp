/*
 * Draws seeds from a generator built afresh on each call; SpreadSeeds and PackedSeeds only work
 * out the bounds for RandomSeeds.
 */
#include "u_SeedSets.h"

#include <random>

TSeedList RandomSeeds(const TSeedSpread &spread)
{
    std::mt19937 random(spread.GeneratorSeed);
    std::uniform_int_distribution<std::int32_t> x(spread.Left, spread.Right), y(spread.Top, spread.Bottom);
    std::uniform_real_distribution<double> factor(spread.LowFactor, spread.HighFactor);
    std::uniform_int_distribution<TColor> color(0, 0xFFFFFF);
    TSeedList seeds;
    seeds.reserve(spread.Count);
    for (std::size_t i = 0; i < spread.Count; ++i) {
        const double f = factor(random);
        const TColor c = color(random);
        // Braces evaluate x before y; as function arguments their order would be left open.
        const TPoint position{x(random), y(random)};
        seeds.emplace_back(position, c, f);
    }
    return seeds;
}

TSeedList SpreadSeeds(std::uint32_t generatorSeed, std::size_t count, std::int32_t width, std::int32_t height,
                      double factorSpread)
{
    // Integer division: a width of 100 gives columns -20 to 120.
    return RandomSeeds({count, -width / 5, -height / 5, width + width / 5, height + height / 5, 1.0 - factorSpread,
                        1.0 + factorSpread, generatorSeed});
}

TSeedList PackedSeeds(std::uint32_t generatorSeed, std::size_t count, std::int32_t x0, std::int32_t y0,
                      std::int32_t side, double factorSpread)
{
    // Bounds are included, hence the - 1: x0 = 10 and side = 5 give columns 10 to 14.
    return RandomSeeds(
        {count, x0, y0, x0 + side - 1, y0 + side - 1, 1.0 - factorSpread, 1.0 + factorSpread, generatorSeed});
}
