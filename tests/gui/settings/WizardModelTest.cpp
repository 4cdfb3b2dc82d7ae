// The arithmetic of the spot detection wizard: its sliders, their markers and
// the three limits applied to the candidates.
#include "analysis/IntensityCalibration.h"
#include "gui/settings/MarkerSliderModel.h"
#include "gui/settings/WizardLimits.h"
#include "core/spot/DetailedSpot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(MarkerSlider, MarkersBeyondTheMaximumRaiseItToARoundStep)
{
    struct Row {
        double value, maximum, expected;
    };
    // The new maximum is the value plus a fifth, rounded up. The steps shown are half the power of
    // ten at or below that sum: 72 gives 5, 240 gives 50 and 6240 gives 500.
    const Row rows[] = {
        {30, 50, 50},       // within the range: unchanged
        {60, 50, 75},       // 72 rounded up to a step of 5
        {5200, 5000, 6500}, // 6240 rounded up to a step of 500
        {200, 50, 250},     // 240 rounded up to a step of 50
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_DOUBLE_EQ(MarkerSliderModel::ExtendedMaximum(row.value, row.maximum), row.expected);
        MarkerSliderModel slider(0, row.maximum);
        Spot spot;
        // The same row is checked through the calculation alone and through placing a marker,
        // which must keep its exact value while the maximum grows.
        slider.PlaceMarker(&spot, row.value, true);
        EXPECT_DOUBLE_EQ(slider.Maximum(), row.expected);
        EXPECT_DOUBLE_EQ(slider.Markers()[0].value, row.value);
    }
    // Without extension the marker is clamped into the range.
    MarkerSliderModel slider(2, 10);
    Spot spot;
    // The 14 becomes 10, the end of the range from 2 to 10.
    slider.PlaceMarker(&spot, 14, false);
    EXPECT_DOUBLE_EQ(slider.Maximum(), 10);
    EXPECT_DOUBLE_EQ(slider.Markers()[0].value, 10);
}

TEST(MarkerSlider, ATenthSpotDeselectsTheFirstAndTakesTheLastSlot)
{
    MarkerSliderModel slider(0, 50);
    std::vector<Spot> spots(10);
    for (int i = 0; i < 10; ++i) {
        // The selection flag has to be set before the marker is added, because AddMarker looks at
        // it.
        spots[i].selected = true;
        slider.AddMarker(&spots[i], i);
    }
    EXPECT_FALSE(spots[0].selected);
    for (int k = 0; k < MarkerSliderModel::kSlots; ++k) {
        // Dropping the first spot moves the others down by one slot: slot 0 holds spot 1 with
        // value 1, and the tenth spot ends up in the last slot.
        EXPECT_EQ(slider.Markers()[k].spot, &spots[k + 1]);
        EXPECT_DOUBLE_EQ(slider.Markers()[k].value, k + 1);
    }
}

TEST(MarkerSlider, AnUnselectedSpotShownAgainLosesItsMarker)
{
    MarkerSliderModel slider(0, 50);
    Spot spot;
    slider.AddMarker(&spot, 5);
    spot.selected = true;
    // Adding a selected spot again leaves its marker at 5; the new value 7 is ignored.
    slider.AddMarker(&spot, 7);
    EXPECT_EQ(slider.Markers()[0].spot, &spot);
    EXPECT_DOUBLE_EQ(slider.Markers()[0].value, 5);
    spot.selected = false;
    slider.AddMarker(&spot, 7);
    // A free slot is recognised by a null spot and the value -1.
    EXPECT_EQ(slider.Markers()[0].spot, nullptr);
    EXPECT_DOUBLE_EQ(slider.Markers()[0].value, -1);
}

TEST(MarkerSlider, TrackPositionsPixelsStepsAndTexts)
{
    MarkerSliderModel slider(0, 50);
    EXPECT_EQ(slider.Position(25), 0);  // no track yet
    slider.SetTrackLength(200);
    // 25 of 50 on 200 pixels is pixel 100. Positions are rounded to the nearest pixel: 0.1 lies at
    // 0.4 and gives 0, 0.2 lies at 0.8 and gives 1.
    EXPECT_EQ(slider.Position(25), 100);
    EXPECT_EQ(slider.Position(0.1), 0);
    EXPECT_EQ(slider.Position(0.2), 1);
    slider.SetValue(25);
    // A step is one pixel's worth, 50 / 200 = 0.25.
    EXPECT_DOUBLE_EQ(slider.StepValue(+1), 25.25);
    EXPECT_DOUBLE_EQ(slider.StepValue(-1), 24.75);
    // Pixel 102 of the window stands for track position 100, and so for 25 again.
    EXPECT_DOUBLE_EQ(slider.ValueAtPixel(102, 208), 25);
    slider.SetValue(80);
    EXPECT_DOUBLE_EQ(slider.Value(), 50);
    slider.SetValue(-3);
    EXPECT_DOUBLE_EQ(slider.Value(), 0);

    EXPECT_EQ(MarkerSliderModel::ValueText(2000), "2000");
    // Texts keep four significant digits and drop trailing zeros.
    EXPECT_EQ(MarkerSliderModel::ValueText(1234.5678), "1235");
    EXPECT_EQ(MarkerSliderModel::ValueText(3.14159), "3.142");
    EXPECT_EQ(MarkerSliderModel::ValueText(12.5), "12.5");
}

TEST(MarkerSlider, AMaximumAtOrBelowTheMinimumIsRefused)
{
    MarkerSliderModel slider(2, 10);
    slider.SetValue(8);
    EXPECT_FALSE(slider.SetMaximum(2));
    EXPECT_FALSE(slider.SetMaximum(1));
    EXPECT_DOUBLE_EQ(slider.Maximum(), 10);
    EXPECT_TRUE(slider.SetMaximum(6));
    // The value 8 lies above the accepted maximum of 6 and follows it down.
    EXPECT_DOUBLE_EQ(slider.Value(), 6);
}

// Builds a candidate whose outline level of 60000 lies far above the floors used here, so that
// `floor` decides the contrast unless a test lowers the level. The active state follows from the
// flags and is updated after they are set.
std::unique_ptr<DetailedSpot> Candidate(float intensity, float r, uint16_t peak, uint16_t floor, uint32_t flags = 0)
{
    auto spot = std::make_unique<DetailedSpot>();
    spot->intensity = intensity;
    spot->r = r;
    spot->domainPeak = peak;
    spot->minimumGray = floor;
    spot->outline.peakLevel = 60000;
    spot->flags = flags;
    spot->UpdateActive();
    return spot;
}

TEST(WizardLimits, EachLimitSetsItsBitAtItsOwnBoundary)
{
    // Noise 10: intensity limit 100 -> 1000, contrast limit 5 -> 50, radius 3.
    const WizardLimits limits{100, 5, 3, 10};
    struct Row {
        const char* name;
        float intensity, r;
        uint16_t peak, floor;
        uint32_t startFlags, expectedFlags;
        bool active;
    };
    // The limits treat equality differently: a radius of exactly 3 passes, while a contrast of
    // exactly 1050 - 1000 = 50 is rejected.
    const Row rows[] = {
        {"clear of every limit", 1500, 4, 1100, 1000, 0, 0, true},
        {"intensity just below", 999, 4, 1100, 1000, 0, Spot::kBelowIntensityLimit, false},
        {"radius equal to the limit", 1500, 3, 1100, 1000, 0, 0, true},
        {"radius below", 1500, 2.9f, 1100, 1000, 0, DetailedSpot::kSmallRadius, false},
        {"contrast equal to the limit", 1500, 4, 1050, 1000, 0, DetailedSpot::kLowContrast, false},
        {"old limit bits are cleared", 1500, 4, 1100, 1000,
         Spot::kBelowIntensityLimit | DetailedSpot::kSmallRadius | DetailedSpot::kLowContrast, 0, true},
        {"another rejection stays", 1500, 4, 1100, 1000, DetailedSpot::kOffCentre, DetailedSpot::kOffCentre, false},
        {"activated by hand", 999, 4, 1100, 1000, Spot::kManualActive,
         Spot::kManualActive | Spot::kBelowIntensityLimit, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto spot = Candidate(row.intensity, row.r, row.peak, row.floor, row.startFlags);
        DetailedSpot* list[] = {spot.get()};
        // Without a calibration the contrast is a difference of grey levels. The limits own only
        // their three bits: these are set anew, while other flags stay.
        ApplyWizardLimits(list, limits, nullptr);
        EXPECT_EQ(spot->flags, row.expectedFlags);
        // A spot activated by hand stays active although its limit bit is set.
        EXPECT_EQ(spot->active, row.active);
    }
}

TEST(WizardLimits, ContrastIsMeasuredInIntensitiesWhenTheGelHasAScaling)
{
    auto spot = Candidate(1500, 4, 100, 50);
    // The floor is the lower of 50 and 40, so the contrast is 100 - 40 = 60.
    spot->outline.peakLevel = 40;  // the lower of the two floors counts
    EXPECT_DOUBLE_EQ(SpotContrast(*spot, nullptr), 60);
    const IntensityCalibration quadratic(0, 0, 2);
    // Both levels are converted before they are subtracted: 20000 - 3200 = 16800. Converting the
    // difference of 60 would give 7200.
    EXPECT_DOUBLE_EQ(SpotContrast(*spot, &quadratic), 2 * 100 * 100 - 2 * 40 * 40);
}

}  // namespace
