// The completions' memo: a state is found only with its very members, and
// completing candidates with the memo, on one thread or several, gives each
// the members and value completing it alone gives.
#include "analysis/MultiMatchCompletion.h"
#include "analysis/MultiMatchCompletionMemo.h"
#include "analysis/MultiMatchLinking.h"
#include "analysis/MultiMatchRowNumbers.h"
#include "analysis/MultiMatchSeeding.h"
#include "analysis/WorkerPool.h"
#include "tests/analysis/MultiMatchGels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Checks the completion memo first on hand-made states, then in whole completion runs. Both halves
// use the same flat layout: a candidate takes one row number per column, with kNone in a column it
// does not fill. The first test registers one partial state of a finished candidate and looks it
// up with matching and deliberately mismatched hashes, masks and members. The second seeds
// candidates from generated gels and compares completion without a memo against completion with
// one shared by the blocks.
constexpr int32_t kNone = MultiMatchRowNumbers::kNone;

// Sums one term per filled column in wrapping unsigned arithmetic, so the result does not depend
// on the order in which columns were filled. A state with no members hashes to 0.
uint64_t HashOf(const std::vector<int32_t>& members)
{
    uint64_t hash = 0;
    for (std::size_t c = 0; c < members.size(); ++c) {
        if (members[c] != kNone)
            hash += MultiMatchCompletionMemo::Term(static_cast<int>(c), members[c]);
    }
    return hash;
}

std::vector<uint64_t> MaskOf(const std::vector<int32_t>& members)
{
    std::vector<uint64_t> mask(MultiMatchCompletionMemo::MaskWords(static_cast<int>(members.size())), 0);
    for (std::size_t c = 0; c < members.size(); ++c) {
        // Column 66, for example, sets bit 2 of word 1.
        if (members[c] != kNone)
            mask[c / 64] |= uint64_t{1} << (c % 64);
    }
    return mask;
}

TEST(MultiMatchCompletionMemo, FindsAStateOnlyWithItsOwnMembers)
{
    // 70 columns: the filled columns take two mask words.
    constexpr int kColumns = 70;
    MultiMatchFlatCandidates candidates;
    std::vector<int32_t> finished(kColumns, kNone);
    for (int c = 0; c < kColumns; c += 3)
        finished[static_cast<std::size_t>(c)] = 1000 + c;
    candidates.members.assign(finished.begin(), finished.end());
    candidates.values.assign(1, 40);
    // Passed on the way: the first 20 members and the one in column 66.
    std::vector<int32_t> passed(kColumns, kNone);
    // Keeps columns 0, 3, ... 18 and 66: eight members that all agree with the finished candidate.
    for (int c = 0; c < kColumns; c += 3)
        passed[static_cast<std::size_t>(c)] = c < 20 || c == 66 ? 1000 + c : kNone;
    MultiMatchCompletionMemo memo(candidates, kColumns);
    // Registers the state under candidate 0 with rest 17. No row numbers are handed over, only the
    // hash, the mask and the candidate's index.
    memo.Add(HashOf(passed), MaskOf(passed), 0, 17);

    struct Row {
        std::string name;
        std::vector<int32_t> hashed;   // the state whose hash is asked
        std::vector<int32_t> members;  // the state asking (its mask too)
        std::optional<int32_t> rest;
    };
    std::vector<int32_t> otherRow = passed;
    // Column 3 held 1003. The mask stays the same, so under the passed hash only the row number
    // tells the two states apart.
    otherRow[3] = 5;
    std::vector<int32_t> fewer = passed;
    fewer[66] = kNone;
    std::vector<int32_t> moved = fewer;
    // The finished candidate also holds 1069 in column 69, so every member here agrees with it and
    // the member count is still eight. Under the passed hash only the mask differs.
    moved[69] = 1069;
    const std::vector<Row> rows{
        {"the state passed", passed, passed, 17},
        {"another row in one column", otherRow, otherRow, std::nullopt},
        {"another row in one column, by the passed hash", passed, otherRow, std::nullopt},
        {"a member fewer", fewer, fewer, std::nullopt},
        {"a member in another column, by the passed hash", passed, moved, std::nullopt},
        {"the finished members", finished, finished, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, because a hit overwrites the members with the finished ones; a miss must leave
        // them as they were.
        std::vector<int32_t> members = row.members;
        EXPECT_EQ(memo.Find(HashOf(row.hashed), MaskOf(row.members), members), row.rest);
        EXPECT_EQ(members, row.rest ? finished : row.members);
    }
}

// Completes every candidate of `candidates` in list order, on `threads`
// threads in blocks, with a shared memo or none.
void CompleteAll(const MultiMatchRowNumbers& rows, MultiMatchFlatCandidates& candidates, bool withMemo)
{
    const int n = rows.ColumnCount();
    const std::size_t width = static_cast<std::size_t>(n);
    MultiMatchCompletionMemo memo(candidates, n);
    ForEachBlockParallel(candidates.Count(), 64, [&](std::size_t first, std::size_t end) {
        // Each block has its own completion object, while the memo is shared by all blocks.
        MultiMatchCompletion completion(rows, n, withMemo ? &memo : nullptr);
        for (std::size_t c = first; c < end; ++c) {
            // Completes in place: with 14 columns, candidate 3 owns entries 42 to 55 of the flat
            // array.
            completion.Run(std::span<int32_t>(candidates.members).subspan(c * width, width), candidates.values[c],
                           static_cast<uint32_t>(c));
        }
    });
}

TEST(MultiMatchCompletionMemo, CompletionsWithTheMemoEndAsCompletionsAlone)
{
    struct Case {
        std::string name;
        double wrongVectors;
        int threads;
    };
    const std::vector<Case> cases{
        {"2 % wrong vectors, one thread", 0.02, 1},
        {"10 % wrong vectors, one thread", 0.1, 1},
        {"20 % wrong vectors, four threads", 0.2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        multimatchgels::Spec spec;
        spec.gels = 14;
        spec.proteins = 300;
        spec.wrongVectors = c.wrongVectors;
        spec.seed = 21;
        multimatchgels::GelSet set(spec);
        MultiMatchTable table(set.GelCount());
        for (int g = 0; g < set.GelCount(); ++g)
            table.InitGelColumn(g, set.GelAt(g));
        LinkAllPairs(table, [&set](int i, int j) { return set.Match(i, j); });
        const MultiMatchRowNumbers rows(table);
        MultiMatchSeeding seeding(rows);
        seeding.Run();
        // Each run overwrites its members and values, so both need their own copy of the same
        // seeds.
        MultiMatchFlatCandidates alone = seeding.Candidates();
        MultiMatchFlatCandidates shared = seeding.Candidates();
        // Wrong vectors leave candidates to complete: more than one a protein.
        ASSERT_GT(alone.Count(), 300u);
        SetAnalysisThreadCount(1);
        CompleteAll(rows, alone, false);
        SetAnalysisThreadCount(c.threads);
        CompleteAll(rows, shared, true);
        // The thread count outlives the calls, so it is put back to 0 before the next case. The
        // assertion above runs before any count is set, so its early return leaves none behind.
        SetAnalysisThreadCount(0);
        EXPECT_TRUE(alone.members == shared.members);
        EXPECT_TRUE(alone.values == shared.values);
    }
}

}  // namespace
