// The vector cells against the raster: every pixel centre not within 0.01 px
// of a border lies in the path of the seed that owns the pixel, and in no
// other; an independent renderer paints the same colours; the file is valid
// in the ways a user meets first.

#include "base/u_Errors.h"
#include "geometry/u_PlaneGeometry.h"
#include "io/u_SvgEncoder.h"
#include "raster/u_Raster.h"
#include "vector/u_VectorCells.h"

#include "u_CaseNames.h"
#include "u_ChildProcess.h"
#include "u_SeedSets.h"
#include "u_SvgPaths.h"
#include "u_TestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace {

struct TSvgCase
{
    std::string Name;
    int Width;
    int Height;
    TSeedList Seeds;
    bool Euclidean = true;
    // How far the raster's weighted distances may be from the exact ones,
    // relative, where that moves a pixel: 0 where it cannot. Seeds so far
    // out that the raster's distances are rounded (offsets over 4096 px)
    // move pixels to a seed whose exact weighted distance at their centre
    // exceeds the smallest by at most 2^-22; Manhattan seeds whose factors
    // differ in their last place tie in distance over whole areas, where the
    // product's rounding to a double (2^-53 each) decides, within 2^-52.
    // Nowhere else may the two disagree.
    TExtended Rounded = 0;
};

void PrintTo(const TSvgCase &c, std::ostream *os) { *os << c.Name; }

TColor ColorOf(std::size_t i) { return static_cast<TColor>((i * 2654435761u + 0x123456u) & 0xFFFFFFu); }

TSeedList Listed(std::initializer_list<std::tuple<std::int32_t, std::int32_t, double>> items)
{
    TSeedList seeds;
    for (const auto &[x, y, f] : items)
        seeds.emplace_back(TPoint{x, y}, ColorOf(seeds.size()), f);
    return seeds;
}

// The same seeds with colours of their own, so that a colour names its seed.
TSeedList Distinct(TSeedList seeds)
{
    for (std::size_t i = 0; i < seeds.size(); ++i)
        seeds[i] = TSeed(seeds[i].Coo(), ColorOf(i), seeds[i].Factor());
    return seeds;
}

// Seeds with factor 1 at the given positions, each of its own colour.
template <typename Position>
TSeedList Placed(int count, Position position)
{
    TSeedList seeds;
    for (int i = 0; i < count; ++i)
        seeds.emplace_back(position(i), ColorOf(static_cast<std::size_t>(i)), 1.0);
    return seeds;
}

std::vector<TSvgCase> Cases()
{
    std::vector<TSvgCase> cases;
    for (const bool euclidean : {true, false}) {
        const std::string metric = euclidean ? " euclidean" : " manhattan";
        cases.push_back(
            {"spread, weighted" + metric, 200, 150, Distinct(SpreadSeeds(11, 40, 200, 150, 0.3)), euclidean});
        cases.push_back(
            {"spread, equal factors" + metric, 180, 120, Distinct(SpreadSeeds(12, 60, 180, 120, 0.0)), euclidean});
        cases.push_back({"packed, factors 1 +- 1e-9" + metric, 160, 120,
                         Distinct(PackedSeeds(13, 150, 75, 55, 6, 1e-9)), euclidean});
        cases.push_back(
            {"packed, factors far apart" + metric, 120, 90, Distinct(PackedSeeds(14, 80, 50, 40, 9, 0.6)), euclidean});
        cases.push_back({"equal positions, different factors" + metric, 150, 100,
                         [] {
                             TSeedList seeds;
                             const TSeedList places = SpreadSeeds(15, 10, 150, 100, 0.0);
                             for (std::size_t i = 0; i < 50; ++i)
                                 seeds.emplace_back(places[i % 10].Coo(), ColorOf(i),
                                                    0.6 + 0.05 * static_cast<double>((i * 7) % 11));
                             return seeds;
                         }(),
                         euclidean});
        cases.push_back(
            {"negative factors" + metric, 140, 100,
             Listed({{20, 30, -1.0}, {100, 70, -1.5}, {60, 10, -0.8}, {130, 95, -1.2}, {70, 50, 1.0}, {10, 90, 2.0}}),
             euclidean});
        cases.push_back({"zero and negative zero factors" + metric, 90, 60,
                         Listed({{10, 10, 1.0}, {30, 20, 0.0}, {50, 30, -0.0}, {60, 40, 0.0}, {80, 50, 2.0}}),
                         euclidean});
        cases.push_back({"seeds outside" + metric, 120, 80,
                         Listed({{-30, 40, 1.0},
                                 {150, 40, 0.9},
                                 {60, -50, 1.2},
                                 {60, 120, 1.1},
                                 {-200, -300, 0.5},
                                 {60, 40, 3.0},
                                 {3000, 20, 0.04}}),
                         euclidean});
        cases.push_back({"a lattice of ties" + metric, 100, 100,
                         [] {
                             TSeedList seeds;
                             for (int i = 0; i < 25; ++i)
                                 seeds.emplace_back(TPoint{10 + 20 * (i % 5), 10 + 20 * (i / 5)},
                                                    ColorOf(static_cast<std::size_t>(i)), 1.0);
                             return seeds;
                         }(),
                         euclidean});
        cases.push_back({"diagonal neighbours" + metric, 80, 80,
                         Listed({{20, 20, 1.0}, {40, 40, 1.0}, {60, 60, 1.0}, {20, 60, 1.0}, {60, 20, 1.0}}),
                         euclidean});
        cases.push_back(
            {"far seeds" + metric, 60, 1000,
             Listed({{-100000, 40, 1.0}, {-100001, 240, 1.0}, {30, -1000000, 0.1000004}, {200000, 500, 2.0000002}}),
             euclidean, euclidean ? 0x1p-22L : 0});
        cases.push_back({"a disc inside a cell" + metric, 100, 80,
                         Listed({{30, 40, 1.0}, {70, 40, 3.0}, {50, 10, 1.0}}), euclidean});
        cases.push_back({"one pixel" + metric, 1, 1, Listed({{0, 0, 1.0}, {1, 1, 1.0}}), euclidean});
        cases.push_back({"one seed" + metric, 7, 5, Listed({{3, 2, 1.0}}), euclidean});
        cases.push_back({"a thin row" + metric, 90, 1, Distinct(SpreadSeeds(16, 12, 90, 1, 0.4)), euclidean});
        cases.push_back({"a thin column" + metric, 1, 90, Distinct(SpreadSeeds(17, 12, 1, 90, 0.4)), euclidean});
        cases.push_back({"two by two" + metric, 2, 2, Listed({{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, 0.7}}), euclidean});
        // Two seeds far out whose Apollonius circles with the near one nearly
        // coincide along the whole picture.
        cases.push_back({"far seeds whose circles nearly coincide" + metric, 100, 100,
                         Listed({{-4200000, 50, 1e-5}, {50, 50, 1.0}, {-4200000, 51, 1e-5}}), euclidean});
        // Seeds of equal factors tie over whole areas where they lie
        // diagonally to each other under Manhattan distance; factors a few
        // units in their last place apart turn those ties into slivers some
        // 1e-13 px wide, and Euclidean borders into circles of 1e14 px.
        cases.push_back({"factors a few units in the last place apart" + metric, 36, 16,
                         [] {
                             const double nearOne = 1 + 66 * 0x1p-52;
                             return Listed({{-5, 11, nearOne},
                                            {18, 14, nearOne},
                                            {6, 6, 1},
                                            {15, 11, 1},
                                            {14, 14, 1},
                                            {20, 6, 1},
                                            {-5, 11, 1}});
                         }(),
                         euclidean});
        // Under Manhattan distance three borders run together along a
        // diagonal, but 0.8 is a little more than four fifths as a double:
        // the seed of that factor loses the stretch by a unit in the last
        // place of its cost, and the third cell is a sliver 1e-16 px wide.
        cases.push_back({"three borders along one stretch, a factor of 0.8" + metric, 13, 13,
                         Listed({{8, 4, 0.8}, {12, 7, 2.0}, {15, 6, 1.0}}), euclidean});
        // A disc whose circle only touches the frame's bottom side.
        cases.push_back(
            {"a circle tangent to the frame" + metric, 1, 3, Listed({{0, 2, 3.0}, {0, 4, 1.0}}), euclidean});
        // Twelve cells of one factor meeting at one point, the centre of the
        // circle their seeds lie on.
        cases.push_back({"twelve seeds on a circle" + metric, 101, 101,
                         Placed(12,
                                [](int i) {
                                    static const int offsets[12][2] = {{25, 0},    {20, 15},  {15, 20},  {0, 25},
                                                                       {-15, 20},  {-20, 15}, {-25, 0},  {-20, -15},
                                                                       {-15, -20}, {0, -25},  {15, -20}, {20, -15}};
                                    return TPoint{50 + offsets[i][0], 50 + offsets[i][1]};
                                }),
                         euclidean});
        // A circle through a corner of the frame, and one a unit in the
        // last place of a factor from it, which misses the corner by 1e-16 px.
        cases.push_back(
            {"a circle through a corner of the frame" + metric, 5, 5, Listed({{0, -2, 1.0}, {4, 1, 3.0}}), euclidean});
        cases.push_back({"a circle a hair from a corner of the frame" + metric, 5, 5,
                         Listed({{0, -2, 0.9999999999999998}, {4, 1, 3.0}}), euclidean});
        // Nine seeds 4.2 million px to the left, one pixel apart, against a
        // near one: through the picture their costs differ by a relative
        // 10^-13, so their circles run within 1e-11 px of each other, which
        // the exact predicates still tell apart.
        if (euclidean)
            cases.push_back(
                {"nine far seeds one pixel apart against a near one" + metric, 100, 100,
                 [] {
                     TSeedList seeds;
                     for (std::int32_t k = 0; k < 9; ++k)
                         seeds.emplace_back(TPoint{-4200000, 50 + k}, ColorOf(static_cast<std::size_t>(k)), 1e-5);
                     seeds.emplace_back(TPoint{50, 50}, ColorOf(9), 1.0);
                     return seeds;
                 }(),
                 euclidean});
        // Three cells meeting on the line x = 32, a side of the tree's squares.
        cases.push_back({"a meeting on a side of the squares" + metric, 64, 32,
                         Listed({{31, 10, 1.0}, {32, 10, 1.0}, {20, 20, 1.0}, {44, 20, 1.0}}), euclidean});
        // Seeds near one another whose factors differ in their last few
        // places: under Manhattan distance their cells meet in slivers and
        // ties along lines that only exact signs tell apart.
        cases.push_back({"near seeds, factors a few units in the last place apart" + metric, 80, 100,
                         Listed({{39, 47, 0.9999999999999991},
                                 {47, 46, 0.9999999999999999},
                                 {40, 42, 0.8},
                                 {41, 44, 1.0000000000000004},
                                 {45, 44, 0.9999999999999998}}),
                         euclidean, euclidean ? 0 : 0x1p-52L});
        cases.push_back({"nine seeds, factors a few units in the last place apart" + metric, 100, 80,
                         Listed({{41, 47, 1.0000000000000007},
                                 {57, 47, 1},
                                 {46, 44, 1},
                                 {55, 46, 1.0000000000000002},
                                 {47, 37, 0.9999999999999998},
                                 {50, 33, 1.9999999999999991},
                                 {52, 45, 1},
                                 {54, 33, 0.9999999999999999},
                                 {43, 41, 0.9999999999999997}}),
                         euclidean, euclidean ? 0 : 0x1p-52L});
        // Three seeds on a diagonal, the last a unit in the last place of
        // its factor above the others: its cell is cut off by slivers and
        // ties along the diagonal.
        cases.push_back({"three seeds on a diagonal, one factor a unit in the last place above" + metric, 100, 80,
                         Listed({{30, 76, 1.0}, {31, 77, 1.0}, {33, 79, 1.0000000000000002}}), euclidean});
        // Seeds of one factor on a diagonal and on an anti-diagonal tie
        // over whole triangles, which go to the first of them in strips;
        // and seeds on an anti-diagonal whose factors differ in their last
        // place, where the smallest factor takes each tie.
        cases.push_back({"a diagonal of one factor" + metric, 200, 200,
                         Placed(100,
                                [](int i) {
                                    return TPoint{2 * i, 2 * i};
                                }),
                         euclidean});
        cases.push_back({"an anti-diagonal of one factor" + metric, 200, 200,
                         Placed(100,
                                [](int i) {
                                    return TPoint{2 * i, 199 - 2 * i};
                                }),
                         euclidean});
        cases.push_back(
            {"an anti-diagonal, factors a unit in the last place apart" + metric, 200, 200,
             [] {
                 TSeedList seeds;
                 for (int i = 0; i < 100; ++i) {
                     const double factor = i % 3 == 0 ? 1 - 0x1p-53 : i % 3 == 1 ? 1.0 : 1 + 0x1p-52;
                     seeds.emplace_back(TPoint{2 * i, 199 - 2 * i}, ColorOf(static_cast<std::size_t>(i)), factor);
                 }
                 return seeds;
             }(),
             euclidean});
        // Shapes whose borders meet four or more at a point, or run thin.
        cases.push_back({"a seed on every pixel" + metric, 40, 30,
                         Placed(40 * 30,
                                [](int i) {
                                    return TPoint{i % 40, i / 40};
                                }),
                         euclidean});
        cases.push_back({"a grid of every 2 percent" + metric, 150, 110,
                         Placed(51 * 51,
                                [](int i) {
                                    return TPoint{
                                        static_cast<std::int32_t>(std::lround(150 * 2 * (i % 51) / 100.0 - 0.25)),
                                        static_cast<std::int32_t>(std::lround(110 * 2 * (i / 51) / 100.0 - 0.25))};
                                }),
                         euclidean});
        cases.push_back({"a lattice of 3 px, weighted" + metric, 60, 45,
                         [] {
                             TSeedList seeds;
                             for (int i = 0; i < 20 * 15; ++i)
                                 seeds.emplace_back(TPoint{1 + 3 * (i % 20), 1 + 3 * (i / 20)},
                                                    ColorOf(static_cast<std::size_t>(i)), i % 7 == 0 ? 1.25 : 1.0);
                             return seeds;
                         }(),
                         euclidean});
        cases.push_back({"a row of seeds on every pixel" + metric, 120, 40,
                         Placed(120,
                                [](int i) {
                                    return TPoint{i, 20};
                                }),
                         euclidean});
        cases.push_back({"a ring" + metric, 100, 100,
                         Placed(200,
                                [](int i) {
                                    const double angle = 2 * std::numbers::pi * i / 200;
                                    return TPoint{static_cast<std::int32_t>(std::lround(50 + 40 * std::cos(angle))),
                                                  static_cast<std::int32_t>(std::lround(50 + 40 * std::sin(angle)))};
                                }),
                         euclidean});
    }
    return cases;
}

struct TTraced
{
    TWinnerRaster Winners;
    TVectorDiagram Cells;
    QByteArray Svg;
    TSvgPicture Picture;
    std::map<QString, std::size_t> PathOfId;
};

TTraced Trace(const TSvgCase &c)
{
    TTraced t;
    t.Winners = FindWinners(c.Width, c.Height, c.Seeds, c.Euclidean);
    t.Cells = TraceCells(c.Seeds, t.Winners, c.Euclidean);
    std::vector<qsizetype> lines(c.Seeds.size());
    std::iota(lines.begin(), lines.end(), qsizetype{1});
    t.Svg = EncodeSvg(t.Cells, c.Seeds, lines, false);
    t.Picture = ParseSvg(t.Svg);
    for (std::size_t p = 0; p < t.Picture.Paths.size(); ++p)
        t.PathOfId[t.Picture.Paths[p].Id] = p;
    return t;
}

QString IdOf(std::uint32_t seed) { return QStringLiteral("line-%1").arg(seed + 1); }

std::size_t SeedOfPath(const QString &id) { return id.mid(5).toULongLong() - 1; }

// Whether the raster may give pixel (x, y) to `owner` where the exact
// diagram gives it to `other`: only for a rounded case, within the bound.
bool WithinRasterRounding(const TSvgCase &c, int x, int y, std::size_t owner, std::size_t other)
{
    if (c.Rounded == 0)
        return false;
    const auto site = [&c](std::size_t i) {
        const TPoint p = c.Seeds[i].Coo();
        return TPlaneSite{p.X + 0.5L, p.Y + 0.5L, c.Seeds[i].Factor()};
    };
    const TExtended cx = x + 0.5L, cy = y + 0.5L;
    const TExtended mine = PlaneCost(site(owner), cx, cy, c.Euclidean),
                    theirs = PlaneCost(site(other), cx, cy, c.Euclidean);
    return mine - theirs <= c.Rounded * std::max(std::fabs(mine), std::fabs(theirs));
}

class SvgCellsTest : public testing::TestWithParam<TSvgCase>
{};

TEST_P(SvgCellsTest, EveryCentreAwayFromTheBordersIsInItsOwnersPathAlone)
{
    const TSvgCase &c = GetParam();
    const TTraced t = Trace(c);
    EXPECT_EQ(t.Cells.OpenEnds, 0u);
    EXPECT_EQ(t.Picture.Width, c.Width);
    EXPECT_EQ(t.Picture.Height, c.Height);
    EXPECT_TRUE(t.Picture.ViewBoxMatches);

    // A path for every seed the raster shows, and for no other.
    std::vector<bool> shown(c.Seeds.size(), false);
    for (const std::uint32_t w : t.Winners.Winners)
        shown[w] = true;
    for (std::uint32_t i = 0; i < c.Seeds.size(); ++i)
        EXPECT_EQ(t.PathOfId.contains(IdOf(i)), shown[i]) << "seed " << i;
    ASSERT_EQ(t.PathOfId.size(), static_cast<std::size_t>(std::count(shown.begin(), shown.end(), true)));

    int wrong = 0, rounded = 0;
    const auto owner = [&](int x, int y) -> std::optional<std::size_t> {
        const std::size_t own = t.PathOfId.at(IdOf(t.Winners.At(x, y)));
        // A cell of no area (its seed wins at its own centre only) is all border.
        if (t.Picture.Paths[own].Segments.empty())
            return std::nullopt;
        return own;
    };
    for (const TStrayCentre &s : StrayCentres(t.Picture, 0.01, owner)) {
        if (s.Holders == 1 && !s.OwnerHolds
            && WithinRasterRounding(c, s.X, s.Y, t.Winners.At(s.X, s.Y), SeedOfPath(t.Picture.Paths[s.Holder].Id))) {
            ++rounded;
            continue;
        }
        if (++wrong <= 5)
            ADD_FAILURE() << "pixel " << s.X << "," << s.Y << ": owner's path holds it: " << s.OwnerHolds
                          << ", paths holding it: " << s.Holders;
    }
    // The rounded case is there to show the bound, so it must need it.
    EXPECT_EQ(rounded > 0, c.Rounded > 0);
}

TEST_P(SvgCellsTest, AnIndependentRendererPaintsEachOwnersColour)
{
    const TSvgCase &c = GetParam();
    const TTraced t = Trace(c);
    TWorkingFolder folder;
    WriteBytes(folder.File(QStringLiteral("cells.svg")), t.Svg);
    const TChildResult run =
        RunProgram(QStringLiteral("rsvg-convert"),
                   {QStringLiteral("-w"), QString::number(c.Width), QStringLiteral("-h"), QString::number(c.Height),
                    QStringLiteral("cells.svg"), QStringLiteral("-o"), QStringLiteral("cells.png")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QImage shown = QImage(folder.File(QStringLiteral("cells.png"))).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(c.Width, c.Height));
    int wrong = 0;
    // No seam: on rsvg-convert's transparent background every pixel is opaque.
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            if (qAlpha(shown.pixel(x, y)) != 255 && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " has alpha " << qAlpha(shown.pixel(x, y));
        }
    }
    // Pixels whose neighbours all have the same owner are wholly inside its
    // cell: exactly its colour, opaque, whatever the renderer smooths. Where
    // the raster's rounding moves pixels, the exact cells' borders need not
    // follow the raster's, so their neighbours' centres must also lie in one
    // path.
    const std::vector<std::vector<bool>> inside =
        c.Rounded > 0 ? PathsHoldingCentres(t.Picture) : std::vector<std::vector<bool>>{};
    const auto holder = [&](int x, int y) {
        std::size_t found = inside.size();
        for (std::size_t p = 0; p < inside.size(); ++p) {
            if (inside[p][static_cast<std::size_t>(y * c.Width + x)])
                found = found == inside.size() ? p : inside.size() + 1;
        }
        return found;
    };
    for (int y = 1; y + 1 < c.Height; ++y) {
        for (int x = 1; x + 1 < c.Width; ++x) {
            const std::uint32_t owner = t.Winners.At(x, y);
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && t.Winners.At(x + dx, y + dy) == owner
                              && (inside.empty() || holder(x + dx, y + dy) == holder(x, y));
            if (!uniform)
                continue;
            const TColor color = c.Seeds[owner].Color();
            const QRgb expected = qRgb(RedByte(color), GreenByte(color), BlueByte(color));
            if (shown.pixel(x, y) == expected)
                continue;
            const auto painted = std::find_if(c.Seeds.begin(), c.Seeds.end(), [&](const TSeed &seed) {
                const TColor k = seed.Color();
                return qRgb(RedByte(k), GreenByte(k), BlueByte(k)) == shown.pixel(x, y);
            });
            if (painted != c.Seeds.end()
                && WithinRasterRounding(c, x, y, owner, static_cast<std::size_t>(painted - c.Seeds.begin())))
                continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shown.pixel(x, y) << ", not "
                              << expected;
        }
    }
}

// A border as the file writes it, the same whichever way it is run: its two
// ends in order, and for an arc its radius and which way it turns.
using TBorderKey = std::tuple<double, double, double, double, bool, double, bool>;

TBorderKey KeyOf(const TSvgSegment &s)
{
    const bool forward = std::pair{s.X0, s.Y0} < std::pair{s.X1, s.Y1};
    const bool clockwise = s.Sweep > 0;
    return forward ? TBorderKey{s.X0, s.Y0, s.X1, s.Y1, s.Arc, s.R, s.Arc && clockwise}
                   : TBorderKey{s.X1, s.Y1, s.X0, s.Y0, s.Arc, s.R, s.Arc && !clockwise};
}

TEST_P(SvgCellsTest, NeighboursWriteEveryBorderAlikeAndTheFrameCloses)
{
    const TSvgCase &c = GetParam();
    const TTraced t = Trace(c);
    ASSERT_EQ(t.Picture.Width, c.Width);
    ASSERT_EQ(t.Picture.Height, c.Height);
    EXPECT_TRUE(t.Picture.ViewBoxMatches);
    EXPECT_EQ(t.Svg.count("fill-rule=\"evenodd\""), static_cast<qsizetype>(t.Picture.Paths.size()));

    std::map<TBorderKey, std::vector<std::size_t>> uses;
    bool anyArc = false;
    for (std::size_t p = 0; p < t.Picture.Paths.size(); ++p) {
        const TSvgPath &path = t.Picture.Paths[p];
        const TColor color = c.Seeds[SeedOfPath(path.Id)].Color();
        EXPECT_EQ(path.Fill,
                  QByteArray("#")
                      + QByteArray::number(RedByte(color) << 16 | GreenByte(color) << 8 | BlueByte(color), 16)
                            .rightJustified(6, '0')
                            .toUpper());
        for (const TSvgSegment &s : path.Segments) {
            uses[KeyOf(s)].push_back(p);
            anyArc = anyArc || s.Arc;
        }
    }
    const auto alongFrame = [&c](const TSvgSegment &s) {
        return !s.Arc
               && ((s.X0 == s.X1 && (s.X0 == 0 || s.X0 == c.Width))
                   || (s.Y0 == s.Y1 && (s.Y0 == 0 || s.Y0 == c.Height)));
    };
    int wrong = 0;
    for (auto &[key, paths] : uses) {
        const auto &[x0, y0, x1, y1, arc, r, sweep] = key;
        // A cell thinner than the file's 0.001 px is written as a slit: the
        // same border twice in its path, which the even-odd rule cancels.
        std::sort(paths.begin(), paths.end());
        for (std::size_t k = 0; k + 1 < paths.size();) {
            if (paths[k] == paths[k + 1])
                paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(k),
                            paths.begin() + static_cast<std::ptrdiff_t>(k + 2));
            else
                ++k;
        }
        const TSvgSegment s{x0, y0, x1, y1, arc};
        const bool ok = alongFrame(s) ? paths.size() == 1 : paths.size() == 2 && paths[0] != paths[1];
        if (!ok && ++wrong <= 5)
            ADD_FAILURE() << "border " << x0 << "," << y0 << " - " << x1 << "," << y1 << (arc ? " (arc)" : "")
                          << " is written by " << paths.size() << " paths, the first "
                          << t.Picture.Paths[paths[0]].Id.toStdString() << ", the last "
                          << t.Picture.Paths[paths.back()].Id.toStdString();
    }
    // No cell runs along one course twice between the same two vertices:
    // where Manhattan seeds tie along a line, the first of them would
    // otherwise get a spur of no width there.
    for (const TVectorCell &cell : t.Cells.Cells) {
        std::map<std::tuple<std::uint32_t, std::uint32_t, bool, TExtended>, int> courses;
        for (const std::vector<TEdgeUse> &loop : cell.Loops) {
            for (const TEdgeUse &use : loop) {
                const TCellEdge &edge = t.Cells.Edges[use.Edge];
                const int n =
                    ++courses[{std::min(edge.From, edge.To), std::max(edge.From, edge.To), edge.Arc, edge.Radius}];
                EXPECT_EQ(n, 1) << "seed " << cell.Seed << " between vertices " << edge.From << " and " << edge.To;
            }
        }
    }

    // Only Euclidean seeds of different factors have curved borders.
    const bool differentFactors = std::any_of(c.Seeds.begin(), c.Seeds.end(), [&c](const TSeed &seed) {
        return std::fabs(seed.Factor()) != std::fabs(c.Seeds.front().Factor());
    });
    if (!c.Euclidean || !differentFactors) {
        EXPECT_FALSE(anyArc);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SvgCellsTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TSvgCase> &param) { return CaseName(param.param.Name); });

TEST(SvgFileTest, ADiscIsOneApolloniusCircleInArcs)
{
    // Factor 3 against factor 1 forty pixels away: the circle of centre
    // (9b - a) / 8 and radius 3 * 40 / 8 around the seed at b.
    const TSeedList seeds = Listed({{30, 40, 1.0}, {70, 40, 3.0}});
    const TTraced t = Trace(TSvgCase{"disc", 100, 80, seeds});
    const TSvgPath &disc = t.Picture.Paths.at(t.PathOfId.at(IdOf(1)));
    ASSERT_FALSE(disc.Segments.empty());
    for (const TSvgSegment &s : disc.Segments) {
        EXPECT_TRUE(s.Arc);
        EXPECT_NEAR(s.R, 15.0, 1e-9);
        EXPECT_NEAR(s.Cx, 75.5, 1e-3);
        EXPECT_NEAR(s.Cy, 40.5, 1e-3);
    }
}

TEST(SvgFileTest, TheMarksFollowTheCellsClippedToTheFrame)
{
    // A seed in the corner keeps three of its five squares.
    const TSeedList seeds = Listed({{0, 0, 1.0}, {5, 5, 1.0}});
    const TWinnerRaster winners = FindWinners(10, 10, seeds, true);
    const QByteArray svg = EncodeSvg(TraceCells(seeds, winners, true), seeds, {1, 2}, true);
    const TSvgPicture picture = ParseSvg(svg);
    ASSERT_EQ(picture.Paths.size(), 3u);
    const TSvgPath &marks = picture.Paths.back();
    EXPECT_TRUE(marks.Id.isEmpty());
    EXPECT_EQ(marks.Fill, QByteArray("#000000"));
    EXPECT_EQ(marks.Segments.size(), 4u * 8);
    const std::vector<std::vector<bool>> inside = PathsHoldingCentres(picture);
    for (const auto &[x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}})
        EXPECT_TRUE(inside.back()[static_cast<std::size_t>(y * 10 + x)]) << x << "," << y;
    EXPECT_FALSE(inside.back()[static_cast<std::size_t>(1 * 10 + 1)]);
}

TEST(SvgFileTest, NoSeamAtAnyScaleAndExactColoursInside)
{
    // One colour for every cell: any seam would show the background. Widths
    // that keep the height whole, so no row lies partly outside the picture.
    TSeedList seeds = SpreadSeeds(31, 60, 120, 90, 0.3);
    for (TSeed &seed : seeds)
        seed = TSeed(seed.Coo(), 0x000000, seed.Factor());
    TWorkingFolder folder;
    std::vector<qsizetype> lines(seeds.size());
    std::iota(lines.begin(), lines.end(), qsizetype{1});
    WriteBytes(folder.File(QStringLiteral("cells.svg")),
               EncodeSvg(TraceCells(seeds, FindWinners(120, 90, seeds, true), true), seeds, lines, false));
    for (const int width : {40, 120, 300, 960}) {
        const TChildResult run = RunProgram(QStringLiteral("rsvg-convert"),
                                            {QStringLiteral("-w"), QString::number(width), QStringLiteral("cells.svg"),
                                             QStringLiteral("-o"), QStringLiteral("cells.png")});
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const QImage shown = QImage(folder.File(QStringLiteral("cells.png"))).convertToFormat(QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != qRgba(0, 0, 0, 255) && ++wrong <= 3)
                    ADD_FAILURE() << width << " px wide: pixel " << x << "," << y << " is " << std::hex
                                  << shown.pixel(x, y);
            }
        }
    }
}

TEST(SvgFileTest, AnOutlineThatDoesNotCloseIsAnError)
{
    const TSeedList seeds = SpreadSeeds(32, 20, 80, 60, 0.3);
    TVectorDiagram cells = TraceCells(seeds, FindWinners(80, 60, seeds, true), true);
    EXPECT_NO_THROW(CheckCellsClosed(cells));
    const auto cell = std::find_if(cells.Cells.begin(), cells.Cells.end(),
                                   [](const TVectorCell &c) { return !c.Loops.empty() && c.Loops.front().size() > 1; });
    ASSERT_NE(cell, cells.Cells.end());
    cell->Loops.front().pop_back();
    try {
        CheckCellsClosed(cells);
        ADD_FAILURE() << "an open outline passed";
    } catch (const EQuilteryError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("The vector cells could not be traced: some of their "
                                                              "outlines do not close")))
            << error.Message().toStdString();
    }
    cells.Cells.front().Loops.clear();
    cells.OpenEnds = 1;
    EXPECT_THROW(CheckCellsClosed(cells), EQuilteryError);
}

// The renderer traces from the winner raster filled in bands, read once more
// where seeds own pixels but no area: the same cells as from the whole raster
// at hand, and the same owners told before the tracing.
TEST(SvgFileTest, CellsFromBandsAreThoseFromTheWholeRaster)
{
    for (const bool euclidean : {true, false}) {
        TSeedList seeds = SpreadSeeds(44, 120, 90, 700, 0.3);
        // A twin that wins only its own pixel, a far seed, a later twin.
        seeds.emplace_back(seeds[3].Coo(), ColorOf(500), seeds[3].Factor() * 0.5);
        seeds.emplace_back(TPoint{-2500, 300}, ColorOf(501), 0.2);
        seeds.emplace_back(seeds[7].Coo(), ColorOf(502), seeds[7].Factor() * 2);
        std::vector<qsizetype> lines(seeds.size());
        std::iota(lines.begin(), lines.end(), qsizetype{1});
        const TWinnerRaster whole = FindWinners(90, 700, seeds, euclidean);
        std::vector<bool> told;
        const QByteArray banded = EncodeSvg(TraceCells(seeds, TFilledWinners(90, 700, seeds, euclidean), euclidean,
                                                       [&told](const std::vector<bool> &owns) { told = owns; }),
                                            seeds, lines, false);
        EXPECT_EQ(banded, EncodeSvg(TraceCells(seeds, whole, euclidean), seeds, lines, false)) << euclidean;
        EXPECT_EQ(told, OwningSeeds(whole, seeds.size())) << euclidean;
        EXPECT_TRUE(told[seeds.size() - 3]) << "the twin wins its own pixel";
    }
}

// The cost ceiling's blocks are not cleared: a source whose parts leave a
// block out would leave its ceiling undefined, so the tracing refuses it
// rather than prune by it.
TEST(SvgFileTest, ASourceWhosePartsLeaveABlockOutIsRefused)
{
    class TPartsShort final : public TWinnerSource
    {
    public:
        explicit TPartsShort(const TWinnerRaster &winners) : FWinners(winners) {}
        using TWinnerSource::ForEachBand;
        std::int32_t Width() const override { return FWinners.Width; }
        std::int32_t Height() const override { return FWinners.Height; }
        void ForEachBand(const TBandTaker &take, const TPartTaker &parts) const override
        {
            // All but the last column of blocks.
            if (parts)
                parts(FWinners, TPart{0, 0, FWinners.Width - 5, FWinners.Height - 1});
            take(FWinners);
        }

    private:
        const TWinnerRaster &FWinners;
    };
    const TSeedList seeds = SpreadSeeds(45, 20, 64, 48, 0.3);
    const TWinnerRaster winners = FindWinners(64, 48, seeds, true);
    EXPECT_THROW(TraceCells(seeds, TPartsShort(winners), true), std::logic_error);
    EXPECT_NO_THROW(TraceCells(seeds, THeldWinners(winners), true));
}

TEST(SvgFileTest, GrowsWithTheBordersNotThePixels)
{
    for (const bool euclidean : {true, false}) {
        const TSeedList seeds = SpreadSeeds(21, 1000, 1920, 1080, 0.3);
        const TTraced hd = Trace(TSvgCase{"hd", 1920, 1080, seeds, euclidean});
        EXPECT_LT(hd.Svg.size(), 400 * 1000) << euclidean;
        // The same diagram at four times the pixels: the seeds' positions
        // doubled, and every border with them.
        TSeedList doubled;
        for (const TSeed &seed : seeds)
            doubled.emplace_back(TPoint{2 * seed.Coo().X, 2 * seed.Coo().Y}, seed.Color(), seed.Factor());
        const TTraced large = Trace(TSvgCase{"4k", 3840, 2160, doubled, euclidean});
        EXPECT_LT(large.Svg.size(), hd.Svg.size() * 11 / 10) << euclidean;
    }
}

} // namespace
