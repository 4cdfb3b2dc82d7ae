// The multi-match table's storage: gel columns of active spots with their
// row numbers, links through pair-match vectors, emptied and resized link
// slots, group columns, copies, the pool the link slots come from, and the
// core's stand-in when no computation is registered.
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/multimatch/MultiMatchMemory.h"
#include "core/multimatch/MultiMatchTable.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gels held in memory, each with `count` spots; the spots listed in
// `inactive` are deactivated by hand.
class MultiMatchTableTest : public ::testing::Test {
protected:
    Gel& AddGel(int count, const std::vector<int>& inactive = {})
    {
        gels_.push_back(std::make_unique<Gel>(nullptr, 0));
        Gel& gel = *gels_.back();
        for (int k = 0; k < count; ++k) {
            Spot spot;
            spot.id = k + 1;
            spot.x = static_cast<float>(10 * k);
            spot.y = 50.0f;
            spot.r = 3.0f;
            spot.UpdateActive();
            gel.Spots().AppendSpot(spot);
        }
        for (int k : inactive)
            gel.Spots()[k].SetManualActive(false);
        return gel;
    }

    // A pair match of (gel0, gel1) in memory with vectors between the spots
    // of the index pairs (spot of gel 0, spot of gel 1), in order.
    std::unique_ptr<PairMatch> Match(Gel& gel0, Gel& gel1, const std::vector<std::pair<int, int>>& pairs)
    {
        auto match = std::make_unique<PairMatch>(nullptr, &gel0, &gel1, false);
        for (const auto& [i0, i1] : pairs) {
            MatchVector vector;
            vector.spot0 = &gel0.Spots()[i0];
            vector.spot1 = &gel1.Spots()[i1];
            vector.kind = MatchVector::kPrimary;
            match->Vectors().Resize(match->Vectors().Count() + 1, vector);
        }
        return match;
    }

    std::vector<std::unique_ptr<Gel>> gels_;
};

TEST_F(MultiMatchTableTest, AGelColumnHoldsTheActiveSpotsInListOrderWithTheirRowNumbers)
{
    Gel& gel = AddGel(5, {1, 3});
    MultiMatchTable table(3);
    table.InitGelColumn(2, gel);

    const MultiMatchColumn& column = table.Column(2);
    EXPECT_EQ(column.gel, &gel);
    EXPECT_EQ(column.index, 2);
    ASSERT_EQ(column.RowCount(), 3);
    const int expected[] = {0, 2, 4};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(column.rows[r].spot, &gel.Spots()[expected[r]]);
        EXPECT_EQ(column.rows[r].links.size(), 3u);
        EXPECT_EQ(gel.Spots()[expected[r]].workValue, r);
    }
    EXPECT_EQ(gel.Spots()[1].workValue, -1);
    EXPECT_EQ(gel.Spots()[3].workValue, -1);
}

TEST_F(MultiMatchTableTest, LinkByMatchIgnoresInactiveSpotsAndNeverOverwritesALink)
{
    Gel& gel0 = AddGel(4, {3});
    Gel& gel1 = AddGel(4);
    MultiMatchTable table(2);
    table.InitGelColumn(0, gel0);
    table.InitGelColumn(1, gel1);
    // (0,0) links; (0,1) comes too late for spot 0 of gel 0; (1,0) comes too
    // late for spot 0 of gel 1; (3,2) has an inactive spot; (2,3) links.
    const auto match = Match(gel0, gel1, {{0, 0}, {0, 1}, {1, 0}, {3, 2}, {2, 3}});
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, match.get());

    MultiMatchColumn& a = table.Column(0);
    MultiMatchColumn& b = table.Column(1);
    ASSERT_EQ(a.RowCount(), 3);
    EXPECT_EQ(a.rows[0].LinkAt(1), &b.rows[0]);
    EXPECT_EQ(b.rows[0].LinkAt(0), &a.rows[0]);
    EXPECT_EQ(a.rows[1].LinkAt(1), nullptr);
    EXPECT_EQ(b.rows[1].LinkAt(0), nullptr);
    EXPECT_EQ(b.rows[2].LinkAt(0), nullptr);
    EXPECT_EQ(a.rows[2].LinkAt(1), &b.rows[3]);
    EXPECT_EQ(b.rows[3].LinkAt(0), &a.rows[2]);
    for (const MultiMatchRow& row : a.rows)
        EXPECT_EQ(row.LinkAt(0), nullptr) << "a row never links its own column";
}

TEST_F(MultiMatchTableTest, LinkByMatchWithoutAMatchOrWithSpotsOfOtherGelsLinksNothing)
{
    Gel& gel0 = AddGel(2);
    Gel& gel1 = AddGel(2);
    Gel& other = AddGel(2);
    MultiMatchTable table(2);
    table.InitGelColumn(0, gel0);
    table.InitGelColumn(1, gel1);
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, nullptr);
    // Spots of a gel without a column here carry row numbers too; they must
    // not be mistaken for rows of gel 1.
    MultiMatchTable elsewhere(1);
    elsewhere.InitGelColumn(0, other);
    const auto match = Match(gel0, other, {{0, 0}, {1, 1}});
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, match.get());
    for (int c = 0; c < 2; ++c) {
        for (const MultiMatchRow& row : table.Column(c).rows) {
            EXPECT_EQ(row.LinkAt(0), nullptr);
            EXPECT_EQ(row.LinkAt(1), nullptr);
        }
    }
}

TEST_F(MultiMatchTableTest, RemoveEntryEmptiesEverySlotAndResizesToTheGivenCount)
{
    Gel& gel0 = AddGel(3);
    Gel& gel1 = AddGel(3);
    MultiMatchTable table(2);
    table.InitGelColumn(0, gel0);
    table.InitGelColumn(1, gel1);
    const auto match = Match(gel0, gel1, {{0, 0}, {1, 1}, {2, 2}});
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, match.get());

    MultiMatchTable::RemoveEntry(table.Column(0), 2);
    MultiMatchTable::RemoveEntry(table.Column(1), 5);
    for (const MultiMatchRow& row : table.Column(0).rows)
        EXPECT_EQ(row.links, MultiMatchLinks(2, nullptr));
    for (const MultiMatchRow& row : table.Column(1).rows)
        EXPECT_EQ(row.links, MultiMatchLinks(5, nullptr));
}

TEST_F(MultiMatchTableTest, ACopyLinksItsOwnRowsAndKeepsLinksIntoOtherTables)
{
    Gel& gel0 = AddGel(2);
    Gel& gel1 = AddGel(2);
    Gel& gel2 = AddGel(2);
    MultiMatchTable table(2);
    table.InitGelColumn(0, gel0);
    table.InitGelColumn(1, gel1);
    MultiMatchTable other(1);
    other.InitGelColumn(0, gel2);
    const auto inside = Match(gel0, gel1, {{0, 1}});
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, inside.get());
    MultiMatchTable::RemoveEntry(other.Column(0), 2);
    const auto across = Match(gel2, gel1, {{1, 0}});
    MultiMatchTable::LinkByMatchThunk(other.Column(0), table.Column(1), 0, 0, across.get());

    MultiMatchTable copy(table);
    ASSERT_EQ(copy.ColumnCount(), 2);
    EXPECT_EQ(copy.Column(0).rows[0].LinkAt(1), &copy.Column(1).rows[1]);
    EXPECT_EQ(copy.Column(1).rows[1].LinkAt(0), &copy.Column(0).rows[0]);
    EXPECT_EQ(copy.Column(1).rows[0].LinkAt(0), &other.Column(0).rows[1]);
    EXPECT_EQ(copy.Column(1).rows[0].spot, &gel1.Spots()[0]);

    MultiMatchTable assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Column(0).rows[0].LinkAt(1), &assigned.Column(1).rows[1]);

    // Moving keeps every address.
    const MultiMatchRow* row = &table.Column(0).rows[0];
    MultiMatchTable moved(std::move(table));
    EXPECT_EQ(&moved.Column(0).rows[0], row);

    moved.Reset(3);
    EXPECT_EQ(moved.ColumnCount(), 3);
    EXPECT_EQ(moved.Column(2).index, 2);
    EXPECT_EQ(moved.Column(0).RowCount(), 0);
}

TEST_F(MultiMatchTableTest, AGroupColumnHoldsOneRowPerGroupAndEachGroupKnowsItsRow)
{
    MultiMatchResults groups;
    for (int g = 0; g < 3; ++g)
        groups.push_back(std::make_unique<MultiMatchCandidate>(2));
    MultiMatchTable table(4);
    MultiMatchTable::InitFromSuperSpots(table.Column(1), groups, 1, 4);
    const MultiMatchColumn& column = table.Column(1);
    EXPECT_EQ(column.source, &groups);
    ASSERT_EQ(column.RowCount(), 3);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(column.rows[g].group, groups[g].get());
        EXPECT_EQ(groups[g]->groupRow, &column.rows[g]);
        EXPECT_EQ(column.rows[g].links.size(), 4u);
    }
}

// With no computation registered (the core on its own), every row is a
// group of its own, so every spot still lies in exactly one group.
TEST_F(MultiMatchTableTest, WithoutTheComputationEveryRowBecomesAGroupOfItsOwn)
{
    const auto previous = multimatchanalysis::SetServices({});
    Gel& gel0 = AddGel(3, {2});
    Gel& gel1 = AddGel(2);
    MultiMatchTable table(2);
    table.InitGelColumn(0, gel0);
    table.InitGelColumn(1, gel1);
    const auto match = Match(gel0, gel1, {{0, 0}});
    MultiMatchTable::LinkByMatch(table.Column(0), table.Column(1), 0, 1, match.get());

    MultiMatchResults results;
    multimatchanalysis::RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
    ASSERT_EQ(results.size(), 4u);
    const Spot* expected[] = {&gel0.Spots()[0], &gel0.Spots()[1], nullptr, nullptr};
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(results[i]->accepted);
        EXPECT_EQ(results[i]->value, 0);
        EXPECT_EQ(results[i]->MemberCount(), 1);
        if (i < 2)
            EXPECT_EQ(results[i]->SpotAt(0), expected[i]);
        else
            EXPECT_EQ(results[i]->SpotAt(1), &gel1.Spots()[static_cast<int>(i) - 2]);
    }
    EXPECT_EQ(table.Column(0).rows[1].accepted, results[1].get());

    // Nor are group rows combined.
    MultiMatchTable groups(2);
    MultiMatchTable::InitFromSuperSpots(groups.Column(0), results, 0, 2);
    MultiMatchTable::InitFromSuperSpots(groups.Column(1), results, 1, 2);
    MultiMatchTable::CombineRows(groups.Column(1), groups.Column(0), 1, 0);
    for (const MultiMatchRow& row : groups.Column(1).rows)
        EXPECT_EQ(row.LinkAt(0), nullptr);
    multimatchanalysis::SetServices(previous);
}

TEST_F(MultiMatchTableTest, ARegisteredComputationIsCalledWithItsMode)
{
    int calls = 0;
    int seenMode = -1;
    multimatchanalysis::Services services;
    services.runMultiMatch = [&](MultiMatchTable&, MultiMatchResults&, int mode) {
        ++calls;
        seenMode = mode;
    };
    const auto previous = multimatchanalysis::SetServices(services);
    MultiMatchTable table(1);
    MultiMatchResults results;
    multimatchanalysis::RunMultiMatch(table, results, MultiMatchTable::kBetweenGroups);
    multimatchanalysis::SetServices(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenMode, MultiMatchTable::kBetweenGroups);
    EXPECT_TRUE(results.empty());
}

// Link slot arrays of every size class, the largest pooled one and one past
// it, kept alive in numbers that span several huge blocks, some dropped and
// made again in between, and all dropped and made again at the end: each
// keeps what was written into it, and pooled ones start on a cache line.
TEST(MultiMatchLinkPool, SlotArraysKeepTheirContentsWhileOthersComeAndGo)
{
    struct Case {
        std::string name;
        std::size_t slots;
    };
    const std::vector<Case> cases = {
        {"one slot", 1},
        {"fifty slots (a 50-gel table)", 50},
        {"the largest pooled size", kLinkPoolMaxBytes / sizeof(MultiMatchRow*)},
        {"one slot more than pooled", kLinkPoolMaxBytes / sizeof(MultiMatchRow*) + 1},
    };
    std::vector<MultiMatchRow> targets(7);
    const auto fill = [&](MultiMatchLinks& links, std::size_t seed) {
        for (std::size_t s = 0; s < links.size(); ++s)
            links[s] = &targets[(seed + s) % targets.size()];
    };
    const auto holds = [&](const MultiMatchLinks& links, std::size_t seed) {
        for (std::size_t s = 0; s < links.size(); ++s) {
            if (links[s] != &targets[(seed + s) % targets.size()])
                return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            // About three huge blocks of the largest pooled arrays.
            const std::size_t count = 3 * kMultiMatchHugeBytes / kLinkPoolMaxBytes;
            std::vector<MultiMatchLinks> rows(count);
            for (std::size_t r = 0; r < count; ++r) {
                rows[r].assign(c.slots, nullptr);
                fill(rows[r], r);
                if (c.slots * sizeof(MultiMatchRow*) <= kLinkPoolMaxBytes) {
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rows[r].data()) % 64, 0u);
                }
            }
            for (std::size_t r = 0; r < count; r += 3)
                MultiMatchLinks().swap(rows[r]);
            for (std::size_t r = 0; r < count; r += 3) {
                rows[r].assign(c.slots, nullptr);
                fill(rows[r], r);
            }
            std::size_t intact = 0;
            for (std::size_t r = 0; r < count; ++r)
                intact += holds(rows[r], r) ? 1 : 0;
            EXPECT_EQ(intact, count) << "round " << round;
        }
    }
}

}  // namespace
