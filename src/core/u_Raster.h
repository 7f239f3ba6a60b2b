#pragma once

#include "u_TSeed.h"

#include <QImage>

// Paints the multiplicatively weighted Voronoi diagram of `seeds` (at least one)
// into `image`, resized to width x height in Format_RGB32 (an image of another
// size is replaced by a new one filled with 0; one of the same size is reused).
// Each pixel takes ColorRGB of the seed with the smallest weighted distance,
// Factor * CalcDistance rounded from extended to double, ties to the first seed.
// With `showDots`, every seed then gets a black plus (DrawDot).
// Throws EQuilteryError "Floating point overflow" at the first pixel, in row
// order, whose weighted distance does not fit a double: pixels before it are
// written, that one and the rest are not, and no marks are drawn.
// A width or height of 0 gives an image with no pixels and no error; an image
// too large to allocate throws "Out of memory" before anything is painted.
// This is the fast raster (u_FastRaster), which gives exactly what the
// reference loop below gives; it falls back to that loop when overflow is
// possible anywhere in the image.
void Draw(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds,
          bool euclidean, bool showDots);

// The definition of the picture: every pixel examines every seed in list
// order. Same contract as Draw; W x H x N evaluations.
void DrawReference(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds,
                   bool euclidean, bool showDots);

// Sets the five pixels of a plus centred on (x, y) to `color`, in the order
// above, left, centre, right, below; positions outside the image are skipped.
void DrawDot(QImage &image, std::int32_t x, std::int32_t y, TColor color);

// factor * distance in extended precision, rounded to double: the value the
// raster compares. Infinite when it does not fit a double.
double WeightedProduct(double factor, double distance);

// The seed's weighted distance from `pixel` as the raster compares it.
double WeightedDistance(const TSeed &seed, TPoint pixel, bool euclidean);
