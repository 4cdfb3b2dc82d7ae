#pragma once

#include <string>
#include <vector>

class DatabaseManager;
class Gel;

// GroupRowStore: the rows of tqt_groups and tqt_gels that give gel groups
// and gels their ids, and the listings of them.
//
// Ids are numbered per experiment: the next id is the largest stored id of
// that experiment plus 1, so an id is never reused while a row of it exists.
// Neither table has valid_to: a group is present while its GEL_GROUP /
// POSITION info is current, a gel while its GEL / GROUP_ID and GEL /
// POSITION infos are; removing them ends that info. The next-id query and
// its insert are not atomic; the experiment lock keeps a second writer away.
// Listings follow the state the manager shows and append to their lists.
// Nothing here commits. A thin view over the manager: make one where needed.
class GroupRowStore {
public:
    explicit GroupRowStore(DatabaseManager& db) : db_(db) {}

    // The new group id, 0 after a failure ("Cannot get next group id").
    // Source ids of 0 mean an own group (NULL).
    int AddGroupRow(int operation, int experimentId, int sourceExperimentId, int sourceGroupId);
    // Gives the gel the next gel id of its experiment; after a failure
    // ("Cannot get next gel id") the gel keeps its id.
    void AddGelRow(int operation, Gel& gel);

    // The present groups of the experiment, ordered by position and then id;
    // with `ownOnly` without the groups borrowed from other experiments.
    // The source lists may be null.
    void LoadGroups(int experimentId, std::vector<int>& ids, std::vector<int>* sourceExperimentIds,
                    std::vector<int>* sourceGroupIds, bool ownOnly);
    // The own present groups of every experiment in the folder (0 top level,
    // negative every experiment with a folder row), pairwise, ordered by
    // experiment and group id.
    void ListGroupsInFolder(int folderId, std::vector<int>& experimentIds, std::vector<int>& groupIds);
    // Appends the user who added the group, the date, the experiment's name
    // and the group's name (each when present); the count of texts in the
    // list, 0 on a database error.
    int LoadGroupHeader(int experimentId, int groupId, std::vector<std::string>& texts);
    // The present gels of a group (0: gels without a group, negative: every
    // group), ordered by position and then id.
    void ListGelsOfGroup(int experimentId, int groupId, std::vector<int>& gelIds);

    // The metadata keys of an entity: the row ids of their MDK_ENTITY rows.
    void ListMetadataKeys(int entity, std::vector<int>& keyIds);
    // The object ids of a key's default values, ascending.
    void ListKeyValueIds(int keyId, std::vector<int>& valueIds);

private:
    // MAX(id) + 1 of a table for the experiment; 0 after a failure.
    int NextId(const char* table, int experimentId, const char* failure);
    // Appends column 1 of every row; reports a failure with the default text.
    void AppendInts(const std::string& sql, const std::vector<int>& params, std::vector<int>& values);

    DatabaseManager& db_;
};
