#include "u_NearestName.h"

#include <algorithm>
#include <vector>

namespace {

// The optimal string alignment distance, case ignored.
qsizetype EditDistance(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<std::vector<qsizetype>> d(static_cast<std::size_t>(n + 1), std::vector<qsizetype>(m + 1));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const bool same = a[i - 1].toCaseFolded() == b[j - 1].toCaseFolded();
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1].toCaseFolded() == b[j - 2].toCaseFolded()
                && a[i - 2].toCaseFolded() == b[j - 1].toCaseFolded())
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace

QString NearestName(QStringView typed, std::span<const QStringView> known)
{
    QStringView best;
    qsizetype bestDistance = -1;
    bool tie = false;
    for (const QStringView name : known) {
        const qsizetype distance = EditDistance(typed, name);
        if (distance * 3 > name.size())
            continue;
        if (bestDistance < 0 || distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    return bestDistance < 0 || tie ? QString() : best.toString();
}
