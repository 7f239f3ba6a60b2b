#pragma once

#include "base/u_Const.h"

#include <vector>

// One seed of the diagram: where it is, its colour and its weight factor. Made
// with all three values and not changed afterwards.
class TSeed
{
public:
    TSeed(const TPoint &pPara, TColor colPara, double fFactor)
    {
        SetCoo(pPara);
        SetColor(colPara);
        SetFactor(fFactor);
    }

    const TPoint &Coo() const { return FCoo; }
    TColor Color() const { return FColor; }
    double Factor() const { return FFactor; }

    // The seed's colour as a pixel; the fourth byte is always 0.
    TRGB32 ColorRGB() const { return TRGB32{BlueByte(FColor), GreenByte(FColor), RedByte(FColor), 0}; }

private:
    void SetCoo(const TPoint &value)
    {
        FCoo.X = value.X;
        FCoo.Y = value.Y;
    }
    void SetColor(TColor value) { FColor = value; }
    void SetFactor(double value) { FFactor = value; }

    TPoint FCoo;
    TColor FColor = 0;
    double FFactor = 0.0;
};

// The seeds of one drawing, in the order the raster examines them. The list
// owns its seeds: clearing it destroys them.
using TSeedList = std::vector<TSeed>;
