// The database setup dialogs: their rules without windows, and the dialogs
// driven through their buttons.
#include "app/CreateDatabaseDialog.h"
#include "app/DatabaseSettingsDialog.h"
#include "app/DatabaseSetupRules.h"
#include "core/base/MapConfigStore.h"
#include "core/database/odbc/OdbcConnection.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/button.h>
#include <wx/choicebk.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

namespace {

TEST(DatabaseSetupRules, TheServerTypesAreListedInTheirOwnOrder)
{
    // The position in the array is the radio index and the entry is the stored type: index 0 is
    // type 2, index 1 is type 0. The loop checks both directions, so the two functions must stay
    // inverse to each other.
    const int typeOfIndex[] = {2, 0, 1, 3};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(DatabaseTypeForRadioIndex(index), typeOfIndex[index]);
        EXPECT_EQ(RadioIndexForDatabaseType(typeOfIndex[index]), index);
    }
    // Values outside the table fall back to the same choice from either side: type 7 gives index
    // 0, and index 9 gives type 2, which is the type at index 0.
    EXPECT_EQ(RadioIndexForDatabaseType(7), 0);
    EXPECT_EQ(DatabaseTypeForRadioIndex(9), 2);
}

TEST(DatabaseSetupRules, CreateProblemsComeInOneMessage)
{
    // Builds a complete set of entries that has no problems and then lets the row change it, so
    // each row shows only what it breaks.
    const auto entries = [](auto change) {
        CreateDatabaseEntries e;
        e.type = 0;
        e.adminLogin = "sa";
        e.databaseName = "tqdb";
        e.filePath = "/srv/tq.mdf";
        e.userLogin = "lab";
        e.userPassword = e.confirmation = "pw";
        e.createDatabase = e.createTables = e.createLogin = true;
        change(e);
        return e;
    };
    struct Row {
        const char* name;
        CreateDatabaseEntries entries;
        const char* message;
    };
    // The order of the checks shows in the rows. A missing user login hides the differing
    // confirmation, while a missing administrator login is joined with it, and the second sentence
    // then begins with "Also". The administrator is needed only when executing, not for a script.
    // For type 3 the name, path and user login play no part, and one short message covers the
    // missing login.
    const Row rows[] = {
        {"all there", entries([](auto&) {}), ""},
        {"execute without an administrator", entries([](auto& e) { e.adminLogin.clear(); }),
         "Please enter the administrator login.\n"},
        {"a script without an administrator", entries([](auto& e) {
             e.adminLogin.clear();
             e.executing = false;
         }),
         ""},
        {"no user login: only that line", entries([](auto& e) {
             e.userLogin.clear();
             e.confirmation = "other";
         }),
         "Please enter a user login.\n"},
        {"confirmation differs", entries([](auto& e) { e.confirmation = "other"; }),
         "The password confirmation does not match the password.\n"},
        {"confirmation differs as well", entries([](auto& e) {
             e.adminLogin.clear();
             e.confirmation = "other";
         }),
         "Please enter the administrator login.\n\nAlso the password confirmation does not match the password.\n"},
        {"no name, no path", entries([](auto& e) {
             e.databaseName.clear();
             e.filePath.clear();
         }),
         "Don't forget to enter a database name!\n\nRemember to specifiy the database file path correctly."},
        {"only the path missing", entries([](auto& e) { e.filePath.clear(); }),
         "Remember to specifiy the database file path correctly."},
        {"MySQL asks only for the login", entries([](auto& e) {
             e.type = 3;
             e.adminLogin.clear();
             e.userLogin.clear();
         }),
         "Please enter the login"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CreateDatabaseProblems(row.entries), row.message);
    }
}

TEST(DatabaseSetupRules, ADataSourceShowsWithItsDescription)
{
    // The blank after the closing bracket belongs to the expected text.
    EXPECT_EQ(DataSourceDisplayText("tqdb", "MariaDB Unicode"), "tqdb ( MariaDB Unicode ) ");
}

class DatabaseSettingsDialogGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The dialogs are given no store of their own; while this scope lives they read and write
        // config_, which each test fills and inspects.
        scope_.emplace(config_);
    }
    void TearDown() override
    {
        // Windows go first, while the scope and its store still exist, since both are members that
        // outlive TearDown.
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Must be declared before scope_: members are destroyed in reverse order, so the store
    // outlives the scope that refers to it.
    MapConfigStore config_;
    std::optional<ScopedConfigStore> scope_;
};

TEST_F(DatabaseSettingsDialogGui, AStoredMySqlDataSourceIsShownOnItsPage)
{
    config_.WriteLong("DB type", 3);
    config_.WriteString("DB Server", "tq_dsn");
    DatabaseSettingsDialog dialog(nullptr);
    // The value returned by the callback becomes the result of the dialog. Tests that press
    // buttons wrap their callback in RunModalThen instead, so that the buttons end the dialog.
    testgui::ExpectModal([](wxDialog& d) {
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        EXPECT_EQ(settings.ServerType()->GetSelection(), 3);
        // Radio index and page number are different counts: the fourth server type uses the third
        // page, which holds the data source field.
        EXPECT_EQ(settings.Pages()->GetSelection(), 2);
        EXPECT_EQ(settings.DataSourceField()->GetValue(), "tq_dsn");
        return wxID_CANCEL;
    });
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_EQ(config_.ReadLong("DB type", -1), 3);
}

TEST_F(DatabaseSettingsDialogGui, OracleWithoutADataSourceStaysOpen)
{
    DatabaseSettingsDialog dialog(nullptr);
    std::string seen;
    testgui::ExpectModal(testgui::RunModalThen([&seen](wxDialog& d) {
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        // Index 2 is type 1 in the order of the radio box. The store is empty, so there is no data
        // source name to fall back on.
        settings.ServerType()->SetSelection(2);
        // The message opens inside the click, so its answer has to be queued before the button is
        // pressed. The text shown lands in seen.
        testgui::AnswerNextModal(wxID_OK, &seen);
        testgui::Click(*d.FindWindow(wxID_OK));
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
        // The refused OK left the dialog running, so it needs Cancel to end; without it Run would
        // not return.
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_EQ(seen, "Tessarune: No Data Source Name specified.");
    // Has, not a read with a default, proves that nothing at all was stored.
    EXPECT_FALSE(config_.Has("DB type"));
}

TEST_F(DatabaseSettingsDialogGui, AChangedSqlServerAsksToRestart)
{
    config_.WriteLong("DB type", 0);
    config_.WriteString("DB Server", "old");
    DatabaseSettingsDialog dialog(nullptr);
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        settings.ServerField()->ChangeValue("new");
        // The first OK is answered with No, which keeps both the dialog and the typed "new". The
        // second OK therefore finds the same difference from "old" and asks again, this time to be
        // answered with Yes.
        testgui::AnswerNextModal(wxID_NO);
        testgui::Click(*d.FindWindow(wxID_OK));
        EXPECT_TRUE(d.IsModal()) << "No keeps the dialog open";
        testgui::AnswerNextModal(wxID_YES);
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_TRUE(dialog.RestartRequested());
    EXPECT_EQ(config_.ReadString("DB Server", ""), "new");

    // Unchanged: no question, no restart.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) { testgui::Click(*d.FindWindow(wxID_OK)); }));
    // The same dialog object runs a second time, so the restart request of the first run must be
    // reset. The stored server is now "new", equal to the field, and no answer is queued for a
    // question.
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_FALSE(dialog.RestartRequested());
}

TEST_F(DatabaseSettingsDialogGui, TheDatabaseFileIsChosenWithItsPath)
{
    DatabaseSettingsDialog dialog(nullptr);
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        // With nothing stored the dialog starts on index 0, which is the database file and is
        // stored as type 2 below.
        EXPECT_EQ(settings.ServerType()->GetSelection(), 0);
        settings.FilePathField()->ChangeValue("/data/lab.db");
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_EQ(config_.ReadLong("DB type", -1), 2);
    EXPECT_EQ(config_.ReadString("Access file path", ""), "/data/lab.db");
    // The default "x" tells an empty server that was written from one that was never stored. The
    // -1 for the type above does the same.
    EXPECT_EQ(config_.ReadString("DB Server", "x"), "");
}

// The SQL Server page names the unixODBC driver that reaches the server
// ("DB Driver"): the stored one, FreeTDS when none is stored; a changed
// driver is stored and, like a changed server, asks to restart.
TEST_F(DatabaseSettingsDialogGui, TheSqlServerPageShowsAndStoresTheDbDriver)
{
    config_.WriteLong("DB type", 0);
    config_.WriteString("DB Server", "labserver");
    DatabaseSettingsDialog dialog(nullptr);
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        // Type 0 sits at radio index 1 and also uses page 1.
        EXPECT_EQ(settings.Pages()->GetSelection(), 1);
        EXPECT_EQ(settings.DriverField()->GetValue(), "FreeTDS");
        // IsShownOnScreen also asks the parents, so it holds only while the dialog is open and
        // this page is the one in front.
        EXPECT_TRUE(settings.DriverField()->IsShownOnScreen());
        testgui::SaveScreenshot(d, "database-settings-sqlserver");
        // The blanks around the name must be trimmed before it is stored, as the check after Run
        // shows. The server is left alone, so the question comes from the driver alone.
        settings.DriverField()->ChangeValue("  ODBC Driver 18 for SQL Server ");
        testgui::AnswerNextModal(wxID_YES);
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_TRUE(dialog.RestartRequested());
    EXPECT_EQ(config_.ReadString("DB Driver", ""), "ODBC Driver 18 for SQL Server");

    // Shown as stored the next time; unchanged, it asks nothing.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        // The field now equals the stored text, blanks already gone. If the untrimmed text had
        // been stored or compared, this run could see a change that nobody made.
        auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
        EXPECT_EQ(settings.DriverField()->GetValue(), "ODBC Driver 18 for SQL Server");
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(dialog.Run(), wxID_OK);
    EXPECT_FALSE(dialog.RestartRequested());
}

// A driver manager that only lists data sources.
class ListingDriverManager : public odbc::DriverManager {
public:
    // Takes the list by value and moves it into the member, so a test can pass its row's list and
    // keep it.
    explicit ListingDriverManager(std::vector<DataSource> sources) : sources_(std::move(sources)) {}
    bool EnsureEnvironment() override { return true; }
    void ReleaseEnvironment() override {}
    // There is no connection to give, so this double fits only code that lists data sources and
    // does not connect.
    std::unique_ptr<odbc::Connection> NewConnection() override { return nullptr; }
    bool ConfigDataSource(DataSourceRequest, const std::string&, const std::string&) override { return false; }
    odbc::Diagnostic InstallerError() override { return {}; }
    std::vector<DataSource> ListDataSources() override { return sources_; }

private:
    std::vector<DataSource> sources_;
};

TEST_F(DatabaseSettingsDialogGui, TheDataSourceBrowserSaysWhenNoneIsConfiguredAndFitsItsLines)
{
    // firstLine is only the beginning of the line in the list, since a data source is shown with
    // its description. fieldAfterOk is what the data source field holds after the first line was
    // chosen with OK.
    struct Row {
        const char* name;
        std::vector<odbc::DriverManager::DataSource> sources;
        std::string firstLine;
        std::string fieldAfterOk;
    };
    // With no data sources the only line is a notice. Choosing it with OK must not copy it into
    // the field, so "kept" stays. In the second row the line also shows "MariaDB Unicode", but
    // only the name "lab_mariadb" may reach the field.
    const Row rows[] = {
        {"none configured", {}, "No ODBC data sources are configured.", "kept"},
        {"one configured", {{"lab_mariadb", "MariaDB Unicode"}}, "lab_mariadb", "lab_mariadb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        config_.WriteLong("DB type", 3);
        config_.WriteString("DB Server", "kept");
        // The dialog is given only a pointer, so the driver manager is declared before it and is
        // destroyed after it.
        ListingDriverManager drivers(row.sources);
        DatabaseSettingsDialog dialog(nullptr);
        dialog.SetDriverManager(&drivers);
        testgui::ExpectModal(testgui::RunModalThen([&row](wxDialog& d) {
            auto& settings = dynamic_cast<DatabaseSettingsDialog&>(d);
            // Queued inside the outer callback, because the chooser opens from the Browse click
            // while the settings dialog is still running.
            testgui::ExpectModal([&row](wxDialog& chooser) {
                // The chooser is reached only as a plain wxDialog, so its list is found by type
                // among the direct children.
                wxListBox* list = nullptr;
                for (wxWindow* child : chooser.GetChildren())
                    if (auto* found = dynamic_cast<wxListBox*>(child))
                        list = found;
                EXPECT_NE(list, nullptr);
                // ASSERT_NE cannot be used here: it returns without a value, and this callback
                // must return a dialog result.
                if (list == nullptr)
                    return wxID_CANCEL;
                // Searching backwards from position 0 can match only at the start, so a result of
                // 0 means that the line begins with firstLine.
                EXPECT_EQ(list->GetString(0).utf8_string().rfind(row.firstLine, 0), 0u);
                EXPECT_GE(list->GetSize().x, list->GetTextExtent(list->GetString(0)).x)
                    << "the line fits in the list";
                // The list keeps a height of three text lines even when it holds a single one.
                EXPECT_GE(list->GetSize().y, 3 * list->GetCharHeight());
                list->SetSelection(0);
                return wxID_OK;
            });
            testgui::Click(*d.FindWindow(DatabaseSettingsDialog::kBrowseDataSourcesId));
            EXPECT_EQ(settings.DataSourceField()->GetValue().utf8_string(), row.fieldAfterOk);
            // Ends the settings dialog without its OK, so the chosen name is not saved. Each row
            // checks the field, not the store.
            d.EndModal(wxID_CANCEL);
        }));
        EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    }
}

using CreateDatabaseDialogGui = DatabaseSettingsDialogGui;

TEST_F(CreateDatabaseDialogGui, MySqlShowsOnlyTheLoginToConnectAs)
{
    // The second argument is the database type, 3 being MySQL. The dialog is never run, so the
    // checks use IsShown, which reads each field's own state and does not need an open window.
    CreateDatabaseDialog dialog(nullptr, 3);
    EXPECT_EQ(dialog.GetTitle(), "Create Database Schema");
    EXPECT_FALSE(dialog.NameField()->IsShown());
    EXPECT_FALSE(dialog.UserLoginField()->IsShown());
    EXPECT_TRUE(dialog.AdminLoginField()->IsShown());
}

TEST_F(CreateDatabaseDialogGui, ExecuteChecksTheEntriesAndCancelEmptiesTheValues)
{
    CreateDatabaseDialog dialog(nullptr, 0);
    EXPECT_EQ(dialog.GetTitle(), "Create Database and Login");
    // The administrator login and the file path are left empty, which gives the first OK two
    // problems to report.
    CreateDatabaseDialog::Values values;
    values.databaseName = "tqdb";
    values.userLogin = "lab";
    values.userPassword = "pw";
    std::string seen;
    testgui::ExpectModal(testgui::RunModalThen([&seen](wxDialog& d) {
        auto& create = dynamic_cast<CreateDatabaseDialog&>(d);
        // One answer for one message: the first OK must complain, and after the two corrections
        // the second OK must go through without a question.
        testgui::AnswerNextModal(wxID_OK, &seen);
        testgui::Click(*d.FindWindow(wxID_OK));
        create.AdminLoginField()->ChangeValue("sa");
        create.FilePathField()->ChangeValue("/srv/tq.mdf");
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(dialog.Run(values), wxID_OK);
    // Both problems come in a single message, parted by an empty line, so the user does not have
    // to press OK once for each.
    EXPECT_EQ(seen, "Tessarune: Please enter the administrator login.\n\nRemember to specifiy the database file "
                    "path correctly.");
    // Run fills the caller's structure with the corrected entries. The three create flags were not
    // set by this test and come back true.
    EXPECT_EQ(values.adminLogin, "sa");
    EXPECT_EQ(values.filePath, "/srv/tq.mdf");
    EXPECT_TRUE(values.createDatabase && values.createTables && values.createLogin);
    EXPECT_EQ(values.serverVersion, 1);
    EXPECT_TRUE(values.scriptFileName.empty());

    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) { testgui::Click(*d.FindWindow(wxID_CANCEL)); }));
    // Values still holds the entries of the successful run here. Cancel empties them, so a caller
    // must look at the result before using the structure and cannot count on its earlier contents.
    EXPECT_EQ(dialog.Run(values), wxID_CANCEL);
    EXPECT_TRUE(values.databaseName.empty());
    EXPECT_TRUE(values.userLogin.empty());
}

}  // namespace
