/*
 * Tests the loop that splits an image into stripes of rows, and the analysis steps that report
 * progress through it. No scope is passed along: a RecordingProgressScope becomes the current one
 * while it lives, collects the fractions and can cancel at a chosen yield.
 */
#include "analysis/ImageStatistics.h"
#include "analysis/IntensityMap.h"
#include "analysis/NoiseEstimation.h"
#include "analysis/Stripes.h"

#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Rendering is repeatable, so two calls give equal images and the second can serve as the
// untouched copy.
synthgel::Gel WhiteGel()
{
    synthgel::GelSpec spec;
    spec.rows = 600;
    spec.columns = 500;
    spec.background = 800;
    spec.noiseSigma = 20;
    spec.spots = synthgel::RandomSpots(30, spec.rows, spec.columns, 3);
    synthgel::Gel gel = synthgel::Render(spec);
    MapIntensitiesLinear(MutableViewOf(gel.image), -1, 40000, 0, 65535);
    return gel;
}

TEST(Stripes, StripesHoldAbout64KPixelsAndCoverEveryRowOnce)
{
    // 65536 / 1000 gives 65 rows. Wider rows than 65536 still get a stripe of one row, and a width
    // of 0 counts as 1.
    EXPECT_EQ(StripeRows(1000), 65);
    EXPECT_EQ(StripeRows(100000), 1);
    EXPECT_EQ(StripeRows(0), 65536);
    std::vector<int> seen(1000, 0);
    EXPECT_TRUE(ForEachStripe(1000, 1000, [&](int first, int end) {
        for (int r = first; r < end; ++r)
            ++seen[static_cast<std::size_t>(r)];
    }));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST(Stripes, EachStripeReportsItsFractionToTheCurrentScope)
{
    RecordingProgressScope scope;
    const int rows = 1000;
    EXPECT_TRUE(ForEachStripe(rows, 1000, [](int, int) {}));
    ASSERT_EQ(scope.fractions.size(), 16u);  // 15 stripes of 65 rows and one of 25
    EXPECT_TRUE(std::is_sorted(scope.fractions.begin(), scope.fractions.end()));
    EXPECT_EQ(scope.fractions.back(), 1.0);
    EXPECT_EQ(scope.yields, 16);
}

TEST(Stripes, CancelStopsAReadingLoopAndNotARewritingOne)
{
    // The yield follows the stripe's work, so cancelling at the second leaves two stripes done.
    // With OnCancel::Finish all 16 run, and the result is false all the same.
    int stop = 0, finish = 0;
    {
        RecordingProgressScope scope;
        scope.cancelAtYield = 2;
        EXPECT_FALSE(ForEachStripe(1000, 1000, [&](int, int) { ++stop; }));
    }
    {
        RecordingProgressScope scope;
        scope.cancelAtYield = 2;
        EXPECT_FALSE(ForEachStripe(1000, 1000, [&](int, int) { ++finish; }, OnCancel::Finish));
    }
    EXPECT_EQ(stop, 2);
    EXPECT_EQ(finish, 16);
}

TEST(Stripes, CancelledDisplayRangeLeavesTheImageUnchanged)
{
    synthgel::Gel gel = WhiteGel();
    const synthgel::Gel copy = WhiteGel();
    RecordingProgressScope scope;
    scope.cancelAtYield = 1;
    const DisplayRangeResult result = ComputeDisplayRange(gel.image, 0, true, true);
    // The flag and the pixels have to agree: not inverted means not a pixel was rewritten.
    EXPECT_FALSE(result.inverted);
    EXPECT_TRUE(synthgel::SamePixels(gel.image, copy.image));
    EXPECT_FALSE(ComputeDisplayRangeAutoInvert(gel.image, true).inverted);
    EXPECT_TRUE(synthgel::SamePixels(gel.image, copy.image));
}

TEST(Stripes, NoiseEstimationShowsProgressWithoutChangingItsResult)
{
    const synthgel::Gel gel = WhiteGel();
    // The reference value is computed before any scope exists.
    const double alone = EstimateNoiseLevel(gel.image);
    RecordingProgressScope scope;
    EXPECT_EQ(EstimateNoiseLevel(gel.image), alone);
    ASSERT_FALSE(scope.fractions.empty());
    EXPECT_EQ(scope.fractions.back(), 1.0);
}

}  // namespace
