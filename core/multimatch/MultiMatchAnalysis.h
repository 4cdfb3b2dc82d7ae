#pragma once

#include "core/multimatch/MultiMatchTable.h"

#include <functional>

// The road from the superspot container to the multi-match computation of
// the analysis layer, which lies above the core: the analysis layer fills
// this slot at start-up (SetServices) and tests fill it with doubles.
namespace multimatchanalysis {

struct Services {
    // Finds the groups of a linked table and appends them to `results`, best
    // first, then one group per row left over; `mode` is
    // MultiMatchTable::kWithinGels or kBetweenGroups.
    std::function<void(MultiMatchTable& table, MultiMatchResults& results, int mode)> runMultiMatch;
    // Links the rows of two group-level columns by a majority vote over the
    // links of their groups' spots (see MultiMatchTable::CombineRows).
    std::function<void(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB)> combineRows;
};

// Installs the routines and returns the previous ones (empty at start).
Services SetServices(Services services);

// Calls the registered routine. Without one every row of the table becomes
// a group of its own (value 0, accepted, recorded as the row's accepted
// group), column by column in row order, so that every spot still lands in
// exactly one superspot; progress texts as the computation shows them.
void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int mode);

// Calls the registered routine. Without one no rows are linked, so the groups
// of different gel groups stay apart.
void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB);

// Appends a value-0 accepted group for every row of the table that is not
// used, records it as the row's accepted group and marks the row used: the
// last step of every run, and all of a run without the computation.
void AppendLeftoverRows(MultiMatchTable& table, MultiMatchResults& results);

}  // namespace multimatchanalysis
