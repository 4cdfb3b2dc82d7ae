/*
 * Shows the open experiments as a tree of groups, gels and superspots, where each item carries ids
 * rather than pointers to its object. Rebuild creates everything down to the gels at once, but
 * gives each gel a "SuperSpots" folder holding just a placeholder. The folder's real items are
 * made by LoadSuperSpotItems, either when the user expands it or when a search finds the wanted
 * superspot behind it. Searches compare object id, experiment id and entity together, so the
 * values given to an item on creation decide whether it can be found.
 */
#include "metadata/MetadataTreeCtrl.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/metadata/MetadataEntity.h"

#include <wx/utils.h>

#include <map>

namespace {

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

// The superspot's label: its name text, else "Superspot" and its id text.
// The id alone ("17") left the user guessing what the number counted.
wxString SuperSpotLabel(const SuperSpot& superSpot)
{
    return Utf8(!superSpot.Name().empty() ? superSpot.Name() : "Superspot " + SuperSpot::FormatId(&superSpot, nullptr));
}

}  // namespace

MetadataTreeCtrl::MetadataTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_SINGLE, wxDefaultValidator,
                 "listCtrl")
{
}

// The cast is unchecked: it relies on every item of this tree being created with a
// MetadataTreeItemData. An invalid item gives null, which callers use to end walks and to detect
// missing children.
MetadataTreeItemData* MetadataTreeCtrl::Data(const wxTreeItemId& item) const
{
    return item.IsOk() ? static_cast<MetadataTreeItemData*>(GetItemData(item)) : nullptr;
}

// With `clear` false the tree must still be empty, since a wxTreeCtrl holds a single root.
void MetadataTreeCtrl::Rebuild(bool clear)
{
    if (clear)
        DeleteAllItems();
    loadedFolders_ = 0;
    const wxTreeItemId root = AddRoot("Annotated Objects", -1, -1, new MetadataTreeItemData(0, -1, -1, 0));
    const wxTreeItemId experiments =
        AppendItem(root, "Experiments", -1, -1, new MetadataTreeItemData(MetadataTreeItemData::kExperiments, -1, -1, 0));
    Core* core = core_ != nullptr ? core_ : GetCore();
    if (core != nullptr) {
        ExperimentList& list = core->Experiments();
        for (int i = 0; i < list.GetCount(); ++i) {
            Experiment* experiment = list.Item(i);
            if (experiment == nullptr)
                continue;
            const int id = experiment->DatabaseId();
            const wxTreeItemId item =
                AppendItem(experiments, Utf8(experiment->Name()), -1, -1,
                           new MetadataTreeItemData(MetadataTreeItemData::kExperiment, id, id, kEntityExperiment));
            AddExperimentItems(item, *experiment);
        }
    }
    Expand(root);
}

// Adds the groups and their gels. Each level is loaded before its count is read. Average gels get
// no item.
void MetadataTreeCtrl::AddExperimentItems(const wxTreeItemId& parent, Experiment& experiment)
{
    const int experimentId = experiment.DatabaseId();
    const wxTreeItemId groups =
        AppendItem(parent, "Groups", -1, -1, new MetadataTreeItemData(MetadataTreeItemData::kGroups, -1, -1, 0));
    experiment.EnsureLoaded();
    for (int g = 0; g < experiment.GetCount(); ++g) {
        GelGroup* group = experiment.Item(g);
        if (group == nullptr)
            continue;
        group->EnsureLoaded();
        const wxTreeItemId groupItem =
            AppendItem(groups, Utf8(group->Name()), -1, -1,
                       new MetadataTreeItemData(MetadataTreeItemData::kGroup, group->Id(), experimentId,
                                                kEntityGroup));
        const wxTreeItemId gels =
            AppendItem(groupItem, "Gels", -1, -1, new MetadataTreeItemData(MetadataTreeItemData::kGels, -1, -1, 0));
        for (int k = 0; k < group->GetGelCount(); ++k) {
            Gel* gel = group->Item(k);
            if (gel == nullptr || gel->IsAverageGel())
                continue;
            const wxTreeItemId gelItem = AppendItem(
                gels, Utf8(gel->GetName()), -1, -1,
                new MetadataTreeItemData(MetadataTreeItemData::kGel, gel->DatabaseId(), experimentId, kEntityGel));
            // The folder carries the gel's id so that FindFolderGel can get back to the gel, and
            // entity 0 so that a search for the gel does not match the folder. The group's source
            // experiment id is kept too, as it takes part in that lookup.
            const wxTreeItemId folder =
                AppendItem(gelItem, "SuperSpots", -1, -1,
                           new MetadataTreeItemData(MetadataTreeItemData::kSuperSpots, gel->DatabaseId(), experimentId,
                                                    0, group->SourceExperimentId()));
            // The placeholder gives the folder a child, and with it an expand button, and marks it
            // as not loaded yet.
            AppendItem(folder, "Loading...", -1, -1,
                       new MetadataTreeItemData(MetadataTreeItemData::kPlaceholder, gel->DatabaseId(), experimentId, 0));
        }
    }
}

// Looks at the first child only. A folder that was loaded but has no superspots has no child, so
// it counts as loaded and is not read again.
bool MetadataTreeCtrl::IsUnloadedFolder(const wxTreeItemId& item) const
{
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = GetFirstChild(item, cookie);
    const MetadataTreeItemData* data = Data(child);
    return data != nullptr && data->kind == MetadataTreeItemData::kPlaceholder;
}

// Called for every item that expands; it acts on a superspot folder that still has its
// placeholder, so expanding the folder a second time does no work.
void MetadataTreeCtrl::ExpandItem(const wxTreeItemId& item)
{
    const MetadataTreeItemData* data = Data(item);
    if (data == nullptr || data->kind != MetadataTreeItemData::kSuperSpots || !IsUnloadedFolder(item))
        return;
    wxBusyCursor busy;
    LoadSuperSpotItems(item);
}

// Looks the experiment up by id on each call, so an item whose experiment is no longer open yields
// null instead of a stale pointer.
Experiment* MetadataTreeCtrl::FindOpenExperiment(int experimentId) const
{
    Core* core = core_ != nullptr ? core_ : GetCore();
    if (core == nullptr)
        return nullptr;
    ExperimentList& list = core->Experiments();
    for (int i = 0; i < list.GetCount(); ++i) {
        Experiment* experiment = list.Item(i);
        if (experiment != nullptr && experiment->DatabaseId() == experimentId)
            return experiment;
    }
    return nullptr;
}

Gel* MetadataTreeCtrl::FindFolderGel(const MetadataTreeItemData& folder) const
{
    Experiment* experiment = FindOpenExperiment(folder.experimentId);
    if (experiment == nullptr)
        return nullptr;
    // Spots link to superspot objects only once the experiment's superspots
    // are loaded; before that they hold packed ids, which the folder skips.
    experiment->GetMultiMatch().EnsureLoaded();
    // `experimentId` names the open experiment that holds the gel, while the source experiment id
    // and gel id together pick the gel inside it.
    return experiment->FindGelBySource(folder.sourceExperimentId, folder.objectId);
}

// Replaces whatever the folder holds by one item per superspot that the gel's spots link to. If
// the gel is not found, the folder stays empty and counts as loaded.
void MetadataTreeCtrl::LoadSuperSpotItems(const wxTreeItemId& folder)
{
    DeleteChildren(folder);
    ++loadedFolders_;
    const MetadataTreeItemData* data = Data(folder);
    Gel* gel = data != nullptr ? FindFolderGel(*data) : nullptr;
    if (gel == nullptr)
        return;
    // The map drops duplicates and sorts by database id: spots linked to superspots 9, 4 and 9
    // give two items, 4 and then 9.
    std::map<int32_t, const SuperSpot*> superSpots;
    for (const Spot& spot : gel->Spots().Spots()) {
        // Packed ids (odd links) stand for superspots not linked yet.
        if (const SuperSpot* superSpot = spot.GetSuperSpot())
            superSpots.emplace(superSpot->DatabaseId(), superSpot);
    }
    for (const auto& [id, superSpot] : superSpots) {
        AppendItem(folder, SuperSpotLabel(*superSpot), -1, -1,
                   new MetadataTreeItemData(MetadataTreeItemData::kSuperSpot, superSpot->GetDisplayId(), 0,
                                            kEntitySuperSpot));
    }
}

// Finds the first matching item below `parent`, which itself is not tested. It is not a pure
// lookup: a superspot search can load a folder on the way, though only the one that contains the
// match.
wxTreeItemId MetadataTreeCtrl::FindItemBelow(const wxTreeItemId& parent, int objectId, int experimentId, int entity)
{
    // An explicit stack keeps deep trees off the call stack; children are
    // pushed in reverse so that the walk stays depth-first in tree order.
    std::vector<wxTreeItemId> pending{parent};
    bool first = true;
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        const MetadataTreeItemData* data = Data(item);
        if (!first && data != nullptr) {
            if (data->kind == MetadataTreeItemData::kPlaceholder) {
                const wxTreeItemId folder = GetItemParent(item);
                const MetadataTreeItemData* folderData = Data(folder);
                // An unloaded folder can hide nothing but superspots, so any other search passes
                // it by without loading data.
                if (entity != kEntitySuperSpot || experimentId != 0 || folderData == nullptr ||
                    folderData->kind != MetadataTreeItemData::kSuperSpots)
                    continue;
                Gel* gel = FindFolderGel(*folderData);
                if (gel == nullptr)
                    continue;
                bool linked = false;
                // Checks the gel's spots directly, which avoids creating items for folders that do
                // not hold the superspot.
                for (const Spot& spot : gel->Spots().Spots()) {
                    const SuperSpot* superSpot = spot.GetSuperSpot();
                    if (superSpot != nullptr && superSpot->DatabaseId() == objectId) {
                        linked = true;
                        break;
                    }
                }
                if (!linked)
                    continue;
                // Loading deletes the placeholder, so `item` and `data` are dead from here on and
                // the walk has to end. The second search runs in a folder without placeholders and
                // so goes no deeper.
                LoadSuperSpotItems(folder);
                return FindItemBelow(folder, objectId, 0, kEntitySuperSpot);
            }
            if (data->objectId == objectId && data->experimentId == experimentId && data->entity == entity)
                return item;
        }
        first = false;
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
            children.push_back(child);
        // Children A, B, C are pushed as C, B, A, so A is popped next and its whole subtree is
        // walked before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return {};
}

// Scope 0 searches the whole tree. Otherwise the search stays within one experiment, which matters
// for superspots because their items carry no experiment id of their own.
wxTreeItemId MetadataTreeCtrl::FindObjectItem(int objectId, int experimentId, int entity, int scopeExperimentId)
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return {};
    if (scopeExperimentId == 0)
        return FindItemBelow(root, objectId, experimentId, entity);
    wxTreeItemIdValue cookie;
    const wxTreeItemId experiments = GetFirstChild(root, cookie);
    if (!experiments.IsOk())
        return {};
    wxTreeItemIdValue inner;
    for (wxTreeItemId item = GetFirstChild(experiments, inner); item.IsOk(); item = GetNextChild(experiments, inner)) {
        const MetadataTreeItemData* data = Data(item);
        if (data == nullptr || data->experimentId != scopeExperimentId)
            continue;
        // FindItemBelow skips the item it starts from, so the experiment item is compared here
        // first.
        if (data->objectId == objectId && data->experimentId == experimentId && data->entity == entity)
            return item;
        // The first experiment with the scope's id decides: if the object is not below it, the
        // result is an invalid item and no other experiment is tried.
        return FindItemBelow(item, objectId, experimentId, entity);
    }
    return {};
}
