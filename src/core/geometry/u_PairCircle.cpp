#include "geometry/u_PairCircle.h"

#include <cmath>

TPairCircle PairCircle(const TPlaneSite &a, const TPlaneSite &b, bool euclidean)
{
    const TExtended wa = std::fabs(static_cast<TExtended>(a.Factor)), wb = std::fabs(static_cast<TExtended>(b.Factor));
    if (!euclidean || wa == wb)
        return {};
    // Apollonius: the points whose distances to a and b are as wb to wa.
    const TExtended ex = b.X - a.X, ey = b.Y - a.Y;
    const TExtended denominator = (wa - wb) * (wa + wb);
    return {true, a.X - wb * wb * ex / denominator, a.Y - wb * wb * ey / denominator,
            wa * wb * std::sqrt(ex * ex + ey * ey) / std::fabs(denominator)};
}
