/*
 * Turns a text field into a double, or into nothing when it is malformed or too large. ReadNumber
 * scans once from left to right, noting where the integer and fraction digits lie, then gathers
 * them into one extended-precision whole number. ScaleByPowerOfTen places the decimal point in a
 * single step afterwards. The upper limit is computed by that same scaling, so it carries the same
 * rounding as the values compared with it.
 */
#include "u_NumberReader.h"

#include "u_PowersOfTen.h"

#include <cmath>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The largest magnitude accepted: the value this reader itself gives the text
// 1.7e308, so that text is accepted and anything that reads larger is not.
TExtended LargestAccepted()
{
    // 1.7e308 has the digits 17 and one fraction digit, hence the power 308 - 1 = 307.
    static const TExtended largest = *ScaleByPowerOfTen(17.0L, 307);
    return largest;
}

} // namespace

std::optional<TExtended> ScaleByPowerOfTen(TExtended m, std::int64_t n)
{
    if (n == 0)
        return m;
    const bool divide = n < 0;
    // |n| fits: the exponent is at most 4999 and the fraction digits a qsizetype.
    const std::int64_t magnitude = divide ? -n : n;
    // Multiplies or divides m by one power; a power that PowerOfTen does not supply makes the
    // whole scaling fail.
    const auto apply = [&](std::int64_t k) -> bool {
        const std::optional<TExtended> power = PowerOfTen(k);
        if (!power)
            return false;
        m = divide ? m / *power : m * *power;
        return true;
    };

    // The exponent is split into a remainder below 32, a multiple of 32 below 512, and a multiple
    // of 512. For 1000 that is 8 + 480 + 512. Each step rounds, so changing the split or its order
    // can change the last bits of a result.
    if (!apply(magnitude % 32))
        return std::nullopt;
    const std::int64_t thirtyTwos = (magnitude / 32) % 16;
    if (thirtyTwos != 0 && !apply(32 * thirtyTwos))
        return std::nullopt;
    const std::int64_t fiveTwelves = magnitude / 512;
    if (fiveTwelves != 0 && !apply(512 * fiveTwelves))
        return std::nullopt;
    // The product may leave even the extended range; that counts as no number.
    if (std::isinf(m))
        return std::nullopt;
    return m;
}

std::optional<double> ReadNumber(QStringView field, QChar decimalSeparator)
{
    // Every "." reads as the separator: the same as replacing them first.
    const auto at = [field, decimalSeparator](qsizetype i) {
        return field[i] == u'.' ? decimalSeparator : field[i];
    };
    const qsizetype size = field.size();

    qsizetype pos = 0;
    while (pos < size && at(pos) == u' ')
        ++pos;

    bool negative = false;
    if (pos < size && (at(pos) == u'+' || at(pos) == u'-')) {
        negative = at(pos) == u'-';
        ++pos;
    }

    const qsizetype integerStart = pos;
    while (pos < size && IsDigit(at(pos)))
        ++pos;
    const qsizetype integerEnd = pos;

    bool hasSeparator = false;
    qsizetype fractionStart = pos;
    if (pos < size && at(pos) == decimalSeparator) {
        hasSeparator = true;
        ++pos;
        fractionStart = pos;
        while (pos < size && IsDigit(at(pos)))
            ++pos;
    }
    const qsizetype fractionEnd = pos;
    // Rejects an empty field, a bare sign and "e5". A separator alone passes and reads as 0.
    if (integerEnd == integerStart && !hasSeparator)
        return std::nullopt;

    std::int64_t exponent = 0;
    if (pos < size && (at(pos) == u'E' || at(pos) == u'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (at(pos) == u'+' || at(pos) == u'-')) {
            negativeExponent = at(pos) == u'-';
            ++pos;
        }
        // Stopping once the value reaches 500 caps it at 4999 and prevents integer overflow. In
        // "1e5000" the last 0 stays unread, so the field is rejected below. An "e" without digits
        // means exponent 0.
        while (pos < size && IsDigit(at(pos)) && exponent < 500) {
            exponent = exponent * 10 + (at(pos).unicode() - u'0');
            ++pos;
        }
        if (negativeExponent)
            exponent = -exponent;
    }

    while (pos < size && at(pos) == u' ')
        ++pos;
    // Only trailing blanks may follow the number, so "1 2" is refused.
    if (pos != size)
        return std::nullopt;

    TExtended m = 0.0L;
    // Appends digits as if there were no separator, and stops early once m is infinite.
    const auto addDigits = [&m, &at](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && !std::isinf(m); ++i) {
            m = m * 10.0L;
            m = m + static_cast<TExtended>(at(i).unicode() - u'0');
        }
    };
    addDigits(integerStart, integerEnd);
    addDigits(fractionStart, fractionEnd);
    if (std::isinf(m))
        return std::nullopt;

    // For "12.5e3", m is 125 and the power is 3 - 1 = 2, giving 12500.
    std::optional<TExtended> value = ScaleByPowerOfTen(m, exponent - (fractionEnd - fractionStart));
    if (!value)
        return std::nullopt;
    if (negative)
        *value = -*value;
    // Compared before narrowing, so the cast below receives only magnitudes a double can hold.
    if (std::fabs(*value) > LargestAccepted())
        return std::nullopt;
    return static_cast<double>(*value);
}
