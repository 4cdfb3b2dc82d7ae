/*
 * Runs the display range code behind the core gel types with the analysis layer installed, on
 * hand-made 8-bit images and a rendered gel. The fixture has to hold the services for the whole
 * test, since the calls go through slots that it fills.
 */
#include "core/gel/Gel.h"
#include "core/gel/GelImageAnalysis.h"

#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Installs the analysis layer's routines for one test, as the program does at
// start-up, and takes them away again.
class RegisteredAnalysis : public ::testing::Test {
protected:
    ProgramAnalysisServices analysis_;
};

TEST_F(RegisteredAnalysis, AnEightBitGelIsScaledTo16BitsAndABrightOneInverted)
{
    // Through the slots exactly what PrepareLoadedImage hands over.
    Image16 dark(40, 50);
    // The top value 255 fits 8 bits, so the multiplier is 256 and the maximum 255 * 256 = 65280.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 50; ++j)
            *dark.PixelAt(i, j) = static_cast<uint16_t>((i >= 10 && i < 30 && j >= 12 && j < 38) ? j % 5 : (i * 50 + j) % 256);
    gelanalysis::ComputeDisplayRange(dark, 0, true, true);
    const auto [low, high] = std::minmax_element(dark.pixels, dark.pixels + dark.BufferPixels());
    EXPECT_EQ(*low, 0);
    EXPECT_EQ(*high, 65280);

    Image16 white(40, 50);
    white.Fill(250);
    *white.PixelAt(20, 25) = 10;
    gelanalysis::ComputeDisplayRange(white, 0, true, true);
    // Inversion subtracts from the maximum 250, so the background drops to 0 and the 10 rises to
    // 240.
    EXPECT_EQ(*white.PixelAt(0, 0), 0);
    EXPECT_EQ(*white.PixelAt(20, 25), 240 * 256);
}

TEST_F(RegisteredAnalysis, TheDisplayRangeOfAGelComesFromItsPercentiles)
{
    synthgel::GelSpec spec;
    spec.rows = 200;
    spec.columns = 240;
    spec.background = 3000;
    spec.noiseSigma = 30;
    spec.spots = {{120, 100, 5, 5, 20000}};
    synthgel::Gel synthetic = synthgel::Render(spec);
    Gel gel(nullptr, 0);
    gel.RawImage() = std::move(synthetic.image);
    gel.RawImage().useCount = 1;
    int minimum = 0, maximum = 0;
    gel.GetIntensityRange(&minimum, &maximum, false);
    // 2800 is more than six sigma below the background of 3000.
    EXPECT_GT(minimum, 2800);
    EXPECT_LT(maximum, 23500);
    EXPECT_GT(maximum, 3100);
}

}  // namespace
