/*
 * Builds a form for the parameters of a statistic and turns its controls into plain values. The
 * constructor creates, fills and lays out the controls; the getters then read them live, with no
 * copy kept and no regard to how the dialog ended. A caller therefore checks for wxID_OK itself
 * and reads the values before the dialog is destroyed.
 */
#include "compare/ConfidenceStatisticDialog.h"

#include "compare/ConfidenceLevels.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// A replicate count of 0 would divide by zero in the statistic; more than
// 100 gels per group is beyond any experiment.
constexpr int kFewestReplicates = 1;
constexpr int kMostReplicates = 100;
constexpr int kFieldWidth = 60;

}  // namespace

ConfidenceStatisticDialog::ConfidenceStatisticDialog(wxWindow* parent, int replicates)
    : wxDialog(parent, wxID_ANY, "All spots confidence statistic", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "dialog")
{
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    wxStaticBox* box = frame->GetStaticBox();

    auto* grid = new wxFlexGridSizer(3, 2, 5, 5);
    grid->AddGrowableCol(0);
    // Label and control fill the two columns in the order of the calls, so each call makes one of
    // the grid's three rows.
    const auto addRow = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    };
    // A start value outside the limits is pulled in: 0 becomes 1 and 250 becomes 100.
    replicates_ = new wxSpinCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 kFewestReplicates, kMostReplicates,
                                 std::clamp(replicates, kFewestReplicates, kMostReplicates));
    addRow("Number of replicates in a group:", replicates_);
    level_ = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxSize(kFieldWidth, -1));
    for (const ConfidenceLevel& level : kConfidenceLevels)
        level_->Append(ConfidenceLevelLabel(level));
    // A wxChoice starts with nothing chosen, and GetTrustFactor would then pass on an index of -1.
    level_->SetSelection(0);
    // The best size depends on the labels, so it is asked for only after they are appended.
    level_->SetMinSize(wxSize(std::max(kFieldWidth, level_->GetBestSize().x), -1));
    addRow("Desired confidence level:", level_);
    pairs_ = new wxTextCtrl(box, wxID_ANY, "500", wxDefaultPosition, wxSize(kFieldWidth, -1), wxTE_RIGHT);
    addRow("Number of matched spot-pairs to use:", pairs_);
    frame->Add(grid, 0, wxEXPAND | wxALL, 5);

    assumeUnit_ = new wxCheckBox(box, wxID_ANY, "Assume 1.0 average factor");
    // wxRB_GROUP opens the group and the next radio button joins it, so the two must be created in
    // this order.
    singleSided_ = new wxRadioButton(box, wxID_ANY, "Single sided regulation", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    doubleSided_ = new wxRadioButton(box, wxID_ANY, "Double sided regulation");
    singleSided_->SetValue(true);
    for (wxWindow* control : {static_cast<wxWindow*>(assumeUnit_), static_cast<wxWindow*>(singleSided_),
                              static_cast<wxWindow*>(doubleSided_)})
        frame->Add(control, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    frame->AddSpacer(5);

    // In the desktop's order of dialog buttons.
    auto* buttons = new wxStdDialogButtonSizer;
    auto* compute = new wxButton(this, wxID_OK, "Compute");
    compute->SetDefault();
    buttons->AddButton(compute);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    // Realize arranges the buttons added so far, so it comes last.
    buttons->Realize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(frame, 0, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Centre();
}

double ConfidenceStatisticDialog::GetTrustFactor() const
{
    // The selection index matches the position in kConfidenceLevels because the choice was filled
    // in that order.
    return TrustFactorOf(level_->GetSelection(), doubleSided_->GetValue());
}

int ConfidenceStatisticDialog::GetPairCount() const { return ParsePairCount(pairs_->GetValue().utf8_string()); }

int ConfidenceStatisticDialog::GetReplicates() const { return replicates_->GetValue(); }

bool ConfidenceStatisticDialog::AssumesUnitFactor() const { return assumeUnit_->GetValue(); }
