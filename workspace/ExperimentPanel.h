#pragma once

#include "gui/widgets/ComponentPanel.h"

#include <vector>

class Experiment;
class Gel;
class GroupContainer;

// ExperimentPanel: the "Overview" page of the zoom view: a component panel
// titled with the experiment's name whose body is the row of group panels
// and whose back side holds the experiment's description. From its caption
// menu the user edits the metadata, shows the experiment id and adds groups
// (at most 99); AddGels runs the image loading wizard.
class ExperimentPanel : public ComponentPanel {
public:
    ExperimentPanel(wxWindow* parent, Experiment& experiment);

    GroupContainer& GetGroupContainer() const { return *groupContainer_; }
    Experiment& GetExperiment() const { return experiment_; }

    void UpdateTitle();
    // One group panel per group, in the experiment's order; nothing when the
    // panels match the groups already.
    void RebuildGroupPanels();
    // "Add New Group"; true when a group was added.
    bool AddNewGroup();
    // Runs the image loading wizard and adds its files as new gels (one
    // operation); a failed operation leaves no new gel behind.
    void AddGels();
    // Adds gels for image files to groups as one ADD_MFA_GELS operation:
    // `groupOfFile[i]` is the index of the target group of `files[i]`, and
    // in an MFA experiment `mfa[i]` its MFA index and IPS flag. False when
    // the operation failed (no new gel is left then).
    bool AddGelFiles(const std::vector<std::string>& files, const std::vector<int>& groupOfFile,
                     const std::vector<std::pair<int, bool>>& mfa = {});
    // The gels of the selected gel panels, group panel by group panel.
    void CollectSelectedGels(std::vector<Gel*>& gels) const;
    // Every gel panel shows its gel's texts and include box again.
    void RefreshGelPanels();
    // The gel goes: the panels that show it forget it (RebuildGelPanels
    // drops them).
    void ForgetGel(const Gel* gel);
    // Every group and gel is about to be freed: the panels forget them and
    // leave the container; RebuildGroupPanels makes new ones.
    void ForgetAllGroups();
    // Every group panel's gel panels follow its group again.
    void RebuildGelPanels();

    // ComponentPanel
    void OnBackTextChanged(const wxString& text) override;
    void OnEditCommand() override;
    ComponentContainer* GetChildContainer() const override;
    void RefreshContent() override { RebuildGroupPanels(); }
    void FillContextMenu(wxMenu& menu) override;
    void OnCommand(wxCommandEvent& event) override;

private:
    void AddGroupsFromOtherExperiment();

    GroupContainer* groupContainer_ = nullptr;
    Experiment& experiment_;
};
