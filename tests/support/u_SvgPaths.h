#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Reads the paths of an SVG file as Quiltery writes them (M, L, A, Z and the
// marks' h, v, z) and answers the two questions its tests ask of every pixel
// centre: which paths hold the point under the even-odd rule, and how far
// the nearest border is. Arcs are taken as SVG defines them: from their end
// points, radius and flags (the centre found as a renderer finds it), so what
// is tested is what the file says.
struct TSvgSegment
{
    double X0, Y0, X1, Y1;
    bool Arc = false;
    // Arcs: centre, radius, start angle and signed sweep (y down).
    double Cx = 0, Cy = 0, R = 0, Start = 0, Sweep = 0;
};

struct TSvgPath
{
    QString Id;
    QByteArray Fill;
    std::vector<TSvgSegment> Segments; // closed subpaths, each closed by a segment of its own
};

struct TSvgPicture
{
    int Width = 0;
    int Height = 0;
    bool ViewBoxMatches = false;
    std::vector<TSvgPath> Paths;
};

// Parses the file; paths without an id (the marks) come last, with id "".
TSvgPicture ParseSvg(const QByteArray &svg);

// For each path, whether it holds each pixel centre: Inside[path][y * W + x].
// Taken 1e-7 px below the centre, so that a row through a vertex is no
// special case; only pixels farther than that from every border are asked.
std::vector<std::vector<bool>> PathsHoldingCentres(const TSvgPicture &picture);

// For each pixel centre, whether a border of any path passes within
// `distance` of it.
std::vector<bool> CentresNearBorders(const TSvgPicture &picture, double distance);

// A pixel centre farther than the clearance from every border that does not
// lie in its owner's path alone: whether the owner's path holds it, how many
// paths do, and the last of them.
struct TStrayCentre
{
    int X;
    int Y;
    bool OwnerHolds;
    std::size_t Holders;
    std::size_t Holder;
};

// The stray centres of the picture, row by row. `owner(x, y)` names the path
// that should hold pixel (x, y) alone, or nothing to leave the pixel out.
std::vector<TStrayCentre> StrayCentres(const TSvgPicture &picture, double clearance,
                                       const std::function<std::optional<std::size_t>(int, int)> &owner);
