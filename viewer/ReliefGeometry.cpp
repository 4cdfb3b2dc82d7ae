#include "viewer/ReliefGeometry.h"

#include "core/image/RasterSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kWallBottom = -0.125f;
constexpr int kReliefAlpha = 128;

// Adds a triangle strip through pairs (first[k], second[k]), choosing which
// of the two leads so that the front faces point along `outward`.
void AddWall(Mesh3D& mesh, const std::vector<Vector3>& top, const std::vector<Vector3>& bottom,
             const std::vector<uint32_t>& colours, const Vector3& outward, bool transparent)
{
    if (top.size() < 2)
        return;
    const Vector3 face = Vector3::Cross(Vector3::Sub(bottom[0], top[0]), Vector3::Sub(top[1], top[0]));
    const bool topFirst = Vector3::Dot(face, outward) > 0.0f;
    mesh.Begin(Mesh3D::Kind::TriangleStrip);
    for (std::size_t k = 0; k < top.size(); ++k) {
        const uint32_t word = transparent ? MakePixelWord(255, 255, 255) : colours[k];
        mesh.Add(topFirst ? top[k] : bottom[k], outward, word, kReliefAlpha);
        mesh.Add(topFirst ? bottom[k] : top[k], outward, word, kReliefAlpha);
    }
}

}  // namespace

void Mesh3D::Add(const Vector3& position, const Vector3& normal, uint32_t word, int alpha)
{
    Vertex v;
    v.position = position;
    v.normal = normal;
    v.rgba[0] = static_cast<uint8_t>(PixelRed(word));
    v.rgba[1] = static_cast<uint8_t>(PixelGreen(word));
    v.rgba[2] = static_cast<uint8_t>(PixelBlue(word));
    v.rgba[3] = static_cast<uint8_t>(alpha);
    vertices.push_back(v);
    ++primitives.back().count;
}

ReliefSampling ComputeReliefSampling(int x, int y, int width, int height, int imageWidth, int imageHeight,
                                     int minimum, int maximum, float exaggeration)
{
    ReliefSampling s;
    s.x = std::max(x, 0);
    s.y = std::max(y, 0);
    s.width = std::max(0, std::min(width, imageWidth - s.x));
    s.height = std::max(0, std::min(height, imageHeight - s.y));
    s.columns = s.width;
    s.rows = s.height;
    s.step = 1;
    s.markerSize = 1.0f;
    s.baseLevel = minimum;
    s.zScale = maximum > minimum ? exaggeration / static_cast<float>(maximum - minimum) : 0.0f;
    while (s.rows > ReliefSampling::kMaximumSamples || s.columns > ReliefSampling::kMaximumSamples) {
        s.rows /= 2;
        s.columns /= 2;
        s.step *= 2;
        s.zScale *= 0.6f;
        s.markerSize *= 0.7f;
    }
    s.xyScale = s.rows > 0 ? 2.0f / static_cast<float>(s.rows) : 0.0f;
    return s;
}

std::vector<Vector3> ComputeReliefNormals(const ReliefSampling& sampling, int imageWidth, int imageHeight,
                                          const GreyAt& grey)
{
    std::vector<Vector3> normals;
    if (sampling.IsEmpty())
        return normals;
    normals.reserve(static_cast<std::size_t>(sampling.rows) * static_cast<std::size_t>(sampling.columns));
    const float s = sampling.xyScale;
    const float z = sampling.zScale;
    for (int i = 0; i < sampling.rows; ++i) {
        const int r = sampling.y + i * sampling.step;
        const int rMinus = std::max(r - 1, 0);
        const int rPlus = r + 1 < imageHeight ? r + 1 : r;
        for (int j = 0; j < sampling.columns; ++j) {
            const int c = sampling.x + j * sampling.step;
            const int cMinus = std::max(c - 1, 0);
            const int cPlus = c + 1 < imageWidth ? c + 1 : c;
            const Vector3 a{s * static_cast<float>(cPlus - cMinus), 0.0f,
                            z * static_cast<float>(grey(r, cPlus) - grey(r, cMinus))};
            const Vector3 b{0.0f, s * static_cast<float>(rMinus - rPlus),
                            z * static_cast<float>(grey(rPlus, c) - grey(rMinus, c))};
            const Vector3 n = Vector3::Cross(a, b);
            const float length = Vector3::Length(n);
            // A one-pixel image has no differences on one axis: call it flat.
            normals.push_back(length > 0.0f ? Vector3::Scale(-1.0f / length, n) : Vector3{0.0f, 0.0f, 1.0f});
        }
    }
    return normals;
}

int RimSampleIndex(int vertex, int samples)
{
    return std::clamp(vertex - 1, 0, samples - 1);
}

Mesh3D BuildReliefMesh(const ReliefSampling& sampling, int order, bool transparent, const GreyAt& grey,
                       const ColourAt& colour, const std::vector<Vector3>& normals)
{
    Mesh3D mesh;
    if (sampling.IsEmpty())
        return mesh;
    const int vertexColumns = sampling.columns + 2;
    const int vertexRows = sampling.rows + 2;
    const float s = sampling.xyScale;

    // Per vertex of the grid: position, normal and colour, looked up once.
    const std::size_t count = static_cast<std::size_t>(vertexColumns) * static_cast<std::size_t>(vertexRows);
    std::vector<Vector3> positions(count);
    std::vector<Vector3> vertexNormals(count);
    std::vector<uint32_t> colours(count);
    for (int j = 0; j < vertexRows; ++j) {
        const int si = RimSampleIndex(j, sampling.rows);
        const int row = sampling.y + si * sampling.step;
        for (int i = 0; i < vertexColumns; ++i) {
            const int sj = RimSampleIndex(i, sampling.columns);
            const int column = sampling.x + sj * sampling.step;
            const std::size_t k = static_cast<std::size_t>(j) * static_cast<std::size_t>(vertexColumns) + static_cast<std::size_t>(i);
            positions[k] = {static_cast<float>(i) * s, -static_cast<float>(j) * s, sampling.Height(grey(row, column))};
            vertexNormals[k] = normals[static_cast<std::size_t>(si) * static_cast<std::size_t>(sampling.columns) + static_cast<std::size_t>(sj)];
            colours[k] = transparent ? MakePixelWord(255, 255, 255) : colour(row, column);
        }
    }
    const auto at = [&](int i, int j) {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(vertexColumns) + static_cast<std::size_t>(i);
    };
    const auto add = [&](std::size_t k) { mesh.Add(positions[k], vertexNormals[k], colours[k], kReliefAlpha); };

    const int o = std::clamp(order, 1, 8);
    const bool alongRows = o <= 4;
    const int base = alongRows ? o : o - 4;
    const bool columnsDescending = base == 2 || base == 4;
    const bool rowsDescending = base == 3 || base == 4;
    mesh.vertices.reserve(count * 2 + static_cast<std::size_t>(4 * (vertexColumns + vertexRows)));
    if (alongRows) {
        for (int n = 0; n <= sampling.rows; ++n) {
            const int j = rowsDescending ? sampling.rows - n : n;
            mesh.Begin(Mesh3D::Kind::TriangleStrip);
            for (int m = 0; m < vertexColumns; ++m) {
                const int i = columnsDescending ? vertexColumns - 1 - m : m;
                add(at(i, j));
                add(at(i, j + 1));
            }
        }
    } else {
        for (int n = 0; n <= sampling.columns; ++n) {
            const int i = columnsDescending ? sampling.columns - n : n;
            mesh.Begin(Mesh3D::Kind::TriangleStrip);
            for (int m = 0; m < vertexRows; ++m) {
                const int j = rowsDescending ? vertexRows - 1 - m : m;
                add(at(i, j));
                add(at(i + 1, j));
            }
        }
    }

    // The walls, from the rim down to the plane under the relief.
    const auto wall = [&](bool horizontal, int fixed, const Vector3& outward) {
        std::vector<Vector3> top;
        std::vector<Vector3> bottom;
        std::vector<uint32_t> rim;
        const int n = horizontal ? vertexColumns : vertexRows;
        for (int k = 0; k < n; ++k) {
            const std::size_t v = horizontal ? at(k, fixed) : at(fixed, k);
            top.push_back(positions[v]);
            bottom.push_back({positions[v].x, positions[v].y, kWallBottom});
            rim.push_back(colours[v]);
        }
        AddWall(mesh, top, bottom, rim, outward, transparent);
    };
    wall(true, 0, {0.0f, 1.0f, 0.0f});
    wall(true, vertexRows - 1, {0.0f, -1.0f, 0.0f});
    wall(false, 0, {-1.0f, 0.0f, 0.0f});
    wall(false, vertexColumns - 1, {1.0f, 0.0f, 0.0f});
    return mesh;
}

Mesh3D BuildReliefBase(const ReliefSampling& sampling)
{
    Mesh3D mesh;
    if (sampling.IsEmpty())
        return mesh;
    const float w = static_cast<float>(sampling.columns + 1) * sampling.xyScale;
    const float h = -static_cast<float>(sampling.rows + 1) * sampling.xyScale;
    const Vector3 down{0.0f, 0.0f, -1.0f};
    const uint32_t grey = MakePixelWord(128, 128, 128);
    mesh.Begin(Mesh3D::Kind::Quads);
    mesh.Add({0.0f, 0.0f, 0.0f}, down, grey, 128);
    mesh.Add({w, 0.0f, 0.0f}, down, grey, 128);
    mesh.Add({w, h, 0.0f}, down, grey, 128);
    mesh.Add({0.0f, h, 0.0f}, down, grey, 128);
    return mesh;
}

int TraversalOrderFromDepths(const float depths[4])
{
    int deepest = 0;
    int second = 0;
    float deepestDepth = -1.0f;
    float secondDepth = -1.0f;
    for (int i = 0; i < 4; ++i) {
        const float d = depths[i];
        if (d > deepestDepth) {
            second = deepest;
            secondDepth = deepestDepth;
            deepest = i;
            deepestDepth = d;
        } else if (d > secondDepth) {
            second = i;
            secondDepth = d;
        }
    }
    return deepest + 1 + (std::abs(deepest - second) > 1 ? 4 : 0);
}
