#pragma once

#include "base/u_Const.h"

#include <cstdint>

// The process's pseudo-random generator for seed colours: a 32-bit linear
// congruential generator. The caller owns the one instance and its state, so a
// drawing can be reproduced by setting the state before it.
class TRandomGenerator
{
public:
    explicit TRandomGenerator(std::uint32_t state = 0) : FState(state) {}

    std::uint32_t State() const { return FState; }
    void SetState(std::uint32_t state) { FState = state; }

    // Advances the state one step, then yields floor(state * range / 2^32),
    // a value in 0 .. range - 1.
    std::uint32_t Next(std::uint32_t range);

    // The next random colour: one draw over all 2^24 colours, used as a TColor.
    TColor NextColor() { return Next(16777216u); }

    // A state for a new run, from the high-resolution clock.
    static std::uint32_t StateFromClock();

private:
    std::uint32_t FState;
};
