#pragma once

#include <string>
#include <vector>

class Core;
class DatabaseManager;
class Experiment;

// Imports that did not finish. A package import commits its rows as they
// come, so whatever stops it (a crash, a kill, the power) leaves part of an
// experiment behind. The import therefore marks its experiment as
// unfinished (an attribute row of the experiment's own record, written in
// the commit that makes the experiment) and ends the mark only in its last
// commit; an import that fails on its own ends as "<name> [aborted]". The
// mark, not the name, tells an unfinished import: any name can be given to
// an experiment or come with a package. While it runs the experiment is
// also called "<name> [importing]" (made unique in its folder, "<name>
// [importing] 2", ...), so that the experiment manager lists it under a name
// that says what it is.

// "<name> [importing]".
std::string ImportingExperimentName(const std::string& name);
// Whether the name is one that ImportingExperimentName gave, made unique or
// not.
bool IsImportingExperimentName(const std::string& name);

// Writes, under the import's operation, the mark of an import that has not
// finished on the experiment (not committed: the caller's commit stores it
// with the experiment's row). False when the database did not take it.
[[nodiscard]] bool MarkImportUnfinished(const Experiment& experiment, int operation);
// Ends the mark under the operation (not committed: the import's last
// commit ends it). False when the database did not take the change.
[[nodiscard]] bool EndImportUnfinishedMark(const Experiment& experiment, int operation);
// Whether an attribute key is the program's own mark: a package's values of
// that key, at any depth, are never imported, so that no package can mark
// an experiment as unfinished (nor hide a value under one).
bool IsUnfinishedImportKey(const std::string& key);

// A stored experiment whose import did not finish.
struct UnfinishedImport {
    int experimentId = 0;
    std::string name;
};

// The experiments, in any folder, that carry the mark of an unfinished
// import and that no other session holds (an import running elsewhere holds
// its experiment).
std::vector<UnfinishedImport> FindUnfinishedImports(DatabaseManager& db);

// The warning that names them, or empty when there are none.
std::string UnfinishedImportsText(const std::vector<UnfinishedImport>& imports);

// After the database opened: warns the user (Core::Ask) of every import that
// did not finish.
void TellUnfinishedImports(Core& core);
