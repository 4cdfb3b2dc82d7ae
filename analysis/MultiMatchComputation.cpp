#include "analysis/MultiMatchComputation.h"

#include "analysis/HeapSort.h"
#include "analysis/MultiMatchCompletion.h"
#include "analysis/MultiMatchRowNumbers.h"
#include "analysis/MultiMatchSeeding.h"
#include "analysis/WorkerPool.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using CandidateList = std::vector<std::unique_ptr<MultiMatchCandidate>>;

constexpr int32_t kNoRow = MultiMatchRowNumbers::kNone;

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}


void ClearUsed(MultiMatchTable& table, int columnEnd)
{
    for (int c = 0; c < columnEnd; ++c) {
        for (MultiMatchRow& row : table.Column(c).rows)
            row.used = false;
    }
}

struct MembersHash {
    std::size_t operator()(const MultiMatchCandidate* candidate) const
    {
        std::size_t hash = 0;
        for (const MultiMatchRow* member : candidate->members)
            hash = hash * 1000003u ^ std::hash<const MultiMatchRow*>()(member);
        return hash;
    }
};
struct SameMembers {
    bool operator()(const MultiMatchCandidate* a, const MultiMatchCandidate* b) const
    {
        return a->members == b->members;
    }
};

// Candidates that share a row but differ in any member conflict; each
// candidate's conflict sum is the sum of the values of all candidates it
// conflicts with. Identical candidates (the same group reached from several
// seeds) never conflict with each other, so the sums are formed per class of
// identical candidates, and only one candidate of each class is registered
// in its rows: against a reference gel some fifty seeds reach each group.
// Returns the number of classes.
std::size_t SumConflicts(CandidateList& list)
{
    std::unordered_map<const MultiMatchCandidate*, int, MembersHash, SameMembers> classOfMembers;
    std::vector<int> classOf(list.size());
    std::vector<MultiMatchCandidate*> representative;
    std::vector<int64_t> classValue;
    for (std::size_t c = 0; c < list.size(); ++c) {
        const auto [found, added] = classOfMembers.emplace(list[c].get(), static_cast<int>(representative.size()));
        if (added) {
            representative.push_back(list[c].get());
            classValue.push_back(0);
        }
        classOf[c] = found->second;
        classValue[Slot(found->second)] += list[c]->value;
    }
    std::unordered_map<const MultiMatchCandidate*, int> classOfRepresentative;
    classOfRepresentative.reserve(representative.size());
    for (std::size_t x = 0; x < representative.size(); ++x) {
        classOfRepresentative.emplace(representative[x], static_cast<int>(x));
        for (MultiMatchRow* member : representative[x]->members) {
            if (member != nullptr)
                member->candidates.push_back(representative[x]);
        }
    }

    std::vector<int64_t> classConflict(representative.size(), 0);
    std::vector<int> seenBy(representative.size(), -1);
    for (std::size_t x = 0; x < representative.size(); ++x) {
        seenBy[x] = static_cast<int>(x);
        for (const MultiMatchRow* row : representative[x]->members) {
            if (row == nullptr || row->candidates.size() < 2)
                continue;
            for (const MultiMatchCandidate* other : row->candidates) {
                const int y = classOfRepresentative.at(other);
                if (seenBy[Slot(y)] == static_cast<int>(x))
                    continue;
                seenBy[Slot(y)] = static_cast<int>(x);
                classConflict[x] += classValue[Slot(y)];
            }
        }
    }
    for (std::size_t c = 0; c < list.size(); ++c)
        list[c]->conflictSum = classConflict[Slot(classOf[c])];
    return representative.size();
}

void ForEachRow(MultiMatchTable& table, const std::function<void(MultiMatchRow&)>& visit)
{
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (MultiMatchRow& row : table.Column(c).rows)
            visit(row);
    }
}

// Higher values first; among equal values, smaller conflict sums.
double SortKey(const MultiMatchCandidate& candidate)
{
    return static_cast<double>(candidate.value) - 1e-6 * static_cast<double>(candidate.conflictSum);
}

void Mark(MultiMatchRunStats* stats, const char* stage)
{
    if (stats != nullptr)
        stats->Mark(stage);
}

// Seeds, extension, completion, conflicts and the greedy choice over a table
// of at least two columns; returns the accepted groups, best first.
CandidateList AcceptedGroups(MultiMatchTable& table, MultiMatchRunStats* stats)
{
    const int n = table.ColumnCount();
    const MultiMatchRowNumbers rows(table);
    Mark(stats, "row_numbers");
    MultiMatchSeeding seeding(rows);
    seeding.Run();
    MultiMatchFlatCandidates& flat = seeding.Candidates();
    Mark(stats, "seeding");
    // Each completion reads the links and writes its own candidate only, so
    // the order in which they run changes nothing. They run grouped by their
    // lowest member: the candidates of one protein share most rows, and
    // completing them one after another finds those rows' links in the cache
    // (in list order they lie far apart, and the links of the many rows
    // involved do not fit in it). Completions differ widely in cost, so the
    // groups go out in small blocks that free threads take in turn.
    const std::size_t count = flat.Count();
    std::vector<std::pair<int32_t, uint32_t>> order(count);
    for (std::size_t c = 0; c < count; ++c) {
        const auto members = flat.members.begin() + static_cast<std::ptrdiff_t>(c * Slot(n));
        const auto first = std::find_if(members, members + n, [](int32_t row) { return row != kNoRow; });
        order[c] = {first != members + n ? *first : kNoRow, static_cast<uint32_t>(c)};
    }
    std::sort(order.begin(), order.end());
    constexpr std::size_t kCandidatesPerBlock = 64;
    ForEachBlockParallel(count, kCandidatesPerBlock, [&](std::size_t first, std::size_t end) {
        MultiMatchCompletion completion(rows, n);
        for (std::size_t c = first; c < end; ++c) {
            const std::size_t index = order[c].second;
            completion.Run(std::span<int32_t>(flat.members).subspan(index * Slot(n), Slot(n)), flat.values[index]);
        }
    });
    CandidateList list(count);
    ForEachBlockParallel(count, 2048, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            auto candidate = std::make_unique<MultiMatchCandidate>(n);
            candidate->value = flat.values[c];
            for (std::size_t m = 0; m < Slot(n); ++m) {
                const int32_t row = flat.members[c * Slot(n) + m];
                candidate->members[m] = row != kNoRow ? rows.Row(row) : nullptr;
            }
            list[c] = std::move(candidate);
        }
    });
    Mark(stats, "completion");

    const std::size_t classes = SumConflicts(list);
    if (stats != nullptr) {
        stats->candidates = list.size();
        stats->distinctGroups = classes;
    }
    Mark(stats, "conflicts");
    HeapSort(std::span<std::unique_ptr<MultiMatchCandidate>>(list),
             [](const std::unique_ptr<MultiMatchCandidate>& a, const std::unique_ptr<MultiMatchCandidate>& b) {
                 return SortKey(*b) <= SortKey(*a);
             });
    Mark(stats, "sort");

    ClearUsed(table, n);
    CandidateList accepted;
    for (auto& candidate : list) {
        const bool free = std::none_of(candidate->members.begin(), candidate->members.end(),
                                       [](const MultiMatchRow* member) { return member != nullptr && member->used; });
        if (!free)
            continue;
        candidate->accepted = true;
        for (MultiMatchRow* member : candidate->members) {
            if (member != nullptr) {
                member->used = true;
                member->accepted = candidate.get();
            }
        }
        accepted.push_back(std::move(candidate));
    }
    // The rejected candidates go with `list`; no row may keep pointing at
    // them.
    ForEachRow(table, [](MultiMatchRow& row) { row.candidates.clear(); });
    Mark(stats, "acceptance");
    return accepted;
}

}  // namespace

void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int mode)
{
    RunMultiMatch(table, results, mode, nullptr);
}

void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int /*mode*/, MultiMatchRunStats* stats)
{
    const int n = table.ColumnCount();
    if (n == 0)
        return;
    SetProgressText("Start Multi-match");
    // A table may be run again: nothing of an earlier run counts.
    ForEachRow(table, [](MultiMatchRow& row) {
        row.used = false;
        row.candidates.clear();
        row.accepted = nullptr;
    });
    if (n > 1) {
        CandidateList accepted = AcceptedGroups(table, stats);
        for (auto& group : accepted)
            results.push_back(std::move(group));
    }
    multimatchanalysis::AppendLeftoverRows(table, results);
    Mark(stats, "rejected_and_leftovers");
    SetProgressText("Multi-match done.");
}

void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB)
{
    const auto inB = [&b](const MultiMatchRow* row) {
        const std::less<const MultiMatchRow*> before;
        return !b.rows.empty() && !before(row, b.rows.data()) && before(row, b.rows.data() + b.rows.size());
    };
    std::vector<std::pair<MultiMatchCandidate*, int>> counts;
    for (MultiMatchRow& q : a.rows) {
        if (q.group == nullptr)
            continue;
        counts.clear();
        MultiMatchCandidate* chosen = nullptr;
        int chosenCount = 0;
        for (const MultiMatchRow* member : q.group->members) {
            if (member == nullptr)
                continue;
            for (const MultiMatchRow* link : member->links) {
                MultiMatchCandidate* group = link != nullptr ? link->accepted : nullptr;
                if (group == nullptr)
                    continue;
                auto entry = std::find_if(counts.begin(), counts.end(),
                                          [group](const auto& counted) { return counted.first == group; });
                if (entry == counts.end())
                    entry = counts.insert(counts.end(), {group, 0});
                if (++entry->second > chosenCount) {
                    chosen = group;
                    chosenCount = entry->second;
                }
            }
        }
        MultiMatchRow* r = chosen != nullptr ? chosen->groupRow : nullptr;
        if (r == nullptr || !inB(r) || Slot(indexA) >= r->links.size() || Slot(indexB) >= q.links.size())
            continue;
        if (r->links[Slot(indexA)] == nullptr) {
            q.links[Slot(indexB)] = r;
            r->links[Slot(indexA)] = &q;
        }
    }
}

void RegisterMultiMatchComputation()
{
    multimatchanalysis::Services services;
    services.runMultiMatch = [](MultiMatchTable& table, MultiMatchResults& results, int mode) {
        RunMultiMatch(table, results, mode);
    };
    services.combineRows = [](MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB) {
        CombineRows(a, b, indexA, indexB);
    };
    multimatchanalysis::SetServices(std::move(services));
}
