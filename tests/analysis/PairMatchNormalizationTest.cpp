// The Normalize command's pair-match normalization on an experiment: gel
// factors from the stored matches' median ratios, stored under the
// operation.

#include "analysis/PairMatchNormalization.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchMatrix.h"
#include "core/journal/OperationCodes.h"
#include "core/operation/OperationManager.h"
#include "core/journal/OperationScope.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotNormalizationService.h"

#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs each test on an emptied service set that RegisterPairMatchNormalization then fills, so that
// services registered earlier take no part. MatchedPair supplies spots of a known brightness
// ratio, from which the expected gel factors follow.
class PairMatchNormalizationTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        previous_ = spotnormalization::GetServices().Exchange({});
        RegisterPairMatchNormalization();
    }
    // The services are shared beyond this fixture, so the exchanged set goes back for whatever
    // test runs next.
    void TearDown() override { spotnormalization::GetServices().Exchange(std::move(previous_)); }

    // Two gels with `count` spots each, gel 0's spots `ratio` times as bright
    // as their partners on gel 1, and one stored match of primary vectors.
    GelGroup& MatchedPair(Experiment& experiment, int count, float ratio)
    {
        experiment.SetAllOperationsAllowed(true);
        GelGroup& group = GroupWithGels(experiment, 2);
        Gel& gel0 = *group.Item(0);
        Gel& gel1 = *group.Item(1);
        for (int i = 0; i < count; ++i) {
            for (Gel* gel : {&gel0, &gel1}) {
                Spot spot;
                spot.id = i + 1;
                spot.x = 10.0f + 20.0f * static_cast<float>(i);
                spot.y = 50.0f;
                spot.active = true;
                // Partners differ by the same ratio at every brightness: with 4, spot 0 is 400
                // against 100 and spot 8 is 720 against 180, so the median is 4 too.
                spot.intensity = (100.0f + 10.0f * static_cast<float>(i)) * (gel == &gel0 ? ratio : 1.0f);
                gel->Spots().AppendSpot(std::move(spot), true);
            }
        }
        OperationScope operation(experiment);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(operation.Begin(OperationCode::PAIRMATCH_GELS));
        PairMatch* match = experiment.GetMatchMatrix().GetOrCreateMatch(0, &gel0, &gel1);
        EXPECT_NE(match, nullptr);
        // The vectors refer to spots by address, hence both lists are filled before this loop. Gel
        // 1's spot is passed first.
        for (int i = 0; i < count; ++i)
            match->AddVector(operation.OperationId(), &gel1.Spots()[i], &gel0.Spots()[i], MatchVector::kPrimary);
        EXPECT_TRUE(match->Save(operation.OperationId()));
        return group;
    }
    spotnormalization::Services previous_;
};

TEST_P(PairMatchNormalizationTest, AMedianRatioOfFourHalvesTheFirstGelAndDoublesTheSecondAndIsStored)
{
    Experiment& experiment = Create("norm");
    GelGroup& group = MatchedPair(experiment, 9, 4.0f);
    ASSERT_TRUE(OperationManager::NormalizeSpots(experiment, true));
    // The ratio is shared between the gels by its square root: 1 / sqrt(4) and sqrt(4), which
    // bring 400 and 100 both to 200.
    EXPECT_NEAR(group.Item(0)->NormFactor(), 0.5f, 1e-5f);
    EXPECT_NEAR(group.Item(1)->NormFactor(), 2.0f, 1e-5f);
    EXPECT_EQ(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "NORM_FACTOR_EXP_GEL").size(), 2u);
    EXPECT_EQ(OperationsOfType("NORMALIZE_SPOTS").size(), 1u);
}

TEST_P(PairMatchNormalizationTest, WithoutMatchesEveryGelKeepsItsFactorAndNothingIsStored)
{
    Experiment& experiment = Create("alone");
    experiment.SetAllOperationsAllowed(true);
    GelGroup& group = GroupWithGels(experiment, 3);
    ASSERT_TRUE(OperationManager::NormalizeSpots(experiment, true));
    // Having nothing to match still counts as success; the exact comparison shows that the factors
    // were left at 1.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(group.Item(g)->NormFactor(), 1.0f);
    EXPECT_TRUE(Values(experiment.DatabaseId(), "EXPERIMENT", 0, "NORM_FACTOR_EXP_GEL").empty());
}

TEST_P(PairMatchNormalizationTest, SelectedSpotsAreOfferedAndTheirPairsGiveTheRatio)
{
    // Most spots say 4, the three selected ones say 9; answering Yes
    // normalizes by the selected spots only.
    Experiment& experiment = Create("selected");
    GelGroup& group = MatchedPair(experiment, 9, 4.0f);
    Gel& gel0 = *group.Item(0);
    Gel& gel1 = *group.Item(1);
    for (int i = 0; i < 3; ++i) {
        // Six pairs stay at 4, so the median over all nine would still be 4 and give 0.5 and 2.
        // The factors expected below need the 9 of the selected three.
        gel0.Spots()[i].intensity = gel1.Spots()[i].intensity * 9.0f;
        gel0.Spots()[i].selected = gel1.Spots()[i].selected = true;
    }
    PairMatch* stored = experiment.GetMatchMatrix().FindMatch(&gel0, &gel1);
    ASSERT_NE(stored, nullptr);
    // Queued before the call, which asks its question while it runs.
    core_.QueueAnswer(true);
    {
        // The function is called directly and takes the id of an operation already begun; the
        // block ends that operation before the results are checked.
        OperationScope operation(experiment);
        ASSERT_TRUE(operation.Begin(OperationCode::NORMALIZE_SPOTS));
        ASSERT_TRUE(NormalizeGelPairWithPrompt(operation.OperationId(), experiment));
    }
    // At least one question must be recorded before back() may be used; rfind from position 0 then
    // compares only the beginning of its text.
    ASSERT_FALSE(core_.askCalls.empty());
    EXPECT_EQ(core_.askCalls.back().text.rfind("There are selected spots for pair-match normalization.", 0), 0u);
    EXPECT_NEAR(gel0.NormFactor(), 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(gel1.NormFactor(), 3.0f, 1e-5f);
}

TQ_INSTANTIATE_ENGINES(PairMatchNormalizationTest);

}  // namespace
