#pragma once

#include "gui/widgets/ReportListCtrl.h"

#include <vector>

#include <wx/dialog.h>

class DbFolderTree;
class Experiment;
class wxCheckBox;

// The own gel groups of the stored experiments in a folder (or in every
// folder): creating user, date, experiment and group, one row per group.
class GroupChooserList : public ReportListCtrl {
public:
    GroupChooserList(wxWindow* parent, Experiment& experiment);

    // Lists the groups of the folder filter (positive a folder, 0 the top
    // level, negative every folder) and scrolls to the last row.
    void Load(int folderId);
    int RowCount() const { return static_cast<int>(groupIds_.size()); }
    int ExperimentIdOf(int row) const;
    int GroupIdOf(int row) const;

protected:
    bool GetRowTexts(long row, std::vector<wxString>& texts) const override;

private:
    std::vector<int> experimentIds_;
    std::vector<int> groupIds_;
    Experiment& experiment_;
};

// "Choose a Gel Group": picks one gel group of a stored experiment, browsing
// the database's folders, for an experiment built from other experiments.
// Only reads the database. "OK" ends with 5100, "Cancel" with 5101.
class GelGroupChooserDialog : public wxDialog {
public:
    GelGroupChooserDialog(wxWindow* parent, Experiment& experiment);

    // Loads the list for the folder filter: -1 (every folder) when the box is
    // clear or no folder is selected, else the selected folder. (Not named
    // Refresh, which repaints a window.)
    void RefreshList();

    // Of the selected row; 0 when none is selected.
    int GetSelectedExperimentId() const;
    int GetSelectedGroupId() const;

    GroupChooserList* List() const { return list_; }
    DbFolderTree* Tree() const { return tree_; }
    wxCheckBox* FolderOnlyBox() const { return folderOnly_; }

private:
    GroupChooserList* list_ = nullptr;
    wxCheckBox* folderOnly_ = nullptr;
    DbFolderTree* tree_ = nullptr;
};
