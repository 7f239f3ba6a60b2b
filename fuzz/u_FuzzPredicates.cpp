// The predicates' filters against their exact path: for four seeds (any
// offsets on an eighth of a pixel, factors of every kind down to subnormal
// and up to 1e300) and a side line, every sign a filter gives for a
// meeting's radicand, a conic's value at a meeting, the turn between two
// meetings and their order along a line must be the exact sign; and for
// Manhattan lines of those seeds (differences of their costs with any signs
// of their panels, and a grid line), the side of a line a meeting lies on,
// the order of two meetings and whether two lines are parallel.
#include "predicates/u_ConicOrder.h"
#include "predicates/u_ConicPoints.h"
#include "predicates/u_ManhattanLines.h"
#include "predicates/u_RootSign.h"
#include "u_FuzzInput.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The low two bits of the first byte choose the kind of factor, and two of the kinds use its upper
// bits as well. Every result is positive and finite.
double Factor(TFuzzInput &input)
{
    static const double interesting[] = {1.0, 2.0, 0.5, 1.25, 0.8, 3.0, 1e-3, 5e-324, 1e-300, 1e300, 0.1, 7.0};
    const auto mode = input.Take<std::uint8_t>();
    switch (mode % 4) {
    // Mode 28, for example, picks entry 7, which is 5e-324.
    case 0: return interesting[(mode / 4) % std::size(interesting)];
    // The signed byte counts steps of 2^-52: 0xFF is -1 and gives 1 - 2^-52.
    case 1: return 1.0 + static_cast<double>(static_cast<std::int8_t>(input.Take<std::uint8_t>())) * 0x1p-52;
    case 2: {
        const auto bits = input.Take<std::uint64_t>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Any bit pattern can arrive here: NaN, infinities and zeros become 1, and a negative
        // value loses its sign.
        return std::isfinite(value) && value != 0 ? std::fabs(value) : 1.0;
    }
    // Gives 0.5 to 2.46875 in steps of 1/32, all exact in binary.
    default: return 0.5 + (mode / 4) * 0.03125;
    }
}

// Evaluates one expression in three number types. The exact sign is the measure; a filter may
// decline to give a sign, which passes, but a sign it does give must match.
template <typename Expression>
void Agree(const Expression &expression, const char *what)
{
    const TSign exact = ExactSign(expression.template operator()<TDyadic>());
    const TMaybeSign fast = CertainSign(expression.template operator()<TFastNumber>());
    const TMaybeSign interval = CertainSign(expression.template operator()<TInterval>());
    if ((fast && *fast != exact) || (interval && *interval != exact))
        FuzzFailure(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TFuzzInput input(data, size);
    std::array<TLocalSite, 4> s{};
    for (TLocalSite &site : s) {
        // Dividing by 8 is exact and gives offsets from -4096 to 4095.875.
        site.X = input.Take<std::int16_t>() / 8.0L;
        site.Y = input.Take<std::int16_t>() / 8.0L;
        site.Factor = Factor(input);
    }
    const TExtended side = input.Take<std::int16_t>() / 8.0L;
    {
        // Three groups of four bits hold the signs of the difference lines, and bit 12 chooses the
        // kind of grid line. 0x1234 gives 4, 3 and 2, with the grid flag set.
        const auto signs = input.Take<std::uint16_t>();
        const TManhattanLine lines[4] = {
            {TManhattanLine::TKind::Difference, static_cast<std::uint8_t>(signs & 15u), 0, 1, 0},
            {TManhattanLine::TKind::Difference, static_cast<std::uint8_t>(signs >> 4 & 15u), 0, 2, 0},
            {TManhattanLine::TKind::Difference, static_cast<std::uint8_t>(signs >> 8 & 15u), 1, 3, 0},
            TManhattanLine::Grid((signs >> 12 & 1u) != 0, side)};
        const auto meet = [&]<typename T>(int p, int q) {
            return Meet(LineCoefficients<T>(lines[p], s), LineCoefficients<T>(lines[q], s));
        };
        // The first two lines of a triple meet, and the third is tested at their meeting.
        static constexpr int Triples[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 2, 3}, {2, 3, 0}};
        for (const auto &triple : Triples) {
            const int p = triple[0], q = triple[1], l = triple[2];
            Agree([&]<typename T>() { return meet.template operator()<T>(p, q).W; }, "two Manhattan lines' meeting");
            Agree(
                [&]<typename T>() {
                    return ScaledValue(LineCoefficients<T>(lines[l], s), meet.template operator()<T>(p, q));
                },
                "a Manhattan line at a meeting");
        }
        Agree(
            [&]<typename T>() {
                // Compares b.X / b.W with a.X / a.W by cross-multiplying, without a division.
                // Weights of opposite sign turn the result round, but in the same way for all
                // three number types.
                const TMeetOf<T> a = meet.template operator()<T>(0, 1), b = meet.template operator()<T>(2, 3);
                return b.X * a.W - a.X * b.W;
            },
            "the order of two Manhattan meetings");
    }
    // The conics below pair seed 0 with seeds 1 and 2, so those must lie elsewhere. The Manhattan
    // checks above have already run for coinciding seeds too.
    if ((s[0].X == s[1].X && s[0].Y == s[1].Y) || (s[0].X == s[2].X && s[0].Y == s[2].Y))
        return 0;
    const TSign signA = ConicSignA(s[0], s[1]);
    // Checked before the return below, so it also covers pairs whose signA is zero.
    Agree([&]<typename T>() { return AxisRadicand<T>(PairConic<T>(s[0], s[1]), true, side); }, "a side's radicand");
    if (signA == TSign::Zero)
        return 0;
    const auto line = [&]<typename T>() { return MeetingLine(PairConic<T>(s[0], s[1]), PairConic<T>(s[0], s[2])); };
    const TLineOf<TDyadic> exactLine = line.template operator()<TDyadic>();
    // The signs of the normal are taken from the exact line once and given to every number type,
    // so that a mismatch can only come from the expression under test. With both zero there is no
    // line to meet.
    const TSign nx = exactLine.Nx.Sign(), ny = exactLine.Ny.Sign();
    if (nx == TSign::Zero && ny == TSign::Zero)
        return 0;
    Agree(
        [&]<typename T>() { return LineConicRadicand<T>(PairConic<T>(s[0], s[1]), line.template operator()<T>(), nx); },
        "a meeting's radicand");
    // Goes on only where the exact radicand is positive, so that the two meetings chosen by which
    // = -1 and 1 are real and distinct.
    if (LineConicRadicand(PairConic<TDyadic>(s[0], s[1]), exactLine, nx).Sign() != TSign::Positive)
        return 0;
    const auto meeting = [&]<typename T>(int which) {
        return LineMeetsConic<T>(PairConic<T>(s[0], s[1]), signA, line.template operator()<T>(), nx, ny, TSign::Zero,
                                 which);
    };
    for (const int which : {-1, 1}) {
        // Pairs 0-2 and 1-2 consist of seeds that define the meeting; 0-3 and 2-3 bring in the
        // fourth seed, which had no part in it.
        for (const auto &pair : {std::pair{0, 2}, {1, 2}, {0, 3}, {2, 3}}) {
            Agree(
                [&]<typename T>() {
                    return ConicAtPoint(
                        PairConic<T>(s[static_cast<std::size_t>(pair.first)], s[static_cast<std::size_t>(pair.second)]),
                        meeting.template operator()<T>(which));
                },
                "a conic at a meeting");
        }
    }
    Agree(
        [&]<typename T>() {
            const TConicOf<T> q = PairConic<T>(s[0], s[1]);
            return Cross(FromCentre(q, signA, meeting.template operator()<T>(-1)),
                         FromCentre(q, signA, meeting.template operator()<T>(1)));
        },
        "the turn between two meetings");
    // The crossing with the side needs a real square root, so the exact radicand decides whether
    // it is compared at all.
    if (AxisRadicand(PairConic<TDyadic>(s[0], s[1]), true, side).Sign() == TSign::Positive) {
        Agree(
            [&]<typename T>() {
                return AlongDifference(T(0), T(1), meeting.template operator()<T>(1),
                                       AxisCrossing<T>(PairConic<T>(s[0], s[1]), signA, TSign::Zero, true, side, -1));
            },
            "a meeting against a side's crossing");
    }
    return 0;
}
