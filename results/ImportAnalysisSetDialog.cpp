/*
 * Lists the published analysis sets in a virtual list and imports the rows the user picks. The
 * list's constructor reads everything from the database into parallel vectors, which then serve
 * both the row texts and the ids that ImportSelected hands to the operation manager, row by row.
 */
#include "results/ImportAnalysisSetDialog.h"

#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/Folders.h"
#include "core/operation/OperationManager.h"
#include "model/results/AnalysisSetList.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

ExportedAnalysisSetList::ExportedAnalysisSetList(wxWindow* parent, Experiment& experiment)
    : ReportListCtrl(parent, wxID_ANY, wxSize(290, 200), wxLC_REPORT | wxLC_VIRTUAL), experiment_(experiment)
{
    InsertColumn(0, "Experiment", wxLIST_FORMAT_LEFT, 160);
    InsertColumn(1, "Analysis set", wxLIST_FORMAT_LEFT, 110);
    SetActivationCommand(true);
    wxBusyCursor busy;
    if (DatabaseManager* db = experiment_.GetDatabase()) {
        // Ids, set ids and names are filled together; the loop below adds the experiment names in
        // the same order, so that one row index fits all four vectors. Without a database they
        // stay empty and the list has no rows.
        AnalysisSetRowStore(*db).ListExportedAnalysisSets(experiment_.DatabaseId(), experimentIds_, setIds_, names_);
        FolderStore folders(*db);
        for (const int32_t id : experimentIds_)
            experimentNames_.push_back(folders.GetExperimentName(id));
    }
    // A virtual list asks GetRowTexts for its texts on demand, so the count is set last, once the
    // vectors are filled.
    SetRowCount(static_cast<long>(names_.size()));
}

bool ExportedAnalysisSetList::GetRowTexts(long row, std::vector<wxString>& texts) const
{
    if (row < 0 || row >= static_cast<long>(names_.size()))
        return false;
    texts.push_back(wxString::FromUTF8(experimentNames_[static_cast<std::size_t>(row)]));
    texts.push_back(wxString::FromUTF8(names_[static_cast<std::size_t>(row)]));
    return true;
}

ImportAnalysisSetDialog::ImportAnalysisSetDialog(wxWindow* parent, AnalysisSetList& list)
    : wxDialog(parent, wxID_ANY, "Import Analysis Set", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      list_(list)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sets_ = new ExportedAnalysisSetList(this, *list.Sets().GetExperiment());
    sizer->Add(sets_);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTRE);
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
}

bool ImportAnalysisSetDialog::ImportSelected()
{
    if (ShowModal() != wxID_OK)
        return false;
    wxBusyCursor busy;
    std::vector<int> rows;
    // The selection can still be read here, because the end of a modal dialog hides the window and
    // does not destroy it.
    sets_->GetSelectedIndices(rows);
    Experiment* experiment = list_.Sets().GetExperiment();
    if (experiment == nullptr)
        return false;
    int imported = 0;
    for (const int row : rows) {
        // A failed import is not counted and does not stop the loop: with three rows and one
        // failure, imported is 2 and the result is true.
        if (row < sets_->Rows() &&
            OperationManager::ImportAnalysisSet(*experiment, sets_->ExperimentIdAt(row), sets_->SetIdAt(row)))
            ++imported;
    }
    if (imported == 0)
        return false;
    list_.Sets().Unload();
    return true;
}
