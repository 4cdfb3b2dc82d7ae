// The ODBC layer against the real drivers: transactions, bound parameters of
// every type, chunked reads of long values, diagnostics, the catalogue test.
#include "core/database/odbc/OdbcConnection.h"
#include "tests/core/database/DatabaseTestSupport.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

namespace {

using dbtest::Engine;

// Runs each test once per engine on a scratch database of its own, so tables named t never collide
// between tests. The helpers open further connections to that same database, run statements and
// count rows. None of them commits, so a test decides itself where a transaction ends.
class OdbcConnectionTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // The engine check stands first, so nothing is created or connected before it.
        TQ_REQUIRE_ENGINE(GetParam());
        db_ = std::make_unique<dbtest::ScratchDatabase>(GetParam());
        conn_ = Connect();
        ASSERT_TRUE(conn_) << "cannot connect";
    }

    // Opens another session on the same scratch database, for tests that need to see what a second
    // client sees. A failure is recorded with the first diagnostic and null comes back; a fatal
    // gtest assertion cannot be used in a function that returns a value. Callers therefore check
    // the pointer before using it.
    std::unique_ptr<odbc::Connection> Connect()
    {
        auto c = odbc::SystemDriverManager().NewConnection();
        if (!c->Open(db_->ConnectionString())) {
            ADD_FAILURE() << (c->Errors().Empty() ? "?" : c->Errors().Entries().front().Describe());
            return nullptr;
        }
        return c;
    }

    // Runs one statement directly, dropping whatever the connection's statement held before.
    // NoData counts as success, because ODBC 3 reports an update or delete that touched no rows
    // that way. FAIL leaves this helper but not the test that called it, so the steps after a
    // failed Exec still run.
    void Exec(odbc::Connection& c, const std::string& sql)
    {
        c.ResetStatement();
        const odbc::Status s = c.ExecDirect(sql);
        if (!odbc::Succeeded(s) && s != odbc::Status::NoData) {
            c.CollectErrors();
            FAIL() << sql << ": " << (c.Errors().Empty() ? "" : c.Errors().Entries().front().Describe());
        }
    }

    // The table name goes into the SQL as it is, so it must be a plain identifier. The result is
    // left open on the statement: reset it before a commit or before preparing by hand.
    std::int64_t Count(odbc::Connection& c, const std::string& table)
    {
        Exec(c, "SELECT COUNT(*) FROM " + table);
        EXPECT_EQ(c.Fetch(), odbc::Status::Success);
        // Starts at -1, so that a failed read cannot pass for an empty table.
        std::int64_t n = -1;
        bool isNull = false;
        EXPECT_TRUE(odbc::Succeeded(c.GetInt(1, n, isNull)));
        return n;
    }

    // Declared before conn_, hence destroyed after it: the connection is gone before the scratch
    // database goes. Connections that a test holds in locals end earlier still.
    std::unique_ptr<dbtest::ScratchDatabase> db_;
    std::unique_ptr<odbc::Connection> conn_;
};

// Two sessions look at one table: the insert counts as 0 rows for the other until the writer
// commits, then as 1.
TEST_P(OdbcConnectionTest, ChangesStayInvisibleToOthersUntilCommit)
{
    Exec(*conn_, "CREATE TABLE t (id INT)");
    // The table itself has to be committed, or the second connection could not count its rows.
    ASSERT_TRUE(conn_->Commit());
    auto other = Connect();
    ASSERT_TRUE(other);

    Exec(*conn_, "INSERT INTO t (id) VALUES (1)");
    EXPECT_EQ(Count(*other, "t"), 0);
    // Ends the reader's result and its transaction before the writer commits. With a
    // repeatable-read snapshot the next count would still give 0, and in SQLite an open read can
    // hold up the writer's commit.
    other->ResetStatement();
    ASSERT_TRUE(other->Commit());
    ASSERT_TRUE(conn_->Commit());
    EXPECT_EQ(Count(*other, "t"), 1);
}

TEST_P(OdbcConnectionTest, RollbackDropsUncommittedRows)
{
    Exec(*conn_, "CREATE TABLE t (id INT)");
    // SQLite rolls back CREATE TABLE like any other change, so without this commit the rollback
    // below would take the table too and the count would fail.
    ASSERT_TRUE(conn_->Commit());
    Exec(*conn_, "INSERT INTO t (id) VALUES (1)");
    ASSERT_TRUE(conn_->Rollback());
    EXPECT_EQ(Count(*conn_, "t"), 0);
}

TEST_P(OdbcConnectionTest, BoundParametersOfEveryTypeReadBackUnchanged)
{
    Exec(*conn_, "CREATE TABLE t (i INT, s SMALLINT, d DOUBLE PRECISION, txt VARCHAR(200), b " +
                     std::string(GetParam() == Engine::SQLite ? "BLOB" : "MEDIUMBLOB") + ")");
    // The variables are bound by address and ODBC reads them at Execute, not at BindParameter.
    // They must stay alive and unmoved until then; growing the blob vector after binding, for
    // instance, would leave a dangling pointer.
    std::int32_t i = -123456789;
    std::int16_t s = -32000;
    // The sum rounds to the next double above 0.1, written 0.10000000000000002 with 17 digits. A
    // path that keeps 15 digits gives back 0.1, and the exact comparison below catches it.
    double d = 0.1 + 1e-17;
    // Holds a quote, a backslash, LIKE wildcards, a statement end with a comment mark, and UTF-8
    // characters of two and three bytes. As a bound value it all has to arrive as plain data.
    const char* text = "it's \\ 100% _x_; '); DROP TABLE t;-- \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x97\xa5";
    std::vector<std::uint8_t> blob(20000);
    std::iota(blob.begin(), blob.end(), 0);  // holds NUL bytes every 256
    odbc::Length blobLen = static_cast<odbc::Length>(blob.size());

    conn_->ResetStatement();
    ASSERT_EQ(conn_->Prepare("INSERT INTO t (i, s, d, txt, b) VALUES (?, ?, ?, ?, ?)"), odbc::Status::Success);
    using odbc::CType;
    using odbc::SqlType;
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(1, {odbc::Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &i})));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(2, {odbc::Direction::Input, CType::Int16, SqlType::SmallInt, 0, 0, &s})));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(3, {odbc::Direction::Input, CType::Double, SqlType::Double, 0, 0, &d})));
    // With no indicator, ODBC takes the text to end at its NUL. The const_cast only satisfies the
    // buffer's type, since an input parameter is read and not written.
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        4, {odbc::Direction::Input, CType::Char, SqlType::VarChar, 200, 0, const_cast<char*>(text), 0, nullptr})));
    // The blob needs an explicit length through the indicator, because it contains zero bytes and
    // has no terminator.
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        5, {odbc::Direction::Input, CType::Binary, SqlType::LongVarBinary, 0, 0, blob.data(), blobLen, &blobLen})));
    ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));
    ASSERT_TRUE(conn_->Commit());

    // SQLite's driver turns a REAL into text with 15 digits before it
    // converts; the exact form has to be asked for in the statement.
    Exec(*conn_, GetParam() == Engine::SQLite ? "SELECT i, s, printf('%!.17g', d), txt, b FROM t"
                                              : "SELECT i, s, d, txt, b FROM t");
    ASSERT_EQ(conn_->Fetch(), odbc::Status::Success);
    std::int64_t ri = 0, rs = 0;
    double rd = 0;
    std::string rt;
    std::vector<std::uint8_t> rb;
    bool isNull = true;
    // Columns are read from left to right, the order that every ODBC driver has to support for
    // reading column data.
    EXPECT_TRUE(odbc::Succeeded(conn_->GetInt(1, ri, isNull)));
    EXPECT_TRUE(odbc::Succeeded(conn_->GetInt(2, rs, isNull)));
    EXPECT_TRUE(odbc::Succeeded(conn_->GetDouble(3, rd, isNull)));
    EXPECT_TRUE(odbc::Succeeded(conn_->GetText(4, rt, isNull)));
    EXPECT_TRUE(odbc::Succeeded(conn_->GetBinary(5, rb, isNull)));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(ri, i);
    EXPECT_EQ(rs, s);
    EXPECT_EQ(rd, d);
    EXPECT_EQ(rt, text);
    EXPECT_EQ(rb, blob);
    // One row was inserted, so a second fetch must find the end of the result.
    EXPECT_EQ(conn_->Fetch(), odbc::Status::NoData);
}

TEST_P(OdbcConnectionTest, LongTextsAreReadInPiecesWithoutLimit)
{
    // MariaDB's TEXT ends at 65535 bytes, too few for the 100000 bytes built here, hence
    // MEDIUMTEXT.
    Exec(*conn_, "CREATE TABLE t (txt " + std::string(GetParam() == Engine::SQLite ? "TEXT" : "MEDIUMTEXT") + ")");
    std::string text;
    // Running numbers make a lost, repeated or swapped piece visible: the text begins
    // "0é1,2,3,4,5,6,7é8,". The two-byte é shifts the offsets and can fall across the border
    // between two pieces, where its halves must be joined again.
    for (int k = 0; text.size() < 100000; ++k)
        text += std::to_string(k) + (k % 7 == 0 ? "\xc3\xa9" : ",");
    conn_->ResetStatement();
    ASSERT_EQ(conn_->Prepare("INSERT INTO t (txt) VALUES (?)"), odbc::Status::Success);
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        1, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::LongVarChar, 0, 0, text.data(), 0, nullptr})));
    ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));

    Exec(*conn_, "SELECT txt FROM t");
    ASSERT_EQ(conn_->Fetch(), odbc::Status::Success);
    std::string back;
    bool isNull = true;
    ASSERT_TRUE(odbc::Succeeded(conn_->GetText(1, back, isNull)));
    EXPECT_EQ(back.size(), text.size());
    EXPECT_EQ(back, text);
}

TEST_P(OdbcConnectionTest, NullValuesAreReportedAndLeaveTheTargetAlone)
{
    Exec(*conn_, "CREATE TABLE t (i INT, txt VARCHAR(10))");
    Exec(*conn_, "INSERT INTO t (i, txt) VALUES (NULL, NULL)");
    Exec(*conn_, "SELECT i, txt FROM t");
    ASSERT_EQ(conn_->Fetch(), odbc::Status::Success);
    // The values 77 and "kept" stand in the targets beforehand, so the test can tell a target left
    // alone from one set to zero or emptied.
    std::int64_t i = 77;
    std::string txt = "kept";
    bool isNull = false;
    EXPECT_TRUE(odbc::Succeeded(conn_->GetInt(1, i, isNull)));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(i, 77);
    // Cleared again, so that the text read has to report the NULL itself and cannot profit from
    // the flag of the read before.
    isNull = false;
    EXPECT_TRUE(odbc::Succeeded(conn_->GetText(2, txt, isNull)));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(txt, "kept");
}

TEST_P(OdbcConnectionTest, AFailedStatementLeavesItsDiagnostics)
{
    Exec(*conn_, "CREATE TABLE t (id INT PRIMARY KEY)");
    Exec(*conn_, "INSERT INTO t (id) VALUES (1)");
    conn_->ResetStatement();
    // Calls ExecDirect rather than Exec, which would fail the test on the very error that is
    // wanted here.
    EXPECT_EQ(conn_->ExecDirect("INSERT INTO t (id) VALUES (1)"), odbc::Status::Error);
    // Diagnostics belong to the statement handle and the next ODBC call on it discards them, so
    // they are collected straight after the failure and before any reset.
    conn_->CollectErrors();
    ASSERT_FALSE(conn_->Errors().Empty());
    // SQLite's driver says HY000 for nearly everything; its native code
    // names the constraint failure.
    if (GetParam() == Engine::SQLite)
        EXPECT_EQ(conn_->Errors().NativeError(), 19);
    else
        EXPECT_EQ(conn_->Errors().SqlState(), "23000");
    EXPECT_FALSE(conn_->Errors().Entries().front().message.empty());

    conn_->ResetStatement();
    EXPECT_EQ(conn_->ExecDirect("SELECT nothing FROM nowhere"), odbc::Status::Error);
    conn_->CollectErrors();
    EXPECT_FALSE(conn_->Errors().Empty());
}

// Both matching rows really change, from 0 to 9, so the count is 2 whether a driver counts rows
// found or rows altered.
TEST_P(OdbcConnectionTest, RowCountTellsHowManyRowsAnUpdateChanged)
{
    Exec(*conn_, "CREATE TABLE t (id INT, v INT)");
    Exec(*conn_, "INSERT INTO t (id, v) VALUES (1, 0), (2, 0), (3, 5)");
    Exec(*conn_, "UPDATE t SET v = 9 WHERE v = 0");
    EXPECT_EQ(conn_->RowCount(), 2);
    // No row has v = 100; this is a case in which Exec may get NoData and has to accept it.
    Exec(*conn_, "UPDATE t SET v = 9 WHERE v = 100");
    EXPECT_EQ(conn_->RowCount(), 0);
}

// A mere prefix of the name must not be found, and neither must a name carrying a quote and a
// second statement. The last check shows that the table outlived that attempt.
TEST_P(OdbcConnectionTest, TableExistsMatchesTheExactNameOnly)
{
    Exec(*conn_, "CREATE TABLE tq_a_b (id INT)");
    ASSERT_TRUE(conn_->Commit());
    EXPECT_TRUE(conn_->TableExists("tq_a_b"));
    EXPECT_FALSE(conn_->TableExists("tqXaXb"));
    EXPECT_FALSE(conn_->TableExists("tq_a"));
    EXPECT_FALSE(conn_->TableExists("tq_a_b'; DROP TABLE tq_a_b; --"));
    EXPECT_TRUE(conn_->TableExists("tq_a_b"));
}

TEST_P(OdbcConnectionTest, ParameterArraysInsertManyRowsInOneExecute)
{
    Exec(*conn_, "CREATE TABLE t (id INT, name VARCHAR(20))");
    constexpr std::size_t kRows = 250;
    // Twenty characters, as the column allows, and a NUL. All names lie in one flat array with a
    // fixed step, so row r starts at r * 21; the last one, r = 249, starts at byte 5229.
    constexpr std::size_t kWidth = 21;
    std::vector<std::int32_t> ids(kRows);
    std::vector<char> names(kRows * kWidth, '\0');
    std::vector<odbc::Length> nameLen(kRows);
    for (std::size_t r = 0; r < kRows; ++r) {
        ids[r] = static_cast<std::int32_t>(r + 1);
        const std::string n = "row " + std::to_string(r + 1);
        std::memcpy(&names[r * kWidth], n.data(), n.size());
        nameLen[r] = static_cast<odbc::Length>(n.size());
    }
    conn_->ResetStatement();
    ASSERT_EQ(conn_->Prepare("INSERT INTO t (id, name) VALUES (?, ?)"), odbc::Status::Success);
    // From here one Execute takes 250 rows, element r of each bound array forming row r. Each
    // array must hold at least that many elements.
    ASSERT_TRUE(odbc::Succeeded(conn_->SetParamsetSize(kRows)));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        1, {odbc::Direction::Input, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0, ids.data()})));
    // For an array of texts the buffer length is also the distance from one element to the next,
    // so it must equal the step used to fill names. The real length of each text comes from
    // nameLen.
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        2, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, 20, 0, names.data(),
            static_cast<odbc::Length>(kWidth), nameLen.data()})));
    ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));
    ASSERT_TRUE(conn_->Commit());
    EXPECT_EQ(Count(*conn_, "t"), static_cast<std::int64_t>(kRows));
    // The last row is the telling one: an error in the element step adds up row by row and is
    // largest here.
    Exec(*conn_, "SELECT name FROM t WHERE id = 250");
    ASSERT_EQ(conn_->Fetch(), odbc::Status::Success);
    std::string name;
    bool isNull = true;
    ASSERT_TRUE(odbc::Succeeded(conn_->GetText(1, name, isNull)));
    EXPECT_EQ(name, "row 250");
}

// Rows read a block at a time, by the driver's row arrays and by this
// layer's own row-by-row form, are the rows Fetch and the column reads give:
// numbers at both ends of their range, NULLs, empty texts and texts cut to
// the element with their whole length told, across every block boundary;
// after a block the next row reads with Fetch, and blocks go on after it.
TEST_P(OdbcConnectionTest, RowsFetchedInBlocksAreTheRowsFetchedOneByOne)
{
    Exec(*conn_, "CREATE TABLE t (k INT, i BIGINT, txt VARCHAR(20))");
    constexpr std::size_t kRows = 300;
    std::vector<std::int32_t> keys(kRows);
    std::vector<std::int64_t> numbers(kRows);
    std::vector<odbc::Length> numberLen(kRows, 0);
    constexpr std::size_t kWidth = 21;
    std::vector<char> texts(kRows * kWidth, '\0');
    std::vector<odbc::Length> textLen(kRows);
    for (std::size_t r = 0; r < kRows; ++r) {
        keys[r] = static_cast<std::int32_t>(r);
        // Rows 1 and 2 take the two ends of the 64-bit range. The others are spread out beyond 32
        // bits: with a 64-bit size_t, row 3 gives 3 * 2654435761 - 4000000000 = 3963307283.
        numbers[r] = r == 1   ? std::numeric_limits<std::int64_t>::min()
                     : r == 2 ? std::numeric_limits<std::int64_t>::max()
                              : static_cast<std::int64_t>(r * 2654435761u) - 4000000000;
        // Every fifth number is NULL. For a fixed-size type the indicator matters only as that
        // mark; the 0 in the other rows is not a length.
        numberLen[r] = r % 5 == 0 ? odbc::kNullData : 0;
        // Lengths run from 0 to 11 and the letter changes with the row: row 15 is "ppp". Row 12 is
        // empty without being NULL, while row 7 is NULL by the rule two lines on, so both cases
        // occur.
        const std::string text(r % 12, static_cast<char>('a' + r % 26));
        std::memcpy(&texts[r * kWidth], text.data(), text.size());
        textLen[r] = r % 7 == 0 ? odbc::kNullData : static_cast<odbc::Length>(text.size());
    }
    conn_->ResetStatement();
    ASSERT_EQ(conn_->Prepare("INSERT INTO t (k, i, txt) VALUES (?, ?, ?)"), odbc::Status::Success);
    ASSERT_TRUE(odbc::Succeeded(conn_->SetParamsetSize(kRows)));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        1, {odbc::Direction::Input, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0, keys.data()})));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        2, {odbc::Direction::Input, odbc::CType::Int64, odbc::SqlType::BigInt, 0, 0, numbers.data(), 0,
            numberLen.data()})));
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        3, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, 20, 0, texts.data(),
            static_cast<odbc::Length>(kWidth), textLen.data()})));
    ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));
    ASSERT_TRUE(conn_->Commit());

    struct Read {
        std::int64_t k = -1;
        std::int64_t i = 0;
        bool iNull = false;
        std::string txt;
        bool txtNull = false;
    };
    // The reference is read back with Fetch and the single column reads, not taken from the arrays
    // above, since the test compares the two ways of reading.
    std::vector<Read> expected;
    Exec(*conn_, "SELECT k, i, txt FROM t ORDER BY k");
    while (conn_->Fetch() == odbc::Status::Success) {
        Read row;
        bool kNull = false;
        ASSERT_TRUE(odbc::Succeeded(conn_->GetInt(1, row.k, kNull)));
        ASSERT_TRUE(odbc::Succeeded(conn_->GetInt(2, row.i, row.iNull)));
        ASSERT_TRUE(odbc::Succeeded(conn_->GetText(3, row.txt, row.txtNull)));
        expected.push_back(row);
    }
    ASSERT_EQ(expected.size(), kRows);
    // Checks the reference itself for its special rows; otherwise both ways of reading could agree
    // on wrong data.
    EXPECT_EQ(expected[1].i, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(expected[5].iNull);
    EXPECT_TRUE(expected[7].txtNull);
    EXPECT_EQ(expected[12].txt, "");

    struct Way {
        const char* name;
        std::size_t blockRows;
        bool driver;  // else the layer's own row-by-row form
    };
    // The sizes put block borders in different places. With 128, the blocks hold 128, 128 and 43
    // rows with one row fetched singly after the first; with 7, the last block holds 5. With 1000,
    // a single short block brings all 300 rows and the next call must report the end.
    const Way ways[] = {{"driver, a row a block", 1, true},
                        {"driver, 7 rows a block", 7, true},
                        {"driver, 128 rows a block", 128, true},
                        {"driver, more rows a block than there are", 1000, true},
                        {"row by row, 7 rows a block", 7, false},
                        {"row by row, more rows a block than there are", 1000, false}};
    // Texts here reach 11 characters, so many are cut. Row 11 arrives as "lll" while its indicator
    // still says 11.
    constexpr odbc::Length kElement = 4;  // three bytes and the NUL
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::size_t n = way.blockRows;
        std::vector<std::int64_t> k(n), i(n);
        std::vector<char> txt(n * kElement);
        std::vector<odbc::Length> kInd(n), iInd(n), txtInd(n);
        // The columns point into the vectors above, which therefore must not be resized while
        // blocks are being fetched.
        const std::vector<odbc::BlockColumn> columns{{odbc::CType::Int64, k.data(), 0, kInd.data()},
                                                     {odbc::CType::Int64, i.data(), 0, iInd.data()},
                                                     {odbc::CType::Char, txt.data(), kElement, txtInd.data()}};
        Exec(*conn_, "SELECT k, i, txt FROM t ORDER BY k");
        std::size_t next = 0;
        for (int block = 0;; ++block) {
            // Starts at a value other than 0, so that the end of the rows has to set the count to
            // 0 itself.
            std::size_t fetched = 99;
            // The qualified name switches off virtual dispatch and runs the base class's own
            // implementation on the same connection, even where the driver's class overrides it.
            const odbc::Status s = way.driver ? conn_->FetchBlock(columns, n, fetched)
                                              : conn_->odbc::Connection::FetchBlock(columns, n, fetched);
            if (s == odbc::Status::NoData) {
                EXPECT_EQ(fetched, 0u);
                break;
            }
            ASSERT_TRUE(odbc::Succeeded(s)) << "block " << block;
            // A success without rows would keep this loop going for ever, as it ends at NoData or
            // at a failed assertion.
            ASSERT_GT(fetched, 0u);
            ASSERT_LE(fetched, n);
            // r restarts with each block while next counts on through the whole result, so a row
            // skipped or repeated at a border shifts all later comparisons.
            for (std::size_t r = 0; r < fetched; ++r, ++next) {
                SCOPED_TRACE(next);
                ASSERT_LT(next, expected.size());
                const Read& want = expected[next];
                EXPECT_EQ(k[r], want.k);
                EXPECT_EQ(iInd[r] == odbc::kNullData, want.iNull);
                // When the indicator says NULL the value slot means nothing, so it is not
                // compared.
                if (!want.iNull) {
                    EXPECT_EQ(i[r], want.i);
                }
                EXPECT_EQ(txtInd[r] == odbc::kNullData, want.txtNull);
                if (!want.txtNull) {
                    EXPECT_EQ(txtInd[r], static_cast<odbc::Length>(want.txt.size()));
                    // Building the string from a bare pointer relies on the NUL that ends each
                    // element, cut texts included.
                    EXPECT_EQ(std::string(&txt[r * kElement]), want.txt.substr(0, kElement - 1));
                }
            }
            // Mixes in one ordinary Fetch after the first block. It must give the very next row,
            // and the following block must continue behind it. When one block already took
            // everything there is no such row.
            if (block == 0 && next < expected.size()) {
                ASSERT_EQ(conn_->Fetch(), odbc::Status::Success);
                std::int64_t key = -1;
                bool isNull = true;
                ASSERT_TRUE(odbc::Succeeded(conn_->GetInt(1, key, isNull)));
                EXPECT_EQ(key, expected[next].k);
                ++next;
            }
        }
        EXPECT_EQ(next, expected.size());
    }
    // The handle reads a row a fetch again for the next statement.
    EXPECT_EQ(Count(*conn_, "t"), static_cast<std::int64_t>(kRows));
}

// The journal prepares a few statements in turn within every operation; each
// must run with its own parameters, give its own rows, and survive direct
// statements, commits, a rollback, a failure and more statements than the
// connection keeps prepared.
TEST_P(OdbcConnectionTest, StatementsPreparedInTurnRunWithTheirOwnParametersAndRows)
{
    Exec(*conn_, "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
    ASSERT_TRUE(conn_->Commit());
    const bool sqlite = GetParam() == Engine::SQLite;
    // SQLite's driver keeps statements prepared only when it takes them for
    // queries; its inserts come as the journal sends them.
    const std::string insert =
        std::string(sqlite ? "WITH q AS (SELECT 1) " : "") + "INSERT INTO t (id, name) VALUES (?, ?)";
    const std::string select = "SELECT name FROM t WHERE id = ?";
    // These buffers are shared by the lambdas below. Bindings hold their addresses, so a value may
    // be written after Prepare as long as it is there before Execute.
    std::int64_t id = 0;
    char name[21] = {};
    odbc::Length nameLength = 0;
    const auto bindId = [&](int number) {
        odbc::Parameter p;
        p.cType = odbc::CType::Int64;
        p.sqlType = odbc::SqlType::BigInt;
        p.buffer = &id;
        return conn_->BindParameter(number, p);
    };
    // Returns the status instead of asserting, since one step wants its insert refused. Texts must
    // fit in 20 characters: the copy is cut there, but nameLength is taken from the uncut text.
    const auto insertRow = [&](std::int64_t row, const std::string& text) {
        conn_->ResetStatement();
        if (!odbc::Succeeded(conn_->Prepare(insert)))
            return odbc::Status::Error;
        id = row;
        std::snprintf(name, sizeof name, "%s", text.c_str());
        nameLength = static_cast<odbc::Length>(text.size());
        odbc::Parameter p;
        p.cType = odbc::CType::Char;
        p.sqlType = odbc::SqlType::VarChar;
        p.columnSize = 20;
        p.buffer = name;
        p.bufferLength = sizeof name;
        p.indicator = &nameLength;
        bindId(1);
        EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, p)));
        const odbc::Status s = conn_->Execute();
        // The WITH prefix makes SQLite's driver treat the insert as a query, so the result is
        // fetched to show that it is empty.
        if (odbc::Succeeded(s) && sqlite) {
            EXPECT_EQ(conn_->Fetch(), odbc::Status::NoData) << "an insert gives no rows";
        }
        return s;
    };
    // Gives an empty string when the row does not exist, which is how the rollback further down is
    // checked. The closing reset frees the result, so that a commit or rollback can follow at
    // once.
    const auto nameOf = [&](std::int64_t row) {
        conn_->ResetStatement();
        EXPECT_TRUE(odbc::Succeeded(conn_->Prepare(select)));
        id = row;
        bindId(1);
        EXPECT_TRUE(odbc::Succeeded(conn_->Execute()));
        std::string text;
        bool isNull = true;
        if (conn_->Fetch() == odbc::Status::Success) {
            EXPECT_TRUE(odbc::Succeeded(conn_->GetText(1, text, isNull)));
        }
        conn_->ResetStatement();
        return text;
    };

    struct Step {
        const char* name;
        std::function<void()> between;
    };
    const Step steps[] = {
        {"back to back", [] {}},
        {"a direct statement between", [&] { EXPECT_EQ(Count(*conn_, "t"), Count(*conn_, "t")); }},
        {"a commit between", [&] { conn_->ResetStatement(); EXPECT_TRUE(conn_->Commit()); }},
        {"more statements than are kept between",
         [&] {
             // The number is part of the SQL text, so these are 12 different statements, and the
             // loop after it prepares 12 more.
             for (int n = 0; n < 12; ++n)
                 Exec(*conn_, "SELECT " + std::to_string(n) + " FROM t WHERE id = -1");
             for (int n = 0; n < 12; ++n) {
                 conn_->ResetStatement();
                 EXPECT_TRUE(odbc::Succeeded(conn_->Prepare("SELECT id + " + std::to_string(n) + " FROM t")));
                 EXPECT_TRUE(odbc::Succeeded(conn_->Execute()));
             }
         }},
        {"a refused insert between", [&] { EXPECT_FALSE(odbc::Succeeded(insertRow(1, "again"))); }},
    };
    // Each of the five steps uses two ids, one before its interruption and one after it, so the
    // loop leaves next at 11. Id 1 exists from the first step on, which is why the last step's
    // insert of 1 is refused as a duplicate key.
    std::int64_t next = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::int64_t first = next;
        ASSERT_TRUE(odbc::Succeeded(insertRow(next, "row " + std::to_string(next))));
        ++next;
        EXPECT_EQ(nameOf(first), "row " + std::to_string(first));
        step.between();
        ASSERT_TRUE(odbc::Succeeded(insertRow(next, "row " + std::to_string(next))));
        EXPECT_EQ(nameOf(next), "row " + std::to_string(next));
        // Asks for the earlier row again right after the later one, so an execution that kept the
        // previous parameter or the previous rows would show.
        EXPECT_EQ(nameOf(first), "row " + std::to_string(first));
        ++next;
    }
    // Commits the ten rows first, so that the rollback can take back the eleventh alone.
    conn_->ResetStatement();
    ASSERT_TRUE(conn_->Commit());
    ASSERT_TRUE(odbc::Succeeded(insertRow(next, "rolled back")));
    conn_->ResetStatement();
    ASSERT_TRUE(conn_->Rollback());
    EXPECT_EQ(nameOf(next), "");
    ASSERT_TRUE(odbc::Succeeded(insertRow(next, "after the rollback")));
    EXPECT_EQ(nameOf(next), "after the rollback");
    // Id 11 was inserted, rolled back and inserted again, so there are 11 rows and the count
    // equals next.
    EXPECT_EQ(Count(*conn_, "t"), next);
}

// A statement run again binds what its own execution was given: values
// changed in the same buffers, a buffer moved, a NULL, another type, and
// (without a reset) one parameter bound anew beside the others it keeps.
TEST_P(OdbcConnectionTest, AStatementRunAgainTakesTheBindingsOfItsOwnExecution)
{
    Exec(*conn_, "CREATE TABLE t (id INT, n BIGINT, name VARCHAR(20))");
    const std::string insert = std::string(GetParam() == Engine::SQLite ? "WITH q AS (SELECT 1) " : "") +
                               "INSERT INTO t (id, n, name) VALUES (?, ?, ?)";
    std::int64_t id = 0, numberA = 0, numberB = 0;
    char textA[21] = {}, textB[21] = {}, numberText[21] = {};
    odbc::Length textLength = 0, numberLength = 0;
    const auto intParam = [](std::int64_t* buffer, odbc::Length* indicator) {
        return odbc::Parameter{odbc::Direction::Input, odbc::CType::Int64, odbc::SqlType::BigInt, 0, 0, buffer,
                               0, indicator};
    };
    // Both text buffers share textLength, so setText must be called for the buffer in use before
    // each Execute that is to send a new text.
    const auto textParam = [&](char* buffer) {
        return odbc::Parameter{odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, 20, 0, buffer,
                               21, &textLength};
    };
    const auto setText = [&](char* buffer, const std::string& text) {
        std::snprintf(buffer, 21, "%s", text.c_str());
        textLength = static_cast<odbc::Length>(text.size());
    };
    struct Run {
        const char* name;
        bool reset;  // else the statement runs again as it is, with `bind` added
        std::function<void()> bind;
        const char* expected;  // id, n, name as read back
    };
    // The order matters: runs reuse the buffers that earlier ones filled, and the last builds on
    // the bindings of the one before it. The ids rise from run to run, so reading back by id gives
    // the rows in the order of the runs.
    const Run runs[] = {
        {"first", true,
         [&] {
             id = 1, numberA = 10, setText(textA, "alpha");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, intParam(&numberA, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textA))));
         },
         "1 10 alpha"},
        {"the same buffers with new values", true,
         [&] {
             id = 2, numberA = 20, setText(textA, "beta");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, intParam(&numberA, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textA))));
         },
         "2 20 beta"},
        {"the text in another buffer", true,
         [&] {
             id = 3, numberA = 30, setText(textB, "gamma");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, intParam(&numberA, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textB))));
         },
         "3 30 gamma"},
        {"a NULL number", true,
         [&] {
             // The buffer holds 40 but the indicator says NULL, and the indicator must win. Later
             // runs bind without this indicator, so its NULL must not carry over to them.
             id = 4, numberA = 40, numberLength = odbc::kNullData, setText(textB, "delta");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, intParam(&numberA, &numberLength))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textB))));
         },
         "4 NULL delta"},
        {"the number as a text", true,
         [&] {
             // The same parameter now comes as characters, "50", and is converted for the BIGINT
             // column. The next run binds it as a number again, so the type must follow the
             // binding both ways.
             id = 5, setText(numberText, "50"), setText(textA, "epsilon");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(
                 conn_->BindParameter(2, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, 20, 0,
                                          numberText, 21, nullptr})));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textA))));
         },
         "5 50 epsilon"},
        {"the number in another buffer", true,
         [&] {
             id = 6, numberB = 60, setText(textA, "zeta");
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&id, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(2, intParam(&numberB, nullptr))));
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(3, textParam(textA))));
         },
         "6 60 zeta"},
        {"again without a reset, the id bound anew", false,
         [&] {
             // Parameter 1 now points at numberA, while 2 still points at numberB (60) and 3 at
             // textA ("zeta"). That gives "70 60 zeta"; the old id 6 would appear if the new
             // binding were ignored.
             numberA = 70;
             EXPECT_TRUE(odbc::Succeeded(conn_->BindParameter(1, intParam(&numberA, nullptr))));
         },
         "70 60 zeta"},
    };
    std::vector<std::string> expected;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Without the reset there is no new Prepare either: the statement executes again with the
        // bindings it still has.
        if (run.reset) {
            conn_->ResetStatement();
            ASSERT_EQ(conn_->Prepare(insert), odbc::Status::Success);
        }
        run.bind();
        ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));
        expected.push_back(run.expected);
    }
    std::vector<std::string> back;
    Exec(*conn_, "SELECT id, n, name FROM t ORDER BY id");
    while (conn_->Fetch() == odbc::Status::Success) {
        std::int64_t rowId = 0, n = 0;
        std::string name;
        bool idNull = false, nNull = false, nameNull = false;
        ASSERT_TRUE(odbc::Succeeded(conn_->GetInt(1, rowId, idNull)));
        ASSERT_TRUE(odbc::Succeeded(conn_->GetInt(2, n, nNull)));
        ASSERT_TRUE(odbc::Succeeded(conn_->GetText(3, name, nameNull)));
        back.push_back(std::to_string(rowId) + " " + (nNull ? std::string("NULL") : std::to_string(n)) + " " + name);
    }
    // Compares whole lists, so a missing or extra row fails as well as a wrong value.
    EXPECT_EQ(back, expected);
}

// The insert is left uncommitted when the connection closes, and a fresh session must not find it.
// The table was committed before, so the count can run at all. A statement on the closed
// connection has to return Error.
TEST_P(OdbcConnectionTest, ClosingRollsBackAndClosingTwiceIsHarmless)
{
    Exec(*conn_, "CREATE TABLE t (id INT)");
    ASSERT_TRUE(conn_->Commit());
    Exec(*conn_, "INSERT INTO t (id) VALUES (1)");
    conn_->Close();
    conn_->Close();
    EXPECT_FALSE(conn_->IsOpen());
    EXPECT_EQ(conn_->ExecDirect("SELECT 1"), odbc::Status::Error);
    auto again = Connect();
    ASSERT_TRUE(again);
    EXPECT_EQ(Count(*again, "t"), 0);
}

TEST_P(OdbcConnectionTest, OutputParametersComeBackFromAProcedure)
{
    if (GetParam() == Engine::SQLite)
        GTEST_SKIP() << "SQLite has no stored procedures";
    // The body contains semicolons but goes to the server as one statement; the DELIMITER command
    // belongs to the command-line client and is not needed here.
    Exec(*conn_, "CREATE PROCEDURE tq_twice(IN a INT, OUT b INT) BEGIN SET b = a * 2; END");
    std::int32_t in = 21, out = 0;
    odbc::Length outLength = 0;
    conn_->ResetStatement();
    ASSERT_TRUE(odbc::Succeeded(conn_->Prepare("{CALL tq_twice(?, ?)}")));
    ASSERT_TRUE(odbc::Succeeded(
        conn_->BindParameter(1, {odbc::Direction::Input, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0, &in})));
    // For an output parameter the driver writes to the buffer and the indicator, so both must
    // outlive Execute. The procedure returns no rows, so the value, 21 * 2 = 42, is there as soon
    // as Execute is done.
    ASSERT_TRUE(odbc::Succeeded(conn_->BindParameter(
        2, {odbc::Direction::Output, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0, &out, 0, &outLength})));
    ASSERT_TRUE(odbc::Succeeded(conn_->Execute()));
    EXPECT_EQ(out, 42);
}

TQ_INSTANTIATE_ENGINES(OdbcConnectionTest);

// A bare semicolon would end the value and let "PWD=x" count as a keyword of its own, so such a
// value goes into braces. Inside them a closing brace is doubled: "a}b;" becomes "{a}}b;}". Plain
// and empty values stay without braces.
TEST(OdbcConnectionString, ValuesThatCouldAddKeywordsAreBraced)
{
    struct Row {
        const char* name;
        const char* value;
        const char* expected;
    } rows[] = {
        {"plain", "abc", "K=abc"},
        {"semicolon", "a;PWD=x", "K={a;PWD=x}"},
        {"closing brace doubled", "a}b;", "K={a}}b;}"},
        {"blank at the end", "abc ", "K={abc }"},
        {"empty", "", "K="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(odbc::ConnectionString().Add("K", row.value).Text(), row.expected);
    }
    // The starting text already ends in a semicolon, so no second one may be put before UID.
    EXPECT_EQ(odbc::ConnectionString("DSN=x;").Add("UID", "u").Text(), "DSN=x;UID=u");
}

// Seven records go in, with states 42000 to 42006; the first five stay, up to 42004, and each
// message of 600 characters is cut to 512. The list's own state is that of its first record.
TEST(OdbcErrorList, KeepsTheFirstFiveRecordsWithMessagesCut)
{
    odbc::ErrorList list;
    for (int i = 0; i < 7; ++i)
        list.Add({"4200" + std::to_string(i), i, std::string(600, 'x')});
    ASSERT_EQ(list.Entries().size(), 5u);
    EXPECT_EQ(list.SqlState(), "42000");
    EXPECT_EQ(list.Entries().back().sqlState, "42004");
    EXPECT_EQ(list.Entries().front().message.size(), 512u);
    odbc::ErrorList other;
    // A record without a state is reported as HY000, ODBC's general error, both by the list and in
    // the described text.
    other.Add({"", 5, "busy"});
    EXPECT_EQ(other.SqlState(), "HY000");
    EXPECT_EQ(other.Entries().front().Describe(), "[HY000] (5) busy");
}

}  // namespace
