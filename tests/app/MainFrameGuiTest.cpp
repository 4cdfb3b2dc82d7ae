/*
 * Drives the real main window from start-up to close and checks what a user at the screen, a
 * scheduler reading the exit status, or the settings file would see. A test starts the application
 * through the fixture, with hooks that record the database and batch steps or with the program's
 * default ones, and then reads the recorded fields, the window or the files left behind. Closing
 * is not immediate, so tests pump pending events until the weak reference to the frame turns null.
 * Answers to modal dialogs are registered before the action that opens them, because that action
 * blocks until the dialog ends.
 */
#include "app/Artwork.h"
#include "gui/CommandIds.h"
#include "app/DatabaseCommands.h"
#include "app/DatabaseErrorDialog.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "app/WallpaperWindow.h"
#include "gui/MessageBox.h"
#include "gui/ProcessingStatusDialog.h"
#include "gui/StatusDialogScope.h"
#include "gui/Unattended.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageStore.h"
#include "workspace/ExperimentPathDialog.h"

#include "tests/app/ScopedEnv.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/core/image/ImageFileWriters.h"
#include "core/base/MapConfigStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

// Runs the application inside a temporary home. The tests share one process, so whatever start-up
// puts in place globally has to be taken down again before the next test.
class MainFrameGui : public GuiTest {
protected:
    // Windows go first, while the application they belong to is still running; only then is the
    // application stopped and the base class allowed to finish.
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        StopApplication();
        // The exit code is global to the process. Without the reset, a test that ends in a failed
        // batch would hand its status to a later test that expects 0.
        SetProgramExitCode(0);
        GuiTest::TearDown();
    }

    // Builds hooks that note their calls in the fixture's fields and do no real work. They capture
    // this, so they must not outlive the fixture. A test may overwrite single hooks in the
    // returned copy and keep the others recording.
    ShellHooks RecordingHooks()
    {
        ShellHooks hooks;
        hooks.openDatabase = [this](Core&, const ConnectionOptions& options) {
            opens.push_back(options);
            return openResult;
        };
        hooks.commitPending = [this](Core&) { ++commits; };
        hooks.runBatchFile = [this](Core&, const std::string& file, const std::vector<std::string>& messages) {
            batches.push_back(file);
            startMessages = messages;
            // Runs inside the batch hook, so a test can look at the unattended mode, the status
            // dialog and the main window while the program believes the batch is running.
            if (duringBatch)
                duringBatch();
            return batchResult;
        };
        hooks.connectToDatabase = [this](MainFrame&) { ++connects; };
        hooks.reportUnstartedBatch = [this](Core&, const std::string& file, const std::vector<std::string>& reasons) {
            unstarted.push_back(file);
            unstartedReasons = reasons;
        };
        return hooks;
    }

    // Starts the program as if from a command line, with recording hooks unless others are given.
    // The result is null when the window has already gone by the time the events are pumped, so
    // tests of runs that end themselves look at frame instead.
    MainFrame* Start(std::vector<std::string> args = {}, std::optional<ShellHooks> hooks = std::nullopt)
    {
        StartupParameters parameters;
        // The first argument is the program's own path, as in argv, so the arguments of a test
        // begin at index 1.
        parameters.args = {"/usr/bin/tessarune"};
        parameters.args.insert(parameters.args.end(), args.begin(), args.end());
        parameters.splashMilliseconds = 0;
        // The prefix makes an enciphered password easy to tell from the plain one, which is what
        // the database open is expected to receive.
        parameters.passwordCipher = [](const std::string& p) { return "enc:" + p; };
        parameters.hooks = hooks ? *hooks : RecordingHooks();
        frame = StartApplication(std::move(parameters));
        // Runs what start-up has queued, so that the effects of a queued command, such as the
        // connect command after a failed open, can be checked as soon as Start() returns.
        testgui::ProcessPendingEvents();
        return frame.get();
    }

    // Has to be called before Start() for the values to count at start-up. The path lies under the
    // folder that XDG_CONFIG_HOME is set to below.
    void WriteSettings(const std::string& text) const { dir.WriteFile("config/Marvello/Tessarune.conf", text); }

    // Returns an empty string when the file does not exist, so a search for a key then fails with
    // the text printed instead of an exception.
    std::string SettingsText() const
    {
        std::ifstream in(dir / "config" / "Marvello" / "Tessarune.conf");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Asks for a close that the window may refuse. wxWidgets deletes a closed frame later, from
    // the event loop, hence the pumping. The limit of 20 rounds turns a window that stays open
    // into a failed check rather than a hang.
    void CloseAndWait()
    {
        frame->Close(false);
        for (int i = 0; i < 20 && frame; ++i)
            testgui::ProcessPendingEvents();
    }

    // Must stay declared before the three environment variables: members are initialised in order
    // of declaration, and their values are built from this path. It is also destroyed after them.
    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};

    // What the recording open hook answers. Like batchResult and duringBatch, it must be set
    // before Start(), because the hooks run during start-up.
    bool openResult = true;
    // A 0 leaves the window open after the batch; -1 stands for the quit command and closes it.
    int batchResult = 0;
    std::function<void()> duringBatch;
    std::vector<ConnectionOptions> opens;
    std::vector<std::string> batches;
    std::vector<std::string> startMessages;
    std::vector<std::string> unstarted;
    std::vector<std::string> unstartedReasons;
    int connects = 0;
    int commits = 0;
    // Turns null by itself when the window is destroyed, which is how the tests notice that the
    // program has closed. A plain pointer would dangle here.
    wxWeakRef<MainFrame> frame;

private:
    // What the application object's start-up installs before the frame
    // opens (gels that load need it).
    ProgramAnalysisServices analysis_;
};

TEST_F(MainFrameGui, StartsTitledWithItsMenusStatusLineAndWallpaper)
{
    Start();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Tessarune");
    EXPECT_EQ(frame->GetName(), "frame");
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // GetMenuLabel keeps the ampersand that marks the shortcut letter, so it is part of the
    // expected text.
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(6), "&Options");
    EXPECT_EQ(bar->GetMenuLabel(7), "&Help");
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Ready");
    EXPECT_TRUE(frame->Wallpaper()->IsShown()) << "no experiment window is open";
    EXPECT_FALSE(frame->Wallpaper()->IsPlain());
    EXPECT_EQ(GetCore(), frame->Services());
    EXPECT_EQ(GetMainWindow(), frame.get());
}

// A stored position that is off the screen discards the stored size as well: xPos=-5 with 1200 by
// 900 opens at 0,0 with 964 by 600, not at 0,0 with the stored size.
TEST_F(MainFrameGui, StoredGeometryIsUsedAndAPlaceOffScreenIsReset)
{
    struct Row {
        const char* name;
        const char* settings;
        wxPoint position;
        wxSize size;
    };
    const Row rows[] = {
        {"stored", "xPos=40\nyPos=60\nwidth=800\nheight=500\n", {40, 60}, {800, 500}},
        {"off screen", "xPos=-5\nyPos=100\nwidth=1200\nheight=900\n", {0, 0}, {964, 600}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteSettings(row.settings);
        Start();
        EXPECT_EQ(frame->GetPosition(), row.position);
        EXPECT_EQ(frame->GetSize(), row.size);
        // Each row needs a fresh start, because the settings are applied when the window opens.
        // The loop therefore does the part of TearDown() that ends one run.
        testgui::DestroyTopLevelWindows();
        StopApplication();
    }
}

TEST_F(MainFrameGui, ClosingStoresTheFiveGeometryKeys)
{
    Start();
    // The four numbers are x, y, width and height, and they come back below as the first four
    // keys. Maximized=0 is the fifth.
    frame->SetSize(70, 80, 900, 650);
    CloseAndWait();
    EXPECT_FALSE(frame);
    // The file is read after the application has stopped, so that anything written during shutdown
    // is in it too.
    StopApplication();
    const std::string text = SettingsText();
    for (const char* line : {"xPos=70", "yPos=80", "width=900", "height=650", "Maximized=0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// Each of the three options takes the argument after it. Nothing is left over, so no batch file is
// run.
TEST_F(MainFrameGui, CommandLineValuesReachTheDatabaseOpen)
{
    Start({"-login", "anna", "-database", "db1", "-password", "pw"});
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].login, "anna");
    EXPECT_EQ(opens[0].database, "db1");
    EXPECT_EQ(opens[0].password, "pw");
    EXPECT_EQ(frame->Connection().login, "anna");
    EXPECT_TRUE(batches.empty());
}

// A failed open in an attended start keeps the window and runs the connect command once, so the
// user can try again. With a batch file on the command line the same failure ends the program
// instead.
TEST_F(MainFrameGui, AFailedOpenQueuesTheConnectCommand)
{
    openResult = false;
    Start();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->DatabaseOpened());
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(batches.empty());
}

// Unattended mode has to be on before the database is opened, since opening can already report
// something. Such reports are collected and handed to the batch hook as "title: text", which puts
// them into the batch's account.
TEST_F(MainFrameGui, ABatchRunIsUnattendedFromTheConnectionOn)
{
    bool unattendedWhileOpening = false;
    ShellHooks hooks = RecordingHooks();
    hooks.openDatabase = [&](Core&, const ConnectionOptions&) {
        unattendedWhileOpening = IsUnattended();
        ReportUnattended("Tessarune", "The default images folder is now '/data/tq_images'.");
        return true;
    };
    Start({"run.txt"}, hooks);
    EXPECT_TRUE(unattendedWhileOpening);
    EXPECT_EQ(batches, std::vector<std::string>{"run.txt"});
    EXPECT_EQ(startMessages,
              std::vector<std::string>{"Tessarune: The default images folder is now '/data/tq_images'."});
}

// The reasons arrive in the order they were reported: first what the open hook said, then the
// program's own line naming the batch file that did not run. The connect command is not run.
TEST_F(MainFrameGui, ABatchWithoutADatabaseEndsTheProgramWithItsReasonsInsteadOfConnecting)
{
    ShellHooks hooks = RecordingHooks();
    hooks.openDatabase = [](Core&, const ConnectionOptions&) {
        ReportUnattended("Database Error", "Could not login to the server.");
        return false;
    };
    Start({"run.txt"}, hooks);
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame) << "no one would answer the connection dialog";
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(unstarted, std::vector<std::string>{"run.txt"});
    EXPECT_EQ(unstartedReasons,
              (std::vector<std::string>{"Database Error: Could not login to the server.",
                                        "Tessarune: No database is connected; the batch file 'run.txt' did not run."}));
    EXPECT_EQ(ProgramExitCode(), kExitNoDatabase);
}

TEST_F(MainFrameGui, OneArgumentRunsAsABatchFileUnattendedUnderTheStatusDialog)
{
    // The three flags start with the opposite of the expected values, so the test also fails if
    // the batch hook is never called.
    bool unattended = false;
    bool dialogShown = false;
    bool frameEnabled = true;
    duringBatch = [&] {
        unattended = IsUnattended();
        // The innermost progress scope during a batch is expected to be the one that owns the
        // status dialog. The cast gives null for another kind of scope, and dialogShown then stays
        // false.
        const auto* scope = dynamic_cast<StatusDialogScope*>(ProgressScope::Current());
        dialogShown = scope && scope->Dialog() && scope->Dialog()->IsShown();
        frameEnabled = GetMainWindow()->IsEnabled();
    };
    Start({"-login", "anna", "run.txt"});
    EXPECT_EQ(batches, std::vector<std::string>{"run.txt"});
    EXPECT_TRUE(unattended);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(frameEnabled);
    ASSERT_TRUE(frame) << "a batch without its quit command leaves the window open";
    // Everything the run switched on is undone once it returns: the window takes input again,
    // questions are asked again and no progress scope is left.
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(IsUnattended());
    EXPECT_EQ(ProgressScope::Current(), nullptr);
}

// A batch needs exactly one file name. An option without its value and two file names both leave
// the arguments unclear, and no batch runs, though the database is still opened.
TEST_F(MainFrameGui, LeftOverArgumentsRunNoBatch)
{
    const std::vector<std::vector<std::string>> rows = {
        {"-login"}, {"-password", "-database", "db1"}, {"a.txt", "b.txt"}};
    for (const auto& args : rows) {
        SCOPED_TRACE(args.front());
        Start(args);
        EXPECT_TRUE(batches.empty());
        testgui::DestroyTopLevelWindows();
        StopApplication();
    }
    // The recorded opens add up over the three starts, so index 1 is the second row. There
    // "-password" did not swallow "-database" as its value, and db1 was still understood.
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[1].database, "db1");
}

TEST_F(MainFrameGui, TheQuitCommandOfABatchClosesTheWindowAndStoresItsGeometry)
{
    // The value by which a batch reports that it reached its quit command.
    batchResult = -1;
    Start({"run.txt"});
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
    StopApplication();
    EXPECT_NE(SettingsText().find("Maximized=0"), std::string::npos);
}

// Uses the program's own interpreter and replaces just the database open. GROUP needs an open
// experiment, so the line fails, and the reason follows it, indented, in the protocol.
TEST_F(MainFrameGui, TheBatchInterpreterRunsTheFileAndItsMessagesReachTheProtocol)
{
    ShellHooks hooks = DefaultShellHooks();
    hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
    const std::string batch = dir.WriteFile("run.txt", "# no experiment is open\nGROUP g\n").string();
    Start({batch}, hooks);
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame) << "a batch that stopped on an error ends the program";
    // The protocol lies beside the batch file, under the same name with ".out" added.
    std::ifstream in(batch + ".out");
    std::stringstream protocol;
    protocol << in.rdbuf();
    // rfind with position 0 can match at the very beginning alone, so this reads as "starts with".
    EXPECT_EQ(protocol.str().rfind("Halvorith Tessarune Protocol\n", 0), 0u);
    EXPECT_NE(protocol.str().find("] GROUP ERROR - UNKNOWN COMMAND!\n    Tessarune: No active experiment\n"),
              std::string::npos)
        << protocol.str();
    EXPECT_EQ(ProgramExitCode(), kExitBatchLineFailed) << "the GROUP line failed";
}

// No one may be at the screen of a batch run (a scheduler may have started
// it): a run that cannot go on ends the program by itself, with the exit
// status that says so and the protocol complete; a run that stopped at an
// unknown command used to leave the program running for ever. QUIT ends it
// too; a run of every line without QUIT leaves the window to the user.
TEST_F(MainFrameGui, ABatchRunThatCannotGoOnEndsTheProgramByItselfWithItsExitStatus)
{
    struct Row {
        const char* name;
        std::string batch;  // empty: the batch file does not exist
        int exitCode;
        const char* lastLine;  // of the protocol; empty: no protocol
        bool ends = true;      // false: the window stays for the user
    } rows[] = {
        {"unknown command", "# a typing error\nQUT\n", kExitBatchLineFailed, "] QUT ERROR - UNKNOWN COMMAND!"},
        {"no QUIT, every line ran", "# nothing else\n", 0, "", false},
        {"stopped early by a missing experiment", "PROCESS\nQUIT\n", kExitBatchLineFailed,
         "] PROCESS ERROR - UNKNOWN COMMAND!"},
        {"QUIT", "QUIT\n", 0, "] QUIT "},
        {"no batch file", "", kExitBatchLineFailed, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShellHooks hooks = DefaultShellHooks();
        hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
        // An empty text in the row means a path that is never created, which is different from a
        // batch file without lines.
        const std::string batch = row.batch.empty() ? (dir / "missing.txt").string()
                                                    : dir.WriteFile("run.txt", row.batch).string();
        Start({batch}, hooks);
        for (int i = 0; i < 20 && frame; ++i)
            testgui::ProcessPendingEvents();
        EXPECT_EQ(!frame, row.ends) << "the program ends by itself only when the run cannot go on or ran QUIT";
        EXPECT_EQ(ProgramExitCode(), row.exitCode);
        std::ifstream in(batch + ".out");
        std::stringstream protocol;
        protocol << in.rdbuf();
        // A null lastLine expects no protocol file at all. An empty one expects a protocol with
        // its heading and total time but no particular line, as in the row whose batch holds a
        // comment alone.
        if (row.lastLine == nullptr) {
            EXPECT_FALSE(fs::exists(batch + ".out"));
        } else {
            EXPECT_EQ(protocol.str().rfind("Halvorith Tessarune Protocol\n", 0), 0u);
            // The closing time line must be there for runs that stopped early too; it shows that
            // the protocol was finished and not cut off.
            EXPECT_NE(protocol.str().find("\n\nTotal processing time: "), std::string::npos) << protocol.str();
            if (*row.lastLine != '\0') {
                EXPECT_NE(protocol.str().find(row.lastLine), std::string::npos) << protocol.str();
            }
        }
        testgui::DestroyTopLevelWindows();
        StopApplication();
        // The next row would otherwise start with this row's exit code, and a row expecting 0
        // could fail because of the one before it.
        SetProgramExitCode(0);
        std::error_code error;
        // The rows share run.txt and so one protocol name. Removing it keeps a row from reading
        // the lines of an earlier one; the error code overload accepts that the file may be
        // missing.
        fs::remove(batch + ".out", error);
    }
}

// A protocol that could not be written (its disk full) was told on stderr,
// but a run whose lines all ran still ended with exit status 0: a scheduler
// took it for a run that did its work, with no account of it.
TEST_F(MainFrameGui, ABatchRunWhoseProtocolCannotBeWrittenWholeEndsWithExitStatusOne)
{
    ShellHooks hooks = DefaultShellHooks();
    hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
    // Written before the disk limit begins, so that the limit meets the output of the run and not
    // the test's own input.
    const std::string batch = dir.WriteFile("quit.txt", "QUIT\n").string();
    {
        // Room for the protocol's first line, not for the rest.
        testenv::DiskSpaceLimit disk(20);
        Start({batch}, hooks);
        for (int i = 0; i < 20 && frame; ++i)
            testgui::ProcessPendingEvents();
        // Shows that the limit was really reached. Without this, the exit status below could have
        // come from some other failure.
        EXPECT_TRUE(disk.Filled());
    }
    EXPECT_FALSE(frame) << "the run ends by itself";
    EXPECT_EQ(ProgramExitCode(), kExitBatchLineFailed);
}

TEST_F(MainFrameGui, TheBatchInterpretersQuitClosesTheWindowWithExitCodeZero)
{
    ShellHooks hooks = DefaultShellHooks();
    hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
    Start({dir.WriteFile("quit.txt", "QUIT\n").string()}, hooks);
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame) << "QUIT closes the main window";
    EXPECT_EQ(ProgramExitCode(), 0);
}

// The scope stands for running work. A close request during it does not destroy the window but
// makes ShouldContinue() false, so the work can stop at its next check; the window closes once the
// scope has ended.
TEST_F(MainFrameGui, ACloseWhileWorkRunsCancelsItAndClosesAfterwards)
{
    Start();
    {
        StatusDialogScope scope(frame.get());
        frame->Close(false);
        testgui::ProcessPendingEvents();
        EXPECT_TRUE(frame) << "nothing closes under running work";
        EXPECT_FALSE(scope.ShouldContinue());
    }
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}

TEST_F(MainFrameGui, ACloseWhileAModalDialogIsOpenWaitsForTheAnswer)
{
    Start();
    bool aliveDuringDialog = false;
    testgui::ExpectModal([&](wxDialog& dialog) {
        // Queued so that it runs inside the dialog's own event loop, when the dialog is really
        // open. The queued call ends the dialog itself, which is why the handler returns wxID_NONE
        // and no answer.
        dialog.CallAfter([&] {
            frame->Close(false);
            testgui::ProcessPendingEvents();
            aliveDuringDialog = static_cast<bool>(frame);
            dialog.EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    });
    testgui::SendMenuCommand(*frame, cmd::kAbout);
    EXPECT_TRUE(aliveDuringDialog);
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}

TEST_F(MainFrameGui, TheCommitTimerCommitsAndTheExitAndAboutCommandsWork)
{
    Start();
    wxTimer commitTimer(frame.get(), cmd::kCommitTimer);
    // Hands the window a timer event made by hand, so the test need not wait for the real
    // interval. The event carries the timer's id, by which the commit handler is found.
    wxTimerEvent tick(commitTimer);
    frame->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(commits, 1);

    std::string seen;
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    testgui::SendMenuCommand(*frame, cmd::kAbout);
    EXPECT_EQ(seen, "Tessarune 4.0.0.16");

    testgui::SendMenuCommand(*frame, cmd::kExit);
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
}

// With no settings file, the default hooks create and open a file database below the data folder
// without asking anything.
TEST_F(MainFrameGui, TheEmbeddedDatabaseOpensOnAFreshAccount)
{
    Start({}, DefaultShellHooks());
    EXPECT_TRUE(frame->DatabaseOpened());
    ASSERT_NE(GetCore()->Database(), nullptr);
    EXPECT_TRUE(GetCore()->Database()->IsOpen());
    EXPECT_TRUE(fs::exists(dir / "data" / "Tessarune" / "tq_data.db"));
    testgui::DestroyTopLevelWindows();
    EXPECT_EQ(GetCore(), nullptr);
}

TEST_F(MainFrameGui, AnUnreachableDatabaseIsReportedThenTheConnectCommandRuns)
{
    WriteSettings("DB type=3\nDB Server=DRIVER=MariaDB Unicode;SOCKET=/nonexistent/tq.sock\n");
    std::string seen;
    std::string login;
    // Answers are used in the order they are registered: the error dialog comes first, then the
    // connect dialog. Swapping the two lines would send each answer to the wrong dialog.
    testgui::AnswerNextModal(DatabaseErrorDialog::kIgnoreId, &seen);
    testgui::AnswerNextModal(wxID_CANCEL, &login);
    Start({"-login", "anna", "-password", "pw"}, DefaultShellHooks());
    EXPECT_EQ(seen, "Database Error");
    EXPECT_EQ(login, "Connect to database");
    ASSERT_TRUE(frame) << "the window stays for the user to connect";
    EXPECT_FALSE(frame->DatabaseOpened());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Not connected to a database");
    // An attended start that fails to connect is not a failed run, so the exit code stays 0,
    // unlike the batch case below.
    EXPECT_EQ(ProgramExitCode(), 0);
}

// Server down at start: no dialog (an unexpected one fails the test), the
// reason in the protocol (and on stderr), and the program ends non-zero.
TEST_F(MainFrameGui, ABatchAgainstAStoppedServerEndsAtOnceWithoutAWindowWaiting)
{
    WriteSettings("DB type=3\nDB Server=DRIVER=MariaDB Unicode;SOCKET=/nonexistent/tq.sock\n");
    const std::string batch = dir.WriteFile("run.txt", "NEW x\nQUIT\n").string();
    Start({"-login", "anna", "-password", "pw", batch}, DefaultShellHooks());
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame);
    EXPECT_EQ(ProgramExitCode(), kExitNoDatabase);
    std::ifstream in(batch + ".out");
    std::stringstream protocol;
    protocol << in.rdbuf();
    EXPECT_EQ(protocol.str().rfind("Halvorith Tessarune Protocol\n", 0), 0u);
    EXPECT_NE(protocol.str().find("\n    Database Error: Could not login to the server.\n"), std::string::npos)
        << protocol.str();
    EXPECT_NE(protocol.str().find("    Tessarune: No database is connected; the batch file '" + batch +
                                  "' did not run.\n"),
              std::string::npos);
    // Each executed line appears in the protocol after a closing bracket, so the absence of "]
    // NEW" shows that the batch was not begun.
    EXPECT_EQ(protocol.str().find("] NEW"), std::string::npos) << "no line ran";
}

// A server database made by the program's own create-database code and never
// opened by a person has no images folder: the batch takes the default one
// beside the file database's place, says so, and stores its gel there; no
// folder chooser (an unexpected dialog fails the test).
TEST_F(MainFrameGui, ABatchOnAFreshServerDatabaseRunsToTheEndAndStoresItsGelsInTheDefaultFolder)
{
    TQ_REQUIRE_MARIADB(server);
    const dbtest::ScratchDatabase database(dbtest::Engine::MariaDB);
    {
        // This configuration exists just to create the database. The program started below reads
        // its own from the settings file.
        MapConfigStore config;
        config.WriteLong("DB type", DatabaseManager::kMySql);
        config.WriteString("DB Server", database.ConnectionString());
        ASSERT_TRUE(DatabaseManager::Create({&config, nullptr, nullptr})
                        ->CreateNewDatabase(nullptr, "", "", "", "", "", "", false, true, false, "", 0));
    }
    WriteSettings("DB type=3\nDB Server=" + database.ConnectionString() + "\n");
    const auto png = imagefiles::Png(64, 48, {0, 8, false}, [](int row, int column) {
        // A grey ramp with equal red, green and blue. Row 40, column 30 gives 200 + 90 = 290,
        // which wraps to 34, so the value stays in the 8-bit range.
        const auto v = static_cast<uint16_t>((row * 5 + column * 3) % 256);
        return imagefiles::Rgb{v, v, v};
    });
    const std::string gel = dir.WriteFile("scans/gel1.png", std::string(png.begin(), png.end())).string();
    const std::string batch = dir.WriteFile("run.txt", "NEW fresh\nGROUP g\nGEL " + gel + "\nQUIT\n").string();
    // The password reaches the program through the environment; the command line below carries the
    // login name alone.
    const ScopedEnv password{"TESSARUNE_DB_PASSWORD", testenv::MariaDbConnectionValue("PWD")};

    Start({"-login", testenv::MariaDbConnectionValue("UID"), batch}, DefaultShellHooks());
    for (int i = 0; i < 20 && frame; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_FALSE(frame) << "QUIT closed the window";
    EXPECT_EQ(ProgramExitCode(), 0);

    // The default images folder carries the name of the database, so two server databases used
    // from one account do not share a folder.
    const fs::path images = dir / "data" / "Tessarune" / ("tq_images_" + database.Name());
    std::ifstream in(batch + ".out");
    std::stringstream protocol;
    protocol << in.rdbuf();
    EXPECT_NE(protocol.str().find("\n    Tessarune: The default images folder is now '" + images.string() + "'.\n"),
              std::string::npos)
        << protocol.str();
    EXPECT_NE(protocol.str().find("] GEL " + gel + "\n"), std::string::npos) << protocol.str();
    std::size_t files = 0;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop and a count of 0, so the check
    // below fails with its message instead of an exception ending the test.
    for (const auto& entry : fs::recursive_directory_iterator(images, error))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "the gel's image file under " << images;
}

TEST_F(MainFrameGui, ABadDataSourceInTheSettingsIsReportedAndTheStatusLineSaysNotConnected)
{
    Start({}, DefaultShellHooks());
    ASSERT_TRUE(frame->DatabaseOpened());
    // What the settings dialog stores for MySQL with the data source
    // "nosuchdsn"; the dialog's OK keeps it.
    GetConfigStore().WriteLong("DB type", 3);
    GetConfigStore().WriteString("DB Server", "nosuchdsn");
    std::string settings;
    std::string login;
    std::string error;
    // Three dialogs follow from one menu command: the settings, the login, then the error. The
    // answers must be registered in that order.
    testgui::AnswerNextModal(wxID_OK, &settings);
    testgui::AnswerNextModal(wxID_OK, &login);
    testgui::AnswerNextModal(DatabaseErrorDialog::kIgnoreId, &error);
    testgui::SendMenuCommand(*frame, cmd::kDatabaseSettings);
    for (int i = 0; i < 5; ++i)
        testgui::ProcessPendingEvents();
    EXPECT_EQ(settings, "Database Settings");
    EXPECT_EQ(login, "Connect to database") << "the connection is tried as at start-up";
    EXPECT_EQ(error, "Database Error") << "and its failure shown";
    ASSERT_NE(GetCore()->Database(), nullptr);
    EXPECT_FALSE(GetCore()->Database()->IsOpen());
    // The status line catches up with the state of the connection during idle time, so the test
    // sends an idle event itself.
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Not connected to a database");
    // The way back stays open without the settings dialog.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(cmd::kConnectToDatabase));
}

TEST_F(MainFrameGui, TheFileEngineCreatesANewDatabaseFileAndNeverOverwritesOne)
{
    Start({}, DefaultShellHooks());
    ASSERT_TRUE(frame->DatabaseOpened());
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(cmd::kCreateDatabase));
    std::string chooserTitle;
    testgui::ExpectModal([&chooserTitle](wxDialog& d) {
        // A cast to a reference throws when the dialog is of another class, so a server dialog in
        // this place cannot pass unnoticed.
        auto& chooser = dynamic_cast<wxFileDialog&>(d);
        chooserTitle = chooser.GetMessage().utf8_string();
        EXPECT_EQ(chooser.GetFilename(), "tessarune.db");
        EXPECT_TRUE(chooser.HasFlag(wxFD_SAVE));
        return wxID_CANCEL;
    });
    testgui::SendMenuCommand(*frame, cmd::kCreateDatabase);
    EXPECT_EQ(chooserTitle, "Create Database File") << "a chooser, not the server dialog";

    const fs::path current = dir / "data" / "Tessarune" / "tq_data.db";
    const auto sizeBefore = fs::file_size(current);
    std::string refusal;
    testgui::AnswerNextModal(wxID_OK, &refusal);
    // Called with a path directly, so the refusal comes from the function itself and does not
    // depend on a file chooser asking about overwriting. The target is the database in use, and
    // its unchanged size shows it was left alone.
    EXPECT_FALSE(CreateFileDatabaseAt(frame, *GetCore(), current.string()));
    EXPECT_EQ(refusal, "Tessarune: The database file already exists! Please choose another name!");
    EXPECT_EQ(fs::file_size(current), sizeBefore);

    const fs::path fresh = dir / "second.db";
    EXPECT_TRUE(CreateFileDatabaseAt(frame, *GetCore(), fresh.string()));
    // Asking for the size of a missing file would throw; the guard gives 0 instead, which fails
    // the comparison.
    EXPECT_GT(fs::exists(fresh) ? fs::file_size(fresh) : 0, 0u);
}

// The same fixture under another suite name, so the tests of what the core asks of the user
// interface can be selected and reported apart.
class GuiServicesGui : public MainFrameGui {};

TEST_F(GuiServicesGui, StatusTextGoesToTheFirstFieldOfTheStatusLine)
{
    Start();
    GetCore()->SetStatusText("Detect spots [2]");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Detect spots [2]");
    // A single blank is shown as the resting text "Ready", not as an empty field.
    ShowStatusText(" ");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Ready");
}

TEST_F(GuiServicesGui, AProgressTextIsClearedOnceTheWorkHasEnded)
{
    Start({}, DefaultShellHooks());
    ASSERT_TRUE(frame->DatabaseOpened());
    // Sends one idle event and returns the first status field as it stands afterwards, since it is
    // the idle handling that clears a left-over text.
    const auto idle = [this] {
        wxIdleEvent event;
        frame->ProcessWindowEvent(event);
        return frame->GetStatusBar()->GetStatusText(0).utf8_string();
    };
    {
        // Work whose scope leaves its last text behind.
        RecordingProgressScope work;
        GetCore()->SetStatusText("Saving spots 'plasma-2de-gray' ...");
        EXPECT_EQ(idle(), "Saving spots 'plasma-2de-gray' ...") << "kept while the work runs";
    }
    // The field becomes empty here, not "Ready", at the first idle event after the scope has gone.
    EXPECT_EQ(idle(), "");
    // A text set outside any work stays.
    GetCore()->SetStatusText("Ready");
    EXPECT_EQ(idle(), "Ready");
}

TEST_F(GuiServicesGui, AskShowsTheRightBoxAndOnlyNoAnswersFalse)
{
    struct Row {
        const char* name;
        bool warning;
        bool question;
        int pressed;
        long style;
        bool result;
    };
    const Row rows[] = {
        {"question answered No", false, true, wxID_NO, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, false},
        {"question answered Yes", false, true, wxID_YES, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, true},
        {"question closed", false, true, wxID_CANCEL, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, true},
        {"both flags make a question", true, true, wxID_NO, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, false},
        {"warning", true, false, wxID_OK, wxOK | wxICON_EXCLAMATION, true},
        {"information", false, false, wxID_OK, wxOK | wxICON_INFORMATION, true},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        long style = 0;
        wxString caption;
        wxWindow* parent = nullptr;
        testgui::ExpectModal([&](wxDialog& dialog) {
            auto& box = dynamic_cast<wxMessageDialogBase&>(dialog);
            style = box.GetMessageDialogStyle();
            caption = box.GetTitle();
            parent = box.GetParent();
            return row.pressed;
        });
        EXPECT_EQ(GetCore()->Ask("Go on?", row.warning, row.question), row.result);
        // Compares just the bits named in the row, so further style bits do not matter. In
        // particular wxNO_DEFAULT must be set for a question, which makes No the preselected
        // button.
        EXPECT_EQ(style & row.style, row.style);
        EXPECT_EQ(caption, "Tessarune");
        EXPECT_EQ(parent, frame.get());
    }
}

TEST_F(GuiServicesGui, NoEventsRunWhileAQuestionShowsAndYieldingResumesAfter)
{
    Start();
    ProgressScope scope;
    // Starts as true so that the check fails if the box is never shown. While the question is open
    // the current scope must refuse to yield, and it must allow it again after the answer.
    bool yieldAllowedDuringBox = true;
    testgui::ExpectModal([&](wxDialog&) {
        yieldAllowedDuringBox = ProgressScope::Current()->YieldAllowed();
        return wxID_YES;
    });
    EXPECT_TRUE(GetCore()->Ask("Open write-protected?", false, true));
    EXPECT_FALSE(yieldAllowedDuringBox);
    EXPECT_TRUE(scope.YieldAllowed());
}

// Lasts as long as the run object lives. A question gets false, a plain message gets true because
// it has nothing to refuse, and the request for a folder returns -1. No modal answer is
// registered, since no dialog may appear.
TEST_F(GuiServicesGui, UnattendedQuestionsAreAnsweredNoWithoutABox)
{
    Start();
    const UnattendedRun run;
    EXPECT_FALSE(GetCore()->Ask("Delete the experiment?", false, true));
    EXPECT_TRUE(GetCore()->Ask("Done.", false, false));
    std::string path = "/gels/a.tif";
    EXPECT_EQ(GetCore()->AskGelFolder(path), -1);
}

TEST_F(GuiServicesGui, AGelWhoseFileMovedIsAskedForThroughEnterPathAndLoadsFromThere)
{
    Start({}, DefaultShellHooks());
    ASSERT_TRUE(frame->DatabaseOpened());
    Experiment* experiment = GetCore()->CreateExperiment("moved", 0, 0, false);
    ASSERT_NE(experiment, nullptr);
    GelGroup* group = experiment->CreateGroup();
    ASSERT_NE(group, nullptr);
    synthgel::GelSpec spec;
    spec.rows = 90;
    spec.columns = 70;
    spec.spots = synthgel::RandomSpots(5, spec.rows, spec.columns, 3);
    Gel* gel = group->AddGelForFile(dir.WriteFile("scan.tif", synthgel::TiffBytes(synthgel::Render(spec).image)).string());
    ASSERT_NE(gel, nullptr);
    // The copy in the experiment's image folder goes elsewhere.
    const fs::path stored = gel->Info().FilePath();
    ASSERT_TRUE(fs::exists(stored)) << stored;
    const fs::path moved = dir / "moved away";
    fs::create_directories(moved);
    fs::rename(stored, moved / stored.filename());
    // Drops the pixels already in memory. Otherwise the sizes checked below would be right even if
    // nothing had been read from the new folder.
    gel->RawImage() = Image16();

    // Cancelled: nothing is read.
    std::string firstTitle;
    testgui::AnswerNextModal(wxID_CANCEL, &firstTitle);
    LocateGelImage(*gel);
    EXPECT_EQ(firstTitle, "Enter Path...");
    EXPECT_EQ(gel->RawImage().width, 0);

    // A folder typed and stored: the gel loads from there.
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        auto& dialog = dynamic_cast<ExperimentPathDialog&>(d);
        EXPECT_EQ(dialog.GetParent(), frame.get());
        // The dialog proposes the folder where the image was last known to be, not the full file
        // name.
        EXPECT_EQ(dialog.PathField()->GetValue().utf8_string(), stored.parent_path().string());
        dialog.PathField()->SetValue(wxString::FromUTF8(moved.string()));
        dialog.UpdateBox()->SetValue(true);
        // SetValue on a check box sends no event, so the event of a user's click is sent by hand
        // for the dialog to notice the tick.
        wxCommandEvent tick(wxEVT_CHECKBOX, ExperimentPathDialog::kUpdateId);
        tick.SetEventObject(dialog.UpdateBox());
        dialog.UpdateBox()->GetEventHandler()->ProcessEvent(tick);
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    LocateGelImage(*gel);
    EXPECT_EQ(gel->Info().FilePath(), (moved / stored.filename()).string());
    // Width is the number of columns and height the number of rows of the rendered gel, 70 and 90.
    EXPECT_EQ(gel->RawImage().width, 70);
    EXPECT_EQ(gel->RawImage().height, 90);
    EXPECT_EQ(experiment->Attributes().GelsPath(), moved.string());
    int stores = 0;
    ASSERT_TRUE(frame->Services()->Database()->QueryValue(
        "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'SET_GELS_PATH'", stores));
    // The count covers the whole test, so it also shows that the cancelled attempt stored nothing.
    EXPECT_EQ(stores, 1) << "the folder is stored for the experiment";
}

// The core is already gone once the windows are destroyed, before the application is stopped. A
// pointer from GetCore() must therefore not be kept beyond the life of the main window.
TEST_F(GuiServicesGui, TheCoreGoesWithTheMainFrame)
{
    Start();
    ASSERT_NE(GetCore(), nullptr);
    testgui::DestroyTopLevelWindows();
    EXPECT_EQ(GetCore(), nullptr);
    EXPECT_EQ(GetMainWindow(), nullptr);
}

// Leaves a picture of the main window for the test report when tools/test
// names a folder for it.
TEST_F(MainFrameGui, LeavesAScreenshotForTheTestReport)
{
    const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT");
    if (!folder || !*folder)
        GTEST_SKIP() << "TESSARUNE_TEST_OUTPUT is not set";
    Start();
    // The picture is copied from the screen, so a window lying on top would end up in it.
    frame->Raise();
    for (int i = 0; i < 5; ++i)
        testgui::ProcessPendingEvents();
    // Paints what is still outstanding at once, before the pixels are copied.
    frame->Update();

    const wxRect area = frame->GetScreenRect();
    wxBitmap shot(area.width, area.height, 24);
    {
        // The block ends before the bitmap is saved, because a bitmap must be released by its
        // memory device context before it is used elsewhere.
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    fs::create_directories(folder);
    const fs::path file = fs::path(folder) / "main-window.png";
    ASSERT_TRUE(shot.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
    EXPECT_GT(fs::file_size(file), 1000u);
    const fs::path splash = fs::path(folder) / "splash.png";
    EXPECT_TRUE(artwork::SplashPicture().SaveFile(wxString::FromUTF8(splash.string()), wxBITMAP_TYPE_PNG));
}

}  // namespace
