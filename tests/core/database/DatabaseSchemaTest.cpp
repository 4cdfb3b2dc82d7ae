// The schema's statements: the generic form and its engine rewriting, and the
// scripts that CreateNewDatabase writes for SQLite and MySQL, compared with
// golden files (regenerate with TQ_UPDATE_GOLDEN=1 and review the diff).
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/database/DatabaseSchema.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/FakeOdbc.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends byte for byte, so a stray carriage return counts as a difference. A
// file that can't be opened reads as an empty string and raises no error.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With TQ_UPDATE_GOLDEN set to any value, even an empty one, this writes the golden file and
// returns before comparing anything.
void ExpectGolden(const std::string& actual, const std::string& name)
{
    const fs::path golden = fs::path(TQ_SOURCE_DIR) / "tests/core/database/golden" / name;
    if (std::getenv("TQ_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    // Checked first because ReadFile would turn a missing file into an empty string and hide the
    // cause. The ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(actual, ReadFile(golden)) << "differs from " << golden;
}

// GoogleTest builds a new fixture for each test, so the folder, the recorded statements and the
// collected errors start out fresh every time.
class DatabaseSchemaTest : public ::testing::Test {
protected:
    // Runs CreateNewDatabase of the given engine's manager with a script file as its target and
    // returns what was written there. The check on the result is an EXPECT because an ASSERT can't
    // be used in a function that returns a value.
    template <typename Manager>
    std::string Script()
    {
        Manager db({&config_, &ui_, &odbc_});
        const fs::path file = dir_ / "create.sql";
        EXPECT_TRUE(db.CreateNewDatabase(&core_, "tq", "", "admin", "secret", "user", "pw", true, true, true,
                                         file.string(), 0));
        return ReadFile(file);
    }

    testenv::TempDir dir_;
    MapConfigStore config_;
    RecordingDatabaseUi ui_;
    RecordingCore core_;
    fakeodbc::DriverManager odbc_;
};

TEST_F(DatabaseSchemaTest, ScriptModeWritesTheSqliteStatementsWithoutConnecting)
{
    ExpectGolden(Script<DatabaseManagerSQLite>(), "schema_sqlite.sql");
    // The fake records a connection string before it decides whether the open succeeds, so an
    // empty list shows that no open was even tried through it.
    EXPECT_TRUE(odbc_.GetScript().connectionStrings.empty());
    EXPECT_TRUE(odbc_.GetScript().executions.empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(DatabaseSchemaTest, ScriptModeWritesTheMySqlStatementsWithoutConnecting)
{
    const std::string script = Script<DatabaseManagerMySQL>();
    ExpectGolden(script, "schema_mysql.sql");
    EXPECT_TRUE(odbc_.GetScript().connectionStrings.empty());
    EXPECT_TRUE(odbc_.GetScript().executions.empty());
    // Every statement is followed by a line holding "/".
    EXPECT_EQ(script.substr(script.size() - 3), "\n/\n");
}

TEST_F(DatabaseSchemaTest, TheGenericStatementsFollowTheirLayout)
{
    // Pins the layout: columns come first, a reference to another table stands inline with its
    // column, and the key over several columns follows as a constraint of its own without a
    // trailing comma.
    EXPECT_EQ(GenericCreateTable(SchemaTableNamed("tqt_gels")),
              "CREATE TABLE tqt_gels (\n"
              "  valid_from INT NOT NULL CONSTRAINT tqc_fk_gels_of REFERENCES tqt_operations,\n"
              "  exper_id INT CONSTRAINT tqc_fk_gels_e REFERENCES tqt_experiments,\n"
              "  id SMALLINT,\n"
              "  CONSTRAINT tqc_pk_gels PRIMARY KEY (exper_id,id)\n"
              ")");
    const SchemaTable& spots = SchemaTableNamed("tqt_spots");
    EXPECT_EQ(GenericCreateIndex(spots, spots.indexes[0]),
              "CREATE CLUSTERED INDEX tqti_spots1 ON tqt_spots (exper_id,gel_id,id,valid_from)");
    EXPECT_EQ(GenericCreateIndex(spots, spots.indexes[1]), "CREATE INDEX tqti_spots2 ON tqt_spots (valid_from)");
    // The 42 is a literal here, so a change of the schema version has to be made in this line too.
    EXPECT_EQ(SchemaVersionInsert(), "INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA',42)");
}

TEST_F(DatabaseSchemaTest, EachEngineRewritesTheGenericTypeWords)
{
    const std::string spots = GenericCreateTable(SchemaTableNamed("tqt_spots"));
    const std::string experiments = GenericCreateTable(SchemaTableNamed("tqt_experiments"));
    const std::string info = GenericCreateTable(SchemaTableNamed("tqt_object_info"));
    // Each row looks for one fragment, not the whole statement. The two leading spaces tie it to
    // the start of a column line: "  id INT" is not found in "  exper_id INT".
    struct Row {
        const char* name;
        std::string statement;
        GenericDialect dialect;
        const char* contains;
    } rows[] = {
        {"SQL Server BLOB", spots, GenericDialect::SqlServer, "  data IMAGE NOT NULL"},
        {"SQL Server session", experiments, GenericDialect::SqlServer, "  process_id INT"},
        {"SQL Server double", info, GenericDialect::SqlServer, "  value_real FLOAT(53)"},
        {"Oracle flag", experiments, GenericDialect::Oracle, "  virtual NUMBER(1) NOT NULL"},
        {"Oracle identity", experiments, GenericDialect::Oracle, "  id INT ,"},
        {"Oracle guid", experiments, GenericDialect::Oracle, "  global_id RAW(32) DEFAULT SYS_GUID(),"},
        {"Oracle session", experiments, GenericDialect::Oracle, "  process_id VARCHAR(100)"},
        {"MySQL BLOB", spots, GenericDialect::MySql, "  data BLOB NOT NULL"},
        {"Access record", spots, GenericDialect::Access, "  data MEMO NOT NULL"},
        {"Access identity", experiments, GenericDialect::Access, "  id AUTOINCREMENT,"},
        {"Access text", info, GenericDialect::Access, "  value_str MEMO,"},
        {"Access guid", experiments, GenericDialect::Access, "  global_id GUID NOT NULL,"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string rewritten = RewriteGenericDdl(row.statement, row.dialect);
        EXPECT_NE(rewritten.find(row.contains), std::string::npos) << rewritten;
    }
    // The rewriting takes out the word CLUSTERED but not the blanks around it, which is why two
    // spaces are expected between CREATE and INDEX.
    const SchemaTable& spotsTable = SchemaTableNamed("tqt_spots");
    EXPECT_EQ(RewriteGenericDdl(GenericCreateIndex(spotsTable, spotsTable.indexes[0]), GenericDialect::Oracle),
              "CREATE  INDEX tqti_spots1 ON tqt_spots (exper_id,gel_id,id,valid_from)");
}

// Walks the tables in the order of SchemaTables() and keeps the names already passed, so a
// reference to a later table fails under the name of the table that holds it.
TEST_F(DatabaseSchemaTest, EveryReferencedTableIsCreatedBeforeItsReferences)
{
    std::vector<std::string> made;
    for (const SchemaTable& t : SchemaTables()) {
        SCOPED_TRACE(t.name);
        // A table may also refer to itself, so its own name counts although it is not in the list
        // yet.
        auto madeBefore = [&](const std::string& table) {
            return table == t.name || std::find(made.begin(), made.end(), table) != made.end();
        };
        for (const SchemaColumn& c : t.columns) {
            if (!c.references.empty()) {
                EXPECT_TRUE(madeBefore(c.references)) << c.references;
            }
        }
        for (const SchemaKey& k : t.keys) {
            if (!k.references.empty()) {
                EXPECT_TRUE(madeBefore(k.references)) << k.references;
            }
        }
        made.push_back(t.name);
    }
    // Notices a table added or lost, and keeps the test from passing on an empty list, where the
    // loop would check nothing.
    EXPECT_EQ(made.size(), 14u);
}

}  // namespace
