/*
 * Reads the stored folders into flat entries, turns those into path labels by following parent
 * ids, and supplies the name check and type labels for a new experiment. Only the loading touches
 * the database; the other functions work on their arguments or fixed texts.
 */
#include "workspace/ExperimentChooser.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Folders.h"

#include <algorithm>
#include <unordered_map>

std::vector<FolderEntry> LoadFolderEntries(DatabaseManager& db)
{
    std::vector<FolderEntry> folders;
    if (!db.IsOpen())
        return folders;
    FolderStore store(db);
    std::vector<std::string> names;
    std::vector<int> ids;
    store.ListFolders(names, ids, -1, nullptr);
    // Names and ids are paired by index, so the shorter list sets the limit.
    const std::size_t count = std::min(names.size(), ids.size());
    folders.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        folders.push_back({ids[i], store.GetParentFolderId(ids[i]), names[i]});
    return folders;
}

std::vector<std::string> FolderPathLabels(const std::vector<FolderEntry>& folders)
{
    // Points into the caller's vector, which stays unchanged here; of entries with the same id,
    // the first is kept.
    std::unordered_map<int, const FolderEntry*> byId;
    for (const FolderEntry& folder : folders)
        byId.emplace(folder.id, &folder);

    std::vector<std::string> labels;
    labels.reserve(folders.size());
    for (const FolderEntry& folder : folders) {
        // A parent met twice is a loop: the path ends before it.
        std::vector<const std::string*> path{&folder.name};
        // Starting with the folder's own id stops a folder that is its own parent after one name.
        std::vector<int> seen{folder.id};
        for (int parent = folder.parentId; parent != 0;) {
            const auto found = byId.find(parent);
            if (found == byId.end() || std::find(seen.begin(), seen.end(), parent) != seen.end())
                break;
            seen.push_back(parent);
            path.push_back(&found->second->name);
            parent = found->second->parentId;
        }
        std::string label;
        // The path was gathered from the folder upwards, so it is read backwards: B, A becomes "A
        // / B".
        for (auto name = path.rbegin(); name != path.rend(); ++name) {
            if (!label.empty())
                label += " / ";
            label += **name;
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

std::string CheckNewExperimentName(std::string_view name)
{
    // all_of is true for an empty range, so an empty name counts as blank too.
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; });
    return blank ? "Please enter a name for the new experiment." : "";
}

const std::vector<std::string>& ExperimentTypeLabels()
{
    static const std::vector<std::string> labels = {"Standard", "MFA", "Built from other experiments"};
    return labels;
}
