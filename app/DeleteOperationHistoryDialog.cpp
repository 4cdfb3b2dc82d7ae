#include "app/DeleteOperationHistoryDialog.h"

#include "app/OperationHistoryDialog.h"
#include "core/experiment/Core.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/database/ExperimentLockGuard.h"
#include "core/experiment/Folders.h"
#include "core/journal/HistoryPurge.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"

#include <wx/button.h>
#include <wx/sizer.h>

HistoryPurgeSummary PurgeHistoryOfAllExperiments(DatabaseManager& db, int operation)
{
    HistoryPurgeSummary summary;
    // Every experiment that ever was: deleted ones keep ended rows too.
    std::vector<int> experiments;
    int id = 0;
    const QueryOutcome outcome = ForEachRow(db, "SELECT id FROM tqt_experiments ORDER BY id", {}, [&] {
        if (!ReadIntOrZero(db, 1, id))
            return false;
        experiments.push_back(id);
        return true;
    });
    if (outcome != QueryOutcome::Done) {
        db.ReportError("", true);
        return summary;
    }
    (void)db.Commit();  // ends the reading transaction; a refusal was reported
    for (const int experiment : experiments) {
        if (!ProgressShouldContinue())
            break;
        const ExperimentLockGuard lock(db, experiment);
        if (!lock.Held()) {
            std::string name = FolderStore(db).GetExperimentName(experiment);
            summary.lockedExperiments.push_back(name.empty() ? "experiment " + std::to_string(experiment) : name);
            continue;
        }
        summary.deletedRows += HistoryPurge(db).PurgeHistory(experiment, operation);
    }
    return summary;
}

std::string HistoryPurgeReport(const HistoryPurgeSummary& summary)
{
    std::string text = "Deleted " + std::to_string(summary.deletedRows) + " rows.";
    if (!summary.lockedExperiments.empty()) {
        text += "\n\nAnother user locks these experiments; their history was kept:";
        for (const std::string& name : summary.lockedExperiments)
            text.append("\n    ").append(name);
    }
    return text;
}

DeleteOperationHistoryDialog::DeleteOperationHistoryDialog(wxWindow* parent, Core& core)
    : wxDialog(parent, wxID_ANY, "Delete Operation History", wxDefaultPosition, wxSize(450, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      core_(core)
{
    list_ = new OperationHistoryList(this, core);
    delete_ = new wxButton(this, kDeleteId, "Delete");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(delete_, 0, wxALL, 15);
    buttons->Add(new wxButton(this, kCancelId, "Cancel"), 0, wxALL, 15);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(sizer);
    SetSize(450, 300);
    Centre();

    list_->LoadOperations(0);
    if (list_->GetItemCount() > 0)
        list_->EnsureVisible(0);
    delete_->Disable();
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &DeleteOperationHistoryDialog::OnSelected, this);
    Bind(wxEVT_BUTTON, &DeleteOperationHistoryDialog::OnDelete, this, kDeleteId);
}

void DeleteOperationHistoryDialog::OnSelected(wxListEvent& event)
{
    delete_->Enable();
    event.Skip();
}

void DeleteOperationHistoryDialog::OnDelete(wxCommandEvent&)
{
    const int operation = list_->GetSelectedOperationId();
    DatabaseManager* db = core_.Database();
    if (operation <= 0 || db == nullptr || !db->IsOpen())
        return;
    if (ShowMessageBox(kQuestion, kProductName, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    HistoryPurgeSummary summary;
    {
        StatusDialogScope scope(this);
        summary = PurgeHistoryOfAllExperiments(*db, operation);
    }
    ShowMessageBox(wxString::FromUTF8(HistoryPurgeReport(summary)), kProductName, wxOK | wxICON_INFORMATION, this);
    EndModal(wxID_OK);
}
