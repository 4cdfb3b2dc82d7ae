// Which side of a comparison each axis of the scatter plots shows, under
// which title, and what hovering reads out: on a pair of gels kept in
// memory, one per group, whose one protein is ten times as strong in the
// second group.
#include "compare/ScatterMapping.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MemoryMultiMatch : public MultiMatch {
public:
    MemoryMultiMatch() : MultiMatch(nullptr) {}
    void RecomputeMatches(int, bool) override {}
    PairMatch* GetPairMatch() const override { return nullptr; }

protected:
    bool DoLoad() override { return true; }
};

// Group g holds compared gel g; a group's average is its spot's intensity.
class ControlAndTreated : public AnalysisGroups {
public:
    explicit ControlAndTreated(GelComparison& comparison) : comparison_(comparison) {}
    int GroupCount() const override { return 2; }
    int FirstComparedGroup() const override { return 0; }
    int SecondComparedGroup() const override { return 1; }
    std::string GroupName(int group) override { return group == 0 ? "Control" : "Treated"; }
    std::vector<Spot*> GroupSpots(SuperSpot& superSpot, int group) override
    {
        return {superSpot.GetSpotOnGel(comparison_.GelAt(group))};
    }
    float GroupAverageIntensity(const std::vector<Spot*>& spots) override
    {
        return spots.empty() || spots[0] == nullptr ? -1.0f : spots[0]->intensity;
    }

private:
    GelComparison& comparison_;
};

class ScatterSides : public ::testing::Test {
protected:
    static constexpr float kControl = 0.0134f;
    static constexpr float kTreated = 0.134f;

    void SetUp() override
    {
        const char* paths[] = {"/gels/control-1.tif", "/gels/treated-1.tif"};
        for (int g = 0; g < 2; ++g) {
            gels_.push_back(std::make_unique<Gel>(nullptr, 0));
            gels_.back()->SetFilePath(paths[g]);
            Spot spot;
            spot.id = 1;
            spot.intensity = g == 0 ? kControl : kTreated;
            spot.UpdateActive();
            gels_.back()->Spots().AppendSpot(spot);
            comparison_.AddGel(gels_.back().get());
        }
        superSpot_ = multiMatch_.AddSuperSpot(std::make_unique<SuperSpot>(&multiMatch_));
        for (const auto& gel : gels_)
            superSpot_->AddSpot(gel.get(), &gel->Spots()[0]);
    }

    ComparedSuperSpot Compared() const { return ComparedSuperSpot(*superSpot_, comparison_); }

    std::vector<std::unique_ptr<Gel>> gels_;
    MemoryMultiMatch multiMatch_;
    GelComparison comparison_{&multiMatch_};
    SuperSpot* superSpot_ = nullptr;
};

// Regression: the titles and the hover read-out named the axes the wrong
// way round, so a protein up ten-fold in the second group read as down.
TEST_F(ScatterSides, AProteinUpTenFoldInTheSecondGroupReadsAsUpOnTheAxisTitledWithThatGroup)
{
    ControlAndTreated hub(comparison_);
    comparison_.SetAnalysisGroups(&hub);
    const ScatterAxisTexts axes = ScatterAxes(comparison_, nullptr);
    EXPECT_EQ(axes.x, "Average Intensity in Treated");
    EXPECT_EQ(axes.y, "Average Intensity in Control");

    const ScatterValues values = ScatterPointValues(comparison_, Compared());
    EXPECT_FLOAT_EQ(values.x, kTreated) << "the X axis is titled with the treated group";
    EXPECT_FLOAT_EQ(values.y, kControl);
    // Off the diagonal towards the treated group's axis, and in the up class.
    const ScatterRange range = ComputeScatterRange(std::vector<std::pair<float, float>>{{values.x, values.y}});
    const ScatterRect rect{10, 10, 400, 400};
    const int alongX = ScatterColumn(range, rect, values.x) - rect.x;
    const int alongY = rect.y + rect.height - 1 - ScatterRow(range, rect, values.y);
    EXPECT_GT(alongX, alongY + 100);
    EXPECT_EQ(ClassOfRatio(values.x, values.y, std::vector<double>{0.5, 2.0}), 2);

    EXPECT_EQ(ScatterHoverText(axes, values.x, values.y, range.smallest),
              "Average Intensity in Treated: 0.134, Average Intensity in Control: 0.0134, Regulation factor: 10");
    comparison_.SetAnalysisGroups(nullptr);
}

TEST_F(ScatterSides, ThePairScatterPlotShowsTheSecondGelOnTheXAxis)
{
    PairMatch match(nullptr, gels_[0].get(), gels_[1].get(), false);
    const ScatterAxisTexts axes = ScatterAxes(comparison_, &match);
    EXPECT_EQ(axes.x, "Intensity in treated-1");
    EXPECT_EQ(axes.y, "Intensity in control-1");
    const ScatterValues values = ScatterPointValues(comparison_, Compared());
    EXPECT_FLOAT_EQ(values.x, kTreated);
    EXPECT_FLOAT_EQ(values.y, kControl);
    EXPECT_EQ(ScatterHoverText(axes, values.x, values.y, kControl),
              "Intensity in treated-1: 0.134, Intensity in control-1: 0.0134, Regulation factor: 10");
}

TEST_F(ScatterSides, WithoutPairMatchOrHubTheAxesAreXAndYAndALowYHasNoFactor)
{
    const ScatterAxisTexts axes = ScatterAxes(comparison_, nullptr);
    EXPECT_EQ(axes.x, "X");
    EXPECT_EQ(axes.y, "Y");
    EXPECT_EQ(ScatterHoverText(axes, 2.0, 0.001, 0.1), "X: 2, Y: 0, Regulation factor: N.A.");
}

}  // namespace
