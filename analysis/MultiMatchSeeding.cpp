#include "analysis/MultiMatchSeeding.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>

namespace {

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}


// Writes one element of every 4 kB page of `vector`'s first `count`
// elements (at most its capacity) on the worker threads, and leaves it empty:
// the pages are then in memory, and an unfilled vector's later growth writes
// nothing.
template <class Vector>
void FaultPages(Vector& vector, std::size_t count)
{
    using Element = typename Vector::value_type;
    constexpr std::size_t kPerPage = 4096 / sizeof(Element);
    vector.resize(std::min(count, vector.capacity()));
    ForEachBlockParallel(vector.size(), 256 * kPerPage, [&vector](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; i += kPerPage)
            vector[i] = Element{};
    });
    vector.clear();
}

}  // namespace

MultiMatchSeeding::MultiMatchSeeding(const MultiMatchRowNumbers& rows)
    : rows_(rows), n_(rows.ColumnCount()), words_((Slot(rows.ColumnCount()) + 63) / 64)
{
    const std::size_t rowCount = rows_.RowCount();
    rowColumns_.assign(rowCount * words_, 0);
    ForEachBlockParallel(rowCount, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t r = first; r < end; ++r) {
            const int32_t* links = rows_.LinksOf(static_cast<int32_t>(r));
            for (std::size_t s = 0; s < Slot(n_); ++s) {
                if (links[s] != kNone)
                    rowColumns_[r * words_ + s / 64] |= uint64_t{1} << (s % 64);
            }
        }
    });
    used_.assign(rowCount, 0);
    for (std::size_t r = rows_.TableRowCount(); r < rowCount; ++r)
        used_[r] = rows_.Row(static_cast<int32_t>(r))->used ? 1 : 0;
}

std::size_t MultiMatchSeeding::AddCandidate(const int32_t* members)
{
    candidates_.members.insert(candidates_.members.end(), members, members + Slot(n_));
    candidates_.values.push_back(0);
    reach_.resize(reach_.size() + words_, ~uint64_t{0});
    return candidates_.Count() - 1;
}

void MultiMatchSeeding::KeepReach(std::size_t candidate, int32_t row)
{
    for (std::size_t w = 0; w < words_; ++w)
        reach_[candidate * words_ + w] &= rowColumns_[Index(row) * words_ + w];
}

void MultiMatchSeeding::Run()
{
    // Room for about as many candidates as 50 gels make per table row (two),
    // and twice that: growing the list copies it into fresh memory, while
    // room never used costs no memory (it is mapped on its own, and a page
    // is given only when first written). At most 512 MB of members are
    // reserved, so that a huge table does not ask for more address space
    // than a machine may grant at once; beyond, the list grows as vectors do.
    constexpr std::size_t kMaxRoomBytes = std::size_t{512} << 20;
    const std::size_t room =
        std::min(4 * rows_.TableRowCount(), kMaxRoomBytes / (Slot(n_) * sizeof(int32_t)));
    candidates_.members.reserve(room * Slot(n_));
    candidates_.values.reserve(room);
    reach_.reserve(room * words_);
    // A first write to a page of fresh memory costs a page fault (slow where
    // huge pages must first be made), and the seeds of a column are written
    // in a burst between two waits for the workers: the pages of the two
    // candidates per row expected are faulted on the workers beforehand.
    const std::size_t expected = std::min(room, 2 * rows_.TableRowCount());
    FaultPages(candidates_.members, expected * Slot(n_));
    FaultPages(candidates_.values, expected);
    FaultPages(reach_, expected * words_);
    std::vector<int32_t> pair;
    for (int32_t r = rows_.ColumnStart(0); r < rows_.ColumnStart(1); ++r) {
        const int32_t s = rows_.Link(r, 1);
        if (s == kNone)
            continue;
        pair.assign(Slot(n_), kNone);
        pair[0] = r;
        pair[1] = s;
        const std::size_t c = AddCandidate(pair.data());
        candidates_.values[c] = 2;
        KeepReach(c, r);
        KeepReach(c, s);
    }
    for (int k = 2; k < n_; ++k) {
        std::fill(used_.begin(), used_.begin() + rows_.ColumnStart(k), uint8_t{0});
        Extend(k);
        SeedAgain(k);
    }
    for (std::size_t r = rows_.TableRowCount(); r < rows_.RowCount(); ++r)
        rows_.Row(static_cast<int32_t>(r))->used = used_[r] != 0;
}

// A candidate follows into column k when every member links the same row
// there; the rows of those that followed are marked used (the same mark
// whichever thread sets it).
void MultiMatchSeeding::Extend(int k)
{
    const std::size_t n = Slot(n_);
    const int32_t* slotK = rows_.SlotLinks(k);
    ForEachBlockParallel(candidates_.Count(), 2048, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            if (((reach_[c * words_ + Slot(k) / 64] >> (Slot(k) % 64)) & 1u) == 0)
                continue;
            int32_t* members = candidates_.members.data() + c * n;
            const int32_t* firstMember = std::find_if(members, members + k, [](int32_t row) { return row != kNone; });
            if (firstMember == members + k)
                continue;
            const int32_t target = slotK[Index(*firstMember)];
            if (target == kNone)
                continue;
            // Without branches, so that the links, rarely in the cache, are
            // all asked for at once (an empty member reads row 0's link and
            // drops it).
            int count = 0;
            int differs = 0;
            for (int m = 0; m < k; ++m) {
                const int32_t member = members[m];
                const int present = member != kNone ? 1 : 0;
                const int32_t link = slotK[Index(member & -present)];
                count += present;
                differs |= present & (link != target ? 1 : 0);
            }
            if (differs != 0)
                continue;
            members[k] = target;
            candidates_.values[c] += 2 * count;
            KeepReach(c, target);
            for (int m = 0; m < k; ++m) {
                if (members[m] != kNone)
                    std::atomic_ref<uint8_t>(used_[Index(members[m])]).store(1, std::memory_order_relaxed);
            }
        }
    });
}

// A row e of a column i before k that links a row f of column k seeds a
// candidate when e is still free as the rows are taken in number order: e and
// f, and each row g that f links in an earlier column j, taken when g links
// every member so far. A taken seed marks its members before k used.
//
// The rows go column by column. A seed of a row of column i marks rows of
// the other columns only, so every row of column i still free when the
// column starts is free when it is reached, and takes its seed: the seeds
// of those rows are built on the worker threads straight into their places
// at the end of the list, and mark their members there (the same mark
// whichever thread sets it). Only the free rows of the columns after i
// depend on column i's seeds. Most rows free when k starts are members of
// seeds of the columns before theirs; a column left with a few free rows
// is one block, which runs on this thread without waking the workers.
void MultiMatchSeeding::SeedAgain(int k)
{
    const std::size_t n = Slot(n_);
    for (int i = 0; i < k; ++i) {
        from_.clear();
        for (int32_t r = rows_.ColumnStart(i); r < rows_.ColumnStart(i + 1); ++r) {
            if (used_[Index(r)] == 0 && rows_.SlotLink(k, r) != kNone)
                from_.push_back(r);
        }
        if (from_.empty())
            continue;
        const std::size_t before = candidates_.Count();
        candidates_.members.resize((before + from_.size()) * n);
        candidates_.values.resize(before + from_.size());
        reach_.resize((before + from_.size()) * words_);
        ForEachBlockParallel(from_.size(), 16, [&](std::size_t first, std::size_t end) {
            std::vector<int> columns;
            std::vector<int32_t> rows;
            for (std::size_t t = first; t < end; ++t) {
                const std::size_t c = before + t;
                int32_t* members = candidates_.members.data() + c * n;
                BuildSeed(k, from_[t], members, candidates_.values[c], columns, rows);
                uint64_t* reach = reach_.data() + c * words_;
                std::fill(reach, reach + words_, ~uint64_t{0});
                for (std::size_t m = 0; m < n; ++m) {
                    if (members[m] == kNone)
                        continue;
                    for (std::size_t w = 0; w < words_; ++w)
                        reach[w] &= rowColumns_[Index(members[m]) * words_ + w];
                    if (m < Slot(k))
                        std::atomic_ref<uint8_t>(used_[Index(members[m])]).store(1, std::memory_order_relaxed);
                }
            }
        });
    }
}

// The seed of row e towards column k (see SeedAgain): its members, one per
// column or kNone, into `members` (n of them), its value into `value`;
// `columns` and `rows` are scratch.
void MultiMatchSeeding::BuildSeed(int k, int32_t e, int32_t* members, int32_t& value, std::vector<int>& columns,
                                  std::vector<int32_t>& rows) const
{
    const std::size_t n = Slot(n_);
    const int i = rows_.ColumnOf(e);
    const int32_t f = rows_.SlotLink(k, e);
    const int32_t* fLinks = rows_.LinksOf(f);
    // The rows f links are read one after another below and are rarely in
    // the cache: ask for all of them first.
    for (int j = 0; j < k; ++j) {
        if (fLinks[j] != kNone) {
            const char* links = reinterpret_cast<const char*>(rows_.LinksOf(fLinks[j]));
            for (std::size_t byte = 0; byte < n * sizeof(int32_t); byte += 64)
                __builtin_prefetch(links + byte);
        }
    }
    std::fill(members, members + n, kNone);
    members[Slot(i)] = e;
    members[Slot(k)] = f;
    // The columns filled so far and their rows, in the order they joined.
    columns.assign({i, k});
    rows.assign({e, f});
    value = 2;
    for (int j = 0; j < k; ++j) {
        const int32_t g = j == i ? kNone : fLinks[j];
        if (g == kNone)
            continue;
        const int32_t* gLinks = rows_.LinksOf(g);
        bool agrees = true;
        for (std::size_t m = 0; m < columns.size() && agrees; ++m)
            agrees = gLinks[columns[m]] == rows[m];
        if (!agrees)
            continue;
        value += 2 * static_cast<int32_t>(columns.size());
        members[Slot(j)] = g;
        columns.push_back(j);
        rows.push_back(g);
    }
}
