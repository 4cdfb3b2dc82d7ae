#pragma once

#include "compare/ReferenceSchemes.h"

#include <string>
#include <vector>

#include <wx/dialog.h>

class AnalysisSetList;
class wxButton;
class wxListBox;
class wxStaticText;

// ReferenceGroupsDialog ("Set reference groups"): the reference group of
// every analysis group, chosen one by one ("Custom") or by a scheme
// (Standard, MFA, Time series). It works on a copy and writes it into the
// results table on OK, unless the analysis-set list refuses reference edits
// (while the regulation factors window is open); OK ends with wxID_OK in
// either case. Nothing is journaled: the references live in memory.
class ReferenceGroupsDialog : public wxDialog {
public:
    static constexpr int kApplyCustom = 5321;
    static constexpr int kApplyStandard = 5322;
    static constexpr int kApplyMfa = 5323;
    static constexpr int kApplyTimeSeries = 5324;

    ReferenceGroupsDialog(wxWindow* parent, AnalysisSetList& list);

    const std::vector<int>& WorkingReferences() const { return references_; }
    wxListBox& List() const { return *list_; }
    wxStaticText& Prompt() const { return *prompt_; }
    wxButton& ApplyCustomButton() const { return *applyCustom_; }
    // A click on list item `index`, as the list box reports it.
    void SelectItem(int index);

private:
    std::string FormatItem(int group) const;
    void RefreshList();
    void UpdatePrompt();
    void OnOk(wxCommandEvent& event);
    void OnListSelect(wxCommandEvent& event);
    void OnApplyCustom(wxCommandEvent& event);
    void OnApplyScheme(wxCommandEvent& event);

    AnalysisSetList& analysisSets_;
    std::vector<std::string> names_;
    std::vector<int> references_;
    CustomReferenceChoice choice_;
    wxListBox* list_ = nullptr;
    wxStaticText* prompt_ = nullptr;
    wxButton* applyCustom_ = nullptr;
};
