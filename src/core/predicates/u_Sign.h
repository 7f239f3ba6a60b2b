#pragma once

#include <optional>

// What a predicate answers: the sign of an exact value. A filter that cannot
// tell says so with an empty optional, and its caller asks the exact path.
enum class TSign : signed char { Negative = -1, Zero = 0, Positive = 1 };

using TMaybeSign = std::optional<TSign>;

constexpr TSign operator-(TSign s) { return static_cast<TSign>(-static_cast<int>(s)); }

constexpr TSign operator*(TSign a, TSign b) { return static_cast<TSign>(static_cast<int>(a) * static_cast<int>(b)); }

template <typename T>
constexpr TSign SignOfNumber(T value)
{
    return value > 0 ? TSign::Positive : value < 0 ? TSign::Negative : TSign::Zero;
}

constexpr int AsInt(TSign s) { return static_cast<int>(s); }
