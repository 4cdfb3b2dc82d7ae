#include "analysis/MultiMatchCompletion.h"

#include "analysis/VectorClones.h"

#include <algorithm>

namespace {

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}

constexpr int32_t kNone = MultiMatchRowNumbers::kNone;

// A row's agreement with the members, over every column, without branches
// (the compiler vectorizes it): +1 where the row links the member, -2 where
// it links another row. Counted as 3 for each column where it links the
// member less 2 for each where both are there: sums of comparisons, with no
// multiplication (which SSE2 lacks for 32-bit lanes). Exact integers, so
// both builds give the same.
TQ_VECTOR_CLONES int AgreementOf(const int32_t* links, const int32_t* members, int columnCount)
{
    int same = 0;
    int both = 0;
    for (int c = 0; c < columnCount; ++c) {
        const int32_t link = links[c];
        const int32_t member = members[c];
        same += (link == member) & (member != kNone);
        both += (link != kNone) & (member != kNone);
    }
    return 3 * same - 2 * both;
}

}  // namespace

MultiMatchCompletion::MultiMatchCompletion(const MultiMatchRowNumbers& rows, int columnCount)
    : rows_(rows),
      columnCount_(columnCount),
      offers_(Slot(columnCount)),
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
        slotLinks_[Slot(i)] = 0;
        bestIndex_[Slot(i)] = -1;
        stale_[Slot(i)] = 0;
    }
}

void MultiMatchCompletion::Run(std::span<int32_t> members, int32_t& value)
{
    members_ = members;
    Reset();
    empty_.clear();
    for (int c = 0; c < columnCount_; ++c) {
        if (members_[Slot(c)] == kNone)
            empty_.push_back(c);
    }
    OfferLinksOfMembers();
    AgreeNewOffers();
    for (;;) {
        int bestSlot = -1;
        int bestScore = 0;
        for (const int i : empty_) {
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
        const int32_t joined = offers_[Slot(bestSlot)][Slot(bestIndex_[Slot(bestSlot)])].row;
        value += bestScore;
        Join(bestSlot, joined);
    }
}

void MultiMatchCompletion::Join(int slot, int32_t row)
{
    members_[Slot(slot)] = row;
    empty_.erase(std::find(empty_.begin(), empty_.end(), slot));
    offers_[Slot(slot)].clear();
    bestIndex_[Slot(slot)] = -1;
    stale_[Slot(slot)] = 0;
    // Every offer still open was agreed while this slot was empty: its own
    // agreement now counts the joined row too. (The offered rows were read
    // when they were offered, a few hundred bytes per candidate, and are
    // still in the cache.)
    for (const int other : empty_) {
        bool changed = false;
        for (Offered& offer : offers_[Slot(other)]) {
            const int32_t link = rows_.Link(offer.row, slot);
            if (link == kNone)
                continue;
            offer.ownAgreement += link == row ? 1 : -2;
            changed = true;
        }
        if (changed)
            stale_[Slot(other)] = 1;
    }
    OfferLinksOf(row, slot);
    AgreeNewOffers();
}

// What OfferLinksOf for every member in column order gives, slot by slot:
// the members' links into one slot are read together (their rows, a few
// kilobytes, stay in the first-level cache). The members of a candidate
// mostly link one row per slot, so the links are first counted against the
// first member's, and only a slot where some differ is gone through again.
// Members come in column order, so the first member to offer a row is its
// lowest linking column.
void MultiMatchCompletion::OfferLinksOfMembers()
{
    memberLinks_.clear();
    memberColumns_.clear();
    for (int c = 0; c < columnCount_; ++c) {
        if (members_[Slot(c)] != kNone) {
            memberLinks_.push_back(rows_.LinksOf(members_[Slot(c)]));
            memberColumns_.push_back(c);
        }
    }
    const std::size_t memberCount = memberLinks_.size();
    for (const int slot : empty_) {
        std::size_t first = 0;
        int32_t firstRow = kNone;
        for (; first < memberCount; ++first) {
            firstRow = memberLinks_[first][slot];
            if (firstRow != kNone)
                break;
        }
        if (first == memberCount)
            continue;
        // Counted without branches; other rows are rare.
        int linking = 0;
        int same = 0;
        for (std::size_t m = first; m < memberCount; ++m) {
            const int32_t row = memberLinks_[m][slot];
            linking += row != kNone ? 1 : 0;
            same += row == firstRow ? 1 : 0;
        }
        slotLinks_[Slot(slot)] = linking;
        stale_[Slot(slot)] = 1;
        std::vector<Offered>& offers = offers_[Slot(slot)];
        AddOffer(slot, firstRow, memberColumns_[first]);
        offers.back().linkedBy = same;
        if (same == linking)
            continue;
        for (std::size_t m = first + 1; m < memberCount; ++m) {
            const int32_t row = memberLinks_[m][slot];
            if (row == kNone || row == firstRow)
                continue;
            const auto known = std::find_if(offers.begin(), offers.end(),
                                            [row](const Offered& offer) { return offer.row == row; });
            if (known != offers.end())
                ++known->linkedBy;
            else
                AddOffer(slot, row, memberColumns_[m]);
        }
    }
}

// The member's links into the empty slots; the order of the offers changes
// nothing, as no two rows of a slot tie (see the class comment).
void MultiMatchCompletion::OfferLinksOf(int32_t member, int memberColumn)
{
    const int32_t* links = rows_.LinksOf(member);
    for (const int slot : empty_) {
        if (links[slot] != kNone)
            Offer(slot, links[slot], memberColumn);
    }
}

inline void MultiMatchCompletion::Offer(int slot, int32_t row, int memberColumn)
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
    AddOffer(slot, row, memberColumn);
}

// The row's own agreement waits until all offers of this step are made (the
// members do not change meanwhile): the offered rows are rarely in the
// cache, and asking for all of them first overlaps their reads.
void MultiMatchCompletion::AddOffer(int slot, int32_t row, int memberColumn)
{
    std::vector<Offered>& offers = offers_[Slot(slot)];
    newOffers_.push_back({slot, static_cast<int>(offers.size())});
    const char* links = reinterpret_cast<const char*>(rows_.LinksOf(row));
    for (std::size_t byte = 0; byte < Slot(columnCount_) * sizeof(int32_t); byte += 64)
        __builtin_prefetch(links + byte);
    offers.push_back({row, memberColumn, 0, 1});
}

void MultiMatchCompletion::AgreeNewOffers()
{
    for (const auto& [slot, index] : newOffers_) {
        Offered& offer = offers_[Slot(slot)][Slot(index)];
        offer.ownAgreement = AgreementOf(rows_.LinksOf(offer.row), members_.data(), columnCount_);
    }
    newOffers_.clear();
}

inline void MultiMatchCompletion::FindSlotBest(int slot)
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
