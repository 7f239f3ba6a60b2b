// The predicates' number types against independent arithmetic: intervals hold
// the exact value (computed with GMP's rationals), dyadic numbers are exact,
// and the signs with square roots agree with GMP's floats at 4,000 bits where
// the value is not zero, and are zero exactly where it is built to be.
#include "predicates/u_ConicOrder.h"
#include "predicates/u_ConicPoints.h"
#include "predicates/u_Dyadic.h"
#include "predicates/u_Interval.h"
#include "predicates/u_RootSign.h"
#include "predicates/u_Rounded.h"

#include "u_ExactRational.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

bool Holds(const TInterval &i, const mpq_class &exact)
{
    return ExactRational(i.Lo()) <= exact && exact <= ExactRational(i.Hi());
}

// Doubles of every kind the diagram meets: half-integers, factors near 1
// and a unit in the last place off, tiny and huge ones.
double Draw(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> whole(-5000, 5000);
    std::uniform_real_distribution<double> unit(0.5, 2.0);
    switch (kind(rng)) {
    case 0: return whole(rng) + 0.5;
    case 1: return std::nextafter(1.0, whole(rng) > 0 ? 2.0 : 0.0);
    case 2: return unit(rng) * 1e-200;
    case 3: return unit(rng) * 1e150;
    case 4: return 0.0;
    default: return unit(rng) * whole(rng);
    }
}

TEST(IntervalTest, HoldsTheExactValueOfSumsAndProducts)
{
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 20000; ++trial) {
        const double a = Draw(rng), b = Draw(rng), c = Draw(rng), d = Draw(rng);
        const TInterval x = TInterval(a) * TInterval(b) - TInterval(c) * TInterval(d) + TInterval(a) * TInterval(c);
        const mpq_class exact = mpq_class(a) * mpq_class(b) - mpq_class(c) * mpq_class(d) + mpq_class(a) * mpq_class(c);
        ASSERT_TRUE(Holds(x, exact)) << a << " " << b << " " << c << " " << d;
        if (const TMaybeSign s = x.Sign()) {
            ASSERT_EQ(AsInt(*s), sgn(exact));
        }
        const TDyadic e = TDyadic(a) * TDyadic(b) - TDyadic(c) * TDyadic(d) + TDyadic(a) * TDyadic(c);
        ASSERT_EQ(AsInt(e.Sign()), sgn(exact));
        const TInterval root = TInterval(std::fabs(a)).Sqrt();
        mpf_class f(std::fabs(a), 4000);
        f = sqrt(f);
        ASSERT_LE(mpf_class(ExactRational(root.Lo()), 4000), f);
        ASSERT_GE(mpf_class(ExactRational(root.Hi()), 4000), f);
    }
}

// The first filter's numbers: the exact value within the bound of the
// computed one, and exact (a zero bound) only where it is; and the products
// said to be exact are.
TEST(RoundedTest, HoldsTheExactValueWithinItsBound)
{
    std::mt19937_64 rng(8);
    const auto holds = [](const TFastNumber &v, const mpq_class &exact) {
        if (!std::isfinite(v.Value()) || !std::isfinite(v.Error()))
            return true;
        mpq_class off = ExactRational(v.Value()) - exact;
        if (off < 0)
            off = -off;
        return off <= ExactRational(v.Error());
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const double a = Draw(rng), b = Draw(rng), c = Draw(rng), d = Draw(rng);
        const TFastNumber x = TFastNumber(a) * TFastNumber(b) - TFastNumber(c) * TFastNumber(d);
        const TFastNumber y = x * x + TFastNumber(a) * TFastNumber(c) * x - TFastNumber(d);
        const mpq_class ex = mpq_class(a) * mpq_class(b) - mpq_class(c) * mpq_class(d);
        const mpq_class ey = ex * ex + mpq_class(a) * mpq_class(c) * ex - mpq_class(d);
        ASSERT_TRUE(holds(x, ex)) << a << " " << b << " " << c << " " << d;
        ASSERT_TRUE(holds(y, ey)) << a << " " << b << " " << c << " " << d;
        if (x.Error() == 0) {
            ASSERT_EQ(ExactRational(x.Value()), ex);
        }
        if (const TMaybeSign s = y.Sign()) {
            ASSERT_EQ(AsInt(*s), sgn(ey));
        }
        const double p = a * b;
        if (ProductIsExact(a, b, p)) {
            ASSERT_EQ(ExactRational(p), mpq_class(a) * mpq_class(b)) << a << " " << b;
        }
    }
    // Products of few digits are told exact, to the last bit of the
    // significand; one bit more is not exact.
    EXPECT_TRUE(ProductIsExact(3.0, 5.5, 16.5));
    EXPECT_TRUE(ProductIsExact(0x1.fffffep0, 0x1.fffffffp0, 0x1.fffffep0 * 0x1.fffffffp0));
    EXPECT_FALSE(ProductIsExact(1.0 + 0x1p-52, 1.0 + 0x1p-52, (1.0 + 0x1p-52) * (1.0 + 0x1p-52)));
    EXPECT_EQ((TFastNumber(3) * TFastNumber(5.5)).Error(), 0);
    // Below the normal range the product's loss is absolute, and held.
    const TFastNumber tiny = TFastNumber(5e-324) * TFastNumber(0.75);
    EXPECT_GT(tiny.Error(), 0);
    EXPECT_TRUE(holds(tiny, mpq_class(5e-324) * mpq_class(0.75)));
}

TEST(IntervalTest, KeepsExactZerosAndLeavesCancellationUnknown)
{
    EXPECT_EQ(*(TInterval(0) * TInterval(1e300) + TInterval(0)).Sign(), TSign::Zero);
    // Exact so far, so exactly zero; after a rounding, unknown.
    EXPECT_EQ(*(TInterval(0.1) - TInterval(0.1)).Sign(), TSign::Zero);
    const TInterval square = TInterval(0.1) * TInterval(0.1);
    EXPECT_FALSE((square - square).Sign().has_value());
    EXPECT_EQ(*(TInterval(1) + TInterval(0x1p-70)).Sign(), TSign::Positive);
}

TEST(DyadicTest, IsExactAcrossExponents)
{
    // 2^1000 + 2^-1000 - 2^1000 is 2^-1000, which no floating type keeps.
    const TDyadic big(0x1p1000L), tiny(0x1p-1000L);
    EXPECT_EQ((big + tiny - big).Sign(), TSign::Positive);
    EXPECT_EQ((big + tiny - big - tiny).Sign(), TSign::Zero);
    EXPECT_EQ((TDyadic(0.5L) * TDyadic(-3) + TDyadic(1.5L)).Sign(), TSign::Zero);
    EXPECT_EQ((TDyadic(std::nextafter(1.0L, 2.0L)) - TDyadic(1)).Sign(), TSign::Positive);
    EXPECT_EQ(TDyadic(-0x1p-16000L).Sign(), TSign::Negative);
    EXPECT_EQ(TDyadic(12345.5L).Approximate(), 12345.5L);
}

// sign(a + b sqrt p) by GMP floats: reliable wherever the value is far from
// zero compared with 2^-3900 of its terms, which random inputs are.
int FloatSign(double a, double b, double p)
{
    mpf_class r(p, 4000);
    r = sqrt(r);
    const mpf_class v = mpf_class(a, 4000) + mpf_class(b, 4000) * r;
    return sgn(v);
}

TEST(RootSignTest, OneRootAgreesWithHighPrecision)
{
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 20000; ++trial) {
        const double a = Draw(rng), b = Draw(rng), p = std::fabs(Draw(rng));
        const TSign exact = ExactSign(TRootSumOf<TDyadic>{TDyadic(a), TDyadic(b), TDyadic(p)});
        ASSERT_EQ(AsInt(exact), FloatSign(a, b, p)) << a << " " << b << " " << p;
        if (const TMaybeSign s = CertainSign(TRootSumOf<TInterval>{a, b, p})) {
            ASSERT_EQ(*s, exact);
        }
    }
}

struct TRootCase
{
    const char *Name;
    TExtended A, B, P;
    TSign Expected;
};

class RootSignCases : public ::testing::TestWithParam<TRootCase>
{};

TEST_P(RootSignCases, IsExact)
{
    const TRootCase &c = GetParam();
    EXPECT_EQ(ExactSign(TRootSumOf<TDyadic>{TDyadic(c.A), TDyadic(c.B), TDyadic(c.P)}), c.Expected);
    const TMaybeSign s = CertainSign(TRootSumOf<TInterval>{c.A, c.B, c.P});
    if (s) {
        EXPECT_EQ(*s, c.Expected);
    }
}

// Squares make exact zeros; a unit in the last place off one is no zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootSignCases,
    ::testing::Values(TRootCase{"three_less_sqrt_nine", 3, -1, 9, TSign::Zero},
                      TRootCase{"sqrt_of_a_square_times_a_large_b", -6e150L, 2e150L, 9, TSign::Zero},
                      TRootCase{"an_ulp_above_the_root", std::nextafter(3.0L, 4.0L), -1, 9, TSign::Positive},
                      TRootCase{"an_ulp_below_the_root", std::nextafter(3.0L, 2.0L), -1, 9, TSign::Negative},
                      TRootCase{"zero_radicand", -1, 5, 0, TSign::Negative},
                      TRootCase{"both_positive", 1, 1, 2, TSign::Positive},
                      TRootCase{"tiny_equal_to_root", 0x1p-1000L, -0x1p-500L, 0x1p-1000L, TSign::Zero},
                      TRootCase{"tiny_against_root", 0x1p-1000L, -0x1p-500L, 0x1p-998L, TSign::Negative}),
    [](const ::testing::TestParamInfo<TRootCase> &row) { return std::string(row.param.Name); });

int FloatSign2(double x0, double x1, double y0, double y1, double p, double q)
{
    mpf_class rp(p, 4000), rq(q, 4000);
    rp = sqrt(rp);
    rq = sqrt(rq);
    const mpf_class v =
        mpf_class(x0, 4000) + mpf_class(x1, 4000) * rp + (mpf_class(y0, 4000) + mpf_class(y1, 4000) * rp) * rq;
    return sgn(v);
}

TEST(RootSignTest, TwoRootsAgreeWithHighPrecision)
{
    std::mt19937_64 rng(13);
    for (int trial = 0; trial < 20000; ++trial) {
        const double x0 = Draw(rng), x1 = Draw(rng), y0 = Draw(rng), y1 = Draw(rng);
        const double p = std::fabs(Draw(rng)), q = std::fabs(Draw(rng));
        const TSign exact = ExactSign(TTwoRootSumOf<TDyadic>{
            {TDyadic(x0), TDyadic(x1), TDyadic(p)}, {TDyadic(y0), TDyadic(y1), TDyadic(p)}, TDyadic(q)});
        ASSERT_EQ(AsInt(exact), FloatSign2(x0, x1, y0, y1, p, q)) << x0 << " " << x1 << " " << y0 << " " << y1;
        if (const TMaybeSign s = CertainSign(TTwoRootSumOf<TInterval>{{x0, x1, p}, {y0, y1, p}, q})) {
            ASSERT_EQ(*s, exact);
        }
    }
    // Zeros with both roots: sqrt 8 - 2 sqrt 2, and sqrt 2 sqrt 3 - sqrt 6
    // (as 0 + 0 sqrt 2 + (-sqrt 2 ... ) written with p = 2 and q = 3, then 6).
    const auto two = [](TExtended x0, TExtended x1, TExtended y0, TExtended y1, TExtended p, TExtended q) {
        return ExactSign(TTwoRootSumOf<TDyadic>{
            {TDyadic(x0), TDyadic(x1), TDyadic(p)}, {TDyadic(y0), TDyadic(y1), TDyadic(p)}, TDyadic(q)});
    };
    EXPECT_EQ(two(0, 1, -2, 0, 8, 2), TSign::Zero);
    EXPECT_EQ(two(0, 0, 0, 1, 2, 3), TSign::Positive);
    EXPECT_EQ(two(-4, 1, 0, 1, 2, 2), TSign::Negative); // 2 sqrt 2 - 4
    EXPECT_EQ(two(-2, 1, 0, 1, 2, 2), TSign::Positive); // 2 sqrt 2 - 2
}

} // namespace

namespace {

TExtended Approx(const TRootSumOf<TDyadic> &v)
{
    return v.A.Approximate() + v.B.Approximate() * std::sqrt(v.P.Approximate());
}

struct TApproxPoint
{
    TExtended X, Y;
};

TApproxPoint Approx(const TRootPointOf<TDyadic> &p)
{
    const TExtended den = p.Den.Approximate();
    return {Approx(TRootSumOf<TDyadic>{p.X0, p.X1, p.D}) / den, Approx(TRootSumOf<TDyadic>{p.Y0, p.Y1, p.D}) / den};
}

TLocalSite RandomSite(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> coordinate(-40, 40);
    std::uniform_real_distribution<double> factor(0.5, 2.0);
    return {coordinate(rng) + 0.5L, coordinate(rng) + 0.5L, factor(rng)};
}

// Where three seeds meet, as each pair of them computes it: the same points,
// with the same which, on which all three costs agree exactly.
TEST(ConicPointsTest, MeetingsOfThreeAgreeFromEveryPair)
{
    std::mt19937_64 rng(17);
    int met = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const TLocalSite s[3] = {RandomSite(rng), RandomSite(rng), RandomSite(rng)};
        std::vector<std::array<TApproxPoint, 2>> found;
        for (const auto &[i, j, k] : {std::array{0, 1, 2}, std::array{1, 2, 0}, std::array{0, 2, 1}}) {
            const TConicOf<TDyadic> ab = PairConic<TDyadic>(s[i], s[j]), ac = PairConic<TDyadic>(s[i], s[k]);
            const TSign signA = ab.A.Sign();
            if (signA == TSign::Zero)
                continue;
            const TLineOf<TDyadic> l = MeetingLine(ab, ac);
            if (l.Nx.Sign() == TSign::Zero && l.Ny.Sign() == TSign::Zero)
                continue;
            if (LineConicRadicand(ab, l, l.Nx.Sign()).Sign() != TSign::Positive)
                continue;
            std::array<TApproxPoint, 2> points{};
            for (const int which : {-1, 1}) {
                const TRootPointOf<TDyadic> p =
                    LineMeetsConic(ab, signA, l, l.Nx.Sign(), l.Ny.Sign(), TSign::Zero, which);
                ASSERT_EQ(p.Den.Sign(), TSign::Positive);
                for (const auto &[u, v] : {std::pair{i, j}, std::pair{i, k}, std::pair{j, k}})
                    ASSERT_EQ(ExactSign(ConicAtPoint(PairConic<TDyadic>(s[u], s[v]), p)), TSign::Zero);
                points[which > 0 ? 1 : 0] = Approx(p);
            }
            const bool greater = points[1].X > points[0].X || (points[1].X == points[0].X && points[1].Y > points[0].Y);
            ASSERT_TRUE(greater) << points[0].X << "," << points[0].Y << " " << points[1].X << "," << points[1].Y;
            found.push_back(points);
            ++met;
        }
        for (std::size_t f = 1; f < found.size(); ++f) {
            for (std::size_t w = 0; w < 2; ++w) {
                ASSERT_NEAR(static_cast<double>(found[f][w].X), static_cast<double>(found[0][w].X), 1e-9);
                ASSERT_NEAR(static_cast<double>(found[f][w].Y), static_cast<double>(found[0][w].Y), 1e-9);
            }
        }
    }
    EXPECT_GT(met, 1000);
}

} // namespace

namespace {

// Every filter's sign, where it gives one, is the exact sign: checked for an
// expression over all three number types.
struct TFilterCount
{
    int Fast = 0, Interval = 0, Exact = 0;
};

template <typename Expression>
void ExpectFiltersAgree(const Expression &expression, TFilterCount &count, const char *what)
{
    const TSign exact = ExactSign(expression.template operator()<TDyadic>());
    const TMaybeSign fast = CertainSign(expression.template operator()<TFastNumber>());
    const TMaybeSign interval = CertainSign(expression.template operator()<TInterval>());
    if (fast) {
        EXPECT_EQ(*fast, exact) << what << ": the first filter";
        ++count.Fast;
    } else if (interval) {
        ++count.Interval;
    } else {
        ++count.Exact;
    }
    if (interval) {
        EXPECT_EQ(*interval, exact) << what << ": the interval";
    }
}

// Sites of the kinds that make borders degenerate: equal factors, factors a
// unit in the last place apart, far away, on one circle.
std::vector<TLocalSite> DegenerateSites(std::mt19937_64 &rng)
{
    std::uniform_int_distribution<int> kind(0, 4), coordinate(-30, 30);
    const auto at = [&] { return coordinate(rng) + 0.5L; };
    std::vector<TLocalSite> s;
    switch (kind(rng)) {
    case 0: // one factor
        for (int i = 0; i < 4; ++i)
            s.push_back({at(), at(), 1.0});
        break;
    case 1: // factors a few units in the last place apart
        for (int i = 0; i < 4; ++i)
            s.push_back({at(), at(), 1.0 + coordinate(rng) * 0x1p-52});
        break;
    case 2: // on one circle, one factor: every three meet at its centre
        for (const auto &[x, y] : {std::pair{25, 0}, {15, 20}, {-20, 15}, {0, -25}})
            s.push_back({x + 0.5L, y + 0.5L, 1.0});
        break;
    case 3: // far away, weighted
        for (int i = 0; i < 4; ++i)
            s.push_back({at() + (i % 2 ? 1e6L : -1e6L), at(), 1.0 + 0.001 * coordinate(rng)});
        break;
    default: // any
        for (int i = 0; i < 4; ++i)
            s.push_back({at(), at(), 0.5 + 0.05 * (coordinate(rng) + 30)});
        break;
    }
    return s;
}

TEST(FilterTest, EveryFilterSignIsTheExactSign)
{
    std::mt19937_64 rng(23);
    TFilterCount count;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::vector<TLocalSite> s = DegenerateSites(rng);
        const TSign signA = ConicSignA(s[0], s[1]);
        if (signA == TSign::Zero)
            continue;
        // The meetings of 0, 1 and 2 on the circle of 0 and 1, if any.
        const auto line = [&]<typename T>() { return MeetingLine(PairConic<T>(s[0], s[1]), PairConic<T>(s[0], s[2])); };
        const TLineOf<TDyadic> exactLine = line.template operator()<TDyadic>();
        const TSign nx = exactLine.Nx.Sign(), ny = exactLine.Ny.Sign();
        if (nx == TSign::Zero && ny == TSign::Zero)
            continue;
        ExpectFiltersAgree(
            [&]<typename T>() {
                return LineConicRadicand<T>(PairConic<T>(s[0], s[1]), line.template operator()<T>(), nx);
            },
            count, "a meeting's radicand");
        if (LineConicRadicand(PairConic<TDyadic>(s[0], s[1]), exactLine, nx).Sign() != TSign::Positive)
            continue;
        const auto meeting = [&]<typename T>(int which) {
            return LineMeetsConic<T>(PairConic<T>(s[0], s[1]), signA, line.template operator()<T>(), nx, ny,
                                     TSign::Zero, which);
        };
        for (const int which : {-1, 1}) {
            // Zero exactly for the three pairs of the meeting; any sign for
            // the fourth seed, which on the circle ties there too.
            for (const auto &pair : {std::pair{0, 2}, {1, 2}, {0, 3}, {2, 3}})
                ExpectFiltersAgree(
                    [&]<typename T>() {
                        return ConicAtPoint(PairConic<T>(s[static_cast<std::size_t>(pair.first)],
                                                         s[static_cast<std::size_t>(pair.second)]),
                                            meeting.template operator()<T>(which));
                    },
                    count, "a conic at a meeting");
        }
        // The order of the two meetings about the circle's centre, and along
        // a side line.
        ExpectFiltersAgree(
            [&]<typename T>() {
                const TConicOf<T> q = PairConic<T>(s[0], s[1]);
                return Cross(FromCentre(q, signA, meeting.template operator()<T>(-1)),
                             FromCentre(q, signA, meeting.template operator()<T>(1)));
            },
            count, "the turn between two meetings");
        if (AxisRadicand(PairConic<TDyadic>(s[0], s[1]), false, 0.5L).Sign() == TSign::Positive)
            ExpectFiltersAgree(
                [&]<typename T>() {
                    return AlongDifference(
                        T(1), T(0), meeting.template operator()<T>(-1),
                        AxisCrossing<T>(PairConic<T>(s[0], s[1]), signA, TSign::Zero, false, 0.5L, 1));
                },
                count, "a meeting against a crossing");
    }
    // The cases reach all three stages.
    std::printf("decided: %d by the first filter, %d by the interval, %d exactly\n", count.Fast, count.Interval,
                count.Exact);
    EXPECT_GT(count.Fast, 1000);
    EXPECT_GT(count.Exact, 100);
}

} // namespace
