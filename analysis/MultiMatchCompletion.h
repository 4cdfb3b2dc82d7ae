#pragma once

#include "core/multimatch/MultiMatchTable.h"

#include <cstddef>
#include <span>
#include <vector>

// The filled link slots of every row of a table, listed once per run so that
// the completion reads only the links a row has: a row of a gel matched to
// one reference gel has one link among fifty slots.
class MultiMatchLinkLists {
public:
    struct Link {
        int column;
        MultiMatchRow* row;
    };

    explicit MultiMatchLinkLists(const MultiMatchTable& table);

    // The filled slots below the table's column count of `row`, which the
    // caller expects in column `column`. A row found elsewhere (a link into
    // another table) is listed into `buffer`, and the span then refers to it.
    std::span<const Link> Of(const MultiMatchRow& row, int column, std::vector<Link>& buffer) const;

private:
    void Append(const MultiMatchRow& row, std::vector<Link>& out) const;
    // The row's place in rowStart_, or -1 when it is not in column `column`.
    std::ptrdiff_t IndexOf(const MultiMatchRow& row, int column) const;

    int columnCount_ = 0;
    std::vector<const MultiMatchRow*> columnRows_;  // per column: its first row
    std::vector<std::size_t> columnSize_;
    std::vector<std::size_t> columnStart_;  // per column: its first row's place in rowStart_
    std::vector<std::size_t> rowStart_;     // per row, plus one: its first link in links_
    std::vector<Link> links_;
};

// Completion fills a candidate's empty slots one at a time with the linked
// row whose links agree best with the members: over every member x (column
// c), +1 when the row links x in slot c, -2 when it links another row there,
// +1 when x links this row in the row's slot, -2 when x links another row
// there. The rows offered for a slot are those the members link there; the
// best is the first strictly highest score over the slots in column order,
// and within a slot the one whose lowest linking member column is smallest.
// It ends when no offer scores at least 1.
//
// Each offer keeps the part of its score that its own links give; the part
// the members' links into its slot give follows from how many members link
// it and how many link the slot at all. A join then touches only the offers
// that link the joined row's column and the slots the joined row links, so a
// step costs what the links involved cost, not the number of offers times
// the number of members.
class MultiMatchCompletion {
public:
    MultiMatchCompletion(const MultiMatchLinkLists& links, int columnCount);

    // Completes the candidate; it changes nothing but the candidate, so
    // completions of different candidates may run at the same time.
    void Run(MultiMatchCandidate& candidate);

private:
    struct Offered {
        MultiMatchRow* row;
        int firstColumn;  // the lowest member column that links the row
        int ownAgreement;  // from the row's links to the members
        int linkedBy;      // members that link the row
    };
    // An offer that links a row of a still empty column: when that column
    // is filled, the offer's own agreement changes.
    struct Watch {
        int slot;
        int index;
        const MultiMatchRow* target;
    };

    void Reset();
    void OfferLinksOf(const MultiMatchCandidate& candidate, const MultiMatchRow& member, int memberColumn);
    void Offer(const MultiMatchCandidate& candidate, int slot, MultiMatchRow* row, int memberColumn);
    void Join(MultiMatchCandidate& candidate, int slot, MultiMatchRow* row);
    void FindSlotBest(int slot);

    const MultiMatchLinkLists& links_;
    int columnCount_;
    std::vector<std::vector<Offered>> offers_;
    std::vector<std::vector<Watch>> watchers_;
    std::vector<int> slotLinks_;  // members with a link into the slot
    std::vector<int> bestKey_;    // the slot's best own agreement + 3 x linkedBy
    std::vector<int> bestIndex_;  // its offer, -1 when the slot has none
    std::vector<char> stale_;     // the slot's best must be found again
    std::vector<MultiMatchLinkLists::Link> buffer_;
};
