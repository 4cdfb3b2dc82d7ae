// The experiment window's stored state "LAST_GUI_STATE": a round trip
// through the database, what restoring skips, and that nothing is written
// when the operation cannot begin.
#include "workspace/GuiState.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/operation/OperationManager.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <string>
#include <vector>

namespace {

// Records what restoring asks for, in order.
class RecordingTarget : public GuiStateTarget {
public:
    // std::to_string writes a double with six decimals, so a zoom of 1.5 is recorded as
    // "1.500000". The expected texts below depend on that.
    void SetBookmark(int index, int x, int y, double zoom) override
    {
        calls.push_back("bookmark " + std::to_string(index) + " " + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(zoom));
    }
    void SetGelsInAnalysis(const std::vector<Gel*>& gels, bool value) override
    {
        calls.push_back(std::string("analysis ") + (value ? "on" : "off") + Names(gels));
    }
    void ReloadStatistics() override { calls.push_back("reload"); }
    void TakeToZoomView(const std::vector<Gel*>& gels, bool onlyNew) override
    {
        calls.push_back(std::string("zoom ") + (onlyNew ? "new" : "all") + Names(gels));
    }
    // The table state is kept apart from the calls, so a test sees its values but not when it was
    // applied relative to the other calls.
    void ApplyTableState(const GuiTableState& state) override { table = state; }

    std::vector<std::string> calls;
    GuiTableState table;

private:
    // Puts a space before each id, so the result can follow a word directly: gels 12 and 15 after
    // "on" give "on 12 15", and an empty list leaves "on" alone. The order of the gels is kept.
    static std::string Names(const std::vector<Gel*>& gels)
    {
        std::string text;
        for (Gel* gel : gels)
            text += " " + std::to_string(gel->DatabaseId());
        return text;
    }
};

class GuiStateTest : public ExperimentFixture {
protected:
    // Counts the experiment's rows that are still valid, that is, without a valid_to. Only some of
    // the state's types are listed, BOOKMARK_Y for instance is not, so the number tells "nothing
    // stored" from "something stored" and not how large the state is.
    int StateRows(const Experiment& experiment)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND valid_to IS NULL AND "
                     "object_type = 'EXPERIMENT' AND info_type <> 'WORKFLOW_STEP' AND info_type IN "
                     "('LAST_GUI_STATE','ZVIEW_BOOKMARK','BOOKMARK_X','TABLE_CONTENT','GRP_ID','GEL_ID')",
                     {SqlParam::Int(experiment.DatabaseId())});
    }
};

TEST_P(GuiStateTest, TheStateRoundTripsAndAnOlderStateEnds)
{
    Experiment& experiment = Create("state");
    GelGroup& first = GroupWithGels(experiment, 2);
    GelGroup& second = GroupWithGels(experiment, 1);
    Gel* a = first.Item(0);
    Gel* b = first.Item(1);
    Gel* c = second.Item(0);

    GuiStateContent old;
    // The older state names one gel that the newer state names too. If saving did not end the
    // older one, this entry could turn up again when restoring.
    old.zoomGels = {a};
    ASSERT_TRUE(SaveGuiState(experiment, old));

    GuiStateContent content;
    content.bookmarks[0] = {120, 340, 1.5};
    // Slots 1 and 2 stay unset between two used ones, and x is negative, so a stored -7 must not
    // be mistaken for an unset slot.
    content.bookmarks[3] = {-7, 9, 0.25};
    content.tableGels = {a, c};
    // The order differs from the order of creation and changes group after the first gel: c is in
    // the second group, a and b in the first. A state stored group by group would come back as a,
    // b, c.
    content.zoomGels = {c, a, b};
    content.table.localScale = true;
    content.table.sortColumnId = 17;
    content.table.sortDescending = true;
    content.table.sortGel = 1;
    content.table.sortGroup = 2;
    // The indexes are given in descending order, so sorting them on the way would be noticed.
    content.table.referenceGroups = {1, 0};
    content.table.hiddenColumns = {4, 9};
    ASSERT_TRUE(SaveGuiState(experiment, content));
    EXPECT_EQ(OperationsOfType("UPDATE_GUI_STATE").size(), 2u);

    RecordingTarget target;
    ASSERT_TRUE(RestoreGuiState(experiment, target));
    const auto id = [](Gel* gel) { return std::to_string(gel->DatabaseId()); };
    // All ten slots are set, and the unset ones arrive as -1, -1, -1, which also overwrites what a
    // target held there before. The statistics are reloaded once, after the gels have joined the
    // analysis and before the zoom view is filled.
    const std::vector<std::string> expected = {
        "bookmark 0 120 340 1.500000",
        "bookmark 1 -1 -1 -1.000000",
        "bookmark 2 -1 -1 -1.000000",
        "bookmark 3 -7 9 0.250000",
        "bookmark 4 -1 -1 -1.000000",
        "bookmark 5 -1 -1 -1.000000",
        "bookmark 6 -1 -1 -1.000000",
        "bookmark 7 -1 -1 -1.000000",
        "bookmark 8 -1 -1 -1.000000",
        "bookmark 9 -1 -1 -1.000000",
        "analysis on " + id(a) + " " + id(c),
        "reload",
        "zoom all " + id(c) + " " + id(a) + " " + id(b),
    };
    EXPECT_EQ(target.calls, expected) << "the older state's single zoom gel is gone";
    EXPECT_TRUE(target.table.localScale);
    EXPECT_FALSE(target.table.averageView);
    EXPECT_EQ(target.table.sortColumnId, 17);
    EXPECT_TRUE(target.table.sortDescending);
    EXPECT_EQ(target.table.sortGel, 1);
    EXPECT_EQ(target.table.sortGroup, 2);
    EXPECT_EQ(target.table.referenceGroups, (std::vector<int>{1, 0}));
    EXPECT_EQ(target.table.hiddenColumns, (std::vector<int>{4, 9}));
}

TEST_P(GuiStateTest, RestoringSkipsGelsThatAreGoneAndGarbageValues)
{
    Experiment& experiment = Create("garbage");
    GelGroup& group = GroupWithGels(experiment, 2);
    Gel* kept = group.Item(0);
    Gel* doomed = group.Item(1);
    const int doomedId = doomed->DatabaseId();

    // A stored tree with a deleted gel, a gel id without group, incomplete
    // and out-of-range bookmarks, and a text where a number belongs.
    ExperimentObjectInfo record(experiment);
    // The rows are written one by one instead of through SaveGuiState, because this test needs
    // combinations that a GuiStateContent does not express.
    const int operation = Begin("UPDATE_GUI_STATE", experiment.DatabaseId());
    const std::string empty;
    const std::string word = "seven";
    // WriteValue returns the id of the new row, which its children then pass as their parent. The
    // root itself has parent 0.
    const int root = record.WriteValue(operation, 0, "LAST_GUI_STATE", 0, false, &empty);
    // This bookmark has all three values, so only its index can rule it out: 12 lies beyond the
    // last slot, 9.
    int entry = record.WriteValue(operation, root, "ZVIEW_BOOKMARK", 12, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_X", 1, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_Y", 2, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_ZOOM", 1, false, nullptr);
    // Index 4 is a valid slot, but Y and zoom are missing, so no call for it is expected.
    entry = record.WriteValue(operation, root, "ZVIEW_BOOKMARK", 4, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_X", 5, false, nullptr);
    // The values are complete, but 2.5 names no slot. It must not be rounded to slot 2 or 3.
    entry = record.WriteValue(operation, root, "ZVIEW_BOOKMARK", 2.5, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_X", 5, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_Y", 6, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_ZOOM", 2, false, nullptr);
    // The one bookmark that is restored: x 10.9 is cut to 10, and y 1e30, too large for an int,
    // becomes 0. The recorded call is therefore "bookmark 6 10 0 0.500000".
    entry = record.WriteValue(operation, root, "ZVIEW_BOOKMARK", 6, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_X", 10.9, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_Y", 1e30, false, nullptr);
    record.WriteValue(operation, entry, "BOOKMARK_ZOOM", 0.5, false, nullptr);
    // Group and gel ids are siblings below one parent, so the order of writing tells which belong
    // together. The kept gel is named three times: once right after another gel id, once after its
    // group's id and once after a text in place of a group id. The result holds it once.
    const int multi = record.WriteValue(operation, root, "MULTIVIEW_CONTENT", 0, false, &empty);
    record.WriteValue(operation, multi, "GRP_ID", group.Id(), true, nullptr);
    record.WriteValue(operation, multi, "GEL_ID", doomedId, true, nullptr);
    record.WriteValue(operation, multi, "GEL_ID", kept->DatabaseId(), true, nullptr);
    record.WriteValue(operation, multi, "GRP_ID", group.Id(), true, nullptr);
    record.WriteValue(operation, multi, "GEL_ID", kept->DatabaseId(), true, nullptr);
    record.WriteValue(operation, multi, "GRP_ID", 0, false, &word);
    record.WriteValue(operation, multi, "GEL_ID", kept->DatabaseId(), true, nullptr);
    EXPECT_TRUE(Db().Commit());
    // The rows are committed before the gel is deleted, so the stored state still names a gel that
    // the experiment no longer has.
    ASSERT_TRUE(OperationManager::DeleteGels(experiment, {doomed}));

    RecordingTarget target;
    ASSERT_TRUE(RestoreGuiState(experiment, target));
    // No "analysis" or "reload" is expected, because no table gels were stored. Slots without a
    // stored bookmark get no call either, unlike after a full save.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"bookmark 6 10 0 0.500000",
                                                      "zoom all " + std::to_string(kept->DatabaseId())}));
}

TEST_P(GuiStateTest, NothingIsStoredWhenTheOperationCannotBegin)
{
    Experiment& experiment = Create("history");
    GelGroup& group = GroupWithGels(experiment, 1);
    GuiStateContent content;
    content.zoomGels = {group.Item(0)};
    content.tableGels = {group.Item(0)};

    RecordingTarget none;
    EXPECT_FALSE(RestoreGuiState(experiment, none)) << "nothing stored yet";

    struct Row {
        const char* name;
        bool readOnly;
        int historyOperation;
    };
    // Each row sets up one obstacle alone, so a check that is missing for one cannot be hidden by
    // the other.
    for (const Row row : {Row{"read-only experiment", true, 0}, Row{"history viewed", false, 1}}) {
        SCOPED_TRACE(row.name);
        experiment.SetReadOnly(row.readOnly);
        Db().SetHistoryOperation(row.historyOperation);
        EXPECT_FALSE(SaveGuiState(experiment, content));
        // Both settings are taken back before counting, so the queries look at the present state
        // and the next row starts without this row's obstacle.
        Db().SetHistoryOperation(0);
        experiment.SetReadOnly(false);
        EXPECT_EQ(StateRows(experiment), 0);
        EXPECT_TRUE(OperationsOfType("UPDATE_GUI_STATE").empty());
    }
    // Both refusals are silent: SaveGuiState returns false and the user sees no message.
    EXPECT_TRUE(ui_.errors.empty());
}

// A database that refuses the values (a full disk at the program's end)
// stops the saving at its first refusal: one message, not one per value,
// and nothing of the state or its operation is stored.
TEST_P(GuiStateTest, ARefusedValueStopsTheSavingWithOneMessageAndStoresNothing)
{
    // Comes before the experiment is created, so the experiment and its groups belong to the
    // reopened database, whose statements can be made to fail.
    fakeodbc::Script& faults = ReopenWithFaults();
    Experiment& experiment = Create("full disk");
    GelGroup& group = GroupWithGels(experiment, 2);
    GuiStateContent content;
    content.bookmarks[0] = {1, 2, 1.0};
    content.bookmarks[1] = {3, 4, 2.0};
    content.zoomGels = {group.Item(0), group.Item(1)};
    content.tableGels = {group.Item(0), group.Item(1)};
    content.table.hiddenColumns = {4, 9, 12};
    // Drops messages from the preparation, so the count below covers the saving alone.
    ui_.errors.clear();
    // Each insert into this table fails, not just the first. With several bookmarks, gels and
    // columns to store, a saving that went on after a refusal would report more than one error.
    faults.FailEvery("INSERT INTO tqt_object_info", {"HY000", 13, "database or disk is full"});
    EXPECT_FALSE(SaveGuiState(experiment, content));
    EXPECT_EQ(ui_.errors.size(), 1u);
    faults.faults.clear();
    // Ends what may still be open, so the counts that follow show stored rows and not pending
    // ones.
    EXPECT_TRUE(Db().Rollback());
    EXPECT_EQ(StateRows(experiment), 0);
    EXPECT_TRUE(OperationsOfType("UPDATE_GUI_STATE").empty());
    // With room again the state is stored whole.
    EXPECT_TRUE(SaveGuiState(experiment, content));
    EXPECT_GT(StateRows(experiment), 0);
    EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST(GuiTableState, FittingDropsWhatLiesOutsideTheTable)
{
    GuiTableState state;
    state.referenceGroups = {1, 5, 0, 2};
    state.sortGel = 4;
    state.sortGroup = 3;
    // Sort gel 4 and sort group 3 are not below the limits 4 and 3, so both fall back to 0. With
    // the limits 5 and 4 further down they are the last valid indexes and stay.
    const GuiTableState fitted = FitTableState(state, 3, 4, 2);
    EXPECT_EQ(fitted.referenceGroups, (std::vector<int>{1, 0}));
    EXPECT_EQ(fitted.sortGel, 0);
    EXPECT_EQ(fitted.sortGroup, 0);
    const GuiTableState inside = FitTableState(state, 4, 5, 9);
    // Index 5 is dropped even though the last limit is 9, because there are only 4 groups. The
    // remaining indexes keep their given order and are not sorted.
    EXPECT_EQ(inside.referenceGroups, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(inside.sortGel, 4);
    EXPECT_EQ(inside.sortGroup, 3);
}

TQ_INSTANTIATE_ENGINES(GuiStateTest);

}  // namespace
