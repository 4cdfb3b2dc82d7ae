#pragma once

#include "core/multimatch/MultiMatchTable.h"

// Multi-matching: turns a table whose rows the pair matches link into groups
// holding at most one row per column.
//
// RunMultiMatch proposes candidate groups (pairs seeded from the links,
// extended column by column, seeded again where a row is still free, then
// completed while a row's links agree with the group), scores them by how
// consistently their members are linked, and keeps a conflict-free set, best
// first; every row left over becomes a group of its own (value 0). The groups
// are appended to `results`; every row ends in exactly one of them, recorded
// as the row's accepted group. `mode` says whether the rows hold spots of
// gels (MultiMatchTable::kWithinGels) or groups of earlier runs
// (kBetweenGroups); the computation is the same for both. A table without
// columns gives nothing.
void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int mode);

// Links the rows of two group-level columns A and B (their indices in the
// group-level table), whose rows hold the groups of two earlier runs whose
// spot rows were linked across the two gel groups. For each row q of A, the
// accepted groups of the spot rows its group's members link to are counted;
// the group r that first reaches the highest count is chosen, and when r's
// row has no link towards A yet, q and r are linked both ways.
void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB);

// Fills the core's multi-match slot with the two routines above.
void RegisterMultiMatchComputation();
