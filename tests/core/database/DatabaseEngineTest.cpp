// The database manager on both engines: schema, bound values, BLOB records,
// over-long values, versions, operations and the dialect texts, each run on
// a database of its own.
#include "core/database/DatabaseSchema.h"
#include "tests/core/database/DatabaseEngineFixture.h"

#include <algorithm>
#include <regex>
#include <set>

namespace {

using DatabaseEngineTest = DatabaseEngineFixture;

// Puts names in a set so that comparisons do not depend on the order in which an engine's
// catalogue lists them.
std::set<std::string> AsSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

// The expected names are gathered from SchemaTables and the found ones from the engine's own
// catalogue, so a table, index or foreign key missing on either side fails the comparison. The
// fixed numbers are the 14 tables and version 42.
TEST_P(DatabaseEngineTest, CreationMakesEveryTableIndexConstraintAndVersion42)
{
    std::set<std::string> tables, indexes, constraints;
    for (const SchemaTable& t : SchemaTables()) {
        tables.insert(t.name);
        for (const SchemaIndex& i : t.indexes)
            indexes.insert(i.name);
        // Foreign keys are described in two places, on a single column or as a key of the table.
        // Both kinds go into one set, and entries without a reference are left out because the
        // catalogue side looks at foreign keys alone.
        for (const SchemaColumn& c : t.columns)
            if (!c.references.empty())
                constraints.insert(c.constraint);
        for (const SchemaKey& k : t.keys)
            if (!k.references.empty())
                constraints.insert(k.name);
    }
    // Guards the expected side: a set drops repeated names, so two tables described under one name
    // would show up here as 13.
    ASSERT_EQ(tables.size(), 14u);
    std::set<std::string> foundTables, foundIndexes, foundConstraints;
    if (IsSqlite()) {
        // The name patterns keep out SQLite's internal tables and the indexes it makes by itself
        // for unique and primary keys, whose names start with sqlite_.
        foundTables = AsSet(Column(*db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'tqt%'"));
        foundIndexes = AsSet(Column(*db_, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'tqti%'"));
        // SQLite keeps constraint names only in the table's statement.
        const auto statements = Column(*db_, "SELECT sql FROM sqlite_master WHERE type = 'table'");
        // The space after the name stops a short name from matching the start of a longer one: a
        // search for "CONSTRAINT a1 " does not hit "CONSTRAINT a10 ".
        for (const std::string& name : constraints)
            for (const std::string& sql : statements)
                if (sql.find("CONSTRAINT " + name + " ") != std::string::npos)
                    foundConstraints.insert(name);
    } else {
        // DATABASE() limits the three catalogue queries to the scratch database, since
        // information_schema covers all databases the account can see. The index pattern also
        // leaves out the PRIMARY entries.
        foundTables = AsSet(Column(*db_, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"));
        foundIndexes = AsSet(Column(*db_, "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                          "TABLE_SCHEMA = DATABASE() AND INDEX_NAME LIKE 'tqti%'"));
        foundConstraints = AsSet(Column(*db_, "SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS WHERE "
                                              "CONSTRAINT_SCHEMA = DATABASE() AND CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    }
    EXPECT_EQ(foundTables, tables);
    EXPECT_EQ(foundIndexes, indexes);
    EXPECT_EQ(foundConstraints, constraints);
    // Comparing the whole column with a single value also proves that there is exactly one version
    // row.
    EXPECT_EQ(Column(*db_, SchemaVersionQuery()), std::vector<std::string>{"42"});
}

// Creation has to be repeatable: run over a finished schema it succeeds without a dialog, and the
// version row is neither doubled nor lost.
TEST_P(DatabaseEngineTest, ASecondCreationAcceptsTheExistingDatabase)
{
    EXPECT_TRUE(db_->CreateTables(nullptr)) << db_->ErrorDetails();
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_versions"), 1);
}

// Inserting the version row again must fail as a duplicate key. The second failure, a missing
// table, checks that the answer follows the latest error and does not stick from the one before.
TEST_P(DatabaseEngineTest, ADuplicateVersionRowIsRecognisedAsSuch)
{
    EXPECT_FALSE(db_->RunDdlStatement(SchemaVersionInsert(), nullptr));
    EXPECT_TRUE(db_->LastErrorIsDuplicateKey());
    EXPECT_FALSE(db_->ExecuteSql("SELECT * FROM tqt_nothing"));
    EXPECT_FALSE(db_->LastErrorIsDuplicateKey());
}

// Each text takes three routes: bound in an insert, bound in a comparison, and written into the
// statement by QuoteString. It must read back byte for byte after both writes.
TEST_P(DatabaseEngineTest, TextsWithQuotesWildcardsAndLettersReadBackUnchanged)
{
    const int op = db_->BeginOperation("TEST_TEXTS", 0);
    ASSERT_GT(op, 0);
    // The backslash row matters because MySQL by default treats a backslash in a literal as an
    // escape, while SQLite does not. The letters row holds UTF-8 sequences of two, three and four
    // bytes.
    const struct Row {
        const char* name;
        std::string text;
    } rows[] = {
        {"apostrophe", "it's"},
        {"backslash", "C:\\gels\\new\\"},
        {"percent", "100%"},
        {"underscore", "a_b"},
        {"semicolon", "a;b"},
        {"injection", "'); DROP TABLE tqt_versions;--"},
        {"letters", "Gr\xc3\xb6\xc3\x9f" "e \xce\xb1\xce\xb2 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\xa7\xaa"},
        {"line breaks", "a\nb\r\nc\td"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int id = 0;
        ASSERT_TRUE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_str",
                                           "?,'DATABASE','TEST',?", {SqlParam::Int(op), SqlParam::Text(row.text, 4000)},
                                           id))
            << db_->ErrorDetails();
        EXPECT_EQ(Column(*db_, "SELECT value_str FROM tqt_object_info WHERE id = ?", {SqlParam::Int(id)}),
                  std::vector<std::string>{row.text});
        // The comparison is an equality, so the percent sign and the underscore must count as
        // plain characters. One match also shows that the bound text reaches the engine in the
        // same form as the stored one.
        EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_object_info WHERE value_str = ?", {SqlParam::Text(row.text)}),
                  1);
        // QuoteString, kept for the program's own names, gives the same.
        ASSERT_TRUE(db_->ExecuteSql("UPDATE tqt_object_info SET value_str = " + db_->QuoteString(row.text) +
                                    " WHERE id = " + std::to_string(id)));
        EXPECT_EQ(Column(*db_, "SELECT value_str FROM tqt_object_info WHERE id = ?", {SqlParam::Int(id)}),
                  std::vector<std::string>{row.text});
    }
    // Had the injection row been run as SQL, tqt_versions would be gone and this count would fail.
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_versions"), 1);
}

// Takes a record through the manager's buffer, a bound BLOB parameter and back through ReadRecord.
// Its size and its NUL bytes would expose a step that cuts long values or treats the data as a C
// string.
TEST_P(DatabaseEngineTest, ARecordOf20000BytesWithNulBytesRoundTripsThroughABlob)
{
    const int op = db_->BeginOperation("TEST_BLOB", 0);
    int experiment = 0;
    ASSERT_TRUE(db_->InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(op)}, experiment))
        << db_->ErrorDetails();
    // The spot below names this experiment and gel 1, so both rows are inserted before it.
    ASSERT_TRUE(db_->ExecuteBound("INSERT INTO tqt_gels (valid_from,exper_id,id) VALUES (?,?,1)",
                                  {SqlParam::Int(op), SqlParam::Int(experiment)}));

    std::vector<std::uint8_t> bytes(20000);
    // Since 7 and 256 share no factor, i * 7 runs through all 256 byte values before it repeats.
    // The NULs fall at 0, 256 and so on up to 19968, which makes 79 of them.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7) % 256);  // a NUL every 256 bytes
    DatabaseRecordBuffer& record = db_->Record();
    record.SetWriting(true);
    record.BeginRecord();
    record.Transfer(bytes.data(), bytes.size());
    ASSERT_TRUE(record.EndRecord());
    // The bind calls take addresses, and ODBC reads bound parameters when the statement executes.
    // The length, the three integers and the record buffer must therefore stay alive and unmoved
    // until ExecutePrepared has returned.
    odbc::Length length = static_cast<odbc::Length>(record.Bytes().size());

    std::int32_t op32 = op, experiment32 = experiment, spot = 1;
    ASSERT_TRUE(db_->PrepareStatement("INSERT INTO tqt_spots (valid_from,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) "
                                      "VALUES (?,?,1,?,1,1.5,2.5,3,4,0,?)"));
    ASSERT_TRUE(db_->BindIntParameter(1, &op32));
    ASSERT_TRUE(db_->BindIntParameter(2, &experiment32));
    ASSERT_TRUE(db_->BindIntParameter(3, &spot));
    ASSERT_TRUE(db_->BindBlobParameter(4, record.Bytes().data(), &length));
    ASSERT_TRUE(db_->ExecutePrepared()) << db_->ErrorDetails();
    EXPECT_TRUE(db_->Commit());

    // Emptying the buffer makes sure that the bytes compared at the end came from the database and
    // are not left over from writing.
    record.Bytes().clear();
    ASSERT_TRUE(db_->OpenQuery("SELECT data FROM tqt_spots WHERE exper_id = ?", {SqlParam::Int(experiment)}));
    ASSERT_EQ(db_->Fetch(), DatabaseManager::FetchResult::Row);
    ASSERT_TRUE(db_->ReadRecord(1));
    db_->CloseQuery();
    std::vector<std::uint8_t> back(bytes.size());
    // The same Transfer call now copies out of the buffer. The test does not call
    // SetWriting(false), so it relies on ReadRecord to have turned the buffer to reading.
    record.BeginRecord();
    record.Transfer(back.data(), back.size());
    EXPECT_TRUE(record.EndRecord());
    EXPECT_EQ(back, bytes);
}

// Checks both sides of the limit: 4000 characters are stored, 4001 are refused. The info types
// FITS and LONG tell the accepted row from the refused ones when they are counted at the end.
TEST_P(DatabaseEngineTest, AValueLongerThanItsColumnIsRefusedAndNothingIsWritten)
{
    const int op = db_->BeginOperation("TEST_LONG", 0);
    EXPECT_TRUE(db_->Commit());
    int id = 0;
    EXPECT_TRUE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_str", "?,'DATABASE','FITS',?",
                                       {SqlParam::Int(op), SqlParam::Text(std::string(4000, 'x'), 4000)}, id));
    EXPECT_FALSE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_str",
                                        "?,'DATABASE','LONG',?",
                                        {SqlParam::Int(op), SqlParam::Text(std::string(4001, 'x'), 4000)}, id));
    // 22001 is the standard SQLSTATE for a string too long for its target, so the manager's own
    // refusal looks to a caller like one from the engine.
    EXPECT_EQ(db_->Errors().SqlState(), "22001");
    EXPECT_NE(db_->ErrorDetails().find("4001 characters"), std::string::npos);
    // Past the manager's own check, the engine itself refuses.
    EXPECT_FALSE(db_->ExecuteSql("INSERT INTO tqt_object_info (valid_from,object_type,info_type,value_str) VALUES (" +
                                 std::to_string(op) + ",'DATABASE','LONG','" + std::string(4001, 'y') + "')"));
    // Here the value that is too long is the object type, with 11 characters. The shorter column
    // has to be guarded as well as the one for long texts.
    EXPECT_FALSE(db_->ExecuteBound("INSERT INTO tqt_object_info (valid_from,object_type,info_type) VALUES (?,?,'LONG')",
                                   {SqlParam::Int(op), SqlParam::Text("ELEVEN_CHAR")}));
    // The refused statements must not spoil the transaction: the commit succeeds and the FITS row
    // is kept.
    EXPECT_TRUE(db_->Commit());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'LONG'"), 0);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'FITS'"), 1);
}

// The highest id is deleted on purpose. An engine that simply took the largest id plus one would
// hand it out again, and rows that refer to the old operation would then seem to belong to the new
// one.
TEST_P(DatabaseEngineTest, OperationsCarryTheirTypeUserAndTimeAndIdsAreNeverReused)
{
    const int first = db_->BeginOperation("CREATE_FOLDER", 0);
    const int second = db_->BeginOperation("SET_DEF_IMAGES_PATH", 4);
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    ASSERT_TRUE(db_->ExecuteBound("DELETE FROM tqt_operations WHERE id = ?", {SqlParam::Int(second)}));
    EXPECT_TRUE(db_->Commit());
    EXPECT_GT(db_->BeginOperation("CREATE_FOLDER", 0), second);

    std::string date = db_->FormatDateColumn("date_time", true);
    // The text is meant for a template in which a doubled percent sign stands for one. After an
    // erase, at points to the sign that was kept, and the search goes on behind it, so "%%%%"
    // becomes "%%" and not "%".
    for (std::size_t at = date.find("%%"); at != std::string::npos; at = date.find("%%", at + 1))
        date.erase(at, 1);  // what the printf-style template would make of it
    const auto values = Column(*db_, "SELECT oper_type FROM tqt_operations WHERE id = ?", {SqlParam::Int(first)});
    EXPECT_EQ(values, std::vector<std::string>{"CREATE_FOLDER"});
    const auto when = Column(*db_, "SELECT " + date + " FROM tqt_operations WHERE id = ?", {SqlParam::Int(first)});
    ASSERT_EQ(when.size(), 1u);
    EXPECT_TRUE(std::regex_match(when[0], std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2})"))) << when[0];
    // The operation was begun with experiment 0, which is stored as NULL, not as the number 0.
    EXPECT_EQ(Column(*db_, "SELECT exper_id FROM tqt_operations WHERE id = ?", {SqlParam::Int(first)}),
              std::vector<std::string>{"<null>"});
    const auto user = Column(*db_, "SELECT user_name FROM tqt_operations WHERE id = ?", {SqlParam::Int(first)});
    ASSERT_EQ(user.size(), 1u);
    // The name differs between engines and accounts, so the test asks only that there is one.
    EXPECT_FALSE(user[0].empty() || user[0] == "<null>");
}

// Setting the folder again closes the old row and adds a new one in place of overwriting it. That
// gives two rows, one of them with valid_to still NULL, and the old folder can be found again
// through the history. The second path also carries a quote, a percent sign and a semicolon.
TEST_P(DatabaseEngineTest, TheDefaultImagesFolderKeepsOneCurrentRow)
{
    db_->SetDefaultImagesPath("/data/gels");
    db_->SetDefaultImagesPath("/data/it's 100%_gels;");
    EXPECT_TRUE(db_->Commit());
    EXPECT_EQ(db_->GetDefaultImagesPath(), "/data/it's 100%_gels;");
    const std::string rows = "SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'DEFAULT_IMAGES_PATH'";
    EXPECT_EQ(Count(*db_, rows), 2);
    EXPECT_EQ(Count(*db_, rows + " AND valid_to IS NULL"), 1);
    // Seen from before the second change, the first folder is the one.
    const int second = Count(*db_, "SELECT MAX(valid_from)" + rows.substr(std::string("SELECT COUNT(*)").size()));
    db_->SetHistoryOperation(second);
    EXPECT_EQ(db_->GetDefaultImagesPath(), "/data/gels");
    // Operation 0 ends the view into the past and returns the manager to the current rows.
    db_->SetHistoryOperation(0);
    EXPECT_TRUE(ui_.errors.empty());
}

// Shows that the texts the manager composes are accepted by the real engine. Where the tables hold
// no fitting rows, success of the statement is all that is checked.
TEST_P(DatabaseEngineTest, ScriptsAndDialectFragmentsRunOnTheEngine)
{
    // Each statement ends at "$/", and $1, $2 and $3 are replaced by 5, 6 and 7, also inside
    // quotes. The script thus inserts A5 with version 6 and then updates it to 7, so reading 7
    // proves that both statements ran, in that order.
    ASSERT_TRUE(db_->ExecuteScript(false, "INSERT INTO tqt_versions (object, version) VALUES ('A$1', $2)$/"
                                          "UPDATE tqt_versions SET version = $3 WHERE object = 'A$1'$/",
                                   5, 6, 7));
    EXPECT_EQ(Column(*db_, "SELECT version FROM tqt_versions WHERE object = 'A5'"), std::vector<std::string>{"7"});
    EXPECT_TRUE(db_->ExecuteSql("UPDATE tqt_versions SET version = 8 WHERE object LIKE 'A%'"));
    // Of the two rows in the table, A5 and TQ_SCHEMA, the pattern matches only the first.
    EXPECT_EQ(db_->ChangedRowCount(), 1);

    EXPECT_TRUE(db_->ExecuteSql("SELECT id FROM tqt_matches" + db_->MatchesOfExperimentClause(5))) << db_->ErrorDetails();
    EXPECT_TRUE(db_->ExecuteSql(db_->MatchIdsOfGelQuery(5, 3))) << db_->ErrorDetails();
    EXPECT_TRUE(db_->ExecuteSql("SELECT COUNT(*) FROM tqt_spots s" + db_->IndexHintAfterTable("tqti_spots2", "s") +
                                " WHERE s.valid_from = 1" + db_->VersionFilter("s.")))
        << db_->ErrorDetails();
    // With a history operation set, VersionFilter has to select rows as of that operation, not the
    // current ones. This runs that other form, here with a table alias.
    db_->SetHistoryOperation(3);
    EXPECT_TRUE(db_->ExecuteSql("SELECT id FROM tqt_object_info i1 WHERE 1=1" + db_->VersionFilter("i1.")))
        << db_->ErrorDetails();
    db_->SetHistoryOperation(0);
    EXPECT_EQ(Column(*db_, "SELECT " + db_->CharCodeExpression(65)), std::vector<std::string>{"A"});
    if (IsSqlite()) {
        EXPECT_EQ(Column(*db_, "SELECT 'a' " + db_->ConcatOperator() + " " + db_->CharCodeExpression(10) + " " +
                                   db_->ConcatOperator() + " 'b'"),
                  std::vector<std::string>{"a\nb"});
    }
}

// Follows the two shapes an engine may ask for. Either one statement carries a group of markers
// for each row, or a single group is executed with arrays of n values. The buffers are laid out so
// that the same filling code serves both.
TEST_P(DatabaseEngineTest, BulkRowsInTheEnginesShapesAllArrive)
{
    struct Shape {
        const char* name;
        DatabaseManager::BulkInsertShape shape;
        const char* prefix;  // of the names written
    };
    const Shape shapes[] = {{"rows with records", db_->BulkShape(), "B"},
                            {"rows of numbers and letters", db_->NumericBulkShape(), "C"}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const DatabaseManager::BulkInsertShape& shape = s.shape;
        const std::size_t n = shape.rowsPerExecute;
        std::vector<std::int32_t> versions(n);
        // Each name has a slot of 16 bytes. With array binding the driver gets only the address of
        // slot 0 and finds row i by stepping 16 bytes, the buffer length given in the binding, so
        // the two numbers must agree.
        std::vector<char> names(n * 16, '\0');
        std::vector<odbc::Length> nameLengths(n);
        std::string sql = shape.statementPrefix + "INSERT INTO tqt_versions (object, version) VALUES (?,?)";
        // For three rows in one statement the text ends in "VALUES (?,?),(?,?),(?,?)"; with array
        // binding it keeps its one group.
        const std::size_t groups = shape.multiRowStatement ? n : 1;
        for (std::size_t g = 1; g < groups; ++g)
            sql += ",(?,?)";
        ASSERT_TRUE(db_->PrepareStatement(sql));
        for (std::size_t g = 0; g < groups; ++g) {
            // Group g owns the markers 2g+1 and 2g+2, since ODBC counts from 1: the third group, g
            // = 2, has 5 and 6.
            ASSERT_TRUE(db_->BindParameter(static_cast<int>(2 * g + 1),
                                           {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, 16, 0,
                                            &names[g * 16], 16, &nameLengths[g]}));
            ASSERT_TRUE(db_->BindIntParameter(static_cast<int>(2 * g + 2), &versions[g]));
        }
        // The number of rows per execution is needed for array binding alone. A statement with
        // several groups is a single parameter set and must stay one, or its rows would be sent
        // repeatedly.
        if (!shape.multiRowStatement && n > 1) {
            ASSERT_TRUE(db_->SetParamsetSize(n));
        }
        // Names of changing lengths: each row keeps its own.
        for (int round = 0; round < 2; ++round) {
            // The buffers are refilled after binding, and the second round runs the same prepared
            // statement with the new contents. With n = 100 and prefix B, round 0 writes B0 to B99
            // and round 1 B100 to B199.
            for (std::size_t i = 0; i < n; ++i) {
                const std::string name = s.prefix + std::to_string(round * n + i);
                std::copy(name.begin(), name.end(), &names[i * 16]);
                // No terminator is written, so the length alone says where a name ends in its
                // slot. B9 has two characters and B10 three, so a length shared by all rows would
                // cut or pad some names.
                nameLengths[i] = static_cast<odbc::Length>(name.size());
                versions[i] = static_cast<std::int32_t>(round * n + i);
            }
            ASSERT_TRUE(db_->ExecutePrepared()) << db_->ErrorDetails();
        }
        EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_versions WHERE object LIKE ?", {SqlParam::Text(std::string(s.prefix) + "%")}),
                  static_cast<int>(2 * n));
        // Looks at the last row of round 1 and a middle row of round 0: with n = 100, B199 must
        // hold 199 and B50 must hold 50. A wrong step between rows would pair names with other
        // versions even if the count were right.
        EXPECT_EQ(Count(*db_, "SELECT version FROM tqt_versions WHERE object = ?",
                        {SqlParam::Text(s.prefix + std::to_string(2 * n - 1))}),
                  static_cast<int>(2 * n - 1));
        EXPECT_EQ(Count(*db_, "SELECT version FROM tqt_versions WHERE object = ?",
                        {SqlParam::Text(s.prefix + std::to_string(n / 2))}),
                  static_cast<int>(n / 2));
    }
}

// One third has no finite binary or decimal form, so a text with too few digits would change its
// last bits. It is written once as a bound value and once as a literal from SqlNumber, and both
// are compared for exact equality, without a tolerance.
TEST_P(DatabaseEngineTest, RealsGoInAndComeBackWithEveryBit)
{
    const int op = db_->BeginOperation("TEST_REAL", 0);
    const double third = 1.0 / 3.0;
    int bound = 0, literal = 0;
    ASSERT_TRUE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_real", "?,'DATABASE','R',?",
                                       {SqlParam::Int(op), SqlParam::Real(third)}, bound));
    ASSERT_TRUE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_real",
                                       std::to_string(op) + ",'DATABASE','R'," + SqlNumber(third), literal));
    for (int id : {bound, literal}) {
        ASSERT_TRUE(db_->OpenQuery("SELECT " + db_->ExactRealColumn("value_real") + " FROM tqt_object_info WHERE id = ?",
                                   {SqlParam::Int(id)}));
        ASSERT_EQ(db_->Fetch(), DatabaseManager::FetchResult::Row);
        double back = 0;
        ASSERT_TRUE(db_->ReadDouble(1, back));
        db_->CloseQuery();
        EXPECT_EQ(back, third);
    }
}

// Ending object info rows level by level stops when a level changes nothing,
// so the count of changed rows must be exact however often the statement
// comes, also after a refused one.
TEST_P(DatabaseEngineTest, CountedChangesAreTheRowsEachStatementChanged)
{
    const int op = db_->BeginOperation("TEST_COUNT", 0);
    // i % 2 yields 0, 1, 0, 1, 0, so three rows hold the value 0 and two hold 1.
    for (int i = 0; i < 5; ++i) {
        int id = 0;
        ASSERT_TRUE(db_->InsertReturningId("object_info", "valid_from,object_type,info_type,value_int",
                                           "?,'DATABASE','C',?", {SqlParam::Int(op), SqlParam::Int(i % 2)}, id));
    }
    // The condition on valid_to makes the statement run dry: rows it has ended no longer match, so
    // a second run with the same values changes none.
    const std::string end =
        "UPDATE tqt_object_info SET valid_to = ? WHERE valid_to IS NULL AND info_type = 'C' AND value_int = ?";
    struct Row {
        const char* name;
        std::string statement;
        SqlParams params;
        bool ok;
        std::int64_t changed;
    };
    // The order of the rows matters, as each works on what the ones before it left. The refused
    // update must give -1 and not the count of an earlier statement, and the update after it must
    // count its own two rows again.
    const Row rows[] = {
        {"three rows", end, {SqlParam::Int(op), SqlParam::Int(0)}, true, 3},
        {"the same statement, nothing left", end, {SqlParam::Int(op), SqlParam::Int(0)}, true, 0},
        {"a refused statement", "UPDATE tqt_object_info SET object_type = NULL WHERE info_type = 'C'", {}, false, -1},
        {"the other two rows", end, {SqlParam::Int(op), SqlParam::Int(1)}, true, 2},
        {"a delete", "DELETE FROM tqt_object_info WHERE info_type = 'C' AND value_int = ?", {SqlParam::Int(1)}, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::int64_t changed = -1;
        EXPECT_EQ(db_->ExecuteCountingChanges(row.statement, row.params, changed), row.ok);
        EXPECT_EQ(changed, row.changed);
    }
    // Ending a row keeps it in the table, so of the five rows only the two deleted ones are
    // missing.
    int left = -1;
    ASSERT_TRUE(db_->QueryValue("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'C'", left));
    EXPECT_EQ(left, 3);
}

// After a failure, ReportError returns false and passes the collected errors to the dialog, with
// the text of the statement as the last line of the details.
TEST_P(DatabaseEngineTest, AFailedStatementIsReportedWithItsErrorsAndText)
{
    EXPECT_FALSE(db_->ExecuteSql("SELECT * FROM tqt_nothing"));
    EXPECT_FALSE(db_->ReportError("", true));
    ASSERT_EQ(ui_.errors.size(), 1u);
    const std::string& details = ui_.errors[0].details;
    EXPECT_NE(details.find("tqt_nothing"), std::string::npos);
    // Tests that the details end with the statement. That ending has 39 characters, so a size
    // above 40 leaves room for an engine message before it. It also keeps the subtraction from
    // wrapping round to npos, which would make a failed search look like a match.
    EXPECT_TRUE(details.size() > 40 && details.rfind("\nSQL command: SELECT * FROM tqt_nothing") ==
                                           details.size() - std::string("\nSQL command: SELECT * FROM tqt_nothing").size())
        << details;
}

// Opening must refuse a schema one version too old, with a single message whose advice fits the
// engine: another file for SQLite, an import for the server.
TEST_P(DatabaseEngineTest, ADatabaseAtVersion41IsRefused)
{
    ASSERT_TRUE(db_->ExecuteSql("UPDATE tqt_versions SET version = 41 WHERE object = 'TQ_SCHEMA'"));
    // The first manager has to be gone before the second opens, so that the new version number is
    // committed and visible to it.
    db_.reset();  // commits
    // Drops questions asked during SetUp, so the count below covers the second opening alone.
    core_.askCalls.clear();
    auto db = OpenManager();
    EXPECT_FALSE(db->IsOpen());
    ASSERT_EQ(core_.askCalls.size(), 1u);
    const std::string expected =
        IsSqlite() ? "You have a wrong version of the database. (v.41, it should be v.42)\nPlease create an empty "
                     "database file by changing\n'Options -> Database Settings... -> Access Database File Path'.\nWhen "
                     "you are asked for the Default Images Folder,\nplease choose an empty one."
                   : "You have a wrong version of the database. (v.41, it should be v.42)\nIf this is a database of an "
                     "older Tessarune version, you can create\na new database and transfer the data using the 'Import "
                     "Database' option.";
    EXPECT_EQ(core_.askCalls[0].text, expected);
    EXPECT_FALSE(core_.askCalls[0].warning);
}

// The engines differ when the row is missing. The file engine takes the database for an old
// version and says so through the core, while the server engine reports an error through the
// database dialogs.
TEST_P(DatabaseEngineTest, ADatabaseWithoutAVersionRowIsRefused)
{
    ASSERT_TRUE(db_->ExecuteSql("DELETE FROM tqt_versions"));
    db_.reset();
    core_.askCalls.clear();
    auto db = OpenManager();
    EXPECT_FALSE(db->IsOpen());
    if (IsSqlite()) {
        // A file database without the row is an old one: version 36.
        ASSERT_EQ(core_.askCalls.size(), 1u);
        // The first 67 characters are exactly the opening sentence with the two version numbers.
        // The advice after it is compared in the test for version 41.
        EXPECT_EQ(core_.askCalls[0].text.substr(0, 67),
                  "You have a wrong version of the database. (v.36, it should be v.42)");
    } else {
        ASSERT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(ui_.errors[0].message, "Cannot read the schema version info.\nPlease make sure the DB schema is created.");
        EXPECT_FALSE(ui_.errors[0].withTerminate);
    }
}

TQ_INSTANTIATE_ENGINES(DatabaseEngineTest);

}  // namespace
