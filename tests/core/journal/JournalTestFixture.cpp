/*
 * Gives each test a scratch database and opens it through the core with saved settings, as a
 * user's session would be. SetUp has to succeed first; after it the helpers work through Db() and
 * Store() and turn database failures into test failures that carry the error details. The
 * constructor, ReopenWithFaults and the destructor swap the shared user interface and driver
 * manager, so what they replace is kept and put back at the end.
 */
#include "tests/core/journal/JournalTestFixture.h"

#include "core/experiment/Experiment.h"

#include <algorithm>
#include <map>

namespace {

// The value of `keyword` in a connection string "A=1;UID=x;...".
std::string ValueOf(const std::string& connection, const std::string& keyword)
{
    // The key counts only at the very start or right after a semicolon, so "ID" is not found
    // inside "UID=". For "UID" in "A=1;UID=x" the match is at 3, the equals sign at 7 and the
    // value starts at 8; without a further semicolon the length runs past the end and substr cuts
    // it there.
    const std::string key = keyword + "=";
    std::size_t at = connection.rfind(key, 0) == 0 ? 0 : connection.find(";" + key);
    if (at == std::string::npos)
        return "";
    at = connection.find('=', at) + 1;
    return connection.substr(at, connection.find(';', at) - at);
}

}  // namespace

JournalFixture::JournalFixture() : previousUi_(SetDatabaseUi(&ui_)) {}

JournalFixture::~JournalFixture()
{
    SetDatabaseUi(previousUi_);
    // Members are destroyed in reverse order of declaration, so faulty_ would be gone before
    // core_; the core has to let go of its connection here, while the driver still exists.
    if (faulty_) {
        // The core's manager goes first: its connection is one of the
        // faulty driver's.
        core_.Experiments().Clear();
        core_.SetDatabase(nullptr);
        odbc::SetDefaultDriverManager(previousDriver_);
    }
}

fakeodbc::Script& JournalFixture::ReopenWithFaults()
{
    // A second call keeps the same faulty driver; installing another would overwrite
    // previousDriver_ with the first faulty one and lose the original.
    if (!faulty_) {
        faulty_ = std::make_unique<fakeodbc::FaultyDriverManager>(odbc::SystemDriverManager());
        previousDriver_ = odbc::SetDefaultDriverManager(faulty_.get());
    }
    EXPECT_TRUE(core_.OpenDatabase(true));
    EXPECT_TRUE(core_.Database() != nullptr && core_.Database()->IsOpen());
    core_.askCalls.clear();
    return faulty_->GetScript();
}

void JournalFixture::SetUp()
{
    TQ_REQUIRE_ENGINE(GetParam());
    scratch_ = std::make_unique<dbtest::ScratchDatabase>(GetParam());
    configScope_.emplace(config_);
    if (IsSqlite()) {
        config_.WriteLong("DB type", DatabaseManager::kSqlite);
        config_.WriteString("Access file path", scratch_->File().string());
    } else {
        config_.WriteLong("DB type", DatabaseManager::kMySql);
        config_.WriteString("DB Server", scratch_->ConnectionString());
        auto creator = DatabaseManager::Create();
        ASSERT_TRUE(creator->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0));
        // The connection string carries the login and its password; saved
        // settings need a login name and a stored password to connect, so
        // they get the same name and an empty password.
        config_.WriteString("DB login", ValueOf(scratch_->ConnectionString(), "UID"));
        config_.WriteString("DB password", "");
    }
    EXPECT_TRUE(core_.OpenDatabase(true));
    ASSERT_NE(core_.Database(), nullptr);
    ASSERT_TRUE(core_.Database()->IsOpen()) << (ui_.errors.empty() ? "" : ui_.errors.back().details);
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors.front().message << ui_.errors.front().details;
    // Opening asked whether to create the file; tests look at what follows.
    core_.askCalls.clear();
}

int JournalFixture::Begin(const std::string& type, int experimentId)
{
    const int op = Db().BeginOperation(type, experimentId);
    EXPECT_GT(op, 0) << Db().ErrorDetails();
    return op;
}

int JournalFixture::InsertExperimentRow()
{
    const int op = Begin("CREATE_EXPERIMENT");
    int id = -1;
    EXPECT_TRUE(Db().InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(op)}, id))
        << Db().ErrorDetails();
    // Committed at once, so that a Rollback later in a test cannot take the experiment row away.
    EXPECT_TRUE(Db().Commit());
    return id;
}

Experiment& JournalFixture::NewStoredExperiment()
{
    Experiment* experiment = core_.NewExperiment();
    experiment->SetDatabaseId(InsertExperimentRow());
    return *experiment;
}

std::vector<std::string> JournalFixture::Column(const std::string& sql, const SqlParams& params)
{
    std::vector<std::string> values;
    EXPECT_TRUE(Db().OpenQuery(sql, params)) << sql << "\n" << Db().ErrorDetails();
    while (Db().Fetch() == DatabaseManager::FetchResult::Row) {
        std::string v;
        bool isNull = false;
        EXPECT_TRUE(Db().ReadText(1, v, &isNull));
        values.push_back(isNull ? "<null>" : v);
    }
    Db().CloseQuery();
    return values;
}

int JournalFixture::Count(const std::string& sql, const SqlParams& params)
{
    // Starts at -1, so that a query that fails without setting it cannot pass for a count of zero.
    int n = -1;
    EXPECT_TRUE(Db().QueryValue(sql, params, n)) << sql << "\n" << Db().ErrorDetails();
    return n;
}

std::vector<std::string> JournalFixture::CurrentRowsOf(int experimentId)
{
    ObjectInfoQuery query;
    query.experiment = experimentId;
    const std::vector<ObjectInfoRow> rows = Store().ReadObjectInfo(query);
    // Filled in a pass of its own, because nested rows are read before the parent whose key they
    // need.
    std::map<int, std::string> keyOf;
    for (const ObjectInfoRow& row : rows)
        keyOf[row.id] = row.infoType;
    std::vector<std::string> lines;
    for (const ObjectInfoRow& row : rows) {
        // Row ids stay out of the lines, so two experiments can be compared. "?" stands for a
        // parent that was not read, such as a metadata key outside the experiment.
        const std::string parent = row.parentId == 0 ? "" : (keyOf.count(row.parentId) ? keyOf[row.parentId] : "?");
        const std::string value = row.kind == ObjectInfoRow::Text ? row.text : std::to_string(row.number);
        lines.push_back(parent + "/" + row.objectType + ":" + row.infoType + "=" + value);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}
