#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The stored schema: fourteen `tqt_` tables with their `tqc_` constraints and
// `tqti_` indexes, held once as data and written out in three forms:
//
// - generic: the statements whose type words each server engine rewrites
//   before it runs them (`GenericDialectReplacements`); every type word keeps
//   one leading blank, which is how the rewriting finds it;
// - MySQL: foreign keys as table constraints with their column lists, indexes
//   inside CREATE TABLE, AUTO_INCREMENT, InnoDB with utf8mb4;
// - SQLite: identity columns as INTEGER PRIMARY KEY AUTOINCREMENT (ids are
//   never reused), a length check on every text column (SQLite does not limit
//   VARCHAR by itself), indexes as statements of their own.
//
// Every form has the same tables, columns, null rules and constraint and
// index names.
inline constexpr int kSchemaVersion = 42;

enum class ColumnType {
    Int,
    SmallInt,
    Real,
    Bit,
    Char1,
    VarChar,   // with a length
    DateTime,
    Double,
    Blob,
    Identity,  // an integer numbered by the database
    UniqueId,  // a globally unique id made by the database
    SessionId  // the type of a server session id
};

struct SchemaColumn {
    std::string name;
    ColumnType type = ColumnType::Int;
    int length = 0;  // VarChar only
    bool notNull = false;
    // A single-column constraint written behind the column: a foreign key to
    // `references`, or the primary key when `references` is empty.
    std::string constraint;
    std::string references;
};

// A constraint written after the columns.
struct SchemaKey {
    std::string name;
    std::vector<std::string> columns;
    std::string references;  // empty: the primary key
};

struct SchemaIndex {
    std::string name;
    std::vector<std::string> columns;
    bool clustered = false;
};

struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;
    std::vector<SchemaKey> keys;
    std::vector<SchemaIndex> indexes;
    std::string sequence;  // the Oracle sequence of its identity, or empty
};

// The tables in creation order (every table after those it references).
const std::vector<SchemaTable>& SchemaTables();
const SchemaTable& SchemaTableNamed(std::string_view name);

// "INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA',42)".
std::string SchemaVersionInsert();
// "SELECT version FROM tqt_versions WHERE object = 'TQ_SCHEMA'".
std::string SchemaVersionQuery();

std::string GenericCreateTable(const SchemaTable& table);
// CREATE [CLUSTERED] INDEX name ON table (columns).
std::string GenericCreateIndex(const SchemaTable& table, const SchemaIndex& index);
std::string MySqlCreateTable(const SchemaTable& table);
std::string SqliteCreateTable(const SchemaTable& table);
std::string SqliteCreateIndex(const SchemaTable& table, const SchemaIndex& index);

// The engines whose type words rewrite the generic statements.
enum class GenericDialect { SqlServer, Oracle, MySql, Access };

// The (generic word, engine text) pairs, applied in this order, each word
// with its leading blank.
const std::vector<std::pair<std::string, std::string>>& GenericDialectReplacements(GenericDialect dialect);
std::string RewriteGenericDdl(std::string statement, GenericDialect dialect);
