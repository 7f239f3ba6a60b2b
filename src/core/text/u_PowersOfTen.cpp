#include "text/u_PowersOfTen.h"

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {

constexpr std::int64_t LargestPower = 512 * 9;

// 10^k = 5^k * 2^k: build 5^k exactly in 32-bit limbs, then round its top to a
// 64-bit significand, half to even.
TExtended ExactPowerOfTen(int k)
{
    std::vector<std::uint32_t> limbs{1}; // little-endian
    for (int i = 0; i < k; ++i) {
        std::uint64_t carry = 0;
        for (auto &limb : limbs) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * 5u + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    const auto bitAt = [&limbs](std::int64_t i) { return (limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u; };
    const std::int64_t bits = static_cast<std::int64_t>(limbs.size()) * 32 - std::countl_zero(limbs.back());
    if (bits <= 64) {
        std::uint64_t value = 0;
        for (std::int64_t i = bits - 1; i >= 0; --i)
            value = (value << 1) | bitAt(i);
        return std::ldexp(static_cast<TExtended>(value), k);
    }

    const std::int64_t dropped = bits - 64;
    std::uint64_t significand = 0;
    for (std::int64_t i = bits - 1; i >= dropped; --i)
        significand = (significand << 1) | bitAt(i);
    const bool roundBit = bitAt(dropped - 1) != 0;
    bool sticky = false;
    for (std::int64_t i = dropped - 2; i >= 0 && !sticky; --i)
        sticky = bitAt(i) != 0;

    std::int64_t exponent = dropped + k;
    if (roundBit && (sticky || (significand & 1u) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of 64 bits: 2^64
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return std::ldexp(static_cast<TExtended>(significand), static_cast<int>(exponent));
}

struct TPowerTable
{
    std::array<TExtended, 32> Small{};
    std::array<TExtended, 16> ThirtyTwos{};
    std::array<TExtended, 10> FiveTwelves{};

    TPowerTable()
    {
        for (int i = 0; i < 32; ++i)
            Small[static_cast<std::size_t>(i)] = ExactPowerOfTen(i);
        for (int i = 0; i < 16; ++i)
            ThirtyTwos[static_cast<std::size_t>(i)] = ExactPowerOfTen(32 * i);
        for (int i = 0; i < 10; ++i)
            FiveTwelves[static_cast<std::size_t>(i)] = ExactPowerOfTen(512 * i);
    }
};

const TPowerTable &Table()
{
    static const TPowerTable table;
    return table;
}

} // namespace

std::optional<TExtended> PowerOfTen(std::int64_t k)
{
    if (k < 0)
        return std::nullopt;
    if (k < 32)
        return Table().Small[static_cast<std::size_t>(k)];
    if (k % 512 == 0)
        return k <= LargestPower ? std::optional(Table().FiveTwelves[static_cast<std::size_t>(k / 512)]) : std::nullopt;
    if (k % 32 == 0 && k < 512)
        return Table().ThirtyTwos[static_cast<std::size_t>(k / 32)];
    return std::nullopt;
}
