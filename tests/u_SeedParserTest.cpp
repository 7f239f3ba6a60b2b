/*
 * Checks how lines of text become seeds and how percentages become pixels. Each parsing case gives
 * a text with the seeds expected from it, and a second generator started from the same state
 * replays the colour draws, so both the colours and their number are checked. A long generated
 * text is then read three ways, with an observer wanting reasons, with one that does not and with
 * none, and the results must agree.
 */
#include "text/u_SeedParser.h"
#include "base/u_Errors.h"
#include "text/u_PercentToPixel.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t GeneratorState = 20261216;
// An empty optional, used in the tables to say that the line names no colour and one is drawn.
const std::optional<TColor> Random;

struct ExpectedSeed
{
    std::int32_t x;
    std::int32_t y;
    std::optional<TColor> color; // empty: the generator's next colour
    double factor = 1.0;
};

struct ParseCase
{
    const char16_t *text;
    std::vector<ExpectedSeed> seeds;
    char16_t separator = u'.';
    std::int32_t width = 510;
    bool fails = false; // "Invalid floating point operation" after the seeds listed
};

// GoogleTest finds this by the argument's type and prints the text instead of raw bytes when a
// case fails.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << QString::fromUtf16(c.text).toStdString(); }

class ReadSeedsTest : public testing::TestWithParam<ParseCase>
{};

TEST_P(ReadSeedsTest, TurnsLinesIntoSeeds)
{
    const ParseCase &c = GetParam();
    TRandomGenerator generator(GeneratorState);
    TRandomGenerator reference(GeneratorState);
    TSeedList seeds{TSeed(TPoint{1, 1}, 1, 1.0)}; // emptied first
    bool failed = false;
    try {
        // Reading fails by throwing part way, so the checks below run in either case, on whatever
        // seeds were read until then.
        ReadSeeds(QString::fromUtf16(c.text), TDrawingArea{c.width, 622}, QChar(c.separator), generator, seeds);
    } catch (const EQuilteryError &error) {
        failed = true;
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid floating point operation"));
    }
    EXPECT_EQ(failed, c.fails);
    ASSERT_EQ(seeds.size(), c.seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const ExpectedSeed &e = c.seeds[i];
        EXPECT_EQ(seeds[i].Coo(), (TPoint{e.x, e.y})) << "seed " << i;
        // The reference generator draws only where no colour is expected, and in list order, so a
        // draw too many or too few shows up in later colours or in the final state.
        EXPECT_EQ(seeds[i].Color(), e.color ? *e.color : reference.NextColor()) << "seed " << i;
        EXPECT_EQ(seeds[i].Factor(), e.factor) << "seed " << i;
    }
    EXPECT_EQ(generator.State(), reference.State()) << "one draw per used two-field line, no more";
}

// Percentages are of 510 by 622 unless a width is given: 10.5% of 510 is 53.55, so 54. An
// unreadable factor means 1, an empty colour field black. A comma splits fields even when it is
// the decimal separator, so only the quoted "1,5" reads as 1.5. 1e9% gives 5100000000, which wraps
// by 2^32 to 805032704, whereas 1e20% is beyond 64 bits and fails. 1e500 skips its line, while
// 1e-500 reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadSeedsTest,
    testing::Values(
        ParseCase{u"50,50", {{255, 311, Random}}}, ParseCase{u"10.5,20,#FF0000,2", {{54, 124, 0x0000FF, 2.0}}},
        ParseCase{u"100,100", {{510, 622, Random}}}, ParseCase{u"-10,110", {{-51, 684, Random}}},
        ParseCase{u"15,50\r\n5,50", {{76, 311, Random}, {26, 311, Random}}}, ParseCase{u"10,20,", {{51, 124, 0}}},
        ParseCase{u"50,50,,3", {{255, 311, 0, 3.0}}}, ParseCase{u"50,50,#00FF00,abc", {{255, 311, 0x00FF00, 1.0}}},
        ParseCase{u"50,50,#FF0000,2,", {}}, ParseCase{u"1,2,3,4,5", {}}, ParseCase{u"a,b", {}}, ParseCase{u"", {}},
        ParseCase{u"\r\n", {}}, ParseCase{u",", {}}, ParseCase{u"50;50", {}},
        ParseCase{u" 50 , 50 ", {{255, 311, Random}}}, ParseCase{u"\t50,50", {}},
        ParseCase{u"1,000,50", {{5, 0, HexToColor(u"50")}}}, ParseCase{u"1e1,5E+1", {{51, 311, Random}}},
        ParseCase{u"1e,2e+", {{5, 12, Random}}}, ParseCase{u".5,.", {{3, 0, Random}}},
        ParseCase{u"+.5,-.5", {{3, -3, Random}}}, ParseCase{u"- 5,5", {}}, ParseCase{u"1.5.5,2", {}},
        ParseCase{u"1e500,5\r\n1e5000,5", {}}, ParseCase{u"1e-500,5", {{0, 31, Random}}},
        ParseCase{u"1e9,50", {{805032704, 311, Random}}},
        ParseCase{u"50,50,#0000FF,0\r\n50,50,#0000FF,-2", {{255, 311, 0xFF0000, 0.0}, {255, 311, 0xFF0000, -2.0}}},
        ParseCase{u"0.1,50", {{1, 311, Random}}, u'.', 500}, ParseCase{u"1.5,20", {{8, 124, Random}}, u','},
        ParseCase{u"1,5,20", {{5, 31, HexToColor(u"20")}}, u','}, ParseCase{u"\"1,5\",20", {{8, 124, Random}}, u','},
        ParseCase{u"\"1,5\",20", {}}, ParseCase{u"\"10\",20", {{51, 124, Random}}}, ParseCase{u"\"ab\"cd,ef", {}},
        ParseCase{u"\"10\" ,20", {}}, ParseCase{u"10,\"2.5", {{51, 16, Random}}},
        ParseCase{u"50,50,\"#00FF00\"", {{255, 311, 0x00FF00}}}, ParseCase{u"\"\",20", {}},
        ParseCase{u"10,\u030120", {{51, 124, Random}}},
        ParseCase{u"50,50\r\n50,50", {{255, 311, Random}, {255, 311, Random}}},
        // Skipped lines and lines with a colour draw nothing; the order of draws is the line order.
        ParseCase{u"a,b\r\n10,10,#010203\r\n20,20\r\n,\r\n30,30",
                  {{51, 62, 0x030201}, {102, 124, Random}, {153, 187, Random}}},
        // A text ending in a line break has no empty line after it; a lone LF is no break.
        ParseCase{u"50,50\r\n", {{255, 311, Random}}}, ParseCase{u"50,50\n60,60", {}},
        // The failing line stops the reading; the seeds before it stay.
        ParseCase{u"50,50,#000001\r\n1e20,50\r\n60,60", {{255, 311, 0x010000}}, u'.', 510, true},
        ParseCase{u"50,1e20", {}, u'.', 510, true}, ParseCase{u"1.7e308,50", {}, u'.', 510, true},
        ParseCase{u"1e18,50", {{-1568800768, 311, Random}}}));

struct PixelCase
{
    std::int32_t size;
    double percent;
    std::int32_t expected;
};

class PercentToPixelTest : public testing::TestWithParam<PixelCase>
{};

TEST_P(PercentToPixelTest, RoundsHalvesToEvenInExtendedPrecision)
{
    EXPECT_EQ(PercentToPixel(GetParam().size, GetParam().percent), GetParam().expected);
}

// Halves go to the even neighbour: 76.5 to 76, 25.5 to 26, -1.5 to -2. 0.1% of 500 gives 1, not 0,
// because the double nearest 0.1 is slightly above it and the excess survives in extended
// precision. Large results keep their low 32 bits: 2^32 becomes 0 and 2^31 the smallest 32-bit
// value.
INSTANTIATE_TEST_SUITE_P(Values, PercentToPixelTest,
                         testing::Values(PixelCase{510, 15, 76}, PixelCase{510, 5, 26}, PixelCase{500, 0.1, 1},
                                         PixelCase{510, 100, 510}, PixelCase{510, -0.0, 0}, PixelCase{0, 1e300, 0},
                                         PixelCase{1, -50, 0}, PixelCase{1, -150, -2}, PixelCase{1, 250, 2},
                                         // 2^63 - 1024 is the largest extended below 2^63 here; wrapped to 32 bits.
                                         PixelCase{100, 0x1.fffffffffffffp62, -1024}, PixelCase{1, 429496729600.0, 0},
                                         PixelCase{1, 214748364800.0, std::numeric_limits<std::int32_t>::min()}));

// Remembers the seeds' lines, and says whether it wants the reasons too
// (then the text is read line by line).
class TSeedLines final : public TSeedTextObserver
{
public:
    explicit TSeedLines(bool reasons) : FReasons(reasons) {}
    bool WantsReasons() const override { return FReasons; }
    void SeedRead(qsizetype line, std::size_t index) override { Read.push_back({line, index}); }
    std::vector<std::pair<qsizetype, std::size_t>> Read;

private:
    bool FReasons;
};

struct TReading
{
    TSeedList Seeds;
    std::vector<std::pair<qsizetype, std::size_t>> Lines;
    std::uint32_t GeneratorState = 0;
    // Stays empty when the reading succeeds.
    QString Failure;
};

TReading Read(const QString &text, TSeedLines *observer)
{
    TReading out;
    TRandomGenerator generator(GeneratorState);
    try {
        // Reads straight into out.Seeds so that the seeds from before a failure are still there
        // after the catch.
        ReadSeeds(text, TDrawingArea{1920, 1080}, QChar(u'.'), generator, out.Seeds, observer);
    } catch (const EQuilteryError &error) {
        out.Failure = error.Message();
    }
    // Taken after a failure too: the draws made up to the failing line must match as well.
    out.GeneratorState = generator.State();
    if (observer)
        out.Lines = observer->Read;
    return out;
}

// A text of megabytes is read in blocks on all processors unless the reasons
// are wanted: the same seeds, colours drawn in the same order, the same
// lines, and a failure at the same line with the seeds before it.
TEST(ReadSeedsTest, ALongTextReadsAsLineByLine)
{
    const char16_t *kinds[] = {u"12.5,40", u"7,8,#102030", u"1,2,#A0B0C0,2.5", u"a,b",    u"",
                               u"3,4,,x",  u"\"5,5\",6",   u"1,2,3,4,5",       u"9,10\n", u"60,70,#FFFFFF,0",
                               u"-5,105",  u"\"1",         u"0.25,99.75"};
    for (const bool failing : {false, true}) {
        QString text;
        for (std::size_t line = 0; line < 300000; ++line) {
            // The failing line lies far into the text, with valid lines after it that must leave
            // neither a seed nor a draw behind, even if another block has already read them.
            text += failing && line == 271828 ? QStringView(u"1e20,5") : QStringView(kinds[line % std::size(kinds)]);
            text += u"\r\n";
        }
        TSeedLines inOrder(true), inBlocks(false);
        // inOrder wants reasons, so its reading is the line-by-line one that the other two are
        // measured against.
        const TReading expected = Read(text, &inOrder), blocks = Read(text, &inBlocks), bare = Read(text, nullptr);
        EXPECT_EQ(expected.Failure.isEmpty(), !failing);
        // Guards against comparing next to nothing: even the failing text must give many seeds
        // first.
        ASSERT_GT(expected.Seeds.size(), 100000u);
        for (const TReading *got : {&blocks, &bare}) {
            EXPECT_EQ(got->Failure, expected.Failure);
            EXPECT_EQ(got->GeneratorState, expected.GeneratorState);
            ASSERT_EQ(got->Seeds.size(), expected.Seeds.size());
            for (std::size_t i = 0; i < expected.Seeds.size(); ++i) {
                ASSERT_EQ(got->Seeds[i].Coo(), expected.Seeds[i].Coo()) << "seed " << i;
                ASSERT_EQ(got->Seeds[i].Color(), expected.Seeds[i].Color()) << "seed " << i;
                ASSERT_EQ(got->Seeds[i].Factor(), expected.Seeds[i].Factor()) << "seed " << i;
            }
        }
        EXPECT_EQ(blocks.Lines, expected.Lines);
        EXPECT_EQ(expected.Lines.size(), expected.Seeds.size());
    }
}

TEST(PercentToPixelTest, FailsOutsideTheSigned64BitRange)
{
    for (const double percent : {0x1p63 * 100, -0x1p63 * 100 * 1.0000001, 1e20 * 100, 1.7e308})
        EXPECT_THROW(PercentToPixel(510, percent), EQuilteryError) << percent;
    // 100 * -2^63 / 100 is exactly -2^63, whose low 32 bits are all zero; the signed range reaches
    // one further down than up.
    EXPECT_EQ(PercentToPixel(100, -0x1p63), 0) << "-2^63 itself is in range";
}

} // namespace
