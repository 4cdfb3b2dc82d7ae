/*
 * Checks the grey and overlay renderers, and the clipping and scaling around them, against
 * expected pixels worked out by hand or by a slow reference. TestRaster holds 16-bit values in
 * memory and TestOverlay combines two of them; both hand Render straight to the shared render
 * functions. Target starts filled with a marker word, so a test sees which pixels were written as
 * well as their colour. The tables of rows pin single rules, and the random rounds compare whole
 * targets with ReferenceRender, which applies the rules one pixel at a time.
 */
#include "core/image/ColourTables.h"
#include "core/image/RasterSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A 16-bit picture with a chosen display range, drawn by the grey renderer.
class TestRaster : public RasterSource {
public:
    // Without pixels the picture is all zeros. Pixels passed in must number width * height,
    // because At indexes them row by row without a check.
    TestRaster(int width, int height, std::vector<uint16_t> pixels = {})
        : width_(width), height_(height), pixels_(std::move(pixels))
    {
        if (pixels_.empty())
            pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    }

    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool BeginAccess() override { return true; }
    void EndAccess() override {}
    bool Render(uint32_t* target, int x, int y, int w, int h, int rowLength, int64_t sx, int64_t sy, int64_t stepX,
                int64_t stepY) override
    {
        return GreySourceRender(*this, target, x, y, w, h, rowLength, sx, sy, stepX, stepY);
    }
    // Clearing withPixels turns this into a source that still reports its size but has no values
    // to read.
    const uint16_t* GetPixels() override { return withPixels ? pixels_.data() : nullptr; }
    const uint16_t* GetDisplayPixels() override { return GetPixels(); }
    const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levelCount) override
    {
        // Each output is optional; a null pointer skips that value. The returned palette decides
        // the drawing: null means grey, otherwise it needs levels + 1 entries, since a clamped
        // level can equal levels.
        if (minimum != nullptr)
            *minimum = this->minimum;
        if (maximum != nullptr)
            *maximum = this->maximum;
        if (levelCount != nullptr)
            *levelCount = levels;
        return palette;
    }

    uint16_t& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void FillRandom(std::mt19937& random)
    {
        std::uniform_int_distribution<int> value(0, 65535);
        for (auto& p : pixels_)
            p = static_cast<uint16_t>(value(random));
    }

    int minimum = 0;
    int maximum = 65535;
    int levels = 255;
    const uint32_t* palette = nullptr;
    bool withPixels = true;

private:
    int width_;
    int height_;
    std::vector<uint16_t> pixels_;
};

class TestOverlay : public RasterSource {
public:
    // Keeps references, so both rasters must outlive the overlay, and later changes to their range
    // show in the next render.
    TestOverlay(TestRaster& a, TestRaster& b, bool difference) : a_(a), b_(b), difference_(difference) {}
    // The overlay covers only the area both pictures have, so a position inside it is valid in
    // either one.
    int GetWidth() override { return std::min(a_.GetWidth(), b_.GetWidth()); }
    int GetHeight() override { return std::min(a_.GetHeight(), b_.GetHeight()); }
    bool BeginAccess() override { return true; }
    void EndAccess() override {}
    bool Render(uint32_t* target, int x, int y, int w, int h, int rowLength, int64_t sx, int64_t sy, int64_t stepX,
                int64_t stepY) override
    {
        return OverlaySourceRender(*this, a_, b_, difference_, target, x, y, w, h, rowLength, sx, sy, stepX, stepY);
    }
    const uint16_t* GetPixels() override { return nullptr; }
    const uint16_t* GetDisplayPixels() override { return nullptr; }
    const uint32_t* GetDisplayRange(int*, int*, int*) override { return nullptr; }

private:
    TestRaster& a_;
    TestRaster& b_;
    bool difference_;
};

constexpr uint32_t kUntouched = 0xFF00FF00u;  // a high byte no renderer writes

struct Target {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    // Every pixel starts as kUntouched, which lets a test tell a pixel that was drawn from one
    // that was skipped.
    Target(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kUntouched) {}
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

uint32_t Grey(int g) { return MakePixelWord(g, g, g); }

// The rules written out per pixel, straight from their definition; the
// renderers must give the same words.
int ReferenceLevel(int v, int minimum, int maximum, int levels)
{
    // An empty range would divide by zero, so it counts one level per value. The cast cuts towards
    // zero: 1500 in 1000..2000 at 255 levels is 500 * 0.255 = 127.5, giving 127. Values outside
    // the range give levels below 0 or above levels, and the caller clamps them.
    const double scale = maximum == minimum ? 1.0 : static_cast<double>(levels) / (maximum - minimum);
    return static_cast<int>((v - minimum) * scale);
}

// A null b draws a alone, otherwise the overlay of both. Positions outside the scaled picture are
// skipped rather than clipped beforehand, so this does not depend on ClipToSource. The rectangle
// itself must lie inside the target, as nothing checks it here.
void ReferenceRender(TestRaster* a, TestRaster* b, bool difference, Target& target, RasterRect r, int64_t sx,
                     int64_t sy, int64_t stepX, int64_t stepY)
{
    // Steps are source pixels per target pixel in 1/65536 units. A width of 10 at step 32768
    // scales to 10 * 65536 / 32768 = 20. The cast comes before the product because 40000 * 65536
    // does not fit a signed 32-bit integer.
    const int64_t sw = static_cast<int64_t>(b ? std::min(a->GetWidth(), b->GetWidth()) : a->GetWidth()) * 65536 / stepX;
    const int64_t sh = static_cast<int64_t>(b ? std::min(a->GetHeight(), b->GetHeight()) : a->GetHeight()) * 65536 / stepY;
    for (int j = 0; j < r.height; ++j)
        for (int i = 0; i < r.width; ++i) {
            const int64_t ox = sx + i, oy = sy + j;
            if (ox < 0 || oy < 0 || ox >= sw || oy >= sh)
                continue;
            // Being below sw keeps the column inside the source: with width 10 and step 32768 the
            // last position is 19, and 19 * 32768 >> 16 is 9.
            const int col = static_cast<int>(ox * stepX >> 16), row = static_cast<int>(oy * stepY >> 16);
            uint32_t& out = target.pixels[static_cast<std::size_t>(r.y + j) * target.width + r.x + i];
            const int ta = ReferenceLevel(a->At(col, row), a->minimum, a->maximum, a->levels);
            // A palette is indexed by the level itself, while grey is turned round so that low
            // values come out light.
            if (b == nullptr) {
                out = a->palette ? a->palette[std::clamp(ta, 0, a->levels)] : Grey(std::clamp(a->levels - ta, 0, a->levels));
                continue;
            }
            // With different level counts the larger one is the common white, so neither picture
            // is cut to the smaller scale.
            const int top = std::max(a->levels, b->levels);
            const int da = std::clamp(a->levels - ta, 0, top);
            const int db = std::clamp(b->levels - ReferenceLevel(b->At(col, row), b->minimum, b->maximum, b->levels), 0, top);
            // Values 100 and 110 at 255 levels give 155 and 145, and the difference mode draws 255
            // - 2 * 10 = 235. Otherwise b and a go to the outer channels and their mean, rounded
            // down, to the middle one.
            out = difference ? Grey(std::clamp(top - 2 * std::abs(da - db), 0, top)) : MakePixelWord(db, (da + db) / 2, da);
        }
}

TEST(RasterSource, ClipToSourceCutsTheRectangleToTheScaledPicture)
{
    struct Row {
        std::string name;
        RasterRect rect;
        int64_t sx, sy, stepX, stepY;
        bool result;
        RasterRect clipped;
        int64_t clippedSx, clippedSy;
    };
    // A 10 x 8 source; step 32768 doubles it to 20 x 16.
    const Row rows[] = {
        {"inside at 1:1", {0, 0, 5, 5}, 2, 3, 65536, 65536, true, {0, 0, 5, 5}, 2, 3},
        {"negative sy moves the top down", {0, 0, 6, 6}, 0, -4, 65536, 65536, true, {0, 4, 6, 2}, 0, 0},
        {"negative sx moves the left side right", {3, 0, 6, 4}, -2, 0, 65536, 65536, true, {5, 0, 4, 4}, 0, 0},
        {"past the bottom is shortened", {0, 0, 4, 20}, 0, 5, 65536, 65536, true, {0, 0, 4, 3}, 0, 5},
        {"past the right at zoom 2", {0, 0, 30, 4}, 12, 0, 32768, 32768, true, {0, 0, 8, 4}, 12, 0},
        {"entirely below", {0, 0, 4, 4}, 0, 8, 65536, 65536, false, {0, 0, 4, 0}, 0, 8},
        {"entirely above", {0, 0, 4, 4}, 0, -10, 65536, 65536, false, {0, 4, 4, 0}, 0, -6},
        {"zero step", {0, 0, 4, 4}, 0, 0, 0, 65536, false, {0, 0, 4, 4}, 0, 0},
        {"negative step", {0, 0, 4, 4}, 0, 0, 65536, -1, false, {0, 0, 4, 4}, 0, 0},
    };
    TestRaster source(10, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Copies, because ClipToSource changes the rectangle and both offsets in place.
        RasterRect rect = row.rect;
        int64_t sx = row.sx, sy = row.sy;
        EXPECT_EQ(source.ClipToSource(rect, sx, sy, row.stepX, row.stepY), row.result);
        // After a refusal the rectangle is not compared, so the expected rectangles of the last
        // four rows are not tested.
        if (!row.result)
            continue;
        EXPECT_EQ(rect.x, row.clipped.x);
        EXPECT_EQ(rect.y, row.clipped.y);
        EXPECT_EQ(rect.width, row.clipped.width);
        EXPECT_EQ(rect.height, row.clipped.height);
        EXPECT_EQ(sx, row.clippedSx);
        EXPECT_EQ(sy, row.clippedSy);
    }
}

TEST(RasterSource, RenderScaledMapsTheSourceRectangleOrDrawsNothing)
{
    struct Row {
        std::string name;
        int srcX, srcY, srcW, srcH;
        RasterRect target;
        int drawn;  // target pixels written
    };
    const Row rows[] = {
        {"1:1", 0, 0, 4, 4, {0, 0, 4, 4}, 16},
        {"2x up", 0, 0, 2, 2, {0, 0, 4, 4}, 16},
        {"zero target width", 0, 0, 4, 4, {0, 0, 0, 4}, 0},
        {"zero target height", 0, 0, 4, 4, {0, 0, 4, 0}, 0},
        {"step rounds to 0", 0, 0, 0, 4, {0, 0, 4, 4}, 0},
        {"source smaller than target", 0, 0, 4, 4, {0, 0, 8, 8}, 64},
    };
    TestRaster source(4, 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Target target(8, 8);
        source.RenderScaled(row.srcX, row.srcY, row.srcW, row.srcH, target.pixels.data(), row.target.x, row.target.y,
                            row.target.width, row.target.height, target.width);
        // Counting works for a source of zeros as well, since white has a different high byte from
        // the marker.
        EXPECT_EQ(std::count_if(target.pixels.begin(), target.pixels.end(), [](uint32_t p) { return p != kUntouched; }),
                  row.drawn);
    }
}

TEST(RasterSource, APictureWithNegativeSyStartsBelowTheTopAndStopsAtItsHeight)
{
    TestRaster source(4, 3);
    Target target(4, 10);
    // With sy at -2 the first source row lands on target row 2, and three rows of source end the
    // picture at row 4; rows 5 to 9 keep the marker.
    EXPECT_TRUE(source.Render(target.pixels.data(), 0, 0, 4, 10, 4, 0, -2, 65536, 65536));
    for (int y = 0; y < 10; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(target.At(1, y) != kUntouched, y >= 2 && y < 5);
    }
}

TEST(GreySourceRender, MapsValuesAroundTheDisplayRange)
{
    struct Row {
        std::string name;
        int minimum, maximum, levels;
        uint16_t value;
        uint32_t word;
    };
    // With equal minimum and maximum a value of 600 lies 100 levels above 500 and gives 255 - 100
    // = 155, while 5000 lies 4500 above and is clamped to black.
    const Row rows[] = {
        {"below the minimum is white", 1000, 2000, 255, 10, Grey(255)},
        {"above the maximum is black", 1000, 2000, 255, 60000, Grey(0)},
        {"at the minimum is white", 1000, 2000, 255, 1000, Grey(255)},
        {"halfway is mid grey", 1000, 2000, 255, 1500, Grey(255 - 127)},
        {"max == min uses scale 1", 500, 500, 255, 600, Grey(155)},
        {"max == min, far above, black", 500, 500, 255, 5000, Grey(0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestRaster source(1, 1, {row.value});
        source.minimum = row.minimum;
        source.maximum = row.maximum;
        source.levels = row.levels;
        Target target(1, 1);
        EXPECT_TRUE(source.Render(target.pixels.data(), 0, 0, 1, 1, 1, 0, 0, 65536, 65536));
        EXPECT_EQ(target.At(0, 0), row.word);
        // The single-pixel lookup has to give the same word as the renderer.
        EXPECT_EQ(source.GetPixelColour(0, 0), row.word);
    }
}

TEST(GreySourceRender, AColourGelAtItsMaximumReadsTheLastPaletteEntry)
{
    const auto& palette = WorkingColourTable().entries;
    // An assertion that stops the test, because the lookups of entry 2279 below rely on this size.
    ASSERT_EQ(palette.size(), static_cast<std::size_t>(kColourTableLevels) + 1);
    // The three values sit at the minimum, at the maximum and far above it, for level 0, the last
    // level and one that must be clamped.
    TestRaster source(3, 1, {100, 900, 65535});
    source.minimum = 100;
    source.maximum = 900;
    source.levels = kColourTableLevels;
    source.palette = palette.data();
    Target target(3, 1);
    EXPECT_TRUE(source.Render(target.pixels.data(), 0, 0, 3, 1, 3, 0, 0, 65536, 65536));
    EXPECT_EQ(target.At(0, 0), palette.front());
    EXPECT_EQ(target.At(1, 0), palette[2279]);
    EXPECT_EQ(target.At(2, 0), palette[2279]);  // clamped, not past the end
}

TEST(GreySourceRender, ASourceWithoutPixelsDrawsNothing)
{
    TestRaster source(4, 4);
    source.withPixels = false;
    Target target(4, 4);
    EXPECT_FALSE(source.Render(target.pixels.data(), 0, 0, 4, 4, 4, 0, 0, 65536, 65536));
    EXPECT_EQ(target.At(0, 0), kUntouched);
    EXPECT_EQ(source.GetPixelColour(0, 0), 0u);
    EXPECT_EQ(source.GetPixelColour(-1, 9), 0u);
}

TEST(OverlaySourceRender, GivesWhiteForEqualGelsAndOrangeBlueForOneSidedSpots)
{
    struct Row {
        std::string name;
        bool difference;
        uint16_t a, b;
        uint32_t word;
    };
    // Range 0..255 at 255 levels: darkness = 255 - value.
    const Row rows[] = {
        {"equal gels in difference mode are white", true, 77, 77, Grey(255)},
        {"a difference darkens twice its size", true, 100, 110, Grey(235)},
        {"a = 255, b = 0", false, 0, 255, MakePixelWord(0, 127, 255)},
        {"a = 0, b = 255", false, 255, 0, MakePixelWord(255, 127, 0)},
        {"both light is white", false, 0, 0, MakePixelWord(255, 255, 255)},
        {"a spot on both is dark", false, 255, 255, MakePixelWord(0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestRaster a(1, 1, {row.a});
        TestRaster b(1, 1, {row.b});
        // With the minimum left at 0 the scale is 1, so each value is its own level.
        a.maximum = b.maximum = 255;
        TestOverlay overlay(a, b, row.difference);
        Target target(1, 1);
        EXPECT_TRUE(overlay.Render(target.pixels.data(), 0, 0, 1, 1, 1, 0, 0, 65536, 65536));
        EXPECT_EQ(target.At(0, 0), row.word);
    }
}

// Random sources (up to 40,000 columns, so scaled positions pass 32 bits),
// random rectangles and steps: every renderer equals the per-pixel rule.
TEST(RasterRenderers, EqualThePerPixelRuleOnRandomRectanglesAndSteps)
{
    // A fixed seed repeats the same rounds on each run with the same standard library, so a
    // reported round number can be reproduced.
    std::mt19937 random(37);
    std::uniform_int_distribution<int> size(1, 60);
    std::uniform_int_distribution<int> step(1 << 10, 1 << 18);  // zoom 64 to 1/4
    // 0 draws a in grey, 1 draws a with the palette, 2 is the overlay in difference mode and 3 the
    // two-colour overlay.
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> range(0, 65535);
    int drawnRounds = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool wide = round % 3 == 0;
        const int width = wide ? 40000 : size(random);
        const int height = wide ? 3 : size(random);
        // In odd rounds b is one column narrower, which makes the overlay's common width matter. A
        // width of 1 then leaves b with no columns at all.
        TestRaster a(width, height), b(width - (round % 2), height);
        a.FillRandom(random);
        b.FillRandom(random);
        // Both ends are drawn independently, so the maximum can lie below the minimum and the
        // scale turns negative; the renderers must match the rule there too.
        a.minimum = range(random);
        a.maximum = range(random);
        b.minimum = range(random);
        b.maximum = a.maximum;
        const int mode = kind(random);
        if (mode == 1) {
            a.levels = kColourTableLevels;
            a.palette = WorkingColourTable().entries.data();
        }
        Target got(64, 48), want(64, 48);
        // The largest x of 20 plus the largest width of 43 stays within 64, and 20 plus 27 within
        // 48, so the rectangle never leaves the target. Widths and heights of 0 do occur.
        const RasterRect r{std::uniform_int_distribution<int>(0, 20)(random),
                           std::uniform_int_distribution<int>(0, 20)(random), size(random) % 44, size(random) % 28};
        const int64_t stepX = step(random), stepY = step(random);
        // Offsets from a little before the scaled picture to its end.
        const auto within = [&](int64_t size, int64_t s) {
            const int64_t scaled = size * 65536 / s;
            // The distribution needs its lower bound not to exceed the upper one. A scaled size of
            // 0 gives -20 to -5, which lies wholly outside the picture.
            return std::uniform_int_distribution<int64_t>(-20, std::max<int64_t>(scaled - 5, -20))(random);
        };
        const int64_t sx = within(std::min(a.GetWidth(), b.GetWidth()), stepX);
        const int64_t sy = within(std::min(a.GetHeight(), b.GetHeight()), stepY);
        if (mode <= 1) {
            // The result is ignored, because a rectangle that misses the picture is a valid round.
            a.Render(got.pixels.data(), r.x, r.y, r.width, r.height, got.width, sx, sy, stepX, stepY);
            ReferenceRender(&a, nullptr, false, want, r, sx, sy, stepX, stepY);
        } else {
            TestOverlay overlay(a, b, mode == 2);
            overlay.Render(got.pixels.data(), r.x, r.y, r.width, r.height, got.width, sx, sy, stepX, stepY);
            ReferenceRender(&a, &b, mode == 2, want, r, sx, sy, stepX, stepY);
        }
        // Compares the whole target, so a write outside the rectangle fails as well.
        ASSERT_EQ(got.pixels, want.pixels);
        drawnRounds += got.pixels != Target(64, 48).pixels ? 1 : 0;
    }
    EXPECT_GT(drawnRounds, 100);  // the comparison is not between untouched targets
}

// A large picture is drawn through a table of every value's colour, a small
// one pixel by pixel: the same source gives the same colours either way.
TEST(GreySourceRender, TiledSmallRendersEqualOneLargeRender)
{
    std::mt19937 random(41);
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "palette" : "grey");
        TestRaster raster(160, 120);
        raster.FillRandom(random);
        // The random values cover the full 16 bits, so many fall below 9000 or above 50000 and
        // clamping is compared on both paths.
        raster.minimum = 9000;
        raster.maximum = 50000;
        if (colour) {
            raster.levels = kColourTableLevels;
            raster.palette = WorkingColourTable().entries.data();
        }
        Target whole(160, 120), tiled(160, 120);
        raster.Render(whole.pixels.data(), 0, 0, 160, 120, whole.width, 0, 0, 65536, 65536);
        // Sixteen tiles of 40 x 30. At step 65536 the source offset equals the target position, so
        // each tile shows exactly its own part of the whole picture.
        for (int y = 0; y < 120; y += 30)
            for (int x = 0; x < 160; x += 40)
                raster.Render(tiled.pixels.data(), x, y, 40, 30, tiled.width, x, y, 65536, 65536);
        EXPECT_EQ(tiled.pixels, whole.pixels);
    }
}

}  // namespace
