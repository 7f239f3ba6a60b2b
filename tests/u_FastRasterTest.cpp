/*
 * Holds the fast fill of the raster to the reference fill, bit for bit, on seed sets picked for
 * rounding, ties, overflow and distance. Cases() builds the sets, Render draws one of them with a
 * given method and keeps the pixels and the error text, and the parameterised test compares the
 * two results and then the winners behind them. Further tests cover the winners delivered in bands
 * and parts, pictures without pixels, and drawing again into an image already used. A seed's place
 * in its list matters throughout, because it settles ties.
 */
#include "base/u_Errors.h"
#include "raster/u_Raster.h"
#include "raster/u_WinnerBands.h"

#include "u_CaseNames.h"
#include "u_ImageCopies.h"
#include "u_SeedSets.h"
#include "u_TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>

namespace {

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// What one drawing left behind: the image's bytes and the error's message, empty when there was
// none. Both are kept so that two fills can be compared in failure as well as in success.
struct TDrawing
{
    QByteArray Pixels;
    QString Error;
};

// Turns an EQuilteryError into a value to compare; an exception of another type passes through and
// fails the test.
TDrawing Render(TFillMethod method, int w, int h, const TSeedList &seeds, bool euclidean, bool dots)
{
    TImage image;
    TDrawing result;
    try {
        Draw(image, w, h, seeds, euclidean, dots, method);
    } catch (const EQuilteryError &error) {
        result.Error = error.Message();
    }
    // Taken after a failure as well, so both methods must also leave the same image behind when
    // they give up.
    result.Pixels = ImageBytes(image);
    return result;
}

struct TCase
{
    std::string Name;
    int Width;
    int Height;
    TSeedList Seeds;
};

void PrintTo(const TCase &c, std::ostream *os) { *os << c.Name; }

// Spreads the indices over the 24 colour bits, so that a wrong owner shows as a wrong pixel. The
// multiplier is odd, which makes the low 24 bits different for any two indices below 2^24: 0 gives
// 0 and 1 gives 0x3779B1.
TColor ColorOf(std::size_t i) { return static_cast<TColor>((i * 2654435761u) & 0xFFFFFFu); }

// Builds seeds from bare positions and factors in the order given. The list's size before each
// insertion is the new seed's index, and so decides its colour.
TSeedList Listed(std::initializer_list<std::tuple<std::int32_t, std::int32_t, double>> items)
{
    TSeedList seeds;
    for (const auto &[x, y, f] : items)
        seeds.emplace_back(TPoint{x, y}, ColorOf(seeds.size()), f);
    return seeds;
}

// Gathers the seed sets with their picture sizes. Each stresses one way in which a faster fill
// could part from the plain loop; new ones can be added anywhere, except between the packed
// negative set and the loop that negates it.
std::vector<TCase> Cases()
{
    std::vector<TCase> cases;
    // Sizes on and off powers of two, down to a single pixel and a strip three pixels wide, so
    // that incomplete tiles at the edges are filled as well. The random seed depends on count and
    // width: 7 seeds at width 37 use 7 * 7919 + 37 = 55470, the same in each run.
    for (const auto &[w, h] : {std::pair{37, 23}, {257, 129}, {64, 64}, {1, 1}, {3, 300}}) {
        for (const std::size_t n : {1u, 2u, 7u, 40u, 250u}) {
            cases.push_back(
                {"random " + std::to_string(n) + " on " + std::to_string(w) + "x" + std::to_string(h), w, h,
                 SpreadSeeds(static_cast<std::uint32_t>(n * 7919 + static_cast<std::size_t>(w)), n, w, h, 0.5)});
        }
    }
    cases.push_back({"equal factors", 200, 150, SpreadSeeds(5, 120, 200, 150, 0.0)});
    cases.push_back({"clustered near-equal factors", 160, 120, PackedSeeds(300, 300, 70, 50, 16, 1e-9)});
    cases.push_back({"clustered equal factors", 100, 100, PackedSeeds(200, 200, 10, 80, 6, 0.0)});
    cases.push_back({"clustered outside", 120, 90, PackedSeeds(150, 150, -40, 30, 12, 1e-6)});
    cases.push_back({"clustered factors a few ulps apart", 90, 70, PackedSeeds(250, 250, 30, 20, 5, 4e-16)});
    cases.push_back({"clustered beyond 4096", 40, 30, PackedSeeds(300, 300, 5000, 10, 16, 1e-9)});
    cases.push_back({"clustered beyond 2^24", 40, 30, PackedSeeds(200, 200, 10, 16777300, 8, 1e-12)});
    // Above 2^24 a float holds only even integers, so B's 25010001 is rounded to 25010000 and
    // meets A's sum exactly.
    cases.push_back(
        {"float-rounded squares decide", 8, 8, [] {
             // From pixel (0, 0): A at dx -5000, dy -100 and B at dx -5001, dy 0
             // have the same rounded sum 25010000, though B's true one is 1 more;
             // B's slightly smaller factor makes it the winner there.
             TSeedList seeds{TSeed(TPoint{5000, 100}, 0x0000FF, 1.0), TSeed(TPoint{5001, 0}, 0x00FF00, 1.0 - 1e-12)};
             // Ten more seeds at A's position with factors from 1.0000000001 to 1.000000001. They
             // are slightly heavier than A and come after it, so they add close rivals without
             // changing who should win.
             for (int k = 1; k <= 10; ++k)
                 seeds.emplace_back(TPoint{5000, 100}, ColorOf(static_cast<std::size_t>(k)), 1.0 + k * 1e-10);
             return seeds;
         }()});
    cases.push_back({"a far band beyond 4096", 20, 300, [] {
                         // A dense band far to the right: many seeds survive in every tile.
                         TSeedList seeds;
                         std::mt19937 random(4097);
                         // The band starts at column 5000 and the picture ends at column 19, so
                         // the seeds are almost equally far from any pixel, and with factors
                         // within 1e-9 of 1 few can be ruled out early.
                         std::uniform_int_distribution<int> x(5000, 5020), y(0, 299);
                         std::uniform_real_distribution<double> factor(1.0 - 1e-9, 1.0 + 1e-9);
                         for (std::size_t i = 0; i < 3000; ++i)
                             seeds.emplace_back(TPoint{x(random), y(random)}, ColorOf(i), factor(random));
                         return seeds;
                     }()});
    // Enough seeds over several top tiles that each tile starts from those
    // near it only: factors far apart, so that light seeds far off still win
    // there, some of them outside the picture; and a lattice of ties.
    cases.push_back({"factors far apart over four tiles", 300, 270,
                     RandomSeeds(TSeedSpread{300, -200, -200, 500, 470, 0.05, 3.0, 77})});
    cases.push_back({"a lattice over four tiles", 300, 270, [] {
                         TSeedList seeds;
                         // 18 rows (5 to 260) of 20 seeds (0 to 285) give 360 seeds of one factor,
                         // so distance and list order alone decide.
                         for (std::int32_t y = 5; y < 270; y += 15) {
                             for (std::int32_t x = 0; x < 300; x += 15)
                                 seeds.emplace_back(TPoint{x, y}, ColorOf(seeds.size()), 1.0);
                         }
                         return seeds;
                     }()});
    // The repeated entries differ only in colour and place in the list, so the earlier must win;
    // the fifth seed shares the first position but has a smaller factor, although it comes last.
    cases.push_back({"duplicates", 90, 70,
                     Listed({{20, 20, 1.0}, {20, 20, 1.0}, {60, 40, 2.0}, {60, 40, 2.0}, {20, 20, 0.999999}})});
    // Pixel (40, 30) is exactly 20 from each of the first four seeds, under either measure, and
    // the first listed must take it.
    cases.push_back({"ties on bisectors", 81, 61,
                     Listed({{20, 30, 1.0}, {60, 30, 1.0}, {40, 10, 1.0}, {40, 50, 1.0}, {0, 0, 1.0}, {80, 60, 1.0}})});
    // The other four seeds are each exactly 5 from the first by the Euclidean measure, at steps
    // such as (3, 4) and (5, 0), but 7 or 5 by the Manhattan one.
    cases.push_back(
        {"lattice ties", 60, 60, Listed({{30, 30, 1.0}, {33, 34, 1.0}, {35, 30, 1.0}, {30, 25, 1.0}, {27, 26, 1.0}})});
    // The two zeros compare equal but differ in their sign bit, so code that ordered factors by
    // their bits would disagree with the reference.
    cases.push_back({"zero and negative zero factors", 70, 50,
                     Listed({{10, 10, 1.0}, {30, 20, 0.0}, {50, 30, -0.0}, {60, 40, 0.0}})});
    cases.push_back(
        {"negative factors", 70, 50, Listed({{10, 10, 1.0}, {30, 20, -1.0}, {50, 30, -1.5}, {60, 40, 2.0}})});
    // 5e-324 is the smallest positive double and 0x1p-1022 the smallest normal one; the set
    // straddles that limit, where precision drops away and flushing to zero would show.
    cases.push_back(
        {"tiny and subnormal factors", 70, 50,
         Listed({{10, 10, 1e-300}, {30, 20, 5e-324}, {50, 30, 1e-310}, {60, 40, 2e-300}, {5, 45, 0x1p-1022}})});
    cases.push_back({"huge finite factors", 70, 50, Listed({{10, 10, 1e300}, {30, 20, 3e300}, {50, 30, 1.1e300}})});
    cases.push_back({"overflow", 40, 30, Listed({{5, 5, 1.0}, {0, 0, 1e307}, {30, 20, 1e308}})});
    cases.push_back({"overflow late", 300, 3, Listed({{0, 0, 1.0}, {0, 0, 1e306}})});
    cases.push_back(
        {"far seeds beyond 4096", 60, 40,
         Listed({{5000, 20, 1.0}, {-4500, 10, 1.0}, {30, 9000, 1.0}, {20, 20, 0.0001}, {4200, 4100, 0.02}})});
    // 16777219 is 2^24 + 3, an odd number that a float cannot hold, so a fill that took positions
    // as floats without care would move this seed.
    cases.push_back({"far seeds beyond 2^24", 60, 40,
                     Listed({{20000000, 3, 1.0}, {-16777300, 30, 1.0}, {7, 16777219, 1.0}, {25, -30000000, 1e-6}})});
    // The difference between column 1 and Min32 is 2147483649, one more than a 32-bit integer can
    // hold in magnitude on the positive side by two, so differences wrap here and both methods
    // must agree on the outcome.
    cases.push_back({"seeds at the 32-bit limits", 50, 40,
                     Listed({{Max32, 0, 1.0},
                             {Min32, 10, 1.0},
                             {0, Max32, 1.0},
                             {10, Min32, 1.0},
                             {Min32 + 20, 20, 1.0},
                             {Max32 - 3, Min32 + 2, 1.0},
                             {25, 20, 1e-9}})});
    cases.push_back({"wrapping seeds among near ones", 90, 60, [] {
                         TSeedList seeds = SpreadSeeds(77, 60, 90, 60, 0.3);
                         // One seed goes in at index 10 and one at the end, so that wrapping seeds
                         // have ordinary ones before and after them in the order that settles
                         // ties.
                         seeds.insert(seeds.begin() + 10, TSeed(TPoint{Min32 + 40, Min32 + 30}, 0x123456, 1e-9));
                         seeds.emplace_back(TPoint{Min32, 5}, 0x654321, 1e-9);
                         return seeds;
                     }()});

    // Packed seeds, where one seed beats another pair by pair over whole
    // tiles: ties, shared positions, factors a last bit apart.
    cases.push_back(
        {"packed ties on a lattice", 150, 110, [] {
             // A 6x6 block from (70, 50) to (75, 55) with a single factor: neighbours one pixel
             // apart tie along whole lines of the picture.
             TSeedList seeds;
             for (int i = 0; i < 36; ++i)
                 seeds.emplace_back(TPoint{70 + i % 6, 50 + i / 6}, ColorOf(static_cast<std::size_t>(i)), 1.0);
             return seeds;
         }()});
    cases.push_back({"packed shared positions, factors a last bit apart", 140, 100, [] {
                         TSeedList seeds;
                         for (int i = 0; i < 120; ++i) {
                             double f = 1.0;
                             // Moves the factor up to four representable steps from 1, upwards for
                             // even i and downwards for odd. For i = 3, 21 % 5 = 1, so the factor
                             // is the double just below 1.
                             for (int k = 0; k < (i * 7) % 5; ++k)
                                 f = std::nextafter(f, i % 2 == 0 ? 2.0 : 0.0);
                             seeds.emplace_back(TPoint{60 + (i * 5) % 4, 40 + (i * 3) % 3},
                                                ColorOf(static_cast<std::size_t>(i)), f);
                         }
                         return seeds;
                     }()});
    cases.push_back({"two seeds a last bit apart", 200, 60, [] {
                         return TSeedList{TSeed(TPoint{90, 30}, 0x0000FF, 1.0),
                                          TSeed(TPoint{91, 30}, 0x00FF00, std::nextafter(1.0, 0.0)),
                                          TSeed(TPoint{90, 31}, 0xFF0000, std::nextafter(1.0, 2.0))};
                     }()});
    // Row 15 lies midway between the first two seeds, 10 rows from each, so wherever these two
    // lead there the whole row is a tie that the first must win.
    cases.push_back({"a border along a row", 90, 31,
                     Listed({{40, 5, 1.0}, {40, 25, 1.0}, {10, 15, 3.0}, {80, 15, std::nextafter(3.0, 4.0)}})});
    cases.push_back({
        "packed negative factors",
        120,
        90,
        PackedSeeds(91, 150, 55, 40, 5, 1e-9),
    });
    // Changes the set just added, so it must directly follow that push_back. Positions, colours
    // and order stay; only the sign of the factor turns.
    for (TSeed &seed : cases.back().Seeds)
        seed = TSeed(seed.Coo(), seed.Color(), -seed.Factor());
    cases.push_back({"packed with factors far apart", 130, 100, PackedSeeds(92, 200, 60, 45, 8, 0.5)});
    return cases;
}

// The parameters are a seed set, whether the measure is Euclidean, and whether dots are drawn, so
// each set is run in four ways.
class FastRasterTest : public testing::TestWithParam<std::tuple<TCase, bool, bool>>
{};

// Compares from the outside in: error text, image size, pixels, and then the owners from which the
// pixels are painted.
TEST_P(FastRasterTest, MatchesTheReferenceLoopBitForBit)
{
    const auto &[c, euclidean, dots] = GetParam();
    const TDrawing reference = Render(TFillMethod::Reference, c.Width, c.Height, c.Seeds, euclidean, dots);
    const TDrawing fast = Render(TFillMethod::Fastest, c.Width, c.Height, c.Seeds, euclidean, dots);
    EXPECT_EQ(fast.Error, reference.Error);
    ASSERT_EQ(fast.Pixels.size(), reference.Pixels.size());
    if (fast.Pixels != reference.Pixels) {
        // Reports only the first differing pixel, as one fault may spoil thousands. A pixel is
        // four bytes: at width 37, offset 300 is pixel 75, which is column 1 of row 2.
        for (qsizetype i = 0; i < fast.Pixels.size(); i += 4) {
            if (fast.Pixels.mid(i, 4) != reference.Pixels.mid(i, 4)) {
                ADD_FAILURE() << "first difference at pixel " << (i / 4) % c.Width << "," << (i / 4) / c.Width;
                break;
            }
        }
    }
    // When the reference fails there are no owners to compare; that both methods fail alike has
    // been checked above.
    if (!reference.Error.isEmpty())
        return;

    // The owners themselves, and the picture painted from them.
    const TWinnerRaster winners = FindWinners(c.Width, c.Height, c.Seeds, euclidean);
    // Owners are compared by index, which also tells apart two seeds that happen to have the same
    // colour.
    EXPECT_TRUE(winners.Winners == FindWinners(c.Width, c.Height, c.Seeds, euclidean, TFillMethod::Reference).Winners);
    TImage painted;
    PaintWinners(painted, winners, c.Seeds, dots);
    // Finding the winners and painting them in two steps must give the same bytes as Draw does in
    // one.
    EXPECT_EQ(ImageBytes(painted), reference.Pixels);
}

INSTANTIATE_TEST_SUITE_P(SeedSets, FastRasterTest,
                         testing::Combine(testing::ValuesIn(Cases()), testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<TCase, bool, bool>> &param) {
                             // The index at the end keeps names unique even if two sets' names
                             // become equal once CaseName has converted them.
                             return CaseName(std::get<0>(param.param).Name
                                             + (std::get<1>(param.param) ? " euclidean" : " manhattan")
                                             + (std::get<2>(param.param) ? " dots" : ""))
                                    + "_" + std::to_string(param.index);
                         });

// The winner raster in bands of rows, as the vector cells read it: each band
// the rows of the whole, to the last tie, whichever way it is filled, and
// the bands together the whole picture, the last one shorter. The parts
// handed on as they are filled cover each band once, in whole blocks of 4 x 4,
// and hold their owners by then.
TEST(FastRasterTest, BandsOfTheWinnerRasterAreTheWholeRowsForRow)
{
    // The positions at Max32 and Min32 make coordinate differences wrap, here in a picture tall
    // enough for several bands.
    const TSeedList far =
        Listed({{-3000, 200, 1.0}, {40, 300, 1.25}, {Max32, 10, 1.0}, {20, Min32, 0.8}, {5, 590, 1.0}});
    const TSeedList negative = Listed({{10, 100, -1.0}, {30, 400, -1.5}, {50, 10, 1.0}, {25, 599, -0.8}});
    struct TBanded
    {
        const char *Name;
        int Width, Height;
        TSeedList Seeds;
    };
    const TBanded cases[] = {{"spread", 300, 600, SpreadSeeds(41, 200, 300, 600, 0.3)},
                             {"packed", 64, 530, PackedSeeds(42, 300, 20, 250, 12, 1e-9)},
                             {"far and wrapping", 60, 600, far},
                             {"negative factors", 60, 600, negative},
                             {"exactly two bands", 40, 512, SpreadSeeds(43, 50, 40, 512, 0.3)}};
    for (const TBanded &c : cases) {
        for (const bool euclidean : {true, false}) {
            // Filled once and used as the yardstick for both methods below.
            const TWinnerRaster whole = FindWinners(c.Width, c.Height, c.Seeds, euclidean);
            for (const TFillMethod method : {TFillMethod::Fastest, TFillMethod::Reference}) {
                std::vector<std::uint32_t> joined;
                std::int32_t next = 0;
                std::mutex lock;
                // One counter for each pixel of the picture, raised when a part covers it, so that
                // gaps and overlaps can both be found.
                std::vector<int> covered(static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height), 0);
                // Gathered into one flag instead of an expectation for each pixel, which could
                // flood the output when a part is wrong.
                bool partsRight = true;
                TFilledWinners(c.Width, c.Height, c.Seeds, euclidean, method)
                    .ForEachBand(
                        [&](const TWinnerRaster &band) {
                            // Bands must come from the top down without gaps: each has to start at
                            // the row where the one before it ended, and joined relies on that
                            // order too.
                            EXPECT_EQ(band.Top, next) << c.Name;
                            EXPECT_EQ(band.Width, c.Width) << c.Name;
                            next = band.Top + band.Height;
                            joined.insert(joined.end(), band.Winners.begin(), band.Winners.end());
                        },
                        [&](const TWinnerRaster &band, const TWinnerSource::TPart &part) {
                            // Parts may be reported from several threads at once, so the counters
                            // and the flag are touched only under this lock.
                            const std::lock_guard<std::mutex> hold(lock);
                            // A part's bounds are inclusive, hence the + 1. An edge must fall on a
                            // multiple of 4 unless the picture ends there: with 530 rows the last
                            // part ends at row 529, and 530 is not such a multiple.
                            partsRight = partsRight && part.X0 % 4 == 0 && part.Y0 % 4 == 0
                                         && ((part.X1 + 1) % 4 == 0 || part.X1 + 1 == c.Width)
                                         && ((part.Y1 + 1) % 4 == 0 || part.Y1 + 1 == c.Height) && part.Y0 >= band.Top
                                         && part.Y1 < band.Top + band.Height;
                            for (std::int32_t y = part.Y0; y <= part.Y1; ++y) {
                                for (std::int32_t x = part.X0; x <= part.X1; ++x) {
                                    // Parts count rows from the top of the picture, not of the
                                    // band, so the index needs no offset by band.Top.
                                    ++covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.Width)
                                              + static_cast<std::size_t>(x)];
                                    partsRight = partsRight && band.At(x, y) == whole.At(x, y);
                                }
                            }
                        });
                EXPECT_TRUE(partsRight) << c.Name;
                // A count of 0 is a pixel that no part reported, 2 or more is one reported
                // repeatedly.
                EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; })) << c.Name;
                // Together with the check on band.Top this proves that the bands end exactly at
                // the last row.
                EXPECT_EQ(next, c.Height) << c.Name;
                // Wrapped in EXPECT_TRUE so that a mismatch prints the case and method and not two
                // long lists of owners.
                EXPECT_TRUE(joined == std::vector<std::uint32_t>(whole.Winners.begin(), whole.Winners.end()))
                    << c.Name << (euclidean ? " euclidean" : " manhattan")
                    << (method == TFillMethod::Reference ? ", reference" : "");
            }
        }
    }
}

// With no pixel to fill, no cost is computed, so even this factor must not raise an error.
TEST(FastRasterTest, NoPixelsIsNoErrorEitherWay)
{
    // An overflowing factor: either fill would fail on the first pixel.
    const TSeedList seeds = Listed({{0, 0, 1e308}});
    for (const TFillMethod method : {TFillMethod::Fastest, TFillMethod::Reference}) {
        // Each side is zero in turn, since a check of only one of them would let the other shape
        // through.
        for (const auto &[w, h] : {std::pair{0, 7}, {7, 0}}) {
            const TDrawing drawing = Render(method, w, h, seeds, true, true);
            EXPECT_TRUE(drawing.Error.isEmpty());
            EXPECT_TRUE(drawing.Pixels.isEmpty());
        }
    }
}

// Draws twice into one image of unchanged size. The second drawing has other seeds, the other
// measure and no dots, so a pixel left over from the first would stand out.
TEST(FastRasterTest, ReusesTheImageAndRepaintsEveryPixel)
{
    TImage image;
    Draw(image, 50, 40, SpreadSeeds(1, 30, 50, 40, 0.2), true, true);
    // Kept only to be compared with the address after the second drawing: equal addresses show
    // that the storage was reused.
    const TRGB32 *pixels = image.Row(0);
    const TSeedList second = SpreadSeeds(2, 30, 50, 40, 0.2);
    Draw(image, 50, 40, second, false, false);
    EXPECT_EQ(image.Row(0), pixels);
    TImage reference;
    Draw(reference, 50, 40, second, false, false, TFillMethod::Reference);
    // The reference starts from a fresh image, so it cannot contain anything of the first drawing.
    EXPECT_TRUE(image == reference);
}

} // namespace
