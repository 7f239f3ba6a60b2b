#pragma once

#include <QString>
#include <QStringView>

#include <span>

// The one of `known` nearest to `typed` by edit distance (an insertion, a
// deletion, a substitution or two neighbours swapped each count one, case
// ignored), if it is near enough to be what was meant: at most a third of
// its length away, and nearer than any other. Otherwise an empty string.
QString NearestName(QStringView typed, std::span<const QStringView> known);
