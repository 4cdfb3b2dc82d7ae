#pragma once

#include "gui/widgets/ReportListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dialog.h>

class AnalysisSetList;
class Experiment;

// ExportedAnalysisSetList: the analysis sets that other experiments have
// published and that share spots with this experiment, one row each
// ("Experiment", "Analysis set"), read once from the database; activating
// a row acts as OK.
class ExportedAnalysisSetList : public ReportListCtrl {
public:
    ExportedAnalysisSetList(wxWindow* parent, Experiment& experiment);

    int32_t ExperimentIdAt(int row) const { return experimentIds_[static_cast<std::size_t>(row)]; }
    int32_t SetIdAt(int row) const { return setIds_[static_cast<std::size_t>(row)]; }
    int Rows() const { return static_cast<int>(names_.size()); }

protected:
    bool GetRowTexts(long row, std::vector<wxString>& texts) const override;

private:
    Experiment& experiment_;
    std::vector<int32_t> experimentIds_;
    std::vector<int32_t> setIds_;
    std::vector<std::string> names_;
    std::vector<std::string> experimentNames_;
};

// ImportAnalysisSetDialog ("Import Analysis Set"): the published sets to
// choose from, with OK and Cancel.
class ImportAnalysisSetDialog : public wxDialog {
public:
    ImportAnalysisSetDialog(wxWindow* parent, AnalysisSetList& list);

    ExportedAnalysisSetList& List() { return *sets_; }

    // Shows the dialog; after OK imports the selected rows in list order
    // (IMPORT_ANALYSIS_SET each) and unloads the experiment's sets so that
    // they are read again. True when at least one set was imported.
    bool ImportSelected();

private:
    AnalysisSetList& list_;
    ExportedAnalysisSetList* sets_ = nullptr;
};
