// Analysis-set member rows on every engine: storing, ending and listing
// members, member spots through superspot links, set ids, published sets and
// copies.

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ids = std::vector<int32_t>;
using Strings = std::vector<std::string>;

// Builds one experiment with two gels of three spots, ties four of those spots to three
// superspots, and checks what the row store writes and reads for analysis sets over that data.
// SetUp has to go in order: gels, then spot rows, then superspots made from the reloaded spots.
// Tests write member rows under operation ids and read them back through the store, through SQL
// counts or through an AnalysisSet object. Rows are ended by filling valid_to instead of being
// deleted, so many checks separate current rows from ended ones.
class AnalysisSetRowStoreTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skipped or failed base set-up ends here, leaving experiment_ null and gels_ empty, so
        // nothing below may run without it.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("members");
        GelGroup& group = GroupWithGels(*experiment_, 2);
        gels_ = {group.Item(0), group.Item(1)};
        for (Gel* gel : gels_)
            StoreThreeSpots(*gel);
        // Superspot x spans both gels, y and z one each.
        x_ = StoreSuperSpot({{0, 1}, {1, 1}}, true);
        // Only the first superspot is stored with newSet true; y and z follow with false and join
        // the same experiment's set. Spot 3 of the first gel and spot 2 of the second stay without
        // a superspot.
        y_ = StoreSuperSpot({{0, 2}}, false);
        z_ = StoreSuperSpot({{1, 3}}, false);
        EXPECT_TRUE(Db().Commit());
    }

    // Writes spots with ids 1 to 3 for the gel, then unloads its spot list so that later access
    // works on what was stored, not on the objects built here. The raw pointers in spots borrow
    // from owned, which must live until StoreSpots returns.
    void StoreThreeSpots(Gel& gel)
    {
        std::vector<std::unique_ptr<DetailedSpot>> owned;
        std::vector<DetailedSpot*> spots;
        for (int id = 1; id <= 3; ++id) {
            owned.push_back(std::make_unique<DetailedSpot>(nullptr, 10.0f * id, 5.0f, 2.0f, 0, 1.0f));
            owned.back()->id = id;
            spots.push_back(owned.back().get());
        }
        EXPECT_TRUE(SpotRowStore(Db()).StoreSpots(Begin("DETECT_SPOTS", experiment_->DatabaseId()), gel, spots, false));
        EXPECT_TRUE(Db().Commit());
        gel.Spots().Unload();
    }

    // Spot ids start at 1 and list positions at 0, so id 3 is ItemAt(2). This holds only while a
    // gel's spots are numbered without gaps and listed in id order.
    Spot* SpotOf(int gel, int id) { return gels_[static_cast<std::size_t>(gel)]->Spots().ItemAt(id - 1); }

    // A stored superspot of (gel index, spot id) pairs in the experiment's
    // set; its id. The spots keep the id, not the object, which goes now.
    int32_t StoreSuperSpot(std::initializer_list<std::pair<int, int>> members, bool newSet)
    {
        SuperSpot superSpot;
        for (const auto& [gel, id] : members)
            EXPECT_TRUE(superSpot.AddSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, id)));
        SuperSpot* list[] = {&superSpot};
        EXPECT_TRUE(SuperSpotRowStore(Db()).StoreSuperSpotSet(Begin("MULTIMATCH_SPOTS", experiment_->DatabaseId()),
                                                  experiment_->DatabaseId(), list, newSet));
        // The id is read only after the store call, then set on the loaded spots by hand.
        // SettingMembersWithoutClearAddsToTheLoadedOnes passes in a bare spot and expects x_ among
        // the superspots.
        for (const auto& [gel, id] : members)
            SpotOf(gel, id)->SetSuperSpotIdLink(superSpot.DatabaseId());
        return superSpot.DatabaseId();
    }

    // Returns a new store object per call, so whatever one call leaves for the next has to be in
    // the database.
    AnalysisSetRowStore Rows() { return AnalysisSetRowStore(Db()); }
    // Begins a new operation on each call; 0 stands for the fixture's experiment. Its id marks the
    // rows it writes or ends, so a test that must tell two steps apart needs two calls.
    int Operation(int experimentId = 0)
    {
        return Begin("ANSET_ADD_RMV_SPOTS", experimentId != 0 ? experimentId : experiment_->DatabaseId());
    }

    // Sorted because the order of loading is not under test. Expected lists must then be ascending
    // too: {x_, y_} relies on x_, stored first, having the lower id.
    Ids Members(int setId, bool removed, int experimentId = 0)
    {
        Ids ids;
        Rows().LoadAnalysisSetMembers(experimentId != 0 ? experimentId : experiment_->DatabaseId(), setId, removed,
                                      ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Ignores the removed flag on purpose: a superspot held both as added and as removed would
    // count as 2.
    int CurrentRowsOf(int setId, int32_t superSpotId)
    {
        return Count("SELECT COUNT(*) FROM tqt_analysis_sets WHERE exper_id = ? AND anset_id = ? AND ss_id = ?"
                     " AND valid_to IS NULL",
                     {SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(setId), SqlParam::Int(superSpotId)});
    }

    // Stores a set's definition in an experiment's list under a new
    // operation.
    void StoreDefinition(Experiment& experiment, int32_t id, const std::string& name, bool exported,
                         int conditions = 0)
    {
        // The set is a local object that is given the list but never appended to it, so the
        // definition reaches the list only through the stored rows.
        AnalysisSet set(id, &experiment.GetAnalysisSets());
        set.SetProperties(name, "", {}, false, AnalysisSet::kNameBit);
        if (exported)
            set.SetFlags(AnalysisSet::kExported);
        // Each condition gets its own group number, so conditions = 2 adds two filters that differ
        // only in their groups, {0} and {1}.
        for (int i = 0; i < conditions; ++i)
            set.AddFilter(12359, 0.0f, 0.05f, false, true, {i}, 0.0f);
        set.SaveAttributes(Begin("UPDATE_ANALYSIS_SET", experiment.DatabaseId()));
        EXPECT_TRUE(Db().Commit());
    }

    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
    // Superspot ids, 0 until SetUp has stored the superspots.
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t z_ = 0;
};

TEST_P(AnalysisSetRowStoreTest, MembersAreStoredAndListedByTheirRemovedFlag)
{
    const int operation = Operation();
    // Nothing is committed before the reads below; they go through the same Db() and so see the
    // pending rows.
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 1, Ids{x_, y_}, false);
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 1, Ids{z_}, true);
    // z_ is removed in set 1 and added in set 2, so a listing that mixed up sets or flags would
    // show it in the wrong place.
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 2, Ids{z_}, false);

    EXPECT_EQ(Members(1, false), (Ids{x_, y_}));
    EXPECT_EQ(Members(1, true), (Ids{z_}));
    EXPECT_EQ(Members(2, false), (Ids{z_}));
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(AnalysisSetRowStoreTest, StoringAnAddedMemberAsRemovedLeavesOneCurrentRow)
{
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 1, Ids{x_, y_}, false);
    // A second operation is needed here: its id is what the last check looks for in valid_to.
    const int second = Operation();
    Rows().StoreAnalysisSetMembers(second, experiment_->DatabaseId(), 1, Ids{x_}, true);

    EXPECT_EQ(CurrentRowsOf(1, x_), 1);
    EXPECT_EQ(Members(1, false), (Ids{y_}));
    EXPECT_EQ(Members(1, true), (Ids{x_}));
    // The earlier "added" row must still exist, ended by the second operation. A delete or an
    // update in place would give 0.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_analysis_sets WHERE ss_id = ? AND valid_to = ?",
                    {SqlParam::Int(x_), SqlParam::Int(second)}),
              1);
}

TEST_P(AnalysisSetRowStoreTest, AnEmptyListWritesNothing)
{
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 1, Ids{}, false);
    // Counts the whole table without a filter, which works because SetUp stores no member rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_analysis_sets"), 0);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(AnalysisSetRowStoreTest, DeletingASetEndsEveryMemberRowOfThatSetOnly)
{
    const int operation = Operation();
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 1, Ids{x_, y_}, false);
    // Set 2 shares x_ with set 1, so ending rows by superspot alone, without the set id, would
    // empty set 2 as well.
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 2, Ids{x_}, true);

    Rows().DeleteAnalysisSet(Operation(), experiment_->DatabaseId(), 1);

    EXPECT_TRUE(Members(1, false).empty());
    EXPECT_EQ(Members(2, true), (Ids{x_}));
    // Ended rows stay for the history.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_analysis_sets WHERE anset_id = 1"), 2);
}

TEST_P(AnalysisSetRowStoreTest, AMemberGivesOneSpotPerLinkAndSkipsGelsTheExperimentLacks)
{
    const int operation = Operation();
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 1, Ids{x_}, true);
    Rows().StoreAnalysisSetMembers(operation, experiment_->DatabaseId(), 1, Ids{z_}, false);
    // A link of x to a spot of another experiment's gel.
    Experiment& other = Create("other");
    // The foreign gel has a stored spot 1, so the link inserted below points at a real spot and
    // only the gel's experiment can rule it out.
    Gel& foreign = *GroupWithGels(other, 1).Item(0);
    StoreThreeSpots(foreign);
    // The link is written with plain SQL because StoreSuperSpot handles only this experiment's
    // gels. valid_to is left out of the column list.
    ASSERT_TRUE(Db().ExecuteBound(
        "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,?,?)",
        {SqlParam::Int(operation), SqlParam::Int(other.DatabaseId()), SqlParam::Int(foreign.DatabaseId()),
         SqlParam::Int(1), SqlParam::Int(x_)}))
        << Db().ErrorDetails();
    EXPECT_TRUE(Db().Commit());

    std::vector<Spot*> spots;
    std::vector<uint8_t> removed;
    Rows().LoadAnalysisSetSpots(*experiment_, experiment_->DatabaseId(), 1, spots, removed);

    ASSERT_EQ(spots.size(), removed.size());
    // Spots and flags come back as parallel lists. Pairing them before sorting keeps each flag
    // with its spot, and sorting by pointer makes the order of loading irrelevant.
    std::vector<std::pair<Spot*, uint8_t>> found;
    for (std::size_t i = 0; i < spots.size(); ++i)
        found.emplace_back(spots[i], removed[i]);
    std::sort(found.begin(), found.end());
    // x_ gives two spots, one per gel, both flagged removed; z_ gives one spot flagged added. The
    // foreign link would have made a fourth.
    std::vector<std::pair<Spot*, uint8_t>> expected = {{SpotOf(0, 1), 1}, {SpotOf(1, 1), 1}, {SpotOf(1, 3), 0}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_P(AnalysisSetRowStoreTest, SetIdsAreTheDistinctCurrentObjectIdsAscending)
{
    // Stored in the order 3, 1, 2 so that ascending output cannot come from row order. The two
    // conditions give set 3 several rows, which must still yield its id once.
    StoreDefinition(*experiment_, 3, "three", false, 2);
    StoreDefinition(*experiment_, 1, "one", false);
    StoreDefinition(*experiment_, 2, "two", false);
    // A temporary that carries just the id and the list is enough to delete a stored set; its
    // attributes are not read first.
    AnalysisSet(2, &experiment_->GetAnalysisSets()).DeleteStored(Operation());

    Ids ids;
    Rows().ListAnalysisSetIds(experiment_->DatabaseId(), ids);
    EXPECT_EQ(ids, (Ids{1, 3}));
}

TEST_P(AnalysisSetRowStoreTest, ACopyTakesTheNextIdAfterEveryIdTheTargetEverUsed)
{
    StoreDefinition(*experiment_, 3, "source", true, 2);
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 3, Ids{x_}, false);
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 3, Ids{z_}, true);
    Experiment& target = Create("target");
    // Set 7 is stored and then deleted in the target, so no current row holds that id. The copy
    // must still get 7 + 1 = 8; looking at current rows alone would not lead to 8.
    StoreDefinition(target, 7, "old", false);
    AnalysisSet(7, &target.GetAnalysisSets()).DeleteStored(Operation(target.DatabaseId()));
    EXPECT_TRUE(Db().Commit());

    const int copied =
        Rows().CopyAnalysisSet(Operation(target.DatabaseId()), target.DatabaseId(), experiment_->DatabaseId(), 3);

    EXPECT_EQ(copied, 8);
    EXPECT_EQ(Values(target.DatabaseId(), "ANALYS_SET", 8, "NAME"), Strings{"source"});
    // The FILTERS entry is copied although the source's two CONDITION entries are not, so the copy
    // loads with a filter count of 0.
    EXPECT_EQ(Values(target.DatabaseId(), "ANALYS_SET", 8, "FILTERS").size(), 1u);
    // The conditions stay with the source.
    EXPECT_TRUE(Values(target.DatabaseId(), "ANALYS_SET", 8, "CONDITION").empty());
    EXPECT_EQ(Members(8, false, target.DatabaseId()), (Ids{x_}));
    EXPECT_EQ(Members(8, true, target.DatabaseId()), (Ids{z_}));

    // Unloading makes the next FindSet read the list from the rows, since the copy was made by the
    // store without the list object.
    target.GetAnalysisSets().Unload();
    ASSERT_NE(target.GetAnalysisSets().FindSet(8), nullptr);
    EXPECT_EQ(target.GetAnalysisSets().FindSet(8)->Name(), "source");
    EXPECT_EQ(target.GetAnalysisSets().FindSet(8)->FilterCount(), 0);
}

TEST_P(AnalysisSetRowStoreTest, PublishedSetsThatShareASpotWithTheExperimentAreListed)
{
    Experiment& other = Create("other");
    // Four candidates, two of which must drop out: set 3 shares x_ but is not exported, and set 5
    // is exported but has only a superspot without spots. Sets 2 and 4 remain.
    StoreDefinition(other, 2, "shared", true);
    StoreDefinition(other, 3, "not published", false);
    StoreDefinition(other, 5, "elsewhere", true);
    StoreDefinition(*experiment_, 4, "own", true);
    const int operation = Operation(other.DatabaseId());
    // Superspots are shared between experiments: the other experiment's set
    // may name one of this experiment's superspots.
    Rows().StoreAnalysisSetMembers(operation, other.DatabaseId(), 2, Ids{x_}, false);
    Rows().StoreAnalysisSetMembers(operation, other.DatabaseId(), 3, Ids{x_}, false);
    // Inserted as a bare superspot row with no spot linked to it, so it cannot lead to a spot of
    // this experiment.
    const int32_t lonely = SuperSpotRowStore(Db()).InsertSuperSpot(operation, other.DatabaseId(), false);
    Rows().StoreAnalysisSetMembers(operation, other.DatabaseId(), 5, Ids{lonely}, false);
    // The experiment's own exported set is listed too, and a member flagged as removed is enough
    // to count as shared.
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 4, Ids{y_}, true);
    EXPECT_TRUE(Db().Commit());

    Ids experiments, sets;
    Strings names;
    Rows().ListExportedAnalysisSets(experiment_->DatabaseId(), experiments, sets, names);

    // The three lists are parallel; checking the sizes with ASSERT first keeps the indexing below
    // in range.
    ASSERT_EQ(experiments.size(), 2u);
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(names.size(), 2u);
    Strings listed;
    for (std::size_t i = 0; i < names.size(); ++i)
        listed.push_back(std::to_string(experiments[i]) + "/" + std::to_string(sets[i]) + "/" + names[i]);
    std::sort(listed.begin(), listed.end());
    Strings expected = {std::to_string(other.DatabaseId()) + "/2/shared",
                        std::to_string(experiment_->DatabaseId()) + "/4/own"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST_P(AnalysisSetRowStoreTest, ASetsMembersLoadFromTheRowsOnFirstLookup)
{
    // Only member rows exist for set 6, no definition, so loading members does not depend on
    // stored attributes.
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 6, Ids{y_}, true);
    EXPECT_TRUE(Db().Commit());

    AnalysisSet set(6, &experiment_->GetAnalysisSets());
    bool removed = false;
    // Looked up by gel and spot id: spot 2 of the first gel belongs to y_. Starting removed at
    // false shows that the lookup really wrote the flag.
    EXPECT_TRUE(set.LookupMember(gels_[0], 2, removed));
    EXPECT_TRUE(removed);
    EXPECT_FALSE(set.LookupMember(gels_[0], 1, removed));
    EXPECT_TRUE(set.Members().HasRemovedSuperSpot(y_));

    // A copy takes the definition, not the members, and loads them itself.
    AnalysisSet copy(set);
    EXPECT_FALSE(copy.IsLoaded());
    // Members() does not load by itself, so it is still empty here; the lookup that follows is
    // what brings the rows in.
    EXPECT_TRUE(copy.Members().IsEmpty());
    EXPECT_TRUE(copy.LookupMember(gels_[0], 2, removed));
}

TEST_P(AnalysisSetRowStoreTest, SettingMembersWithoutClearAddsToTheLoadedOnes)
{
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 6, Ids{y_}, false);

    AnalysisSet set(6, &experiment_->GetAnalysisSets());
    Spot* spot = SpotOf(0, 1);
    // Spot 1 of the first gel is handed over with flag 1, removed, and clear false. y_ is known
    // only from its row, so finding it afterwards shows that the stored members were kept.
    set.SetMembers(std::span<Spot* const>(&spot, 1), std::vector<uint8_t>{1}, false);

    // Starts as true so that the added member has to set it to false, and the removed one then has
    // to set it back.
    bool removed = true;
    EXPECT_TRUE(set.LookupMember(gels_[0], 2, removed));
    EXPECT_FALSE(removed);
    EXPECT_TRUE(set.LookupMember(gels_[0], 1, removed));
    EXPECT_TRUE(removed);
    EXPECT_TRUE(set.Members().HasAddedSuperSpot(y_));
    EXPECT_TRUE(set.Members().HasRemovedSuperSpot(x_));
}

TEST_P(AnalysisSetRowStoreTest, ClearingASetsMembersEndsOnlyTheMemberRows)
{
    StoreDefinition(*experiment_, 5, "kept", false, 1);
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 5, Ids{x_, y_}, false);
    AnalysisSet set(5, &experiment_->GetAnalysisSets());
    ASSERT_TRUE(set.ReadAttributes());
    // Set on the object only and not saved; the last check wants ClearMembers to drop it again.
    set.SetFlags(AnalysisSet::kManualMembers);
    ASSERT_TRUE(set.EnsureLoaded());
    // Counts spots, not superspots: two for x_ and one for y_ make 3.
    EXPECT_EQ(set.Members().SpotCount(), 3u);

    set.ClearMembers(Operation());

    // The member rows are ended while the name and the one condition stay current, which sets
    // clearing apart from DeleteStored.
    EXPECT_TRUE(Members(5, false).empty());
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 5, "NAME"), Strings{"kept"});
    EXPECT_EQ(Values(experiment_->DatabaseId(), "ANALYS_SET", 5, "CONDITION").size(), 1u);
    EXPECT_TRUE(set.Members().IsEmpty());
    EXPECT_FALSE(set.HasFlag(AnalysisSet::kManualMembers));
}

TEST_P(AnalysisSetRowStoreTest, DeletingAStoredSetEndsItsDefinitionAndItsMembers)
{
    StoreDefinition(*experiment_, 5, "gone", false, 2);
    Rows().StoreAnalysisSetMembers(Operation(), experiment_->DatabaseId(), 5, Ids{x_}, true);

    AnalysisSet(5, &experiment_->GetAnalysisSets()).DeleteStored(Operation());

    EXPECT_TRUE(Members(5, true).empty());
    // Has no experiment or set filter, so it holds only because set 5 is the sole definition this
    // test stores.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'ANALYS_SET' AND valid_to IS NULL"), 0);
}

// TEST_P bodies run only for an instantiated suite; this supplies the engines.
TQ_INSTANTIATE_ENGINES(AnalysisSetRowStoreTest);

}  // namespace
