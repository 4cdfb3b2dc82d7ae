// The journaled spot edits, match operations and normalization steps on
// every engine: what each stores under its operation, and the operations
// that find nothing to do and therefore write no journal row.

#include "core/spot/DetailedSpot.h"
#include "core/spot/EditablePolygon.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotNormalizationService.h"
#include "core/spot/SpotRowStore.h"
#include "core/journal/OperationCodes.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test calls Gels first: it creates the experiment, and experiment_ is null until then. What
// the operations did is then read back from the journal and spot tables.
class OperationManagerEditsTest : public ExperimentFixture {
protected:
    // A writable experiment of one group with `count` gels in which every
    // operation runs.
    std::vector<Gel*> Gels(const std::string& name, int count)
    {
        experiment_ = &Create(name);
        experiment_->SetAllOperationsAllowed(true);
        GroupWithGels(*experiment_, count);
        return CollectExperimentGels(*experiment_);
    }

    // Gives the gel `count` selected spots with the flags, stored as a
    // detection stores them, so that a change of their flags is stored too.
    void StoredSelectedSpots(Gel& gel, int count, uint32_t flags)
    {
        // `made` owns the spots and `rows` only borrows them for StoreSpots. Both have to outlive
        // the operation below, which is finished when RunOperation returns.
        std::vector<std::unique_ptr<DetailedSpot>> made;
        std::vector<DetailedSpot*> rows;
        for (int i = 0; i < count; ++i) {
            // Nothing is added to the gel during this loop, so its count stands still and i has to
            // be added. SelectedSpots appends as it goes and arrives at the same ids, which ties
            // the stored rows to the spots in memory.
            made.push_back(NewSpot(gel, gel.Spots().GetCount() + i + 1, 10.0f + 8.0f * static_cast<float>(i)));
            made.back()->flags = flags;
            made.back()->UpdateActive();
            rows.push_back(made.back().get());
        }
        // A failed ASSERT leaves only this helper and not the calling test, and the gel then gets
        // no spots in memory either.
        ASSERT_TRUE(OperationManager::RunOperation(*experiment_, OperationCode::DETECT_SPOTS, [&](int operation) {
            return SpotRowStore(Db()).StoreSpots(operation, gel, rows, false);
        }));
        // Must come after the rows are stored, as it raises the count from which the ids above are
        // taken.
        SelectedSpots(gel, count, flags);
    }

    // Gives the gel `count` selected spots with the flags.
    static void SelectedSpots(Gel& gel, int count, uint32_t flags)
    {
        for (int i = 0; i < count; ++i) {
            Spot spot;
            spot.id = gel.Spots().GetCount() + 1;
            spot.flags = flags;
            // The active state follows from the flags, so it is updated after they are set and
            // before the spot is copied into the gel.
            spot.UpdateActive();
            spot.selected = true;
            gel.Spots().AppendSpot(spot, true);
        }
    }

    std::unique_ptr<DetailedSpot> NewSpot(Gel& gel, int id, float x)
    {
        auto spot = std::make_unique<DetailedSpot>(&gel, x, 20.0f, 3.0f, 0, 1.0f);
        spot->id = id;
        return spot;
    }

    // The ids of the operations that wrote the gel's current spot rows.
    std::vector<std::string> SpotWriters(const Gel& gel)
    {
        // A row is current while valid_to is null, and valid_from is the operation that wrote it.
        // Sorting by spot id makes the result comparable with a fixed list.
        return Column("SELECT valid_from FROM tqt_spots WHERE gel_id = ? AND valid_to IS NULL ORDER BY id",
                      {SqlParam::Int(gel.DatabaseId())});
    }

    // Counts the journal rows of every operation. The tests compare it before and after a call to
    // see whether one was added.
    int Operations() { return Count("SELECT COUNT(*) FROM tqt_operations"); }

    Experiment* experiment_ = nullptr;
};

TEST_P(OperationManagerEditsTest, ActivatingOneGelOfAnMfaSetActivatesTheSelectedSpotsOfTheWholeSet)
{
    std::vector<Gel*> gels = Gels("activate", 4);
    // The fourth gel stays outside the set as the control: its spots are selected and inactive
    // too, and must remain so.
    ASSERT_TRUE(OperationManager::SetMfaTriplet(*experiment_, {gels[0], gels[1], gels[2]}));
    for (Gel* gel : gels)
        StoredSelectedSpots(*gel, 2, Spot::kManualInactive);

    // Only the middle gel is passed. The other two have to be found through the set.
    EXPECT_TRUE(OperationManager::ActivateSpots(*experiment_, {gels[1]}, true));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gels[i]->Spots().CountActiveSpots(), 2) << i;
    EXPECT_EQ(gels[3]->Spots().CountActiveSpots(), 0);
    // One operation covers all three gels, not one for each.
    EXPECT_EQ(OperationsOfType("ACTIVATE_SPOTS").size(), 1u);
}

TEST_P(OperationManagerEditsTest, ActivationThatChangesNoSpotWritesNoOperation)
{
    std::vector<Gel*> gels = Gels("no change", 2);
    StoredSelectedSpots(*gels[0], 2, Spot::kManualActive);
    // Read after the setup, because storing the spots is an operation of its own.
    const int before = Operations();

    EXPECT_TRUE(OperationManager::ActivateSpots(*experiment_, gels, true));

    EXPECT_EQ(Operations(), before);
    // The same spots do change when deactivated. So the missing operation above comes from their
    // being active already, and not from an empty selection.
    EXPECT_TRUE(OperationManager::ActivateSpots(*experiment_, gels, false));
    EXPECT_EQ(OperationsOfType("DEACTIVATE_SPOTS").size(), 1u);
}

TEST_P(OperationManagerEditsTest, DrawnAndSplitSpotsAreStoredUnderTheirOperations)
{
    std::vector<Gel*> gels = Gels("draw", 1);
    std::unique_ptr<DetailedSpot> drawn = NewSpot(*gels[0], 1, 10);
    // The trailing null is skipped: the draw succeeds and leaves exactly one row.
    DetailedSpot* toDraw[] = {drawn.get(), nullptr};

    const int draw = OperationManager::DrawSpot(toDraw);

    ASSERT_GT(draw, 0);
    EXPECT_EQ(SpotWriters(*gels[0]), std::vector<std::string>{std::to_string(draw)});

    // Takes id 1 again, the id of the drawn spot, while the new half gets id 2.
    std::unique_ptr<DetailedSpot> left = NewSpot(*gels[0], 1, 8);
    std::unique_ptr<DetailedSpot> right = NewSpot(*gels[0], 2, 14);
    DetailedSpot* changed[] = {left.get()};
    const int split = OperationManager::SplitSpot(changed, {{right.get()}, {}});

    ASSERT_GT(split, draw);
    // Both current rows belong to the split, so the row that the draw wrote for id 1 has been
    // ended and replaced.
    EXPECT_EQ(SpotWriters(*gels[0]), (std::vector<std::string>{std::to_string(split), std::to_string(split)}));
}

TEST_P(OperationManagerEditsTest, EditsOfNoSpotReturnMinusOneWithoutAnOperation)
{
    Gels("nothing", 1);
    const int before = Operations();
    // A list holding nothing but null counts as no spot, just like an empty list.
    DetailedSpot* none[] = {nullptr};
    EXPECT_EQ(OperationManager::DrawSpot({}), -1);
    EXPECT_EQ(OperationManager::DrawSpot(none), -1);
    EXPECT_EQ(OperationManager::SplitSpot({}, {}), -1);
    EXPECT_EQ(OperationManager::MergeSpots(*experiment_, {}, {}), -1);
    EXPECT_EQ(Operations(), before);
}

TEST_P(OperationManagerEditsTest, MergedSpotsAreStoredAgainAndTheirGelsMatchesLoseValid)
{
    std::vector<Gel*> gels = Gels("merge", 2);
    std::unique_ptr<DetailedSpot> a = NewSpot(*gels[0], 1, 10);
    std::unique_ptr<DetailedSpot> b = NewSpot(*gels[0], 2, 20);
    DetailedSpot* both[] = {a.get(), b.get()};
    // Both spots are stored first, so that the merge has current rows to replace.
    ASSERT_GT(OperationManager::DrawSpot(both), 0);
    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, gels[0], gels[1]);
    ASSERT_NE(match, nullptr);
    // Checked before the merge, so that the loss of validity at the end can only come from it.
    ASSERT_TRUE(match->IsValid());

    Spot* first[] = {a.get()};
    Spot* second[] = {b.get()};
    const int merge = OperationManager::MergeSpots(*experiment_, first, second);

    ASSERT_GT(merge, 0);
    // Both ids are still current after the merge: each gets a new row and neither is ended without
    // a successor.
    EXPECT_EQ(SpotWriters(*gels[0]), (std::vector<std::string>{std::to_string(merge), std::to_string(merge)}));
    // Only the first gel's spots were edited. A change on one side is enough for the match to lose
    // its validity.
    EXPECT_FALSE(match->IsValid());
}

TEST_P(OperationManagerEditsTest, ACropPolygonEveryGelHasAlreadyWritesNoOperation)
{
    std::vector<Gel*> gels = Gels("crop", 2);
    OutlinePolygon polygon;
    polygon.SetPoints(std::vector<IntPoint>{{0, 0}, {50, 0}, {50, 50}, {0, 50}});
    ASSERT_TRUE(OperationManager::SetCropPolygon(*experiment_, gels, &polygon, OperationCode::CREATE_CROP_POLYGON));
    ASSERT_EQ(OperationsOfType("CREATE_CROP_POLYGON").size(), 1u);
    const int before = Operations();

    // The code differs from the first call but the points are the same. What decides is whether a
    // polygon would change, so the call succeeds without an operation.
    EXPECT_TRUE(OperationManager::SetCropPolygon(*experiment_, gels, &polygon, OperationCode::PASTE_CROP_POLYGON));

    EXPECT_EQ(Operations(), before);
}

TEST_P(OperationManagerEditsTest, MatchOperationsThatFindNothingToDoWriteNoOperation)
{
    std::vector<Gel*> gels = Gels("matches", 3);
    const int before = Operations();
    EXPECT_TRUE(OperationManager::ClearMatrix(*experiment_, false));  // no match at all
    ASSERT_TRUE(OperationManager::SetMfaTriplet(*experiment_, gels));
    // Creates the match in memory. It adds no journal row, as the final count shows.
    PairMatch* inSet = experiment_->GetMatchMatrix().GetOrCreateMatch(0, gels[0], gels[1]);
    ASSERT_NE(inSet, nullptr);
    // Inside a set the call answers false, unlike the calls with nothing to do around it, which
    // answer true. Neither kind writes an operation.
    EXPECT_FALSE(OperationManager::ClearMatch(*inSet, true));
    EXPECT_TRUE(OperationManager::MatchTwoGels(*experiment_, *gels[0], *gels[1]));  // it exists
    EXPECT_EQ(Operations(), before + 1);  // the triplet only
}

TEST_P(OperationManagerEditsTest, MatchingTwoGelsStoresTheMatchAndRemovingItEndsIt)
{
    std::vector<Gel*> gels = Gels("match two", 2);

    EXPECT_TRUE(OperationManager::MatchTwoGels(*experiment_, *gels[0], *gels[1]));

    PairMatch* match = experiment_->GetMatchMatrix().FindMatch(gels[0], gels[1]);
    ASSERT_NE(match, nullptr);
    ASSERT_GT(match->DatabaseId(), 0);
    const int present = Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND object_id = ? "
                              "AND valid_to IS NULL",
                              {SqlParam::Int(match->DatabaseId())});
    EXPECT_GT(present, 0);
    // Copied before the removal, since the match pointer must not be used after it.
    const int id = match->DatabaseId();

    EXPECT_TRUE(OperationManager::RemoveMatch(*match));

    EXPECT_EQ(experiment_->GetMatchMatrix().FindMatch(gels[0], gels[1]), nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND object_id = ? "
                    "AND valid_to IS NULL",
                    {SqlParam::Int(id)}),
              0);
    const std::vector<std::string> removal = OperationsOfType("REMOVE_MATCH");
    ASSERT_EQ(removal.size(), 1u);
    // The rows are ended and not deleted: as many as were current before now carry the removal's
    // operation in valid_to.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MATCH' AND object_id = ? "
                    "AND valid_to = ?",
                    {SqlParam::Int(id), SqlParam::Int(std::stoi(removal[0]))}),
              present);
}

TEST_P(OperationManagerEditsTest, NormalizationStepsHandTheirOperationToTheAnalysis)
{
    Gels("normalize", 1);
    std::vector<std::string> calls;
    spotnormalization::Services services;
    // The fakes capture this test's locals by reference, so the real services have to be back in
    // place before the test ends.
    services.normalizeGelPairWithPrompt = [&](int operation, Experiment& experiment, bool flag) {
        EXPECT_EQ(&experiment, experiment_);
        calls.push_back("pair " + std::to_string(operation) + (flag ? " set" : " clear"));
        // An operation that stores nothing leaves no entry. Without this mark, the at(0) on the
        // list of operations below would throw.
        StoreWorkMark(experiment.DatabaseId(), operation);
        return true;
    };
    services.runSpotNormalization = [&](int operation, Experiment& experiment) {
        calls.push_back("mfa " + std::to_string(operation));
        StoreWorkMark(experiment.DatabaseId(), operation);
        return true;
    };
    const spotnormalization::Services previous = spotnormalization::GetServices().Exchange(services);

    EXPECT_TRUE(OperationManager::NormalizeSpots(*experiment_, true));
    EXPECT_TRUE(OperationManager::NormalizeMfaGels(*experiment_));
    // Runs while the fakes are installed but calls neither of them: `calls` has only the two
    // earlier entries.
    EXPECT_TRUE(OperationManager::MfaQuantify(*experiment_));

    spotnormalization::GetServices().Exchange(previous);
    EXPECT_EQ(calls, (std::vector<std::string>{"pair " + OperationsOfType("NORMALIZE_SPOTS").at(0) + " set",
                                               "mfa " + OperationsOfType("NORMALIZE_MFA_GELS").at(0)}));
    // The quantification only records the step it reaches; run where no new
    // step is reached, it stores nothing and leaves no entry.
    EXPECT_TRUE(OperationsOfType("MFA_QUANTIFY").empty());
}

TEST_P(OperationManagerEditsTest, RenormalizingStoresTheSettingsAndRenormalizesEachGelUnderOneOperation)
{
    std::vector<Gel*> gels = Gels("renormalize", 2);
    // Loaded first, so that the 80 below is set on top of the stored settings.
    experiment_->Settings().EnsureLoaded();
    experiment_->Settings().Live().NormalizationPoint = 80.0f;
    std::vector<std::pair<int, Gel*>> calls;
    spotdetection::Services services;
    // The fake stores nothing itself. The operation has an entry all the same, because the changed
    // settings are written under it.
    services.renormalizeSpots = [&](int operation, Gel& gel) {
        calls.emplace_back(operation, &gel);
        return true;
    };
    spotdetection::Services previous = spotdetection::SetServices(services);

    const int operation = OperationManager::RenormalizeGels(*experiment_, gels);

    spotdetection::SetServices(std::move(previous));
    ASSERT_GT(operation, 0);
    EXPECT_EQ(OperationsOfType("APPLY_SD_PARAM_WIZ"), std::vector<std::string>{std::to_string(operation)});
    // One call for each gel, in the order passed and with the same operation id.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(operation, gels[0]));
    EXPECT_EQ(calls[1], std::make_pair(operation, gels[1]));
    // The setting is stored under the id the gels were given, so the value and its effect belong
    // to one operation.
    EXPECT_GT(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ? AND info_type = 'QU_NORMALIZ_POINT'",
                    {SqlParam::Int(operation)}),
              0);
}

// TEST_P bodies run only once they are instantiated. This runs each of them on the engines the
// fixture offers.
TQ_INSTANTIATE_ENGINES(OperationManagerEditsTest);

}  // namespace
