#include "text/u_NumberReader.h"

#include "text/u_PowersOfTen.h"

#include <cmath>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The largest magnitude accepted: the value this reader itself gives the text
// 1.7e308, so that text is accepted and anything that reads larger is not.
TExtended LargestAccepted()
{
    static const TExtended largest = *ScaleByPowerOfTen(17.0L, 307);
    return largest;
}

// Where the parts of a field of the accepted form lie.
struct TNumberText
{
    bool Negative = false;
    qsizetype IntegerStart = 0;
    qsizetype IntegerEnd = 0;
    qsizetype FractionStart = 0;
    qsizetype FractionEnd = 0;
    std::int64_t Exponent = 0;
};

// A field as the reader sees it: every "." reads as the separator, the same
// as replacing them first.
struct TSeparatedField
{
    QStringView Text;
    QChar Separator;

    qsizetype size() const { return Text.size(); }
    QChar operator[](qsizetype i) const { return Text[i] == u'.' ? Separator : Text[i]; }
};

// Reads an optional sign and the exponent's digits from `pos`, one at a time
// until the exponent reaches 500; returns where it stopped.
qsizetype ScanExponent(TSeparatedField field, qsizetype pos, std::int64_t &exponent)
{
    bool negative = false;
    if (pos < field.size() && (field[pos] == u'+' || field[pos] == u'-')) {
        negative = field[pos] == u'-';
        ++pos;
    }
    while (pos < field.size() && IsDigit(field[pos]) && exponent < 500) {
        exponent = exponent * 10 + (field[pos].unicode() - u'0');
        ++pos;
    }
    if (negative)
        exponent = -exponent;
    return pos;
}

// Checks the field's form and finds its parts; on refusal says why and where.
std::optional<TNumberText> ScanNumber(QStringView field, QChar decimalSeparator, TNumberReading &reading)
{
    const TSeparatedField at{field, decimalSeparator};
    const qsizetype size = field.size();
    const auto refuse = [&reading](TNumberRefusal why, qsizetype pos) -> std::optional<TNumberText> {
        reading.Refusal = why;
        reading.Position = pos;
        return std::nullopt;
    };

    TNumberText text;
    qsizetype pos = 0;
    while (pos < size && at[pos] == u' ')
        ++pos;
    if (pos < size && (at[pos] == u'+' || at[pos] == u'-')) {
        text.Negative = at[pos] == u'-';
        ++pos;
    }

    text.IntegerStart = pos;
    while (pos < size && IsDigit(at[pos]))
        ++pos;
    text.IntegerEnd = pos;
    bool hasSeparator = false;
    text.FractionStart = pos;
    if (pos < size && at[pos] == decimalSeparator) {
        hasSeparator = true;
        ++pos;
        text.FractionStart = pos;
        while (pos < size && IsDigit(at[pos]))
            ++pos;
    }
    text.FractionEnd = pos;
    if (text.IntegerEnd == text.IntegerStart && !hasSeparator)
        return refuse(TNumberRefusal::NoDigits, pos);

    if (pos < size && (at[pos] == u'E' || at[pos] == u'e')) {
        pos = ScanExponent(at, pos + 1, text.Exponent);
        if (pos < size && IsDigit(at[pos]))
            return refuse(TNumberRefusal::ExponentTooLong, pos);
    }

    while (pos < size && at[pos] == u' ')
        ++pos;
    if (pos != size)
        return refuse(TNumberRefusal::UnexpectedCharacter, pos);
    return text;
}

// The value of a scanned field, built and scaled in extended precision.
void BuildValue(QStringView field, const TNumberText &text, TNumberReading &reading)
{
    TExtended m = 0.0L;
    const auto addDigits = [&m, field](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && !std::isinf(m); ++i) {
            m = m * 10.0L;
            m = m + static_cast<TExtended>(field[i].unicode() - u'0');
        }
    };
    addDigits(text.IntegerStart, text.IntegerEnd);
    addDigits(text.FractionStart, text.FractionEnd);
    if (std::isinf(m)) {
        reading.Refusal = TNumberRefusal::ExtendedOverflow;
        return;
    }

    const std::int64_t n = text.Exponent - (text.FractionEnd - text.FractionStart);
    std::optional<TExtended> value = ScaleByPowerOfTen(m, n);
    if (!value) {
        const bool powerMissing = n <= -5120 || n >= 5120;
        reading.Refusal = powerMissing ? TNumberRefusal::PowerOfTenMissing : TNumberRefusal::ExtendedOverflow;
        return;
    }
    if (text.Negative)
        *value = -*value;
    if (std::fabs(*value) > LargestAccepted()) {
        reading.Refusal = TNumberRefusal::AboveLimit;
        return;
    }
    reading.Value = static_cast<double>(*value);
}

} // namespace

std::optional<TExtended> ScaleByPowerOfTen(TExtended m, std::int64_t n)
{
    if (n == 0)
        return m;
    const bool divide = n < 0;
    // |n| fits: the exponent is at most 4999 and the fraction digits a qsizetype.
    const std::int64_t magnitude = divide ? -n : n;
    const auto apply = [&](std::int64_t k) -> bool {
        const std::optional<TExtended> power = PowerOfTen(k);
        if (!power)
            return false;
        m = divide ? m / *power : m * *power;
        return true;
    };

    if (!apply(magnitude % 32))
        return std::nullopt;
    const std::int64_t thirtyTwos = (magnitude / 32) % 16;
    if (thirtyTwos != 0 && !apply(32 * thirtyTwos))
        return std::nullopt;
    const std::int64_t fiveTwelves = magnitude / 512;
    if (fiveTwelves != 0 && !apply(512 * fiveTwelves))
        return std::nullopt;
    if (std::isinf(m))
        return std::nullopt;
    return m;
}

TNumberReading ReadNumberExplained(QStringView field, QChar decimalSeparator)
{
    TNumberReading reading;
    if (const std::optional<TNumberText> text = ScanNumber(field, decimalSeparator, reading))
        BuildValue(field, *text, reading);
    return reading;
}

std::optional<double> ReadNumber(QStringView field, QChar decimalSeparator)
{
    return ReadNumberExplained(field, decimalSeparator).Value;
}
