#include "analysis/MultiMatchComputation.h"

#include "analysis/HeapSort.h"
#include "analysis/MultiMatchCompletion.h"
#include "analysis/MultiMatchParallelSort.h"
#include "analysis/MultiMatchRowNumbers.h"
#include "analysis/MultiMatchSeeding.h"
#include "analysis/WorkerPool.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/base/ProgressScope.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using CandidateList = std::vector<std::unique_ptr<MultiMatchCandidate>>;

constexpr int32_t kNoRow = MultiMatchRowNumbers::kNone;

// Longer than most serial gaps between the parallel steps of a run, short
// beside the serial stages.
constexpr int kSpinMicroseconds = 500;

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

// Candidates that share a row but differ in any member conflict; each
// candidate's conflict sum is the sum of the values of all candidates it
// conflicts with. Identical candidates (the same group reached from several
// seeds: 198,000 candidates make 27,000 groups on 50 gels) never conflict
// with each other, so the sums are formed per class of identical candidates,
// each class listed once in the rows of its members. Fills `conflictSums`
// and each candidate's class into `classOf`, and returns the number of
// classes.
std::size_t SumConflicts(const MultiMatchRowNumbers& rows, const MultiMatchFlatCandidates& flat, int n,
                         MultiMatchVector<int64_t>& conflictSums, MultiMatchUnfilledVector<uint32_t>& classOf)
{
    const std::size_t count = flat.Count();
    const std::size_t width = Slot(n);
    const auto membersOf = [&](std::size_t c) { return flat.members.data() + c * width; };
    MultiMatchVector<std::pair<uint64_t, uint32_t>> byHash(count);
    ForEachBlockParallel(count, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            uint64_t hash = 0xCBF29CE484222325ull;
            for (std::size_t m = 0; m < width; ++m)
                hash = (hash ^ static_cast<uint32_t>(membersOf(c)[m])) * 0x100000001B3ull;
            byHash[c] = {hash, static_cast<uint32_t>(c)};
        }
    });
    SortDistinctParallel(std::span<std::pair<uint64_t, uint32_t>>(byHash));
    // Classes: candidates of equal hash compared member by member, numbered
    // in the order of the sorted hashes. The sorted list is cut into pieces
    // that begin at a new hash; each piece numbers its classes from 0 on a
    // worker, and adding the classes of the pieces before it gives the
    // numbers one pass over the whole list gives.
    const std::size_t pieces = std::min<std::size_t>(count, 64 * static_cast<std::size_t>(AnalysisThreadCount()));
    std::vector<std::size_t> pieceStart(pieces + 1, count);
    for (std::size_t p = 0; p < pieces; ++p) {
        std::size_t start = std::max(p == 0 ? 0 : pieceStart[p - 1], p * count / pieces);
        while (start > 0 && start < count && byHash[start].first == byHash[start - 1].first)
            ++start;
        pieceStart[p] = start;
    }
    classOf.resize(count);
    std::vector<std::vector<uint32_t>> pieceRepresentatives(pieces);
    ParallelFor(static_cast<int>(pieces), [&](int piece) {
        std::vector<uint32_t>& representative = pieceRepresentatives[Slot(piece)];
        const std::size_t pieceEnd = pieceStart[Slot(piece) + 1];
        for (std::size_t run = pieceStart[Slot(piece)]; run < pieceEnd;) {
            std::size_t runEnd = run + 1;
            while (runEnd < pieceEnd && byHash[runEnd].first == byHash[run].first)
                ++runEnd;
            const std::size_t firstClass = representative.size();
            for (std::size_t i = run; i < runEnd; ++i) {
                const uint32_t c = byHash[i].second;
                std::size_t x = firstClass;
                while (x < representative.size() &&
                       !std::equal(membersOf(c), membersOf(c) + width, membersOf(representative[x])))
                    ++x;
                if (x == representative.size())
                    representative.push_back(c);
                classOf[c] = static_cast<uint32_t>(x);
            }
            run = runEnd;
        }
    });
    std::vector<uint32_t> representative;
    std::vector<uint32_t> pieceFirstClass(pieces);
    for (std::size_t p = 0; p < pieces; ++p) {
        pieceFirstClass[p] = static_cast<uint32_t>(representative.size());
        representative.insert(representative.end(), pieceRepresentatives[p].begin(), pieceRepresentatives[p].end());
    }
    const std::size_t classes = representative.size();
    std::vector<int64_t> classValue(classes, 0);
    ParallelFor(static_cast<int>(pieces), [&](int piece) {
        for (std::size_t i = pieceStart[Slot(piece)]; i < pieceStart[Slot(piece) + 1]; ++i) {
            const uint32_t c = byHash[i].second;
            classOf[c] += pieceFirstClass[Slot(piece)];
            // A class lies within one piece: only this piece adds to it.
            classValue[classOf[c]] += flat.values[c];
        }
    });

    // The classes of each row, row by row in one array, counted and placed
    // on the workers (the representatives' members are rarely in the
    // cache). Within a row the classes come in any order: the sums below
    // add each other class once, whatever the order.
    std::vector<uint32_t> rowStart(rows.RowCount() + 1, 0);
    ForEachBlockParallel(classes, 1024, [&](std::size_t first, std::size_t end) {
        for (std::size_t x = first; x < end; ++x) {
            for (std::size_t m = 0; m < width; ++m) {
                if (const int32_t row = membersOf(representative[x])[m]; row != kNoRow)
                    std::atomic_ref<uint32_t>(rowStart[Slot(row) + 1]).fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    for (std::size_t r = 0; r < rows.RowCount(); ++r)
        rowStart[r + 1] += rowStart[r];
    MultiMatchUnfilledVector<uint32_t> rowClasses(rowStart.back());
    std::vector<uint32_t> filled(rowStart.begin(), rowStart.end() - 1);
    ForEachBlockParallel(classes, 1024, [&](std::size_t first, std::size_t end) {
        for (std::size_t x = first; x < end; ++x) {
            for (std::size_t m = 0; m < width; ++m) {
                if (const int32_t row = membersOf(representative[x])[m]; row != kNoRow) {
                    const uint32_t place =
                        std::atomic_ref<uint32_t>(filled[Slot(row)]).fetch_add(1, std::memory_order_relaxed);
                    rowClasses[place] = static_cast<uint32_t>(x);
                }
            }
        }
    });

    std::vector<int64_t> classConflict(classes, 0);
    ForEachBlockParallel(classes, 1024, [&](std::size_t first, std::size_t end) {
        std::vector<uint32_t> seenBy(classes, UINT32_MAX);
        for (std::size_t x = first; x < end; ++x) {
            seenBy[x] = static_cast<uint32_t>(x);
            int64_t sum = 0;
            for (std::size_t m = 0; m < width; ++m) {
                const int32_t row = membersOf(representative[x])[m];
                if (row == kNoRow)
                    continue;
                for (uint32_t k = rowStart[Slot(row)]; k < rowStart[Slot(row) + 1]; ++k) {
                    const uint32_t y = rowClasses[k];
                    if (seenBy[y] == x)
                        continue;
                    seenBy[y] = static_cast<uint32_t>(x);
                    sum += classValue[y];
                }
            }
            classConflict[x] = sum;
        }
    });
    conflictSums.resize(count);
    ForEachBlockParallel(count, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c)
            conflictSums[c] = classConflict[classOf[c]];
    });
    return classes;
}

void ForEachRow(MultiMatchTable& table, const std::function<void(MultiMatchRow&)>& visit)
{
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (MultiMatchRow& row : table.Column(c).rows)
            visit(row);
    }
}

// Higher values first; among equal values, smaller conflict sums.
double SortKey(int32_t value, int64_t conflictSum)
{
    return static_cast<double>(value) - 1e-6 * static_cast<double>(conflictSum);
}

// The candidates best first, in the order the heap sort of their keys gives
// (the order of candidates of equal keys is part of the result). The heap
// sort runs on each candidate's key rank and place, packed in one word: the
// ranks, numbered in key order on the workers, compare as the keys do, so
// it makes the comparisons and so the moves it makes on the candidates
// themselves, while an item takes half the memory and compares without
// floating point.
MultiMatchVector<uint32_t> SortedBest(const MultiMatchFlatCandidates& flat,
                                      const MultiMatchVector<int64_t>& conflictSums)
{
    struct Keyed {
        double key;
        uint32_t candidate;
        // Lower keys first, then by place: a total order of distinct items.
        bool operator<(const Keyed& other) const
        {
            return key < other.key || (key == other.key && candidate < other.candidate);
        }
    };
    const std::size_t count = flat.Count();
    MultiMatchUnfilledVector<Keyed> keyed(count);
    ForEachBlockParallel(count, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c)
            keyed[c] = {SortKey(flat.values[c], conflictSums[c]), static_cast<uint32_t>(c)};
    });
    SortDistinctParallel(std::span<Keyed>(keyed));
    // Rank = the number of distinct keys below the candidate's: each block
    // counts its own key changes, and the blocks before it give its first.
    constexpr std::size_t kPerBlock = 8192;
    const std::size_t blocks = (count + kPerBlock - 1) / kPerBlock;
    std::vector<uint32_t> blockRank(blocks + 1, 0);
    ForEachBlockParallel(count, kPerBlock, [&](std::size_t first, std::size_t end) {
        uint32_t changes = 0;
        for (std::size_t i = std::max<std::size_t>(first, 1); i < end; ++i)
            changes += keyed[i].key != keyed[i - 1].key ? 1 : 0;
        blockRank[first / kPerBlock + 1] = changes;
    });
    for (std::size_t b = 0; b < blocks; ++b)
        blockRank[b + 1] += blockRank[b];
    MultiMatchUnfilledVector<uint64_t> ranked(count);
    ForEachBlockParallel(count, kPerBlock, [&](std::size_t first, std::size_t end) {
        uint64_t rank = blockRank[first / kPerBlock];
        for (std::size_t i = first; i < end; ++i) {
            rank += i > 0 && keyed[i].key != keyed[i - 1].key ? 1 : 0;
            ranked[keyed[i].candidate] = rank << 32 | keyed[i].candidate;
        }
    });
    HeapSort(std::span<uint64_t>(ranked), [](uint64_t a, uint64_t b) { return b >> 32 <= a >> 32; });
    MultiMatchVector<uint32_t> sorted(count);
    ForEachBlockParallel(count, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c)
            sorted[c] = static_cast<uint32_t>(ranked[c]);
    });
    return sorted;
}

void Mark(MultiMatchRunStats* stats, const char* stage)
{
    if (stats != nullptr)
        stats->Mark(stage);
}

// Each completion reads the links and writes its own candidate only, so the
// order in which they run changes nothing. They run grouped by their lowest
// member: the candidates of one protein share most rows, and completing them
// one after another finds those rows' links in the cache (in list order they
// lie far apart, and the links of the many rows involved do not fit in it).
// A completion's cost grows with its empty columns (each member is offered
// into each of them, and each join asks every column of the new offers), and
// ranges from next to nothing for a full candidate to many joins for a seed
// of two rows; so the blocks that free threads take in turn are cut to about
// equal estimated work, many per thread, rather than to equal counts. Each
// thread keeps its completion's lists from block to block.
void CompleteAll(const MultiMatchRowNumbers& rows, MultiMatchFlatCandidates& flat, int n)
{
    const std::size_t count = flat.Count();
    const std::size_t width = Slot(n);
    MultiMatchUnfilledVector<int32_t> lowest(count);
    MultiMatchVector<uint32_t> work(count);
    ForEachBlockParallel(count, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            const int32_t* members = flat.members.data() + c * width;
            const int32_t* firstMember = std::find_if(members, members + n, [](int32_t row) { return row != kNoRow; });
            const auto empty = static_cast<uint32_t>(std::count(members, members + n, kNoRow));
            lowest[c] = firstMember != members + n ? *firstMember : kNoRow;
            work[c] = (empty + 1) * static_cast<uint32_t>(n);
        }
    });
    // By lowest member, then by place: counted into their places.
    std::vector<uint32_t> rowStart(rows.RowCount() + 2, 0);
    uint64_t total = 0;
    for (std::size_t c = 0; c < count; ++c) {
        ++rowStart[Slot(lowest[c] + 1) + 1];
        total += work[c];
    }
    for (std::size_t r = 1; r < rowStart.size(); ++r)
        rowStart[r] += rowStart[r - 1];
    MultiMatchUnfilledVector<uint32_t> order(count);
    for (std::size_t c = 0; c < count; ++c)
        order[rowStart[Slot(lowest[c] + 1)]++] = static_cast<uint32_t>(c);
    // 64 blocks a thread: few enough that taking one costs nothing that
    // shows, enough that the last ones end close together.
    const uint64_t perBlock = std::max<uint64_t>(1, total / (64 * static_cast<uint64_t>(AnalysisThreadCount())));
    std::vector<std::size_t> blockStart{0};
    uint64_t sum = 0;
    for (std::size_t c = 0; c < count; ++c) {
        sum += work[order[c]];
        if (sum >= perBlock && c + 1 < count) {
            blockStart.push_back(c + 1);
            sum = 0;
        }
    }
    blockStart.push_back(count);

    std::mutex spareMutex;
    std::vector<std::unique_ptr<MultiMatchCompletion>> spare;
    ParallelFor(static_cast<int>(blockStart.size() - 1), [&](int block) {
        std::unique_ptr<MultiMatchCompletion> completion;
        {
            const std::lock_guard<std::mutex> lock(spareMutex);
            if (!spare.empty()) {
                completion = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (completion == nullptr)
            completion = std::make_unique<MultiMatchCompletion>(rows, n);
        for (std::size_t c = blockStart[Slot(block)]; c < blockStart[Slot(block) + 1]; ++c) {
            const std::size_t index = order[c];
            completion->Run(std::span<int32_t>(flat.members).subspan(index * width, width), flat.values[index]);
        }
        const std::lock_guard<std::mutex> lock(spareMutex);
        spare.push_back(std::move(completion));
    });
}

// Seeds, extension, completion, conflicts and the greedy choice over a table
// of at least two columns; returns the accepted groups, best first.
CandidateList AcceptedGroups(MultiMatchTable& table, MultiMatchRunStats* stats)
{
    const int n = table.ColumnCount();
    MultiMatchRowNumbers rows(table);
    Mark(stats, "row_numbers");
    MultiMatchSeeding seeding(rows);
    seeding.Run();
    MultiMatchFlatCandidates& flat = seeding.Candidates();
    // Only seeding reads them: less memory held through completion.
    rows.DropSlotLinks();
    Mark(stats, "seeding");
    CompleteAll(rows, flat, n);
    Mark(stats, "completion");

    const std::size_t count = flat.Count();
    MultiMatchVector<int64_t> conflictSums;
    MultiMatchUnfilledVector<uint32_t> classOf;
    const std::size_t classes = SumConflicts(rows, flat, n, conflictSums, classOf);
    if (stats != nullptr) {
        stats->candidates = count;
        stats->distinctGroups = classes;
    }
    Mark(stats, "conflicts");
    const MultiMatchVector<uint32_t> sorted = SortedBest(flat, conflictSums);
    Mark(stats, "sort");

    // Greedy choice, best first: a candidate none of whose rows is taken is
    // accepted. Rows outside the table keep the marks seeding left them.
    // Only the first candidate of a class is looked at: the others have its
    // rows, taken by it or taken already when it came.
    ClearUsed(table, n);
    std::vector<uint8_t> used(rows.RowCount(), 0);
    for (std::size_t r = rows.TableRowCount(); r < rows.RowCount(); ++r)
        used[r] = rows.Row(static_cast<int32_t>(r))->used ? 1 : 0;
    std::vector<uint8_t> classSeen(classes, 0);
    CandidateList accepted;
    for (const uint32_t c : sorted) {
        if (std::exchange(classSeen[classOf[c]], uint8_t{1}) != 0)
            continue;
        const int32_t* members = flat.members.data() + Slot(c) * Slot(n);
        if (std::any_of(members, members + n, [&used](int32_t row) { return row != kNoRow && used[Slot(row)] != 0; }))
            continue;
        auto group = std::make_unique<MultiMatchCandidate>(n);
        group->value = flat.values[c];
        group->conflictSum = conflictSums[c];
        group->accepted = true;
        for (int m = 0; m < n; ++m) {
            if (members[m] == kNoRow)
                continue;
            used[Slot(members[m])] = 1;
            MultiMatchRow* row = rows.Row(members[m]);
            row->used = true;
            row->accepted = group.get();
            group->members[Slot(m)] = row;
        }
        accepted.push_back(std::move(group));
    }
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
        // Seeding alone runs over a thousand short parallel steps, one after
        // another: the workers stay awake between them.
        const WorkerSpin spin(kSpinMicroseconds);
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
