#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

class Experiment;
class Gel;

// The experiment's gels in a tree: the experiment's name at the root, one
// item per gel group below it and the group's gels below that. Only gel
// items can be selected; double-clicking a gel chooses it and ends the
// dialog the tree lies in with OK.
class GelSelectionTree : public wxTreeCtrl {
public:
    GelSelectionTree(wxWindow* parent, Experiment& experiment, Gel* current);

    // The chosen gel, or null.
    Gel* GetSelectedGel() const { return selected_; }
    // The item of a gel, or an invalid item.
    wxTreeItemId FindGelItem(const Gel* gel) const;

private:
    Gel* GelOf(const wxTreeItemId& item) const;
    void OnSelChanged(wxTreeEvent& event);
    void OnSelChanging(wxTreeEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);

    Gel* selected_ = nullptr;
};

// "Select Gel": the gel tree with OK and Cancel. OK without a gel says
// "No gel selected.".
class GelSelectionDialog : public wxDialog {
public:
    GelSelectionDialog(Experiment& experiment, Gel* current, wxWindow* parent);

    Gel* GetSelectedGel() const { return tree_->GetSelectedGel(); }
    GelSelectionTree* Tree() const { return tree_; }

private:
    void OnOk(wxCommandEvent& event);

    GelSelectionTree* tree_ = nullptr;
};
