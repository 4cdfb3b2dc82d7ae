// Multi-matching: small hand-made tables with known groups (one column,
// pairs, chains, conflicts), a literal reference of the computation on random
// tables, and generated gels of known truth matched in one run and group by
// group.
#include "analysis/HeapSort.h"
#include "analysis/MultiMatchAllocator.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/WorkerPool.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "tests/analysis/MultiMatchGels.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// A row as (column, row index).
using Place = std::pair<int, int>;
// A result as its value and its members.
struct Found {
    int value = 0;
    std::vector<Place> members;
    bool operator==(const Found&) const = default;
};

// A table of rows without items, `rows[c]` rows in column c, whose links a
// test sets by place.
class Table {
public:
    explicit Table(const std::vector<int>& rows) : table(static_cast<int>(rows.size()))
    {
        for (int c = 0; c < table.ColumnCount(); ++c) {
            table.Column(c).rows.resize(static_cast<std::size_t>(rows[static_cast<std::size_t>(c)]));
            for (MultiMatchRow& row : table.Column(c).rows)
                row.links.assign(rows.size(), nullptr);
        }
    }
    MultiMatchRow& Row(Place place) { return table.Column(place.first).rows[static_cast<std::size_t>(place.second)]; }
    // Links two rows both ways when neither is linked towards the other's
    // column yet, as the vectors of a pair match do.
    Table& Link(Place a, Place b)
    {
        MultiMatchRow& rowA = Row(a);
        MultiMatchRow& rowB = Row(b);
        if (rowA.links[static_cast<std::size_t>(b.first)] == nullptr &&
            rowB.links[static_cast<std::size_t>(a.first)] == nullptr) {
            rowA.links[static_cast<std::size_t>(b.first)] = &rowB;
            rowB.links[static_cast<std::size_t>(a.first)] = &rowA;
        }
        return *this;
    }
    Place PlaceOf(const MultiMatchTable& of, const MultiMatchRow* row) const
    {
        for (int c = 0; c < of.ColumnCount(); ++c) {
            const auto& rows = of.Column(c).rows;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (&rows[r] == row)
                    return {c, static_cast<int>(r)};
            }
        }
        return {-1, -1};
    }
    std::vector<Found> Describe(const MultiMatchTable& of, const MultiMatchResults& results) const
    {
        std::vector<Found> found;
        for (const auto& result : results) {
            Found one{result->value, {}};
            for (const MultiMatchRow* member : result->members) {
                if (member != nullptr)
                    one.members.push_back(PlaceOf(of, member));
            }
            found.push_back(one);
        }
        return found;
    }
    std::vector<Found> Run()
    {
        MultiMatchResults results;
        RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
        return Describe(table, results);
    }

    MultiMatchTable table;
};

std::string Text(const std::vector<Found>& found)
{
    std::string text;
    for (const Found& one : found) {
        text += std::to_string(one.value) + ":";
        for (const Place& place : one.members)
            text += " " + std::to_string(place.first) + "." + std::to_string(place.second);
        text += "\n";
    }
    return text;
}

TEST(MultiMatchComputation, ASingleColumnGivesOneValueZeroGroupPerRow)
{
    Table table({3});
    const std::vector<Found> expected{{0, {{0, 0}}}, {0, {{0, 1}}}, {0, {{0, 2}}}};
    EXPECT_EQ(table.Run(), expected);
}

TEST(MultiMatchComputation, AnEmptyTableGivesNothingAndShowsNothing)
{
    RecordingProgressScope scope;
    MultiMatchTable table;
    MultiMatchResults results;
    RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(scope.texts.empty());
}

TEST(MultiMatchComputation, OneToOneLinkedGelsGiveLinkedPairsThenSingletons)
{
    RecordingProgressScope scope;
    Table table({3, 3});
    table.Link({0, 0}, {1, 1}).Link({0, 2}, {1, 0});
    const std::vector<Found> expected{
        {2, {{0, 0}, {1, 1}}}, {2, {{0, 2}, {1, 0}}}, {0, {{0, 1}}}, {0, {{1, 2}}}};
    EXPECT_EQ(Text(table.Run()), Text(expected));
    EXPECT_EQ(scope.texts, (std::vector<std::string>{"Start Multi-match", "Multi-match done."}));
}

// Row 0.0 has no link into column 2, so the pair (0.0, 1.0) is not extended
// and 1.0 stays free to seed (1.0, 2.0); completion then brings each of the
// two to the whole chain, and the copy that sorts second finds its rows
// taken.
TEST(MultiMatchComputation, ACandidateWithoutALinkIntoTheNewColumnLeavesItsRowsFreeToSeed)
{
    Table table({1, 1, 1});
    table.Link({0, 0}, {1, 0}).Link({1, 0}, {2, 0});
    const std::vector<Found> expected{{4, {{0, 0}, {1, 0}, {2, 0}}}};
    EXPECT_EQ(table.Run(), expected);
}

// Three pairs of value 2 that share rows: (0.0, 1.0) meets (0.0, 2.0) in row
// 0.0 and (1.0, 2.1) in row 1.0, so its conflict sum is 4 against their 2;
// the two with the smaller sums come first and take all four rows.
TEST(MultiMatchComputation, AmongEqualValuesTheSmallerConflictSumWinsAndTheLoserIsRejected)
{
    Table table({1, 1, 2});
    table.Link({0, 0}, {1, 0}).Link({0, 0}, {2, 0}).Link({1, 0}, {2, 1});
    const std::vector<Found> found = table.Run();
    ASSERT_EQ(found.size(), 2u) << Text(found);
    const std::set<std::vector<Place>> groups{found[0].members, found[1].members};
    const std::set<std::vector<Place>> expected{{{0, 0}, {2, 0}}, {{1, 0}, {2, 1}}};
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(found[0].value, 2);
    EXPECT_EQ(found[1].value, 2);
}

// Four candidates of value 4 meet in rows 0.0 and 1.0: the chain 0.0-1.0
// completed by 2.1 (reached from two seeds, so twice), the chain 1.0-3.0
// completed by 0.0, and the pair 2.0-3.0 completed by 1.0. The identical
// pair conflicts with the other two only (sum 8), they with three (sum 12),
// so the chain through 2.1 wins; the rejected candidates' rows 2.0 and 3.0,
// which no accepted group holds, are left on their own.
TEST(MultiMatchComputation, RejectedCandidatesLeaveTheirUnheldRowsAsSingletons)
{
    Table table({1, 1, 2, 1});
    table.Link({2, 0}, {3, 0}).Link({0, 0}, {2, 1}).Link({1, 0}, {3, 0}).Link({0, 0}, {1, 0});
    const std::vector<Found> expected{{4, {{0, 0}, {1, 0}, {2, 1}}}, {0, {{2, 0}}}, {0, {{3, 0}}}};
    EXPECT_EQ(Text(table.Run()), Text(expected));
}

TEST(MultiMatchComputation, RowsWithFewerLinkSlotsThanColumnsAreTakenAsUnlinked)
{
    Table table({2, 2, 1});
    table.Link({0, 0}, {1, 0});
    MultiMatchTable::RemoveEntry(table.table.Column(2), 1);
    table.Row({0, 1}).links.clear();
    const std::vector<Found> found = table.Run();
    EXPECT_EQ(found.size(), 4u) << Text(found);
    EXPECT_EQ(found[0], (Found{2, {{0, 0}, {1, 0}}}));
}

TEST(MultiMatchComputation, ARunAgainOnTheSameTableGivesTheSameGroups)
{
    Table table({2, 2, 2});
    table.Link({0, 0}, {1, 1}).Link({1, 1}, {2, 0}).Link({0, 0}, {2, 0}).Link({0, 1}, {2, 1});
    const std::vector<Found> first = table.Run();
    EXPECT_EQ(table.Run(), first);
}

// The run's flat arrays grow from a few values past the size that is mapped
// on its own in huge pages and shrink back below it: the values stay.
TEST(MultiMatchAllocator, ArraysKeepTheirValuesAcrossTheHugeBlockSize)
{
    MultiMatchVector<int32_t> values;
    const std::size_t huge = kMultiMatchHugeBytes / sizeof(int32_t);
    for (std::size_t k = 0; k < 3 * huge + 5; ++k)
        values.push_back(static_cast<int32_t>(k * 7));
    MultiMatchVector<int32_t> copy = values;
    values.resize(huge / 2);
    values.shrink_to_fit();
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < values.size(); ++k)
        wrong += values[k] != static_cast<int32_t>(k * 7) ? 1 : 0;
    for (std::size_t k = 0; k < copy.size(); ++k)
        wrong += copy[k] != static_cast<int32_t>(k * 7) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(copy.size(), 3 * huge + 5);
}

// ---- The computation taken literally ---------------------------------------

// Every score computed afresh at each step, conflicts pair by pair: slow,
// but a direct reading of the algorithm to hold the fast one against.
MultiMatchResults ReferenceRun(MultiMatchTable& table)
{
    const int n = table.ColumnCount();
    MultiMatchResults results;
    std::vector<std::unique_ptr<MultiMatchCandidate>> list;
    const auto each = [&](auto visit) {
        for (int c = 0; c < n; ++c) {
            for (MultiMatchRow& row : table.Column(c).rows)
                visit(row);
        }
    };
    each([](MultiMatchRow& row) {
        row.used = false;
        row.accepted = nullptr;
        row.candidates.clear();
    });
    const auto pair = [n](int i, MultiMatchRow* a, int j, MultiMatchRow* b) {
        auto candidate = std::make_unique<MultiMatchCandidate>(n);
        candidate->value = 2;
        candidate->members[i] = a;
        candidate->members[j] = b;
        return candidate;
    };
    if (n > 1) {
        for (MultiMatchRow& r : table.Column(0).rows) {
            if (MultiMatchRow* s = r.LinkAt(1))
                list.push_back(pair(0, &r, 1, s));
        }
        for (int k = 2; k < n; ++k) {
            for (int c = 0; c < k; ++c) {
                for (MultiMatchRow& row : table.Column(c).rows)
                    row.used = false;
            }
            for (auto& candidate : list) {
                int first = 0;
                while (candidate->members[first] == nullptr)
                    ++first;
                MultiMatchRow* d = candidate->members[first]->LinkAt(k);
                if (d == nullptr)
                    continue;
                bool all = true;
                int t = 0;
                for (int c = 0; c < k; ++c) {
                    if (candidate->members[c] != nullptr) {
                        ++t;
                        all = all && candidate->members[c]->LinkAt(k) == d;
                    }
                }
                if (!all)
                    continue;
                candidate->members[k] = d;
                candidate->value += 2 * t;
                for (int c = 0; c < k; ++c) {
                    if (candidate->members[c] != nullptr)
                        candidate->members[c]->used = true;
                }
            }
            for (int i = 0; i < k; ++i) {
                for (MultiMatchRow& e : table.Column(i).rows) {
                    MultiMatchRow* f = e.LinkAt(k);
                    if (e.used || f == nullptr)
                        continue;
                    auto candidate = pair(i, &e, k, f);
                    e.used = true;
                    for (int j = 0; j < k; ++j) {
                        MultiMatchRow* g = f->LinkAt(j);
                        if (j == i || g == nullptr)
                            continue;
                        bool all = true;
                        int members = 0;
                        for (int c = 0; c <= k; ++c) {
                            if (candidate->members[c] != nullptr) {
                                ++members;
                                all = all && g->LinkAt(c) == candidate->members[c];
                            }
                        }
                        if (all) {
                            candidate->members[j] = g;
                            candidate->value += 2 * members;
                            g->used = true;
                        }
                    }
                    list.push_back(std::move(candidate));
                }
            }
        }
        for (auto& candidate : list) {
            for (;;) {
                MultiMatchRow* best = nullptr;
                int bestScore = 0;
                int bestSlot = -1;
                for (int i = 0; i < n; ++i) {
                    if (candidate->members[i] != nullptr)
                        continue;
                    for (int m = 0; m < n; ++m) {
                        if (candidate->members[m] == nullptr)
                            continue;
                        MultiMatchRow* d = candidate->members[m]->LinkAt(i);
                        if (d == nullptr || d == best)
                            continue;
                        int score = 0;
                        for (int c = 0; c < n; ++c) {
                            const MultiMatchRow* x = candidate->members[c];
                            if (x == nullptr)
                                continue;
                            if (d->LinkAt(c) != nullptr)
                                score += d->LinkAt(c) == x ? 1 : -2;
                            if (x->LinkAt(i) != nullptr)
                                score += x->LinkAt(i) == d ? 1 : -2;
                        }
                        if (best == nullptr || score > bestScore) {
                            best = d;
                            bestScore = score;
                            bestSlot = i;
                        }
                    }
                }
                if (best == nullptr || bestScore < 1)
                    break;
                candidate->members[bestSlot] = best;
                candidate->value += bestScore;
            }
        }
        std::map<MultiMatchCandidate*, std::set<MultiMatchCandidate*>> conflicts;
        for (auto& candidate : list) {
            for (MultiMatchRow* member : candidate->members) {
                if (member != nullptr)
                    member->candidates.push_back(candidate.get());
            }
        }
        each([&](MultiMatchRow& row) {
            for (MultiMatchCandidate* a : row.candidates) {
                for (MultiMatchCandidate* b : row.candidates) {
                    if (a->members != b->members)
                        conflicts[a].insert(b);
                }
            }
        });
        for (auto& candidate : list) {
            for (MultiMatchCandidate* other : conflicts[candidate.get()])
                candidate->conflictSum += other->value;
        }
        HeapSort(std::span<std::unique_ptr<MultiMatchCandidate>>(list), [](const auto& a, const auto& b) {
            return b->value - 1e-6 * static_cast<double>(b->conflictSum) <=
                   a->value - 1e-6 * static_cast<double>(a->conflictSum);
        });
        each([](MultiMatchRow& row) {
            row.used = false;
            row.candidates.clear();
        });
        for (auto& candidate : list) {
            bool free = true;
            for (MultiMatchRow* member : candidate->members)
                free = free && (member == nullptr || !member->used);
            if (!free)
                continue;
            candidate->accepted = true;
            candidate->conflictSum = 0;
            for (MultiMatchRow* member : candidate->members) {
                if (member != nullptr) {
                    member->used = true;
                    member->accepted = candidate.get();
                }
            }
            results.push_back(std::move(candidate));
        }
    }
    multimatchanalysis::AppendLeftoverRows(table, results);
    return results;
}

// Three layouts: every pair of columns linked; every column linked to column
// 0 only, as gels matched to one reference gel; and tables wider than 64
// columns with few rows, whose per-candidate column sets span several words
// (each column linked to its next four, which keeps the literal computation
// quick).
TEST(MultiMatchComputation, RandomTablesGiveWhatTheLiteralComputationGives)
{
    enum class Layout { kAllPairs, kToColumnZero, kWide };
    synthgel::Random random(7);
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        // The literal computation is slow on wide tables: one round in twenty.
        const Layout layout = round % 20 == 0 ? Layout::kWide
                              : round % 2 == 0 ? Layout::kAllPairs
                                               : Layout::kToColumnZero;
        const int columns = layout == Layout::kWide ? 64 + static_cast<int>(random.Uniform() * 9)
                                                    : 2 + static_cast<int>(random.Uniform() * 5);
        const int maxRows = layout == Layout::kWide ? 4 : 7;
        std::vector<int> rows;
        for (int c = 0; c < columns; ++c)
            rows.push_back(static_cast<int>(random.Uniform() * maxRows));
        Table table(rows);
        // Mostly consistent proteins across the columns, plus random links
        // that contradict them.
        const double noise = random.Uniform() * 0.5;
        for (int c = 0; c < columns; ++c) {
            for (int d = c + 1; d < columns; ++d) {
                if ((layout == Layout::kToColumnZero && c != 0) || (layout == Layout::kWide && d - c > 4))
                    continue;
                for (int r = 0; r < std::min(rows[c], rows[d]); ++r) {
                    if (random.Uniform() < 0.8)
                        table.Link({c, r}, {d, r});
                }
                for (int extra = 0; extra < 4 && rows[c] > 0 && rows[d] > 0; ++extra) {
                    if (random.Uniform() < noise)
                        table.Link({c, static_cast<int>(random.Uniform() * rows[c])},
                                   {d, static_cast<int>(random.Uniform() * rows[d])});
                }
            }
        }
        MultiMatchTable copy(table.table);
        const MultiMatchResults expected = ReferenceRun(copy);
        const std::vector<Found> found = table.Run();
        ASSERT_EQ(Text(found), Text(table.Describe(copy, expected)));

        // Every row lies in exactly one group, which is its accepted group.
        std::map<Place, int> seen;
        for (const Found& one : found) {
            for (const Place& place : one.members)
                ++seen[place];
        }
        int rowCount = 0;
        for (int r : rows)
            rowCount += r;
        ASSERT_EQ(static_cast<int>(seen.size()), rowCount);
        for (const auto& [place, count] : seen)
            ASSERT_EQ(count, 1);
    }
}

// Small tables on the edges of the fast computation (rows read as numbers,
// seeds built ahead of their turn, candidates completed out of list order),
// each held against the literal computation on one thread and on four.
TEST(MultiMatchComputation, CraftedTablesGiveWhatTheLiteralComputationGives)
{
    // A row of no column of the table that some rows link to; its working
    // state is cleared before each run, as no run clears it.
    MultiMatchRow outside;
    struct Case {
        const char* name;
        std::vector<int> rows;
        std::function<void(Table&)> link;
    };
    const std::vector<Case> cases = {
        {"candidates that share rows and differ", {2, 2, 2, 2},
         [](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({1, 0}, {2, 0}).Link({0, 0}, {2, 1}).Link({2, 1}, {3, 0});
             t.Link({0, 1}, {1, 1}).Link({1, 1}, {3, 0}).Link({0, 1}, {3, 1}).Link({1, 0}, {3, 1});
         }},
        {"ties of value and conflict sum", {2, 2, 2},
         [](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({0, 1}, {1, 1}).Link({1, 0}, {2, 1}).Link({1, 1}, {2, 0});
             t.Link({0, 0}, {2, 0}).Link({0, 1}, {2, 1});
         }},
        {"many seeds of one group", {1, 1, 1, 1, 1, 1},
         [](Table& t) {
             for (int c = 1; c < 6; ++c) {
                 for (int d = c + 1; d < 6; ++d)
                     t.Link({c, 0}, {d, 0});
             }
             t.Link({0, 0}, {3, 0});
         }},
        {"rows linked in one direction only", {2, 2, 2, 1},
         [](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({1, 0}, {2, 0}).Link({0, 1}, {1, 1});
             t.Row({0, 0}).links[2] = &t.Row({2, 1});
             t.Row({2, 1}).links[1] = &t.Row({1, 1});
             t.Row({3, 0}).links[0] = &t.Row({0, 1});
             t.Row({1, 1}).links[3] = &t.Row({3, 0});
         }},
        {"columns without links and without rows", {2, 2, 0, 3, 2},
         [](Table& t) {
             t.Link({0, 0}, {3, 1}).Link({3, 1}, {4, 0}).Link({0, 0}, {4, 0}).Link({0, 1}, {4, 1});
         }},
        {"a slot that holds a row of another column", {2, 2, 2},
         [](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({1, 0}, {2, 0}).Link({0, 0}, {2, 0});
             t.Row({0, 1}).links[1] = &t.Row({2, 1});
             t.Row({2, 1}).links[0] = &t.Row({0, 1});
         }},
        {"rows with more slots than columns", {2, 2, 2},
         [](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({1, 1}, {2, 1});
             for (int c = 0; c < 3; ++c) {
                 for (int r = 0; r < 2; ++r)
                     t.Row({c, r}).links.resize(5, &t.Row({0, 1}));
             }
         }},
        {"a link to a row outside the table", {2, 2, 2},
         [&outside](Table& t) {
             t.Link({0, 0}, {1, 0}).Link({1, 0}, {2, 0}).Link({0, 1}, {1, 1});
             outside.links.assign(3, nullptr);
             outside.links[0] = &t.Row({0, 1});
             outside.links[1] = &t.Row({1, 1});
             t.Row({1, 1}).links[2] = &outside;
             t.Row({0, 1}).links[2] = &outside;
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Table table(row.rows);
        row.link(table);
        outside.used = false;
        outside.candidates.clear();
        // On the table itself, not a copy: the row outside links into it.
        const std::string expected = Text(table.Describe(table.table, ReferenceRun(table.table)));
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            SetAnalysisThreadCount(threads);
            outside.used = false;
            outside.candidates.clear();
            EXPECT_EQ(Text(table.Run()), expected);
        }
        SetAnalysisThreadCount(0);
    }
}

// ---- Generated gels of known truth -----------------------------------------

using multimatchgels::GelSet;
using multimatchgels::Group;

class MultiMatchOnGels : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = multimatchanalysis::SetServices({});
        RegisterMultiMatchComputation();
    }
    void TearDown() override { multimatchanalysis::SetServices(previous_); }

    static double ExactShare(const std::vector<Group>& found, const std::vector<Group>& truth)
    {
        const std::set<Group> foundSet(found.begin(), found.end());
        const auto exact = std::count_if(truth.begin(), truth.end(),
                                         [&](const Group& group) { return foundSet.count(group) > 0; });
        return static_cast<double>(exact) / static_cast<double>(truth.size());
    }

    // Every active spot of every gel in exactly one group; no inactive spot
    // in any.
    static void ExpectEverySpotOnce(GelSet& set, const std::vector<Group>& found)
    {
        std::map<multimatchgels::Member, int> seen;
        for (const Group& group : found) {
            for (const auto& member : group)
                ++seen[member];
        }
        int active = 0;
        for (int g = 0; g < set.GelCount(); ++g) {
            for (int s = 0; s < set.GelAt(g).Spots().GetCount(); ++s) {
                const bool isActive = set.GelAt(g).Spots()[s].active;
                active += isActive ? 1 : 0;
                const auto it = seen.find({g, s});
                if (isActive)
                    EXPECT_TRUE(it != seen.end() && it->second == 1) << "gel " << g << " spot " << s;
                else
                    EXPECT_TRUE(it == seen.end()) << "inactive gel " << g << " spot " << s;
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), active);
    }

private:
    multimatchanalysis::Services previous_;
};

TEST_F(MultiMatchOnGels, ExactVectorsBetweenAllPairsGiveTheTruthExactly)
{
    GelSet set(multimatchgels::Spec{});
    const std::vector<Group> found = multimatchgels::MatchOnePhase(set);
    const std::vector<Group> truth = set.Truth();
    EXPECT_EQ(found.size(), truth.size());
    EXPECT_TRUE(found == truth) << "exact share " << ExactShare(found, truth);
    ExpectEverySpotOnce(set, found);
}

TEST_F(MultiMatchOnGels, TwoPercentWrongVectorsLeaveAtLeast97PercentOfGroupsExact)
{
    multimatchgels::Spec spec;
    spec.wrongVectors = 0.02;
    spec.seed = 11;
    GelSet set(spec);
    const std::vector<Group> found = multimatchgels::MatchOnePhase(set);
    const double share = ExactShare(found, set.Truth());
    EXPECT_GE(share, 0.97);
    ExpectEverySpotOnce(set, found);
}

// Candidates are completed on the worker threads; with many wrong vectors
// their completions differ, and the groups must not depend on the threads.
TEST_F(MultiMatchOnGels, OneThreadAndFourGiveTheSameGroups)
{
    for (const bool allPairs : {true, false}) {
        SCOPED_TRACE(allPairs ? "all pairs" : "to gel 0");
        multimatchgels::Spec spec;
        spec.wrongVectors = 0.2;
        spec.allPairs = allPairs;
        spec.seed = 5;
        GelSet set(spec);
        SetAnalysisThreadCount(1);
        const std::vector<Group> oneThread = multimatchgels::MatchOnePhase(set);
        SetAnalysisThreadCount(4);
        const std::vector<Group> fourThreads = multimatchgels::MatchOnePhase(set);
        SetAnalysisThreadCount(0);
        EXPECT_TRUE(oneThread == fourThreads);
        ExpectEverySpotOnce(set, fourThreads);
    }
}

TEST_F(MultiMatchOnGels, ExactVectorsToOneReferenceGelGiveTheTruthOfItsSpots)
{
    // Matched to gel 0 only, proteins missing on gel 0 cannot be tied
    // together; every protein shown on gel 0 must come out whole.
    multimatchgels::Spec spec;
    spec.allPairs = false;
    spec.seed = 5;
    GelSet set(spec);
    const std::vector<Group> found = multimatchgels::MatchOnePhase(set);
    const std::set<Group> foundSet(found.begin(), found.end());
    int onReference = 0;
    for (const Group& group : set.Truth()) {
        if (group.front().first != 0)
            continue;
        ++onReference;
        EXPECT_EQ(foundSet.count(group), 1u);
    }
    EXPECT_GT(onReference, 800);
    ExpectEverySpotOnce(set, found);
}

TEST_F(MultiMatchOnGels, GroupByGroupGivesTheSameAsOnePhaseOnExactVectors)
{
    GelSet set(multimatchgels::Spec{});
    const std::vector<Group> byGroups = multimatchgels::MatchByGroups(set, {4, 3, 3});
    EXPECT_TRUE(byGroups == set.Truth()) << "exact share " << ExactShare(byGroups, set.Truth());
    EXPECT_TRUE(byGroups == multimatchgels::MatchOnePhase(set));
    ExpectEverySpotOnce(set, byGroups);
}

// Inside a group of three or four gels a wrong vector splits its two
// proteins for good (too few other gels to outvote it), so group by group
// keeps fewer groups exact than one run over all ten gels: about 87 % here
// against 100 %. The bound catches a between-groups step that goes wrong.
TEST_F(MultiMatchOnGels, GroupByGroupStaysCloseToTheTruthWithWrongVectors)
{
    multimatchgels::Spec spec;
    spec.wrongVectors = 0.02;
    spec.seed = 3;
    GelSet set(spec);
    const std::vector<Group> byGroups = multimatchgels::MatchByGroups(set, {4, 3, 3});
    EXPECT_GE(ExactShare(byGroups, set.Truth()), 0.80);
    ExpectEverySpotOnce(set, byGroups);
}

}  // namespace
