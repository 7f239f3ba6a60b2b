#pragma once

#include "base/u_Extended.h"

// Points and rectangles of the plane, in pixel units. One type of each serves
// the raster's pair tests (where a tile of pixels is the rectangle of their
// indices, converted in the fast fill's one test of a pair over a tile), the
// exact borders and the vector cells.

struct TPlanePoint
{
    TExtended X;
    TExtended Y;
};

// A closed rectangle.
struct TPlaneRect
{
    TExtended X0;
    TExtended Y0;
    TExtended X1;
    TExtended Y1;

    bool Contains(TExtended x, TExtended y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
};
