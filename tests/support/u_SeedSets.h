#pragma once

#include "base/u_TSeed.h"

#include <cstdint>

// Reproducible random seed lists for the raster tests and the benchmark.
struct TSeedSpread
{
    std::size_t Count = 0;
    // Positions are uniform over these pixels, bounds included.
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    // Factors are uniform between these.
    double LowFactor = 1.0;
    double HighFactor = 1.0;
    std::uint32_t GeneratorSeed = 1;
};

// The same list for the same spread, on every run: each seed draws its factor,
// colour, x and y, in that order, from one Mersenne Twister.
TSeedList RandomSeeds(const TSeedSpread &spread);

// `count` seeds anywhere in a width x height picture and a fifth of it around,
// with factors within `factorSpread` of 1.
TSeedList SpreadSeeds(std::uint32_t generatorSeed, std::size_t count, std::int32_t width, std::int32_t height,
                      double factorSpread);

// `count` seeds packed into the side x side square at (x0, y0), with factors
// within `factorSpread` of 1.
TSeedList PackedSeeds(std::uint32_t generatorSeed, std::size_t count, std::int32_t x0, std::int32_t y0,
                      std::int32_t side, double factorSpread);
