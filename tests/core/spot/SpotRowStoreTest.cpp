// Spot rows on every engine: storing, updating and reading spots, the lazy
// spot list and outlines loaded on demand.

#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/spot/SpotDataStream.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Builds a spot whose values all follow from its id and x, so a row that comes back under the
// wrong spot shows: y is twice x, the intensity is 100 times the id, and outline point i is (id +
// i, i % 300). The modulo keeps the second coordinate between 0 and 299 even for a 3000-point
// outline.
std::unique_ptr<DetailedSpot> Detailed(int id, float x, uint32_t flags, int points = 4)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, x, 2 * x, 3.0f, 0, 1.0f);
    spot->id = id;
    spot->flags = flags;
    // The active state is derived from the flags, so this has to follow their assignment.
    spot->UpdateActive();
    spot->intensity = 100.0f * static_cast<float>(id);
    spot->minimumGray = 10;
    spot->outline.backgroundLevel = 12;
    for (int i = 0; i < points; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(id + i), static_cast<int16_t>(i % 300)});
    return spot;
}

// Gives each test one experiment with a single gel that already has a row, since spot rows are
// keyed by the gel's database id.
class SpotRowStoreTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone. Without this
        // check the lines below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        experiment_ = &Create("spots");
        GelGroup& group = GroupWithGels(*experiment_, 1);
        gel_ = group.Item(0);
        ASSERT_NE(gel_, nullptr);
        ASSERT_NE(gel_->DatabaseId(), 0);
    }

    // A store is made afresh for each call, over the fixture's one connection, so transactions
    // span the calls. The overload below that takes a string counts rows instead.
    SpotRowStore Rows() { return SpotRowStore(Db()); }

    // Stores the spots under a new operation and commits; the operation.
    int StoreSpots(const std::vector<DetailedSpot*>& spots, bool replace = false)
    {
        // The operation's id becomes valid_from of the rows it writes, and valid_to of the
        // versions it replaces. EXPECT is used because gtest's ASSERT macros need a function that
        // returns void.
        const int operation = Begin("DETECT_SPOTS", experiment_->DatabaseId());
        EXPECT_TRUE(Rows().StoreSpots(operation, *gel_, spots, replace));
        EXPECT_TRUE(Db().Commit());
        return operation;
    }

    // The condition is pasted into the SQL as it stands, and only the gel id is bound. Superseded
    // versions count too unless the condition asks for valid_to IS NULL.
    int Rows(const std::string& where)
    {
        return Count("SELECT COUNT(*) FROM tqt_spots WHERE gel_id = ? AND " + where, {SqlParam::Int(gel_->DatabaseId())});
    }

    Experiment* experiment_ = nullptr;
    Gel* gel_ = nullptr;
};

TEST_P(SpotRowStoreTest, StoredSpotsComeBackWithoutTransientFlagsAndWithTheActiveRule)
{
    // Three cases for the active rule: reasons that are not stored, a reason overruled by hand,
    // and a reason that is stored and counts. The third spot has 12 points rather than 4, so its
    // outline can be told from the others.
    const auto transient = Detailed(1, 10, Spot::kOutsideCrop | Spot::kOutsideClipRange);
    const auto manual = Detailed(2, 20, Spot::kManualActive | 0x800);
    const auto small = Detailed(3, 30, 0x800, 12);
    StoreSpots({transient.get(), manual.get(), small.get()});
    EXPECT_TRUE(ui_.errors.empty());
    // In memory the spot keeps its flags.
    EXPECT_EQ(transient->flags, Spot::kOutsideCrop | Spot::kOutsideClipRange);
    // Inactive here, yet its row below is active: the stored state is worked out from the flags
    // that remain once the transient ones are removed.
    EXPECT_FALSE(transient->active);

    // Spot 1 loses both its bits and stores 0. Spot 2 keeps 0x20000 + 0x800 = 131072 + 2048 =
    // 133120, and spot 3 keeps 0x800 = 2048.
    EXPECT_EQ(Column("SELECT flags FROM tqt_spots ORDER BY id"), (Strings{"0", "133120", "2048"}));
    EXPECT_EQ(Rows("actv = 1"), 2);
    EXPECT_EQ(Rows("actv = 0 AND id = 3"), 1);

    // The gel's list loads the positions on first access.
    SpotList& list = gel_->Spots();
    // Dropping the list makes the next access read the rows, so the checks below see stored values
    // and not leftovers in memory.
    list.Unload();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0].flags, 0u);
    EXPECT_TRUE(list[0].active);
    EXPECT_TRUE(list[1].active);
    EXPECT_FALSE(list[2].active);
    EXPECT_FLOAT_EQ(list[2].x, 30.0f);
    EXPECT_FLOAT_EQ(list[2].y, 60.0f);
    EXPECT_FLOAT_EQ(list[2].intensity, 300.0f);
    // Reading the list leaves outlines out. GetOutline fetches the record when it is first asked
    // for.
    EXPECT_FALSE(list[2].HasLoadedOutline());

    // The outline comes on demand, and again for a copy.
    EXPECT_EQ(list[2].GetOutline().points, small->outline.points);
    EXPECT_EQ(list[2].GetOutline().backgroundLevel, 12);
    const Spot copy(list[2]);
    EXPECT_FALSE(copy.HasLoadedOutline());
    // Copying a spot drops its outline, so the 12 points here are read again. The copy is told
    // which gel to read them from.
    Spot copied(copy);
    EXPECT_EQ(copied.GetOutline(gel_).Count(), 12);

    std::vector<std::unique_ptr<DetailedSpot>> all;
    // Unlike the lazy list, LoadSpots brings the outlines along with the rows.
    Rows().LoadSpots(gel_->GetExperimentId(), gel_->DatabaseId(), all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->flags, Spot::kManualActive | 0x800u);
    EXPECT_EQ(all[0]->outline.points, transient->outline.points);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SpotRowStoreTest, LinksOfManySpotsAreWrittenWholeAcrossBatches)
{
    // More links than one batch of any engine holds; spots without a
    // superspot get none.
    constexpr int kSpots = 2405;
    int superSpotIds[3] = {};
    const int made = Begin("MULTIMATCH", experiment_->DatabaseId());
    // The ids are taken from the inserts, not assumed, because the links must name superspots that
    // exist.
    for (int& id : superSpotIds)
        ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(made)}, id));
    EXPECT_TRUE(Db().Commit());
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> spots;
    Strings expected;
    for (int id = 1; id <= kSpots; ++id) {
        owned.push_back(Detailed(id, static_cast<float>(id), 0, 1));
        // Only odd ids get a link, and id % 3 spreads them over the three superspots: spot 1 takes
        // index 1, spot 3 index 0 and spot 5 index 2. A link shifted by one place in a batch would
        // therefore show up as a wrong pair.
        if (id % 2 == 1) {
            const int superSpotId = superSpotIds[id % 3];
            owned.back()->SetSuperSpotIdLink(superSpotId);
            expected.push_back(std::to_string(id) + "/" + std::to_string(superSpotId));
        }
        spots.push_back(owned.back().get());
    }
    const int operation = StoreSpots(spots);
    const std::string order = " FROM tqt_spot_superspots WHERE valid_from = ? AND exper_id = ? AND gel_id = ?"
                              " ORDER BY spot_id";
    const SqlParams params = {SqlParam::Int(operation), SqlParam::Int(experiment_->DatabaseId()),
                              SqlParam::Int(gel_->DatabaseId())};
    // The two queries share their conditions and their order, and a spot has one link in this
    // operation, so entry i of both lists belongs to the same spot.
    const Strings ids = Column("SELECT spot_id" + order, params);
    const Strings superSpots = Column("SELECT ss_id" + order, params);
    Strings links;
    for (std::size_t i = 0; i < ids.size(); ++i)
        links.push_back(ids[i] + "/" + superSpots[i]);
    EXPECT_EQ(links, expected);
    // Of the ids 1 to 2405, (2405 + 1) / 2 = 1203 are odd. Counting without a condition also shows
    // that the even ones left no link rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spot_superspots"), (kSpots + 1) / 2);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(SpotRowStoreTest, AnUpdateEndsExactlyTheCurrentVersionAndKeepsTheLink)
{
    int superSpotId = 0;
    const int first = Begin("MULTIMATCH", experiment_->DatabaseId());
    ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(first)}, superSpotId));
    auto one = Detailed(1, 10, 0);
    auto two = Detailed(2, 20, 0);
    // Only spot 2 is linked, and only spot 2 is updated later, so spot 1 serves as the untouched
    // neighbour.
    two->SetSuperSpotIdLink(superSpotId);
    const int stored = StoreSpots({one.get(), two.get()});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spot_superspots WHERE spot_id = 2 AND ss_id = ?",
                    {SqlParam::Int(superSpotId)}),
              1);

    two->x = 25.0f;
    // With replace set, the current row is ended and a new one added; the old position stays
    // readable as history.
    const int moved = StoreSpots({two.get()}, true);
    two->x = 27.0f;
    const int movedAgain = StoreSpots({two.get()}, true);
    EXPECT_EQ(Rows("id = 2"), 3);
    // Three versions form a chain: the first ends at the operation that began the second, the
    // second at the one that began the third, and the third is open. An update that ended all
    // older rows again would overwrite the first valid_to with movedAgain.
    EXPECT_EQ(Column("SELECT valid_to FROM tqt_spots WHERE id = 2 ORDER BY valid_from"),
              (Strings{std::to_string(moved), std::to_string(movedAgain), "<null>"}));
    EXPECT_EQ(Column("SELECT valid_from FROM tqt_spots WHERE id = 2 AND valid_to IS NULL"),
              (Strings{std::to_string(movedAgain)}));
    EXPECT_EQ(Rows("id = 1 AND valid_to IS NULL AND valid_from = " + std::to_string(stored)), 1);
    // Two updates of a linked spot neither duplicate its link nor remove it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spot_superspots"), 1);

    // Three rows share this id, and the one without an end must be the one chosen.
    const std::unique_ptr<DetailedSpot> loaded =
        Rows().LoadSpot(gel_->GetExperimentId(), gel_->DatabaseId(), *two);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->x, 27.0f);
}

TEST_P(SpotRowStoreTest, IdsThatSkipANumberAreReportedAsCorrupted)
{
    auto a = Detailed(1, 1, 0);
    auto b = Detailed(2, 2, 0);
    // Ids are expected to run 1, 2, 3 without a gap. The third row has id 4, which yields the "4
    // instead of 3" in the message.
    auto c = Detailed(4, 4, 0);
    StoreSpots({a.get(), b.get(), c.get()});
    // The load reports through the core's question, so earlier calls are cleared to leave just the
    // one this load makes.
    core_.askCalls.clear();
    gel_->Spots().Unload();
    // The corruption is reported but does not stop the load: all three spots are still in the
    // list.
    EXPECT_EQ(gel_->Spots().GetCount(), 3);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Gel " + std::to_string(gel_->DatabaseId()) +
                                          " contains 1 corrupted spots (first spot id = 4 instead of 3).\n"
                                          "Please redetect all spots.");
}

TEST_P(SpotRowStoreTest, NothingIsStoredWithoutAnOperationOrAGelId)
{
    auto a = Detailed(1, 1, 0);
    DetailedSpot* spots[] = {a.get(), nullptr};
    // An operation of -1 makes the store a no-op that returns true, so callers need no special
    // case for it.
    EXPECT_TRUE(Rows().StoreSpots(-1, *gel_, spots, false));
    Gel unstored(nullptr, 0x10000);  // low 16 bits zero
    // The operation is a real one this time, so the gel's id alone is what keeps the rows from
    // being written.
    EXPECT_TRUE(Rows().StoreSpots(Begin("DETECT_SPOTS", experiment_->DatabaseId()), unstored, spots, false));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots"), 0);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SpotRowStoreTest, RecordsOfAnyLengthLoadAndABusyStatementRunsNothing)
{
    // 3000 points: a 24,087-byte record, well past a 9999-byte read.
    auto big = Detailed(1, 5, 0, 3000);
    StoreSpots({big.get()});
    const std::unique_ptr<DetailedSpot> loaded = Rows().LoadSpot(gel_->GetExperimentId(), gel_->DatabaseId(), *big);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->outline.points, big->outline.points);
    EXPECT_EQ(SpotDataStream::RecordSize(3000), 24087u);

    // While the statement is in use, LoadSpot returns null and reports no error, so a caller must
    // be ready for null without a message. The state is reset before the test ends.
    Db().SetStatementBusy(true);
    EXPECT_EQ(Rows().LoadSpot(gel_->GetExperimentId(), gel_->DatabaseId(), *big), nullptr);
    Db().SetStatementBusy(false);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(SpotRowStoreTest, ManySpotsOfUnequalRecordsComeBackEachWithItsOwnRecord)
{
    // More spots than one batch of rows per execution holds on any engine,
    // with records from a few bytes to 24 kB side by side, so that a batch
    // of unequal records and a last, shorter batch both occur.
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    std::vector<DetailedSpot*> pointers;
    for (int id = 1; id <= 2345; ++id) {
        // The point counts jump between 0 and 60: id 1 gets 37, id 2 gets 74 % 61 = 13, and id 61
        // gets none, so empty outlines are covered as well. Spot 1500 alone gets 3000 points and
        // stands among short neighbours.
        const int points = id == 1500 ? 3000 : (id * 37) % 61;
        spots.push_back(Detailed(id, static_cast<float>(id % 700), id % 5 == 0 ? Spot::kOutsideCrop : 0x800u, points));
        pointers.push_back(spots.back().get());
    }
    StoreSpots(pointers);
    EXPECT_TRUE(ui_.errors.empty());
    std::vector<std::unique_ptr<DetailedSpot>> loaded;
    Rows().LoadSpots(gel_->GetExperimentId(), gel_->DatabaseId(), loaded);
    // The loop indexes both lists by the same i, so a differing size has to end the test here.
    ASSERT_EQ(loaded.size(), spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const DetailedSpot& a = *spots[i];
        const DetailedSpot& b = *loaded[i];
        SCOPED_TRACE(a.id);
        // Rows must come back in id order. A mismatch stops the test at once instead of failing
        // for each spot that follows.
        ASSERT_EQ(b.id, a.id);
        // The values are whole numbers that a float holds exactly, so plain equality is right.
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.intensity, a.intensity);
        // Every fifth spot carried just a transient flag and comes back with 0; the others keep
        // 0x800.
        EXPECT_EQ(b.flags, a.flags & ~Spot::kTransientFlags);
        ASSERT_EQ(b.outline.points, a.outline.points);
    }
}

// A row the database refuses in the middle of a batch (a position that is
// not a number, which neither engine stores in its NOT NULL column) is
// reported, and after the caller rolls the operation back the same spots,
// now with their position, are stored whole, each with its own record: a
// failed batch leaves nothing behind that a later one would send.
TEST_P(SpotRowStoreTest, ARowRefusedInTheMiddleOfABatchIsReportedAndTheNextStoreIsWhole)
{
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    std::vector<DetailedSpot*> pointers;
    for (int id = 1; id <= 1500; ++id) {
        spots.push_back(Detailed(id, static_cast<float>(id % 500), 0x800u, (id * 13) % 50));
        pointers.push_back(spots.back().get());
    }
    // Index 700 is the spot with id 701, with good rows before and after it.
    spots[700]->x = std::numeric_limits<float>::quiet_NaN();
    const int operation = Begin("DETECT_SPOTS", experiment_->DatabaseId());
    // Calls the store directly, since the fixture's helper expects success and commits.
    EXPECT_FALSE(Rows().StoreSpots(operation, *gel_, pointers, false));
    EXPECT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(Db().Rollback());
    // The condition matches any row of the gel, so this shows that the good rows sent before the
    // refused one are gone too.
    EXPECT_EQ(Rows("1 = 1"), 0);

    // Otherwise the expected error of the first attempt would fail the check after the second.
    ui_.errors.clear();
    spots[700]->x = 7.0f;
    StoreSpots(pointers);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    std::vector<std::unique_ptr<DetailedSpot>> loaded;
    Rows().LoadSpots(gel_->GetExperimentId(), gel_->DatabaseId(), loaded);
    ASSERT_EQ(loaded.size(), spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(spots[i]->id);
        ASSERT_EQ(loaded[i]->id, spots[i]->id);
        EXPECT_EQ(loaded[i]->x, spots[i]->x);
        EXPECT_EQ(loaded[i]->outline.points, spots[i]->outline.points);
    }
}

TEST_P(SpotRowStoreTest, StoringFlagsKeepsTheDataRecordAndRefusesUnknownIds)
{
    // Seven points instead of the default four, so the outline compared at the end is recognisably
    // this spot's.
    auto a = Detailed(1, 1, 0, 7);
    auto b = Detailed(2, 2, 0);
    StoreSpots({a.get(), b.get()});
    SpotList& list = gel_->Spots();
    list.Unload();
    ASSERT_EQ(list.GetCount(), 2);

    Spot stranger;
    stranger.id = 3;
    // A known spot stands before the unknown one. The row count below stays at 2, so one unknown
    // id keeps the whole call from adding a version, though it still returns true.
    Spot* unknown[] = {&list[0], &stranger};
    EXPECT_TRUE(Rows().StoreSpotFlags(Begin("DEACTIVATE_SPOTS", experiment_->DatabaseId()), *gel_, unknown));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots"), 2);

    list[0].SetManualActive(false);
    // The intensity is a column of its own and is written along with the flags.
    list[0].intensity = 55.0f;
    Spot* changed[] = {&list[0]};
    EXPECT_TRUE(Rows().StoreSpotFlags(Begin("DEACTIVATE_SPOTS", experiment_->DatabaseId()), *gel_, changed));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Rows("id = 1 AND valid_to IS NULL AND actv = 0"), 1);
    const std::unique_ptr<DetailedSpot> loaded = Rows().LoadSpot(gel_->GetExperimentId(), gel_->DatabaseId(), list[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->flags, Spot::kManualInactive);
    EXPECT_FLOAT_EQ(loaded->intensity, 55.0f);
    // The list's spot had no outline loaded when its flags were stored, so these points can only
    // come from the data record of the earlier version.
    EXPECT_EQ(loaded->outline.points, a->outline.points);
}

TEST_P(SpotRowStoreTest, ReloadRefreshesSpotsByIdAndDropsTheirOutlines)
{
    auto a = Detailed(1, 1, 0);
    StoreSpots({a.get()});
    SpotList& list = gel_->Spots();
    list.Unload();
    ASSERT_EQ(list.GetCount(), 1);
    list[0].GetOutline();
    ASSERT_TRUE(list[0].HasLoadedOutline());

    // This object is separate from the list's spot, which keeps the old position until Reload
    // reads the new row.
    a->x = 40.0f;
    StoreSpots({a.get()}, true);
    list.Reload(false);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_FLOAT_EQ(list[0].x, 40.0f);
    // The cached outline belonged to the earlier version, so it is dropped and the next GetOutline
    // reads again.
    EXPECT_FALSE(list[0].HasLoadedOutline());
}

// The superspot's legacy texts are ended under its own change.
class OwnerOf : public SuperSpotOwner {
public:
    // Keeps a reference, so the experiment must outlive the owner.
    explicit OwnerOf(Experiment& experiment) : experiment_(experiment) {}
    Experiment* GetExperiment() const override { return &experiment_; }
    bool TransformPoint(Gel&, Gel&, float&, float&) const override { return false; }

private:
    Experiment& experiment_;
};

TEST_P(SpotRowStoreTest, LoadingTheAnnotationsEndsTheLegacyTexts)
{
    const int op = Begin("MULTIMATCH", experiment_->DatabaseId());
    int superSpotId = 0;
    ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(op)}, superSpotId));
    for (const char* key : {"NAME", "ANNOT", "URL"}) {
        const std::string text = std::string("old ") + key;
        Store().InsertObjectInfo(op, 0, experiment_->DatabaseId(), "SUPER_SPOT", superSpotId, key, 0, &text, false);
    }
    EXPECT_TRUE(Db().Commit());
    OwnerOf owner(*experiment_);
    SuperSpot superSpot(&owner);
    superSpot.SetDatabaseId(superSpotId);
    // Texts set in memory beforehand make the empty name below meaningful: loading has to clear
    // them.
    superSpot.SetTexts("a", "b", "c");
    // No operation is passed in, yet exactly one MODIFY_SPOT_ANNOT is found afterwards: the load
    // opens its own and ends all three texts under it.
    EXPECT_TRUE(superSpot.LoadAnnotations(-1));
    EXPECT_EQ(superSpot.Name(), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'SUPER_SPOT' AND valid_to IS NULL"), 0);
    EXPECT_EQ(OperationsOfType("MODIFY_SPOT_ANNOT").size(), 1u);
}

// Needs the experiment's gels loaded, so that the gels of a triplet find
// their IPS gel.
TEST_P(SpotRowStoreTest, MfaScaledSpotsAreNormalizedThroughTheirIpsPartner)
{
    GelGroup& group = GroupWithGels(*experiment_, 3);
    Gel* ipsA = group.Item(0);
    Gel* sampleA = group.Item(1);
    Gel* ipsB = group.Item(2);
    // The second argument groups the gels: ipsA and sampleA share 1, which is how sampleA finds
    // its IPS gel, while ipsB stands in group 2.
    ipsA->Info().SetMfaInfo(-1, 1, true);
    sampleA->Info().SetMfaInfo(-1, 1, false);
    ipsB->Info().SetMfaInfo(-1, 2, true);
    ASSERT_EQ(sampleA->GetIpsGel(), ipsA);
    experiment_->SelectWorkflowSteps(109);
    ASSERT_GE(experiment_->GetWorkflow().GetReachedStep().id, 109);
    experiment_->Settings().Live().RunMfaNormalization = true;
    // A factor of 1 leaves the intensities as they are, so the expected numbers come from the MFA
    // step alone.
    experiment_->Settings().Live().PreMatchNormalizationFactor = 1.0f;

    Spot partner, own, other;
    partner.gel = ipsA;
    partner.intensity = 20.0f;
    own.gel = sampleA;
    own.intensity = 10.0f;
    other.gel = ipsB;
    other.intensity = 125.0f;
    SuperSpot superSpot;
    ASSERT_TRUE(superSpot.AddSpot(ipsA, &partner));
    ASSERT_TRUE(superSpot.AddSpot(sampleA, &own));
    ASSERT_TRUE(superSpot.AddSpot(ipsB, &other));
    // The normalized intensity is reached through the spot's own link, so the two spots that are
    // asked for it need one. The third only contributes to the mean.
    own.SetSuperSpot(&superSpot);
    partner.SetSuperSpot(&superSpot);

    // Geometric mean over the IPS gels' spots: sqrt(20 x 125) = 50.
    EXPECT_NEAR(superSpot.GetMeanIntensity(), 50.0f, 1e-3);
    // The spot's ratio to its IPS partner, scaled by the mean: 10 / 20 x 50 = 25. The partner's
    // ratio to itself is 1, which gives 50. Had the sample's 10 entered the mean, it would be
    // about 29.2 instead of 50.
    EXPECT_NEAR(own.GetNormalizedIntensity(), 25.0f, 1e-3);
    EXPECT_NEAR(partner.GetNormalizedIntensity(), 50.0f, 1e-3);
}

// The TEST_P bodies above are only patterns; this line makes them run for the engines.
TQ_INSTANTIATE_ENGINES(SpotRowStoreTest);

}  // namespace
