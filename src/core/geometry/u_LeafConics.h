#pragma once

#include "predicates/u_ConicPoints.h"
#include "predicates/u_RootSign.h"

#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

// The conics of one square's seeds, in the forms the predicates compute
// with, shared by the square's edges and its stretches of the frame.

template <typename T>
constexpr bool IsFast = std::is_same_v<T, TFastNumber>;
template <typename T>
constexpr bool IsInterval = std::is_same_v<T, TInterval>;

// A value of the first filter as a plain number, for a rough first look.
inline TExtended RoughValue(const TFastNumber &v) { return v.Value(); }

inline TConicOf<TInterval> ConicBounds(const TConicOf<TFastNumber> &q)
{
    return {q.A.Bounds(), q.Bx.Bounds(), q.By.Bounds(), q.C.Bounds()};
}

// A conic in the forms of the filters and the exact one: the first made at
// once, the others when a predicate first needs them.
class TConicForms
{
public:
    TConicForms(const TLocalSite &a, const TLocalSite &b) : FA(a), FB(b), FFast(PairConic<TFastNumber>(a, b)) {}

    template <typename T>
    const TConicOf<T> &Get() const
    {
        if constexpr (IsFast<T>) {
            return FFast;
        } else if constexpr (IsInterval<T>) {
            if (!FInterval)
                FInterval = PairConic<TInterval>(FA, FB);
            return *FInterval;
        } else {
            if (!FExact)
                FExact = PairConic<TDyadic>(FA, FB);
            return *FExact;
        }
    }

private:
    TLocalSite FA, FB;
    TConicOf<TFastNumber> FFast;
    mutable std::optional<TConicOf<TInterval>> FInterval;
    mutable std::optional<TConicOf<TDyadic>> FExact;
};

// Every pair's conic of a square, made once for all the pairs that ask for
// it as their own or as a third seed's; Q_ji is -Q_ij.
class TLeafConics
{
public:
    void Reset(const std::vector<TLocalSite> &local)
    {
        FCount = local.size();
        FForms.clear();
        FForms.reserve(FCount * (FCount - 1) / 2);
        for (std::size_t i = 0; i < FCount; ++i) {
            for (std::size_t j = i + 1; j < FCount; ++j)
                FForms.emplace_back(local[i], local[j]);
        }
    }

    template <typename T>
    TConicOf<T> Get(std::size_t i, std::size_t j) const
    {
        if (i < j)
            return FForms[Index(i, j)].Get<T>();
        const TConicOf<T> &q = FForms[Index(j, i)].Get<T>();
        return {-q.A, -q.Bx, -q.By, -q.C};
    }

private:
    // Row i holds pairs (i, i+1) .. (i, n-1).
    std::size_t Index(std::size_t i, std::size_t j) const { return i * (2 * FCount - i - 1) / 2 + (j - i - 1); }

    std::size_t FCount = 0;
    std::vector<TConicForms> FForms;
};
