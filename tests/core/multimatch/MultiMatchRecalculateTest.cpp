// Building, storing and editing the experiment's superspots on every engine:
// recalculation with its ids and set numbers, Cancel, spots moved by hand,
// the pair-match window's superspots and the spots of an average gel.

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/multimatch/MultiMatchTable.h"
#include "core/operation/OperationManager.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"
#include "core/match/WarpedPairMatch.h"

#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The computation's stand-in: every set of rows joined by links becomes one
// group.
void LinkedRowsAsGroups(MultiMatchTable& table, MultiMatchResults& results, int)
{
    // Links are bare row pointers, so this map tells which column a linked row belongs to. It
    // holds addresses inside the row arrays, which must not grow while it is in use.
    std::unordered_map<const MultiMatchRow*, int> columnOf;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (MultiMatchRow& row : table.Column(c).rows)
            columnOf[&row] = c;
    }
    // A breadth-first walk from each row not yet used. A row without links ends as a group of one,
    // so no row is left out.
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (MultiMatchRow& start : table.Column(c).rows) {
            if (start.used)
                continue;
            auto group = std::make_unique<MultiMatchCandidate>(table.ColumnCount());
            group->accepted = true;
            std::deque<MultiMatchRow*> open{&start};
            // Rows are marked when queued, not when taken out, so a row linked from two others
            // enters the queue once.
            start.used = true;
            while (!open.empty()) {
                MultiMatchRow* row = open.front();
                open.pop_front();
                // A group has one slot per column, so the walk relies on a linked set holding at
                // most one row of a column, as the links made by these tests do.
                group->members[static_cast<std::size_t>(columnOf[row])] = row;
                // Leads from a row back to its group, which CombineLinkedGroups follows later. The
                // group lives on the heap, so moving its unique_ptr into the results leaves this
                // address valid.
                row->accepted = group.get();
                // Empty links are passed over, and so are rows outside this table, which keeps the
                // walk from leaving the columns it was given.
                for (MultiMatchRow* linked : row->links) {
                    if (linked != nullptr && columnOf.contains(linked) && !linked->used) {
                        linked->used = true;
                        open.push_back(linked);
                    }
                }
            }
            results.push_back(std::move(group));
        }
    }
}

// Links two group rows when a spot of one is linked to a spot of the other.
void CombineLinkedGroups(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB)
{
    // Tells whether a row belongs to column b by testing its address against b's contiguous row
    // array; an empty column holds nothing.
    const auto inB = [&](const MultiMatchRow* row) {
        return !b.rows.empty() && row >= b.rows.data() && row < b.rows.data() + b.rows.size();
    };
    // Rows here stand for whole groups. One without a group has no members to follow, and one
    // already linked to b keeps that link.
    for (MultiMatchRow& x : a.rows) {
        if (x.group == nullptr || x.LinkAt(indexB) != nullptr)
            continue;
        for (MultiMatchRow* member : x.group->members) {
            if (member == nullptr)
                continue;
            // The way across runs from the group row x to a member spot, along its link to a spot
            // elsewhere, to the group that accepted that spot, and to the row y standing for that
            // group.
            for (MultiMatchRow* linked : member->links) {
                MultiMatchRow* y = linked != nullptr && linked->accepted != nullptr ? linked->accepted->groupRow
                                                                                   : nullptr;
                // The free slot of x is tested again here because an earlier pass of these inner
                // loops may have filled it. The first link found wins, and a row of b is taken by
                // one row of a at most.
                if (y == nullptr || !inB(y) || y->LinkAt(indexA) != nullptr || x.LinkAt(indexB) != nullptr)
                    continue;
                // The link is entered on both rows, each under the other's column index, so it can
                // be followed from either side.
                x.links[static_cast<std::size_t>(indexB)] = y;
                y->links[static_cast<std::size_t>(indexA)] = &x;
            }
        }
    }
}

class MultiMatchRecalculateTest : public MultiMatchStoreFixture {
protected:
    void SetUp() override
    {
        MultiMatchStoreFixture::SetUp();
        // A skip or fatal failure in the base set-up does not end this function by itself, so it
        // has to return before using an experiment that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        saved_ = multimatchanalysis::SetServices({&LinkedRowsAsGroups, &CombineLinkedGroups});
        // Three gels with three spots each, so nine spots in all; the counts expected in the tests
        // build on this.
        MakeExperiment(3, 3);
        experiment_->SetAllOperationsAllowed(true);
        SetThreePhase(false);
    }
    void TearDown() override
    {
        multimatchanalysis::SetServices(saved_);
        MultiMatchStoreFixture::TearDown();
    }

    void SetThreePhase(bool on)
    {
        experiment_->Settings().EnsureLoaded();
        experiment_->Settings().Live().ThreePhaseMultiMatch = on;
    }

    // A stored match of gels a and b whose vectors pair spot ids (on a, on b).
    PairMatch* Link(int a, int b, std::initializer_list<std::pair<int, int>> spots)
    {
        PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, gels_[static_cast<std::size_t>(a)],
                                                                           gels_[static_cast<std::size_t>(b)]);
        EXPECT_NE(match, nullptr);
        // The spot on gel b is passed first and the one on gel a second, the reverse of the pair.
        // The vectors are added under operation -1 and stored by the Save below, under an
        // operation begun for it.
        for (const auto& [onA, onB] : spots)
            match->AddVector(-1, SpotOf(b, onB), SpotOf(a, onA), MatchVector::kPrimary);
        const int operation = Begin("PAIRMATCH_GELS", experiment_->DatabaseId());
        EXPECT_TRUE(match->Save(operation));
        EXPECT_TRUE(Db().Commit());
        return match;
    }

    // The gel is an index from 0 and the spot an id from 1: Of(0, 3) asks for spot 3 of the first
    // gel.
    SuperSpot* Of(int gel, int spot)
    {
        return experiment_->GetMultiMatch().FindSuperSpotOfSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, spot));
    }
    int32_t IdOf(int gel, int spot)
    {
        // Gives -1 for a spot without a superspot, so a missing one shows up in a comparison of
        // ids instead of crashing the test.
        SuperSpot* superSpot = Of(gel, spot);
        return superSpot != nullptr ? superSpot->DatabaseId() : -1;
    }

    std::vector<std::string> CurrentSetNumbers()
    {
        // Rows whose valid_to is null are the current ones. A single number in the answer means
        // the former set was closed when the new one was stored.
        return Column("SELECT DISTINCT ss_set_id FROM tqt_superspot_sets WHERE valid_to IS NULL AND exper_id = ?",
                      {SqlParam::Int(experiment_->DatabaseId())});
    }
    // Counts closed rows along with current ones, so an unchanged count shows that no row was
    // added.
    int Rows(const std::string& table) { return Count("SELECT COUNT(*) FROM " + table); }

    multimatchanalysis::Services saved_;
};

TEST_P(MultiMatchRecalculateTest, AnUnchangedSuperSpotKeepsItsIdAndAChangedOneGetsANewOne)
{
    Link(0, 1, {{1, 1}, {2, 2}, {3, 3}});
    Link(0, 2, {{1, 1}, {2, 2}});
    PairMatch* m12 = Link(1, 2, {{1, 1}, {2, 2}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    // Spots 1 and 2 are joined across all three gels, spot 3 across gels 0 and 1, and spot 3 of
    // gel 2 stands alone: 3 + 3 + 2 + 1 spots in four superspots.
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 4);
    EXPECT_EQ(CurrentSetNumbers(), std::vector<std::string>{"1"});
    EXPECT_EQ(Of(0, 1)->CountSpots(false), 3);
    EXPECT_EQ(Of(0, 3), Of(1, 3));
    EXPECT_NE(Of(2, 3), Of(1, 3));
    const int32_t first = IdOf(0, 1);
    const int32_t second = IdOf(0, 2);
    const int32_t pair = IdOf(0, 3);
    const int32_t single = IdOf(2, 3);
    EXPECT_EQ(SpotOf(1, 1)->GetSuperSpot(), Of(1, 1));

    // Spot 3 of gel 2 joins the pair.
    const int operation = Begin("MANUAL_PAIRMATCH", experiment_->DatabaseId());
    m12->EnsureLoaded();
    // Joins the pair and the single spot into one linked set, which takes the count from four to
    // three.
    m12->AddVector(operation, SpotOf(2, 3), SpotOf(1, 3), MatchVector::kHand);
    EXPECT_TRUE(Db().Commit());
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    ASSERT_EQ(multiMatch.GetSuperSpotCount(), 3);
    EXPECT_EQ(CurrentSetNumbers(), std::vector<std::string>{"2"});
    EXPECT_EQ(IdOf(0, 1), first);
    EXPECT_EQ(IdOf(2, 2), second);
    // The merged superspot has different members from both it was made of, so it takes over
    // neither id.
    EXPECT_NE(IdOf(0, 3), pair);
    EXPECT_NE(IdOf(0, 3), single);
    EXPECT_EQ(Of(2, 3), Of(0, 3));
    // Only the new superspot has new link rows: 9 spots, then 3 more.
    EXPECT_EQ(Rows("tqt_spot_superspots"), 12);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchRecalculateTest, ACancelledRecalculationBringsBackTheStoredSuperSpots)
{
    Link(0, 1, {{1, 1}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    const int before = multiMatch.GetSuperSpotCount();
    const int32_t id = IdOf(0, 1);
    // Without the cancel this link would bring spot 1 of gel 2 into the superspot of gels 0 and 1,
    // so the checks below can tell whether the recalculation took effect.
    Link(1, 2, {{1, 1}});
    {
        // The scope is not passed to the call but acts on it while it is alive. It is cancelled
        // before the work starts, and the block ends it ahead of the checks.
        ProgressScope scope;
        scope.Cancel();
        // A cancelled step did not happen.
        EXPECT_FALSE(OperationManager::MultimatchSpots(*experiment_));
    }
    EXPECT_EQ(multiMatch.GetSuperSpotCount(), before);
    EXPECT_EQ(IdOf(0, 1), id);
    EXPECT_NE(Of(2, 1), Of(0, 1));
    EXPECT_EQ(CurrentSetNumbers(), std::vector<std::string>{"1"});
}

TEST_P(MultiMatchRecalculateTest, MatchingByGroupsJoinsTheGroupsThroughTheirPairMatches)
{
    // A second group of one gel whose spot 1 matches spot 1 of gel 0.
    GelGroup& second = GroupWithGels(*experiment_, 1);
    // This gel becomes index 3 in gels_, with two spots, so the experiment then holds eleven.
    Gel* fourth = second.Item(0);
    StoreSpots(*fourth, 2);
    fourth->Spots().Unload();
    gels_.push_back(fourth);
    Link(0, 1, {{1, 1}});
    // The one match that crosses the two groups; without it nothing could lead from the fourth gel
    // to the others.
    Link(0, 3, {{1, 1}});
    SetThreePhase(true);
    // The first group joins spot 1 of gels 0 and 1, and on the fourth gel spot 1 is a group by
    // itself. The vector between gels 0 and 3 then joins the two groups into a superspot of three
    // spots.
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    EXPECT_EQ(Of(3, 1), Of(0, 1));
    EXPECT_EQ(Of(0, 1)->CountSpots(false), 3);
    EXPECT_NE(Of(3, 2), nullptr);
    EXPECT_EQ(Of(3, 2)->CountSpots(false), 1);
    // Every spot is in exactly one superspot: 3 x 3 + 2 spots, 3 joined.
    EXPECT_EQ(experiment_->GetMultiMatch().GetSuperSpotCount(), 11 - 2);
}

TEST_P(MultiMatchRecalculateTest, AMovedSpotTakesTheTargetsPlaceAndTheFormerSpotStandsAlone)
{
    Link(0, 1, {{1, 1}, {2, 2}});
    Link(0, 2, {{1, 1}, {2, 2}});
    Link(1, 2, {{1, 1}, {2, 2}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    SuperSpot* target = Of(0, 1);
    SuperSpot* source = Of(0, 2);
    // The ids are read before the move because the same objects get new ones when they are stored
    // again.
    const int32_t targetId = target->DatabaseId();
    const int32_t sourceId = source->DatabaseId();
    const int count = multiMatch.GetSuperSpotCount();
    const int vectorsBefore = Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL AND vec_type = 'H'");

    // The target holds spot 1 and the source spot 2 on all three gels. On gel 1, spot 2 passes to
    // the target, the source is left without a spot there, and the displaced spot 1 gets a new
    // superspot, hence one more in the count.
    ASSERT_TRUE(OperationManager::ManualMultimatch(multiMatch, target, source, gels_[1]));
    EXPECT_EQ(target->GetSpotOnGel(gels_[1]), SpotOf(1, 2));
    EXPECT_EQ(source->GetSpotOnGel(gels_[1]), nullptr);
    SuperSpot* alone = Of(1, 1);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->Count(), 1);
    EXPECT_EQ(multiMatch.GetSuperSpotCount(), count + 1);
    // The changed superspots are stored as new ones.
    EXPECT_NE(target->DatabaseId(), targetId);
    EXPECT_NE(source->DatabaseId(), sourceId);
    EXPECT_NE(alone->DatabaseId(), 0);
    EXPECT_EQ(multiMatch.FindSuperSpot(target->DatabaseId()), target);
    // The index by id follows the change: the new id finds the object and the old one finds
    // nothing.
    EXPECT_EQ(multiMatch.FindSuperSpot(targetId), nullptr);
    EXPECT_EQ(SpotOf(1, 2)->GetSuperSpot(), target);
    // Hand vectors join the moved spot with the target's spots on gels 0
    // and 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL AND vec_type = 'H'"),
              vectorsBefore + 2);

    // What the multi-match loads again is what it holds.
    const int32_t movedTarget = target->DatabaseId();
    // From here on superspots are looked up anew by spot and compared by id, so the checks do not
    // depend on pointers taken before the reload.
    MultiMatch& reloaded = Reloaded();
    EXPECT_EQ(reloaded.GetSuperSpotCount(), count + 1);
    EXPECT_EQ(IdOf(1, 2), movedTarget);
    EXPECT_EQ(IdOf(0, 1), movedTarget);
    EXPECT_EQ(Of(1, 1)->Count(), 1);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MultiMatchRecalculateTest, MovingWithinOneSuperSpotOrWithoutChangeWritesNothing)
{
    Link(0, 1, {{1, 1}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    SuperSpot* target = Of(0, 1);
    const int operations = Rows("tqt_operations");
    // Target and source are the same, so there is nothing to move. The call still succeeds, and
    // the operation count shows that it began no operation.
    EXPECT_TRUE(OperationManager::ManualMultimatch(multiMatch, target, target, gels_[1]));
    EXPECT_EQ(Rows("tqt_operations"), operations);
    EXPECT_EQ(target->GetSpotOnGel(gels_[1]), SpotOf(1, 1));
}

TEST_P(MultiMatchRecalculateTest, TakingTheTargetsSpotOutMakesItASuperSpotOfItsOwn)
{
    Link(0, 1, {{1, 1}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    SuperSpot* target = Of(0, 1);
    // A null source means that no spot takes the place, so the target's spot on gel 1 is just
    // taken out and the target keeps its spot on gel 0.
    ASSERT_TRUE(OperationManager::ManualMultimatch(multiMatch, target, nullptr, gels_[1]));
    EXPECT_EQ(target->Count(), 1);
    ASSERT_NE(Of(1, 1), nullptr);
    EXPECT_NE(Of(1, 1), target);
    // A database id other than 0 shows that the new superspot was stored too.
    EXPECT_NE(Of(1, 1)->DatabaseId(), 0);
}

TEST_P(MultiMatchRecalculateTest, ThePairMatchWindowsSuperSpotsAreNeverStored)
{
    Link(0, 1, {{1, 1}, {2, 2}});
    WarpedPairMatch pair(experiment_, gels_[0], gels_[1]);
    MatchWindowMultiMatch window(experiment_, pair);
    // Two joined pairs and the unmatched spot 3 of either gel make four.
    ASSERT_EQ(window.GetSuperSpotCount(), 4);
    EXPECT_EQ(window.GetPairMatch(), &pair);
    // Spot 3 of gel 0 has an estimated place on gel 1.
    SuperSpot* lone = window.FindSuperSpotOfSpot(gels_[0], SpotOf(0, 3));
    ASSERT_NE(lone, nullptr);
    float x = 0;
    float y = 0;
    EXPECT_TRUE(lone->GetEstimatedPosition(gels_[1], x, y));

    const int superSpots = Rows("tqt_superspots");
    const int vectors = Rows("tqt_vectors");
    const int sets = Rows("tqt_superspot_sets");
    SuperSpot* target = window.FindSuperSpotOfSpot(gels_[0], SpotOf(0, 1));
    SuperSpot* source = window.FindSuperSpotOfSpot(gels_[0], SpotOf(0, 2));
    // Operation -1 keeps the move in memory, as the three row counts below show. Spot 2 of gel 1
    // goes to the target, and spot 1, which it displaces, gets a superspot of its own.
    EXPECT_TRUE(window.MoveSpotToSuperSpot(-1, target, source, gels_[1]));
    EXPECT_EQ(target->GetSpotOnGel(gels_[1]), SpotOf(1, 2));
    EXPECT_EQ(Rows("tqt_vectors"), vectors);
    EXPECT_EQ(Rows("tqt_superspots"), superSpots);
    EXPECT_EQ(Rows("tqt_superspot_sets"), sets);

    // Under an operation only the vectors reach the database.
    SuperSpot* back = window.FindSuperSpotOfSpot(gels_[1], SpotOf(1, 1));
    ASSERT_NE(back, nullptr);
    // The source lost its spot on gel 1 in the move above, so it can take the displaced spot 1.
    // This call runs under an operation, and the vector rows grow while the superspot tables stay
    // as they were.
    EXPECT_TRUE(OperationManager::ManualPairmatch(window, source, back, gels_[1]));
    EXPECT_GT(Rows("tqt_vectors"), vectors);
    EXPECT_EQ(Rows("tqt_superspots"), superSpots);
    EXPECT_EQ(Rows("tqt_superspot_sets"), sets);
}

TEST_P(MultiMatchRecalculateTest, AnAverageGelGetsASpotForEverySuperSpotEnoughGelsHold)
{
    Link(0, 1, {{1, 1}, {2, 2}});
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    GelGroup* group = gels_[0]->Group();
    Gel* average = group->AddNewGel(0);
    average->SetAverageGel(true);
    // At 50 percent a superspot on two of the three gels qualifies with 67 percent, while one on a
    // single gel, 33 percent, does not.
    experiment_->Settings().Live().AverageSpotPercentage = 50;
    multiMatch.CreateSpotsFromSuperSpots(-1, gels_, average);
    // Two superspots hold spots on two of three gels; the others on one.
    ASSERT_EQ(average->Spots().GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        Spot* spot = average->Spots().ItemAt(i);
        SuperSpot* superSpot = spot->GetSuperSpot();
        ASSERT_NE(superSpot, nullptr);
        EXPECT_EQ(superSpot->GetSpotOnGel(average), spot);
        EXPECT_EQ(spot->id, i + 1);
        EXPECT_FLOAT_EQ(spot->x, 10.0f * static_cast<float>(i + 1));
    }
}

// Keeps every text the work shows.
class RecordingScope : public ProgressScope {
public:
    // Texts are kept in the order shown, repeats included; the test removes the repeats.
    void ShowText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST_P(MultiMatchRecalculateTest, TheOnePhaseRecalculationShowsItsSteps)
{
    Link(0, 1, {{1, 1}});
    // Made after the link is stored, so the texts recorded start with the recalculation. The work
    // finds the scope without being given it.
    RecordingScope scope;
    ASSERT_TRUE(OperationManager::MultimatchSpots(*experiment_));
    std::vector<std::string> steps;
    for (const std::string& text : scope.texts) {
        // Drops a text equal to the one before it, so a step shown several times in a row counts
        // once.
        if (steps.empty() || steps.back() != text)
            steps.push_back(text);
    }
    const std::string name0 = gels_[0]->GetName();
    const std::string name1 = gels_[1]->GetName();
    const std::string name2 = gels_[2]->GetName();
    const std::vector<std::string> expected = {
        "Recalculating multi-match...",
        "1-Phase Multimatching ...",
        "Fetching vectors to " + name0 + " (1/3)...",
        "Fetching vectors to " + name1 + " (2/3)...",
        "Fetching vectors to " + name2 + " (3/3)...",
        "Creating multimatch ...",
        "Creating super spots...",
        "Storing super spots...",
        "Loading super spots...",
        "Loading superspots...",
        "Loading superspot metadata...",
        "Loading spot to super-spots connections...",
    };
    // Texts of the layers below (the stand-in, match loading) may stand in
    // between; these come in this order.
    std::size_t next = 0;
    // Moves on to the next expected text when the current one turns up and passes over the others.
    // All were seen in order when the index reaches the end; otherwise it stands at the first one
    // missing.
    for (const std::string& text : steps) {
        if (next < expected.size() && text == expected[next])
            ++next;
    }
    EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "");
}

TEST_P(MultiMatchRecalculateTest, RecomputingVectorsReachesEveryMatchBetweenGelsThatAreNotAverageGels)
{
    Link(0, 1, {{1, 1}});
    Link(1, 2, {{1, 1}});
    std::vector<std::pair<Gel*, Gel*>> computed;
    matchanalysis::Services services;
    services.computePairMatch = [&](CoreServices*, int operation, PairMatch& match, bool allVectors,
                                    bool meshesOnly) {
        EXPECT_TRUE(allVectors);
        EXPECT_FALSE(meshesOnly);
        computed.emplace_back(match.Gel0(), match.Gel1());
        StoreWorkMark(experiment_->DatabaseId(), operation);
        return true;
    };
    const matchanalysis::Services previous = matchanalysis::SetServices(services);
    EXPECT_TRUE(OperationManager::RecalcVectors(experiment_->GetMultiMatch(), true));
    // Restored ahead of the ASSERT below, which would leave the test on failure and skip anything
    // after it.
    matchanalysis::SetServices(previous);
    ASSERT_EQ(computed.size(), 2u);
    EXPECT_EQ(computed[0], std::make_pair(gels_[0], gels_[1]));
    EXPECT_EQ(computed[1], std::make_pair(gels_[1], gels_[2]));
    // Both matches were computed under a single operation, not one for each.
    EXPECT_EQ(OperationsOfType("RECALC_PRIM_VECTORS").size(), 1u);
}

TQ_INSTANTIATE_ENGINES(MultiMatchRecalculateTest);

}  // namespace
