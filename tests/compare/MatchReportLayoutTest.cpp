/*
 * Checks the calculations behind the match report on plain numbers: sorting gel B to gel A
 * intensity ratios into classes, placing slots beside a picture, and choosing and scaling the part
 * of the image to show. A last test covers a runner that folds repeated requests into one. Several
 * tests feed a table of rows to one function and put the row name in the trace. The tests share no
 * state; VectorsOf builds match vectors for the counting test.
 */
#include "compare/CoalescedRun.h"
#include "compare/ImportantSpotsLayout.h"
#include "compare/MatchRatioClasses.h"
#include "core/match/MatchVector.h"
#include "core/spot/Spot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>

namespace {

// Vectors over spots that belong to no gel, so that their normalized
// intensity is their plain intensity.
class VectorsOf {
public:
    // A negative intensity stands for a missing spot.
    VectorsOf& Add(float a, float b)
    {
        MatchVector vector;
        vector.spot0 = a < 0 ? nullptr : NewSpot(a);
        vector.spot1 = b < 0 ? nullptr : NewSpot(b);
        // Growing the array by one with the new vector as the fill value appends it.
        vectors_.Resize(vectors_.Count() + 1, vector);
        return *this;
    }
    const MatchVectorArray& Get() const { return vectors_; }

private:
    Spot* NewSpot(float intensity)
    {
        spots_.emplace_back();
        spots_.back().intensity = intensity;
        return &spots_.back();
    }
    // The deque owns the spots. Its emplace_back leaves existing elements where they are, so
    // pointers already stored in vectors_ stay valid; a std::vector could move them. The array
    // from Get depends on this object staying alive.
    std::deque<Spot> spots_;
    MatchVectorArray vectors_;
};

TEST(MatchRatioClasses, RatiosFallIntoTheClassesOfTheBoundariesLowerBoundInclusive)
{
    const std::vector<double> boundaries{0.3, 3.0};
    struct Row {
        const char* name;
        double ratio;
        int cls;
    };
    // The class number equals the count of boundaries at or below the ratio: 0.3 reaches the first
    // and gives 1, 3.0 reaches both and gives 2.
    const Row rows[] = {
        {"well below", 0.1, 0}, {"at the first boundary", 0.3, 1}, {"unchanged", 1.0, 1},
        {"at the last boundary", 3.0, 2}, {"raised", 50.0, 2}, {"negative", -1.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MatchRatioClass(row.ratio, boundaries), row.cls);
    }
    EXPECT_EQ(MatchRatioClass(5.0, {}), 0);
}

TEST(MatchRatioClasses, TheDefaultBoundariesGiveThreeLabelledClasses)
{
    const std::vector<double> boundaries{0.3, 3.0};
    // Two boundaries make three labels, with two decimals for the boundaries and the open ends
    // written as 0 and INF.
    EXPECT_EQ(MatchRatioClassLabels(boundaries, 3), (std::vector<std::string>{"0-0.30", "0.30-3.00", "3.00-INF"}));
    EXPECT_EQ(MatchRatioClassLabels({}, 1), (std::vector<std::string>{"0-INF"}));
    EXPECT_EQ(MatchRatioClassLabels(std::vector<double>{1.25}, 2),
              (std::vector<std::string>{"0-1.25", "1.25-INF"}));
}

TEST(MatchRatioClasses, AZeroGelAIntensityCountsLastAndAOneSidedVectorNowhere)
{
    VectorsOf vectors;
    vectors.Add(10, 1)     // 0.1: down
        .Add(10, 10)       // 1: unchanged
        .Add(10, 3)        // 0.3: unchanged (the bound belongs to the upper class)
        .Add(10, 100)      // 10: up
        .Add(0, 5)         // new on gel B: up
        .Add(0, 0)         // nothing on either: still the last class
        .Add(-1, 5)        // no spot on gel A
        .Add(5, -1);       // no spot on gel B
    // A zero on gel A yields the largest float instead of a division by zero, which lands above
    // the last boundary.
    EXPECT_EQ(MatchIntensityRatio(0.0f, 5.0f), std::numeric_limits<float>::max());
    // Six of the eight vectors count: 0.1 in class 0, 1 and 0.3 in class 1, and 10 plus the two
    // with a zero on gel A in class 2.
    EXPECT_EQ(CountMatchRatioClasses(vectors.Get(), std::vector<double>{0.3, 3.0}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CountMatchRatioClasses(MatchVectorArray{}, std::vector<double>{0.3, 3.0}),
              (std::vector<int>{0, 0, 0}));
}

TEST(ImportantSpotsLayout, SlotsStandInTwoColumnsBesideThePicture)
{
    struct Row {
        const char* name;
        int width, height, tabs, slots;
        int slotWidth, slotHeight;
        SpotsRect secondLeft, firstRight;
    };
    const Row rows[] = {
        {"three a side", 800, 500, 533, 3, 114, 153, {10, 173, 114, 153}, {676, 10, 114, 153}},
        {"five a side", 800, 500, 533, 5, 114, 88, {10, 108, 114, 88}, {676, 10, 114, 88}},
        {"four, wider", 1200, 600, 800, 4, 180, 138, {10, 158, 180, 138}, {1010, 10, 180, 138}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected sizes follow from gaps of 10. For the first row, (800 - 533) / 2 - 20 =
        // 113.5 rounds to 114 and (500 - 10) / 3 - 10 gives 153. The second slot starts at 10 +
        // 153 + 10 = 173, the right column at 800 - 10 - 114 = 676.
        const SlotGeometry geometry = ComputeSlotGeometry(row.width, row.height, row.tabs, row.slots);
        EXPECT_EQ(geometry.slotWidth, row.slotWidth);
        EXPECT_EQ(geometry.slotHeight, row.slotHeight);
        EXPECT_EQ(geometry.Slot(false, 1), row.secondLeft);
        EXPECT_EQ(geometry.Slot(true, 0), row.firstRight);
    }
    const SlotGeometry geometry = ComputeSlotGeometry(800, 500, 533, 3);
    // The origin shifts the finished slot: 676 + 100 = 776 across and 10 + 2 x 163 + 50 = 386
    // down.
    EXPECT_EQ(geometry.Slot(true, 2, 100, 50), (SpotsRect{776, 386, 114, 153})) << "drawn at an origin";
    EXPECT_EQ(PictureRegion(800, 500, 533), (SpotsRect{131, 64, 533, 404}));
}

TEST(ImportantSpotsLayout, TheSourceBoxFramesTheSelectedSpots)
{
    struct Row {
        const char* name;
        std::vector<SpotPoint> spots;
        SpotsRect box;
    };
    const Row rows[] = {
        {"nothing selected: the whole image", {}, {0, 0, 1000, 800}},
        // A twentieth of the image (50 x 40) around the spot, 140 % of it.
        {"one spot", {{300.4f, 200.7f}}, {265, 172, 70, 56}},
        {"two spots", {{100, 100}, {200, 300}}, {80, 60, 140, 280}},
        // 70 wide from -30: moved to 0 and 60 narrower, about its centre.
        {"one spot at the left edge", {{5, 400}}, {0, 372, 10, 56}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two spots span 100 x 200, and 140 % of that about the centre (150, 200) is 140 x 280
        // from (80, 60). For one spot, 300.4 - 35 and 200.7 - 28 are cut to 265 and 172.
        EXPECT_EQ(ComputeSourceBox(row.spots, 1000, 800), row.box);
    }
}

TEST(ImportantSpotsLayout, TheBoxGrowsToFillTheRegionAtOneScale)
{
    // 533 / 70 > 404 / 56: the height sets the scale, the width grows.
    const FittedPicture fit = FitSourceBox({265, 172, 70, 56}, {131, 64, 533, 404});
    EXPECT_NEAR(fit.scale, 404.0 / 56.0, 1e-9);
    EXPECT_EQ(fit.box, (SpotsRect{264, 172, 73, 56}));
    EXPECT_EQ(fit.region, (SpotsRect{131, 64, 533, 404}));
    EXPECT_EQ(fit.ColumnOf(264), 131);
    EXPECT_EQ(fit.RowOf(172 + 28), 64 + 202);

    // Growing past the left edge: the box stops at 0 and the region narrows.
    const FittedPicture edge = FitSourceBox({0, 100, 10, 100}, {0, 0, 400, 100});
    EXPECT_EQ(edge.box.x, 0);
    EXPECT_LT(edge.region.width, 400);
    // The region shrinks to the scaled width of the box, so the picture is not stretched sideways.
    EXPECT_EQ(edge.region.width, static_cast<int>(edge.box.width * edge.scale));
}

TEST(ImportantSpotsLayout, BarsScaleToTheLargestIntensityAndAScaleOfZeroDrawsNone)
{
    const SpotsRect slot{10, 10, 114, 153};
    struct Row {
        const char* name;
        int gel;
        double intensity, scale;
        bool drawn;
        SpotsRect bar;
    };
    const Row rows[] = {
        {"gel A at half", 0, 50, 100, true, {16, 86, 48, 56}},
        {"gel B full", 1, 100, 100, true, {68, 29, 48, 113}},
        {"no spot on gel B", 1, 0, 100, true, {68, 143, 48, 0}},
        {"every intensity 0", 0, 0, 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SlotBar bar = ComputeSlotBar(slot, 13, row.gel, row.intensity, row.scale);
        EXPECT_EQ(bar.drawn, row.drawn);
        // A scale of 0 leaves no ratio to draw, yet the name box is still expected. An intensity
        // of 0 on a valid scale counts as drawn, with height 0.
        if (row.drawn) {
            EXPECT_EQ(bar.bar, row.bar) << bar.bar.x << "," << bar.bar.y << " " << bar.bar.width << "x"
                                        << bar.bar.height;
        }
        EXPECT_EQ(bar.nameBox, (SpotsRect{row.gel == 0 ? 16 : 68, 145, 48, 15}));
    }
    // The lines stand at 0, 1/4, 1/2 and 3/4 of 114 rows above row 143. The third, 143 - 57 = 86,
    // is also the top of the bar at half scale.
    EXPECT_EQ(SlotScaleLines(slot, 13), (std::vector<int>{143, 115, 86, 58}));
}

TEST(ImportantSpotsLayout, ElevenSelectedInFiveSlotsASideDropTheEleventh)
{
    std::vector<int> taken;
    for (int i = 0; i < 11; ++i)
        taken.push_back(i);
    // The left column fills first, then the right; index 10 finds no slot. Unused slots hold -1.
    const SlotColumns five = SplitIntoColumns(taken, 5);
    EXPECT_EQ(five.left, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(five.right, (std::vector<int>{5, 6, 7, 8, 9}));
    const SlotColumns few = SplitIntoColumns(std::vector<int>{7}, 3);
    EXPECT_EQ(few.left, (std::vector<int>{7, -1, -1}));
    EXPECT_EQ(few.right, (std::vector<int>{-1, -1, -1}));
}

TEST(ImportantSpotsLayout, ThePictureSortsTheColumnsByPosition)
{
    const std::vector<SlotEntryPoint> entries = {
        {0, true, {500, 90}}, {1, true, {20, 300}}, {2, false, {}}, {3, true, {40, 10}}, {4, true, {600, 5}},
    };
    const SlotColumns columns = ColumnsByPosition(entries, 3);
    // By x: 1, 3, 0 | 4, 2 (no point last); then by y in each column.
    EXPECT_EQ(columns.left, (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(columns.right, (std::vector<int>{4, 2, -1}));
}

}  // namespace

namespace {

TEST(CoalescedRun, ARequestDuringARunRunsOnceAfterItNotInsideIt)
{
    CoalescedRun run;
    int runs = 0;
    int depth = 0;
    int deepest = 0;
    // The lambda calls for itself through the captured reference, so work must outlive the runs. A
    // nested run would raise deepest to 2.
    std::function<void()> work = [&] {
        ++runs;
        ++depth;
        deepest = std::max(deepest, depth);
        // Three requests while the first run works: one more run, after it.
        if (runs == 1) {
            // Only the first run asks again; without that condition each run would ask for another
            // and the requests would not end.
            for (int i = 0; i < 3; ++i)
                run.Request(work);
        }
        --depth;
    };
    run.Request(work);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(run.Running());
    run.Request(work);
    EXPECT_EQ(runs, 3) << "a later request runs at once";
}

}  // namespace
