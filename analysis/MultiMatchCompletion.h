#pragma once

#include "analysis/MultiMatchRowNumbers.h"

#include <cstdint>
#include <span>
#include <vector>

// Completion fills a candidate's empty slots one at a time with the linked
// row whose links agree best with the members: over every member x (column
// c), +1 when the row links x in slot c, -2 when it links another row there,
// +1 when x links this row in the row's slot, -2 when x links another row
// there. The rows offered for a slot are those the members link there; the
// best is the first strictly highest score over the slots in column order,
// and within a slot the one whose lowest linking member column is smallest
// (no two rows of a slot share it: a member links one row per slot). It ends
// when no offer scores at least 1.
//
// Each offer keeps the part of its score that its own links give; the part
// the members' links into its slot give follows from how many members link
// it and how many link the slot at all. A join then reads one link of each
// open offer and the links of the joined row, so a step costs what the
// links involved cost, not the number of offers times the number of
// members. Rows are read as numbers (MultiMatchRowNumbers).
class MultiMatchCompletion {
public:
    MultiMatchCompletion(const MultiMatchRowNumbers& rows, int columnCount);

    // Completes the candidate whose members (one row number or kNone per
    // column) are `members` and adds the scores of the joins to `value`. It
    // changes nothing else, so completions of different candidates may run
    // at the same time.
    void Run(std::span<int32_t> members, int32_t& value);

private:
    struct Offered {
        int32_t row;
        int firstColumn;   // the lowest member column that links the row
        int ownAgreement;  // from the row's links to the members
        int linkedBy;      // members that link the row
    };
    void Reset();
    void OfferLinksOfMembers();
    void OfferLinksOf(int32_t member, int memberColumn);
    // Inlined where it is called: tens of millions of calls a run, each a
    // few instructions of work.
    [[gnu::always_inline]] inline void Offer(int slot, int32_t row, int memberColumn);
    void AddOffer(int slot, int32_t row, int memberColumn);
    void AgreeNewOffers();
    void Join(int slot, int32_t row);
    // Inlined into the step loop: it runs some 16 times a step over a slot
    // of one or two offers, where a call costs as much as the work.
    [[gnu::always_inline]] inline void FindSlotBest(int slot);

    const MultiMatchRowNumbers& rows_;
    int columnCount_;
    std::span<int32_t> members_;  // of the candidate being completed
    std::vector<int> empty_;      // its empty columns, ascending
    std::vector<std::vector<Offered>> offers_;
    std::vector<int> slotLinks_;  // members with a link into the slot
    std::vector<int> bestKey_;    // the slot's best own agreement + 3 x linkedBy
    std::vector<int> bestIndex_;  // its offer, -1 when the slot has none
    std::vector<char> stale_;     // the slot's best must be found again
    struct NewOffer {
        int slot;
        int index;
    };
    std::vector<NewOffer> newOffers_;  // made in this step, agreement still to find
    std::vector<const int32_t*> memberLinks_;  // the members' links, in column order
    std::vector<int> memberColumns_;
};
