#pragma once

#include <vector>

#include <wx/dialog.h>

class Experiment;
class ExperimentFrame;
class Gel;
class PuzzleIdPanel;

// PuzzleInfoDialog: "Puzzle info", the fraction id and gradient id given to
// the selected gels, each picked from and edited in the experiment's lists
// (PuzzleIdPanel); "OK" ends it with wxID_OK, the close box and Escape with
// wxID_CANCEL. The lists change in memory while it is open, whether or not
// it ends with OK.
class PuzzleInfoDialog : public wxDialog {
public:
    PuzzleInfoDialog(wxWindow* parent, Experiment& experiment);

    PuzzleIdPanel& FractionPanel() const { return *fraction_; }
    PuzzleIdPanel& GradientPanel() const { return *gradient_; }

private:
    PuzzleIdPanel* fraction_ = nullptr;
    PuzzleIdPanel* gradient_ = nullptr;
};

// "Edit Puzzle Info...": nothing without gels; else the dialog over the
// experiment window, opened on the first gel's ids. After OK every gel takes
// the chosen ids (an empty one clears it; average gels keep theirs) and the
// experiment's id lists are stored.
void EditPuzzleInfoCommand(ExperimentFrame& frame, const std::vector<Gel*>& gels);
