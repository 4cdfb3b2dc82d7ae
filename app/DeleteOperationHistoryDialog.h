#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class Core;
class DatabaseManager;
class OperationHistoryList;
class wxButton;
class wxListEvent;

// What purging the history of every experiment did.
struct HistoryPurgeSummary {
    int deletedRows = 0;
    // The experiments whose history stayed because another connection holds
    // their lock (their names, or "experiment <id>" without one).
    std::vector<std::string> lockedExperiments;
};

// Deletes for good the row versions that operations before `operation`
// ended, in every versioned table: those of experiments and those outside
// them (folders, settings profiles, metadata keys, superspot annotations).
// Purging an experiment's rows needs its lock: every experiment's lock is
// held for the purge, and one that another user locks keeps its rows and is
// named. Nothing is deleted when the progress scope was cancelled.
HistoryPurgeSummary PurgeDatabaseHistory(DatabaseManager& db, int operation);

// The message after a purge: "Deleted %d rows." and the locked experiments.
std::string HistoryPurgeReport(const HistoryPurgeSummary& summary);

// "Delete Operation History": the operations of all experiments; Delete
// removes from the database every row version that an operation before the
// selected one ended, after a question. As wide as its columns, which grow
// to the texts of the rows shown. Ends with 5100 after a purge, 5101
// on Cancel.
class DeleteOperationHistoryDialog : public wxDialog {
public:
    static constexpr int kDeleteId = 500;
    static constexpr int kCancelId = 5101;
    static constexpr const char* kQuestion =
        "\n All operation history data\n that was invalidated prior to\n selected point of time will\n be deleted "
        "permanently!\n\n Are you sure you want DELETE that data?\n ";

    DeleteOperationHistoryDialog(wxWindow* parent, Core& core);

    OperationHistoryList* List() const { return list_; }
    wxButton* DeleteButton() const { return delete_; }

private:
    // The height inside the dialog when it opens (pixels at 96 dpi): the
    // list shows a dozen rows above the buttons.
    static constexpr int kClientHeight = 360;

    // Widens the dialog until every column shows whole, as far as the
    // screen allows.
    void FitToColumns();
    void OnSelected(wxListEvent& event);
    void OnDelete(wxCommandEvent& event);

    Core& core_;
    OperationHistoryList* list_ = nullptr;
    wxButton* delete_ = nullptr;
};
