#pragma once

#include "base/u_Extended.h"
#include "base/u_TSeed.h"

// The value the diagram compares for one seed at one pixel, shared by every
// fill so that all of them decide exactly alike.

// factor * distance in extended precision, rounded once to double. Infinite
// when the product does not fit a double (the caller decides what that means).
inline double WeightedProduct(double factor, double distance)
{
    return static_cast<double>(static_cast<TExtended>(factor) * static_cast<TExtended>(distance));
}

// The seed's weighted distance from `pixel`: Factor * CalcDistance(pixel, Coo).
inline double WeightedDistance(const TSeed &seed, TPoint pixel, bool euclidean)
{
    return WeightedProduct(seed.Factor(), CalcDistance(pixel, seed.Coo(), euclidean));
}
