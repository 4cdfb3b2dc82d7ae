#include "analysis/MultiMatchComputation.h"

#include "analysis/HeapSort.h"
#include "core/MultiMatchAnalysis.h"
#include "core/ProgressScope.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using CandidateList = std::vector<std::unique_ptr<MultiMatchCandidate>>;

// +1 when a slot holds the expected row, -2 when it holds another one, 0 when
// it is empty: agreement counts, contradiction counts double against.
int LinkAgreement(const MultiMatchRow* link, const MultiMatchRow* expected)
{
    if (link == nullptr)
        return 0;
    return link == expected ? 1 : -2;
}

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

// Extends a candidate into column k when all its members link the same row
// there; its members are then marked used. A candidate that cannot follow
// leaves its rows free to seed new candidates for the column.
void Extend(MultiMatchCandidate& candidate, int k)
{
    MultiMatchRow* target = nullptr;
    int members = 0;
    for (int c = 0; c < k; ++c) {
        const MultiMatchRow* member = candidate.members[Slot(c)];
        if (member == nullptr)
            continue;
        MultiMatchRow* link = member->LinkAt(k);
        if (link == nullptr || (members > 0 && link != target))
            return;
        target = link;
        ++members;
    }
    if (target == nullptr)
        return;
    candidate.members[Slot(k)] = target;
    candidate.value += 2 * members;
    for (int c = 0; c < k; ++c) {
        if (MultiMatchRow* member = candidate.members[Slot(c)])
            member->used = true;
    }
}

// Seeds a candidate from every free row of the columns before k that links a
// row f of column k, and takes in each row of another earlier column that f
// links and that links every member so far.
void SeedAgain(MultiMatchTable& table, int k, CandidateList& list)
{
    const int n = table.ColumnCount();
    for (int i = 0; i < k; ++i) {
        for (MultiMatchRow& e : table.Column(i).rows) {
            MultiMatchRow* f = e.used ? nullptr : e.LinkAt(k);
            if (f == nullptr)
                continue;
            auto candidate = PairCandidate(n, i, e, k, *f);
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
                g->used = true;
            }
            list.push_back(std::move(candidate));
        }
    }
}

// Completion fills a candidate's empty slots one at a time with the linked
// row whose links agree best with the members. The rows offered for a slot
// are those the members link there, in the order of the first member (by
// column) that links them; the best is the first strictly highest score over
// the slots in column order. Scores are kept per offered row and updated as
// members join, which gives the same choice as scoring every offer afresh at
// each step without the cost that grows with the fourth power of the gel
// count.
class Completion {
public:
    explicit Completion(int columnCount) : offers_(Slot(columnCount)) {}

    void Run(MultiMatchCandidate& candidate)
    {
        const int n = candidate.ColumnCount();
        for (int i = 0; i < n; ++i) {
            offers_[Slot(i)].clear();
            if (candidate.members[Slot(i)] != nullptr)
                continue;
            for (int c = 0; c < n; ++c) {
                if (const MultiMatchRow* member = candidate.members[Slot(c)])
                    Offer(candidate, i, member->LinkAt(i), c);
            }
        }
        for (;;) {
            const Offered* best = nullptr;
            int bestSlot = -1;
            for (int i = 0; i < n; ++i) {
                for (const Offered& offer : offers_[Slot(i)]) {
                    const bool better = best == nullptr || offer.score > best->score ||
                                        (offer.score == best->score && i == bestSlot &&
                                         offer.firstColumn < best->firstColumn);
                    if (better) {
                        best = &offer;
                        bestSlot = i;
                    }
                }
            }
            if (best == nullptr || best->score < 1)
                return;
            MultiMatchRow* joined = best->row;
            candidate.members[Slot(bestSlot)] = joined;
            candidate.value += best->score;
            offers_[Slot(bestSlot)].clear();
            for (int i = 0; i < n; ++i) {
                if (candidate.members[Slot(i)] != nullptr)
                    continue;
                for (Offered& offer : offers_[Slot(i)])
                    offer.score += LinkAgreement(offer.row->LinkAt(bestSlot), joined) +
                                   LinkAgreement(joined->LinkAt(i), offer.row);
                Offer(candidate, i, joined->LinkAt(i), bestSlot);
            }
        }
    }

private:
    struct Offered {
        MultiMatchRow* row;
        int firstColumn;  // the lowest member column that links the row
        int score;
    };

    void Offer(const MultiMatchCandidate& candidate, int slot, MultiMatchRow* row, int memberColumn)
    {
        if (row == nullptr)
            return;
        std::vector<Offered>& offers = offers_[Slot(slot)];
        for (Offered& offer : offers) {
            if (offer.row == row) {
                offer.firstColumn = std::min(offer.firstColumn, memberColumn);
                return;
            }
        }
        offers.push_back({row, memberColumn, Score(candidate, row, slot)});
    }

    // Over every member x (column c): +1 when the row links x in slot c, -2
    // when it links another row there; +1 when x links this row in the
    // slot, -2 when x links another row there.
    static int Score(const MultiMatchCandidate& candidate, const MultiMatchRow* row, int slot)
    {
        int score = 0;
        for (int c = 0; c < candidate.ColumnCount(); ++c) {
            const MultiMatchRow* member = candidate.members[Slot(c)];
            if (member == nullptr)
                continue;
            score += LinkAgreement(row->LinkAt(c), member) + LinkAgreement(member->LinkAt(slot), row);
        }
        return score;
    }

    std::vector<std::vector<Offered>> offers_;
};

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
// identical candidates: a row with many copies of one group costs nothing.
void SumConflicts(CandidateList& list)
{
    std::unordered_map<const MultiMatchCandidate*, int, MembersHash, SameMembers> classOfMembers;
    std::vector<int> classOf(list.size());
    std::vector<const MultiMatchCandidate*> representative;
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
    std::unordered_map<const MultiMatchCandidate*, int> indexOf;
    indexOf.reserve(list.size());
    for (std::size_t c = 0; c < list.size(); ++c)
        indexOf.emplace(list[c].get(), classOf[c]);

    std::vector<int64_t> classConflict(representative.size(), 0);
    std::vector<int> seenBy(representative.size(), -1);
    for (std::size_t x = 0; x < representative.size(); ++x) {
        seenBy[x] = static_cast<int>(x);
        for (const MultiMatchRow* row : representative[x]->members) {
            if (row == nullptr || row->candidates.size() < 2)
                continue;
            for (const MultiMatchCandidate* other : row->candidates) {
                const int y = indexOf.at(other);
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

void RegisterInRows(CandidateList& list)
{
    for (const auto& candidate : list) {
        for (MultiMatchRow* member : candidate->members) {
            if (member != nullptr)
                member->candidates.push_back(candidate.get());
        }
    }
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
    CandidateList list;
    for (MultiMatchRow& r : table.Column(0).rows) {
        if (MultiMatchRow* s = r.LinkAt(1))
            list.push_back(PairCandidate(n, 0, r, 1, *s));
    }
    for (int k = 2; k < n; ++k) {
        ClearUsed(table, k);
        for (const auto& candidate : list)
            Extend(*candidate, k);
        SeedAgain(table, k, list);
    }
    Completion completion(n);
    for (const auto& candidate : list)
        completion.Run(*candidate);

    RegisterInRows(list);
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
