/*
 * Scores each known name against the typed text with a full edit-distance table, keeping the best
 * score so far and whether another name shares it.
 */
#include "u_NearestName.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The optimal string alignment distance, case ignored.
std::size_t EditDistance(QStringView a, QStringView b)
{
    const auto n = static_cast<std::size_t>(a.size());
    const auto m = static_cast<std::size_t>(b.size());
    const auto at = [](QStringView text, std::size_t i) { return text[static_cast<qsizetype>(i)].toCaseFolded(); };
    // d[i][j] is the distance between the first i UTF-16 units of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = at(a, i - 1) == at(b, j - 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // A swap costs one step from before both units: "ab" against "ba" gives d[0][0] + 1 =
            // 1, not 2.
            if (i > 1 && j > 1 && at(a, i - 1) == at(b, j - 2) && at(a, i - 2) == at(b, j - 1))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace

QString NearestName(QStringView typed, std::span<const QStringView> known)
{
    QStringView best;
    std::optional<std::size_t> bestDistance;
    bool tie = false;
    for (const QStringView name : known) {
        const std::size_t distance = EditDistance(typed, name);
        // A six-unit name allows two edits; one of two units must match but for case, since 1 * 3
        // > 2.
        if (distance * 3 > static_cast<std::size_t>(name.size()))
            continue;
        if (!bestDistance || distance < *bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == *bestDistance) {
            // A name listed twice ties with itself, giving an empty result unless a nearer one
            // follows.
            tie = true;
        }
    }
    return !bestDistance || tie ? QString() : best.toString();
}
