#include "core/exchange/UnfinishedImports.h"

#include "core/base/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentSearch.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr const char* kImportingMark = " [importing]";

}  // namespace

std::string ImportingExperimentName(const std::string& name)
{
    return name + kImportingMark;
}

bool IsImportingExperimentName(const std::string& name)
{
    const std::string mark = kImportingMark;
    const std::size_t at = name.rfind(mark);
    if (at == std::string::npos)
        return false;
    // Nothing after the mark, or the " <n>" that made it unique.
    const std::string rest = name.substr(at + mark.size());
    if (rest.empty())
        return true;
    return rest.size() >= 2 && rest[0] == ' ' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<UnfinishedImport> FindUnfinishedImports(DatabaseManager& db)
{
    std::vector<UnfinishedImport> found;
    if (!db.IsOpen())
        return found;
    const ExperimentSearchResult all = ExperimentSearch(db).Search(nullptr, -1, false);
    const std::size_t rows = std::min(all.ids.size(), all.names.size());
    for (std::size_t i = 0; i < rows; ++i) {
        if (IsImportingExperimentName(all.names[i]) && !db.IsExperimentLocked(all.ids[i]))
            found.push_back({all.ids[i], all.names[i]});
    }
    return found;
}

std::string UnfinishedImportsText(const std::vector<UnfinishedImport>& imports)
{
    if (imports.empty())
        return {};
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
