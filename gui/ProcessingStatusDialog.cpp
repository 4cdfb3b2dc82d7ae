/*
 * Builds the dialog already visible and repaints it by hand after each change, so that progress
 * shows even while the work keeps the GUI thread busy. Cancelling is cooperative: the button
 * handler only flags the current ProgressScope, and the running work has to notice that itself.
 */
#include "gui/ProcessingStatusDialog.h"

#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Steps of the gauge: a fraction of 0.256 puts it at 256.
constexpr int kGaugeRange = 1000;

}  // namespace

ProcessingStatusDialog::ProcessingStatusDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Tessarune Processing Status", wxDefaultPosition, wxSize(300, 100), wxCAPTION,
               "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    status_ = new wxStaticText(this, wxID_ANY, " ", wxDefaultPosition, wxSize(300, 22), 0, "staticText");
    sizer->Add(status_, 0, wxALL | wxEXPAND, 4);
    gauge_ = new wxGauge(this, wxID_ANY, kGaugeRange);
    gauge_->Hide();
    sizer->Add(gauge_, 0, wxLEFT | wxRIGHT | wxEXPAND, 4);
    cancel_ = new wxButton(this, wxID_ANY, " Cancel ", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "button");
    sizer->Add(cancel_, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 4);
    sizer->SetMinSize(400, 50);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &ProcessingStatusDialog::OnCancel, this);
    CentreOnParent(wxBOTH);
    Show();
}

void ProcessingStatusDialog::ShowDone(const std::string& text)
{
    status_->SetLabelText(wxString::FromUTF8(text));
    Update();
}

void ProcessingStatusDialog::ShowFraction(double fraction)
{
    // The gauge starts hidden and takes no room, so the first fraction shows it and refits the
    // dialog; later calls only move the bar.
    if (!gauge_->IsShown()) {
        gauge_->Show();
        Fit();
    }
    // Clamped before scaling: 1.2 gives 1000 and -0.1 gives 0, both within the gauge's range.
    gauge_->SetValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kGaugeRange)));
    gauge_->Update();
}

wxString ProcessingStatusDialog::StatusText() const { return status_->GetLabelText(); }

void ProcessingStatusDialog::OnCancel(wxCommandEvent&)
{
    // Without a current scope there is nothing to flag, and only the text changes.
    if (ProgressScope* scope = ProgressScope::Current())
        scope->Cancel();
    status_->SetLabel("Processing cancelled...");
    status_->Refresh(true);
    Update();
}
