// Options > Delete Operation History... as a person uses it with no
// experiment window: the dialog shows every operation with its columns
// whole, and Delete (answered Yes) purges the rows outside experiments too,
// a renamed folder's old rows among them, and says how many rows went.
#include "app/DeleteOperationHistoryDialog.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Folders.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/database/DatabaseSchema.h"
#include "gui/CommandIds.h"

#include "tests/program/ProgramHarness.h"

#include <string>

#include <wx/button.h>
#include <wx/display.h>

namespace programtest {
namespace {

class HistoryPurgeGui : public ProgramGui {
protected:
    // Every row of the versioned tables.
    int VersionedRows()
    {
        int total = 0;
        for (const SchemaTable* table : ExperimentHistoryRows::VersionedTables())
            total += Count("SELECT COUNT(*) FROM " + table->name);
        return total;
    }

    int FolderRows(int folder, const std::string& condition)
    {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'FOLDER' AND object_id = " +
                     std::to_string(folder) + " AND " + condition);
    }
};

TEST_P(HistoryPurgeGui, WithNoExperimentOpenDeleteRemovesTheRenamedFoldersOldRowsAndSaysHowMany)
{
    EnterState(State::NoExperiment);
    ASSERT_FALSE(HasFatalFailure());
    // A folder renamed in the experiment manager ends its two rows (name and
    // parent) and writes them anew; a later operation is the one chosen.
    FolderStore folders(Database());
    const int folder = folders.CreateFolder("first name", 0);
    ASSERT_GT(folder, 0);
    folders.MoveFolder(folder, "second name", 0);
    ASSERT_GT(folders.CreateFolder("later", 0), 0);
    ASSERT_TRUE(Database().Commit());
    const int chosen = Count("SELECT MAX(id) FROM tqt_operations");
    const int endedBefore = FolderRows(folder, "valid_to < " + std::to_string(chosen));
    ASSERT_EQ(endedBefore, 2);
    const int ended = Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to < " + std::to_string(chosen));
    const int rowsBefore = VersionedRows();

    std::string asked;
    std::string report;
    bool shown = false;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& modal) {
        auto* dialog = dynamic_cast<DeleteOperationHistoryDialog*>(&modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << testgui::DescribeDialog(modal);
            modal.EndModal(wxID_CANCEL);
            return;
        }
        shown = true;
        OperationHistoryList& list = *dialog->List();
        // The rows in view are drawn, their columns grow to their texts and
        // the dialog with them.
        testgui::Settle(*dialog);
        testgui::Settle(*dialog);
        const long row = list.Rows().RowOf(chosen);
        if (row < 0) {
            ADD_FAILURE() << "operation " << chosen << " is not listed";
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        testgui::SelectListRow(list, row);
        list.EnsureVisible(row);
        testgui::Settle(*dialog);
        testgui::SaveScreenshot(*dialog, "delete-operation-history-rows");
        EXPECT_LE(list.ColumnsWidth(), list.GetClientSize().x) << "a column is cut off at the right edge";
        const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
        EXPECT_TRUE(screen.Contains(dialog->GetScreenRect())) << "the dialog leaves the screen";
        testgui::AnswerNextModal(wxID_YES, &asked);
        testgui::AnswerNextModal(wxID_OK, &report);
        testgui::Click(*dialog->DeleteButton());
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeleteOperationHistory)) << "Options > Delete Operation History... is disabled";
    ASSERT_TRUE(shown) << "the dialog did not open";

    EXPECT_EQ(asked, std::string("Tessarune: ") + DeleteOperationHistoryDialog::kQuestion);
    EXPECT_EQ(FolderRows(folder, "valid_to < " + std::to_string(chosen)), 0) << "the old folder rows stay";
    EXPECT_EQ(FolderRows(folder, "valid_to IS NULL"), 2) << "the folder's current rows went";
    // The purge journals itself first, with the one mark of where it cut.
    const int markRows = Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from IN (SELECT id FROM "
                               "tqt_operations WHERE oper_type = 'PURGE_HISTORY')");
    EXPECT_EQ(markRows, 1);
    const int deleted = rowsBefore + markRows - VersionedRows();
    EXPECT_GE(deleted, ended);
    EXPECT_EQ(report, "Tessarune: Deleted " + std::to_string(deleted) + " rows.");
}

TQ_PROGRAM_ENGINES(HistoryPurgeGui);

}  // namespace
}  // namespace programtest
