/*
 * Checks how RunWorkflowSteps advances a work-flow from its current step to the viewed one, using
 * scripted operations in place of the real ones. Most cases first set the reached step, then move
 * the viewed step, and then run the loop. ScriptedSteps decides whether a pass succeeds or is
 * cancelled and records the calls, which are compared with the indices left in the Workflow. The
 * last case tests MoveViewedStep by itself.
 */
#include "app/StepRunner.h"

#include "core/journal/Workflow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Scripted step operations: results by pass, Cancel after a given pass.
class ScriptedSteps : public StepOperations {
public:
    bool RunStep(int stepId) override
    {
        ran.push_back(stepId);
        // Counts passes from 0, so the first gets operation id 100 and the second 101. Passes
        // beyond the scripted results succeed.
        const std::size_t pass = ran.size() - 1;
        operationId = 100 + static_cast<int>(pass);
        return pass < results.size() ? results[pass] : true;
    }
    bool StepRunsOperation(int stepId) const override { return stepId == 102 || stepId == 104; }
    int CurrentOperationId() override { return operationId; }
    void ClearCurrentOperationId() override { operationId = 0; }
    void SaveStepCompleted(int id) override { completed.push_back(id); }
    void RefreshAfterCommand() override { ++refreshes; }
    // The default of -1 never equals a number of passes, so nothing is cancelled unless a test
    // asks for it.
    bool YieldAndCheckCancel() override { return static_cast<int>(ran.size()) == cancelAfterPass; }
    void SetBarBusy(bool busy) override { busyFlags.push_back(busy); }
    void RepaintBar() override {}

    std::vector<bool> results;
    int cancelAfterPass = -1;
    std::vector<int> ran;
    std::vector<int> completed;
    std::vector<bool> busyFlags;
    int refreshes = 0;
    int operationId = 0;
};

// A standard work-flow at step index 2 with the step bar pointing at 4.
Workflow AtTwoChoosingFour()
{
    Workflow workflow;
    workflow.BuildStandardSteps();
    workflow.SetReachedIndex(2, true);
    // Only the viewed step goes to 4; the current one stays at the reached index 2.
    MoveViewedStep(workflow, 4);
    return workflow;
}

TEST(StepRunner, ChoosingFourFromTwoRunsTwoPassesAndReachesFour)
{
    Workflow workflow = AtTwoChoosingFour();
    ASSERT_EQ(workflow.CurrentIndex(), 2);
    ScriptedSteps steps;
    const StepRunResult result = RunWorkflowSteps(workflow, steps);
    EXPECT_EQ(result.passes, 2);
    EXPECT_TRUE(result.succeeded);
    // Going from 2 to 4 runs the steps at 2 and 3; the step at 4 is reached but not run.
    EXPECT_EQ(steps.ran, (std::vector<int>{workflow.Step(2).id, workflow.Step(3).id}));
    EXPECT_EQ(workflow.ReachedIndex(), 4);
    EXPECT_EQ(workflow.CurrentIndex(), 4);
    EXPECT_EQ(steps.completed, (std::vector<int>{100, 101}));
    // The bar is released after each pass and not just at the end.
    EXPECT_EQ(steps.busyFlags, (std::vector<bool>{true, false, true, false}));
}

TEST(StepRunner, AFailingFirstPassStopsThere)
{
    Workflow workflow = AtTwoChoosingFour();
    ScriptedSteps steps;
    steps.results = {false};
    const StepRunResult result = RunWorkflowSteps(workflow, steps);
    EXPECT_EQ(result.passes, 1);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(workflow.ReachedIndex(), 2);
    EXPECT_EQ(workflow.CurrentIndex(), 2);
    EXPECT_TRUE(steps.completed.empty());
}

TEST(StepRunner, CancelBetweenPassesStopsAfterTheFirst)
{
    Workflow workflow = AtTwoChoosingFour();
    ScriptedSteps steps;
    steps.cancelAfterPass = 1;
    const StepRunResult result = RunWorkflowSteps(workflow, steps);
    EXPECT_EQ(result.passes, 1);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(workflow.ReachedIndex(), 3) << "the step that ran is kept";
    EXPECT_EQ(workflow.CurrentIndex(), 3);
}

TEST(StepRunner, AStepWithoutOperationIdSavesNoCompletion)
{
    Workflow workflow;
    workflow.BuildStandardSteps();
    MoveViewedStep(workflow, 1);
    struct NoIds : ScriptedSteps {
        // RunStep still sets operationId, but this override hides it, so the runner sees 0.
        int CurrentOperationId() override { return 0; }
    } noIds;
    RunWorkflowSteps(workflow, noIds);
    EXPECT_EQ(noIds.ran.size(), 1u);
    EXPECT_TRUE(noIds.completed.empty());
    EXPECT_EQ(workflow.CurrentIndex(), 1);
}

TEST(StepRunner, MovingTheViewedStepTakesTheCurrentOneOnlyUpToTheReachedOne)
{
    Workflow workflow;
    workflow.BuildStandardSteps();
    workflow.SetReachedIndex(3, true);
    MoveViewedStep(workflow, 3);
    MoveViewedStep(workflow, 0);
    EXPECT_EQ(workflow.CurrentIndex(), 0);
    // An index past the end stops at the last step, while the current step stops at the reached
    // index 3.
    MoveViewedStep(workflow, 99);
    EXPECT_EQ(workflow.ViewedIndex(), workflow.StepCount() - 1);
    EXPECT_EQ(workflow.CurrentIndex(), 3);
}

}  // namespace
