#pragma once

#include "core/multimatch/MultiMatchTable.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <vector>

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

// Where the time of one run went, for the benchmark: the wall-clock time of
// each stage in run order, the processor time all threads of the process
// spent in it (on a machine busy with other work, a one-thread run's
// processor time varies less than its wall time), and how many candidates
// the run proposed and how many of them were distinct groups after
// completion.
struct MultiMatchRunStats {
    struct Stage {
        const char* name;
        double milliseconds;
        double cpuMilliseconds;
    };
    std::vector<Stage> stages;
    std::size_t candidates = 0;
    std::size_t distinctGroups = 0;

    // Appends a stage of the time since the previous mark (or since the
    // stats were made).
    void Mark(const char* name)
    {
        const auto now = std::chrono::steady_clock::now();
        const std::clock_t cpuNow = std::clock();
        stages.push_back({name, std::chrono::duration<double, std::milli>(now - last_).count(),
                          1000.0 * static_cast<double>(cpuNow - lastCpu_) / CLOCKS_PER_SEC});
        last_ = now;
        lastCpu_ = cpuNow;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::clock_t lastCpu_ = std::clock();
};

// RunMultiMatch that also fills `stats` (when not null).
void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int mode, MultiMatchRunStats* stats);

// Links the rows of two group-level columns A and B (their indices in the
// group-level table), whose rows hold the groups of two earlier runs whose
// spot rows were linked across the two gel groups. For each row q of A, the
// accepted groups of the spot rows its group's members link to are counted;
// the group r that first reaches the highest count is chosen, and when r's
// row has no link towards A yet, q and r are linked both ways.
void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB);

// Fills the core's multi-match slot with the two routines above.
void RegisterMultiMatchComputation();
