// "Delete Operation History" on both engines: the list of every operation,
// Delete only after a selection, the question, and a purge of every
// experiment that skips and names the one another connection locks.
#include "app/DeleteOperationHistoryDialog.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/Folders.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <set>

#include <wx/button.h>
#include <wx/frame.h>

namespace {

// The file engine with locks that another program holds, which the real
// file engine cannot have (one program per file).
class ForeignLockSqlite : public DatabaseManagerSQLite {
public:
    using DatabaseManagerSQLite::DatabaseManagerSQLite;
    // An id in `foreign` reads as locked although this connection holds no lock on it; other ids
    // get the real engine's answer.
    bool IsExperimentLocked(int experimentId) override
    {
        return foreign.count(experimentId) != 0 || DatabaseManagerSQLite::IsExperimentLocked(experimentId);
    }
    // For a foreign id the && stops before the base call, so the refusal leaves no lock behind in
    // the real engine.
    bool LockExperiment(int experimentId) override
    {
        return foreign.count(experimentId) == 0 && DatabaseManagerSQLite::LockExperiment(experimentId);
    }
    // Ids of the experiments that count as locked elsewhere. While it is empty, both overrides
    // answer exactly as the base class does.
    std::set<int> foreign;
};

class DeleteOperationHistoryGui : public ExperimentGuiFixture {
protected:
    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
        // The second connection, and the lock it took, stay alive until the base tear-down is
        // through. On the file engine the pointer is null and the reset does nothing.
        holder_.reset();
    }

    // An experiment whose first name was replaced: one ended NAME row.
    int RenamedExperiment(const std::string& name)
    {
        const int id = Create(name + " before").DatabaseId();
        // Takes the last item of the open list, so it relies on Create having appended the new
        // experiment there. The rename below then goes to the database by id and needs no open
        // experiment.
        core_.Experiments().Remove(core_.Experiments().Item(core_.Experiments().GetCount() - 1), true);
        EXPECT_TRUE(FolderStore(Db()).RenameExperiment(0, id, name));
        // Must be committed before HoldLockElsewhere brings in another connection, which would not
        // see pending rows.
        EXPECT_TRUE(Db().Commit());
        return id;
    }

    // A row with a null valid_to is the current name and is not counted, so the result is 1 after
    // RenamedExperiment and 0 once the purge has removed the old name.
    int EndedNameRows(int experimentId)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND info_type = 'NAME' AND "
                     "valid_to IS NOT NULL",
                     {SqlParam::Int(experimentId)});
    }

    // Another connection takes the experiment's lock: a second manager on
    // MariaDB, the engine double on the file database.
    void HoldLockElsewhere(int experimentId)
    {
        if (IsSqlite()) {
            // The core gives up its manager first, because the double opens the database in its
            // place.
            core_.SetDatabase(nullptr);
            auto db = std::make_unique<ForeignLockSqlite>(DatabaseServices{});
            EXPECT_TRUE(db->Open(core_, true));
            ASSERT_TRUE(db->IsOpen());
            db->foreign.insert(experimentId);
            core_.SetDatabase(std::move(db));
        } else {
            // Here the core keeps its own manager, and the lock sits on a separate connection that
            // the fixture owns.
            holder_ = DatabaseManager::Create();
            EXPECT_TRUE(holder_->Open(core_, true));
            ASSERT_TRUE(holder_->IsOpen());
            ASSERT_TRUE(holder_->LockExperiment(experimentId));
        }
        core_.askCalls.clear();
    }

    // ASSERT_GE needs a void function, and when it fails it leaves this helper, not the calling
    // test.
    static void Select(DeleteOperationHistoryDialog& dialog, int operation)
    {
        const long row = dialog.List()->Rows().RowOf(operation);
        ASSERT_GE(row, 0) << "operation " << operation << " is not listed";
        testgui::SelectListRow(*dialog.List(), row);
    }

    std::unique_ptr<DatabaseManager> holder_;
};

TEST_P(DeleteOperationHistoryGui, PurgesEveryExperimentButTheOneAnotherUserLocksAndReportsTheCount)
{
    const int first = RenamedExperiment("first");
    const int second = RenamedExperiment("second");
    const int locked = RenamedExperiment("locked");
    // Begun after the three renames, so the operation selected below is later than the ended NAME
    // rows that the purge is to remove.
    const int last = Begin("LATER");
    EXPECT_TRUE(Db().Commit());
    HoldLockElsewhere(locked);

    DeleteOperationHistoryDialog dialog(frame_, core_);
    EXPECT_EQ(dialog.GetTitle(), "Delete Operation History");
    EXPECT_FALSE(dialog.DeleteButton()->IsEnabled()) << "nothing selected yet";
    std::string asked;
    std::string report;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog&) {
        Select(dialog, last);
        EXPECT_TRUE(dialog.DeleteButton()->IsEnabled());
        // "No" first: the dialog stays open and nothing is deleted.
        testgui::AnswerNextModal(wxID_NO);
        testgui::Click(*dialog.DeleteButton());
        EXPECT_EQ(EndedNameRows(first), 1);
        // One click raises two boxes in turn, so both answers are queued before it: the question
        // first, then the report.
        testgui::AnswerNextModal(wxID_YES, &asked);
        testgui::AnswerNextModal(wxID_OK, &report);
        testgui::Click(*dialog.DeleteButton());
    }));
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(asked, std::string("Tessarune: ") + DeleteOperationHistoryDialog::kQuestion);
    EXPECT_EQ(EndedNameRows(first), 0);
    EXPECT_EQ(EndedNameRows(second), 0);
    EXPECT_EQ(EndedNameRows(locked), 1) << "the locked experiment keeps its history";
    // With start position 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(report.rfind("Tessarune: Deleted ", 0), 0u) << report;
    EXPECT_NE(report.find("rows.\n\nAnother user locks these experiments; their history was kept:\n    locked"),
              std::string::npos)
        << report;
    // The old names of "first" and "second" are gone by now, so a count of zero would be wrong.
    EXPECT_EQ(report.find("Deleted 0 rows."), std::string::npos) << report;
}

TEST_P(DeleteOperationHistoryGui, CancelDeletesNothing)
{
    const int first = RenamedExperiment("first");
    DeleteOperationHistoryDialog dialog(frame_, core_);
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog&) {
        testgui::Click(*dialog.FindWindow(DeleteOperationHistoryDialog::kCancelId));
    }));
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(EndedNameRows(first), 1);
}

TQ_INSTANTIATE_ENGINES(DeleteOperationHistoryGui);

}  // namespace
