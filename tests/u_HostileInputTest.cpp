// Big and hostile input: nothing crashes, hangs or loses what it was given.

#include "base/u_Errors.h"
#include "text/u_FieldSplit.h"
#include "text/u_NumberReader.h"
#include "text/u_SeedParser.h"
#include "text/u_SourceText.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

TEST(HostileInputTest, AMillionLines)
{
    QString text;
    text.reserve(24000000);
    for (int i = 0; i < 1000000; ++i)
        text += QString::number(i % 100) + S(".5,") + QString::number((i * 7) % 100) + S(".25,#A0B0C0,1.5\r\n");
    TRandomGenerator generator(1);
    TSeedList seeds;
    ReadSeeds(text, TDrawingArea{1920, 1080}, QChar(u'.'), generator, seeds);
    ASSERT_EQ(seeds.size(), 1000000u);
    EXPECT_EQ(seeds[999999].Coo(), (TPoint{1910, 1007}));
}

TEST(HostileInputTest, LinesOfTenMegabytes)
{
    const qsizetype size = 10 * 1024 * 1024;
    TRandomGenerator generator(1);
    TSeedList seeds;
    const QStringList lines = {QString(size, QChar(u'7')) + S(",50"), // x overflows the extended range
                               S("1,") + QString(size, QChar(u'0')),  // y is 0 after ten million zeros
                               S(",").repeated(size / 2),             // five million fields
                               QString(size, QChar(u'"')),            // quotes all the way
                               S("50,50,#FF0000,") + QString(size, QChar(u' ')) + S("2")};
    ReadSeeds(lines.join(S("\r\n")), TDrawingArea{510, 622}, QChar(u'.'), generator, seeds);
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(seeds[0].Coo(), (TPoint{5, 0}));
    EXPECT_EQ(seeds[1].Factor(), 2.0) << "any number of blanks may lead";
}

TEST(HostileInputTest, ExponentsAndDigitRunsAroundTheLimits)
{
    const QChar dot(u'.');
    for (int k = 0; k <= 600; ++k) {
        // 10^k is accepted up to 10^308, written as digits or as an exponent.
        const bool fits = k <= 308;
        EXPECT_EQ(ReadNumber(S("1") + QString(k, QChar(u'0')), dot).has_value(), fits) << k;
        EXPECT_EQ(ReadNumber(S("1e") + QString::number(k), dot).has_value(), fits) << k;
        // Exponent digits are read until the exponent reaches 500.
        EXPECT_EQ(ReadNumber(S("1e-") + QString(k, QChar(u'0')) + S("1"), dot), 0.1) << k;
    }
    for (int k = 5100; k <= 5140; ++k) {
        // n = -k fraction digits: 10^(512 * floor(k / 512)) is needed, and 10^5120 does not exist.
        const std::optional<double> value = ReadNumber(S("0.") + QString(k - 1, QChar(u'0')) + S("1"), dot);
        EXPECT_EQ(value.has_value(), k < 5120) << k;
        if (value) {
            EXPECT_EQ(*value, 0.0);
        }
    }
    for (int k = 4920; k <= 4940; ++k) {
        // The digits alone overflow the extended range past 1.19e4932, even
        // when the exponent would bring the value back down.
        const std::optional<double> value = ReadNumber(QString(k, QChar(u'9')) + S("e-4900"), dot);
        if (k <= 4932) {
            ASSERT_TRUE(value) << k;
            EXPECT_NEAR(std::log10(*value), k - 4900, 1e-9) << k;
        } else {
            EXPECT_FALSE(value) << k;
        }
    }
}

TEST(HostileInputTest, NulAndLoneSurrogatesInTheText)
{
    TRandomGenerator generator(1);
    TSeedList seeds;
    const QString text = S("50,50") + QChar(u'\0') + S(",#FF0000,9\r\n") + QChar(0xDC00) + S(",1\r\n10,")
                         + QChar(0xDC00) + S("20\r\n") + QChar(0xD800) + S("5,5");
    ReadSeeds(text, TDrawingArea{100, 100}, QChar(u'.'), generator, seeds);
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(seeds[0].Factor(), 1.0) << "the line ends at its NUL";
    EXPECT_EQ(seeds[1].Coo(), (TPoint{10, 20})) << "the low surrogate after a comma belongs to no field";
}

TEST(HostileInputTest, ABigFileReadsWhole)
{
    // 200 MB of seed lines with long fractions, and a tail of invalid lines.
    const QByteArray line = "12.345678901234567890123456789012345678,45.6789012345678901234567890123,#A0B0C0,1.25\r\n";
    const qsizetype count = 200 * 1024 * 1024 / line.size();
    QByteArray bytes;
    bytes.reserve(count * line.size() + 64);
    for (qsizetype i = 0; i < count; ++i)
        bytes += line;
    bytes += "junk\n\r\n";
    std::optional<TTextEncoding> encoding;
    const QString text = DecodeSourceText(bytes, encoding);
    EXPECT_EQ(encoding, TTextEncoding::Legacy);
    TRandomGenerator generator(1);
    TSeedList seeds;
    ReadSeeds(text, TDrawingArea{510, 622}, QChar(u'.'), generator, seeds);
    EXPECT_EQ(static_cast<qsizetype>(seeds.size()), count);
}

} // namespace
