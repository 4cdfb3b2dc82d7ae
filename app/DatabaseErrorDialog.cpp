/*
 * Shows a database error with its technical details folded away and reports the pressed button as
 * the modal result. The constructor measures the folded dialog once, and the details button then
 * switches between that height and one enlarged by a fixed amount, keeping the current width.
 */
#include "app/DatabaseErrorDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

DatabaseErrorDialog::DatabaseErrorDialog(wxWindow* parent, const wxString& message, const wxString& details,
                                         bool terminateOrIgnore)
    : wxDialog(parent, wxID_ANY, "Database Error", wxDefaultPosition, wxSize(kStartWidth, kStartHeight),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    width_ = GetSize().x;

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Every button made here ends the dialog through OnEnd, so its id is also the result of
    // ShowModal.
    const auto addButton = [&](int id, const wxString& label) {
        auto* button = new wxButton(this, id, label);
        buttons->Add(button, 0, wxALL, 5);
        Bind(wxEVT_BUTTON, &DatabaseErrorDialog::OnEnd, this, id);
        return button;
    };
    if (terminateOrIgnore) {
        addButton(kTerminateId, "Terminate");
        addButton(kIgnoreId, "Ignore");
    } else {
        addButton(kOkId, "OK");
        buttons->Add(10, 10);
    }
    detailsButton_ = new wxButton(this, kDetailsId, ">> Details");
    buttons->Add(detailsButton_, 0, wxALL, 5);
    Bind(wxEVT_BUTTON, &DatabaseErrorDialog::OnDetails, this, kDetailsId);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(20);
    message_ = new wxStaticText(this, wxID_ANY, message);
    row->Add(message_, 1);
    row->AddSpacer(20);
    row->Add(buttons, 0, wxEXPAND);  // the last item of the row: at the right edge

    details_ = new wxTextCtrl(this, wxID_ANY, details, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY);
    // Must be hidden before the sizer is fitted: sizers skip hidden windows, so the measured
    // height is that of the folded dialog.
    details_->Hide();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(10);
    column->Add(row, 0, wxEXPAND);
    column->Add(details_, 1, wxEXPAND);

    SetSizerAndFit(column);
    baseHeight_ = GetSize().y;
    // Fitting may have changed the width, so the one recorded at the start is put back.
    SetSize(width_, baseHeight_);
}

bool DatabaseErrorDialog::DetailsShown() const { return details_->IsShown(); }

void DatabaseErrorDialog::OnDetails(wxCommandEvent&)
{
    width_ = GetSize().x;  // keep any width the user gave the dialog
    if (details_->IsShown()) {
        details_->Hide();
        // The minimum has to drop before the size does, or the unfolded minimum would hold the
        // dialog open. A folded height of 140 gives 440 unfolded and 140 again here.
        SetMinSize(wxSize(width_, baseHeight_));
        SetSize(width_, baseHeight_);
        detailsButton_->SetLabel(">> Details");
    } else {
        detailsButton_->SetLabel("<< Details");
        // Raising the minimum too keeps the user from squeezing the details away while they are
        // shown.
        SetMinSize(wxSize(width_, baseHeight_ + kDetailsHeight));
        SetSize(width_, baseHeight_ + kDetailsHeight);
        details_->SetSize(width_ - 20, kDetailsHeight);
        details_->Show();
    }
    Layout();
}

void DatabaseErrorDialog::OnEnd(wxCommandEvent& event) { EndModal(event.GetId()); }
