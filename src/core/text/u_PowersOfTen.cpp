#include "text/u_PowersOfTen.h"

#include <array>
#include <bit>

namespace {

constexpr int LargestPower = 512 * 9;

// 5^4608 has 10,700 bits.
constexpr std::size_t MostLimbs = 336;

// A natural number in 32-bit limbs, little-endian; 1 to begin with.
struct TNatural
{
    std::array<std::uint32_t, MostLimbs> Limbs{1};
    std::size_t Size = 1;

    // Times 5^n, 0 <= n <= 13 (5^13 < 2^31, so a limb's product and carry fit
    // in 64 bits).
    constexpr void TimesPowerOfFive(int n)
    {
        std::uint64_t factor = 1;
        for (int i = 0; i < n; ++i)
            factor *= 5;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < Size; ++i) {
            const std::uint64_t v = std::uint64_t{Limbs[i]} * factor + carry;
            Limbs[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            Limbs[Size++] = static_cast<std::uint32_t>(carry);
    }

    constexpr unsigned Bit(std::int64_t i) const { return (Limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u; }

    constexpr std::int64_t Bits() const
    {
        return static_cast<std::int64_t>(Size) * 32 - std::countl_zero(Limbs[Size - 1]);
    }
};

// 2^e for 0 <= e < 16384, exact: only powers of two are multiplied.
constexpr TExtended TwoTo(std::int64_t e)
{
    TExtended result = 1, square = 2;
    for (; e > 0; e >>= 1) {
        if ((e & 1) != 0)
            result *= square;
        if (e > 1)
            square *= square;
    }
    return result;
}

// 10^k = 5^k * 2^k: the top 64 bits of 5^k, rounded half to even by the bits
// below them, times a power of two.
constexpr TExtended Rounded(const TNatural &five, int k)
{
    const std::int64_t bits = five.Bits();
    const std::int64_t dropped = bits > 64 ? bits - 64 : 0;
    std::uint64_t significand = 0;
    for (std::int64_t i = bits - 1; i >= dropped; --i)
        significand = (significand << 1) | five.Bit(i);
    std::int64_t exponent = dropped + k;
    if (dropped > 0 && five.Bit(dropped - 1) != 0) {
        bool sticky = false;
        for (std::int64_t i = dropped - 2; i >= 0 && !sticky; --i)
            sticky = five.Bit(i) != 0;
        if (sticky || (significand & 1u) != 0) {
            ++significand;
            if (significand == 0) { // carried out of 64 bits: 2^64
                significand = std::uint64_t{1} << 63;
                ++exponent;
            }
        }
    }
    return static_cast<TExtended>(significand) * TwoTo(exponent);
}

struct TPowerTable
{
    std::array<TExtended, 32> Small{};
    std::array<TExtended, 16> ThirtyTwos{};
    std::array<TExtended, 10> FiveTwelves{};
};

// 5^k from 5^from, from <= k.
constexpr void RaiseTo(TNatural &five, int from, int k)
{
    for (; from < k; from += 13)
        five.TimesPowerOfFive(k - from < 13 ? k - from : 13);
}

// Every power in one pass from 5^0 up to 5^4608.
constexpr TPowerTable MakeTable()
{
    TPowerTable table;
    TNatural five;
    int k = 0;
    const auto next = [&](int power) {
        RaiseTo(five, k, power);
        k = power;
        return Rounded(five, k);
    };
    for (int i = 0; i < 32; ++i)
        table.Small[static_cast<std::size_t>(i)] = next(i);
    for (int i = 0; i < 16; ++i)
        table.ThirtyTwos[static_cast<std::size_t>(i)] = i == 0 ? table.Small[0] : next(32 * i);
    for (int i = 0; i < 10; ++i)
        table.FiveTwelves[static_cast<std::size_t>(i)] = i == 0 ? table.Small[0] : next(512 * i);
    return table;
}

constexpr TPowerTable Table = MakeTable();

} // namespace

std::optional<TExtended> PowerOfTen(std::int64_t k)
{
    if (k < 0)
        return std::nullopt;
    if (k < 32)
        return Table.Small[static_cast<std::size_t>(k)];
    if (k % 512 == 0)
        return k <= LargestPower ? std::optional(Table.FiveTwelves[static_cast<std::size_t>(k / 512)]) : std::nullopt;
    if (k % 32 == 0 && k < 512)
        return Table.ThirtyTwos[static_cast<std::size_t>(k / 32)];
    return std::nullopt;
}

TExtended RoundedPowerOfTen(int k)
{
    TNatural five;
    RaiseTo(five, 0, k);
    return Rounded(five, k);
}
