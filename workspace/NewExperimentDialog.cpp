/*
 * Builds two small modal dialogs and reads back what the user left in their controls. The
 * constructors make every control a child of its dialog, so wxWidgets destroys them together. The
 * getters read the live controls and store nothing, so they must be called while the dialog object
 * still exists. Text goes in and comes out as UTF-8.
 */
#include "workspace/NewExperimentDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr long kSmallDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

}  // namespace

NewExperimentDialog::NewExperimentDialog(wxWindow* parent, const std::string& folderName,
                                         const std::vector<std::string>& typeLabels)
    : wxDialog(parent, wxID_ANY, "New Experiment", wxDefaultPosition, wxDefaultSize, kSmallDialogStyle)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                wxString::Format("Create experiment in folder '%s'", wxString::FromUTF8(folderName))),
               0, wxALL, 5);
    name_ = new wxTextCtrl(this, wxID_ANY);
    sizer->Add(name_, 0, wxEXPAND | wxALL, 5);
    wxArrayString labels;
    for (const std::string& label : typeLabels)
        labels.Add(wxString::FromUTF8(label));
    types_ = new wxRadioBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, labels, 1);
    // Index 0 must exist, so typeLabels needs at least one entry.
    types_->SetSelection(0);
    sizer->Add(types_, 0, wxEXPAND | wxALL, 5);
    // This spacer keeps the content at least 300 pixels wide, however short the texts are.
    sizer->Add(300, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // With the standard ids wxDialog ends the modal run itself, so no handlers are bound here.
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    ok->SetDefault();
    SetSizerAndFit(sizer);
    Centre();
    name_->SetFocus();
}

std::string NewExperimentDialog::GetEnteredText() const
{
    return name_->GetValue().utf8_string();
}

int NewExperimentDialog::GetSelectedType() const
{
    // Follows the order of typeLabels: the second label gives 1.
    return types_->GetSelection();
}

YesNoCheckDialog::YesNoCheckDialog(wxWindow* parent, const std::string& message, const std::string& checkLabel,
                                   const std::string& caption)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption), wxDefaultPosition, wxDefaultSize, kSmallDialogStyle)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(message)), 0, wxALL, 10);
    check_ = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(checkLabel));
    // Ticked from the start, so IsChecked() can be true after No or a closed window too.
    check_->SetValue(true);
    sizer->Add(check_, 0, wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(this, kYes, "Yes");
    auto* no = new wxButton(this, kNo, "No");
    buttons->Add(yes, 0, wxALL, 10);
    buttons->Add(no, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    no->SetDefault();
    no->SetFocus();
    // wxDialog does not end on these custom ids by itself. Each handler copies its id, so Yes
    // returns 2 and No returns 8.
    for (const int id : {kYes, kNo})
        Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);
    SetSizerAndFit(sizer);
    SetMinSize(GetSize());
    Centre();
}

bool YesNoCheckDialog::IsChecked() const
{
    return check_->GetValue();
}
