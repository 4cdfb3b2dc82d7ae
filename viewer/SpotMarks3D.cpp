/*
 * Turns the spots of a gel region into 3-D marks and, for the transparent view, into coloured
 * columns on the sample grid. BuildSpotMarks filters the spots and gives them a marker or a cone,
 * plus an outline drawn as lines or kept as a mask polygon. FillSpotMask rasterises such a polygon
 * into a grid of words made by SpotMaskWord, and BuildSpotColumns unpacks these words into meshes.
 * Mask and normals must both hold rows x columns entries, row by row, for the same sampling.
 */
#include "viewer/SpotMarks3D.h"

#include "core/image/RasterSource.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Selection takes precedence over the other colours, also when only active spots are shown.
uint32_t OutlineColour(const Spot& spot, const Spot3DOptions& options)
{
    if (spot.selected)
        return MakePixelWord(255, 0, 0);
    if (options.onlyActive)
        return MakePixelWord(49, 130, 130);
    return spot.active ? MakePixelWord(49, 49, 160) : MakePixelWord(0, 160, 60);
}

// The level at which an outline point sits: the outline's contour level,
// unless the pixel lies at the border or sits below the contour level on
// all sides (a crater), then its own grey value.
int OutlineLevel(int row, int column, int contour, int imageWidth, int imageHeight, const GreyAt& grey)
{
    const int own = grey(row, column);
    if (row < 1 || column < 1 || row + 1 >= imageHeight || column + 1 >= imageWidth)
        return own;
    // Only the eight neighbours are compared with the contour, and all must lie strictly above it.
    // With contour 100, neighbours of 101 and more give the own value, while a single neighbour of
    // 100 keeps the contour.
    bool belowAll = true;
    for (int dr = -1; dr <= 1 && belowAll; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if ((dr != 0 || dc != 0) && contour >= grey(row + dr, column + dc)) {
                belowAll = false;
                break;
            }
    return belowAll ? own : contour;
}

void AddOutline(SpotMark3D& mark, const SpotOutline& outline, const Spot3DOptions& options,
                const ReliefSampling& sampling, int imageWidth, int imageHeight, const GreyAt& grey)
{
    const int n = outline.Count();
    const int step = sampling.step;
    const float s = sampling.xyScale;
    const int contour = outline.secondBackgroundLevel;
    struct Point {
        Vector3 at;
        bool present = false;
    };
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    float lift = 0.03f;
    // Runs once past the end, so that the first point is repeated and the line closes. The modulo
    // needs n above 0; BuildSpotMarks tests for an empty outline beforehand.
    for (int k = 0; k <= n; ++k) {
        const OutlinePoint& p = outline.points[static_cast<std::size_t>(k % n)];
        // Snaps the point to a sample, counted from 1 because sample column j lies at (j + 1) *
        // xyScale. With region x 100, step 4 and p.x 110, d is 14 / 4 = 3 and the column is 108.
        const int d = (p.x + step - sampling.x) / step;
        const int e = (p.y + step - sampling.y) / step;
        const int row = sampling.y + step * (e - 1);
        const int column = sampling.x + step * (d - 1);
        Point point;
        if (row >= 0 && column >= 0 && row < imageHeight && column < imageWidth) {
            const int level = OutlineLevel(row, column, contour, imageWidth, imageHeight, grey);
            point.at = {s * static_cast<float>(d), -s * static_cast<float>(e), sampling.Height(level)};
            point.present = true;
            // One lift serves the whole outline: the largest height by which the relief rises
            // above the chosen level at its points, at least 0.03. Grey 112 over level 100 at z
            // scale 0.01 gives 0.12.
            lift = std::max(lift, sampling.zScale * static_cast<float>(grey(row, column) - level));
        }
        points.push_back(point);
        // The polygon keeps fractions of a sample and leaves out the repeated point, since
        // FillSpotMask joins the last point to the first itself. Points outside the image stay in
        // it.
        if (k < n)
            mark.maskPolygon.push_back({static_cast<float>(p.x - sampling.x) / static_cast<float>(step),
                                        static_cast<float>(p.y - sampling.y) / static_cast<float>(step), 0.0f});
    }
    mark.backgroundLevel = outline.backgroundLevel;
    // The transparent view needs only the polygon and the background level; the opaque view drops
    // the polygon and draws lines instead.
    if (options.transparent)
        return;
    mark.maskPolygon.clear();
    const uint32_t colour = OutlineColour(*mark.spot, options);
    const Vector3 up{0.0f, 0.0f, 1.0f};
    // Points outside the image are skipped, so the strip links their neighbours directly.
    mark.outline.Begin(Mesh3D::Kind::LineStrip);
    for (const Point& p : points)
        if (p.present)
            mark.outline.Add({p.at.x, p.at.y, p.at.z + lift}, up, colour, 255);
    // A vertical line from each lifted point down to its level ties the floating outline to the
    // relief.
    mark.outline.Begin(Mesh3D::Kind::Lines);
    for (const Point& p : points)
        if (p.present) {
            mark.outline.Add({p.at.x, p.at.y, p.at.z + lift}, up, colour, 255);
            mark.outline.Add(p.at, up, colour, 255);
        }
}

}  // namespace

bool IsSpotShownIn3D(const Spot& spot, const Spot3DOptions& options, const ReliefSampling& sampling)
{
    // A selected spot gets past switched-off spots, but it still has to pass the activity and
    // region tests below.
    if (!options.showSpots && !spot.selected)
        return false;
    if (options.onlyActive) {
        if (!spot.active)
            return false;
        const SuperSpot* superSpot = spot.GetSuperSpot();
        if (superSpot != nullptr && !superSpot->IsActive())
            return false;
    }
    // Both edges count as inside, so a spot exactly at x + width is still shown.
    return static_cast<float>(sampling.x) <= spot.x && spot.x <= static_cast<float>(sampling.x + sampling.width) &&
           static_cast<float>(sampling.y) <= spot.y && spot.y <= static_cast<float>(sampling.y + sampling.height);
}

Vector3 ReliefCentring(const ReliefSampling& sampling)
{
    if (sampling.IsEmpty())
        return {};
    const float rows = static_cast<float>(sampling.rows);
    // Both axes are divided by the row count, which keeps the proportions: 200 columns and 100
    // rows give (-2.01, 1.01, 0). The check for an empty sampling prevents a division by zero.
    return {-static_cast<float>(sampling.columns + 1) / rows, static_cast<float>(sampling.rows + 1) / rows, 0.0f};
}

std::vector<SpotMark3D> BuildSpotMarks(std::span<const Spot* const> spots, const Spot3DOptions& options,
                                       const ReliefSampling& sampling, int imageWidth, int imageHeight,
                                       const GreyAt& grey, const OutlineOf& outlineOf)
{
    std::vector<SpotMark3D> marks;
    if (sampling.IsEmpty())
        return marks;
    const float s = sampling.xyScale;
    const float step = static_cast<float>(sampling.step);
    for (const Spot* spot : spots) {
        if (spot == nullptr || !IsSpotShownIn3D(*spot, options, sampling))
            continue;
        SpotMark3D mark;
        // Must be set before AddOutline, which reads the spot's colour state through it. The mark
        // refers to the caller's spot rather than to a copy.
        mark.spot = spot;
        mark.selected = spot->selected;
        const int cx = static_cast<int>(spot->x + 0.5f);
        const int cy = static_cast<int>(spot->y + 0.5f);
        // Unlike outline points, the centre is not snapped to a sample: region x 100, step 4 and
        // cx 110 give 3.5 * s.
        const float r = (static_cast<float>(cx - sampling.x) / step + 1.0f) * s;
        const float b = -(static_cast<float>(cy - sampling.y) / step + 1.0f) * s;
        const bool centreInImage = cx >= 0 && cy >= 0 && cx < imageWidth && cy < imageHeight;
        if (options.showSpots) {
            const SpotOutline* outline = (options.outlines || options.transparent) ? outlineOf(*spot) : nullptr;
            if (outline != nullptr && !outline->IsEmpty())
                AddOutline(mark, *outline, options, sampling, imageWidth, imageHeight, grey);
            if (centreInImage) {
                mark.kind = SpotMark3D::Kind::Marker;
                mark.position = {r, b, sampling.Height(grey(cy, cx)) + sampling.markerSize * 0.1f};
                mark.markerColour = spot->selected ? MakePixelWord(255, 16, 16) : MakePixelWord(128, 240, 128);
            }
        } else if (centreInImage) {
            // Reached only for selected spots, because IsSpotShownIn3D rejects the others when
            // spots are switched off.
            mark.kind = SpotMark3D::Kind::Cone;
            mark.position = {r, b, sampling.Height(grey(cy, cx)) + 0.2f};
        }
        // A spot whose rounded centre lies outside the image is added as well, with its default
        // kind and perhaps an outline.
        marks.push_back(std::move(mark));
    }
    return marks;
}

uint32_t SpotMaskWord(bool selected, int backgroundLevel)
{
    // The flag above the low 16 bits keeps the word from being 0 even at level 0, and the clamp
    // keeps the level out of the flag bits. Selected with level 300 gives 0x2012C.
    return (selected ? 2u : 1u) << 16 | static_cast<uint32_t>(std::clamp(backgroundLevel, 0, 65535));
}

// Scan-line fill by the non-zero winding rule, tested at sample centres. The mask must hold
// columns x rows words; polygons filled later overwrite earlier ones where they overlap.
void FillSpotMask(std::vector<uint32_t>& mask, int columns, int rows, const std::vector<Vector3>& polygon,
                  uint32_t word)
{
    const std::size_t n = polygon.size();
    if (n < 3 || columns <= 0 || rows <= 0)
        return;
    std::vector<std::pair<double, int>> crossings;
    for (int i = 0; i < rows; ++i) {
        const double y = i + 0.5;
        crossings.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const Vector3& a = polygon[k];
            const Vector3& b = polygon[(k + 1) % n];
            // Counts a vertex on the scan line for one side only and skips horizontal edges, so
            // the division below never has a zero divisor.
            if ((a.y <= y) == (b.y <= y))
                continue;
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (winding == 0)
                continue;
            // Takes the samples whose centre j + 0.5 lies between the crossings: from x = 1 to x =
            // 3 this fills j = 1 and 2.
            const int from = std::max(0, static_cast<int>(std::ceil(crossings[k].first - 0.5)));
            const int to = std::min(columns - 1, static_cast<int>(std::floor(crossings[k + 1].first - 0.5)));
            for (int j = from; j <= to; ++j)
                mask[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(j)] = word;
        }
    }
}

Mesh3D BuildSpotColumns(const std::vector<uint32_t>& mask, const ReliefSampling& sampling, int imageWidth,
                        int imageHeight, const GreyAt& grey, const std::vector<Vector3>& normals)
{
    Mesh3D mesh;
    if (sampling.IsEmpty())
        return mesh;
    const float s = sampling.xyScale;
    const auto sampleGrey = [&](int i, int j) {
        const int row = sampling.y + i * sampling.step;
        const int column = sampling.x + j * sampling.step;
        // The value -1 marks a position outside the image; the corner loop replaces it with the
        // sample's own grey.
        return row >= 0 && column >= 0 && row < imageHeight && column < imageWidth ? grey(row, column) : -1;
    };
    for (int i = 0; i < sampling.rows; ++i) {
        for (int j = 0; j < sampling.columns; ++j) {
            const uint32_t word = mask[static_cast<std::size_t>(i) * static_cast<std::size_t>(sampling.columns) + static_cast<std::size_t>(j)];
            if (word == 0)
                continue;
            const int level = static_cast<int>(word & 0xFFFF);
            const bool selected = (word & (1u << 17)) != 0;
            const uint32_t colour = selected ? MakePixelWord(255, 0, 0) : MakePixelWord(255, 128, 0);
            const Vector3& normal = normals[static_cast<std::size_t>(i) * static_cast<std::size_t>(sampling.columns) + static_cast<std::size_t>(j)];
            const int own = sampleGrey(i, j);
            // Corners top left, top right, bottom right, bottom left.
            const int di[4] = {-1, -1, 1, 1};
            const int dj[4] = {-1, 1, 1, -1};
            Vector3 low[4];
            Vector3 high[4];
            for (int c = 0; c < 4; ++c) {
                int lowest = own;
                // The three neighbours that share the corner with this sample. Adjacent columns
                // look at the same four samples there, so their lower corners meet at one height.
                // With own grey 50 and neighbours 40, 60 and -1, the lowest is 40.
                for (const auto& [a, b] : {std::pair{di[c], 0}, std::pair{0, dj[c]}, std::pair{di[c], dj[c]}}) {
                    const int g = sampleGrey(i + a, j + b);
                    lowest = std::min(lowest, g < 0 ? own : g);
                }
                const float x = (static_cast<float>(j) + (dj[c] < 0 ? 0.5f : 1.5f)) * s;
                const float y = -(static_cast<float>(i) + (di[c] < 0 ? 0.5f : 1.5f)) * s;
                // Slightly below the lowest grey, so that the bottom face does not coincide with
                // relief at that height.
                low[c] = {x, y, sampling.Height(lowest) - 0.001f};
                high[c] = {x, y, sampling.Height(level)};
            }
            mesh.Begin(Mesh3D::Kind::Quads);
            for (const Vector3& corner : low)
                mesh.Add(corner, normal, colour, 255);
            mesh.Begin(Mesh3D::Kind::QuadStrip);
            // Five corner pairs, the first one repeated, close the four walls between the lower
            // corners and the background level.
            for (int c = 0; c <= 4; ++c) {
                mesh.Add(low[c % 4], normal, colour, 255);
                mesh.Add(high[c % 4], normal, colour, 255);
            }
        }
    }
    return mesh;
}
