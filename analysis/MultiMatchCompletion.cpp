#include "analysis/MultiMatchCompletion.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <functional>

namespace {

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}

}  // namespace

MultiMatchLinkLists::MultiMatchLinkLists(const MultiMatchTable& table)
    : columnCount_(table.ColumnCount())
{
    // Built in two passes, each row's links counted and then written into
    // its own range, so that no list grows by copying (a table of 50 gels
    // holds millions of links) and the rows fill in parallel.
    std::vector<const MultiMatchRow*> rows;
    for (int c = 0; c < columnCount_; ++c) {
        const MultiMatchColumn& column = table.Column(c);
        columnRows_.push_back(column.rows.data());
        columnSize_.push_back(column.rows.size());
        columnStart_.push_back(rows.size());
        for (const MultiMatchRow& row : column.rows)
            rows.push_back(&row);
    }
    constexpr std::size_t kRowsPerBlock = 4096;
    const int blocks = static_cast<int>((rows.size() + kRowsPerBlock - 1) / kRowsPerBlock);
    const auto forEachBlock = [&](const auto& visit) {
        ParallelFor(blocks, [&](int block) {
            const std::size_t first = Slot(block) * kRowsPerBlock;
            const std::size_t end = std::min(rows.size(), first + kRowsPerBlock);
            for (std::size_t i = first; i < end; ++i)
                visit(i, *rows[i]);
        });
    };
    rowStart_.assign(rows.size() + 1, 0);
    forEachBlock([&](std::size_t i, const MultiMatchRow& row) {
        const std::size_t slots = std::min(row.links.size(), Slot(columnCount_));
        rowStart_[i + 1] = Slot(static_cast<int>(
            std::count_if(row.links.begin(), row.links.begin() + static_cast<std::ptrdiff_t>(slots),
                          [](const MultiMatchRow* link) { return link != nullptr; })));
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rowStart_[i + 1] += rowStart_[i];
    links_.resize(rowStart_.back());
    forEachBlock([&](std::size_t i, const MultiMatchRow& row) {
        Link* out = links_.data() + rowStart_[i];
        const std::size_t slots = std::min(row.links.size(), Slot(columnCount_));
        for (std::size_t c = 0; c < slots; ++c) {
            if (row.links[c] != nullptr)
                *out++ = {static_cast<int>(c), row.links[c]};
        }
    });
}

void MultiMatchLinkLists::Append(const MultiMatchRow& row, std::vector<Link>& out) const
{
    const std::size_t slots = std::min(row.links.size(), Slot(columnCount_));
    for (std::size_t c = 0; c < slots; ++c) {
        if (row.links[c] != nullptr)
            out.push_back({static_cast<int>(c), row.links[c]});
    }
}

std::ptrdiff_t MultiMatchLinkLists::IndexOf(const MultiMatchRow& row, int column) const
{
    if (column < 0 || column >= columnCount_)
        return -1;
    const MultiMatchRow* first = columnRows_[Slot(column)];
    const std::less<const MultiMatchRow*> before;
    if (first == nullptr || before(&row, first) || !before(&row, first + columnSize_[Slot(column)]))
        return -1;
    return static_cast<std::ptrdiff_t>(columnStart_[Slot(column)]) + (&row - first);
}

std::span<const MultiMatchLinkLists::Link> MultiMatchLinkLists::Of(const MultiMatchRow& row, int column,
                                                                   std::vector<Link>& buffer) const
{
    const std::ptrdiff_t index = IndexOf(row, column);
    if (index < 0) {
        buffer.clear();
        Append(row, buffer);
        return buffer;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    return std::span<const Link>(links_).subspan(rowStart_[at], rowStart_[at + 1] - rowStart_[at]);
}

MultiMatchCompletion::MultiMatchCompletion(const MultiMatchLinkLists& links, int columnCount)
    : links_(links),
      columnCount_(columnCount),
      offers_(Slot(columnCount)),
      watchers_(Slot(columnCount)),
      slotLinks_(Slot(columnCount)),
      bestKey_(Slot(columnCount)),
      bestIndex_(Slot(columnCount)),
      stale_(Slot(columnCount))
{
}

void MultiMatchCompletion::Reset()
{
    for (int i = 0; i < columnCount_; ++i) {
        offers_[Slot(i)].clear();
        watchers_[Slot(i)].clear();
        slotLinks_[Slot(i)] = 0;
        bestIndex_[Slot(i)] = -1;
        stale_[Slot(i)] = 0;
    }
}

void MultiMatchCompletion::Run(MultiMatchCandidate& candidate)
{
    Reset();
    for (int c = 0; c < columnCount_; ++c) {
        if (const MultiMatchRow* member = candidate.members[Slot(c)])
            OfferLinksOf(candidate, *member, c);
    }
    for (;;) {
        int bestSlot = -1;
        int bestScore = 0;
        for (int i = 0; i < columnCount_; ++i) {
            if (stale_[Slot(i)] != 0)
                FindSlotBest(i);
            if (bestIndex_[Slot(i)] < 0)
                continue;
            const int score = bestKey_[Slot(i)] - 2 * slotLinks_[Slot(i)];
            if (bestSlot < 0 || score > bestScore) {
                bestSlot = i;
                bestScore = score;
            }
        }
        if (bestSlot < 0 || bestScore < 1)
            return;
        MultiMatchRow* joined = offers_[Slot(bestSlot)][Slot(bestIndex_[Slot(bestSlot)])].row;
        candidate.value += bestScore;
        Join(candidate, bestSlot, joined);
    }
}

void MultiMatchCompletion::Join(MultiMatchCandidate& candidate, int slot, MultiMatchRow* row)
{
    candidate.members[Slot(slot)] = row;
    offers_[Slot(slot)].clear();
    bestIndex_[Slot(slot)] = -1;
    stale_[Slot(slot)] = 0;
    for (const Watch& watch : watchers_[Slot(slot)]) {
        if (candidate.members[Slot(watch.slot)] != nullptr)
            continue;
        offers_[Slot(watch.slot)][Slot(watch.index)].ownAgreement += watch.target == row ? 1 : -2;
        stale_[Slot(watch.slot)] = 1;
    }
    watchers_[Slot(slot)].clear();
    OfferLinksOf(candidate, *row, slot);
}

void MultiMatchCompletion::OfferLinksOf(const MultiMatchCandidate& candidate, const MultiMatchRow& member,
                                        int memberColumn)
{
    std::vector<MultiMatchLinkLists::Link> memberBuffer;
    for (const MultiMatchLinkLists::Link& link : links_.Of(member, memberColumn, memberBuffer)) {
        if (candidate.members[Slot(link.column)] == nullptr)
            Offer(candidate, link.column, link.row, memberColumn);
    }
}

void MultiMatchCompletion::Offer(const MultiMatchCandidate& candidate, int slot, MultiMatchRow* row, int memberColumn)
{
    ++slotLinks_[Slot(slot)];
    stale_[Slot(slot)] = 1;
    std::vector<Offered>& offers = offers_[Slot(slot)];
    for (Offered& offer : offers) {
        if (offer.row == row) {
            ++offer.linkedBy;
            offer.firstColumn = std::min(offer.firstColumn, memberColumn);
            return;
        }
    }
    const int index = static_cast<int>(offers.size());
    int own = 0;
    for (const MultiMatchLinkLists::Link& link : links_.Of(*row, slot, buffer_)) {
        if (const MultiMatchRow* member = candidate.members[Slot(link.column)])
            own += link.row == member ? 1 : -2;
        else if (link.column != slot)
            watchers_[Slot(link.column)].push_back({slot, index, link.row});
    }
    offers.push_back({row, memberColumn, own, 1});
}

void MultiMatchCompletion::FindSlotBest(int slot)
{
    stale_[Slot(slot)] = 0;
    int best = -1;
    int bestKey = 0;
    const std::vector<Offered>& offers = offers_[Slot(slot)];
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const int key = offers[k].ownAgreement + 3 * offers[k].linkedBy;
        if (best < 0 || key > bestKey ||
            (key == bestKey && offers[k].firstColumn < offers[Slot(best)].firstColumn)) {
            best = static_cast<int>(k);
            bestKey = key;
        }
    }
    bestIndex_[Slot(slot)] = best;
    bestKey_[Slot(slot)] = bestKey;
}
