#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinCtrl;
class wxTextCtrl;

// ConfidenceStatisticDialog: "All spots confidence statistic", the
// parameters of the replicate quality test: replicates per group (1 to 100),
// the confidence level (kConfidenceLevels, the first chosen), the number of
// matched spot pairs to use ("500" at start), whether the average factor is
// taken as 1.0, and single- or double-sided regulation. "Compute" ends it
// with wxID_OK, "Cancel" with wxID_CANCEL; nothing is kept between runs.
class ConfidenceStatisticDialog : public wxDialog {
public:
    // `replicates` is clamped into the spin control's range.
    ConfidenceStatisticDialog(wxWindow* parent, int replicates);

    // The chosen level's trust factor for the chosen regulation; -1 when no
    // level is chosen.
    double GetTrustFactor() const;
    // The pair field as a positive whole number; 0 when it holds none.
    int GetPairCount() const;
    int GetReplicates() const;
    bool AssumesUnitFactor() const;

    wxSpinCtrl* ReplicatesField() const { return replicates_; }
    wxChoice* LevelChoice() const { return level_; }
    wxTextCtrl* PairsField() const { return pairs_; }
    wxCheckBox* AssumeUnitFactorBox() const { return assumeUnit_; }
    wxRadioButton* SingleSidedButton() const { return singleSided_; }
    wxRadioButton* DoubleSidedButton() const { return doubleSided_; }

private:
    wxSpinCtrl* replicates_ = nullptr;
    wxChoice* level_ = nullptr;
    wxTextCtrl* pairs_ = nullptr;
    wxCheckBox* assumeUnit_ = nullptr;
    wxRadioButton* singleSided_ = nullptr;
    wxRadioButton* doubleSided_ = nullptr;
};
