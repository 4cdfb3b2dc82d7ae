// Superspot rows on every engine: sets and their numbering, link rows, loading
// the links into superspots, linked superspots and descriptions.

#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<int32_t>;

// The multi-match's part in loading: superspots by database id.
class MapDirectory : public SuperSpotDirectory {
public:
    // An unknown id gives null, which is how a test lets the loader meet a superspot that the
    // directory does not hold.
    SuperSpot* FindSuperSpot(int32_t databaseId) override
    {
        const auto found = byId.find(databaseId);
        return found != byId.end() ? found->second : nullptr;
    }
    // Files the superspot under the id it has now, so the id must be set beforehand. The map does
    // not own it, and the superspot must outlive the directory's use.
    void Hold(SuperSpot& superSpot) { byId[superSpot.DatabaseId()] = &superSpot; }

    std::map<int32_t, SuperSpot*> byId;
};

// Each test starts with one group of two gels, each with stored spots 1 to 3. Superspots made by
// the tests are owned by the tests, while the spots belong to the gels' lists.
class SuperSpotRowStoreTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // The base SetUp may have returned early through a skip or a fatal failure, and then there
        // is nothing to build on.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("superspots");
        GelGroup& group = GroupWithGels(*experiment_, 2);
        gels_ = {group.Item(0), group.Item(1)};
        for (Gel* gel : gels_) {
            ASSERT_NE(gel, nullptr);
            StoreThreeSpots(*gel);
            // Without dropping the list first, the count below would not show that the spots can
            // be read from their rows.
            gel->Spots().Unload();
            ASSERT_EQ(gel->Spots().GetCount(), 3);
        }
    }

    void StoreThreeSpots(Gel& gel)
    {
        // The store takes plain pointers, so this vector keeps the spots alive until the rows are
        // written. Both vectors end with the function, and the tests later use the spots that the
        // gel loads itself.
        std::vector<std::unique_ptr<DetailedSpot>> owned;
        std::vector<DetailedSpot*> spots;
        for (int id = 1; id <= 3; ++id) {
            owned.push_back(std::make_unique<DetailedSpot>(nullptr, 10.0f * id, 5.0f, 2.0f, 0, 1.0f));
            owned.back()->id = id;
            spots.push_back(owned.back().get());
        }
        const int operation = Begin("DETECT_SPOTS", experiment_->DatabaseId());
        EXPECT_TRUE(SpotRowStore(Db()).StoreSpots(operation, gel, spots, false));
        EXPECT_TRUE(Db().Commit());
    }

    // Ids run from 1 and positions from 0, so spot 1 is item 0. The gel argument is an index into
    // the test's gels, not a database id.
    Spot* SpotOf(int gel, int id) { return gels_[static_cast<std::size_t>(gel)]->Spots().ItemAt(id - 1); }

    // A superspot of (gel index, spot id) pairs.
    std::unique_ptr<SuperSpot> Made(std::initializer_list<std::pair<int, int>> members)
    {
        auto superSpot = std::make_unique<SuperSpot>();
        for (const auto& [gel, id] : members)
            EXPECT_TRUE(superSpot->AddSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, id)));
        return superSpot;
    }

    // Gives a new store object for each call, so calls made through it share only the database and
    // nothing held in the object.
    SuperSpotRowStore Rows() { return SuperSpotRowStore(Db()); }

    // Stores the superspots as a new set (or appended) under a new
    // operation; the operation.
    int StoreSet(const std::vector<SuperSpot*>& superSpots, bool newSet, bool stored = true)
    {
        // Nothing is committed here: a test that goes on with other operations commits itself, and
        // the failing-batch test can still roll everything back. The last parameter is the result
        // expected from the store, not an input to it.
        const int operation = Begin("MULTIMATCH", experiment_->DatabaseId());
        EXPECT_EQ(Rows().StoreSuperSpotSet(operation, experiment_->DatabaseId(), superSpots, newSet), stored);
        return operation;
    }

    // "set/member/superspot" of every current set row, in set and member
    // order.
    Strings CurrentSet()
    {
        Strings rows;
        // The three queries use the same condition and order, so index i names the same row in
        // each result. The order by set and member makes it unique as long as member numbers do
        // not repeat within a set.
        const Strings sets = Column("SELECT ss_set_id FROM tqt_superspot_sets WHERE valid_to IS NULL AND exper_id = ? "
                                    "ORDER BY ss_set_id, id",
                                    {SqlParam::Int(experiment_->DatabaseId())});
        const Strings members = Column("SELECT id FROM tqt_superspot_sets WHERE valid_to IS NULL AND exper_id = ? "
                                       "ORDER BY ss_set_id, id",
                                       {SqlParam::Int(experiment_->DatabaseId())});
        const Strings ids = Column("SELECT ss_id FROM tqt_superspot_sets WHERE valid_to IS NULL AND exper_id = ? "
                                   "ORDER BY ss_set_id, id",
                                   {SqlParam::Int(experiment_->DatabaseId())});
        for (std::size_t i = 0; i < sets.size(); ++i)
            rows.push_back(sets[i] + "/" + members[i] + "/" + ids[i]);
        return rows;
    }

    // Builds the form that CurrentSet returns, for example "2/1/17" for superspot 17 as the first
    // member of set 2. Call it after storing, because the database id is part of the text.
    static std::string Row(int set, int member, const SuperSpot& superSpot)
    {
        return std::to_string(set) + "/" + std::to_string(member) + "/" + std::to_string(superSpot.DatabaseId());
    }

    int Links(const std::string& where = "1 = 1")
    {
        // Has no condition on valid_to or on the experiment, so links of superspots from ended
        // sets count too unless the caller narrows it.
        return Count("SELECT COUNT(*) FROM tqt_spot_superspots WHERE " + where);
    }

    Ids Linked(int superSpotId, bool annotatedOnly)
    {
        Ids ids;
        Rows().FindLinkedSuperSpots(superSpotId, ids, annotatedOnly);
        return ids;
    }

    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
};

TEST_P(SuperSpotRowStoreTest, TheFirstSetIsNumberedFromOneAndTheNextEndsIt)
{
    auto a = Made({{0, 1}, {1, 1}});
    auto b = Made({{0, 2}});
    StoreSet({a.get(), b.get()}, true);
    ASSERT_NE(a->DatabaseId(), 0);
    ASSERT_NE(b->DatabaseId(), 0);
    EXPECT_NE(a->DatabaseId(), b->DatabaseId());
    EXPECT_EQ(CurrentSet(), (Strings{Row(1, 1, *a), Row(1, 2, *b)}));
    // One link row for each member spot: two for a and one for b.
    EXPECT_EQ(Links(), 3);
    // Storing also points the spots in memory at their superspots, without any reload.
    EXPECT_EQ(SpotOf(0, 1)->GetSuperSpot(), a.get());
    EXPECT_EQ(SpotOf(1, 1)->GetSuperSpot(), a.get());
    EXPECT_EQ(SpotOf(0, 2)->GetSuperSpot(), b.get());
    EXPECT_EQ(Links("spot_id = 2 AND ss_id = " + std::to_string(b->DatabaseId()) +
                    " AND gel_id = " + std::to_string(gels_[0]->DatabaseId())),
              1);

    // The next matching keeps a, adds c and drops b.
    const int a0 = a->DatabaseId();
    auto c = Made({{1, 3}});
    const int second = StoreSet({a.get(), c.get()}, true);
    // A superspot that already has an id keeps it when it enters another set, so links and texts
    // stored under that id stay valid.
    EXPECT_EQ(a->DatabaseId(), a0);
    // Member numbers start again at 1 in the new set, so c takes 2, the number b had in set 1.
    EXPECT_EQ(CurrentSet(), (Strings{Row(2, 1, *a), Row(2, 2, *c)}));
    // Both rows of the first set are ended by the second operation, also the one of a, which has a
    // new row in set 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_superspot_sets WHERE ss_set_id = 1 AND valid_to = ?",
                    {SqlParam::Int(second)}),
              2);
    // Only the new superspot got link rows; the old links stay.
    EXPECT_EQ(Links(), 4);
    // Three superspot rows exist: a, b and c. Dropping b from the set did not delete it, and
    // keeping a did not add another.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_superspots"), 3);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotRowStoreTest, ASuperSpotWithoutEntriesIsSkippedAndLeavesAGap)
{
    auto a = Made({{0, 1}});
    SuperSpot empty;
    auto b = Made({{0, 2}, {1, 2}});
    StoreSet({a.get(), &empty, b.get()}, true);
    // It keeps id 0, so nothing was inserted for it, yet it uses up member number 2 and b becomes
    // number 3.
    EXPECT_EQ(empty.DatabaseId(), 0);
    EXPECT_EQ(CurrentSet(), (Strings{Row(1, 1, *a), Row(1, 3, *b)}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_superspots"), 2);
}

TEST_P(SuperSpotRowStoreTest, EstimatedPositionsGetNoLinkRows)
{
    auto a = Made({{0, 1}});
    // Here the entry is a packed position instead of a spot. The superspot thus has two entries
    // but only one real spot to link, hence the single row expected below.
    ASSERT_TRUE(a->AddSpot(gels_[1], SuperSpot::PackPosition(12.0f, 7.0f)));
    StoreSet({a.get()}, true);
    EXPECT_EQ(Links(), 1);
    EXPECT_EQ(Links("gel_id = " + std::to_string(gels_[1]->DatabaseId())), 0);
}

TEST_P(SuperSpotRowStoreTest, AppendingToAnExperimentWithoutSetsUsesSetZeroButAnInsertedSuperSpotSetOne)
{
    struct Case {
        const char* name;
        bool insert;
        std::string set;
    };
    const Case cases[] = {{"appended set", false, "0"}, {"inserted superspot", true, "1"}};
    // Both rounds must start from an experiment without sets, so each one removes its rows at the
    // end. Only then do the unfiltered queries see a single row.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const int operation = Begin("MULTIMATCH", experiment_->DatabaseId());
        auto a = Made({{0, 3}});
        if (row.insert) {
            // A result of 0 would mean that no superspot was inserted.
            EXPECT_NE(Rows().InsertSuperSpot(operation, experiment_->DatabaseId(), false), 0);
        } else {
            EXPECT_TRUE(Rows().StoreSuperSpotSet(operation, experiment_->DatabaseId(), std::vector<SuperSpot*>{a.get()}, false));
        }
        EXPECT_TRUE(Db().Commit());
        EXPECT_EQ(Column("SELECT ss_set_id FROM tqt_superspot_sets"), (Strings{row.set}));
        EXPECT_EQ(Column("SELECT id FROM tqt_superspot_sets"), (Strings{"1"}));
        // Takes away the set rows themselves instead of ending them, because an ended set could
        // still affect the number of the next one.
        ASSERT_TRUE(Db().ExecuteSql("DELETE FROM tqt_superspot_sets"));
        ASSERT_TRUE(Db().ExecuteSql("DELETE FROM tqt_spot_superspots"));
        EXPECT_TRUE(Db().Commit());
    }
}

TEST_P(SuperSpotRowStoreTest, SuperSpotsThatHaveIdsGetSetRowsButNoLinksAndStillLinkTheirSpots)
{
    auto a = Made({{0, 1}, {1, 2}});
    StoreSet({a.get()}, true);
    ASSERT_EQ(Links(), 2);
    // The first store pointed the spots at a. Clearing them shows that the second store sets the
    // pointers even when it writes no link rows.
    SpotOf(0, 1)->SetSuperSpot(nullptr);
    SpotOf(1, 2)->SetSuperSpot(nullptr);

    StoreSet({a.get()}, true);
    // The two rows from the first store are still the only ones, as a came in with an id.
    EXPECT_EQ(Links(), 2);
    EXPECT_EQ(CurrentSet(), (Strings{Row(2, 1, *a)}));
    EXPECT_EQ(SpotOf(0, 1)->GetSuperSpot(), a.get());
    EXPECT_EQ(SpotOf(1, 2)->GetSuperSpot(), a.get());
}

TEST_P(SuperSpotRowStoreTest, ManySuperSpotsGetTheirRowsInOrderAcrossSeveralBatches)
{
    // More rows than one batch of any engine holds, and a last batch that
    // is shorter.
    constexpr int kCount = 1203;
    std::vector<std::unique_ptr<SuperSpot>> owned;
    std::vector<SuperSpot*> superSpots;
    for (int k = 0; k < kCount; ++k) {
        // Spreads the members over the three spots of each gel: k = 0 takes spots 1 and 2, k = 1
        // takes 2 and 3, and k = 2 takes 3 and 1. Spots are shared by many superspots on purpose.
        owned.push_back(Made({{0, k % 3 + 1}, {1, (k + 1) % 3 + 1}}));
        superSpots.push_back(owned.back().get());
    }
    const int operation = StoreSet(superSpots, true);
    EXPECT_TRUE(ui_.errors.empty());

    Strings expectedSet;
    Strings expectedLinks;
    for (int k = 0; k < kCount; ++k) {
        const SuperSpot& superSpot = *superSpots[static_cast<std::size_t>(k)];
        ASSERT_NE(superSpot.DatabaseId(), 0);
        // Ids must rise strictly in the order of the input. The expected lists below are built in
        // that order and are compared with rows sorted by id.
        if (k > 0) {
            EXPECT_LT(superSpots[static_cast<std::size_t>(k - 1)]->DatabaseId(), superSpot.DatabaseId());
        }
        expectedSet.push_back(Row(1, k + 1, superSpot));
        const std::string id = std::to_string(superSpot.DatabaseId());
        // The link of the first gel is expected before that of the second, which matches the
        // sorting by gel_id as long as the first gel has the lower database id.
        expectedLinks.push_back(id + "/" + std::to_string(gels_[0]->DatabaseId()) + "/" + std::to_string(k % 3 + 1));
        expectedLinks.push_back(id + "/" + std::to_string(gels_[1]->DatabaseId()) + "/" +
                                std::to_string((k + 1) % 3 + 1));
    }
    EXPECT_EQ(CurrentSet(), expectedSet);

    // Shared by the three queries so that their results line up row by row. The condition on
    // valid_from limits them to links written by this operation.
    const std::string order = " FROM tqt_spot_superspots WHERE valid_from = ? AND exper_id = ? ORDER BY ss_id, gel_id";
    const SqlParams params = {SqlParam::Int(operation), SqlParam::Int(experiment_->DatabaseId())};
    const Strings ids = Column("SELECT ss_id" + order, params);
    const Strings gels = Column("SELECT gel_id" + order, params);
    const Strings spots = Column("SELECT spot_id" + order, params);
    Strings links;
    for (std::size_t i = 0; i < ids.size(); ++i)
        links.push_back(ids[i] + "/" + gels[i] + "/" + spots[i]);
    EXPECT_EQ(links, expectedLinks);
    // Counts without the filter on the operation, so a stray link written under another one would
    // show up here.
    EXPECT_EQ(Links(), 2 * kCount);
    // Every spot points at the last superspot that holds it.
    EXPECT_EQ(SpotOf(0, 1)->GetSuperSpot(), superSpots[kCount - 3]);
    // Index 1202 is the last one with spot 1 on the second gel, since 1203 % 3 = 0. On the first
    // gel it is 1200, since 1200 % 3 = 0 and the two after it take spots 2 and 3.
    EXPECT_EQ(SpotOf(1, 1)->GetSuperSpot(), superSpots[kCount - 1]);
}

TEST_P(SuperSpotRowStoreTest, AFailingBatchIsReportedCommitsNothingAndPointsNoSpot)
{
    struct Case {
        const char* name;
        const char* table;  // whose inserts the engine refuses
    };
    // The two tables are refused in turn, so the store is seen to fail both while writing set rows
    // and while writing links.
    const Case cases[] = {{"set rows", "tqt_superspot_sets"}, {"link rows", "tqt_spot_superspots"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string table = row.table;
        // The trigger syntax differs between the engines, but both forms raise an error with the
        // same text, which the test looks for in the report.
        ASSERT_TRUE(Db().ExecuteSql(
            IsSqlite() ? "CREATE TRIGGER tq_fail BEFORE INSERT ON " + table +
                             " BEGIN SELECT RAISE(ABORT, 'injected'); END"
                       : "CREATE TRIGGER tq_fail BEFORE INSERT ON " + table +
                             " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'"))
            << Db().ErrorDetails();
        // SQLite creates a trigger inside the open transaction. Without this commit the rollback
        // further down would remove it, and dropping it would then fail.
        EXPECT_TRUE(Db().Commit());
        std::vector<std::unique_ptr<SuperSpot>> owned;
        std::vector<SuperSpot*> superSpots;
        for (int k = 0; k < 60; ++k) {
            owned.push_back(Made({{0, k % 3 + 1}}));
            superSpots.push_back(owned.back().get());
        }
        // Done after the superspots are made and before they are stored, so a pointer found
        // afterwards can only have come from the failed store.
        for (Gel* gel : gels_) {
            for (int id = 1; id <= 3; ++id)
                gel->Spots().ItemAt(id - 1)->SetSuperSpot(nullptr);
        }
        // The errors of the first round would otherwise be counted in the second.
        ui_.errors.clear();
        StoreSet(superSpots, true, false);
        // The failure is reported once, not once for each of the 60 superspots.
        ASSERT_EQ(ui_.errors.size(), 1u);
        EXPECT_NE(ui_.errors[0].details.find("injected"), std::string::npos) << ui_.errors[0].details;
        EXPECT_EQ(SpotOf(0, 1)->GetSuperSpot(), nullptr);
        // Nothing was committed: the caller's rollback takes every row back.
        ASSERT_TRUE(Db().Rollback());
        // The superspot, link and set rows must all be gone, including those written before the
        // refused insert.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_superspot_sets"), 0);
        EXPECT_EQ(Links(), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_superspots"), 0);
        // The next round creates a trigger of the same name, so this one has to go first, and the
        // commit makes that final.
        ASSERT_TRUE(Db().ExecuteSql("DROP TRIGGER tq_fail"));
        EXPECT_TRUE(Db().Commit());
    }
}

TEST_P(SuperSpotRowStoreTest, InsertedSuperSpotsContinueTheCurrentSetAcrossABatch)
{
    auto a = Made({{0, 1}});
    auto b = Made({{0, 2}});
    StoreSet({a.get(), b.get()}, true);

    const int operation = Begin("IMPORT", experiment_->DatabaseId());
    // Both inserts go through this one object. Rows() would give the second call, which passes
    // true, a new object that knows nothing of the first.
    SuperSpotRowStore batch(Db());
    const int first = batch.InsertSuperSpot(operation, experiment_->DatabaseId(), false);
    const int second = batch.InsertSuperSpot(operation, experiment_->DatabaseId(), true);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_GT(second, first);
    EXPECT_TRUE(Db().Commit());
    // The set already has members 1 and 2, so the inserted superspots become 3 and 4 of the same
    // set, and no new set is begun.
    EXPECT_EQ(CurrentSet(), (Strings{Row(1, 1, *a), Row(1, 2, *b), "1/3/" + std::to_string(first),
                                     "1/4/" + std::to_string(second)}));
    // Still only the links of a and b: an inserted superspot brings a set row but no spots.
    EXPECT_EQ(Links(), 2);
}

TEST_P(SuperSpotRowStoreTest, RemovingASuperSpotEndsOnlyItsMembership)
{
    auto a = Made({{0, 1}});
    auto b = Made({{0, 2}});
    StoreSet({a.get(), b.get()}, true);

    // With -1 as the operation nothing is ended, and both members stay current.
    Rows().RemoveSuperSpotFromSet(-1, experiment_->DatabaseId(), a->DatabaseId());
    EXPECT_EQ(CurrentSet().size(), 2u);

    const int operation = Begin("MOVE_SPOT", experiment_->DatabaseId());
    Rows().RemoveSuperSpotFromSet(operation, experiment_->DatabaseId(), a->DatabaseId());
    EXPECT_TRUE(Db().Commit());
    // The remaining member keeps number 2; the gap left by a is not closed.
    EXPECT_EQ(CurrentSet(), (Strings{Row(1, 2, *b)}));
    // The row of a is still there, ended with the number of the removing operation.
    EXPECT_EQ(Column("SELECT valid_to FROM tqt_superspot_sets WHERE ss_id = ?", {SqlParam::Int(a->DatabaseId())}),
              (Strings{std::to_string(operation)}));
    EXPECT_EQ(Links(), 2);
}

TEST_P(SuperSpotRowStoreTest, LoadingConnectsTheCurrentSetAndLeavesUnknownSuperSpotsAsIds)
{
    auto a = Made({{0, 1}, {1, 1}});
    auto b = Made({{0, 2}, {1, 3}});
    auto gone = Made({{0, 3}});
    StoreSet({a.get(), b.get(), gone.get()}, true);
    const int operation = Begin("MOVE_SPOT", experiment_->DatabaseId());
    Rows().RemoveSuperSpotFromSet(operation, experiment_->DatabaseId(), gone->DatabaseId());
    // A link to a spot the gel does not have is skipped.
    ASSERT_TRUE(Db().ExecuteBound(
        "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,?,?)",
        {SqlParam::Int(operation), SqlParam::Int(experiment_->DatabaseId()), SqlParam::Int(gels_[1]->DatabaseId()),
         SqlParam::Int(9), SqlParam::Int(b->DatabaseId())}));
    EXPECT_TRUE(Db().Commit());

    // A fresh load: the lists forget their links, the directory holds a
    // superspot for a but none for b.
    for (Gel* gel : gels_)
        gel->Spots().Unload();
    // Stands for the superspot that a multi-match would have created from the set: it has the id
    // of a but no entries until the links are loaded.
    SuperSpot loadedA;
    loadedA.SetDatabaseId(a->DatabaseId());
    MapDirectory directory;
    // The id was set just before, as Hold files the superspot under it. Nothing is held for b,
    // although b is still in the current set.
    directory.Hold(loadedA);
    Rows().LoadSuperSpots(*experiment_, directory);

    // The link to spot 9 on the second gel, which has only spots 1 to 3, must not be reported as
    // an error.
    EXPECT_TRUE(ui_.errors.empty());
    ASSERT_EQ(loadedA.Count(), 2);
    EXPECT_EQ(loadedA.GetSpotOnGel(gels_[0]), SpotOf(0, 1));
    EXPECT_EQ(loadedA.GetSpotOnGel(gels_[1]), SpotOf(1, 1));
    EXPECT_EQ(SpotOf(0, 1)->GetSuperSpot(), &loadedA);
    EXPECT_EQ(SpotOf(1, 1)->GetSuperSpot(), &loadedA);
    for (Spot* spot : {SpotOf(0, 2), SpotOf(1, 3)}) {
        EXPECT_FALSE(spot->HasSuperSpot());
        // An unresolved link keeps the database id as id * 2 + 1, so id 5 is held as 11. The value
        // is never 0, yet HasSuperSpot says false for it.
        EXPECT_EQ(spot->superSpotLink, static_cast<uintptr_t>(b->DatabaseId()) * 2 + 1);
    }
    // The superspot that left the set connects nothing.
    EXPECT_EQ(SpotOf(0, 3)->superSpotLink, 0u);
}

TEST_P(SuperSpotRowStoreTest, LinkedSuperSpotsShareASpotNewestFirst)
{
    auto a = Made({{0, 1}, {1, 1}});
    auto lonely = Made({{0, 3}});
    StoreSet({a.get(), lonely.get()}, true);
    // A superspot that shares no spot with others still finds itself.
    EXPECT_EQ(Linked(lonely->DatabaseId(), false), (Ids{lonely->DatabaseId()}));
    // With annotatedOnly set, even the superspot itself is left out while it has no annotation.
    EXPECT_EQ(Linked(a->DatabaseId(), true), Ids{});

    // Moving spot 2 of gel 1 into a stores a again under a new id.
    const int oldA = a->DatabaseId();
    const int operation = Begin("MOVE_SPOT", experiment_->DatabaseId());
    Rows().RemoveSuperSpotFromSet(operation, experiment_->DatabaseId(), oldA);
    // The gel's earlier spot is taken out first, so that a holds spot 2 instead of spot 1 there.
    a->RemoveGel(gels_[1]);
    ASSERT_TRUE(a->AddSpot(gels_[1], SpotOf(1, 2)));
    // Without the reset to 0 the store would keep the old id and write no link rows, as it does
    // for superspots that already have one.
    a->SetDatabaseId(0);
    EXPECT_TRUE(Rows().StoreSuperSpotSet(operation, experiment_->DatabaseId(), std::vector<SuperSpot*>{a.get()}, false));
    ASSERT_GT(a->DatabaseId(), oldA);
    // Appending continues after the highest member, so a comes back as number 3 and its old number
    // 1 is not used again.
    EXPECT_EQ(CurrentSet(), (Strings{Row(1, 2, *lonely), Row(1, 3, *a)}));

    // The old and the new superspot both hold spot 1 of the first gel, which links them. The
    // higher id comes first, whichever of the two is asked for.
    EXPECT_EQ(Linked(a->DatabaseId(), false), (Ids{a->DatabaseId(), oldA}));
    EXPECT_EQ(Linked(oldA, false), (Ids{a->DatabaseId(), oldA}));

    // Only the old superspot carries old-style texts.
    const std::string name = "kinase";
    ASSERT_GT(Store().InsertObjectInfo(operation, 0, 0, "SUPER_SPOT", oldA, "NAME", 0, &name, false), 0);
    EXPECT_TRUE(Db().Commit());
    // The new superspot has no text of its own, so only the old one passes the filter, although
    // the search starts from the new one.
    EXPECT_EQ(Linked(a->DatabaseId(), true), (Ids{oldA}));
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SuperSpotRowStoreTest, ADescriptionNamesTheDateTheGelsAndTheExperiments)
{
    auto a = Made({{0, 1}, {1, 1}});
    StoreSet({a.get()}, true);

    Strings texts{"before"};
    // The result is the size of the whole list, not the number of added texts: one entry was there
    // and three were appended.
    ASSERT_EQ(Rows().DescribeSuperSpot(a->DatabaseId(), texts), 4);
    EXPECT_EQ(texts[0], "before");
    // The engine's date form: "YYYY.MM.DD".
    ASSERT_EQ(texts[1].size(), 10u);
    EXPECT_EQ(texts[1][4], '.');
    EXPECT_EQ(texts[1][7], '.');
    Strings expectedGels{gels_[0]->GetName() + "\n", gels_[1]->GetName() + "\n"};
    // Splits the gel text after its first line break, so each part keeps its own. Both sides are
    // then sorted, because the order of the gels is not part of what is checked.
    Strings gotGels{texts[2].substr(0, texts[2].find('\n') + 1), texts[2].substr(texts[2].find('\n') + 1)};
    std::sort(expectedGels.begin(), expectedGels.end());
    std::sort(gotGels.begin(), gotGels.end());
    EXPECT_EQ(gotGels, expectedGels);
    EXPECT_EQ(texts[3], "superspots\n");

    // A later set without it still names the experiment.
    auto b = Made({{0, 2}});
    StoreSet({b.get()}, true);
    Strings again;
    // The list was empty this time, so the count is 3 and the experiment text is at index 2
    // instead of 3.
    ASSERT_EQ(Rows().DescribeSuperSpot(a->DatabaseId(), again), 3);
    EXPECT_EQ(again[2], "superspots\n");

    Strings unknown;
    // An id without rows still appends three texts, all empty, and raises no error, so a caller
    // can rely on the positions.
    EXPECT_EQ(Rows().DescribeSuperSpot(a->DatabaseId() + 100, unknown), 3);
    EXPECT_EQ(unknown, (Strings{"", "", ""}));
    EXPECT_TRUE(ui_.errors.empty());
}

// Runs each TEST_P above once for every engine the macro supplies.
TQ_INSTANTIATE_ENGINES(SuperSpotRowStoreTest);

}  // namespace
