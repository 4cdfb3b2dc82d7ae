#pragma once

#include <string>
#include <vector>

class DatabaseManager;

// FolderStore: the tree of folders in which experiments live, and the name
// and folder of each experiment.
//
// The tree exists only as object info. A folder is a pair of current rows of
// object type "FOLDER" (no experiment, object id = folder id): NAME and
// FOLDER_ID (the parent; NULL values at the top level). Its id is the id of
// the CREATE_FOLDER operation that made it, so ids are unique and never 0;
// folder 0 is the top level, which is not stored. An experiment has the same
// two keys as "EXPERIMENT" rows of its own (no object id). Folders do not
// know their children: children are found by their FOLDER_ID.
//
// Renames and moves replace both rows under one operation, so the history
// can show the tree as it was after any operation; the listings follow the
// state the manager shows. Names are compared byte for byte on every engine
// (the engines' own text comparisons differ in case and trailing blanks).
// Nothing here commits except ListFolders after its last row; the callers
// commit after each change. A thin view over the manager: make one where
// needed.
class FolderStore {
public:
    explicit FolderStore(DatabaseManager& db) : db_(db) {}

    // Begins CREATE_FOLDER and writes the folder's rows; the new folder id,
    // or -1 when the operation could not begin.
    int CreateFolder(const std::string& name, int parentFolderId);
    // Begins MOVE_FOLDER and rewrites both rows, whether the name, the
    // parent or neither changes.
    void MoveFolder(int folderId, const std::string& name, int parentFolderId);
    // Begins REMOVE_FOLDER and ends the folder's rows. Its subfolders and
    // experiments keep their FOLDER_ID and appear under no listed folder.
    void RemoveFolder(int folderId);
    // Appends the present folders under `parentFolderId` (0 top level,
    // negative any) whose name is exactly `name` (any name when null), in the
    // engine's order, then commits.
    void ListFolders(std::vector<std::string>& names, std::vector<int>& ids, int parentFolderId,
                     const std::string* name);
    bool FolderExists(const std::string& name, int parentFolderId);
    // 0 for the top level, and when the folder has not exactly one current
    // parent row.
    int GetParentFolderId(int folderId);

    // With operation 0 begins RENAME_EXPERIMENT (MOVE_EXPERIMENT) for the
    // experiment itself. An empty name is stored as NULL. False when the
    // database refused (reported).
    [[nodiscard]] bool RenameExperiment(int operation, int experimentId, const std::string& name);
    [[nodiscard]] bool MoveExperiment(int operation, int experimentId, int folderId);
    // The empty text when the experiment has not exactly one current name.
    std::string GetExperimentName(int experimentId);

    // Appends the kind ("X-Exp" for an experiment built from others, "MFA",
    // or empty), the creation date and the creating user; returns the count
    // of texts in the list, 0 on a database error.
    int LoadExperimentHeader(int experimentId, std::vector<std::string>& texts);

private:
    // Ends the current rows of one key of a folder (experiment 0) or of an
    // experiment's own record (object 0) and writes the new value: a text,
    // or an integer unless it is 0 (then all values NULL).
    [[nodiscard]] bool ReplaceText(int operation, int experimentId, const char* objectType, int objectId, const char* key,
                     const std::string& text);
    [[nodiscard]] bool ReplaceFolderLink(int operation, int experimentId, const char* objectType, int objectId, int folderId);

    DatabaseManager& db_;
};
