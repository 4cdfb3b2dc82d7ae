#pragma once

#include "gui/widgets/SelectableContainer.h"

class Experiment;
class GelGroup;
class GroupPanel;

// GroupContainer: the row of group panels in the experiment panel, one per
// gel group in the experiment's order. A group panel dropped on another
// moves its group there (MOVE_GROUP); while one is dragged, a red marker
// shows where it would land. Removing a panel takes its group out of the
// experiment. A placeholder ends the row for experiments built from others.
// Whether a new group may be added now: the work-flow step allows it and the
// experiment can be changed (the popup menus offer "Add New Group" only then).
bool CanAddGroup(const Experiment& experiment);

class GroupContainer : public SelectableContainer {
public:
    GroupContainer(wxWindow* parent, Experiment& experiment);

    // Appends a panel for the group and scrolls it into view; nothing for
    // null.
    void AddGroupPanel(GelGroup* group);
    GroupPanel* GetGroupPanel(int index) const;
    Experiment& GetExperiment() const { return experiment_; }
    // The x of the drop marker, -1 when none.
    int GetMarkerX() const { return markerX_; }

    void MoveComponent(ComponentPanel& dragged, ComponentPanel& target) override;
    bool GiveDragFeedback(ComponentPanel* panel) override;
    void FillContextMenu(wxMenu& menu) override;

protected:
    void OnObjectRemoved(wxWindow& item, bool deleteObject) override;

private:
    void OnPaint(wxPaintEvent& event);

    Experiment& experiment_;
    int markerX_ = -1;
};
