// The identification-server settings with their checks and the ProteinScape
// login: the rules without windows, then the dialogs driven through their
// buttons, the connection test also against the scripted server.
#include "app/IdentificationServerDialog.h"
#include "app/ProteinScapeLoginDialog.h"
#include "export/IdServerOperations.h"
#include "gui/ProcessingStatusDialog.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "core/base/MapConfigStore.h"
#include "core/helpers/StoredPassword.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ScriptedIdServer.h"

#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

TEST(IdentificationServerRules, TheConnectionTestNeedsAServerAndAPort)
{
    // Either field missing gives the same message, and an empty problem means the test may go
    // ahead.
    struct Row {
        const char* name;
        const char* server;
        const char* port;
        const char* problem;
    } rows[] = {
        {"both", "ids.example.org", "8080", ""},
        {"no port", "ids.example.org", "", "Please enter a valid server and port."},
        {"no server", "", "8080", "Please enter a valid server and port."},
        {"neither", "", "", "Please enter a valid server and port."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SarnoquelServerProblem(row.server, row.port), row.problem);
    }
}

TEST(IdentificationServerRules, AUrlWithoutItsSchemeGetsHttpInFront)
{
    struct Row {
        const char* name;
        const char* typed;
        const char* opened;
    } rows[] = {
        {"with the scheme", "http://ids.example.org/", "http://ids.example.org/"},
        {"secure scheme", "https://ids.example.org", "https://ids.example.org"},
        {"no scheme", "ids.example.org/x", "http://ids.example.org/x"},
        {"scheme in capitals counts as none", "HTTP://ids.example.org", "http://HTTP://ids.example.org"},
        {"shorter than the scheme", "a.b", "http://a.b"},
        {"another scheme", "file:///etc/passwd", "http://file:///etc/passwd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompleteSarnoquelUrl(row.typed), row.opened);
    }
    EXPECT_EQ(SarnoquelUrlProblem(""), "Please enter a valid URL.");
    // Only the empty text is refused. The bare scheme passes, although it is also what the setup
    // dialog shows when no URL is stored.
    EXPECT_EQ(SarnoquelUrlProblem("http://"), "");
}

TEST(IdentificationServerRules, TheStoredUrlIsReadWithoutOneTrailingSlash)
{
    MapConfigStore config;
    EXPECT_EQ(GetSarnoquelUrl(config), "");
    // Just one slash is taken off, so two at the end leave one.
    SetSarnoquelUrl(config, "http://ids.example.org//");
    EXPECT_EQ(GetSarnoquelUrl(config), "http://ids.example.org/");
    SetSarnoquelServer(config, "ids");
    SetSarnoquelServerPort(config, "4242");
    EXPECT_EQ(GetSarnoquelServer(config), "ids");
    EXPECT_EQ(GetSarnoquelServerPort(config), "4242");
}

// Fixture that puts recording functions in place of the connection test and the browser launch, so
// the buttons can be pressed without a network or a browser. Tests choose the verdict through
// answer_.
class IdentificationServerGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The message is filled in whatever the verdict, which lets the tests see that the dialog
        // shows it after a failure as well as after a success.
        previousTest_ = SetSarnoquelConnectionTest([this](const std::string& server, const std::string& port,
                                                          std::string& message) {
            tested_.push_back(server + ":" + port);
            message = "server 3.1";
            return answer_;
        });
        previousLauncher_ = SetUrlLauncher([this](const std::string& address) {
            opened_.push_back(address);
            return true;
        });
    }

    void TearDown() override
    {
        // Both replacements capture this fixture. They have to be taken out before it is
        // destroyed, or a later call would reach a dead object.
        SetSarnoquelConnectionTest(previousTest_);
        SetUrlLauncher(previousLauncher_);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    MapConfigStore config_;
    std::vector<std::string> tested_;
    std::vector<std::string> opened_;
    bool answer_ = true;
    SarnoquelConnectionTest previousTest_;
    UrlLauncher previousLauncher_;
};

TEST_F(IdentificationServerGui, AnEmptyStoredUrlOpensAsTheSchemeAndOkWritesAllThree)
{
    SetSarnoquelServer(config_, "old");
    // The script is registered before the dialog is run, because the modal call does not return
    // until a button has closed the dialog.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "Sarnoquel Connection Setup");
        EXPECT_EQ(dialog.ServerField()->GetValue(), "old");
        // The stored URL is empty here, and the field offers the scheme for the user to continue.
        EXPECT_EQ(dialog.UrlField()->GetValue(), "http://");
        dialog.ServerField()->ChangeValue("ids.example.org");
        dialog.PortField()->ChangeValue("4242");
        dialog.UrlField()->ChangeValue("http://ids.example.org/");
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    SetupSarnoquelConnection(nullptr, config_);
    EXPECT_EQ(GetSarnoquelServer(config_), "ids.example.org");
    EXPECT_EQ(GetSarnoquelServerPort(config_), "4242");
    // Read by its key, because GetSarnoquelUrl would drop the trailing slash. The setting itself
    // keeps the URL as typed.
    EXPECT_EQ(config_.ReadString("Sarnoquel URL", ""), "http://ids.example.org/");
}

// The port field was 50 pixels wide and showed "47123" as "7123".
TEST_F(IdentificationServerGui, AFiveDigitPortShowsWhole)
{
    SetSarnoquelServer(config_, "ids.example.org");
    SetSarnoquelServerPort(config_, "47123");
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        wxTextCtrl& port = *dialog.PortField();
        EXPECT_EQ(port.GetValue(), "47123");
        // The needed width is worked out from the control's own font and borders, so the check
        // holds for any theme or font size where a fixed pixel count would not.
        EXPECT_GE(port.GetSize().x, port.GetSizeFromTextSize(port.GetTextExtent("47123")).x);
        testgui::SaveScreenshot(d, "sarnoquel-setup-five-digit-port");
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SetupSarnoquelConnection(nullptr, config_);
}

TEST_F(IdentificationServerGui, CancelWritesNothing)
{
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        dynamic_cast<SarnoquelServerDialog&>(d).ServerField()->ChangeValue("typed");
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SetupSarnoquelConnection(nullptr, config_);
    // Has tells a key that was never written from one written with an empty text, which reading
    // with an empty default could not.
    EXPECT_FALSE(config_.Has("Sarnoquel server"));
    EXPECT_FALSE(config_.Has("Sarnoquel URL"));
}

TEST_F(IdentificationServerGui, TestingTheServerWithoutAPortAsksForOneAndDoesNotConnect)
{
    // One slot for each message box expected. The vector is declared outside the script so that
    // the texts can be checked after the dialog has closed.
    std::vector<std::string> seen(3);
    testgui::ExpectModal(testgui::RunModalThen([&seen](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        dialog.ServerField()->ChangeValue("ids.example.org");
        // The answer has to be queued before the click, since the click opens a message box and
        // returns only after that box is closed.
        testgui::AnswerNextModal(wxID_OK, &seen[0]);
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestServerId));
        dialog.PortField()->ChangeValue("4242");
        testgui::AnswerNextModal(wxID_OK, &seen[1]);
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestServerId));
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SarnoquelServerDialog dialog(nullptr);
    std::string server, port, url;
    EXPECT_EQ(dialog.Run(server, port, url), wxID_CANCEL);
    EXPECT_EQ(seen[0], "Tessarune: Please enter a valid server and port.");
    EXPECT_EQ(seen[1], "Tessarune: Test successful.\n\nserver 3.1");
    // A single entry for two clicks: the first, without a port, stopped at the message and never
    // reached the connection test.
    EXPECT_EQ(tested_, std::vector<std::string>{"ids.example.org:4242"});
    EXPECT_TRUE(server.empty()) << "Cancel leaves the arguments";
}

TEST_F(IdentificationServerGui, AFailedTestSaysSo)
{
    // Only the verdict changes. The fake still reports "server 3.1", so the expected text differs
    // from a success in its first sentence alone.
    answer_ = false;
    std::string seen;
    testgui::ExpectModal(testgui::RunModalThen([&seen](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        dialog.ServerField()->ChangeValue("ids");
        dialog.PortField()->ChangeValue("1");
        testgui::AnswerNextModal(wxID_OK, &seen);
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestServerId));
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SarnoquelServerDialog dialog(nullptr);
    std::string server, port, url;
    dialog.Run(server, port, url);
    EXPECT_EQ(seen, "Tessarune: Test failed.\n\nserver 3.1");
}

TEST_F(IdentificationServerGui, TestingTheUrlCompletesTheFieldBeforeOpeningIt)
{
    std::string emptyAnswer;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        // Replaces the scheme the field starts with, as the bare scheme would pass the check and
        // no message would appear.
        dialog.UrlField()->ChangeValue("");
        testgui::AnswerNextModal(wxID_OK, &emptyAnswer);
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestUrlId));
        // Checked between the two clicks, because the second one does open an address and would
        // hide a wrong first launch.
        EXPECT_TRUE(opened_.empty());
        dialog.UrlField()->ChangeValue("ids.example.org/web");
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestUrlId));
        // The completed address is written back to the field, so what the user sees is what was
        // opened.
        EXPECT_EQ(dialog.UrlField()->GetValue(), "http://ids.example.org/web");
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SarnoquelServerDialog dialog(nullptr);
    std::string server, port, url;
    dialog.Run(server, port, url);
    EXPECT_EQ(emptyAnswer, "Tessarune: Please enter a valid URL.");
    EXPECT_EQ(opened_, std::vector<std::string>{"http://ids.example.org/web"});
}

// The connection test against a server that takes the connection and then
// says nothing: it used to wait for the whole time-out (minutes for the
// slowest servers) with the window frozen and no Cancel. It runs under the
// status dialog now, whose Cancel ends it without a verdict; the setup
// dialog stays open. The scripted server never answers, so only Cancel can
// end the exchange.
TEST_F(IdentificationServerGui, CancelInTheStatusDialogEndsATestOfASilentServer)
{
    // The previous function is already kept by the fixture, which puts it back in TearDown, so the
    // one returned here can be dropped.
    SetSarnoquelConnectionTest(nullptr);  // the real exchange
    // The time-out is a global setting, so it is kept here and put back after the dialog has
    // closed; otherwise later tests would wait without limit.
    const int previousTimeout = GetIdServerTimeout();
    SetIdServerTimeout(0);  // no time-out: only Cancel ends the wait
    ScriptedIdServer server;
    server.ReplyRaw("", true);  // the server information, answered by silence
    bool statusShown = false;
    std::string statusText;
    // Presses Cancel, as a user would, once the server holds the request.
    wxTimer presser;
    // The timer can fire only while the exchange lets events through, which is what makes Cancel
    // usable. Ticks are ignored until the status dialog exists and the server has received the
    // request, so the cancel falls in the wait for the answer and not before the connection.
    presser.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* scope = dynamic_cast<StatusDialogScope*>(ProgressScope::Current());
        if (scope == nullptr || scope->Dialog() == nullptr || server.Requests().empty())
            return;
        // Stopped first so that no later tick presses Cancel again. The setup script also takes
        // the stopped timer as proof that the press took place.
        presser.Stop();
        // State and text are copied now, while the status dialog is still there; the checks run
        // after the exchange has ended.
        statusShown = scope->Dialog()->IsShown();
        statusText = scope->Dialog()->StatusText().utf8_string();
        testgui::SaveScreenshot(*scope->Dialog(), "sarnoquel-connection-test-waiting");
        testgui::Click(*scope->Dialog()->CancelButton());
    });
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        auto& dialog = dynamic_cast<SarnoquelServerDialog&>(d);
        dialog.ServerField()->ChangeValue("127.0.0.1");
        dialog.PortField()->ChangeValue(server.PortText());
        // Started before the click, because the click does not return until the connection test is
        // over. The first tick comes after 50 ms and the timer repeats until the handler stops it.
        presser.Start(50);
        testgui::Click(*d.FindWindow(SarnoquelServerDialog::kTestServerId));
        EXPECT_FALSE(presser.IsRunning()) << "Cancel was pressed during the exchange";
        EXPECT_TRUE(d.IsShown()) << "the setup dialog stays";
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SarnoquelServerDialog dialog(nullptr);
    std::string host, port, url;
    EXPECT_EQ(dialog.Run(host, port, url), wxID_CANCEL);
    SetIdServerTimeout(previousTimeout);
    EXPECT_TRUE(statusShown);
    EXPECT_EQ(statusText, "Testing the connection to the Sarnoquel server");
    // A second request would mean that the cancelled exchange had been tried again.
    EXPECT_EQ(server.Requests().size(), 1u) << "one request, then Cancel";
    EXPECT_EQ(server.Pending(), 0u);
}

// Fixture for the login dialog. It works on settings in memory and replaces no global functions,
// so the teardown only has to clear the windows away.
class ProteinScapeLoginGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    MapConfigStore config_;
};

TEST_F(ProteinScapeLoginGui, SetWritesAllFourWithThePasswordEnciphered)
{
    // The old password is stored enciphered, as the dialog expects to find it; the script then
    // checks that the field shows it in plain text.
    config_.WriteString("ProteinScape PW", EncryptStoredPassword("old pw"));
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        auto& dialog = dynamic_cast<ProteinScapeLoginDialog&>(d);
        EXPECT_EQ(dialog.GetTitle(), "ProteinScape Login Information");
        EXPECT_EQ(dialog.PasswordField()->GetValue(), "old pw");
        EXPECT_FALSE(dialog.AutomaticBox()->GetValue());
        dialog.DatabaseField()->ChangeValue("ps");
        dialog.LoginField()->ChangeValue("lab");
        dialog.PasswordField()->ChangeValue("n3w");
        dialog.AutomaticBox()->SetValue(true);
        testgui::Click(*d.FindWindow(wxID_OK));
    }));
    SetProteinScapeLogin(nullptr, config_);
    EXPECT_EQ(config_.ReadString("ProteinScape DB", ""), "ps");
    EXPECT_EQ(config_.ReadString("ProteinScape LG", ""), "lab");
    // Two checks belong together: the stored text differs from the typed password, and deciphering
    // gives the password back. The first alone would also pass for a damaged or empty value.
    EXPECT_NE(config_.ReadString("ProteinScape PW", ""), "n3w");
    EXPECT_EQ(DecryptStoredPassword(config_.ReadString("ProteinScape PW", "")), "n3w");
    EXPECT_TRUE(config_.ReadBool("ProteinScape auto", false));
}

TEST_F(ProteinScapeLoginGui, CancelLeavesAllFourSettingsUnchanged)
{
    // Only the database is stored beforehand. After Cancel it must keep its old value, and the
    // other three keys must still be absent, not written with empty or default values.
    config_.WriteString("ProteinScape DB", "ps");
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& d) {
        dynamic_cast<ProteinScapeLoginDialog&>(d).DatabaseField()->ChangeValue("other");
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    SetProteinScapeLogin(nullptr, config_);
    EXPECT_EQ(config_.ReadString("ProteinScape DB", ""), "ps");
    EXPECT_FALSE(config_.Has("ProteinScape LG"));
    EXPECT_FALSE(config_.Has("ProteinScape PW"));
    EXPECT_FALSE(config_.Has("ProteinScape auto"));
}

}  // namespace
