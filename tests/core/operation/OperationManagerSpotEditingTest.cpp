// The step a spot edit runs inside its operation, on every engine: it runs
// once under the edit's own operation id, after the rows are written, and
// not at all when the operation is refused.

#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class OperationManagerSpotEditingTest : public ExperimentFixture {
protected:
    using Step = OperationManager::SpotEditStep;
    // Runs one edit with the step; its result as the operation id (the last
    // operation for the edits that answer true or false), -1 when refused.
    using Edit = std::function<int(Gel& gel, DetailedSpot& spot, const Step& step)>;

    struct Row {
        const char* name;
        const char* type;
        Edit edit;
    };

    static std::vector<Row> Rows()
    {
        return {
            {"draw", "DRAW_SPOT",
             [](Gel&, DetailedSpot& spot, const Step& step) {
                 DetailedSpot* one[] = {&spot};
                 return OperationManager::DrawSpot(one, step);
             }},
            {"move", "MOVE_SPOT",
             [](Gel& gel, DetailedSpot& spot, const Step& step) {
                 return OperationManager::ChangeSpotOutline(gel, spot, false, true, step) ? 0 : -1;
             }},
            {"split", "SPLIT_SPOT",
             [](Gel&, DetailedSpot& spot, const Step& step) {
                 DetailedSpot* one[] = {&spot};
                 return OperationManager::SplitSpot(one, {}, step);
             }},
            {"merge", "MERGE_SPOTS",
             [](Gel& gel, DetailedSpot& spot, const Step& step) {
                 Spot* one[] = {&spot};
                 return OperationManager::MergeSpots(*gel.GetExperiment(), one, {}, step);
             }},
        };
    }

    // A writable gel with one stored spot; the working copy of that spot.
    Gel& GelWithSpot(const std::string& name, std::unique_ptr<DetailedSpot>& spot)
    {
        Experiment& experiment = Create(name);
        experiment.SetAllOperationsAllowed(true);
        GroupWithGels(experiment, 1);
        Gel& gel = *CollectExperimentGels(experiment).front();
        spot = std::make_unique<DetailedSpot>(&gel, 10.0f, 10.0f, 3.0f, 0, 1.0f);
        spot->id = 1;
        return gel;
    }

    int LastOperation() { return Count("SELECT MAX(id) FROM tqt_operations"); }
    // The spot rows written under the operation.
    int SpotRowsOf(int operation)
    {
        return Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_from = ?", {SqlParam::Int(operation)});
    }
};

TEST_P(OperationManagerSpotEditingTest, TheStepRunsOnceUnderTheEditsOperationAfterItsRows)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<DetailedSpot> spot;
        Gel& gel = GelWithSpot(std::string("step ") + row.name, spot);
        std::vector<int> seen;
        int rowsSeen = -1;

        const int result = row.edit(gel, *spot, [&](int operation) {
            seen.push_back(operation);
            rowsSeen = SpotRowsOf(operation);
        });

        ASSERT_GE(result, 0);
        const int operation = LastOperation();
        EXPECT_EQ(OperationsOfType(row.type).back(), std::to_string(operation));
        EXPECT_EQ(seen, std::vector<int>{operation});
        EXPECT_EQ(rowsSeen, 1);
    }
}

TEST_P(OperationManagerSpotEditingTest, ARefusedEditRunsNoStep)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<DetailedSpot> spot;
        Gel& gel = GelWithSpot(std::string("refused ") + row.name, spot);
        gel.GetExperiment()->SetReadOnly(true);
        const int before = LastOperation();
        bool ran = false;

        EXPECT_EQ(row.edit(gel, *spot, [&](int) { ran = true; }), -1);

        EXPECT_FALSE(ran);
        EXPECT_EQ(LastOperation(), before);
    }
}

TQ_INSTANTIATE_ENGINES(OperationManagerSpotEditingTest);

}  // namespace
