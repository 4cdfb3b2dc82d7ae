#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

class wxComboBox;
class wxTextCtrl;

// A description as one line: each "\n" becomes ", ".
std::string PuzzleDescriptionLine(const std::string& description);

// PuzzleIdPanel: one row that picks an id from one of the experiment's puzzle
// id lists (fraction or gradient ids) and edits that list: the label, a
// read-only choice whose entry 0 is empty (no id) and whose entries 1..n are
// the ids in list order, the chosen id's description on one line (disabled),
// "Edit" (the description) and "New" (an id, appended with an empty
// description).
//
// The two lists are the experiment's, edited in memory at once; storing them
// is the caller's. They stay parallel: a shorter description list is filled
// up with empty descriptions.
class PuzzleIdPanel : public wxPanel {
public:
    static constexpr int kEditId = 3;
    static constexpr int kNewId = 4;

    PuzzleIdPanel(wxWindow* parent, const std::string& label, std::vector<std::string>& ids,
                  std::vector<std::string>& descriptions);

    // Chooses the entry of the id; no entry at all when the list lacks it
    // (an empty id chooses entry 0).
    void SelectId(const std::string& id);
    // The chosen id; empty for entry 0 or no entry.
    std::string GetValue() const;

    wxComboBox* IdChoice() const { return choice_; }
    wxTextCtrl* DescriptionField() const { return description_; }

private:
    // Index into the lists of the chosen entry, or -1.
    int ChosenIndex() const;
    void ShowDescription();
    void OnEdit(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);

    std::vector<std::string>& ids_;
    std::vector<std::string>& descriptions_;
    wxComboBox* choice_ = nullptr;
    wxTextCtrl* description_ = nullptr;
};
