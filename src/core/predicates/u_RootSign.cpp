#include "predicates/u_RootSign.h"

namespace {

// sign(a + b r) for a number r > 0 whose square is `square`, given the signs
// of a and b: where they agree (or one is zero) that is the sign; where they
// differ, the larger magnitude's, which squaring tells.
template <typename Square>
TSign SignOfSum(TSign a, TSign b, const Square &aSquaredLessBSquaredR)
{
    if (b == TSign::Zero || a == b)
        return a;
    if (a == TSign::Zero)
        return b;
    return aSquaredLessBSquaredR() * a;
}

} // namespace

TSign ExactSign(const TRootSumOf<TDyadic> &v)
{
    const TSign b = v.P.Sign() == TSign::Zero ? TSign::Zero : v.B.Sign();
    return SignOfSum(v.A.Sign(), b, [&v] { return (v.A * v.A - v.B * v.B * v.P).Sign(); });
}

TSign ExactSign(const TTwoRootSumOf<TDyadic> &v)
{
    const TSign x = ExactSign(v.X);
    const TSign y = v.Q.Sign() == TSign::Zero ? TSign::Zero : ExactSign(v.Y);
    // X^2 - Y^2 q, again of the form a + b sqrt(p):
    //   (x0^2 + x1^2 p - q (y0^2 + y1^2 p)) + 2 (x0 x1 - q y0 y1) sqrt(p).
    return SignOfSum(x, y, [&v] {
        const TRootSumOf<TDyadic> &X = v.X, &Y = v.Y;
        const TDyadic a = X.A * X.A + X.B * X.B * X.P - v.Q * (Y.A * Y.A + Y.B * Y.B * Y.P);
        const TDyadic b = TDyadic(2) * (X.A * X.B - v.Q * Y.A * Y.B);
        return ExactSign(TRootSumOf<TDyadic>{a, b, X.P});
    });
}
