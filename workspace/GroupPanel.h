#pragma once

#include "gui/widgets/ComponentPanel.h"

#include <vector>

class Gel;
class GelGroup;
class GelPanelList;
class GroupContainer;

// GroupPanel: one gel group in the experiment panel: a component panel in
// the group's colour whose body is the column of its gel panels. Its caption
// names the group; the caption menu edits the metadata, renames the group
// and adds image files; the close button deletes the group (asking first
// when it holds gels). Selecting the panel selects all its gel panels.
class GroupPanel : public ComponentPanel {
public:
    static constexpr int kWidth = 330;

    GroupPanel(GroupContainer& container, GelGroup& group);

    GelGroup& GetGroup() const { return *group_; }
    GelPanelList& GetGelList() const { return *gelList_; }
    // The group is about to be deleted: the panel, hidden already, must not
    // reach it or its gels again.
    void ForgetGroup();
    // The gel goes: its panel forgets it.
    void ForgetGel(const Gel* gel);

    // The caption in the colour, the body a light tint of it.
    void SetColour(const wxColour& colour);
    // Name, colour, description and one gel panel per gel of the group.
    void RebuildGelPanels();
    // Asks for a new group name and stores it.
    void AskGroupName();
    // Appends the gels of the selected gel panels that still belong to the
    // experiment, in display order.
    void CollectSelectedGels(std::vector<Gel*>& gels) const;
    // Folds or opens every gel panel whose state differs from the group
    // panel's, so a group opens with all its gels open.
    void SyncExpanded();

    // ComponentPanel
    void OnBackTextChanged(const wxString& text) override;
    void OnEditCommand() override;
    ComponentContainer* GetChildContainer() const override;
    bool CanClose() const override;
    void OnRemoveCommand() override;
    void RefreshContent() override;
    void OnFold() override;
    void FillContextMenu(wxMenu& menu) override;
    void OnCommand(wxCommandEvent& event) override;

private:
    GelGroup* group_;
    GelPanelList* gelList_ = nullptr;
    bool forgotten_ = false;
};
