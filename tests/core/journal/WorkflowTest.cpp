/*
 * Checks the step list of a Workflow and its three positions: viewed, current and reached. The
 * tests build one of three lists, set or move a position, and often compare all three at once
 * through the Positions string, so an unwanted change to one shows beside the others. Step ids are
 * not indices: ids skip numbers and depend on the list built, while Step(i) takes a place in that
 * list. Rebuilding carries positions over by id, so a step that the new list lacks needs a
 * fallback, and the expected values show which one.
 */
#include "core/journal/Workflow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Ids(const Workflow& flow)
{
    std::vector<int> ids;
    for (const WorkflowStep& step : flow.Steps())
        ids.push_back(step.id);
    return ids;
}

// "viewed/current/reached" as step ids.
std::string Positions(const Workflow& flow)
{
    return std::to_string(flow.GetViewedStep().id) + "/" + std::to_string(flow.GetCurrentStep().id) + "/" +
           std::to_string(flow.GetReachedStep().id);
}

TEST(Workflow, ANewWorkflowHasTheStandardStepsAtTheFirstOne)
{
    Workflow flow;
    EXPECT_EQ(Ids(flow), (std::vector<int>{101, 102, 103, 104, 105, 107, 108, 109, 110, 111}));
    EXPECT_EQ(Positions(flow), "101/101/101");
    const WorkflowStep& first = flow.Step(0);
    EXPECT_EQ(first.title, "Experiment Building");
    EXPECT_EQ(first.description, "Load gel images, set crop polygons");
    EXPECT_EQ(first.actionLabel, "Goto Spot Detection");
    EXPECT_FALSE(first.runsOperation);
    const WorkflowStep& last = flow.Step(9);
    EXPECT_EQ(last.title, "Analysis");
    EXPECT_EQ(last.actionLabel, "Save & Close");
    EXPECT_TRUE(last.runsOperation);
}

TEST(Workflow, TheThreeListsDifferWhereTheKindOfExperimentNeedsIt)
{
    Workflow flow;
    flow.BuildMfaSteps();
    EXPECT_EQ(Ids(flow), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    EXPECT_EQ(flow.Step(4).actionLabel, "Goto Quantification");
    const WorkflowStep& mfa = flow.Step(5);
    EXPECT_EQ(mfa.title, "MFA Quantification");
    EXPECT_EQ(mfa.description, "Set MFA quantification parameters");
    EXPECT_EQ(mfa.actionLabel, "Quantify");
    EXPECT_TRUE(mfa.runsOperation);

    // Each build replaces the list before it, so none of the eleven MFA steps may stay in front of
    // these seven.
    flow.BuildFromOthersSteps();
    EXPECT_EQ(Ids(flow), (std::vector<int>{101, 104, 105, 107, 108, 109, 111}));
    EXPECT_EQ(flow.Step(0).description, "Load groups from other experiments");
    EXPECT_EQ(flow.Step(0).actionLabel, "Goto Pair Matching");
    EXPECT_EQ(flow.Step(2).actionLabel, "Goto Multimatching");

    // The standard texts must come back after the other lists changed them: index 4, step 105,
    // leads to multimatching again and not to quantification.
    flow.BuildStandardSteps();
    EXPECT_EQ(flow.Step(4).actionLabel, "Goto Multimatching");
    EXPECT_EQ(flow.Step(0).description, "Load gel images, set crop polygons");
}

TEST(Workflow, GoingForwardFromTheReachedStepMovesOnlyTheViewedStep)
{
    Workflow flow;
    flow.SetStepById(104);
    flow.GoBack();
    flow.GoBack();
    EXPECT_EQ(Positions(flow), "102/102/104");
    ASSERT_TRUE(flow.GoForward());
    EXPECT_EQ(Positions(flow), "103/103/104");
    ASSERT_TRUE(flow.GoForward());
    EXPECT_EQ(Positions(flow), "104/104/104");
    // Viewed already stands on the reached step, so it alone moves on, one step past both others.
    // The GoBack after it only brings viewed back; current stays at 104.
    ASSERT_TRUE(flow.GoForward());
    EXPECT_EQ(Positions(flow), "105/104/104");
    ASSERT_TRUE(flow.GoBack());
    EXPECT_EQ(Positions(flow), "104/104/104");
}

TEST(Workflow, GoingPastEitherEndChangesNothing)
{
    Workflow flow;
    EXPECT_FALSE(flow.GoBack());
    EXPECT_EQ(Positions(flow), "101/101/101");
    // 111 is the last id, so there is no step to go forward to.
    flow.SetStepById(111);
    EXPECT_FALSE(flow.GoForward());
    EXPECT_EQ(Positions(flow), "111/111/111");
}

TEST(Workflow, RebuildingKeepsThePositionsByStepId)
{
    struct Row {
        const char* name;
        int mfaStep;         // step set in the MFA list first
        int expectedViewed;  // after rebuilding the standard list
    };
    const Row rows[] = {
        {"a step both lists have stays", 104, 104},
        {"step 106 is missing in the standard list, so the first step", 106, 101},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Workflow flow;
        flow.BuildMfaSteps();
        // SetStepById returns the step count for an id it does not find, so an index below the
        // count proves that the step was set before the rebuild.
        ASSERT_LT(flow.SetStepById(row.mfaStep), flow.StepCount());
        flow.BuildStandardSteps();
        EXPECT_EQ(flow.GetViewedStep().id, row.expectedViewed);
        EXPECT_EQ(flow.GetCurrentStep().id, row.expectedViewed);
        EXPECT_EQ(flow.GetReachedStep().id, row.expectedViewed);
    }
}

TEST(Workflow, RebuildingKeepsCurrentAtOrBeforeReachedAndViewedOnCurrent)
{
    Workflow flow;
    flow.SetStepById(107);
    flow.GoBack();   // viewed 105, current 105
    flow.BuildMfaSteps();
    EXPECT_EQ(Positions(flow), "105/105/107");
    // The same single move that would lead from 105 to 107 in the standard list lands on 106 here,
    // because the MFA list has that step between them.
    flow.GoForward();  // viewed 106, current 106 (before reached 107)
    flow.BuildStandardSteps();
    // 106 is gone: viewed and current fall to index 0, reached keeps 107.
    EXPECT_EQ(Positions(flow), "101/101/107");
}

TEST(Workflow, SetReachedIndexClampsAndTakesTheStepAfterTheViewedOneForMinusOne)
{
    Workflow flow;
    flow.SetStepById(111);
    // With step 111 viewed at index 9, the step after it would be index 10, which is clamped to 9.
    flow.SetReachedIndex(-1, false);
    EXPECT_EQ(flow.ReachedIndex(), flow.StepCount() - 1);

    flow.SetStepById(103);
    // Viewed is 103 at index 2, so -1 gives index 3, step 104. Passing false leaves current where
    // it was.
    flow.SetReachedIndex(-1, false);
    EXPECT_EQ(Positions(flow), "103/103/104");
    // 99 is clamped to the last index, and true takes current along to it; viewed stays at 103
    // either way.
    flow.SetReachedIndex(99, true);
    EXPECT_EQ(Positions(flow), "103/111/111");
}

TEST(Workflow, SetReachedIndexNeverLeavesTheCurrentStepBeyondIt)
{
    Workflow flow;
    flow.SetStepById(105);
    // Index 1 is step 102, which lies before the current step 105, so current has to be pulled
    // back with it.
    flow.SetReachedIndex(1, false);
    EXPECT_EQ(flow.GetReachedStep().id, 102);
    EXPECT_EQ(flow.GetCurrentStep().id, 102);
}

TEST(Workflow, SetStepByIdOfAnAbsentStepReturnsTheCountAndChangesNothing)
{
    Workflow flow;
    flow.SetStepById(103);
    EXPECT_EQ(flow.SetStepById(-1), flow.StepCount());
    // 106 is a real step id but belongs only to the MFA list, so here it is as absent as -1.
    EXPECT_EQ(flow.SetStepById(106), flow.StepCount());
    EXPECT_EQ(Positions(flow), "103/103/103");
    EXPECT_EQ(flow.SetStepById(102), 1);
}

TEST(Workflow, IsAtOrPastStepFollowsTheCurrentStep)
{
    Workflow flow;
    for (int i = 0; i < flow.StepCount(); ++i) {
        flow.SetStepById(flow.Step(i).id);
        SCOPED_TRACE(flow.Step(i).id);
        // An absent step gives false even when current is 107 or later, so the answer cannot come
        // from comparing ids alone.
        EXPECT_FALSE(flow.IsAtOrPastStep(106));
        EXPECT_EQ(flow.IsAtOrPastStep(104), flow.Step(i).id >= 104);
        EXPECT_TRUE(flow.IsAtOrPastStep(101));
    }
}

TEST(Workflow, AddStepToAnEmptyListSetsThePositionsToTheFirstStep)
{
    Workflow flow;
    // This call leaves the workflow without steps and with its current index at -1, the state from
    // which AddStep has to start.
    flow.SaveIndices();
    EXPECT_EQ(flow.StepCount(), 0);
    EXPECT_EQ(flow.CurrentIndex(), -1);
    EXPECT_FALSE(flow.GoForward());
    EXPECT_FALSE(flow.GoBack());
    EXPECT_FALSE(flow.IsAtOrPastStep(101));
    flow.AddStep(101, "A", "", "", false);
    flow.AddStep(102, "B", "", "", true);
    // The first AddStep moves the positions from -1 to 0; the second must leave them there.
    EXPECT_EQ(flow.ReachedIndex(), 0);
    EXPECT_EQ(flow.CurrentIndex(), 0);
    EXPECT_EQ(flow.ViewedIndex(), 0);
}

}  // namespace
