// The frame every journaled operation shares, on every engine: each wrapper
// refuses itself outside its work-flow steps and in read-only mode with the
// user's texts and writes nothing then; an operation that fails halfway is
// closed and leaves a loadable experiment whose new rows carry its id.

#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "core/journal/OperationScope.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The titles of the standard steps, as refusals list them.
const char* const kBuilding = "\n- Experiment Building";

// Table-driven: Rows lists the wrappers, MakeWorld builds what they work on, and
// ExpectEveryRowRefused runs each row and compares the message and the row counts. The tests
// further down use RunOperation, RunOperationForId and DrawSpot directly to follow an operation
// that fails midway.
class OperationManagerFrameTest : public ExperimentFixture {
protected:
    // What the table's calls work on: an experiment of one group with three
    // gels, each with two selected inactive spots, one working spot, and an
    // unstored match between the first two gels.
    struct World {
        Experiment* experiment = nullptr;
        GelGroup* group = nullptr;
        std::vector<Gel*> gels;
        // The only member the world owns, which makes a World movable but not copyable. The others
        // are borrowed pointers.
        std::unique_ptr<DetailedSpot> spot;
        PairMatch* match = nullptr;
    };

    // Leaves the work-flow steps and the read-only mode alone, as each test chooses its own reason
    // for the refusal.
    World MakeWorld()
    {
        World world;
        world.experiment = &Create("frame");
        world.group = &GroupWithGels(*world.experiment, 3);
        world.gels = CollectExperimentGels(*world.experiment);
        for (Gel* gel : world.gels) {
            for (int i = 0; i < 2; ++i) {
                Spot spot;
                spot.id = i + 1;
                // Inactive and selected, so that ActivateSpots would have something to change if
                // it were let through. The first test checks afterwards that no spot became
                // active.
                spot.flags = Spot::kManualInactive;
                spot.UpdateActive();
                spot.selected = true;
                gel->Spots().AppendSpot(spot, true);
            }
        }
        world.spot = std::make_unique<DetailedSpot>(world.gels[0]);
        // Follows on from ids 1 and 2, which the gel's two spots already have.
        world.spot->id = 3;
        world.match = world.experiment->GetMatchMatrix().GetOrCreateMatch(0, world.gels[0], world.gels[1]);
        return world;
    }

    struct Row {
        // Shown in the trace of a failure. A wrapper that can run as several operations gets a row
        // for each: ChangeSpotOutline has three, its two flags choosing stretch (true, false),
        // shrink (false, false) or move (true, true).
        const char* name;
        int code;
        // The steps that allow it, as the refusal lists them.
        std::string steps;
        // Runs the wrapper; true when it claims success.
        std::function<bool(World&)> run;
    };

    static std::vector<Row> Rows()
    {
        using C = OperationCode;
        const std::string detection = "\n- Spot Detection";
        const std::string editing = "\n- Spot Editing";
        // The crop polygon is the one row allowed in three steps, and the refusal lists them in
        // this order.
        const std::string crop = kBuilding + detection + editing;
        // Captured by copy in the rows below. The rows are returned and outlive this function, so
        // a reference would dangle.
        const auto gels = [](World& w) { return w.gels; };
        return {
            {"CreateGroup", C::CREATE_GROUP, kBuilding,
             [](World& w) { return OperationManager::CreateGroup(*w.experiment, 0, 0, false); }},
            {"CreateMfaGroups", C::CREATE_MFA_GROUP, kBuilding,
             [](World& w) { return OperationManager::CreateMfaGroups(*w.experiment, 3); }},
            {"MoveGroup", C::MOVE_GROUP, kBuilding,
             [](World& w) { return OperationManager::MoveGroup(*w.group, nullptr); }},
            {"DeleteGroup", C::DELETE_GROUP, kBuilding,
             [](World& w) { return OperationManager::DeleteGroup(*w.group); }},
            {"AddGels", C::ADD_GEL, kBuilding,
             [=](World& w) { return OperationManager::AddGels(*w.experiment, gels(w), false); }},
            {"AddGels MFA", C::ADD_MFA_GELS, kBuilding,
             [=](World& w) { return OperationManager::AddGels(*w.experiment, gels(w), true); }},
            {"DeleteGels", C::REMOVE_GELS, kBuilding,
             [=](World& w) { return OperationManager::DeleteGels(*w.experiment, gels(w)); }},
            {"MoveGels", C::MOVE_GEL, kBuilding,
             [](World& w) { return OperationManager::MoveGels(*w.group, {w.gels[2]}, w.gels[0]); }},
            {"SetMfaTriplet", C::SET_MFA_TRIPLET, kBuilding,
             [=](World& w) { return OperationManager::SetMfaTriplet(*w.experiment, gels(w)); }},
            {"SetMfaIpsImages", C::SET_MFA_IPS_IMAGES, kBuilding,
             [=](World& w) { return OperationManager::SetMfaIpsImages(*w.experiment, gels(w)); }},
            {"ResetMfaInfo", C::RESET_MFA_INFO, kBuilding,
             [=](World& w) { return OperationManager::ResetMfaInfo(*w.experiment, gels(w)); }},
            {"InvertImages", C::INVERT_IMAGES, kBuilding,
             [=](World& w) { return OperationManager::InvertImages(*w.experiment, gels(w)); }},
            {"RotateImages", C::ROTATE_IMAGES, kBuilding,
             [=](World& w) { return OperationManager::RotateImages(*w.experiment, gels(w), true, true, 0); }},
            {"FlipImages", C::FLIP_IMAGES, kBuilding,
             [=](World& w) { return OperationManager::FlipImages(*w.experiment, gels(w), true); }},
            {"SetCropPolygon", C::DELETE_CROP_POLYGON, crop,
             [=](World& w) {
                 // A null polygon goes with the delete code, where the create and paste codes take
                 // a polygon.
                 return OperationManager::SetCropPolygon(*w.experiment, gels(w), nullptr, C::DELETE_CROP_POLYGON);
             }},
            {"DetectSpots", C::DETECT_SPOTS, detection,
             [](World& w) {
                 // Detection is given a gel without spots. The world is shared, so the third gel
                 // stays empty for the rows that follow.
                 w.gels[2]->Spots().Clear();
                 return OperationManager::DetectSpots(*w.experiment, {w.gels[2]});
             }},
            {"RenormalizeGels", C::APPLY_SD_PARAM_WIZ, detection,
             [=](World& w) { return OperationManager::RenormalizeGels(*w.experiment, gels(w)) != -1; }},
            {"DeleteSpots", C::DELETE_SPOTS, detection,
             [=](World& w) { return OperationManager::DeleteSpots(*w.experiment, gels(w)); }},
            {"SetIntensityClip", C::SET_INTN_CLIP, editing,
             [=](World& w) { return OperationManager::SetIntensityClip(*w.experiment, gels(w), 1, 2); }},
            {"ActivateSpots", C::ACTIVATE_SPOTS, editing,
             [=](World& w) { return OperationManager::ActivateSpots(*w.experiment, gels(w), true); }},
            {"DrawSpot", C::DRAW_SPOT, editing,
             [](World& w) {
                 DetailedSpot* spots[] = {w.spot.get()};
                 return OperationManager::DrawSpot(spots) != -1;
             }},
            {"ChangeSpotOutline stretch", C::STRETCH_SPOT, editing,
             [](World& w) { return OperationManager::ChangeSpotOutline(*w.gels[0], *w.spot, true, false); }},
            {"ChangeSpotOutline shrink", C::SHRINK_SPOT, editing,
             [](World& w) { return OperationManager::ChangeSpotOutline(*w.gels[0], *w.spot, false, false); }},
            {"ChangeSpotOutline move", C::MOVE_SPOT, editing,
             [](World& w) { return OperationManager::ChangeSpotOutline(*w.gels[0], *w.spot, true, true); }},
            {"SplitSpot", C::SPLIT_SPOT, editing,
             [](World& w) {
                 DetailedSpot* spots[] = {w.spot.get()};
                 return OperationManager::SplitSpot(spots, {}) != -1;
             }},
            {"MergeSpots", C::MERGE_SPOTS, editing,
             [](World& w) {
                 Spot* spots[] = {w.spot.get()};
                 return OperationManager::MergeSpots(*w.experiment, spots, {}) != -1;
             }},
            {"CreateAverageGels", C::CREATE_AVERAGE_GELS, "\n- Average Gels",
             [](World& w) {
                 // Changes the live settings of the shared world, so it stays switched on for the
                 // remaining rows as well.
                 w.experiment->Settings().Live().CreateAverageGelImages = true;
                 return OperationManager::CreateAverageGels(*w.experiment);
             }},
            {"ClearMatrix", C::CLEAR_MATRIX, "\n- Pair Matching",
             [](World& w) { return OperationManager::ClearMatrix(*w.experiment, false); }},
            {"MatchTwoGels", C::MATCH_TWO_GELS, "\n- Match Editing",
             [](World& w) { return OperationManager::MatchTwoGels(*w.experiment, *w.gels[1], *w.gels[2]); }},
            {"RemoveMatch", C::REMOVE_MATCH, "\n- Match Editing",
             [](World& w) { return OperationManager::RemoveMatch(*w.match); }},
            {"ClearMatch", C::CLEAR_MATCH, "\n- Match Editing",
             [](World& w) { return OperationManager::ClearMatch(*w.match, false); }},
            {"MfaQuantify", C::MFA_QUANTIFY, "",
             [](World& w) { return OperationManager::MfaQuantify(*w.experiment); }},
            {"NormalizeSpots", C::NORMALIZE_SPOTS, "\n- Normalization",
             [](World& w) { return OperationManager::NormalizeSpots(*w.experiment, false); }},
            {"NormalizeMfaGels", C::NORMALIZE_MFA_GELS, "\n- Normalization",
             [](World& w) { return OperationManager::NormalizeMfaGels(*w.experiment); }},
            {"PickSpots", C::PICK_SPOTS, "\n- Analysis",
             [](World& w) { return OperationManager::PickSpots(*w.spot); }},
        };
    }

    // A step that refuses the row: the first one unless that allows it.
    static int RefusingStep(const Row& row)
    {
        // No single step is refused by every row. Those that list the building step are tried in
        // 111, the others in 101. As the crop row also allows detection and editing, 111 has to
        // lie outside all three.
        return row.steps.find(kBuilding) != std::string::npos ? 111 : 101;
    }

    static std::string Refusal(const Row& row)
    {
        // MfaQuantify has no step of its own in the table, so its refusal is a different text
        // without a list.
        if (row.steps.empty())
            return kNotInExperimentRefusal;
        return kOtherStepsRefusal + row.steps;
    }

    // A spot row of the gel under the operation, as a detection would write
    // it.
    void InsertSpotRow(int operation, const Gel& gel)
    {
        // A single byte stands in for the spot's data. The tests only count this row and do not
        // load it.
        const char record[] = {0};
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, flags, data) "
            "VALUES (?, ?, ?, 1, 1, 0, 0, 0, 0, 0, ?)",
            {SqlParam::Int(operation), SqlParam::Int(gel.GetExperimentId()), SqlParam::Int(gel.DatabaseId()),
             SqlParam::Blob(record, 1)}));
    }

    // The INS_SPOTS count the close of the operation stored.
    std::vector<std::string> SpotCountOf(int operation)
    {
        // Written when the operation is closed, so an empty result would mean that the close did
        // not happen.
        return Column("SELECT value_int FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ? "
                      "AND info_type = 'INS_SPOTS'",
                      {SqlParam::Int(operation)});
    }

    int RowsWritten()
    {
        // One sum over the operations, the object info, the spots, the gels and the groups. Taken
        // before and after a call, it shows rows that a refused wrapper added to these tables.
        return Count("SELECT COUNT(*) FROM tqt_operations") + Count("SELECT COUNT(*) FROM tqt_object_info") +
               Count("SELECT COUNT(*) FROM tqt_spots") + Count("SELECT COUNT(*) FROM tqt_gels") +
               Count("SELECT COUNT(*) FROM tqt_groups");
    }

    // Runs every row against the world and checks that it was refused with
    // `message(row)` and wrote nothing.
    void ExpectEveryRowRefused(World& world, const std::function<std::string(const Row&)>& message,
                               bool pickStep)
    {
        // The rows share one world and run in table order, so each relies on the earlier refusals
        // having changed nothing. If DeleteGroup went through, for example, MoveGels would be left
        // with a group that is gone.
        for (const Row& row : Rows()) {
            SCOPED_TRACE(row.name);
            // Chosen anew for each row, because a step that refuses one wrapper may allow the
            // next.
            if (pickStep)
                world.experiment->SelectWorkflowSteps(RefusingStep(row));
            // Cleared so that the one message expected below belongs to this row.
            core_.askCalls.clear();
            const int before = RowsWritten();

            EXPECT_FALSE(row.run(world));

            // An ASSERT, because the next lines read element 0. It also shows that a refusal is
            // reported once and not by each layer.
            ASSERT_EQ(core_.askCalls.size(), 1u);
            EXPECT_EQ(core_.askCalls[0].text, message(row));
            // The refusal is a plain notice. The user is not offered a way to go on.
            EXPECT_FALSE(core_.askCalls[0].question);
            EXPECT_EQ(RowsWritten(), before);
        }
    }
};

TEST_P(OperationManagerFrameTest, EveryWrapperOutsideItsStepsIsRefusedWithTheStepsThatAllowIt)
{
    World world = MakeWorld();
    // The expected text depends on the row, so the function that builds it is passed and not a
    // fixed string.
    ExpectEveryRowRefused(world, &Refusal, true);
    EXPECT_EQ(world.gels[0]->Spots().CountActiveSpots(), 0);  // the activation did not happen
    // The single group is still there: none was created by the rows that add groups, and
    // DeleteGroup did not remove it.
    EXPECT_EQ(world.experiment->GetCount(), 1);
}

TEST_P(OperationManagerFrameTest, EveryWrapperIsRefusedInReadOnlyModeWhateverTheStep)
{
    World world = MakeWorld();
    // Every step is allowed, which leaves the read-only mode as the only reason to refuse. The
    // step is therefore not changed for each row, and the message is the same for all.
    world.experiment->SetAllOperationsAllowed(true);
    world.experiment->SetReadOnly(true);
    ExpectEveryRowRefused(world, [](const Row&) { return std::string(kReadOnlyRefusal); }, false);
    world.experiment->SetReadOnly(false);
}

TEST_P(OperationManagerFrameTest, TheFrameClosesTheOperationWhenTheWorkThrows)
{
    Experiment& experiment = Create("throws");
    experiment.SetAllOperationsAllowed(true);
    const Gel& gel = *GroupWithGels(experiment, 1).Item(0);
    // Filled in by the work itself: when the work throws, RunOperation returns no value from which
    // the id could be taken.
    int operation = 0;
    EXPECT_THROW(static_cast<void>(OperationManager::RunOperation(experiment, OperationCode::MFA_QUANTIFY,
                                                [&](int id) -> bool {
                                                    operation = id;
                                                    // Written before the exception, so that the close
                                                    // has one inserted spot to count.
                                                    InsertSpotRow(id, gel);
                                                    // The exception has to reach the caller, yet the
                                                    // operation must be closed on the way out. The
                                                    // checks below need both.
                                                    throw std::runtime_error("work failed");
                                                })),
                 std::runtime_error);
    ASSERT_GT(operation, 0);
    // The close stores the change counts as OPERATION info of the operation.
    EXPECT_EQ(SpotCountOf(operation), std::vector<std::string>{"1"});
}

TEST_P(OperationManagerFrameTest, TheIdFormGivesTheOperationOrMinusOne)
{
    Experiment& experiment = Create("ids");
    experiment.SetAllOperationsAllowed(true);
    const int id = OperationManager::RunOperationForId(experiment, OperationCode::DRAW_SPOT, [&](int operation) {
        // Gives the operation something stored. Without it there would be no journal entry to
        // compare the id with.
        StoreWorkMark(experiment.DatabaseId(), operation);
        return true;
    });
    EXPECT_EQ(OperationsOfType("DRAW_SPOT"), std::vector<std::string>{std::to_string(id)});
    // Work that fails keeps what it committed on its way: the operation is
    // closed with it, not dropped.
    EXPECT_EQ(OperationManager::RunOperationForId(experiment, OperationCode::DRAW_SPOT,
                                                  [&](int operation) {
                                                      StoreWorkMark(experiment.DatabaseId(), operation);
                                                      // Commits and then gives false whatever the commit
                                                      // answers, so the work reports failure after its
                                                      // rows are already permanent. That is why the
                                                      // operation has to stay.
                                                      return Db().Commit() && false;
                                                  }),
              -1);
    EXPECT_EQ(OperationsOfType("DRAW_SPOT").size(), 2u);
    // Work that fails having stored nothing leaves no operation.
    EXPECT_EQ(OperationManager::RunOperationForId(experiment, OperationCode::DRAW_SPOT, [](int) { return false; }),
              -1);
    // Still two: the failed work without any rows added no third entry.
    EXPECT_EQ(OperationsOfType("DRAW_SPOT").size(), 2u);
}

// A database error in the middle, answered Ignore: the work stops at the
// error, nothing more of it reaches the database, and the operation is
// taken back whole (the spot stored before the error too), with one
// message. The experiment loads again with exactly what was there before.
TEST_P(OperationManagerFrameTest, ADatabaseErrorHalfwayTakesTheOperationBackWhole)
{
    Experiment& experiment = Create("halfway");
    experiment.SetAllOperationsAllowed(true);
    // Three gels put one before the failing insert and one after it, so both the taking back and
    // the stopping can be seen.
    GroupWithGels(experiment, 3);
    std::vector<Gel*> gels = CollectExperimentGels(experiment);
    ASSERT_EQ(gels.size(), 3u);
    const std::string failing = std::to_string(gels[1]->DatabaseId());
    // The second gel's spot cannot be inserted.
    if (IsSqlite()) {
        // ABORT undoes only the failing insert and leaves the transaction open. The first gel's
        // spot is therefore not removed by the trigger itself but by taking back the operation.
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_fail BEFORE INSERT ON tqt_spots WHEN NEW.gel_id = " + failing +
                                    " BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    } else {
        // The same failure for the other engine: SQLSTATE 45000 is the general state for an error
        // raised by the user's own code.
        ASSERT_TRUE(Db().ExecuteSql("CREATE TRIGGER tq_fail BEFORE INSERT ON tqt_spots FOR EACH ROW BEGIN IF "
                                    "NEW.gel_id = " +
                                    failing + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'; END IF; END"));
    }
    // Committed before the draw, so that taking the operation back cannot remove the trigger along
    // with it.
    EXPECT_TRUE(Db().Commit());
    // The highest operation id so far. A row with a larger valid_from must come from the draw,
    // which is how leftovers are found below.
    const int lastBefore = std::stoi(Column("SELECT MAX(id) FROM tqt_operations")[0]);
    ui_.errors.clear();
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    std::vector<DetailedSpot*> toDraw;
    for (Gel* gel : gels) {
        spots.push_back(std::make_unique<DetailedSpot>(gel, 10.0f, 10.0f, 3.0f, 0, 1.0f));
        // The same id on each gel is fine, as spots are numbered within their gel.
        spots.back()->id = 1;
        toDraw.push_back(spots.back().get());
    }

    // Stores the first gel's spot, fails at the second gel and must not go on to the third.
    const int operation = OperationManager::DrawSpot(toDraw);

    // Dropped and committed before the checks, so that a failing check cannot leave it behind in
    // the database.
    ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER tq_fail"));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(operation, -1);
    // Had the work gone on after the error, further messages could have followed.
    EXPECT_EQ(ui_.errors.size(), 1u) << "one failure, one message";
    EXPECT_TRUE(OperationsOfType("DRAW_SPOT").empty());
    // Nothing since carries any operation.
    for (const char* table : {"tqt_spots", "tqt_object_info"}) {
        SCOPED_TRACE(table);
        // Would find the first gel's spot, which went in without an error, as well as any info row
        // stored along with it.
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE valid_from > ?",
                        {SqlParam::Int(lastBefore)}),
                  0);
    }

    // Loaded afresh, the experiment has its three gels and no spot.
    experiment.DeleteAll();
    experiment.Unload();
    const std::vector<Gel*> reloaded = CollectExperimentGels(experiment);
    ASSERT_EQ(reloaded.size(), 3u);
    for (Gel* gel : reloaded)
        EXPECT_EQ(gel->SpotCount(), 0);
}

// Runs the tests on the engines the fixture offers. The error test needs this for both of its
// triggers to be tried.
TQ_INSTANTIATE_ENGINES(OperationManagerFrameTest);

}  // namespace
