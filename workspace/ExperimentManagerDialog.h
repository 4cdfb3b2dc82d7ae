#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class Core;
class wxButton;
class wxChoice;
class wxListCtrl;
class wxRadioBox;
class wxTextCtrl;

// The experiment chooser of the main window, in a simple form: one list of
// every stored experiment with its folder, to open one or several, and a
// row to ask for a new experiment by name, target folder and type. The full
// experiment manager (folder tree, search, drag and drop) replaces it; the
// main window relies only on the results of ShowAndGetSelection.
class ExperimentManagerDialog : public wxDialog {
public:
    static constexpr int kOpenId = 6101;
    static constexpr int kCreateId = 6102;

    ExperimentManagerDialog(wxWindow* parent, Core& core);

    // Opens the dialog for a new experiment: the name field has the focus
    // and Create is the default button.
    void StartNewExperiment();

    // Shows the dialog modally. 0 when stored experiments were chosen (their
    // ids in `ids`, in list order); 1 for a new experiment (its name in
    // `name`, the target folder id in `ids`, 0 the top level, and its type
    // in ExperimentType()); -1 when cancelled.
    int ShowAndGetSelection(std::vector<int>& ids, std::string& name);
    // The chosen type of a new experiment: 0 standard, 1 MFA, 2 built from
    // other experiments.
    int ExperimentType() const;

    wxListCtrl* ExperimentList() const { return list_; }
    wxTextCtrl* NameField() const { return name_; }
    wxChoice* FolderChoice() const { return folder_; }
    wxRadioBox* TypeBox() const { return type_; }
    // The experiment id of each list row.
    const std::vector<int>& RowExperimentIds() const { return rowIds_; }

private:
    void LoadExperiments();
    void LoadFolders();
    void OnOpen(wxCommandEvent& event);
    void OnCreate(wxCommandEvent& event);

    Core& core_;
    wxListCtrl* list_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxChoice* folder_ = nullptr;
    wxRadioBox* type_ = nullptr;
    wxButton* open_ = nullptr;
    wxButton* create_ = nullptr;
    std::vector<int> rowIds_;
    std::vector<int> folderIds_;  // of each folder choice entry, 0 first
    std::vector<int> chosenIds_;
    std::string chosenName_;
};
