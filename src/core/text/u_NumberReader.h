#pragma once

#include "base/u_Extended.h"

#include <QChar>
#include <QStringView>

#include <cstdint>
#include <optional>

// Reads one field of a seed line as a number, or refuses it (empty result).
//
// Every "." is first taken as the decimal separator, so both serve as the
// decimal point, once per field. Accepted form: blanks (U+0020 only), one
// optional sign, digits, optionally the separator and more digits (at least one
// digit or the separator in all), optionally E or e with an optional sign and
// digits read only until the exponent reaches 500, then blanks and the end.
//
// The value is built in extended precision, M := M * 10 + digit per digit, then
// scaled by rounded powers of ten (see ScaleByPowerOfTen). It is refused when any
// step overflows the extended range or when its magnitude is above that of the
// text 1.7e308; otherwise it is rounded once to double (so it may be subnormal
// or zero, and "-0" reads as negative zero).
std::optional<double> ReadNumber(QStringView field, QChar decimalSeparator);

// Why a field was refused.
enum class TNumberRefusal {
    None,                // accepted
    NoDigits,            // neither a digit nor the separator before `Position`
    ExponentTooLong,     // an exponent digit left unread at `Position` (the exponent reached 500)
    UnexpectedCharacter, // the form ends before the character at `Position`
    ExtendedOverflow,    // the digits or their scaling overflow the extended range
    PowerOfTenMissing,   // a power of ten needed lies beyond the extended range (10^5120 and up)
    AboveLimit,          // the magnitude is above that of the text 1.7e308
};

// ReadNumber's decision with its reason: `Value` is set exactly when ReadNumber
// gives one; otherwise `Refusal` says why, and for the first three reasons
// `Position` is the UTF-16 index in the field where reading stopped.
struct TNumberReading
{
    std::optional<double> Value;
    TNumberRefusal Refusal = TNumberRefusal::None;
    qsizetype Position = 0;
};
TNumberReading ReadNumberExplained(QStringView field, QChar decimalSeparator);

// M scaled by 10^n: by P(|n| mod 32), then P(32 * (floor(|n|/32) mod 16)), then
// P(512 * floor(|n|/512)), each step skipped when its power is 10^0, multiplying
// for n > 0 and dividing for n < 0. Empty when a power needed lies beyond the
// extended range (even when it would only divide) or when the result overflows.
std::optional<TExtended> ScaleByPowerOfTen(TExtended m, std::int64_t n);
