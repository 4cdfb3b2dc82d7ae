#pragma once

#include "workspace/ManagerRules.h"

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listbase.h>

class Core;
class DatabaseManager;
class ExperimentSearchList;
class ManagerFolderTree;
class MetadataGridPanel;
class wxButton;
class wxCheckBox;
class wxTextCtrl;
class wxToolBar;

// "Database Experiment Manager": finds, opens, creates, duplicates, renames,
// moves and deletes experiments, and manages the folders that hold them.
// Every change is one journaled database operation, committed at once; the
// list then shows the result of its search run again.
//
// The shell constructs it, calls StartNewExperiment for its New command, and
// reads the outcome through ShowAndGetSelection.
class ExperimentManagerDialog : public wxDialog {
public:
    enum Id {
        kToolBarId = 509,
        kCreateFolderId = 507,
        kNewExperimentId = 510,
        kDuplicateId = 514,
        kDeleteId = 511,
        kRenameId = 512,
        kFolderOnlyId = 506,
        kSearchId = 505,
        kSearchTextId = 504,
        kLoadId = 5100,
        kCancelId = 513,
    };

    ExperimentManagerDialog(wxWindow* parent, Core& core);

    // Opens the New Experiment dialog over the manager as soon as it shows.
    void StartNewExperiment();

    // Shows the dialog modally. -1 when cancelled (or Load without a
    // selected row); 1 for a new experiment (its name in `name`, the target
    // folder id in `ids`, 0 the top level; its type in ExperimentType());
    // 0 for stored experiments (their ids in `ids`, in row order).
    int ShowAndGetSelection(std::vector<int>& ids, std::string& name);
    // The type of a requested new experiment: 0 standard, 1 MFA, 2 built from
    // other experiments.
    int ExperimentType() const { return newExperimentType_; }

    // Runs the search again with the search box's text and empties the
    // metadata grid.
    void RefreshSearch();
    // The folder the search is confined to: -1 all folders, else the selected
    // folder, 0 when none is selected.
    int FolderFilter() const;
    // The folder new and duplicated experiments go to.
    int TargetFolder() const;
    bool FolderOnly() const { return folderOnly_; }

    // The actions of the toolbar and buttons, callable by tests as clicks.
    void CreateFolder();
    void NewExperiment();
    void DuplicateExperiment();
    void DeleteExperimentsOrFolder();
    void Rename();

    // What follows a drag of the row's experiment that ended so (the drop on
    // the tree recorded its target in the list): the question, then the copy
    // or move; the target is forgotten and the search runs again. The drag
    // loop calls it after DoDragDrop; tests call it as a drag would.
    void FinishExperimentDrag(int row, DragEnd end);

    // The list renamed the stored experiment: a window that shows it takes
    // the new name.
    void ExperimentRenamed(int experimentId);

    ExperimentSearchList* List() const { return list_; }
    // Widens the dialog, within the screen's work area, until the list's
    // client area is `columnsWidth` wide; it never narrows it.
    void WidenToShowList(int columnsWidth);
    ManagerFolderTree* Tree() const { return tree_; }
    wxTextCtrl* SearchBox() const { return search_; }
    wxCheckBox* FolderOnlyBox() const { return folderOnlyBox_; }
    wxToolBar* Tools() const { return toolBar_; }
    // The annotations of the selected experiment.
    MetadataGridPanel* MetadataGrid() const { return metadata_; }

private:
    DatabaseManager* Database() const;
    void EnableTools(bool all);
    void ApplySearchText();
    void DeleteFolder();
    void OnFolderOnly(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnListSelected(wxListEvent& event);
    void OnListDeselected(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    bool FocusInTree() const;
    void ToggleSelectedFolder();

    bool folderOnly_ = true;
    bool newExperimentRequested_ = false;
    MetadataGridPanel* metadata_ = nullptr;
    Core& core_;
    std::string newExperimentName_;
    int newExperimentType_ = 0;
    wxToolBar* toolBar_ = nullptr;
    wxCheckBox* folderOnlyBox_ = nullptr;
    wxTextCtrl* search_ = nullptr;
    ManagerFolderTree* tree_ = nullptr;
    ExperimentSearchList* list_ = nullptr;
    wxButton* load_ = nullptr;
};
