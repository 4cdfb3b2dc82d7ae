// The gel comparison: the regulation scale and classes, the two sides with
// and without a results hub, selection of whole superspots and its cache,
// selection by ratio, the order of compared gels, and the refusals of the
// manual assignment.
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/MultiMatch.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A multi-match of superspots made in memory; a pair match (when set) makes
// it a pair-match window's.
class MemoryMultiMatch : public MultiMatch {
public:
    // Built on a null pointer and with loading and recomputation overridden below, so it holds
    // just the superspots a test adds by hand.
    MemoryMultiMatch() : MultiMatch(nullptr) {}
    void RecomputeMatches(int, bool) override {}
    // Null until a test sets the field, which is the case of an ordinary multi-match; the match
    // pointed to stays owned by the test.
    PairMatch* GetPairMatch() const override { return pairMatch; }
    PairMatch* pairMatch = nullptr;

protected:
    // Reports success without reading anything, so a load leaves the superspots made in memory as
    // they are.
    bool DoLoad() override { return true; }
};

// A hub of two gel groups: group g holds compared gel g.
class TwoGroupHub : public AnalysisGroups {
public:
    // Keeps a reference, so the comparison must still exist whenever the hub is asked; gels are
    // looked up in it at the call, not copied here.
    explicit TwoGroupHub(GelComparison& comparison) : comparison_(comparison) {}
    int GroupCount() const override { return 2; }
    // Both compared groups come from public fields, so a test can point a side at another group,
    // or past the last one, while the hub is attached.
    int FirstComparedGroup() const override { return first; }
    int SecondComparedGroup() const override { return second; }
    std::string GroupName(int group) override { return group == 0 ? "Control" : "Treated"; }
    std::vector<Spot*> GroupSpots(SuperSpot& superSpot, int group) override
    {
        // The list has one entry whether or not the superspot has a spot on that gel. The entry
        // may therefore be null, and GroupAverageIntensity checks for that.
        return {superSpot.GetSpotOnGel(comparison_.GelAt(group))};
    }
    float GroupAverageIntensity(const std::vector<Spot*>& spots) override
    {
        // Doubling makes a hub average differ from the spot's own value, so 10 comes out as 20.
        // Without a spot the answer is -1, which the comparison is expected to turn into 0.
        return spots.empty() || spots[0] == nullptr ? -1.0f : 2.0f * spots[0]->intensity;
    }
    int first = 0;
    int second = 1;

private:
    GelComparison& comparison_;
};

// Two gels without a group, a multi-match in memory and a comparison over both. A test makes its
// superspots with AddSuperSpot, then calls JoinSpots, and after that reads or selects through the
// comparison.
class GelComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int g = 0; g < 2; ++g) {
            gels_.push_back(std::make_unique<Gel>(nullptr, 0));
            // The comparison gets a raw pointer while gels_ keeps ownership. The order of adding
            // makes gel 0 the first side and gel 1 the second when no hub is set.
            comparison_.AddGel(gels_.back().get());
        }
    }

    Gel& GelAt(int g) { return *gels_[static_cast<std::size_t>(g)]; }

    // A superspot with a spot of the given intensity on each compared gel
    // (none for a negative intensity).
    SuperSpot& AddSuperSpot(float on0, float on1)
    {
        auto superSpot = std::make_unique<SuperSpot>(&multiMatch_);
        const float intensities[] = {on0, on1};
        for (int g = 0; g < 2; ++g) {
            // Zero is a real intensity and still makes a spot; a negative value leaves the gel
            // without one.
            if (intensities[g] < 0.0f)
                continue;
            Spot spot;
            // Ids start at 1 while list indexes start at 0, so the spot at index 0 has id 1.
            spot.id = GelAt(g).Spots().GetCount() + 1;
            spot.intensity = intensities[g];
            spot.UpdateActive();
            GelAt(g).Spots().AppendSpot(spot);
        }
        SuperSpot& added = *multiMatch_.AddSuperSpot(std::move(superSpot));
        // The spot just appended is the last of its list, hence the count less one; -1 marks a gel
        // without a spot. Adding (10, 30) and then (-1, 7) records {0, 0} and {-1, 1}.
        pending_.push_back({&added, on0 >= 0.0f ? GelAt(0).Spots().GetCount() - 1 : -1,
                            on1 >= 0.0f ? GelAt(1).Spots().GetCount() - 1 : -1});
        return added;
    }

    // Joins the spots to their superspots once all are made (appending may
    // move a spot array).
    void JoinSpots()
    {
        // Takes addresses inside the spot arrays, so no spot may be appended afterwards. Clearing
        // the list at the end keeps a second call from joining the same spots again.
        for (const Pending& entry : pending_) {
            if (entry.spot0 >= 0)
                entry.superSpot->AddSpot(&GelAt(0), &GelAt(0).Spots()[entry.spot0]);
            if (entry.spot1 >= 0)
                entry.superSpot->AddSpot(&GelAt(1), &GelAt(1).Spots()[entry.spot1]);
        }
        pending_.clear();
    }

    // Declared ahead of the multi-match and the comparison, so the gels are destroyed after them
    // and outlive the raw pointers handed out.
    std::vector<std::unique_ptr<Gel>> gels_;
    MemoryMultiMatch multiMatch_;
    GelComparison comparison_{&multiMatch_};

private:
    struct Pending {
        SuperSpot* superSpot;
        int spot0;
        int spot1;
    };
    std::vector<Pending> pending_;
};

TEST(GelComparisonScale, TenStepsRunLogarithmicallyFromTheLowerToTheUpperLimit)
{
    const GelComparison comparison;
    // Ten steps give eleven values. Those above 1 have one decimal and those below are reciprocals
    // of such numbers. The tolerance of one part in 10^9 demands these rounded values: 46.4
    // passes, 46.4159 would not.
    const double expected[] = {0.001,     1 / 560.4, 1 / 184.3, 1 / 44.8, 1 / 9.9, 1 / 2.2,
                               2.2,       10.0,      46.4,      215.4,    1000.0};
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(comparison.GetScaleValue(i, 10), expected[i], expected[i] * 1e-9);
    }
    // Steps outside 0 to 10 are held at the ends: -3 gives the lower limit and 12 the upper one.
    EXPECT_EQ(comparison.GetScaleValue(-3, 10), 0.001);
    EXPECT_EQ(comparison.GetScaleValue(12, 10), 1000.0);
}

TEST(GelComparisonScale, AValueFallsOnItsNearestStep)
{
    const GelComparison comparison;
    struct Row {
        const char* name;
        double value;
        int step;
    } const rows[] = {
        {"one is the middle", 1.0, 5},   {"the lower limit", 0.001, 0}, {"below the scale", 1e-5, 0},
        {"the upper limit", 1000.0, 10}, {"above the scale", 5e4, 10},  {"ten", 10.0, 7},
    };
    // The value 1.0 lies a factor of 2.2 from both step 5 (1 / 2.2) and step 6 (2.2) and is
    // expected on 5. Values past the limits take the end steps, 0 for 1e-5 and 10 for 5e4.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(comparison.GetScaleStep(row.value, 10), row.step);
    }
}

TEST(GelComparisonScale, RatiosFallIntoTheirRegulationClasses)
{
    GelComparison comparison;
    struct Row {
        const char* name;
        double ratio;
        int expected;
    } const rows[] = {
        {"down", 0.29, 0},         {"lower bound of unchanged", 0.3, 1}, {"just below up", 2.999, 1},
        {"up", 3.0, 2},            {"between -10 and -1", -5.0, 2},      {"-10 and below", -10.0, -1},
        {"small negative", -0.5, 0}, {"-1 itself", -1.0, 2},
    };
    // Class 0 lies below 0.3, class 1 runs from 0.3 up to but not including 3, and class 2 starts
    // at 3. Negative ratios have bounds of their own: -0.5 counts as class 0, -1 and -5 as class
    // 2, and -10 has no class, given as -1.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(comparison.GetRegulationClass(row.ratio), row.expected);
    }
    // Two colours leave class 2 without one, so the ratio 5.0, at or above the bound of 3, now
    // gives -1.
    comparison.SetClassColours({1, 2});
    EXPECT_EQ(comparison.GetRegulationClass(5.0), -1) << "a class without colour";
    EXPECT_EQ(comparison.ClassColours()[0], 1);
    // Asks a fresh comparison, since the colours of the first were replaced. A default packs its
    // parts at bits 0, 8 and 16; the second leaves the top part out, so that part is 0.
    EXPECT_EQ(GelComparison().ClassColours(), (std::vector<int32_t>{2 | 176 << 8 | 202 << 16, 238 | 140 << 8,
                                                                   178 | 4 << 8 | 94 << 16}));
}

TEST(GelComparisonGels, AGelJoinsTheLastGelOfItsGroupAndFraction)
{
    GelGroup group1(nullptr, 1, 0, 0);
    GelGroup group2(nullptr, 2, 0, 0);
    Gel a(&group1, 0);
    Gel b(&group2, 0);
    Gel c(&group1, 0);
    Gel d(&group1, 0);
    // Gives d a fraction that a and c do not have although it shares their group, so the group
    // alone must not place it beside them.
    EXPECT_TRUE(d.InfoRecord().SetPuzzleInfo("2", ""));
    GelComparison comparison;
    comparison.AddGel(&a);
    comparison.AddGel(&b);
    comparison.AddGel(&c);
    comparison.AddGel(&d);
    // c is added after b but goes in right behind a, the last gel with its group and fraction. d
    // finds no such gel and goes to the end.
    EXPECT_EQ(comparison.Gels(), (std::vector<Gel*>{&a, &c, &b, &d}));
    comparison.RemoveGel(&c);
    EXPECT_EQ(comparison.Gels(), (std::vector<Gel*>{&a, &b, &d}));
}

TEST_F(GelComparisonTest, WithoutAHubTheSidesAreTheFirstTwoGels)
{
    SuperSpot& both = AddSuperSpot(10.0f, 30.0f);
    SuperSpot& second = AddSuperSpot(-1.0f, 7.0f);
    JoinSpots();
    // Starting from -1 shows that both values are written, including the 0 for a side without a
    // spot.
    float a = -1.0f;
    float b = -1.0f;
    comparison_.GetComparedIntensities(ComparedSuperSpot(both, comparison_), a, b);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 30.0f);
    comparison_.GetComparedIntensities(ComparedSuperSpot(second, comparison_), a, b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 7.0f);
}

TEST_F(GelComparisonTest, WithAHubOfTwoGroupsTheSidesAreItsComparedGroups)
{
    SuperSpot& both = AddSuperSpot(10.0f, 30.0f);
    SuperSpot& first = AddSuperSpot(4.0f, -1.0f);
    JoinSpots();
    TwoGroupHub hub(comparison_);
    comparison_.SetAnalysisGroups(&hub);
    ASSERT_EQ(comparison_.GetAnalysisGroups(), &hub);
    float a = 0.0f;
    float b = 0.0f;
    comparison_.GetComparedIntensities(ComparedSuperSpot(both, comparison_), a, b);
    EXPECT_EQ(a, 20.0f);
    EXPECT_EQ(b, 60.0f);
    comparison_.GetComparedIntensities(ComparedSuperSpot(first, comparison_), a, b);
    EXPECT_EQ(a, 8.0f);
    EXPECT_EQ(b, 0.0f) << "a negative average counts as 0";
    // Index 2 equals GroupCount() and so names no group; the second side then reads 0 instead of
    // 60. The setting stays in force for the axis labels below.
    hub.second = 2;
    comparison_.GetComparedIntensities(ComparedSuperSpot(both, comparison_), a, b);
    EXPECT_EQ(b, 0.0f) << "all gels";

    std::string firstLabel = "x";
    std::string secondLabel = "y";
    // The first label goes with the second compared group and the second label with the first:
    // index 2 has no name to add, while group 0 adds "in Control".
    comparison_.GetIntensityAxisLabels(nullptr, firstLabel, secondLabel);
    EXPECT_EQ(firstLabel, "Average Intensity");
    EXPECT_EQ(secondLabel, "Average Intensity in Control");
    // The hub is a local of this test and the comparison belongs to the fixture, so the hub is
    // detached before it goes out of scope.
    comparison_.SetAnalysisGroups(nullptr);
    firstLabel = "x";
    comparison_.GetIntensityAxisLabels(nullptr, firstLabel, secondLabel);
    EXPECT_EQ(firstLabel, "x") << "without a hub the labels stay";
}

TEST(GelComparisonSides, WithoutOwnerThereIsNoHubAndNoSuperSpot)
{
    GelComparison comparison;
    AnalysisGroups* none = nullptr;
    comparison.SetAnalysisGroups(none);
    EXPECT_EQ(comparison.GetAnalysisGroups(), nullptr);
    EXPECT_EQ(comparison.GetSuperSpotCount(), 0);
    EXPECT_EQ(comparison.GetSuperSpot(0), nullptr);
    EXPECT_EQ(comparison.GetExperiment(), nullptr);
    EXPECT_EQ(comparison.AssignSpotToSuperSpot(nullptr, nullptr, nullptr), "No selected super-spot");
}

// Superspots with sides (10, 30), (10, 10), (5, 0) and (0, 8): the ratio
// b / a selects within [lower, upper]; a negative upper limit takes those only
// on side 2, a negative lower limit those absent from side 2.
TEST_F(GelComparisonTest, RatioSelectionFollowsTheLimits)
{
    // The ratios are 3, 1 and 0, and the last superspot has no side 1 to divide by. Limits of 2 to
    // 10 therefore fit the first alone.
    SuperSpot* spots[] = {&AddSuperSpot(10.0f, 30.0f), &AddSuperSpot(10.0f, 10.0f), &AddSuperSpot(5.0f, -1.0f),
                          &AddSuperSpot(-1.0f, 8.0f)};
    JoinSpots();
    struct Row {
        const char* name;
        float lower;
        float upper;
        std::vector<bool> selected;
    } const rows[] = {
        {"between 2 and 10", 2.0f, 10.0f, {true, false, false, false}},
        {"absent from side 2", -1.0f, 10.0f, {false, false, true, false}},
        {"only on side 2", 2.0f, -1.0f, {false, false, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before selected, so the flags checked below come from this row's
        // call.
        comparison_.DeselectAllSpots();
        const int expectedCount = static_cast<int>(std::count(row.selected.begin(), row.selected.end(), true));
        EXPECT_EQ(comparison_.SelectSuperSpotsByRatio(row.lower, row.upper, true), expectedCount);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(ComparedSuperSpot(*spots[i], comparison_).AreAllSpotsSelected(), row.selected[i]) << i;
    }
    // Inactive superspots are left alone.
    comparison_.DeselectAllSpots();
    // This superspot has ratio 3 and was picked by the same limits in the first row, so the count
    // of 0 comes from its being inactive.
    spots[0]->SetActive(false);
    EXPECT_EQ(comparison_.SelectSuperSpotsByRatio(2.0f, 10.0f, true), 0);
}

TEST_F(GelComparisonTest, TheSelectionCountIsCachedUntilTheSelectionChanges)
{
    SuperSpot& one = AddSuperSpot(1.0f, 2.0f);
    SuperSpot& two = AddSuperSpot(3.0f, 4.0f);
    JoinSpots();
    comparison_.DeselectAllSpots();
    EXPECT_EQ(comparison_.CountSelectedSuperSpots(), 0);
    EXPECT_FALSE(comparison_.HasSelection());

    ComparedSuperSpot(one, comparison_).SelectSpots(true);
    EXPECT_EQ(comparison_.CountSelectedSuperSpots(), 1);
    EXPECT_EQ(comparison_.GetSingleSelectedSuperSpot(), &one);
    EXPECT_TRUE(comparison_.HasSelection());

    // A change the counter does not see leaves the cached count.
    two.GetSpotOnGel(&GelAt(0))->selected = true;
    EXPECT_EQ(comparison_.CountSelectedSuperSpots(), 1);
    // A counted change recounts.
    two.GetSpotOnGel(&GelAt(1))->SetSelected(true);
    // Both spots of this superspot are now selected, the one on gel 0 through the direct write
    // above, so it counts as whole and joins the first.
    EXPECT_EQ(comparison_.CountSelectedSuperSpots(), 2);
    EXPECT_EQ(comparison_.GetSingleSelectedSuperSpot(), nullptr);

    // One spot of a superspot selected: something is selected, no superspot
    // wholly.
    comparison_.DeselectAllSpots();
    one.GetSpotOnGel(&GelAt(0))->SetSelected(true);
    EXPECT_EQ(comparison_.CountSelectedSuperSpots(), 0);
    EXPECT_TRUE(comparison_.HasSelection());
}

TEST_F(GelComparisonTest, SelectionFollowsWholeSuperSpots)
{
    SuperSpot& one = AddSuperSpot(1.0f, 2.0f);
    SuperSpot& two = AddSuperSpot(3.0f, -1.0f);
    JoinSpots();
    comparison_.DeselectAllSpots();
    Spot* oneOn0 = one.GetSpotOnGel(&GelAt(0));
    oneOn0->SetSelected(true);
    // Just the spot on gel 0 was selected; the call carries that state over to the superspot's
    // spot on gel 1.
    EXPECT_EQ(comparison_.SyncSuperSpotSelection(&GelAt(0), oneOn0), 1);
    EXPECT_TRUE(ComparedSuperSpot(one, comparison_).AreAllSpotsSelected());
    EXPECT_FALSE(ComparedSuperSpot(two, comparison_).IsAnySpotSelected());

    // Inverting: every spot flips, then each superspot is made whole again
    // from whether any of its spots is selected.
    comparison_.InvertSelection(false);
    // Both spots of the first superspot were on and flip to off, so none is left to make it whole.
    // The lone spot of the second flips to on, which is all that superspot has.
    EXPECT_FALSE(ComparedSuperSpot(one, comparison_).IsAnySpotSelected());
    EXPECT_TRUE(ComparedSuperSpot(two, comparison_).AreAllSpotsSelected());

    EXPECT_EQ(comparison_.FindSuperSpotIndexOfSpot(&GelAt(0), oneOn0), 0);
    // The gel is part of the lookup: the same spot asked for on the other gel is not found, which
    // gives -1.
    EXPECT_EQ(comparison_.FindSuperSpotIndexOfSpot(&GelAt(1), oneOn0), -1);
}

TEST_F(GelComparisonTest, TheNearestEstimatedPositionWithinTenPixelsIsFound)
{
    SuperSpot& near = AddSuperSpot(1.0f, -1.0f);
    SuperSpot& far = AddSuperSpot(1.0f, -1.0f);
    JoinSpots();
    // This overload records an estimated place on a gel where the superspot has no spot, with both
    // coordinates packed into one value.
    near.AddSpot(&GelAt(1), SuperSpot::PackPosition(100.0f, 100.0f));
    far.AddSpot(&GelAt(1), SuperSpot::PackPosition(104.0f, 100.0f));
    // The point is 1 pixel from the first place and 3 from the second, so index 0 wins; the next
    // query is 1 pixel from the second and about 4.1 from the first.
    EXPECT_EQ(comparison_.FindNearestEstimatedSuperSpot(&GelAt(1), 101.0f, 100.0f), 0);
    EXPECT_EQ(comparison_.FindNearestEstimatedSuperSpot(&GelAt(1), 104.0f, 101.0f), 1);
    // The nearer place is exactly 10 pixels off and is refused, so the limit itself is excluded.
    EXPECT_EQ(comparison_.FindNearestEstimatedSuperSpot(&GelAt(1), 100.0f, 110.0f), -1) << "10 pixels away";
}

TEST_F(GelComparisonTest, AssignmentRefusalsNameTheirReasonAndChangeNothing)
{
    SuperSpot& one = AddSuperSpot(1.0f, 2.0f);
    SuperSpot& two = AddSuperSpot(3.0f, 4.0f);
    SuperSpot& onlyOn0 = AddSuperSpot(5.0f, -1.0f);
    JoinSpots();
    comparison_.DeselectAllSpots();
    EXPECT_EQ(comparison_.AssignSpotToSelectedSuperSpot(&onlyOn0, &GelAt(0)), "No selected super-spot");

    ComparedSuperSpot(one, comparison_).SelectSpots(true);
    ComparedSuperSpot(two, comparison_).SelectSpots(true);
    EXPECT_EQ(comparison_.AssignSpotToSelectedSuperSpot(&onlyOn0, &GelAt(0)), "Too many super-spots selected");

    // Leaves one superspot selected, so the checks for none and for too many pass and the later
    // refusals can be reached.
    ComparedSuperSpot(two, comparison_).SelectSpots(false);
    EXPECT_EQ(comparison_.AssignSpotToSelectedSuperSpot(&onlyOn0, &GelAt(1)), "No spot highlighted on the current gel");
    EXPECT_EQ(comparison_.AssignSpotToSuperSpot(&onlyOn0, nullptr, &GelAt(1)),
              "Selected spot does not appear on the current gel");

    // The average gel is gel 1 while the move is asked for on gel 0, so an average gel on the
    // other side is enough for the refusal.
    GelAt(1).SetAverageGel(true);
    EXPECT_EQ(comparison_.AssignSpotToSelectedSuperSpot(&onlyOn0, &GelAt(0)), "Cannot match spots of average gels");
    GelAt(1).SetAverageGel(false);

    // Nothing moved.
    EXPECT_EQ(onlyOn0.GetSpotOnGel(&GelAt(0)), &GelAt(0).Spots()[2]);
    // Indexes on gel 0 follow the order of the AddSuperSpot calls, so the three superspots must
    // still hold the spots at 0, 1 and 2.
    EXPECT_EQ(one.GetSpotOnGel(&GelAt(0)), &GelAt(0).Spots()[0]);
    EXPECT_EQ(two.GetSpotOnGel(&GelAt(0)), &GelAt(0).Spots()[1]);
}

// In a pair-match window, a gel with a picker image takes the move in
// memory at once.
TEST_F(GelComparisonTest, InAMatchWindowAPickerGelMovesTheSpotInMemory)
{
    SuperSpot& target = AddSuperSpot(-1.0f, 2.0f);
    SuperSpot& source = AddSuperSpot(5.0f, -1.0f);
    JoinSpots();
    PairMatch match(nullptr, &GelAt(0), &GelAt(1), false);
    // A non-null pair match is what marks this multi-match as a match window's. The match is a
    // local of the test and is read until the assignment below is done.
    multiMatch_.pairMatch = &match;
    multiMatch_.SetGels({&GelAt(0), &GelAt(1)});
    GelAt(0).SetNewImagePath("picker.tif");
    // Fetched before the move, because afterwards the source has no spot on gel 0 to ask for.
    Spot* moving = source.GetSpotOnGel(&GelAt(0));
    comparison_.DeselectAllSpots();
    ComparedSuperSpot(target, comparison_).SelectSpots(true);
    // An empty optional means success; a refusal would hold its text.
    EXPECT_EQ(comparison_.AssignSpotToSelectedSuperSpot(&source, &GelAt(0)), std::nullopt);
    EXPECT_EQ(target.GetSpotOnGel(&GelAt(0)), moving);
    EXPECT_EQ(source.GetSpotOnGel(&GelAt(0)), nullptr);
}

}  // namespace
