#pragma once

#include <wx/treectrl.h>

class Core;
class Experiment;
class Gel;

// What an item of the annotated-objects tree stands for. Items keep ids
// only, never a pointer: the objects are looked up among the open
// experiments when needed, so an experiment closed under the tree leaves no
// stale pointer behind.
class MetadataTreeItemData : public wxTreeItemData {
public:
    enum Kind {
        kRoot = 0,
        kExperiments = 1,
        kExperiment = 2,
        kGroups = 3,
        kGroup = 4,
        kGels = 5,
        kGel = 6,
        kSuperSpots = 7,
        kSuperSpot = 8,
        kPlaceholder = 9,
    };

    MetadataTreeItemData(int kind, int objectId, int experimentId, int entity, int sourceExperimentId = 0)
        : kind(kind), objectId(objectId), experimentId(experimentId), sourceExperimentId(sourceExperimentId),
          entity(entity)
    {
    }

    int kind;
    int objectId;
    int experimentId;
    int sourceExperimentId;
    int entity;
};

// MetadataTreeCtrl: every object of the open experiments that can carry
// annotations: "Annotated Objects" > "Experiments" > each experiment >
// "Groups" > each group > "Gels" > each gel (average gels left out) >
// "SuperSpots". A gel's superspots are many, so its folder holds a
// "Loading..." placeholder until it is expanded or a search needs it.
class MetadataTreeCtrl : public wxTreeCtrl {
public:
    MetadataTreeCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);

    void SetCore(Core* core) { core_ = core; }
    // Builds the tree again (every folder back to its placeholder).
    void Rebuild(bool clear);
    // Loads the superspots of a "SuperSpots" folder that still holds its
    // placeholder.
    void ExpandItem(const wxTreeItemId& item);
    // Replaces the folder's children by the superspots of its gel.
    void LoadSuperSpotItems(const wxTreeItemId& folder);
    bool IsUnloadedFolder(const wxTreeItemId& item) const;
    // Depth-first search below `parent`; a superspot search opens only the
    // folders of gels that have a spot linked to it.
    wxTreeItemId FindItemBelow(const wxTreeItemId& parent, int objectId, int experimentId, int entity);
    // The object's item in the whole tree (scope 0) or below one experiment.
    wxTreeItemId FindObjectItem(int objectId, int experimentId, int entity, int scopeExperimentId);

    MetadataTreeItemData* Data(const wxTreeItemId& item) const;
    // How many "SuperSpots" folders were loaded since the last rebuild.
    int LoadedFolderCount() const { return loadedFolders_; }

private:
    void AddExperimentItems(const wxTreeItemId& parent, Experiment& experiment);
    Experiment* FindOpenExperiment(int experimentId) const;
    Gel* FindFolderGel(const MetadataTreeItemData& folder) const;

    Core* core_ = nullptr;
    int loadedFolders_ = 0;
};
