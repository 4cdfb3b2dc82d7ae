#pragma once

#include "gui/widgets/SelectableContainer.h"

#include <string>
#include <vector>

class GelGroup;
class GelPanel;
class GroupPanel;

// GelPanelList: the column of gel panels of one group panel, in the group's
// gel order. Gel panels dropped here from another group move their gels to
// the end of this group, a gel panel dropped on another of this list takes
// that gel's place (each a MOVE_GEL operation); a red line shows where a
// dragged panel would land. Removing a panel takes its gel out of the group.
// Whether gels may be added to the group now: the work-flow step allows it
// and the experiment can be changed.
bool CanAddGels(const GelGroup& group);

class GelPanelList : public SelectableContainer {
public:
    GelPanelList(GroupPanel& owner, GelGroup& group);

    GelGroup& GetGroup() const { return group_; }
    GelPanel* GetGelPanel(int index) const;
    int GetMarkerY() const { return markerY_; }

    // Asks for image files and adds a gel for each (AddImageFilesChosen).
    void AddImageFiles();
    // Adds a gel for each file (ADD_GEL), in order; a file that cannot
    // become a gel is left out, and the user is told which and why.
    void AddImageFilesChosen(const std::vector<std::string>& paths);

    // A gel panel of another group dropped on this list's group panel.
    void AcceptComponent(ComponentPanel& panel) override;
    // A gel panel dropped on another gel panel of this list.
    void MoveComponent(ComponentPanel& dragged, ComponentPanel& target) override;
    bool GiveDragFeedback(ComponentPanel* panel) override;
    void FillContextMenu(wxMenu& menu) override;

protected:
    void OnObjectRemoved(wxWindow& item, bool deleteObject) override;

private:
    // After a move: every group panel shows its group again, the statistics
    // follow.
    void AfterMove();
    void OnPaint(wxPaintEvent& event);

    GroupPanel& owner_;
    GelGroup& group_;
    int markerY_ = -1;
};
