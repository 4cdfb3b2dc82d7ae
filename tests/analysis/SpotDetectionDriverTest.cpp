/*
 * Tests the steps that surround spot detection one by one, on small hand-made images and lists,
 * without running a detector. In the order of the data they are: filtering the raw image and
 * adding a border, moving spots from that source back into raw coordinates, flagging spots outside
 * the crop polygon or below the intensity limit, and dropping the inactive ones. A recording
 * progress scope, opened before the call under test, collects the status texts and can request a
 * cancel. The last two tests fix the wording of messages to the user.
 */
#include "analysis/SpotDetectionDriver.h"

#include "core/spot/EditablePolygon.h"
#include "core/spot/SpotList.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Spots keep the order of the given positions, so the tests can address them by index.
DetailedSpotList SpotsAt(std::initializer_list<std::pair<float, float>> positions)
{
    DetailedSpotList spots;
    for (const auto& [x, y] : positions)
        spots.push_back(std::make_unique<DetailedSpot>(nullptr, x, y, 3.0f, 0, 1.0f));
    return spots;
}

// Every pixel its own grey value (row-major), so that the image has as many
// grey values as pixels.
Image16 Ramp(int rows, int columns, int step)
{
    Image16 image(rows, columns);
    // A pixel's value is its row-major index times step, wrapped to 16 bits. With step 1 the
    // values stay distinct up to 65536 pixels; 60 x 70 ends at 4199.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            *image.PixelAt(r, c) = static_cast<uint16_t>(((r * columns + c) * step) % 65536);
    return image;
}

// The pointers do not own the spots, so the list must outlive them.
std::vector<DetailedSpot*> PointersTo(const DetailedSpotList& spots)
{
    std::vector<DetailedSpot*> pointers;
    for (const auto& spot : spots)
        pointers.push_back(spot.get());
    return pointers;
}

int ActiveCount(const DetailedSpotList& spots)
{
    return static_cast<int>(std::count_if(spots.begin(), spots.end(), [](const auto& spot) { return spot->active; }));
}

// Compares whole texts, not parts, so the gel name and the trailing dots have to match too.
bool Shows(const RecordingProgressScope& scope, const std::string& text)
{
    return std::find(scope.texts.begin(), scope.texts.end(), text) != scope.texts.end();
}

TEST(SpotDetectionDriver, TheLowPassRadiusIsCappedByTheGreyLevelCount)
{
    struct Row {
        int levels;
        int configured;
        int radius;
    };
    // The rows sit on both sides of each step: up to 256 levels allow radius 3, up to 500 radius
    // 2, up to 2000 radius 1, and more allow none. The configured radius is lowered to that cap
    // but never raised to it (256 levels with 2 stay at 2), and a negative one counts as 0.
    const Row rows[] = {{1, 5, 3},   {256, 5, 3},   {256, 2, 2},  {257, 5, 2}, {500, 5, 2},
                        {501, 5, 1}, {2000, 5, 1}, {2001, 5, 0}, {256, 0, 0}, {10, -4, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.levels << " levels, configured " << row.configured);
        EXPECT_EQ(LowPassRadius(row.levels, row.configured), row.radius);
    }
}

TEST(SpotDetectionDriver, APreparedSourceShrinksByTheFiltersAndGrowsByTheBorder)
{
    struct Row {
        const char* name;
        int median;
        int lowPass;
        int border;
        int step;  // grey value step of the ramp: 1 gives > 2000 values over 60 x 70
        // Change of width and height alike: twice the border minus twice each filter radius
        // applied. The first row gives 80 - 6 = 74, so 60 x 70 becomes 134 x 144.
        int growth;
    };
    // The low pass radius in a row is the configured one, not the one applied: in the second row 5
    // is capped to 3 and costs 6 pixels, and in the first row 3 is capped to 0 and costs none.
    const Row rows[] = {
        {"border 40, median 3, no low pass above 2000 values", 3, 3, 40, 1, 80 - 6},
        {"256 grey values take the low pass of radius 3", 3, 5, 0, 0, -6 - 6},
        {"median 8 (16-bit counters)", 8, 0, 10, 1, 20 - 16},
        {"median 7 (8-bit counters)", 7, 0, 0, 1, -14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetectionParameters parameters;
        parameters.MedianFilterRadius = row.median;
        parameters.LowPassFilterRadius = row.lowPass;
        parameters.BorderToAdd = row.border;
        Image16 raw = row.step == 0 ? Image16(60, 70) : Ramp(60, 70, row.step);
        // A step of 0 selects this pattern instead of the ramp, whose 4200 values would switch the
        // low pass off.
        if (row.step == 0) {  // 256 values: a pattern of 0..255
            for (int r = 0; r < 60; ++r)
                for (int c = 0; c < 70; ++c)
                    *raw.PixelAt(r, c) = static_cast<uint16_t>((r * 7 + c * 13) % 256);
        }
        Image16 out;
        RecordingProgressScope scope;
        ASSERT_TRUE(PrepareDetectionSource(raw, parameters, "plasma", out));
        EXPECT_EQ(out.width, 70 + row.growth);
        EXPECT_EQ(out.height, 60 + row.growth);
        EXPECT_TRUE(Shows(scope, "Median filtering (plasma) ..."));
        EXPECT_EQ(Shows(scope, "Adding borders (plasma) ..."), row.border > 0);
        if (row.border > 0) {
            // The corner belongs to the added border, which is filled with 0.
            EXPECT_EQ(*out.PixelAt(0, 0), 0);
        }
    }
}

TEST(SpotDetectionDriver, CancelAfterTheMedianFilterStopsThePreparation)
{
    DetectionParameters parameters;
    parameters.BorderToAdd = 10;
    const Image16 raw = Ramp(50, 50, 1);
    Image16 out;
    RecordingProgressScope scope;
    // The cancel is already pending when the preparation starts. The result must be false and the
    // text of the border step must not appear, although a border is configured.
    scope.Cancel();
    EXPECT_FALSE(PrepareDetectionSource(raw, parameters, "g", out));
    EXPECT_FALSE(Shows(scope, "Adding borders (g) ..."));
}

TEST(SpotDetectionDriver, SpotsMoveBackFromTheSourceIntoRawCoordinates)
{
    // Border 40 and median 3 make the source 74 pixels larger: (137, 137) on
    // the source is (100, 100) on the raw image.
    DetailedSpotList spots = SpotsAt({{137.0f, 137.0f}, {50.5f, 40.0f}});
    spots[0]->outline.points = {{140, 137}, {137, 141}, {134, 137}};
    // The shift is half of raw size minus source size: (200 - 274) / 2 = -37 in x and (300 - 374)
    // / 2 = -37 in y. Thus 137 becomes 100 and 50.5 becomes 13.5, and the outline moves with its
    // spot.
    ShiftSpotsByBorder(spots, 200, 300, 274, 374);
    EXPECT_FLOAT_EQ(spots[0]->x, 100.0f);
    EXPECT_FLOAT_EQ(spots[0]->y, 100.0f);
    EXPECT_FLOAT_EQ(spots[1]->x, 13.5f);
    EXPECT_EQ(spots[0]->outline.points[0], (OutlinePoint{103, 100}));
    EXPECT_EQ(spots[0]->outline.points[2], (OutlinePoint{97, 100}));

    // An odd difference shifts by an exact half pixel; outline points
    // truncate toward zero.
    DetailedSpotList odd = SpotsAt({{10.0f, 10.0f}});
    odd[0]->outline.points = {{10, 10}, {0, 0}};
    ShiftSpotsByBorder(odd, 101, 100, 100, 100);
    EXPECT_FLOAT_EQ(odd[0]->x, 10.5f);
    EXPECT_FLOAT_EQ(odd[0]->y, 10.0f);
    EXPECT_EQ(odd[0]->outline.points[0], (OutlinePoint{10, 10}));
    // Works on the result of the call before. Outline points were truncated to whole pixels there,
    // so the half pixel is lost and 10 ends at 9, whereas the spot's own floating-point x returns
    // to 10.
    ShiftSpotsByBorder(odd, 99, 100, 100, 100);  // -0.5: 10 - 0.5 truncates to 9
    EXPECT_EQ(odd[0]->outline.points[0], (OutlinePoint{9, 10}));
    EXPECT_EQ(odd[0]->outline.points[1], (OutlinePoint{0, 0}));  // -0.5 truncates to 0
}

TEST(SpotDetectionDriver, CropFlagsFollowTheShiftedPositionAndTheActiveState)
{
    OutlinePolygon crop;
    crop.outline.points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    // The polygon carries one flag per point, the closing repeat of the first corner included.
    crop.flags.assign(crop.outline.points.size(), 0);
    DetailedSpotList spots = SpotsAt({{50, 50}, {95, 50}, {-5, 50}});
    // A leftover flag from an earlier crop; applying the polygon must clear it, not just add new
    // ones.
    spots[2]->flags |= Spot::kOutsideCrop;
    // The offset of 10 is added to x before the test: 50 becomes 60 and 95 becomes 105, which is
    // outside. The return value is the number of spots inside, here 2.
    EXPECT_EQ(SpotList::ApplyCropFlags(crop, PointersTo(spots), 10, 0), 2);
    EXPECT_FALSE(spots[0]->flags & Spot::kOutsideCrop);
    EXPECT_TRUE(spots[1]->flags & Spot::kOutsideCrop);
    EXPECT_FALSE(spots[1]->active);
    EXPECT_FALSE(spots[2]->flags & Spot::kOutsideCrop);  // cleared: 5 lies inside
    EXPECT_TRUE(spots[2]->active);

    // A polygon of fewer than three points crops nothing.
    DetailedSpotList all = SpotsAt({{500, 500}});
    EXPECT_EQ(SpotList::ApplyCropFlags(OutlinePolygon(), PointersTo(all), 0, 0), 1);
    // Nor does one of two corners and the closing repeat, as an older
    // database may hold: the detection keeps every spot.
    OutlinePolygon line;
    line.SetPoints(std::vector<IntPoint>{{0, 0}, {100, 0}, {0, 0}});
    EXPECT_EQ(SpotList::ApplyCropFlags(line, PointersTo(all), 0, 0), 1);
    EXPECT_FALSE(all[0]->flags & Spot::kOutsideCrop);
}

TEST(SpotDetectionDriver, WeakSpotsAreFlaggedBelowTheTruncatedLimitAndDropped)
{
    DetailedSpotList spots = SpotsAt({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    spots[0]->intensity = 4.99f;   // x 2 = 9.98 < 10
    spots[1]->intensity = 5.0f;    // x 2 = 10, not below
    spots[2]->intensity = 100.0f;
    spots[3]->intensity = 100.0f;
    // Sets the flag without touching active, so the two disagree until FlagWeakSpots recomputes
    // the state. The intensity of this spot is well above the limit.
    spots[3]->flags |= DetailedSpot::kLowContrast;
    // The limit is cut to 10 before comparing, and intensities are multiplied by the factor 2.
    // Against 10.9 the second spot, at exactly 10, would be lost.
    FlagWeakSpots(spots, 10.9f, 2.0);
    EXPECT_TRUE(spots[0]->flags & Spot::kBelowIntensityLimit);
    EXPECT_FALSE(spots[0]->active);
    EXPECT_FALSE(spots[1]->flags & Spot::kBelowIntensityLimit);
    EXPECT_TRUE(spots[1]->active);
    EXPECT_FALSE(spots[3]->active);  // recomputed from its flags
    EXPECT_EQ(ActiveCount(spots), 2);

    // Removes the spots from the list and keeps the order of the rest: the second and third
    // remain, now at index 0 and 1.
    DropInactiveSpots(spots);
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_FLOAT_EQ(spots[0]->x, 2.0f);
    EXPECT_FLOAT_EQ(spots[1]->x, 3.0f);
}

TEST(SpotDetectionDriver, TheTooManySpotsQuestionNamesTheGelAndTheCount)
{
    EXPECT_EQ(TooManySpotsQuestion("plasma_1", 5001),
              "Gel 'plasma_1':\nA large number of 5001 spots were detected!\nThis can slow down the "
              "calculation!\nYou should adjust the parameters in the settings.\nDo you want to proceed the spot "
              "detection?");
}

TEST(SpotDetectionDriver, ASetTooLargeToDetectIsNamedWithItsSize)
{
    // Only the size of the set is passed in; the maximum of 7 in the text comes from the function
    // itself.
    EXPECT_EQ(DetectionSetTooLargeMessage("plasma_1", 8),
              "Gel 'plasma_1':\nIts MFA set holds 8 gels, but at most 7 gels can be detected together.\nSpot "
              "detection is stopped; no spots were stored.");
}

}  // namespace
