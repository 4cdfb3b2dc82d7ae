/*
 * Runs the crater stage on small generated images and checks what it leaves in the spots: the area
 * flooded from a seed, the grey levels measured there and the flags set when a limit is missed.
 * QuantifyCraterSpots reports through the spots it is handed, so a test builds fresh ones, runs it
 * and then reads them. The image, labels, spot list and pointer table passed in must describe the
 * same spots. ApplyCraterLimits and FloodQueue are also checked directly.
 */
#include "analysis/CraterSpots.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kSide = 64;
constexpr int kCentre = 32;

// A crater: a bowl from 20000 at the centre up to a flat rim of `rim` at
// distance 6 to 8, then down to a background of 1000 by distance 12.
Image16 Crater(uint16_t rim)
{
    Image16 image(kSide, kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const double d = std::hypot(r - kCentre, c - kCentre);
            // With a rim of 40000 the value is 30000 at distance 3, 40000 at 7 and 20500 at 10;
            // the conversion to 16 bits cuts off fractions.
            double v = 1000;
            if (d <= 6)
                v = 20000 + (rim - 20000) * d / 6;
            else if (d <= 8)
                v = rim;
            else if (d < 12)
                v = rim - (rim - 1000) * (d - 8) / 4;
            *image.PixelAt(r, c) = static_cast<uint16_t>(v);
        }
    return image;
}

std::unique_ptr<DetailedSpot> CraterSeed(int x, int y)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, static_cast<float>(x), static_cast<float>(y), 1.0f, 0, 1.0f);
    spot->flags = DetailedSpot::kCrater;
    return spot;
}

// Leaves the ridge height as the test's own choice: a depth limit of 100 is far below the scene's
// 20000, and no spread between two 16-bit levels can exceed 65535.
DerivedDetectionParameters CraterLimits(uint16_t ridge)
{
    DerivedDetectionParameters derived;
    derived.Noise = 5;
    derived.CrtrBrdrLmt = ridge;
    derived.CrtrCntrLmt = 100;
    derived.CrtrBrdrCntrLmt = 65535;
    return derived;
}

// The crater and an ordinary spot whose seed pixel lies on the rim.
struct CraterScene {
    explicit CraterScene(uint16_t rim) : image(Crater(rim)), labels(kSide, kSide)
    {
        spots.push_back(CraterSeed(kCentre, kCentre));
        spots.push_back(std::make_unique<DetailedSpot>(nullptr, 39.0f, 32.0f, 1.0f, 0, 1.0f));
        // The label at row 32, column 39 has to name the second spot, which has index 1 in both
        // spots and spotOfCell. The pixel lies at distance 7, so an accepted crater covers it.
        labels.At(32, 39) = SpotCell(1);
        spotOfCell = {spots[0].get(), spots[1].get()};
    }
    Image16 image;
    SpotLabelImage labels;
    DetailedSpotList spots;
    std::vector<DetailedSpot*> spotOfCell;
};

TEST(CraterSpots, AnAcceptedCraterDeactivatesTheSpotsWhoseSeedsItCovers)
{
    CraterScene scene(40000);
    QuantifyCraterSpots(CraterLimits(30000), scene.spots, scene.image, scene.labels, scene.spotOfCell);
    const DetailedSpot& crater = *scene.spots[0];
    EXPECT_TRUE(crater.active) << std::hex << crater.flags;
    EXPECT_EQ(crater.minimumGray, 20000);
    EXPECT_EQ(crater.maximumGray, 40000);
    EXPECT_EQ(crater.domainPeak, 40000);
    EXPECT_EQ(crater.domainMinimum, 20000);
    EXPECT_EQ(crater.outline.peakLevel, 40000);
    EXPECT_EQ(crater.outline.backgroundLevel, 0);
    EXPECT_EQ(crater.borderMinimum, 40000);
    // Bowl and rim: every pixel within distance 8.
    EXPECT_NEAR(crater.r, 8.0, 0.6);
    EXPECT_NEAR(crater.weightedX, 32.0, 0.01);
    EXPECT_FALSE(crater.outline.points.empty());
    EXPECT_FALSE(scene.spots[1]->active);
    EXPECT_EQ(scene.spots[1]->flags, DetailedSpot::kUnderCrater);
}

TEST(CraterSpots, ACraterWithARimBelowTheRidgeLimitIsRejectedAndCoversNothing)
{
    CraterScene scene(40000);
    // The limit is one grey level above the rim of 40000, which is enough to fail the crater. A
    // rejected crater must leave the spot on its rim without a flag.
    QuantifyCraterSpots(CraterLimits(40001), scene.spots, scene.image, scene.labels, scene.spotOfCell);
    EXPECT_FALSE(scene.spots[0]->active);
    EXPECT_EQ(scene.spots[0]->flags, DetailedSpot::kCrater | DetailedSpot::kLowBorderContrast);
    EXPECT_TRUE(scene.spots[1]->active);
    EXPECT_EQ(scene.spots[1]->flags, 0u);
}

TEST(CraterSpots, ShallowAndUnevenCratersAreRejected)
{
    struct Row {
        const char* name;
        uint16_t depthLimit;
        uint16_t ridgeContrastLimit;
        uint32_t flags;
    };
    // The crater is 40000 - 20000 = 20000 deep, so a limit of 20000 passes and 20001 fails. Its
    // rim is level, and a spread of 0 passes even a ridge contrast limit of 0.
    const Row rows[] = {
        {"too shallow", 20001, 65535, DetailedSpot::kLowContrast},
        {"deep enough", 20000, 65535, 0},
        {"flat rim within a zero ridge contrast limit", 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CraterScene scene(40000);
        DerivedDetectionParameters derived = CraterLimits(30000);
        derived.CrtrCntrLmt = row.depthLimit;
        derived.CrtrBrdrCntrLmt = row.ridgeContrastLimit;
        QuantifyCraterSpots(derived, scene.spots, scene.image, scene.labels, scene.spotOfCell);
        EXPECT_EQ(scene.spots[0]->flags & ~DetailedSpot::kCrater, row.flags);
    }
    // The spread of 200 - 100 = 100 is one above the limit of 99. An uneven ridge sets the same
    // bit as a ridge that is too low.
    DetailedSpot uneven(nullptr, 0, 0, 1, 0, 1);
    uneven.borderMinimum = 100;
    uneven.borderMaximum = 200;
    DerivedDetectionParameters derived;
    derived.CrtrBrdrCntrLmt = 99;
    ApplyCraterLimits(derived, uneven);
    EXPECT_EQ(uneven.flags, DetailedSpot::kLowBorderContrast);
}

TEST(CraterSpots, PixelsBetweenTwoCratersGoToTheOneThatReachesThemFirst)
{
    // Row 32 is a channel through walls of 60000: it rises from 30000 at
    // columns 12 and 29 to a ridge at column 20 (distance 8 from the first
    // seed, 9 from the second): equal values, the nearer seed wins.
    Image16 image = synthgel::FlatImage(kSide, kSide, 60000);
    // Both arms climb by 1000 a pixel, to 37000 at column 19 and 38000 at column 21. Column 20 is
    // then raised to 40000, so each flood finishes its own arm before the ridge pixel is taken.
    for (int c = 12; c <= 29; ++c)
        *image.PixelAt(32, c) = static_cast<uint16_t>(30000 + 1000 * std::min(std::abs(c - 12), std::abs(c - 29)));
    *image.PixelAt(32, 20) = 40000;
    *image.PixelAt(32, 21) = 38000;
    DetailedSpotList spots;
    spots.push_back(CraterSeed(12, 32));
    spots.push_back(CraterSeed(29, 32));
    const SpotLabelImage labels(kSide, kSide);
    QuantifyCraterSpots(CraterLimits(0), spots, image, labels, {});
    const auto owns = [](const DetailedSpot& spot, int x, int y) {
        for (const int32_t p : spot.pointPairs)
            if (PackedColumn(p) == x && PackedRow(p) == y)
                return true;
        return false;
    };
    for (int c = 12; c <= 19; ++c)
        EXPECT_TRUE(owns(*spots[0], c, 32)) << c;
    EXPECT_TRUE(owns(*spots[0], 20, 32));
    for (int c = 21; c <= 29; ++c)
        EXPECT_TRUE(owns(*spots[1], c, 32)) << c;
    // The walls are flooded too, but never beyond 60 pixels of a seed.
    for (const auto& spot : spots)
        for (const int32_t p : spot->pointPairs) {
            const int dx = PackedColumn(p) - spot->pixelX;
            const int dy = PackedRow(p) - spot->pixelY;
            ASSERT_LE(dx * dx + dy * dy, 3600);
        }
}

TEST(CraterSpots, TheFloodTakesLowerValuesFirstAndAtEqualValuesTheNearerEntry)
{
    // The first field names the entry, the fourth is its grey value and the last its distance. The
    // 300s come first, distance 10 before 50, then the 500s, 4 before 9. Entry 3 has distance 0
    // but the highest value, so it comes last.
    FloodQueue queue;
    queue.Push({0, 1, 1, 500, 0, 9});
    queue.Push({1, 2, 2, 300, 0, 50});
    queue.Push({2, 3, 3, 500, 0, 4});
    queue.Push({3, 4, 4, 700, 0, 0});
    queue.Push({4, 5, 5, 300, 0, 10});
    std::vector<int> order;
    while (!queue.IsEmpty())
        order.push_back(queue.Pop().crater);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 0, 3}));
}

TEST(CraterSpots, ACraterFloodedOnlyAtItsSeedFailsTheRidgeLimit)
{
    // A lone dark pixel inside a darker neighbourhood: nothing around rises.
    Image16 image = synthgel::FlatImage(kSide, kSide, 1000);
    *image.PixelAt(32, 32) = 5000;
    DetailedSpotList spots;
    spots.push_back(CraterSeed(32, 32));
    const SpotLabelImage labels(kSide, kSide);
    QuantifyCraterSpots(CraterLimits(1), spots, image, labels, {});
    const DetailedSpot& crater = *spots[0];
    EXPECT_EQ(crater.pointPairs.Count(), 1);
    // The radius is that of a circle whose area is the pixel count. The 3.14 matters: it gives
    // 0.56433, while full pi would give 0.56419 and fail the float comparison.
    EXPECT_FLOAT_EQ(crater.r, static_cast<float>(std::sqrt(1 / 3.14)));
    EXPECT_EQ(crater.borderMinimum, 0);
    EXPECT_NE(crater.flags & DetailedSpot::kLowBorderContrast, 0u);
}

}  // namespace
