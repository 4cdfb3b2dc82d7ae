/*
 * Asks a modal question about a deletion that also takes the dependent items in its list, and
 * reduces every way the dialog can end to one of three answers. Each button carries its answer as
 * its window id, so a single handler ends the modal loop with the id of the button pressed. Ask
 * builds the dialog on the stack, shows it and filters the result.
 */
#include "results/AnalysisSetDependenciesDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

AnalysisSetDependenciesDialog::AnalysisSetDependenciesDialog(wxWindow* parent, const std::string& name,
                                                             const std::vector<std::string>& names)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Analysis Set Dependencies: '" + name + "'"),
               wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "dialogBox"),
      names_(names)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* message = new wxStaticText(
        this, wxID_ANY,
        wxString::FromUTF8("These items depend on '" + name + "' and will be deleted too.\nDo you want to proceed ?"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "staticText");
    sizer->Add(message, 0, wxEXPAND | wxALL, 3);
    wxArrayString items;
    for (const std::string& item : names_)
        items.Add(wxString::FromUTF8(item));
    sizer->Add(new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, 0, wxDefaultValidator,
                             "listBox"),
               1, wxEXPAND);
    // Four columns for three buttons: they share one row and the fourth cell stays empty.
    auto* buttons = new wxGridSizer(4, 0, 0);
    const std::pair<int, const char*> labels[] = {{kYes, "Yes"}, {kYesToAll, "Yes to all"}, {kNo, "No"}};
    for (const auto& [id, label] : labels) {
        auto* button = new wxButton(this, id, label, wxDefaultPosition, wxSize(70, 25), 0, wxDefaultValidator,
                                    "button");
        buttons->Add(button);
        button->Bind(wxEVT_BUTTON, &AnalysisSetDependenciesDialog::OnButton, this);
    }
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &AnalysisSetDependenciesDialog::OnClose, this);
    // Without this, Escape would look for a button with wxID_CANCEL, which this dialog does not
    // have.
    SetEscapeId(kNo);
}

void AnalysisSetDependenciesDialog::OnButton(wxCommandEvent& event) { EndModal(event.GetId()); }

void AnalysisSetDependenciesDialog::OnClose(wxCloseEvent&) { EndModal(kNo); }

int AnalysisSetDependenciesDialog::Ask(wxWindow* parent, const std::string& name,
                                       const std::vector<std::string>& names)
{
    AnalysisSetDependenciesDialog dialog(parent, name, names);
    const int answer = dialog.ShowModal();
    // Only the two yes codes pass through; any other modal result counts as No, so an unexpected
    // ending never confirms a deletion.
    return answer == kYes || answer == kYesToAll ? answer : kNo;
}
