/*
 * Steps and scales a generator's state, or derives one from the clock.
 */
#include "base/u_RandomColor.h"

#include <chrono>

std::uint32_t TRandomGenerator::Next(std::uint32_t range)
{
    FState = FState * 134775813u + 1u;
    // Widened to 64 bits so the product cannot overflow: state 2^31 and range 10 give 5.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(FState) * range) >> 32);
}

std::uint32_t TRandomGenerator::StateFromClock()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks));
}
