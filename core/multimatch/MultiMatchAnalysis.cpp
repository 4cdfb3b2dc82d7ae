/*
 * Forwards multi-match work to routines installed at run time and supplies a plain fallback for
 * the grouping. The fallback resets the working state of every row, then lets AppendLeftoverRows
 * turn each row into a group of its own.
 */
#include "core/multimatch/MultiMatchAnalysis.h"

#include "core/base/ProgressScope.h"
#include "core/base/ServiceSlot.h"

#include <memory>
#include <utility>

namespace multimatchanalysis {

namespace {

ServiceSlot<Services>& Slot()
{
    static ServiceSlot<Services> slot;
    return slot;
}

}  // namespace

Services SetServices(Services services)
{
    return Slot().Exchange(std::move(services));
}

void RunMultiMatch(MultiMatchTable& table, MultiMatchResults& results, int mode)
{
    // The routine is copied out of the slot, so it stays callable even if the services are
    // exchanged while it runs.
    if (const auto routine = Slot().Get().runMultiMatch) {
        routine(table, results, mode);
        return;
    }
    if (table.ColumnCount() == 0)
        return;
    SetProgressText("Start Multi-match");
    for (int c = 0; c < table.ColumnCount(); ++c) {
        for (MultiMatchRow& row : table.Column(c).rows) {
            // Marks from an earlier run would make AppendLeftoverRows skip rows, and those spots
            // would get no group.
            row.used = false;
            row.candidates.clear();
            row.accepted = nullptr;
        }
    }
    AppendLeftoverRows(table, results);
    SetProgressText("Multi-match done.");
}

void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB)
{
    if (const auto routine = Slot().Get().combineRows)
        routine(a, b, indexA, indexB);
}

void AppendLeftoverRows(MultiMatchTable& table, MultiMatchResults& results)
{
    const int columnCount = table.ColumnCount();
    for (int c = 0; c < columnCount; ++c) {
        for (MultiMatchRow& row : table.Column(c).rows) {
            if (row.used)
                continue;
            auto single = std::make_unique<MultiMatchCandidate>(columnCount);
            single->accepted = true;
            // The group points into the column's rows, so that container must not reallocate while
            // the results are in use.
            single->members[static_cast<std::size_t>(c)] = &row;
            row.used = true;
            // Taken before the move; the pointer stays valid because moving a unique_ptr leaves
            // the candidate where it is.
            row.accepted = single.get();
            results.push_back(std::move(single));
        }
    }
}

}  // namespace multimatchanalysis
