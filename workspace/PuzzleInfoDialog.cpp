#include "workspace/PuzzleInfoDialog.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "gui/MessageBox.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/PuzzleIdPanel.h"

#include <wx/button.h>
#include <wx/sizer.h>

PuzzleInfoDialog::PuzzleInfoDialog(wxWindow* parent, Experiment& experiment)
    : wxDialog(parent, wxID_ANY, "Puzzle info", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, "dialog")
{
    PuzzleInfo& puzzle = experiment.Attributes().Puzzle();
    // The labels end in a blank, as they always have.
    fraction_ = new PuzzleIdPanel(this, "Fraction ID ", puzzle.fractionIds, puzzle.fractionLabels);
    gradient_ = new PuzzleIdPanel(this, "Gradient ID ", puzzle.gradientIds, puzzle.gradientInfos);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fraction_, 0, wxEXPAND | wxALL, 10);
    sizer->Add(gradient_, 0, wxEXPAND | wxALL, 10);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_CENTER | wxALL, 5);
    SetSizerAndFit(sizer);
    Centre();
    // With OK its only button, wxWidgets would end the dialog as OK on the
    // close box and on Escape; both are meant as "leave it". With Cancel as
    // the escape id and no such button, a close ends it with wxID_CANCEL.
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
}

void EditPuzzleInfoCommand(ExperimentFrame& frame, const std::vector<Gel*>& gels)
{
    if (gels.empty())
        return;
    Experiment& experiment = frame.GetExperiment();
    PuzzleInfoDialog dialog(GetDialogParent(&frame), experiment);
    const GelInfo& first = gels.front()->Info();
    dialog.FractionPanel().SelectId(first.PuzzleFractionId());
    dialog.GradientPanel().SelectId(first.PuzzleGradientId());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string fraction = dialog.FractionPanel().GetValue();
    const std::string gradient = dialog.GradientPanel().GetValue();
    for (Gel* gel : gels)
        if (!gel->Info().SetPuzzleInfo(fraction, gradient))
            break;  // reported; the gels after it keep theirs too
    static_cast<void>(experiment.Attributes().SavePuzzleInfo());  // a refusal was reported
    // Gels of one group in different fractions give no group average: the
    // table and the chart shown now count with the new fractions.
    frame.RefreshCharts();
}
