#include "analysis/MultiMatchComputation.h"

#include "analysis/HeapSort.h"
#include "analysis/MultiMatchCompletion.h"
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

std::unique_ptr<MultiMatchCandidate> PairCandidate(int columnCount, int columnA, MultiMatchRow& a, int columnB,
                                                   MultiMatchRow& b)
{
    auto candidate = std::make_unique<MultiMatchCandidate>(columnCount);
    candidate->value = 2;
    candidate->members[Slot(columnA)] = &a;
    candidate->members[Slot(columnB)] = &b;
    return candidate;
}

// The columns into which every member of a candidate links, a bit per
// column and candidate: a candidate can follow into column k only when its
// bit k is set, which spares reading the members' links for the many that
// cannot (against a reference gel, all candidates seeded after column 1).
class CandidateReach {
public:
    explicit CandidateReach(const MultiMatchLinkLists& links) : links_(links), words_(links.WordCount()) {}

    // A new candidate, last in the list, of the rows a and b.
    void AddPair(const MultiMatchRow& a, int columnA, const MultiMatchRow& b, int columnB)
    {
        bits_.insert(bits_.end(), words_, ~uint64_t{0});
        Keep(Count() - 1, a, columnA);
        Keep(Count() - 1, b, columnB);
    }

    // Candidate `candidate` took in `row` in column `column`.
    void Keep(std::size_t candidate, const MultiMatchRow& row, int column) { Keep(candidate, row, column, buffer_); }
    // The same with the caller's buffer, so that threads may keep the bits
    // of different candidates at the same time.
    void Keep(std::size_t candidate, const MultiMatchRow& row, int column, std::vector<uint64_t>& buffer)
    {
        const std::span<const uint64_t> columns = links_.ColumnsOf(row, column, buffer);
        for (std::size_t w = 0; w < words_; ++w)
            bits_[candidate * words_ + w] &= columns[w];
    }

    bool Reaches(std::size_t candidate, int column) const
    {
        return ((bits_[candidate * words_ + Slot(column) / 64] >> (Slot(column) % 64)) & 1u) != 0;
    }

private:
    std::size_t Count() const { return bits_.size() / words_; }

    const MultiMatchLinkLists& links_;
    std::size_t words_;
    std::vector<uint64_t> bits_;
    std::vector<uint64_t> buffer_;
};

// Extends a candidate into column k when all its members link the same row
// there, and says whether it did; its members before k are then to be
// marked used. A candidate that cannot follow leaves its rows free to seed
// new candidates for the column.
bool Extend(MultiMatchCandidate& candidate, std::size_t index, CandidateReach& reach, int k,
            std::vector<uint64_t>& buffer)
{
    if (!reach.Reaches(index, k))
        return false;
    MultiMatchRow* target = nullptr;
    int members = 0;
    for (int c = 0; c < k; ++c) {
        const MultiMatchRow* member = candidate.members[Slot(c)];
        if (member == nullptr)
            continue;
        MultiMatchRow* link = member->LinkAt(k);
        if (link == nullptr || (members > 0 && link != target))
            return false;
        target = link;
        ++members;
    }
    if (target == nullptr)
        return false;
    candidate.members[Slot(k)] = target;
    candidate.value += 2 * members;
    reach.Keep(index, *target, k, buffer);
    return true;
}

// Extends every candidate of the list into column k. An extension reads the
// links and writes only its own candidate and that candidate's reach bits,
// so blocks of candidates run on the worker threads; the rows of the
// candidates that followed are marked used afterwards, in one pass, which
// gives the marks that extending one candidate after another gives (only
// SeedAgain reads them).
void ExtendAll(CandidateList& list, CandidateReach& reach, int k)
{
    constexpr std::size_t kCandidatesPerBlock = 2048;
    std::vector<char> extended(list.size(), 0);
    const int blocks = static_cast<int>((list.size() + kCandidatesPerBlock - 1) / kCandidatesPerBlock);
    ParallelFor(blocks, [&](int block) {
        std::vector<uint64_t> buffer;
        const std::size_t first = Slot(block) * kCandidatesPerBlock;
        const std::size_t end = std::min(list.size(), first + kCandidatesPerBlock);
        for (std::size_t c = first; c < end; ++c)
            extended[c] = Extend(*list[c], c, reach, k, buffer) ? 1 : 0;
    });
    for (std::size_t c = 0; c < list.size(); ++c) {
        if (extended[c] == 0)
            continue;
        for (int m = 0; m < k; ++m) {
            if (MultiMatchRow* member = list[c]->members[Slot(m)])
                member->used = true;
        }
    }
}

// Seeds a candidate from every free row of the columns before k that links a
// row f of column k, and takes in each row of another earlier column that f
// links and that links every member so far.
void SeedAgain(MultiMatchTable& table, int k, CandidateList& list, CandidateReach& reach)
{
    const int n = table.ColumnCount();
    for (int i = 0; i < k; ++i) {
        for (MultiMatchRow& e : table.Column(i).rows) {
            MultiMatchRow* f = e.used ? nullptr : e.LinkAt(k);
            if (f == nullptr)
                continue;
            auto candidate = PairCandidate(n, i, e, k, *f);
            reach.AddPair(e, i, *f, k);
            e.used = true;
            for (int j = 0; j < k; ++j) {
                MultiMatchRow* g = j == i ? nullptr : f->LinkAt(j);
                if (g == nullptr)
                    continue;
                int members = 0;
                bool agrees = true;
                for (int c = 0; c <= k && agrees; ++c) {
                    const MultiMatchRow* member = candidate->members[Slot(c)];
                    if (member == nullptr)
                        continue;
                    ++members;
                    agrees = g->LinkAt(c) == member;
                }
                if (!agrees)
                    continue;
                candidate->members[Slot(j)] = g;
                candidate->value += 2 * members;
                reach.Keep(list.size(), *g, j);
                g->used = true;
            }
            list.push_back(std::move(candidate));
        }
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
void SumConflicts(CandidateList& list)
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

// Seeds, extension, completion, conflicts and the greedy choice over a table
// of at least two columns; returns the accepted groups, best first.
CandidateList AcceptedGroups(MultiMatchTable& table)
{
    const int n = table.ColumnCount();
    const MultiMatchLinkLists links(table);
    CandidateReach reach(links);
    CandidateList list;
    for (MultiMatchRow& r : table.Column(0).rows) {
        if (MultiMatchRow* s = r.LinkAt(1)) {
            list.push_back(PairCandidate(n, 0, r, 1, *s));
            reach.AddPair(r, 0, *s, 1);
        }
    }
    for (int k = 2; k < n; ++k) {
        ClearUsed(table, k);
        ExtendAll(list, reach, k);
        SeedAgain(table, k, list, reach);
    }
    // Each completion reads the links and writes its own candidate only.
    // Completions differ widely in cost (the seeds of the first columns grow
    // into large groups, late seeds stay pairs), so the list goes out in
    // small blocks that free threads take in turn, not in one equal share
    // per thread.
    constexpr std::size_t kCandidatesPerBlock = 64;
    const int blocks = static_cast<int>((list.size() + kCandidatesPerBlock - 1) / kCandidatesPerBlock);
    ParallelFor(blocks, [&](int block) {
        MultiMatchCompletion completion(links, n);
        const std::size_t first = Slot(block) * kCandidatesPerBlock;
        const std::size_t end = std::min(list.size(), first + kCandidatesPerBlock);
        for (std::size_t c = first; c < end; ++c)
            completion.Run(*list[c]);
    });

    SumConflicts(list);
    HeapSort(std::span<std::unique_ptr<MultiMatchCandidate>>(list),
             [](const std::unique_ptr<MultiMatchCandidate>& a, const std::unique_ptr<MultiMatchCandidate>& b) {
                 return SortKey(*b) <= SortKey(*a);
             });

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
    return accepted;
}

}  // namespace

void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int /*mode*/)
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
        CandidateList accepted = AcceptedGroups(table);
        for (auto& group : accepted)
            results.push_back(std::move(group));
    }
    multimatchanalysis::AppendLeftoverRows(table, results);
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
