/*
 * Lets the user choose a reference group for each analysis group, either one at a time or by a
 * scheme applied to all. The constructor copies names and references out of the table, and all
 * editing works on those copies. A custom choice builds up in choice_ through list clicks, while a
 * scheme replaces the whole reference vector. Only OnOk writes back to the table, so Cancel leaves
 * it as it was.
 */
#include "compare/ReferenceGroupsDialog.h"

#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/DcDrawing.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The analysis index of the group that holds the internal-standard gel of
// the group's first MFA gel; -1 when there is none.
int IpsGroupIndex(AnalysisSetList& list, GelGroup* group)
{
    if (group == nullptr)
        return -1;
    for (int i = 0; i < group->GetCount(); ++i) {
        Gel* gel = group->Item(i);
        if (gel == nullptr)
            continue;
        // The first gel that has an internal standard decides the result; later gels are not
        // looked at.
        if (Gel* ips = gel->GetIpsGel())
            return list.GetGroupIndex(ips->Group());
    }
    return -1;
}

}  // namespace

ReferenceGroupsDialog::ReferenceGroupsDialog(wxWindow* parent, AnalysisSetList& list)
    : wxDialog(parent, wxID_ANY, "Set reference groups", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      analysisSets_(list)
{
    const SuperSpotGridTable& table = list.Table();
    // Both vectors are indexed by the table's group number, and so are the list rows added below.
    // The three must stay parallel, because a row index is used directly as a group number.
    for (int g = 0; g < table.GetGroupCount(); ++g) {
        names_.push_back(list.GetGroupName(g));
        references_.push_back(table.GetReferenceGroup(g));
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* groups = new wxStaticBoxSizer(wxVERTICAL, this, "Reference Groups");
    list_ = new wxListBox(groups->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(-1, 120), 0, nullptr,
                          wxLB_SINGLE | wxLB_NEEDED_SB);
    groups->Add(list_, 1, wxEXPAND | wxALL, 4);
    top->Add(groups, 1, wxEXPAND);

    auto* actions = new wxStaticBoxSizer(wxVERTICAL, this, "Actions");
    wxWindow* box = actions->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 4, 0);
    grid->AddGrowableCol(1);
    // Adds one row of heading, description and Apply button. Only the custom row asks for its
    // description back, since UpdatePrompt rewrites that text as the choice progresses.
    const auto addRow = [&](const char* label, const char* text, int id, wxStaticText** textOut) {
        grid->Add(ApplyBoldFont(new wxStaticText(box, wxID_ANY, label)), 0, wxALIGN_CENTER_VERTICAL);
        auto* description = new wxStaticText(box, wxID_ANY, text);
        grid->Add(description, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
        auto* button = new wxButton(box, id, "Apply");
        grid->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        if (textOut != nullptr)
            *textOut = description;
        return button;
    };
    applyCustom_ = addRow("Custom: ", "Select analysis group.", kApplyCustom, &prompt_);
    // UpdatePrompt enables the button once the choice is complete.
    applyCustom_->Disable();
    addRow("Standard: ", "The first group is reference for all others.", kApplyStandard, nullptr);
    addRow("MFA: ", "The IPS group is reference for each group.", kApplyMfa, nullptr);
    addRow("Time series: ", "The previous group is the reference for the next.", kApplyTimeSeries, nullptr);
    actions->Add(grid, 0, wxEXPAND | wxALL, 4);
    top->Add(actions, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 30);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 8);
    // The fit happens while the list is still empty, so the row texts play no part in the dialog's
    // initial size.
    SetSizerAndFit(top);

    for (int g = 0; g < static_cast<int>(names_.size()); ++g)
        list_->Append(wxString::FromUTF8(FormatItem(g)));
    // A list that takes the focus first selects its first row on GTK, which
    // would count as a click; OK takes it instead.
    ok->SetFocus();

    Bind(wxEVT_BUTTON, &ReferenceGroupsDialog::OnOk, this, wxID_OK);
    list_->Bind(wxEVT_LISTBOX, &ReferenceGroupsDialog::OnListSelect, this);
    Bind(wxEVT_BUTTON, &ReferenceGroupsDialog::OnApplyCustom, this, kApplyCustom);
    // One handler serves the whole id range, so the MFA id has to lie between the standard and the
    // time series ids.
    Bind(wxEVT_BUTTON, &ReferenceGroupsDialog::OnApplyScheme, this, kApplyStandard, kApplyTimeSeries);
}

// The index is not checked, so callers must pass a valid group number. The result is UTF-8 and is
// converted before it reaches a control.
std::string ReferenceGroupsDialog::FormatItem(int group) const
{
    return FormatReferenceItem(names_[static_cast<std::size_t>(group)], references_[static_cast<std::size_t>(group)],
                               names_);
}

// Has to follow every change to choice_, since the prompt and the button state are derived from
// it. SetLabelText shows an ampersand in a group name literally instead of treating it as a
// mnemonic, and Layout makes room for the new text.
void ReferenceGroupsDialog::UpdatePrompt()
{
    prompt_->SetLabelText(wxString::FromUTF8(choice_.Prompt(names_)));
    applyCustom_->Enable(choice_.Complete());
    Layout();
}

void ReferenceGroupsDialog::SelectItem(int index)
{
    // Also drops the -1 that stands for no selection.
    if (index < 0 || index >= static_cast<int>(names_.size()))
        return;
    choice_.Select(index);
    UpdatePrompt();
}

void ReferenceGroupsDialog::OnListSelect(wxCommandEvent& event) { SelectItem(event.GetSelection()); }

void ReferenceGroupsDialog::OnApplyCustom(wxCommandEvent&)
{
    if (!choice_.Complete())
        return;
    const int group = choice_.Group();
    // The reference is stored before the row is rewritten, because FormatItem reads it from
    // references_.
    references_[static_cast<std::size_t>(group)] = choice_.Reference();
    list_->SetString(static_cast<unsigned>(group), wxString::FromUTF8(FormatItem(group)));
    // Changing the selection from code sends no list event, so this does not count as a new click.
    // The choice is cleared only after its group and reference have been used.
    list_->SetSelection(wxNOT_FOUND);
    choice_.Clear();
    UpdatePrompt();
}

void ReferenceGroupsDialog::OnApplyScheme(wxCommandEvent& event)
{
    const int count = static_cast<int>(names_.size());
    switch (event.GetId()) {
    case kApplyStandard: references_ = StandardReferences(count); break;
    case kApplyTimeSeries: references_ = TimeSeriesReferences(count); break;
    case kApplyMfa: {
        // Holds one entry per group in group order, with -1 where no internal standard was found.
        std::vector<int> ips;
        for (int g = 0; g < count; ++g)
            ips.push_back(IpsGroupIndex(analysisSets_, analysisSets_.Table().GetGroup(g)));
        references_ = MfaReferences(ips);
        break;
    }
    // An unknown id returns before the refresh, so the references and a half-made choice stay
    // untouched.
    default: return;
    }
    RefreshList();
}

void ReferenceGroupsDialog::RefreshList()
{
    // A scheme replaces all references at once, so a choice begun before it is discarded and every
    // row is written again.
    choice_.Clear();
    if (list_->GetSelection() != wxNOT_FOUND)
        list_->SetSelection(wxNOT_FOUND);
    UpdatePrompt();
    for (int g = 0; g < static_cast<int>(names_.size()); ++g)
        list_->SetString(static_cast<unsigned>(g), wxString::FromUTF8(FormatItem(g)));
}

void ReferenceGroupsDialog::OnOk(wxCommandEvent&)
{
    // Outside reference group mode OK closes the dialog without changing the table.
    if (analysisSets_.referenceGroupMode) {
        SuperSpotGridTable& table = analysisSets_.GetTable();
        // The second bound keeps the writes inside the table if it now has fewer groups than when
        // the dialog opened.
        for (int g = 0; g < static_cast<int>(references_.size()) && g < table.GetGroupCount(); ++g)
            table.SetReferenceGroup(g, references_[static_cast<std::size_t>(g)]);
    }
    EndModal(wxID_OK);
}
