// Linking all pairs of a multi-match table on the workers, and on the thread
// of the program's linker: the pair order and the links they give, compared
// with linking the pairs one after another.
#include "analysis/MultiMatchLinking.h"

#include "core/base/ThreadStart.h"
#include "analysis/WorkerPool.h"
#include "tests/analysis/MultiMatchGels.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

TEST(MultiMatchLinking, RoundRobinPairsHoldEveryPairOnceInRoundsOfDistinctColumns)
{
    for (int columns : {0, 1, 2, 3, 4, 5, 8, 9, 50}) {
        const std::vector<std::pair<int, int>> pairs = RoundRobinPairs(columns);
        const std::size_t expected = columns < 2 ? 0 : static_cast<std::size_t>(columns * (columns - 1) / 2);
        ASSERT_EQ(pairs.size(), expected) << columns << " columns";
        std::set<std::pair<int, int>> seen;
        for (const auto& [i, j] : pairs) {
            EXPECT_TRUE(0 <= i && i < j && j < columns) << columns << " columns: " << i << ", " << j;
            EXPECT_TRUE(seen.insert({i, j}).second) << columns << " columns: twice " << i << ", " << j;
        }
        // Every round holds as many pairs as the columns allow, none sharing
        // a column.
        const std::size_t perRound = static_cast<std::size_t>(columns / 2);
        for (std::size_t first = 0; first < pairs.size(); first += perRound) {
            std::set<int> inRound;
            for (std::size_t p = first; p < first + perRound; ++p) {
                EXPECT_TRUE(inRound.insert(pairs[p].first).second) << columns << " columns, pair " << p;
                EXPECT_TRUE(inRound.insert(pairs[p].second).second) << columns << " columns, pair " << p;
            }
        }
    }
}

// Every link of the table as (column, row, slot) -> linked row index, -1 for
// an empty slot.
std::vector<long> LinksOf(MultiMatchTable& table)
{
    std::vector<long> links;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (const MultiMatchRow& row : table.Column(c).rows) {
            for (std::size_t s = 0; s < row.links.size(); ++s) {
                const MultiMatchRow* linked = row.links[s];
                links.push_back(linked == nullptr ? -1 : linked - table.Column(static_cast<int>(s)).rows.data());
            }
        }
    }
    return links;
}

MultiMatchTable TableOf(multimatchgels::GelSet& set)
{
    MultiMatchTable table(set.GelCount());
    for (int g = 0; g < set.GelCount(); ++g)
        table.InitGelColumn(g, set.GelAt(g));
    return table;
}

// Wrong vectors make spots that two vectors of one pair claim, where the
// first link made must stay; pairs without a match (gels matched to gel 0
// only) link nothing; an odd gel count leaves one gel out of each round.
TEST(MultiMatchLinking, LinkingAllPairsOnWorkersGivesTheLinksOfLinkingThemInTurn)
{
    struct Case {
        int gels;
        bool allPairs;
    };
    for (const Case& c : {Case{7, true}, Case{8, true}, Case{6, false}}) {
        multimatchgels::Spec spec;
        spec.gels = c.gels;
        spec.proteins = 300;
        spec.wrongVectors = 0.2;
        spec.allPairs = c.allPairs;
        spec.seed = 17;
        multimatchgels::GelSet set(spec);

        MultiMatchTable inTurn = TableOf(set);
        for (int i = 0; i < set.GelCount(); ++i) {
            for (int j = i + 1; j < set.GelCount(); ++j)
                MultiMatchTable::LinkByMatch(inTurn.Column(i), inTurn.Column(j), i, j, set.Match(i, j));
        }
        const std::vector<long> expected = LinksOf(inTurn);
        long made = 0;
        for (long link : expected)
            made += link >= 0 ? 1 : 0;
        ASSERT_GT(made, 0);

        for (int threads : {1, 4, 8}) {
            SetAnalysisThreadCount(threads);
            MultiMatchTable table = TableOf(set);
            LinkAllPairs(table, [&set](int i, int j) { return set.Match(i, j); });
            EXPECT_TRUE(LinksOf(table) == expected) << c.gels << " gels, " << threads << " threads";
        }
        SetAnalysisThreadCount(0);
    }
}

// The program's linker fills the columns and links the pairs on its own
// thread. Handed over faster than it links (copies made beforehand), more
// pairs than it lets wait: the caller waits, every match comes back once,
// and the links are those of filling and linking in turn.
TEST(MultiMatchLinking, TheThreadLinkerGivesTheLinksOfLinkingInTurnAndHandsEveryMatchBack)
{
    multimatchgels::Spec spec;
    spec.gels = 30;  // 435 pairs
    spec.proteins = 60;
    spec.wrongVectors = 0.2;
    spec.seed = 23;
    multimatchgels::GelSet set(spec);
    MultiMatchTable inTurn = TableOf(set);
    std::vector<std::unique_ptr<PairMatch>> copies;
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < set.GelCount(); ++i) {
        for (int j = i + 1; j < set.GelCount(); ++j) {
            MultiMatchTable::LinkByMatch(inTurn.Column(i), inTurn.Column(j), i, j, set.Match(i, j));
            copies.push_back(std::make_unique<PairMatch>(nullptr, &set.GelAt(i), &set.GelAt(j), false));
            copies.back()->Vectors().Assign(set.Match(i, j)->Vectors());
            pairs.emplace_back(i, j);
        }
    }
    std::set<const PairMatch*> handed;
    for (const auto& copy : copies)
        handed.insert(copy.get());

    MultiMatchTable table(set.GelCount());
    std::vector<Gel*> gels;
    for (int g = 0; g < set.GelCount(); ++g)
        gels.push_back(&set.GelAt(g));
    std::set<const PairMatch*> back;
    const auto takeBack = [&back](const MultiMatchPairLinker::Matches& matches) {
        for (const auto& match : matches)
            EXPECT_TRUE(back.insert(match.get()).second) << "a match came back twice";
    };
    {
        std::unique_ptr<MultiMatchPairLinker> linker = MakeThreadPairLinker(table, gels);
        for (std::size_t p = 0; p < copies.size(); ++p)
            takeBack(linker->Link(std::move(copies[p]), pairs[p].first, pairs[p].second));
        takeBack(linker->Finish());
    }
    EXPECT_TRUE(back == handed);
    EXPECT_TRUE(LinksOf(table) == LinksOf(inTurn));
}

// Without a thread to be had there is no linker: the caller fills and links
// the table on its own thread, and no exception leaves the multi-match.
TEST(MultiMatchLinking, NoThreadLinkerIsMadeWhenItsThreadCannotStart)
{
    multimatchgels::Spec spec;
    spec.gels = 3;
    spec.proteins = 10;
    spec.seed = 5;
    multimatchgels::GelSet set(spec);
    MultiMatchTable table(set.GelCount());
    std::vector<Gel*> gels;
    for (int g = 0; g < set.GelCount(); ++g)
        gels.push_back(&set.GelAt(g));
    const int refusedBefore = RefuseThreadStarts(1);
    EXPECT_EQ(MakeThreadPairLinker(table, gels), nullptr);
    RefuseThreadStarts(refusedBefore);
    EXPECT_NE(MakeThreadPairLinker(table, gels), nullptr);
}

}  // namespace
