#pragma once

#include <string>
#include <vector>

class Core;
class DatabaseManager;

// Imports that did not finish. A package import commits its rows as they
// come, so whatever stops it (a crash, a kill, the power) leaves part of an
// experiment behind. The import therefore makes its experiment under the
// name "<name> [importing]" (made unique in its folder, "<name> [importing]
// 2", ...) and gives it its own name only in its last commit; an import
// that fails on its own ends as "<name> [aborted]". The experiment manager
// lists such an experiment under the name that says what it is.

// "<name> [importing]".
std::string ImportingExperimentName(const std::string& name);
// Whether the name is one that ImportingExperimentName gave, made unique or
// not.
bool IsImportingExperimentName(const std::string& name);

// A stored experiment whose import did not finish.
struct UnfinishedImport {
    int experimentId = 0;
    std::string name;
};

// The experiments, in any folder, that carry an importing name and that no
// other session holds (an import running elsewhere holds its experiment).
std::vector<UnfinishedImport> FindUnfinishedImports(DatabaseManager& db);

// The warning that names them, or empty when there are none.
std::string UnfinishedImportsText(const std::vector<UnfinishedImport>& imports);

// After the database opened: warns the user (Core::Ask) of every import that
// did not finish.
void TellUnfinishedImports(Core& core);
