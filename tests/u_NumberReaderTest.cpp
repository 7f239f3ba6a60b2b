/*
 * Pins down, bit for bit, which double a decimal text yields and which texts are refused, then
 * checks the powers of ten such readings are scaled by. A table of cases feeds one parameterised
 * test, each row pairing a text and separator with a double or with no value. The power tests
 * compare table entries with the C library and with a run-time computation, then fix the order of
 * rounding when several powers are combined. Inputs of a million characters come last, where the
 * digit count alone decides between a value and a refusal.
 */
#include "text/u_NumberReader.h"
#include "text/u_PowersOfTen.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An empty expected value means the text must be refused, which differs from being read as zero:
// "." gives 0.0, while "" gives no value.
struct NumberCase
{
    QString text;
    std::optional<double> expected;
    char16_t separator = u'.';
};

// The test library finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Texts are cut at 60 characters because some rows run to thousands of digits.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.text.left(60).toStdString() << (c.text.size() > 60 ? "..." : "") << " with '"
        << QString(QChar(c.separator)).toStdString() << "'";
}

class ReadNumberTest : public testing::TestWithParam<NumberCase>
{};

TEST_P(ReadNumberTest, GivesTheExactDoubleOrRefuses)
{
    const NumberCase &c = GetParam();
    const std::optional<double> value = ReadNumber(c.text, QChar(c.separator));
    // Stops the test when only one side has a value, so both can be dereferenced below. The
    // message shows the number that came back for a text that should have been refused.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << (value ? *value : 0.0);
    if (value) {
        // Compares bytes because == takes -0.0 and 0.0 as equal, and rows such as "-0" and
        // "-1e-500" require the sign to survive.
        EXPECT_EQ(std::memcmp(&*value, &*c.expected, sizeof(double)), 0)
            << std::hexfloat << *value << " != " << *c.expected;
    }
}

// Latin-1 maps each byte to one character, so "\xA0" becomes a no-break space, which is refused
// where plain spaces around a number are accepted.
QString S(const char *text) { return QString::fromLatin1(text); }
QString Repeat(const char *piece, qsizetype times) { return S(piece).repeated(times); }
const std::optional<double> Refused;

// An exponent mark without digits counts as exponent zero, so "2e-" is 2. Range applies to the
// digits before the exponent is used: 1 followed by 5000 zeros exceeds the extended range, so
// "e-5000" cannot bring it back to 1. Leading fraction zeros do no such harm: 4900 zeros and a 1
// make 4901 decimals, which e4901 cancels to give 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadNumberTest,
    testing::Values(
        NumberCase{S("50"), 50.0}, NumberCase{S("  50  "), 50.0}, NumberCase{S("\t50"), Refused},
        NumberCase{S("50\t"), Refused}, NumberCase{S(""), Refused}, NumberCase{S("   "), Refused},
        NumberCase{S("."), 0.0}, NumberCase{S("-."), -0.0}, NumberCase{S("-0"), -0.0}, NumberCase{S("+.5"), 0.5},
        NumberCase{S("-.5"), -0.5}, NumberCase{S("- 5"), Refused}, NumberCase{S("+-5"), Refused},
        NumberCase{S("1.5.5"), Refused}, NumberCase{S("5."), 5.0}, NumberCase{S("1e"), 1.0}, NumberCase{S("2e+"), 2.0},
        NumberCase{S("2e-"), 2.0}, NumberCase{S("1e1"), 10.0}, NumberCase{S("5E+1"), 50.0},
        NumberCase{S("e5"), Refused}, NumberCase{S(".e5"), 0.0}, NumberCase{S("1e5 "), 100000.0},
        NumberCase{S("1e 5"), Refused}, NumberCase{S("1e+-5"), Refused}, NumberCase{S("1e0000000000001"), 10.0},
        NumberCase{S("INF"), Refused}, NumberCase{S("NAN"), Refused}, NumberCase{S("1,5"), Refused},
        NumberCase{S("50%"), Refused}, NumberCase{S("1 000"), Refused}, NumberCase{S("0x10"), Refused},
        NumberCase{S("\xA0"
                     "5"),
                   Refused},
        NumberCase{S("0.1"), 0x1.999999999999ap-4}, NumberCase{S("7e-5"), 0x1.2599ed7c6fbd2p-14},
        NumberCase{S("123e4"), 1230000.0}, NumberCase{S("1e308"), 0x1.1ccf385ebc8a0p+1023},
        NumberCase{S("1e-300"), 0x1.56e1fc2f8f359p-997},
        // Above 1.7e308 is refused; 1.7e308 itself and its negative are not.
        NumberCase{S("1.7e308"), 0x1.e42d130773b76p+1023}, NumberCase{S("-1.7e308"), -0x1.e42d130773b76p+1023},
        NumberCase{S("17e307"), 0x1.e42d130773b76p+1023}, NumberCase{S("1.8e308"), Refused},
        NumberCase{S("1.7976931348623157e308"), Refused}, NumberCase{S("1e500"), Refused},
        NumberCase{S("1e499"), Refused}, NumberCase{S("1e5000"), Refused}, NumberCase{S("1e0500"), Refused},
        // Underflow is no error: tiny values round once, from extended to double.
        NumberCase{S("1e-500"), 0.0}, NumberCase{S("-1e-500"), -0.0}, NumberCase{S("1e-4999"), 0.0},
        NumberCase{S("4.9406564584124654e-324"), 0x0.0000000000001p-1022},
        NumberCase{S("2.4703282292062328e-324"), 0x0.0000000000001p-1022},
        NumberCase{S("2.4703282292062327e-324"), 0.0}, NumberCase{S("2.2250738585072014e-308"), 0x1p-1022},
        // Long digit runs accumulate in extended with two roundings per digit, so
        // this value just above a double midpoint lands on 2^53, not 2^53 + 2.
        NumberCase{S("9007199254740993.0000000000001"), 0x1p53},
        NumberCase{S("123456789012345678901234567890"), 0x1.8ee90ff6c373ep+96},
        NumberCase{S("12345678901234567890"), 0x1.56a95319d63e1p+63},
        NumberCase{S("0.") + Repeat("0", 4000) + S("1"), 0.0}, NumberCase{S("1") + Repeat("0", 300), 1e300},
        // Ten to the 5120 lies beyond the extended range, so asking for it refuses
        // the text even when it would only divide.
        NumberCase{S("0.") + Repeat("0", 5120), Refused}, NumberCase{S("1.") + Repeat("0", 5119), Refused},
        NumberCase{S("0.") + Repeat("0", 4900) + S("1e4901"), 1.0},
        NumberCase{S("1") + Repeat("0", 5000) + S("e-5000"), Refused},
        // The decimal separator is a parameter; "." always serves too.
        NumberCase{S("1,5"), 1.5, u','}, NumberCase{S("1.5"), 1.5, u','}, NumberCase{S("1.5,5"), Refused, u','},
        NumberCase{S(",5"), 0.5, u','}, NumberCase{S("1e5"), 100000.0, u','}));

TEST(PowerOfTenTest, AgreesWithTheCorrectlyRoundedLibraryValues)
{
    // An exponent splits into a part below 32, a multiple of 32 below 512 and a multiple of 512.
    // The largest sum is 31 + 480 + 4608 = 5119, so these lists cover the parts of every exponent
    // up to there.
    std::vector<std::int64_t> powers;
    for (std::int64_t k = 0; k < 32; ++k)
        powers.push_back(k);
    for (std::int64_t k = 32; k < 512; k += 32)
        powers.push_back(k);
    for (std::int64_t k = 512; k <= 4608; k += 512)
        powers.push_back(k);
    for (const std::int64_t k : powers) {
        const std::optional<TExtended> power = PowerOfTen(k);
        ASSERT_TRUE(power) << k;
        const TExtended library = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
        // Exact equality is intended: an error in the last place of a tabled power would carry
        // into every number scaled by it.
        EXPECT_EQ(*power, library) << "10^" << k;
        // The compiler's table against the same rounding done at run time.
        EXPECT_EQ(*power, RoundedPowerOfTen(static_cast<int>(k))) << "10^" << k;
    }
    EXPECT_FALSE(PowerOfTen(5120));
    // An exponent far past the last entry must be refused just like the first one beyond it.
    EXPECT_FALSE(PowerOfTen(512 * 1000));
}

TEST(ScaleByPowerOfTenTest, MultipliesInThreeRoundedSteps)
{
    // 10^-400 is reached by 10^16, then 10^384: two divisions, each rounded.
    const TExtended expected = (1.0L / *PowerOfTen(16)) / *PowerOfTen(384);
    EXPECT_EQ(*ScaleByPowerOfTen(1.0L, -400), expected);
    // 4933 is 5 + 320 + 4608, and each of those powers fits; only their product passes the largest
    // extended value, about 1.19e4932.
    EXPECT_FALSE(ScaleByPowerOfTen(1.0L, 4933)) << "overflow of the extended range";
    // Zero is refused too, since the missing power decides before the value does.
    EXPECT_FALSE(ScaleByPowerOfTen(0.0L, -5120));
}

TEST(ReadNumberTest, ReadsAMegabyteOfDigitsInLinearTime)
{
    EXPECT_FALSE(ReadNumber(Repeat("9", 1000000), QChar(u'.'))) << "the mantissa overflows";
    // The value would be zero, but a million decimals call for a power of ten far above 5119.
    EXPECT_EQ(ReadNumber(S("0.") + Repeat("0", 1000000), QChar(u'.')), Refused);
    // Leading zeros leave the mantissa at zero and add no decimals, so their number has no limit
    // here.
    EXPECT_EQ(ReadNumber(Repeat("0", 1000000) + S("1"), QChar(u'.')), 1.0);
}

} // namespace
