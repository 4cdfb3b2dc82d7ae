#pragma once

#include "viewer/Vector3.h"

#include <cstdint>
#include <functional>
#include <vector>

class Image16;

// The sampling of a gel region for the 3-D view: which pixels become relief
// samples and how grey values and positions scale into model units.
//
// Sample (i, j) is image row y + i * step and column x + j * step. A grey
// value g lies at height (g - baseLevel) * zScale; sample column j lies at
// (j + 1) * xyScale. Regions of more than 300 samples per side are halved
// until they fit, each halving shrinking the heights by 0.6 and the marker
// size by 0.7, so that a large region neither costs too much nor turns into
// needles.
struct ReliefSampling {
    static constexpr int kMaximumSamples = 300;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    int step = 1;
    int baseLevel = 0;
    float xyScale = 0.0f;
    float zScale = 0.0f;
    float markerSize = 1.0f;

    // A region without rows or columns has no finite xy scale and is not
    // drawn.
    bool IsEmpty() const { return rows <= 0 || columns <= 0; }
    float Height(int grey) const { return static_cast<float>(grey - baseLevel) * zScale; }
};

// Clamps the region (x, y, width, height) to an image of imageWidth x
// imageHeight and works out the sampling. minimum and maximum are the
// image's grey range; when they are equal (a constant image) the relief is
// flat (z scale 0) instead of infinitely high.
ReliefSampling ComputeReliefSampling(int x, int y, int width, int height, int imageWidth, int imageHeight,
                                     int minimum, int maximum, float exaggeration);

// Grey value at image (row, column); callers keep the position inside.
using GreyAt = std::function<int(int row, int column)>;
// Display colour (pixel word, red in bits 16-23) of image (row, column).
using ColourAt = std::function<uint32_t(int row, int column)>;

// The normal of every sample, row by row: the cross product of the two
// one-pixel differences across the sample (clamped at the image border),
// pointing up on flat ground. imageWidth and imageHeight bound the
// neighbours.
std::vector<Vector3> ComputeReliefNormals(const ReliefSampling& sampling, int imageWidth, int imageHeight,
                                          const GreyAt& grey);

// Vertex arrays that a display list replays: positions, normals, RGBA
// colours, and primitives over runs of them.
struct Mesh3D {
    enum class Kind { TriangleStrip, LineStrip, Lines, Quads, QuadStrip };
    struct Primitive {
        Kind kind = Kind::TriangleStrip;
        int first = 0;
        int count = 0;
    };
    struct Vertex {
        Vector3 position;
        Vector3 normal;
        uint8_t rgba[4] = {0, 0, 0, 255};
    };

    std::vector<Vertex> vertices;
    std::vector<Primitive> primitives;

    void Begin(Kind kind) { primitives.push_back({kind, static_cast<int>(vertices.size()), 0}); }
    void Add(const Vector3& position, const Vector3& normal, uint32_t word, int alpha);
};

// The vertex grid of the relief has (columns + 2) x (rows + 2) vertices; the
// outer ring repeats the edge samples, so that the relief ends in a flat
// rim. The sample index of vertex index v along an axis of n samples.
int RimSampleIndex(int vertex, int samples);

// The relief in traversal order 1 to 8 (1-4: strips along rows, 5-8: along
// columns; 1/5 ascending both, 2/6 columns descending, 3/7 rows descending,
// 4/8 both descending), then the four walls down to z = -0.125. Vertex
// colours come from `colour` with alpha 128, or white in transparent mode.
// `normals` as from ComputeReliefNormals.
Mesh3D BuildReliefMesh(const ReliefSampling& sampling, int order, bool transparent, const GreyAt& grey,
                       const ColourAt& colour, const std::vector<Vector3>& normals);

// The base under the relief, at z = 0 (the list draws it after a
// translation by -0.125): grey (128, 128, 128, 128), normal (0, 0, -1).
Mesh3D BuildReliefBase(const ReliefSampling& sampling);

// The traversal order for the translucent relief from the window depths of
// the four probe points (top left, top right, bottom left, bottom right):
// the deepest corner starts, and the second deepest decides whether the
// strips run along rows (orders 1-4) or columns (5-8). A depth counts only
// above -1; ties keep the lower index.
int TraversalOrderFromDepths(const float depths[4]);
