#pragma once

#include "base/u_TSeed.h"

#include <QByteArray>

// The seeds as --list-seeds prints them: one line per seed, "X Y #RRGGBB
// FACTOR", the factor in the shortest form that reads back to the same double.
QByteArray SeedListing(const TSeedList &seeds);
