/*
 * Reads the paths of a simple SVG text and checks, pixel centre by pixel centre, which path covers
 * what. ParseSvg has ParsePathData turn each path's data into line and arc segments;
 * PathsHoldingCentres then fills them row by row with the even-odd rule, and CentresNearBorders
 * marks the centres close to a segment. StrayCentres combines both and reports centres whose
 * expected owner is not their one holder. Pixel (x, y) has its centre at (x + 0.5, y + 0.5) and is
 * stored at index y * width + x.
 */
#include "u_SvgPaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

QByteArray Attribute(const QByteArray &element, const char *name)
{
    // The leading space keeps a search for d from matching the end of id.
    const QByteArray key = QByteArray(" ") + name + "=\"";
    const qsizetype at = element.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    return element.mid(start, element.indexOf('"', start) - start);
}

// The arc from (x0, y0) to (x1, y1) in centre form, as SVG's implementation
// notes define it for equal radii and no rotation.
TSvgSegment ArcSegment(double x0, double y0, double r, bool large, bool sweep, double x1, double y1)
{
    // From (1, 0) to (0, 1) with r = 1, large off and sweep on: hx = 0.5, hy = -0.5 and coef = 1
    // put the centre at (0, 0), with Start 0 and Sweep pi / 2.
    TSvgSegment s{x0, y0, x1, y1, true};
    const double hx = (x0 - x1) / 2, hy = (y0 - y1) / 2;
    const double lambda = (hx * hx + hy * hy) / (r * r);
    // The radius is too short to span the ends, so it grows until the chord is a diameter: a chord
    // of 4 with r = 1 has lambda 4 and gets r = 2.
    if (lambda > 1)
        r *= std::sqrt(lambda);
    const double sign = large != sweep ? 1.0 : -1.0;
    const double coef = sign * std::sqrt(std::max(0.0, r * r / (hx * hx + hy * hy) - 1));
    const double cxp = coef * hy, cyp = -coef * hx;
    s.Cx = cxp + (x0 + x1) / 2;
    s.Cy = cyp + (y0 + y1) / 2;
    s.R = r;
    s.Start = std::atan2((hy - cyp) / r, (hx - cxp) / r);
    const double end = std::atan2((-hy - cyp) / r, (-hx - cxp) / r);
    double delta = end - s.Start;
    // The difference of two atan2 angles may run the wrong way round; a full turn gives it the
    // sign the sweep flag asks for.
    if (sweep && delta < 0)
        delta += 2 * Pi;
    if (!sweep && delta > 0)
        delta -= 2 * Pi;
    s.Sweep = delta;
    return s;
}

// Needs a command letter before every set of numbers, with M, L and A absolute and h and v
// relative. Numbers have no exponent and must be set apart by a blank or comma, since a minus sign
// does not begin a new one.
std::vector<TSvgSegment> ParsePathData(const QByteArray &d)
{
    std::vector<TSvgSegment> segments;
    qsizetype i = 0;
    const auto skip = [&] {
        while (i < d.size() && (d[i] == ' ' || d[i] == ','))
            ++i;
    };
    const auto number = [&] {
        skip();
        const qsizetype start = i;
        while (i < d.size() && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '.' || d[i] == '-'))
            ++i;
        return d.mid(start, i - start).toDouble();
    };
    double x = 0, y = 0, startX = 0, startY = 0;
    const auto lineTo = [&](double nx, double ny) {
        // Segments without length are dropped: Distance divides by the squared length.
        if (nx != x || ny != y)
            segments.push_back({x, y, nx, ny});
        x = nx;
        y = ny;
    };
    while (true) {
        skip();
        if (i >= d.size())
            break;
        const char command = d[i++];
        if (command == 'M') {
            lineTo(startX, startY); // an open subpath closes, as filling does
            x = startX = number();
            y = startY = number();
        } else if (command == 'L') {
            const double nx = number();
            lineTo(nx, number());
        } else if (command == 'h') {
            lineTo(x + number(), y);
        } else if (command == 'v') {
            lineTo(x, y + number());
        } else if (command == 'A') {
            const double r = number();
            number(); // ry, the same
            number(); // rotation, 0
            const bool large = number() != 0;
            const bool sweep = number() != 0;
            const double nx = number(), ny = number();
            // Equal ends would make ArcSegment divide by zero.
            if (nx != x || ny != y)
                segments.push_back(ArcSegment(x, y, r, large, sweep, nx, ny));
            x = nx;
            y = ny;
        } else if (command == 'Z' || command == 'z') {
            lineTo(startX, startY);
        }
    }
    lineTo(startX, startY);
    return segments;
}

// y-monotone pieces of an arc: split where it passes its top or bottom. The
// ends' heights are the arc's own end points where they are those, so that a
// row through a vertex meets the arc exactly as it meets the segment beside it.
struct TArcPiece
{
    double From, To; // angles, From < To
    double YFrom, YTo;
};

std::vector<TArcPiece> MonotonePieces(const TSvgSegment &s)
{
    const bool increasing = s.Sweep > 0;
    const double a = increasing ? s.Start : s.Start + s.Sweep, b = increasing ? s.Start + s.Sweep : s.Start;
    const double ya = increasing ? s.Y0 : s.Y1, yb = increasing ? s.Y1 : s.Y0;
    std::vector<std::pair<double, double>> cuts{{a, ya}};
    // For a = pi and b = 2 pi, k starts at 1: one cut at 3 pi / 2, and so two pieces.
    for (double k = std::ceil((a - Pi / 2) / Pi); Pi / 2 + k * Pi < b; ++k) {
        const double angle = Pi / 2 + k * Pi;
        cuts.push_back({angle, s.Cy + s.R * std::sin(angle)});
    }
    cuts.push_back({b, yb});
    std::vector<TArcPiece> pieces;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1].first > cuts[i].first)
            pieces.push_back({cuts[i].first, cuts[i + 1].first, cuts[i].second, cuts[i + 1].second});
    }
    return pieces;
}

// x where the segment crosses the row y, counting each row once per
// segment end by the half-open rule.
void Crossings(const TSvgSegment &s, double y, std::vector<double> &xs)
{
    if (!s.Arc) {
        // Where two segments meet at y = 2 on the way from 0 to 4, only the one from 2 to 4
        // counts. A horizontal segment fits neither test, so the division is never by zero.
        if ((s.Y0 <= y && y < s.Y1) || (s.Y1 <= y && y < s.Y0))
            xs.push_back(s.X0 + (y - s.Y0) * (s.X1 - s.X0) / (s.Y1 - s.Y0));
        return;
    }
    for (const TArcPiece &p : MonotonePieces(s)) {
        if (!((p.YFrom <= y && y < p.YTo) || (p.YTo <= y && y < p.YFrom)))
            continue;
        // The cuts lie straight above and below the centre, so a whole piece is on one side, and
        // the cosine at its middle tells which.
        const double side = std::cos((p.From + p.To) / 2) >= 0 ? 1.0 : -1.0;
        const double dy = y - s.Cy;
        xs.push_back(s.Cx + side * std::sqrt(std::max(0.0, s.R * s.R - dy * dy)));
    }
}

// Turns the angle by full circles into the range that begins at a. With a = pi and b = 2 pi, -pi /
// 2 becomes 3 pi / 2 and is within; pi / 2 becomes 5 pi / 2 and is not.
bool AngleWithin(const TSvgSegment &s, double angle)
{
    const double a = std::min(s.Start, s.Start + s.Sweep), b = std::max(s.Start, s.Start + s.Sweep);
    double t = angle;
    while (t < a)
        t += 2 * Pi;
    while (t > a + 2 * Pi)
        t -= 2 * Pi;
    return t <= b;
}

double Distance(const TSvgSegment &s, double px, double py)
{
    const double toStart = std::hypot(px - s.X0, py - s.Y0), toEnd = std::hypot(px - s.X1, py - s.Y1);
    if (s.Arc) {
        // A point within the arc's span, seen from the centre, is nearest to the arc along its own
        // radius; outside the span an end is nearest.
        if (AngleWithin(s, std::atan2(py - s.Cy, px - s.Cx)))
            return std::fabs(std::hypot(px - s.Cx, py - s.Cy) - s.R);
        return std::min(toStart, toEnd);
    }
    const double dx = s.X1 - s.X0, dy = s.Y1 - s.Y0;
    // t is the foot of the perpendicular as a fraction of the segment, held to its ends: for (0,
    // 0) to (4, 0) and the point (6, 3), 1.5 becomes 1.
    const double t = std::clamp(((px - s.X0) * dx + (py - s.Y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (s.X0 + t * dx), py - (s.Y0 + t * dy));
}

void Bounds(const TSvgSegment &s, double &x0, double &y0, double &x1, double &y1)
{
    x0 = std::min(s.X0, s.X1);
    x1 = std::max(s.X0, s.X1);
    y0 = std::min(s.Y0, s.Y1);
    y1 = std::max(s.Y0, s.Y1);
    if (!s.Arc)
        return;
    // An arc can bulge past its ends only at the right, bottom, left and top of its circle, so
    // those within the sweep widen the box.
    for (int k = 0; k < 4; ++k) {
        const double angle = k * Pi / 2;
        if (AngleWithin(s, angle) || AngleWithin(s, angle - 2 * Pi)) {
            const double x = s.Cx + s.R * std::cos(angle), y = s.Cy + s.R * std::sin(angle);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
}

} // namespace

TSvgPicture ParseSvg(const QByteArray &svg)
{
    TSvgPicture picture;
    const qsizetype svgAt = svg.indexOf("<svg ");
    const QByteArray root = svg.mid(svgAt, svg.indexOf('>', svgAt) - svgAt);
    picture.Width = Attribute(root, "width").toInt();
    picture.Height = Attribute(root, "height").toInt();
    picture.ViewBoxMatches = Attribute(root, "viewBox")
                             == "0 0 " + QByteArray::number(picture.Width) + ' ' + QByteArray::number(picture.Height);
    qsizetype at = 0;
    while ((at = svg.indexOf("<path ", at)) >= 0) {
        const QByteArray element = svg.mid(at, svg.indexOf("/>", at) - at);
        picture.Paths.push_back({QString::fromUtf8(Attribute(element, "id")), Attribute(element, "fill"),
                                 ParsePathData(Attribute(element, "d"))});
        at += element.size();
    }
    return picture;
}

std::vector<std::vector<bool>> PathsHoldingCentres(const TSvgPicture &picture)
{
    const int w = picture.Width, h = picture.Height;
    std::vector<std::vector<bool>> inside(picture.Paths.size(), std::vector<bool>(static_cast<std::size_t>(w * h)));
    std::vector<double> xs;
    for (std::size_t p = 0; p < picture.Paths.size(); ++p) {
        for (int row = 0; row < h; ++row) {
            // Just off the centres' row, which may run through a vertex
            // exactly; the pixels this could matter for lie within the
            // distance the tests exclude anyway.
            xs.clear();
            for (const TSvgSegment &s : picture.Paths[p].Segments)
                Crossings(s, row + 0.5 + 1e-7, xs);
            std::sort(xs.begin(), xs.end());
            std::size_t passed = 0;
            for (int column = 0; column < w; ++column) {
                // Crossings at 1.2 and 3.7 make the count odd for columns 1 to 3. It only goes up,
                // since centres and crossings both run from left to right.
                while (passed < xs.size() && xs[passed] < column + 0.5)
                    ++passed;
                inside[p][static_cast<std::size_t>(row * w + column)] = passed % 2 == 1;
            }
        }
    }
    return inside;
}

std::vector<bool> CentresNearBorders(const TSvgPicture &picture, double distance)
{
    const int w = picture.Width, h = picture.Height;
    std::vector<bool> near(static_cast<std::size_t>(w * h), false);
    for (const TSvgPath &path : picture.Paths) {
        for (const TSvgSegment &s : path.Segments) {
            double x0, y0, x1, y1;
            Bounds(s, x0, y0, x1, y1);
            // Centres are at c + 0.5, hence the - 0.5; rounding outward loses none. A vertical
            // line at x = 10 with distance 1 gives columns 8 to 11.
            const int c0 = std::max(0, static_cast<int>(std::floor(x0 - distance - 0.5)));
            const int c1 = std::min(w - 1, static_cast<int>(std::ceil(x1 + distance - 0.5)));
            const int r0 = std::max(0, static_cast<int>(std::floor(y0 - distance - 0.5)));
            const int r1 = std::min(h - 1, static_cast<int>(std::ceil(y1 + distance - 0.5)));
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    if (Distance(s, c + 0.5, r + 0.5) <= distance)
                        near[static_cast<std::size_t>(r * w + c)] = true;
                }
            }
        }
    }
    return near;
}

// The number that owner returns must be an index into picture.Paths; with no owner the pixel is
// passed over.
std::vector<TStrayCentre> StrayCentres(const TSvgPicture &picture, double clearance,
                                       const std::function<std::optional<std::size_t>(int, int)> &owner)
{
    const std::vector<std::vector<bool>> inside = PathsHoldingCentres(picture);
    const std::vector<bool> near = CentresNearBorders(picture, clearance);
    std::vector<TStrayCentre> stray;
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            const auto i = static_cast<std::size_t>(y * picture.Width + x);
            const std::optional<std::size_t> own = owner(x, y);
            if (near[i] || !own)
                continue;
            std::size_t holders = 0, holder = 0;
            for (std::size_t p = 0; p < inside.size(); ++p) {
                if (inside[p][i]) {
                    ++holders;
                    holder = p;
                }
            }
            // A gap gives 0 holders and an overlap 2 or more, so being held by the right owner is
            // not enough.
            if (!inside[*own][i] || holders != 1)
                stray.push_back({x, y, inside[*own][i], holders, holder});
        }
    }
    return stray;
}
