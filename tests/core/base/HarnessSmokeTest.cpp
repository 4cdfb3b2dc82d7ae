// Proves the three test levels below the windows end to end: plain code, the
// SQLite file database through unixODBC, and the MariaDB server that
// tools/test starts.
#include "tests/support/TestEnv.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace {

// Collects the diagnostic records of a handle as text, one line each with state, blank and
// message. Records are numbered from 1, and the loop ends at the first call that does not return
// SQL_SUCCESS.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string all;
    // Five characters of SQLSTATE and the terminating null.
    SQLCHAR state[6] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i)
        all += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text) + "\n";
    return all;
}

// Minimal RAII holder of an environment, connection and statement handle.
struct OdbcSession {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;

    // Children go before their parents, because ODBC refuses to free a connection that is still
    // open or an environment that still has connections. The checks let a session whose Connect
    // failed halfway clean up just what it got.
    ~OdbcSession()
    {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (connected) SQLDisconnect(dbc);
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    std::string Connect(const std::string& connection)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // Has to come before the connection handle is allocated; the driver manager rejects the
        // allocation while no version is set.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLCHAR out[1024];
        SQLSMALLINT outLen = 0;
        // With SQL_DRIVER_NOPROMPT no dialog can open, so the connection string must be complete.
        const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, out, sizeof out,
                                              &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc))
            return Diagnostics(SQL_HANDLE_DBC, dbc);
        connected = true;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        return {};
    }

    std::string Exec(const std::string& sql)
    {
        // Closes the cursor that a previous SELECT left open, as the statement handle could not be
        // executed again otherwise. Without a cursor it has no effect.
        SQLFreeStmt(stmt, SQL_CLOSE);
        const SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
        // SQL_NO_DATA is no error: an UPDATE or DELETE that matches no row returns it.
        return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? std::string() : Diagnostics(SQL_HANDLE_STMT, stmt);
    }

    // Fetches the next row and gives its first column. The markers for a missing row and for NULL
    // make a failed comparison tell which case occurred.
    std::string FetchText()
    {
        if (!SQL_SUCCEEDED(SQLFetch(stmt)))
            return "<no row>";
        char buf[256] = {};
        SQLLEN ind = 0;
        SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
        return ind == SQL_NULL_DATA ? "<null>" : std::string(buf);
    }
};

void CreateInsertSelect(const std::string& connection)
{
    OdbcSession s;
    const std::string err = s.Connect(connection);
    ASSERT_TRUE(err.empty()) << err;
    // A run that broke off may have left the table on the server, where it outlasts the test.
    ASSERT_EQ(s.Exec("DROP TABLE IF EXISTS tq_smoke"), "");
    ASSERT_EQ(s.Exec("CREATE TABLE tq_smoke (id INTEGER PRIMARY KEY, name VARCHAR(40))"), "");
    ASSERT_EQ(s.Exec("INSERT INTO tq_smoke (id, name) VALUES (1, 'gel one')"), "");
    ASSERT_EQ(s.Exec("SELECT name FROM tq_smoke WHERE id = 1"), "");
    EXPECT_EQ(s.FetchText(), "gel one");
    ASSERT_EQ(s.Exec("DROP TABLE tq_smoke"), "");
}

enum class Engine { SQLite, MariaDB };

class OdbcSmoke : public ::testing::TestWithParam<Engine> {};

TEST_P(OdbcSmoke, ConnectsCreatesATableAndReadsARowBack)
{
    if (GetParam() == Engine::SQLite) {
        testenv::TempDir dir;
        // The session opens and closes within this call, so the file is no longer in use when dir
        // goes out of scope.
        CreateInsertSelect("DRIVER=SQLite3;Database=" + (dir / "smoke.db").string());
    } else {
        TQ_REQUIRE_MARIADB(connection);
        CreateInsertSelect(connection);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OdbcSmoke, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         [](const auto& info) { return info.param == Engine::SQLite ? "SQLite" : "MariaDB"; });

TEST(HarnessSmoke, PlainTestsRunWithoutDisplayOrServer)
{
    testenv::TempDir dir;
    const auto p = dir.WriteFile("a/b.txt", "abc");
    EXPECT_TRUE(std::filesystem::exists(p));
    // Three bytes: the text is written without a terminating null or line end.
    EXPECT_EQ(std::filesystem::file_size(p), 3u);
}

}  // namespace
