// The ProteinScape and picker image tool clients over fake components: the
// order of the calls, the absent reference, the messages of each failure,
// and the login read from the settings.
#include "core/base/MapConfigStore.h"
#include "core/helpers/StoredPassword.h"
#include "export/ProteinScapeClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Components that write every call into one log and fail where told.
class FakeComponents : public ProteinScapeComponents {
public:
    // The logon, sender and tool objects all append to this one list through their owner
    // reference, so it shows the order of calls across the objects and not just within each.
    std::vector<std::string> log;
    // The defaults describe a complete installation where everything succeeds; a test changes just
    // the switch it is about.
    bool logonFails = false;
    bool withSender = true;
    bool withTool = true;
    bool acquires = true;
    bool sendResult = true;

    class Logon : public ProteinScapeLogon {
    public:
        explicit Logon(FakeComponents& owner) : owner_(owner) {}
        void SetDatabaseName(const std::string& name) override { owner_.log.push_back("db:" + name); }
        void SetUserName(const std::string& name) override { owner_.log.push_back("user:" + name); }
        void SetPassword(const std::string& password) override { owner_.log.push_back("pw:" + password); }
        void LogOn() override
        {
            // Logged before the throw, so a refused log-on still shows up as an attempt.
            owner_.log.push_back("logon");
            if (owner_.logonFails)
                throw ProteinScapeError("wrong password");
        }

    private:
        FakeComponents& owner_;
    };
    class Sender : public ProteinScapeSender {
    public:
        explicit Sender(FakeComponents& owner) : owner_(owner) {}
        bool Send(const std::optional<std::string>& reference, const std::string& list, const std::string& original,
                  int32_t flags) override
        {
            // An absent reference is logged as "<null>", while an empty string would give
            // "send:|...". The two can therefore be told apart in the log.
            owner_.log.push_back("send:" + reference.value_or("<null>") + "|" + list + "|" + original + "|" +
                                 std::to_string(flags));
            return owner_.sendResult;
        }

    private:
        FakeComponents& owner_;
    };
    class Tool : public BrukerImageTool {
    public:
        explicit Tool(FakeComponents& owner) : owner_(owner) {}
        bool Acquire(int32_t flags, std::string& path, std::string& reference) override
        {
            owner_.log.push_back("acquire:" + std::to_string(flags));
            // Path and reference are filled in even when the result is false, so the return value
            // alone tells whether an image was taken.
            path = "/cam/gel.tif";
            reference = "ref-7";
            return owner_.acquires;
        }

    private:
        FakeComponents& owner_;
    };

    // The objects made here keep a reference to this instance, which therefore has to outlive
    // them.
    std::unique_ptr<ProteinScapeLogon> CreateLogon() override { return std::make_unique<Logon>(*this); }
    std::unique_ptr<ProteinScapeSender> CreateSender() override
    {
        // A null result plays the part of a component that is not installed, as it does for the
        // image tool below.
        return withSender ? std::make_unique<Sender>(*this) : nullptr;
    }
    std::unique_ptr<BrukerImageTool> CreateImageTool() override
    {
        return withTool ? std::make_unique<Tool>(*this) : nullptr;
    }
};

struct Installed {
    // Installing returns the components that were set before, and the destructor puts them back.
    // Declare it after the components it installs: it is then destroyed first, and no pointer to a
    // dead object stays registered.
    explicit Installed(ProteinScapeComponents& c) : previous(SetProteinScapeComponents(&c)) {}
    ~Installed() { SetProteinScapeComponents(previous); }
    ProteinScapeComponents* previous;
};

struct Told {
    std::vector<std::string> texts;
    ProteinScapeMessage Sink()
    {
        // The sink captures this object, so a Told must stay alive and in place for as long as its
        // sink may be called. The prefix keeps errors (E:) apart from plain information (I:) in
        // the expected texts.
        return [this](const std::string& text, bool error) { texts.push_back((error ? "E:" : "I:") + text); };
    }
};

}  // namespace

TEST(ProteinScapeClient, WithoutComponentsTheProbesSayNoAndTheCallsNameTheMissingLibrary)
{
    // This holds only while no components are registered, which is why the other tests install
    // theirs through a scope that restores the previous state.
    EXPECT_FALSE(IsProteinScapeAvailable());
    EXPECT_FALSE(IsBrukerImageToolAvailable());
    Told told;
    std::string path, reference;
    EXPECT_FALSE(ConnectProteinScapeImageTool(path, reference, true, "db", "me", "pw", true, told.Sink()));
    EXPECT_FALSE(SendSpotListToProteinScape("/o.tif", "", "/tmp/list", "db", "me", "pw", told.Sink()));
    // Exactly two texts, one for each call: the probes themselves must stay silent.
    EXPECT_EQ(told.texts, (std::vector<std::string>{"I:Cannot load the ProteinScape access library!",
                                                    "I:Cannot load the ProteinScape access library!"}));
}

TEST(ProteinScapeClient, CallsReachTheComponentsInOrder)
{
    struct Row {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*arrange)(FakeComponents&);
        bool send;  // else acquire
        // Used by the acquire rows only. Sending takes no such choice, and its rows expect a
        // log-on each time.
        bool logOnAutomatically;
        bool result;
        std::vector<std::string> log;
        std::vector<std::string> told;
    };
    // The expected logs also fix where a failure stops the work. Without a send object the log
    // still ends in "logon", so logging on comes before the sender is asked for; after a refused
    // log-on neither "send" nor "acquire" may follow.
    const Row rows[] = {
        {"send with no reference passes none", [](FakeComponents&) {}, true, false, true,
         {"db:db", "user:me", "pw:pw", "logon", "send:<null>|/tmp/list|/o.tif|0"}, {}},
        {"send without send object", [](FakeComponents& c) { c.withSender = false; }, true, false, false,
         {"db:db", "user:me", "pw:pw", "logon"},
         {"E:Error accessing Bruker ProteinScape database!\nThe send object is not installed."}},
        {"send refused at log-on", [](FakeComponents& c) { c.logonFails = true; }, true, false, false,
         {"db:db", "user:me", "pw:pw", "logon"}, {"E:Error accessing Bruker ProteinScape database!\nwrong password"}},
        {"acquire without automatic log-on", [](FakeComponents&) {}, false, false, true,
         {"db:db", "user:me", "pw:pw", "acquire:0"}, {}},
        {"acquire with automatic log-on", [](FakeComponents&) {}, false, true, true,
         {"db:db", "user:me", "pw:pw", "logon", "acquire:0"}, {}},
        {"acquire refused at log-on", [](FakeComponents& c) { c.logonFails = true; }, false, true, false,
         {"db:db", "user:me", "pw:pw", "logon"}, {"E:Could not log on to ProteinScape database!\nwrong password"}},
        {"no image tool", [](FakeComponents& c) { c.withTool = false; }, false, false, false,
         {"db:db", "user:me", "pw:pw"}, {"I:Cannot load the picker scanner access library!"}},
        {"no image taken: no message", [](FakeComponents& c) { c.acquires = false; }, false, false, false,
         {"db:db", "user:me", "pw:pw", "acquire:0"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeComponents components;
        row.arrange(components);
        Installed installed(components);
        Told told;
        // The placeholders differ from what the fake tool supplies, so the check after a
        // successful acquire proves that both values were written.
        std::string path = "-", reference = "-";
        // The send rows pass an empty reference, which must reach the sender as an absent one:
        // "send:<null>|/tmp/list|/o.tif|0".
        const bool result =
            row.send ? SendSpotListToProteinScape("/o.tif", "", "/tmp/list", "db", "me", "pw", told.Sink())
                     : ConnectProteinScapeImageTool(path, reference, true, "db", "me", "pw", row.logOnAutomatically,
                                                    told.Sink());
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(components.log, row.log);
        EXPECT_EQ(told.texts, row.told);
        if (!row.send && row.result) {
            EXPECT_EQ(path, "/cam/gel.tif");
            EXPECT_EQ(reference, "ref-7");
        }
    }
    // The loop's installations are gone by now, so the probes answer for this fresh set.
    FakeComponents components;
    Installed installed(components);
    EXPECT_TRUE(IsProteinScapeAvailable());
    EXPECT_TRUE(IsBrukerImageToolAvailable());
    // A non-empty reference goes through unchanged, and an empty message sink is accepted when
    // there is nothing to tell.
    EXPECT_TRUE(SendSpotListToProteinScape("/o.tif", "ref-7", "/l", "db", "me", "pw", {}));
    EXPECT_EQ(components.log.back(), "send:ref-7|/l|/o.tif|0");
}

TEST(ProteinScapeClient, TheStoredPasswordIsDecipheredAndAnOlderPlainOneStillReads)
{
    MapConfigStore config;
    // From here to the end of the test the login is read from this in-memory store.
    ScopedConfigStore scope(config);
    config.WriteString("ProteinScape DB", "psdb");
    config.WriteString("ProteinScape LG", "anna");
    config.WriteString("ProteinScape PW", EncryptStoredPassword("s3cret", kDefaultStoredPasswordKey));
    config.WriteBool("ProteinScape auto", true);
    ProteinScapeLogin login = ReadProteinScapeLogin();
    EXPECT_EQ(login.database, "psdb");
    EXPECT_EQ(login.user, "anna");
    EXPECT_EQ(login.password, "s3cret");
    EXPECT_TRUE(login.automatic);
    // A value that was not written by EncryptStoredPassword has to come back as it stands.
    config.WriteString("ProteinScape PW", "plain");
    EXPECT_EQ(ReadProteinScapeLogin().password, "plain");
    // With the entries gone the login falls back to an empty password and no automatic log-on. It
    // is read again for this, because the structure holds the values of the earlier read.
    config.Delete("ProteinScape PW");
    config.Delete("ProteinScape auto");
    login = ReadProteinScapeLogin();
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.automatic);
}
