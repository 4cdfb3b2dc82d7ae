/*
 * Checks the numbers behind a 3D view of an image region: sampling, normals, mesh strips and the
 * marks for spots. ComputeReliefSampling comes first, because its result sets the grid, the scales
 * and the height mapping for the later steps. The normals are computed from it and the grey
 * values, and the mesh and the spot columns take both. Grey values, colours and outlines arrive
 * through callbacks, so the tests feed in small formulas in place of images. Expected positions
 * are multiples of xyScale, with y running negative down the image.
 */
#include "viewer/ReliefGeometry.h"
#include "viewer/SpotMarks3D.h"

#include "core/image/RasterSource.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotOutline.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

TEST(ReliefSampling, RegionsAboveThreeHundredSamplesAreHalved)
{
    struct Row {
        const char* name;
        int width, height;
        int columns, rows, step;
        float zFactor, marker;
    };
    // The step doubles until the longer side is at most 300: 1000 goes to 500, then 250, and 200
    // follows to 50. Halves are cut, so 301 gives 150. Each halving also multiplies the height
    // scale by 0.6 and the marker size by 0.7, which makes 0.36 and 0.49 after two.
    const Row rows[] = {
        {"300 x 300 is shown at full resolution", 300, 300, 300, 300, 1, 1.0f, 1.0f},
        {"301 x 301 gives 150 x 150 samples at step 2", 301, 301, 150, 150, 2, 0.6f, 0.7f},
        {"1000 x 200 halves twice", 1000, 200, 250, 50, 4, 0.36f, 0.49f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReliefSampling s = ComputeReliefSampling(0, 0, row.width, row.height, 2000, 2000, 100, 1100, 2.0f);
        EXPECT_EQ(s.columns, row.columns);
        EXPECT_EQ(s.rows, row.rows);
        EXPECT_EQ(s.step, row.step);
        EXPECT_FLOAT_EQ(s.zScale, 2.0f / 1000.0f * row.zFactor);
        EXPECT_FLOAT_EQ(s.markerSize, row.marker);
        // The scale depends on the rows alone: 50 rows give 2 / 50 = 0.04, however many columns
        // there are.
        EXPECT_FLOAT_EQ(s.xyScale, 2.0f / static_cast<float>(row.rows));
        EXPECT_EQ(s.baseLevel, 100);
    }
}

TEST(ReliefSampling, BadRegionsAndConstantImagesGiveFiniteScales)
{
    // Partly outside: clamped to the image.
    ReliefSampling s = ComputeReliefSampling(-10, 50, 100, 100, 60, 120, 0, 10, 1.0f);
    // The region spans -10 to 90 across and 50 to 150 down. Cut to an image of 60 x 120 that
    // leaves 0 to 60 and 50 to 120, hence the width 60 and the height 70.
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.width, 60);
    EXPECT_EQ(s.height, 70);
    // Empty: nothing to draw, no division by zero.
    s = ComputeReliefSampling(10, 10, 0, 0, 60, 120, 0, 10, 1.0f);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.xyScale, 0.0f);
    EXPECT_TRUE(BuildReliefMesh(s, 1, false, [](int, int) { return 0; }, [](int, int) { return 0u; }, {}).vertices.empty());
    // Constant image: flat.
    s = ComputeReliefSampling(0, 0, 10, 10, 10, 10, 500, 500, 1.0f);
    // The grey range 500 - 500 is 0, and the scale has to become 0 here and not the result of a
    // division by it.
    EXPECT_EQ(s.zScale, 0.0f);
}

TEST(ReliefGeometry, FlatGroundHasUpwardNormals)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 5, 3, 5, 3, 0, 100, 1.0f);
    const auto normals = ComputeReliefNormals(s, 5, 3, [](int, int) { return 40; });
    // One normal for each of the 5 x 3 samples, those at the edge included.
    ASSERT_EQ(normals.size(), 15u);
    for (const Vector3& n : normals) {
        EXPECT_FLOAT_EQ(n.x, 0.0f);
        EXPECT_FLOAT_EQ(n.y, 0.0f);
        EXPECT_FLOAT_EQ(n.z, 1.0f);
    }
}

TEST(ReliefGeometry, SlopeRisingToTheRightTiltsNormalsLeft)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 5, 5, 5, 5, 0, 100, 1.0f);
    const auto normals = ComputeReliefNormals(s, 5, 5, [](int, int c) { return c * 20; });
    // Index 12 is row 2, column 2 of the 5 x 5 samples: the centre, with real neighbours on all
    // sides. Grey rises by 20 per column and not at all per row, so the normal leans towards
    // negative x and its y stays 0.
    EXPECT_LT(normals[12].x, 0.0f);
    EXPECT_GT(normals[12].z, 0.0f);
    EXPECT_NEAR(normals[12].y, 0.0f, 1e-6f);
}

TEST(ReliefGeometry, FiveByThreeSamplesGiveSevenByFiveVerticesWithARepeatedRim)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 5, 3, 5, 3, 0, 100, 1.0f);
    // Each sample gets its own value, from 0 at (0, 0) to 24 at (2, 4), so a height taken from the
    // wrong sample shows up.
    const GreyAt grey = [](int r, int c) { return 10 * r + c; };
    const auto normals = ComputeReliefNormals(s, 5, 3, grey);
    const Mesh3D mesh = BuildReliefMesh(s, 1, false, grey, [](int, int) { return MakePixelWord(1, 2, 3); }, normals);
    // Orders 1-4: rows + 1 strips of 2 x (columns + 2) vertices, then 4 walls.
    ASSERT_EQ(mesh.primitives.size(), 4u + 4u);
    // Neighbouring strips share a row of vertices. The set drops these repeats, so 4 x 14 vertices
    // come down to 35 positions, provided both strips compute a shared position to exactly the
    // same floats.
    std::set<std::pair<float, float>> corners;
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(mesh.primitives[static_cast<std::size_t>(p)].count, 2 * 7);
        for (int k = 0; k < mesh.primitives[static_cast<std::size_t>(p)].count; ++k) {
            const auto& v = mesh.vertices[static_cast<std::size_t>(mesh.primitives[static_cast<std::size_t>(p)].first + k)];
            corners.insert({v.position.x, v.position.y});
        }
    }
    EXPECT_EQ(corners.size(), 35u);  // 7 x 5 distinct grid positions
    const float step = s.xyScale;
    // The rim repeats the edge samples: vertex columns 0 and 1 have the same
    // height, as do 5 and 6; vertex (0, 0) carries sample (0, 0).
    const auto heightAt = [&](int i, int j) {
        for (const auto& v : mesh.vertices)
            if (std::abs(v.position.x - i * step) < 1e-5f && std::abs(v.position.y + j * step) < 1e-5f)
                return v.position.z;
        return -99.0f;
    };
    EXPECT_FLOAT_EQ(heightAt(0, 2), heightAt(1, 2));
    EXPECT_FLOAT_EQ(heightAt(6, 2), heightAt(5, 2));
    EXPECT_FLOAT_EQ(heightAt(3, 0), heightAt(3, 1));
    EXPECT_FLOAT_EQ(heightAt(0, 0), s.Height(0));
    EXPECT_FLOAT_EQ(heightAt(6, 4), s.Height(24));
    EXPECT_EQ(mesh.vertices[0].rgba[0], 1);
    // The colour callback supplies red, green and blue only; the alpha of 128 is added by the mesh
    // builder.
    EXPECT_EQ(mesh.vertices[0].rgba[3], 128);
}

TEST(ReliefGeometry, TraversalOrdersStartAtTheDeepestCorner)
{
    struct Row {
        const char* name;
        float depths[4];
        int order;
    };
    // The depths stand for top left, top right, bottom left and bottom right, and a larger one is
    // further away. The deepest corner picks the starting point and the second deepest the
    // direction: orders 1 to 4 have it in the same row, 5 to 8 do not. With four equal depths
    // index 0 counts as deepest and index 1 as next, which gives order 1.
    const Row rows[] = {
        {"top left deepest, top right next", {0.9f, 0.8f, 0.1f, 0.2f}, 1},
        {"top right deepest, top left next", {0.8f, 0.9f, 0.1f, 0.2f}, 2},
        {"bottom left deepest, bottom right next", {0.1f, 0.2f, 0.9f, 0.8f}, 3},
        {"bottom right deepest, bottom left next", {0.1f, 0.2f, 0.8f, 0.9f}, 4},
        {"top left deepest, bottom left next", {0.9f, 0.1f, 0.8f, 0.2f}, 5},
        {"top right deepest, bottom right next", {0.1f, 0.9f, 0.2f, 0.8f}, 6},
        {"bottom left deepest, top left next", {0.8f, 0.1f, 0.9f, 0.2f}, 7},
        {"bottom right deepest, top left next", {0.8f, 0.1f, 0.2f, 0.9f}, 8},
        {"ties keep the lower index", {0.5f, 0.5f, 0.5f, 0.5f}, 1},
        {"depths at -1 do not count", {-1.0f, -1.0f, 0.3f, 0.4f}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TraversalOrderFromDepths(row.depths), row.order);
    }
}

TEST(ReliefGeometry, OrdersRunTheirStripsInTheirDirection)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 4, 3, 4, 3, 0, 100, 1.0f);
    const GreyAt grey = [](int, int) { return 0; };
    const auto normals = ComputeReliefNormals(s, 4, 3, grey);
    const auto first = [&](int order) {
        const Mesh3D mesh = BuildReliefMesh(s, order, true, grey, [](int, int) { return 0u; }, normals);
        return mesh.vertices.front().position;
    };
    // The 4 x 3 samples become 6 x 5 vertices with the rim, so the far corner is vertex column 5,
    // row 4.
    const float w = 5 * s.xyScale;
    const float h = -4 * s.xyScale;
    EXPECT_FLOAT_EQ(first(1).x, 0.0f);
    EXPECT_FLOAT_EQ(first(2).x, w);
    EXPECT_FLOAT_EQ(first(3).y, h + s.xyScale);  // the last strip's first row
    // Order 8 runs its strips along columns: the last strip lies between vertex columns 4 and 5
    // and starts at column 4, in the bottom row.
    EXPECT_FLOAT_EQ(first(8).x, w - s.xyScale);
    EXPECT_FLOAT_EQ(first(8).y, h);
    // Transparent mode paints every vertex white.
    const Mesh3D mesh = BuildReliefMesh(s, 1, true, grey, [](int, int) { return 0u; }, normals);
    // The callback returns black, so 255 shows that its colour is not used.
    EXPECT_EQ(mesh.vertices[5].rgba[0], 255);
}

struct SpotFixture {
    Spot spot;
    SpotFixture(float x, float y, bool active, bool selected)
    {
        // Init comes first, so that it cannot overwrite the values set below.
        spot.Init();
        spot.x = x;
        spot.y = y;
        spot.active = active;
        spot.selected = selected;
    }
};

TEST(SpotMarks3D, InclusionFollowsTheViewOptions)
{
    const ReliefSampling s = ComputeReliefSampling(10, 10, 50, 50, 100, 100, 0, 100, 1.0f);
    SuperSpot inactiveSuperSpot;
    inactiveSuperSpot.SetActive(false);
    struct Row {
        const char* name;
        Spot3DOptions options;
        float x, y;
        bool active, selected, inactiveSuper;
        bool shown;
    };
    // The options are, in order: show spots, only active ones, outlines, transparent mode. A
    // selected spot passes without the first. The second rejects a spot that is inactive itself or
    // belongs to an inactive superspot. The region runs from 10 to 10 + 50 = 60 with both ends
    // included, so 60 is in and 61 is out.
    const Row rows[] = {
        {"a plain active spot", {true, true, false, false}, 20, 20, true, false, false, true},
        {"without Show Spots only selected spots", {false, true, false, false}, 20, 20, true, false, false, false},
        {"a selected spot without Show Spots", {false, true, false, false}, 20, 20, true, true, false, true},
        {"an inactive spot with only-active", {true, true, false, false}, 20, 20, false, false, false, false},
        {"an inactive spot without only-active", {true, false, false, false}, 20, 20, false, false, false, true},
        {"an active spot of an inactive superspot", {true, true, false, false}, 20, 20, true, false, true, false},
        {"an inactive superspot without only-active", {true, false, false, false}, 20, 20, true, false, true, true},
        {"on the region's far edge", {true, true, false, false}, 60, 60, true, false, false, true},
        {"outside the region", {true, true, false, false}, 61, 20, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpotFixture f(row.x, row.y, row.active, row.selected);
        if (row.inactiveSuper)
            f.spot.SetSuperSpot(&inactiveSuperSpot);
        EXPECT_EQ(IsSpotShownIn3D(f.spot, row.options, s), row.shown);
        // The superspot is shared by all rows and outlives each fixture, so the link is taken back
        // before the spot goes away.
        f.spot.SetSuperSpot(nullptr);
    }
}

TEST(SpotMarks3D, SelectedSpotsWithoutShowSpotsBecomeConesAboveTheRelief)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 40, 40, 40, 40, 0, 100, 1.0f);
    SpotFixture plain(10, 10, true, false);
    SpotFixture chosen(20.4f, 30.6f, true, true);
    const Spot* spots[] = {&plain.spot, &chosen.spot};
    const GreyAt grey = [](int, int) { return 50; };
    const auto marks = BuildSpotMarks(spots, {false, true, false, false}, s, 40, 40, grey,
                                      [](const Spot&) -> const SpotOutline* { return nullptr; });
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].kind, SpotMark3D::Kind::Cone);
    EXPECT_FLOAT_EQ(marks[0].position.z, s.Height(50) + 0.2f);
    // The spot is rounded to the nearest sample, (20.4, 30.6) to (20, 31), and the added 1 skips
    // the rim. With xyScale 2 / 40 = 0.05 the cone stands at x = 1.05, y = -1.6.
    EXPECT_FLOAT_EQ(marks[0].position.x, (20.0f + 1.0f) * s.xyScale);
    EXPECT_FLOAT_EQ(marks[0].position.y, -(31.0f + 1.0f) * s.xyScale);
}

TEST(SpotMarks3D, OutlinesAreLiftedLinesInNormalModeAndMaskPolygonsInTransparentMode)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 40, 40, 40, 40, 0, 100, 1.0f);
    SpotFixture f(20, 20, true, false);
    SpotOutline outline;
    outline.points = {{15, 15}, {25, 15}, {25, 25}, {15, 25}};
    outline.secondBackgroundLevel = 30;
    const Spot* spots[] = {&f.spot};
    const GreyAt grey = [](int, int) { return 50; };
    const OutlineOf outlineOf = [&](const Spot&) { return &outline; };
    auto marks = BuildSpotMarks(spots, {true, true, true, false}, s, 40, 40, grey, outlineOf);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].kind, SpotMark3D::Kind::Marker);
    EXPECT_FLOAT_EQ(marks[0].position.z, s.Height(50) + 0.1f);
    ASSERT_EQ(marks[0].outline.primitives.size(), 2u);
    EXPECT_EQ(marks[0].outline.primitives[0].count, 5);  // closed: point 0 again
    // Contour level 30 lies below the 50 all around: a crater, so the points
    // sit at their own grey value, lifted by the 0.03 minimum.
    EXPECT_FLOAT_EQ(marks[0].outline.vertices[0].position.z, s.Height(50) + 0.03f);
    EXPECT_TRUE(marks[0].maskPolygon.empty());

    marks = BuildSpotMarks(spots, {true, true, false, true}, s, 40, 40, grey, outlineOf);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].outline.vertices.empty());
    // The polygon keeps the four outline points without repeating the first, unlike the closed
    // line above.
    EXPECT_EQ(marks[0].maskPolygon.size(), 4u);
}

TEST(SpotMarks3D, TransparentModeFillsTheMaskAndRaisesColumnsToTheBackgroundLevel)
{
    const ReliefSampling s = ComputeReliefSampling(0, 0, 10, 10, 10, 10, 0, 100, 1.0f);
    std::vector<uint32_t> mask(100, 0);
    // A square over samples 2..4 in both directions (centres inside).
    FillSpotMask(mask, 10, 10, {{2, 2, 0}, {5, 2, 0}, {5, 5, 0}, {2, 5, 0}}, SpotMaskWord(true, 70));
    int filled = 0;
    for (uint32_t word : mask)
        filled += word != 0;
    EXPECT_EQ(filled, 9);
    // The upper half of the word tells that the spot is selected, the lower 16 bits hold the
    // level.
    EXPECT_EQ(mask[3 * 10 + 3], (2u << 16) | 70u);
    EXPECT_EQ(mask[1 * 10 + 3], 0u);
    // The level is capped. Cut to 16 bits instead, 70000 would turn into 4464.
    EXPECT_EQ(SpotMaskWord(false, 70000) & 0xFFFF, 65535u);

    const GreyAt grey = [](int r, int c) { return 40 + r + c; };
    const auto normals = ComputeReliefNormals(s, 10, 10, grey);
    const Mesh3D columns = BuildSpotColumns(mask, s, 10, 10, grey, normals);
    // Two primitives for each of the 9 filled samples; empty mask words add none.
    ASSERT_EQ(columns.primitives.size(), 2u * 9);
    // Sample (2, 2): its top-left corner takes the lowest of samples (1..2,
    // 1..2), 42, less 0.001; the sides reach the background level 70.
    EXPECT_FLOAT_EQ(columns.vertices[0].position.z, s.Height(42) - 0.001f);
    // Sample column 2 is vertex column 3 because of the rim, and its left edge lies half a step
    // before that.
    EXPECT_FLOAT_EQ(columns.vertices[0].position.x, 2.5f * s.xyScale);
    EXPECT_FLOAT_EQ(columns.vertices[5].position.z, s.Height(70));
    EXPECT_EQ(columns.vertices[0].rgba[1], 0);  // red: selected
}

}  // namespace
