#pragma once

#include <string>

class Core;
class DatabaseManager;
class Experiment;

// ExperimentStore: an experiment's life in the database. Creation (the row,
// its name and images folder, the lock), opening under the lock or
// write-protected, copying into a new experiment, finding by name, unique
// names, and deleting experiments, groups, gels and gel data.
//
// Deleting never removes a row: it ends the current row versions with the
// deleting operation, so the history can still show and restore the state
// before. An experiment counts as deleted when none of its object info is
// current; listings and searches then no longer see it. Messages reach the
// user through the core; database failures through the manager's "Database
// Error" dialog. A thin view over the manager: make one where needed.
class ExperimentStore {
public:
    explicit ExperimentStore(DatabaseManager& db) : db_(db) {}

    // Under the caller's operation: the experiment row (built-from-others
    // flag from the experiment), the operation linked to it, the images
    // folder "<default images folder>/exp<id>" made (an existing empty one
    // is taken), NAME and GELS_PATH stored and the lock taken. The
    // experiment gets its id. False, with the user told, when there is no
    // default images folder, the folder cannot be made or the database
    // refused a row (then `failure`, when given, says which in words that
    // follow "because"); the uncommitted rows are then rolled back, except
    // that a non-empty folder of that name keeps the row, so that the next
    // creation gets a fresh id.
    [[nodiscard]] bool CreateExperiment(int operation, Experiment& experiment, std::string* failure = nullptr);

    // Takes the lock, or, when another connection holds it, asks whether to
    // open the experiment write-protected (No cancels the current progress
    // scope). Sets the built-from-others flag and the name. False when it
    // cannot be read or the user declined.
    [[nodiscard]] bool OpenExperiment(Experiment& experiment);

    // Copies the source's current object info, groups, gels with their
    // spots and links, set rows and matches into the created target under
    // the operation. Gel, spot and group ids stay; the superspots get new
    // ids with their texts copied (those that spots of other experiments'
    // rows link to stay shared). With `copyGelFiles` each gel's image file
    // is copied into the target's images folder (a taken name gets a new
    // one) and the copied gel points at it; without, the copy keeps the
    // source's paths and says so in its info key "SHARED_GEL_FILES" (the
    // source's id). False when a step failed (reported).
    [[nodiscard]]
    bool CopyExperimentContents(int operation, Experiment& target, int sourceExperimentId, bool copyGelFiles);

    // The first experiment of the folder (0 top level, negative any) named
    // exactly `name` (byte for byte, on every engine); with no name the first
    // experiment of the folder. 0 when none.
    int FindExperimentByName(const std::string* name, int folderId);
    // The name, or the name, a blank and the smallest number from 2 on that
    // no experiment of the folder bears.
    std::string MakeUniqueExperimentName(const std::string& name, int folderId);

    // Refused ("Another user locks this experiment!") while another
    // connection holds the lock; otherwise one DELETE_EXPERIMENT operation
    // ends the groups, gels, object info and set rows.
    void DeleteExperiment(int experimentId);
    // Ends each gel of the group (data and info), then the group's info.
    void DeleteGelGroup(int operation, int experimentId, int groupId);
    // Ends the gel's data and info; `experimentId` is the experiment that
    // holds the gel's rows (the source of a borrowed group).
    void DeleteGel(int operation, int experimentId, int gelId);
    // Ends the gel's matches, spots and spot links; its row and info stay.
    // Nothing for an operation below 1.
    void DeleteGelData(int operation, int experimentId, int gelId);

    // Reads the built-from-others flag of a stored experiment (0 when there
    // is no row); false after a failure (reported).
    [[nodiscard]] bool ReadVirtualFlag(int experimentId, bool& isVirtual);

private:
    DatabaseManager& db_;
};

// Copies a stored experiment into a new one named `name` in the folder,
// under one COPY_EXPERIMENT operation. A copy that could not be completed
// keeps what was copied and is named "<name> [aborted]" (made unique).
void CopyExperiment(DatabaseManager& db, Core& core, int sourceExperimentId, const std::string& name, int folderId,
                    bool copyGelFiles);
