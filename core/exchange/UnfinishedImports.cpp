/*
 * Keeps a mark in the attribute table while an import runs and later turns the marks still current
 * into one warning. The search narrows in steps: marked ids from the table, then those the
 * experiment search still lists, then those not locked. Their names go into a text that is shown
 * only when it is not empty. The functions for the "[importing]" name stand apart from this and
 * play no part in the search.
 */
#include "core/exchange/UnfinishedImports.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/journal/ObjectInfoRecord.h"

#include <algorithm>
#include <cstddef>
#include <set>

namespace {

constexpr const char* kImportingMark = " [importing]";
// The key of the mark in the experiment's own record. An attribute row
// needs no change of the tables, so databases made by earlier versions
// take it on every engine.
constexpr const char* kUnfinishedImportKey = "IMPORT_UNFINISHED";

// The experiments that carry a current mark: a top-level value, as the
// import writes it and ends it.
std::set<int> MarkedExperiments(DatabaseManager& db)
{
    // A set, so that several mark rows of one experiment count once.
    std::set<int> marked;
    int id = 0;
    const QueryOutcome outcome =
        ForEachRow(db,
                   "SELECT exper_id FROM tqt_object_info WHERE object_type = 'EXPERIMENT' AND info_type = ? AND "
                   "object_info_id IS NULL AND valid_to IS NULL",
                   {SqlParam::Text(kUnfinishedImportKey)}, [&] {
                       if (!ReadIntOrZero(db, 1, id))
                           return false;
                       marked.insert(id);
                       return true;
                   });
    // The ids gathered before a failure are still returned.
    if (outcome != QueryOutcome::Done)
        db.ReportError("", true);
    return marked;
}

}  // namespace

bool MarkImportUnfinished(const Experiment& experiment, int operation)
{
    const std::string empty;
    // The search asks only whether a current row with this key exists and never reads its value.
    return ExperimentObjectInfo(experiment).WriteValue(operation, 0, kUnfinishedImportKey, 0, false, &empty) > 0;
}

bool EndImportUnfinishedMark(const Experiment& experiment, int operation)
{
    // Has to name the same key as MarkImportUnfinished; otherwise the row stays current and a
    // finished import is reported as unfinished.
    return ExperimentObjectInfo(experiment).DeleteKey(operation, 0, std::string(kUnfinishedImportKey));
}

bool IsUnfinishedImportKey(const std::string& key)
{
    return key == kUnfinishedImportKey;
}

std::string ImportingExperimentName(const std::string& name)
{
    return name + kImportingMark;
}

bool IsImportingExperimentName(const std::string& name)
{
    const std::string mark = kImportingMark;
    // The last occurrence counts, so a name that already contained the mark is judged by its end.
    // "Liver [importing] 2" leaves " 2" and is accepted; "Liver [importing] old" is not.
    const std::size_t at = name.rfind(mark);
    if (at == std::string::npos)
        return false;
    // Nothing after the mark, or the " <n>" that made it unique.
    const std::string rest = name.substr(at + mark.size());
    if (rest.empty())
        return true;
    // The size check is needed because all_of is true for an empty range: a mark followed by a
    // lone space would pass otherwise.
    return rest.size() >= 2 && rest[0] == ' ' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<UnfinishedImport> FindUnfinishedImports(DatabaseManager& db)
{
    std::vector<UnfinishedImport> found;
    if (!db.IsOpen())
        return found;
    const std::set<int> marked = MarkedExperiments(db);
    if (marked.empty())
        return found;
    // The experiments that are still there, with their names.
    const ExperimentSearchResult all = ExperimentSearch(db).Search(nullptr, -1, false);
    // Ids and names are parallel lists; the shorter one bounds the loop, so neither is read past
    // its end.
    const std::size_t rows = std::min(all.ids.size(), all.names.size());
    for (std::size_t i = 0; i < rows; ++i) {
        // The loop runs over the search result, not the marks, so a mark whose experiment is no
        // longer listed drops out here.
        if (marked.count(all.ids[i]) != 0 && !db.IsExperimentLocked(all.ids[i]))
            found.push_back({all.ids[i], all.names[i]});
    }
    return found;
}

std::string UnfinishedImportsText(const std::vector<UnfinishedImport>& imports)
{
    if (imports.empty())
        return {};
    // Chooses singular or plural for both the opening and the closing sentence.
    const bool one = imports.size() == 1;
    std::string text = one ? "An experiment import did not finish (the program or the computer stopped while it ran):"
                           : "Experiment imports did not finish (the program or the computer stopped while they ran):";
    for (const UnfinishedImport& import : imports)
        text += "\n'" + import.name + "'";
    text += one ? "\nIt holds only part of its package: delete it and import the package again."
                : "\nThey hold only part of their packages: delete them and import the packages again.";
    return text;
}

void TellUnfinishedImports(Core& core)
{
    DatabaseManager* db = core.Database();
    if (db == nullptr)
        return;
    const std::string text = UnfinishedImportsText(FindUnfinishedImports(*db));
    if (!text.empty())
        core.Ask(text, true, false);
}
