// The connection settings the database commands read and write, and the
// connect command on a real database driven through its login dialog.
#include "app/DatabaseCommands.h"
#include "app/DatabaseLoginDialog.h"
#include "core/base/MapConfigStore.h"
#include "core/helpers/StoredPassword.h"
#include "tests/core/journal/JournalTestFixture.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/textctrl.h>

#include <set>

namespace {

// Remembers which keys were written, so that a test can tell an unchanged
// value from one written again with the same text.
class WriteRecordingStore : public MapConfigStore {
public:
    // The key is noted before the write is passed on, whether or not the write succeeds. Only
    // string and bool writes are noted; removing a key leaves no trace in the set.
    bool WriteString(const std::string& key, const std::string& value) override
    {
        written.insert(key);
        return MapConfigStore::WriteString(key, value);
    }
    bool WriteBool(const std::string& key, bool value) override
    {
        written.insert(key);
        return MapConfigStore::WriteBool(key, value);
    }
    std::set<std::string> written;
};

TEST(DatabaseCommands, TheStoredLoginHasItsDefaultsAndAStoredPasswordMeansRemember)
{
    MapConfigStore config;
    StoredLogin login = ReadStoredLogin(config);
    EXPECT_EQ(login.name, "tqdb");
    EXPECT_EQ(login.login, "");
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.remember);
    EXPECT_EQ(login.type, 2);

    config.WriteString("DB password", EncryptStoredPassword("secret"));
    // The flag says no, yet a password that can be decrypted is stored, and the login below still
    // comes back with remember set.
    config.WriteBool("DB remember password", false);
    login = ReadStoredLogin(config);
    EXPECT_EQ(login.password, "secret");
    EXPECT_TRUE(login.remember);

    // A damaged stored text gives no password and so no remembering.
    config.WriteString("DB password", "@@not base64@@");
    login = ReadStoredLogin(config);
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.remember);
}

TEST(DatabaseCommands, AConnectWritesOnlyWhatChanged)
{
    // storedPassword is plain text here; the loop encrypts it for the store and also hands it over
    // as the former password.
    struct Row {
        const char* name;
        bool storedRemember;
        const char* storedPassword;  // plain; empty: none stored
        bool remember;
        const char* password;
        std::set<std::string> written;
        bool passwordKept;
    };
    // In the third row the flag is already true, so only the password is written. In the last row
    // the flag changes and the password key must disappear; being a removal, that shows in
    // passwordKept and not in the written set.
    const Row rows[] = {
        {"remember a new password", false, "", true, "pw", {"DB remember password", "DB password"}, true},
        {"remember the same password again", true, "pw", true, "pw", {}, true},
        {"remember a changed password", true, "pw", true, "pw2", {"DB password"}, true},
        {"stop remembering", true, "pw", false, "pw", {"DB remember password"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteRecordingStore config;
        config.WriteString("DB name", "tqdb");
        config.WriteString("DB login", "anna");
        config.WriteBool("DB remember password", row.storedRemember);
        if (*row.storedPassword != '\0')
            config.WriteString("DB password", EncryptStoredPassword(row.storedPassword));
        // Forgets the writes of the setup above, so that the set holds only what
        // StoreLoginAfterConnect writes.
        config.written.clear();
        StoredLogin entered{"tqdb", "anna", row.password, row.remember, 2};
        StoreLoginAfterConnect(config, entered, row.storedPassword);
        EXPECT_EQ(config.written, row.written);
        EXPECT_EQ(config.Has("DB password"), row.passwordKept);
        if (row.passwordKept) {
            const std::string stored = config.ReadString("DB password", "");
            EXPECT_NE(stored, row.password) << "never in the clear";
            EXPECT_EQ(DecryptStoredPassword(stored), row.password);
        }
        // The default is the opposite of the expected value, so a flag missing from the store
        // fails the check instead of passing by chance.
        EXPECT_EQ(config.ReadBool("DB remember password", !row.remember), row.remember);
    }

    // With an empty store the name and login are new and get written, but a remember flag of false
    // and an empty password are no change and write nothing.
    WriteRecordingStore config;
    StoreLoginAfterConnect(config, StoredLogin{"lab", "ben", "", false, 2}, "");
    EXPECT_EQ(config.written, (std::set<std::string>{"DB name", "DB login"}));
}

TEST(DatabaseCommands, ACreatedDatabaseKeepsTheUserLoginAndForgetsThePassword)
{
    // If the old password stayed, ReadStoredLogin would return it together with the new login
    // "lab_user".
    MapConfigStore config;
    config.WriteString("DB password", EncryptStoredPassword("old"));
    StoreLoginAfterCreate(config, "lab_user", "labdb");
    EXPECT_FALSE(config.Has("DB password"));
    EXPECT_EQ(config.ReadString("DB login", ""), "lab_user");
    EXPECT_EQ(config.ReadString("DB name", ""), "labdb");
}

TEST(DatabaseCommands, OnlyEnginesWithoutADataSourceNameAskForTheDatabaseName)
{
    EXPECT_TRUE(LoginAsksForDatabaseName(0));
    EXPECT_FALSE(LoginAsksForDatabaseName(1));
    EXPECT_TRUE(LoginAsksForDatabaseName(2));
    EXPECT_FALSE(LoginAsksForDatabaseName(3));
}

// The connect command on the test's database file.
class ConnectCommandGui : public JournalFixture {
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be asked for here before going on. Answers left from an earlier test are dropped
        // last.
        JournalFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(testgui::EnsureWx());
        testgui::InstallModalGuard();
        testgui::ClearModalAnswers();
    }

    void TearDown() override
    {
        // An answer still queued means that an expected dialog never opened. The count must be
        // taken before the queue is cleared, or it would be zero every time.
        EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
        testgui::ClearModalAnswers();
        JournalFixture::TearDown();
    }

    // Answers the login dialog with these entries and `result`.
    void AnswerLogin(int result, const std::string& login, const std::string& password, bool remember,
                     bool* sawNameField = nullptr)
    {
        // The entries are captured by copy because the dialog opens only after this function has
        // returned. The flag is captured as a pointer, so the caller's variable must live until
        // then.
        testgui::ExpectModal([=](wxDialog& dialog) {
            // The cast to a reference throws if some other dialog opens first, so the answer
            // cannot go to the wrong one.
            auto& login_dialog = dynamic_cast<DatabaseLoginDialog&>(dialog);
            if (sawNameField != nullptr)
                *sawNameField = login_dialog.NameField() != nullptr;
            // ChangeValue sets the text without sending a text event, unlike SetValue.
            login_dialog.LoginField()->ChangeValue(login);
            login_dialog.PasswordField()->ChangeValue(password);
            login_dialog.RememberBox()->SetValue(remember);
            return result;
        });
    }
};

TEST_P(ConnectCommandGui, ASuccessfulConnectRemembersTheLoginAndACancelledOneWritesNothing)
{
    bool nameField = false;
    // The answer has to be queued before the command runs, since the command opens the dialog and
    // waits for its result.
    AnswerLogin(wxID_OK, "anna", "pw", true, &nameField);
    ConnectToDatabase(nullptr, core_);
    EXPECT_TRUE(nameField);
    EXPECT_TRUE(core_.Database()->IsOpen());
    EXPECT_EQ(config_.ReadString("DB login", ""), "anna");
    EXPECT_EQ(DecryptStoredPassword(config_.ReadString("DB password", "")), "pw");
    EXPECT_TRUE(config_.ReadBool("DB remember password", false));

    // Comparing the whole store, not just the login keys, catches a write to any key. The
    // cancelled dialog is filled with different entries so that storing them would show.
    const auto before = config_.Values();
    AnswerLogin(wxID_CANCEL, "ben", "other", false);
    ConnectToDatabase(nullptr, core_);
    EXPECT_EQ(config_.Values(), before);
}

// The fixture takes its engine as a parameter; SQLite works on a local file, so the test needs no
// database server.
INSTANTIATE_TEST_SUITE_P(Engines, ConnectCommandGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
