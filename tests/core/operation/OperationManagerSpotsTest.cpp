// The spot operations of the operation manager on every engine, with a
// recording detector in the core's spot-detection slot.

#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotDetectionService.h"


#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// Gives the gel `count` spots in memory, `active` of them active.
template <class G>
void GiveSpots(G& gel, int count, int active)
{
    // The test is made at compile time on the template parameter, so the branch that is not taken
    // is never instantiated. That is why this is a template: it compiles for a gel class with
    // SetSpotCounts and for one without it.
    if constexpr (requires { gel.SetSpotCounts(0, 0); }) {
        gel.SetSpotCounts(count, active);
    } else {
        // The ids count from 1 and the active spots come first: with 7 and 6, the spots get ids 1
        // to 7 and only the last one is inactive.
        for (int i = 0; i < count; ++i) {
            Spot spot;
            spot.id = i + 1;
            spot.active = i < active;
            gel.Spots().AppendSpot(spot, true);
        }
    }
}

// Puts a recording detector into the detection slot before each test and puts the earlier services
// back afterwards. The tests then read from `calls` which gels were detected and under which
// operation, and from `events` in which order the hooks ran.
class OperationManagerSpotsTest : public ExperimentFixture {
protected:
    struct Call {
        int operation;
        Gel* gel;
    };

    void SetUp() override
    {
        ExperimentFixture::SetUp();
        spotdetection::Services services;
        // The three hooks capture this fixture, so they must not stay registered after the test
        // has ended.
        services.detectSpotsOnGels = [this](int operation, Gel& gel) {
            calls.push_back({operation, &gel});
            GiveSpots(gel, 7, 6);
            // Stored as a detection stores its notes: the operation stored
            // something for this gel.
            gel.Info().SetTechNotes("recorded detection", operation);
            events.push_back({'d', &gel});
            // The call was already recorded above, so a value of 1 cancels during the first gel.
            // The gel still gets its spots and the hook still answers true, so the manager can
            // learn of the cancel only from the progress scope. A test that sets `cancelAtCall`
            // therefore needs a scope of its own.
            if (cancelAtCall == static_cast<int>(calls.size()))
                ProgressScope::Current()->Cancel();
            return true;
        };
        services.announceNextGel = [this](Gel* next) { events.push_back({'a', next}); };
        services.endDetectionRun = [this] { events.push_back({'e', nullptr}); };
        previous_ = spotdetection::SetServices(std::move(services));
    }
    void TearDown() override
    {
        // Done before the base class tears down, so that no hook pointing to this fixture is left
        // in the slot.
        spotdetection::SetServices(std::move(previous_));
        ExperimentFixture::TearDown();
    }

    // Every operation runs whatever the work-flow step.
    static Experiment& Allowed(Experiment& experiment)
    {
        experiment.SetAllOperationsAllowed(true);
        return experiment;
    }

    std::vector<Gel*> ThreeGels(Experiment& experiment)
    {
        GroupWithGels(experiment, 3);
        return CollectExperimentGels(experiment);
    }

    std::vector<Call> calls;
    // 'a' the gel announced as the next, 'd' a gel detected, 'e' the run's
    // end, in call order.
    std::vector<std::pair<char, Gel*>> events;
    // Counted from 1; the 0 given here never matches, because the size compared with it is at
    // least 1.
    int cancelAtCall = 0;

private:
    spotdetection::Services previous_;
};

TEST_P(OperationManagerSpotsTest, DetectSpotsRunsEveryGelWithoutSpotsUnderOneOperation)
{
    Experiment& experiment = Allowed(Create("detect"));
    std::vector<Gel*> gels = ThreeGels(experiment);
    ASSERT_EQ(gels.size(), 3u);
    // The gel in the middle already has spots, so it is passed over and the run consists of gels 0
    // and 2.
    GiveSpots(*gels[1], 4, 4);
    RecordingProgressScope scope;

    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].gel, gels[0]);
    EXPECT_EQ(calls[1].gel, gels[2]);
    EXPECT_EQ(calls[0].operation, calls[1].operation);
    const std::vector<std::string> operations = OperationsOfType("DETECT_SPOTS");
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0], std::to_string(calls[0].operation));
    // The number in the progress text counts the gels that are run, not their place in the list:
    // the third gel is shown as [2], and [3] never appears.
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "Detect spots [1]"), scope.texts.end());
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "Detect spots [2]"), scope.texts.end());
    EXPECT_EQ(std::find(scope.texts.begin(), scope.texts.end(), "Detect spots [3]"), scope.texts.end());
}

TEST_P(OperationManagerSpotsTest, CancelAfterTheFirstGelLeavesTheOthersUntouched)
{
    Experiment& experiment = Allowed(Create("cancel"));
    std::vector<Gel*> gels = ThreeGels(experiment);
    RecordingProgressScope scope;
    cancelAtCall = 1;

    EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(gels[0]->HasSpots());
    EXPECT_FALSE(gels[1]->HasSpots());
    EXPECT_FALSE(gels[2]->HasSpots());
    EXPECT_EQ(OperationsOfType("DETECT_SPOTS").size(), 1u);  // the operation was closed, not dropped
}

TEST_P(OperationManagerSpotsTest, EachGelIsAnnouncedBeforeTheOneBeforeItRunsAndTheRunEndsOnce)
{
    using Events = std::vector<std::pair<char, Gel*>>;
    Experiment& experiment = Allowed(Create("announced"));
    std::vector<Gel*> gels = ThreeGels(experiment);
    // With gel 1 passed over, gel 2 is announced before gel 0 is detected, and a null gel is
    // announced before the last detection because nothing follows it.
    GiveSpots(*gels[1], 4, 4);
    {
        // The block ends this scope before the cancelled run below sets up its own.
        RecordingProgressScope scope;
        EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    }
    EXPECT_EQ(events, (Events{{'a', gels[2]}, {'d', gels[0]}, {'a', nullptr}, {'d', gels[2]}, {'e', nullptr}}));

    // Cancelled after the first gel: the gel announced is never taken, and
    // the run still ends.
    Experiment& other = Allowed(Create("announced, cancelled"));
    std::vector<Gel*> fresh = ThreeGels(other);
    events.clear();
    // The cancel compares the number of recorded calls with `cancelAtCall`. With the two calls of
    // the first run still in the list, the next call would be the third and 1 would never match.
    calls.clear();
    cancelAtCall = 1;
    RecordingProgressScope scope;
    EXPECT_FALSE(OperationManager::DetectSpots(other, fresh));
    EXPECT_EQ(events, (Events{{'a', fresh[1]}, {'d', fresh[0]}, {'e', nullptr}}));
}

TEST_P(OperationManagerSpotsTest, DetectSpotsBeginsNoOperationWhenNoGelIsLeft)
{
    Experiment& experiment = Allowed(Create("nothing left"));
    std::vector<Gel*> gels = ThreeGels(experiment);
    // Each gel is left out for a different reason: one has an active spot, one has two spots of
    // which none is active, and one is an average gel. Inactive spots thus count as spots here.
    GiveSpots(*gels[0], 1, 1);
    GiveSpots(*gels[1], 2, 0);
    gels[2]->SetAverageGel(true);

    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(OperationsOfType("DETECT_SPOTS").empty());
    EXPECT_TRUE(OperationManager::DetectSpots(experiment, {}));
}

TEST_P(OperationManagerSpotsTest, DeletingTheSpotsOfOneTripletGelClearsTheWholeTriplet)
{
    Experiment& experiment = Allowed(Create("delete"));
    GroupWithGels(experiment, 4);
    std::vector<Gel*> gels = CollectExperimentGels(experiment);
    ASSERT_EQ(gels.size(), 4u);
    // Only the first three gels are linked. The fourth is the control that must keep its spots
    // when the triplet is cleared.
    ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, {gels[0], gels[1], gels[2]}));
    for (Gel* gel : gels)
        GiveSpots(*gel, 3, 3);

    EXPECT_TRUE(OperationManager::DeleteSpots(experiment, {gels[2]}));

    EXPECT_FALSE(gels[0]->HasSpots());
    EXPECT_FALSE(gels[1]->HasSpots());
    EXPECT_FALSE(gels[2]->HasSpots());
    EXPECT_TRUE(gels[3]->HasSpots());
    // The spots were in memory only: their deletion stored nothing, and an
    // operation that stored nothing leaves no entry in the history.
    EXPECT_TRUE(OperationsOfType("DELETE_SPOTS").empty());

    EXPECT_TRUE(OperationManager::DeleteSpots(experiment, {gels[3]}));
    EXPECT_FALSE(gels[3]->HasSpots());
}

TEST_P(OperationManagerSpotsTest, ARefusedOperationDetectsNothing)
{
    Experiment& experiment = Create("first step");  // a new experiment's step allows no detection
    std::vector<Gel*> gels = ThreeGels(experiment);
    EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(OperationsOfType("DETECT_SPOTS").empty());
    EXPECT_FALSE(core_.askCalls.empty());  // the user was told why
}

TEST_P(OperationManagerSpotsTest, WithoutARegisteredDetectorNothingIsDetected)
{
    Experiment& experiment = Allowed(Create("no detector"));
    std::vector<Gel*> gels = ThreeGels(experiment);
    // The recorder is taken out and kept, then put back at the end, so that TearDown finds the
    // slot as SetUp left it.
    const spotdetection::Services mine = spotdetection::SetServices({});
    // Without a detector the run still answers true, so the result does not prove that spots were
    // found; the gel has to be asked.
    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    EXPECT_FALSE(gels[0]->HasSpots());
    EXPECT_FALSE(spotdetection::RenormalizeSpots(1, *gels[0]));
    spotdetection::SetServices(mine);
}

TQ_INSTANTIATE_ENGINES(OperationManagerSpotsTest);

}  // namespace
