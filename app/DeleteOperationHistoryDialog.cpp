/*
 * Lists the recorded operations, lets the user pick one and purges the history that ended before
 * it. A confirmed Delete hands the selected operation to the purge function, which collects the
 * experiment ids, locks what it can and passes the rest on as exceptions. The resulting summary
 * becomes the closing message. The purge and report functions need no dialog of their own.
 */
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
#include "gui/ScreenPlacement.h"
#include "gui/StatusDialogScope.h"

#include <algorithm>
#include <memory>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>

HistoryPurgeSummary PurgeDatabaseHistory(DatabaseManager& db, int operation)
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
    // An incomplete id list must not reach the purge: experiments missing from it would be neither
    // locked nor kept. The summary then reports 0 rows and no names.
    if (outcome != QueryOutcome::Done) {
        db.ReportError("", true);
        return summary;
    }
    (void)db.Commit();  // ends the reading transaction; a refusal was reported
    // The locks are held for the whole purge, so that no experiment is
    // opened elsewhere while its rows go; those another user holds keep
    // their history.
    std::vector<std::unique_ptr<ExperimentLockGuard>> locks;
    // Ids whose lock was refused; the purge gets them as its exceptions, while the summary carries
    // their names for the user.
    std::vector<int> kept;
    for (const int experiment : experiments) {
        auto lock = std::make_unique<ExperimentLockGuard>(db, experiment);
        if (lock->Held()) {
            // Moving the guard into the vector keeps it alive until the function returns; a guard
            // that got no lock dies at the end of its loop pass.
            locks.push_back(std::move(lock));
            continue;
        }
        kept.push_back(experiment);
        std::string name = FolderStore(db).GetExperimentName(experiment);
        summary.lockedExperiments.push_back(name.empty() ? "experiment " + std::to_string(experiment) : name);
    }
    // Locking many experiments can take a while, so cancellation is checked once more before
    // anything is deleted. After a cancel the row count stays 0, but the locked names are still
    // returned.
    if (ProgressShouldContinue())
        summary.deletedRows = HistoryPurge(db).PurgeAllHistory(operation, kept);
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
    : wxDialog(parent, wxID_ANY, "Delete Operation History", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      core_(core)
{
    list_ = new OperationHistoryList(this, core);
    delete_ = new wxButton(this, kDeleteId, "Delete");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(delete_, 0, wxALL, 15);
    // Needs no handler here: 5101 is wxID_CANCEL, which wxDialog itself answers by closing.
    buttons->Add(new wxButton(this, kCancelId, "Cancel"), 0, wxALL, 15);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(sizer);
    SetClientSize(FromDIP(wxSize(450, kClientHeight)));
    FitToColumns();
    Centre();

    list_->LoadOperations(0);
    if (list_->GetItemCount() > 0)
        list_->EnsureVisible(0);
    // The columns grow to the texts of the rows as they are first drawn.
    list_->SetColumnsWidenedHandler([this] { FitToColumns(); });
    // Stays disabled until OnSelected runs, so Delete cannot be pressed before a row was chosen.
    delete_->Disable();
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &DeleteOperationHistoryDialog::OnSelected, this);
    Bind(wxEVT_BUTTON, &DeleteOperationHistoryDialog::OnDelete, this, kDeleteId);
}

// Only ever widens: when the columns already fit, a width the user has set stays. Runs once while
// the dialog is built and again whenever the list reports wider columns.
void DeleteOperationHistoryDialog::FitToColumns()
{
    // Every column side by side, with the list's scroll bar and frame.
    const int wanted = list_->ColumnsWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_) +
                       (list_->GetSize().x - list_->GetClientSize().x) + FromDIP(4);
    const wxSize client = GetClientSize();
    if (wanted <= client.x)
        return;
    const wxRect area = DisplayAreaAt(GetScreenPosition());
    // The frame around the client area, which GTK adds to the window.
    const int frame = std::max(0, GetSize().x - client.x) + 2 * FromDIP(16);
    // With 900 wanted, a display area 800 wide and a frame of 40, the client area becomes 760
    // wide; the height is unchanged.
    SetClientSize(std::min(wanted, area.width - frame), client.y);
    // Growing may push a visible dialog over the screen edge. Before it is shown, the
    // constructor's Centre places it.
    if (IsShown())
        MoveOnScreen(*this, GetScreenPosition());
}

void DeleteOperationHistoryDialog::OnSelected(wxListEvent& event)
{
    delete_->Enable();
    // Skipping lets the list's own handling of the selection go on.
    event.Skip();
}

void DeleteOperationHistoryDialog::OnDelete(wxCommandEvent&)
{
    // Read before the question, so the purge uses the operation that was selected when Delete was
    // pressed.
    const int operation = list_->GetSelectedOperationId();
    DatabaseManager* db = core_.Database();
    if (operation <= 0 || db == nullptr || !db->IsOpen())
        return;
    if (ShowMessageBox(kQuestion, kProductName, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    HistoryPurgeSummary summary;
    {
        // The block ends the status scope before the report box opens.
        StatusDialogScope scope(this);
        summary = PurgeDatabaseHistory(*db, operation);
    }
    ShowMessageBox(wxString::FromUTF8(HistoryPurgeReport(summary)), kProductName, wxOK | wxICON_INFORMATION, this);
    EndModal(wxID_OK);
}
