/*
 * Drives the database error dialog and the folder choice of ShellDatabaseUi, both with a user and
 * unattended. With a user, the test registers a handler or an answer before the call, since the
 * call blocks while the dialog is open, and then compares what was returned. Unattended, an
 * UnattendedRun object in scope passes the text to a callback, and the call returns a fixed
 * answer: Ignore where Terminate was offered, Ok where it was not, and no folder.
 */
#include "app/DatabaseErrorDialog.h"
#include "app/ShellDatabaseUi.h"
#include "gui/MessageBox.h"
#include "gui/Unattended.h"
#include "core/base/ProgressScope.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <wx/mdi.h>
#include <wx/textctrl.h>

namespace {

class ShellDatabaseUiGui : public GuiTest {
protected:
    void TearDown() override
    {
        // The main window is cleared before the windows are destroyed, so that no pointer to a
        // destroyed frame is left for later tests.
        SetMainWindow(nullptr);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    ShellDatabaseUi ui;
};

TEST_F(ShellDatabaseUiGui, TheErrorDialogsButtonsBecomeTheAnswer)
{
    using Answer = DatabaseUi::ErrorAnswer;
    struct Row {
        const char* name;
        bool withTerminate;
        // The id the dialog ends with. The close box gives wxID_CANCEL, which must count as Ignore
        // and not as Terminate.
        int pressed;
        Answer answer;
    };
    const Row rows[] = {
        {"Terminate", true, DatabaseErrorDialog::kTerminateId, Answer::Terminate},
        {"Ignore", true, DatabaseErrorDialog::kIgnoreId, Answer::Ignore},
        {"close box", true, wxID_CANCEL, Answer::Ignore},
        {"OK", false, DatabaseErrorDialog::kOkId, Answer::Ok},
    };
    // Not deleted here: TearDown destroys the top-level windows.
    auto* main = new wxMDIParentFrame(nullptr, wxID_ANY, "main");
    main->Show();
    SetMainWindow(main);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Plays the operation that was running when the database failed, so the dialog has a
        // current scope to hold back.
        ProgressScope running;
        wxWindow* parent = nullptr;
        wxString details;
        bool yieldAllowed = true;
        // The handler runs while the dialog is open and only notes what it sees. The dialog is
        // gone once ShowDatabaseError returns, so its parent, text and yield state must be taken
        // here.
        testgui::ExpectModal([&](wxDialog& dialog) {
            parent = dialog.GetParent();
            for (wxWindow* child : dialog.GetChildren()) {
                if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                    details = text->GetValue();
            }
            yieldAllowed = ProgressScope::Current()->YieldAllowed();
            EXPECT_EQ(dialog.GetTitle(), "Database Error");
            return row.pressed;
        });
        EXPECT_EQ(ui.ShowDatabaseError("Database Error!", "[MariaDB] gone\nSQL command: SELECT 1", row.withTerminate),
                  row.answer);
        EXPECT_EQ(parent, main);
        EXPECT_EQ(details, "[MariaDB] gone\nSQL command: SELECT 1");
        EXPECT_FALSE(yieldAllowed) << "the operation must not go on under the dialog";
        // The hold on yielding ends with the dialog, so the operation can yield again.
        EXPECT_TRUE(running.YieldAllowed());
    }
}

TEST_F(ShellDatabaseUiGui, UnattendedErrorsAreReportedAndIgnored)
{
    std::vector<std::string> reported;
    // The object needs a name: a temporary would be destroyed at the end of the statement, before
    // the calls below.
    const UnattendedRun run([&](const std::string& text) { reported.push_back(text); });
    EXPECT_EQ(ui.ShowDatabaseError("Could not open the database.", "details", true),
              DatabaseUi::ErrorAnswer::Ignore);
    EXPECT_EQ(ui.ShowDatabaseError("Could not open the database.", "", false), DatabaseUi::ErrorAnswer::Ok);
    EXPECT_EQ(ui.ChooseFolder("Choose the images folder", "/tmp"), std::nullopt);
    // One report for each of the three calls, the folder choice included. ASSERT stops the test
    // before the index below could run past the end.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0], "Database Error: Could not open the database.\ndetails\nAnswered: Ignore");
}

// The batch protocol promises an "Answered:" line for every question; the
// database error with Terminate asks one ("Terminate application?"), the one
// with only OK asks none.
TEST_F(ShellDatabaseUiGui, AnUnattendedDatabaseErrorQuestionNamesItsAnswer)
{
    struct Row {
        const char* name;
        std::string message;
        std::string details;
        bool withTerminate;
        // The whole expected text. Empty details add no blank line, and the "Answered:" line
        // appears only where Terminate was offered.
        std::string reported;
    };
    const Row rows[] = {
        {"question with details", "Database Error!\n\nTerminate application?", "[SQLite] disk full", true,
         "Database Error: Database Error!\n\nTerminate application?\n[SQLite] disk full\nAnswered: Ignore"},
        {"question without details", "Database Error!\n\nTerminate application?", "", true,
         "Database Error: Database Error!\n\nTerminate application?\nAnswered: Ignore"},
        {"message with only OK", "Database Error!", "[SQLite] disk full", false,
         "Database Error: Database Error!\n[SQLite] disk full"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the run, so it outlives the callback that refers to it, and new for each
        // row, so the count below is for one call.
        std::vector<std::string> reported;
        const UnattendedRun run([&](const std::string& text) { reported.push_back(text); });
        (void)ui.ShowDatabaseError(row.message, row.details, row.withTerminate);  // the answer is checked above
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], row.reported);
    }
}

TEST_F(ShellDatabaseUiGui, ACancelledFolderChoiceGivesNothing)
{
    testenv::TempDir dir;
    std::string seen;
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    EXPECT_EQ(ui.ChooseFolder("Choose the images folder", dir.Path().string()), std::nullopt);
    // An unattended call gives no folder either, so the recorded text is what shows that a dialog
    // really appeared and was cancelled.
    EXPECT_EQ(seen, "Choose the images folder");
}

}  // namespace
