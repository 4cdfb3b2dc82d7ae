#pragma once

#include "core/exchange/PackageRecordStream.h"

#include <string>

class Core;
class DatabaseManager;
class Experiment;
class Gel;
class PackageFile;

// ExpExchanger: the experiment package, the tagged-record exchange form of
// one whole experiment (PackageRecords.h for the record layer).
//
// Export writes "<folder>/<name>/<name>.exp" and one ".tif" gel image file
// per gel beside it: the experiment's name and annotation, metadata keys and
// annotations, superspots, groups with their gels, spots and gel
// information, pair matches with vectors and meshes, experiment information
// and analysis sets. The package is built in a hidden temporary folder
// beside the target and renamed into place only when every byte was written,
// so a cancelled or failed export leaves nothing that looks like a package;
// a gel image that cannot be written ("Cannot save gel: ...") fails it.
//
// Import reads a package into a new experiment under one IMPORT_EXPERIMENT
// operation. The experiment is made as "<name> [importing]" and gets its own
// name in the import's last commit, so an import stopped in any way is seen
// as unfinished (UnfinishedImports.h). Ids of the package are mapped to the
// new ones as they come; references to ids the package did not define
// before drop what needs them. A damaged record length (negative, above the
// cap or past the end of the file), a version other than 2, or a gel image
// that cannot be read or cannot be stored in the experiment's folder stop
// the reader; the experiment's rows are then ended and it is named "<name>
// [aborted]". Image names must be plain file names inside the package
// folder. Only the "EXPERIMENT" (own values) and "ANALYS_SET" information
// dumps are taken; every value reaches the database as a bound parameter.
// Settings are checked as the settings pages check them: one out of range is
// named to the user and keeps its default (the rest of the package stays).
class ExpExchanger {
public:
    explicit ExpExchanger(Core& core);
    virtual ~ExpExchanger();
    ExpExchanger(const ExpExchanger&) = delete;
    ExpExchanger& operator=(const ExpExchanger&) = delete;

    // Imports the package into the given new, empty experiment object (its
    // name is the new experiment's name) and files it in the folder. False
    // when the file is no package or cannot be read, when creating the
    // experiment failed (nothing stored), and when the reading stopped or
    // was cancelled (the experiment is kept as "<name> [aborted]").
    [[nodiscard]] virtual bool Import(const std::string& path, Experiment& experiment, int folderId);
    // Why the last Import returned false, for the user: the damage with its
    // byte offset where the file gives one; empty after a successful import.
    const std::string& ImportError() const { return importError_; }
    // Writes the package; false, after telling the user, when it was not
    // written completely (nothing is left at the target then).
    [[nodiscard]] virtual bool Export(Experiment& experiment, const std::string& path);

    // The package folder and file an export to `path` writes: an extension
    // other than "exp" (in any case) gets ".exp" appended first.
    static void PackagePaths(const std::string& path, std::string& folder, std::string& name);
    // The experiment name an imported file gets: its file name up to the
    // last '.', empty without one.
    static std::string ExperimentNameOf(const std::string& path);
    // A gel image name of a package is taken only as a plain file name:
    // not empty, no separator, not "." or "..", no NUL, and not the package
    // file itself.
    static bool IsPlainImageName(const std::string& name, const std::string& packageFileName);

private:
    class Reader;
    class Writer;

    // After a complete import: the package's settings that the settings
    // pages would refuse are named to the user and keep their defaults.
    void KeepDefaultsOfRefusedSettings(Experiment& experiment, int operation);

    Core& core_;
    PackageRecordStream stream_;
    std::string importError_;
};

// The core's import: a temporary experiment of that name, imported into the
// folder, then removed again (the stored experiment is opened like any
// other). The import's result; on failure `reason`, when given, says why
// (ExpExchanger::ImportError).
[[nodiscard]]
bool ImportExperimentPackage(Core& core, const std::string& path, const std::string& name, int folderId,
                             std::string* reason = nullptr);

// The top-level folder "Imported Experiments", created (and committed) when
// missing; 0 when it cannot be made.
int FindOrCreateImportFolder(DatabaseManager& db);
