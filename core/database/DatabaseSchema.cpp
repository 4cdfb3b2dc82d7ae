/*
 * Holds the database schema once, as a list of table descriptions, and renders it as DDL text for
 * several engines. BuildTables fills the list, SchemaTables keeps it for the life of the program,
 * and the renderers walk a table's columns, keys and indexes to build each statement. MySQL and
 * SQLite have renderers of their own. The other route is generic: GenericCreateTable and
 * GenericCreateIndex write neutral type words, which RewriteGenericDdl then replaces for the
 * chosen dialect. A change to a type word therefore has to be matched in the replacement lists.
 */
#include "core/database/DatabaseSchema.h"

#include <stdexcept>

namespace {

// `length` is read for VarChar only; the other types leave it at 0. A VarChar column without a
// length would come out as VARCHAR(0).
SchemaColumn Column(std::string name, ColumnType type, bool notNull = false, int length = 0)
{
    SchemaColumn c;
    c.name = std::move(name);
    c.type = type;
    c.notNull = notNull;
    c.length = length;
    return c;
}

// A constraint name together with a referenced table marks a foreign key. The referenced column is
// not stored, because it is always taken to be that table's primary key.
SchemaColumn ForeignKeyColumn(std::string name, ColumnType type, bool notNull, std::string constraint,
                              std::string references)
{
    SchemaColumn c = Column(std::move(name), type, notNull);
    c.constraint = std::move(constraint);
    c.references = std::move(references);
    return c;
}

// A constraint name with empty `references` is what marks a primary key; InlineConstraint,
// PrimaryKeyOf and MySqlCreateTable all go by this. notNull stays false, as the key itself already
// demands a value on these identity columns.
SchemaColumn PrimaryKeyColumn(std::string name, ColumnType type, std::string constraint)
{
    SchemaColumn c = Column(std::move(name), type);
    c.constraint = std::move(constraint);
    return c;
}

// valid_from, and valid_to for the tables whose rows end, both referencing
// the operation journal: the columns every versioned table starts with.
std::vector<SchemaColumn> VersionColumns(const std::string& shortName, bool withValidTo)
{
    // The short name keeps constraint names distinct between tables: "spots" gives tqc_fk_spots_of
    // for valid_from and tqc_fk_spots_ot for valid_to. valid_from is required, while valid_to may
    // be NULL.
    std::vector<SchemaColumn> cols;
    cols.push_back(
        ForeignKeyColumn("valid_from", ColumnType::Int, true, "tqc_fk_" + shortName + "_of", "tqt_operations"));
    if (withValidTo)
        cols.push_back(
            ForeignKeyColumn("valid_to", ColumnType::Int, false, "tqc_fk_" + shortName + "_ot", "tqt_operations"));
    return cols;
}

// The order matters: a table comes after the tables it references, so creating them from first to
// last finds each target in place. For example, tqt_gels stands before tqt_spots and tqt_matches
// before tqt_vectors. Tables with an Identity column carry a tqs_ name in their last field; the
// others leave it empty.
std::vector<SchemaTable> BuildTables()
{
    using T = ColumnType;
    std::vector<SchemaTable> tables;

    // In a key entry the third field is the referenced table, and an empty one makes the entry the
    // primary key.
    tables.push_back({"tqt_versions",
                      {Column("object", T::VarChar, false, 20), Column("version", T::Int, true)},
                      {{"tqc_pk_versions", {"object"}, ""}},
                      {},
                      ""});

    tables.push_back({"tqt_operations",
                      {Column("id", T::Identity), Column("user_name", T::VarChar, false, 128),
                       Column("date_time", T::DateTime, true), Column("oper_type", T::VarChar, true, 20),
                       Column("exper_id", T::Int)},
                      {{"tqc_pk_operations", {"id"}, ""}},
                      {},
                      "tqs_operations"});

    // Both constraints are given as table keys here, not on their columns. SqliteCreateTable
    // therefore has to look up the name of the identity key in `keys`, and MySqlCreateTable treats
    // this table's `virtual` column specially by name.
    tables.push_back({"tqt_experiments",
                      {Column("valid_from", T::Int, true), Column("id", T::Identity),
                       Column("global_id", T::UniqueId), Column("virtual", T::Bit, true),
                       Column("process_id", T::SessionId)},
                      {{"tqc_fk_experiments_of", {"valid_from"}, "tqt_operations"},
                       {"tqc_pk_experiments", {"id"}, ""}},
                      {},
                      "tqs_experiments"});

    {
        SchemaTable t{"tqt_object_info", VersionColumns("object_info", true), {}, {}, "tqs_object_info"};
        t.columns.push_back(PrimaryKeyColumn("id", T::Identity, "tqc_pk_object_info"));
        // The table refers to itself. The column is nullable, so a row can stand without a parent
        // row.
        t.columns.push_back(
            ForeignKeyColumn("object_info_id", T::Int, false, "tqc_fk_object_info_i", "tqt_object_info"));
        t.columns.push_back(ForeignKeyColumn("exper_id", T::Int, false, "tqc_fk_object_info_e", "tqt_experiments"));
        t.columns.push_back(Column("object_id", T::Int));
        t.columns.push_back(Column("object_type", T::VarChar, true, 10));
        t.columns.push_back(Column("info_type", T::VarChar, true, 20));
        t.columns.push_back(Column("value_str", T::VarChar, false, 4000));
        t.columns.push_back(Column("value_int", T::Int));
        t.columns.push_back(Column("value_real", T::Double));
        t.indexes = {{"tqti_object_info1", {"exper_id", "object_type", "object_id", "info_type", "valid_from"}},
                     {"tqti_object_info3", {"object_info_id", "valid_from"}},
                     {"tqti_object_info4", {"valid_from"}},
                     {"tqti_object_info5", {"valid_to"}},
                     {"tqti_object_info6", {"object_type", "info_type", "object_id", "value_int"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_groups", VersionColumns("groups", false), {}, {}, ""};
        t.columns.push_back(ForeignKeyColumn("exper_id", T::Int, false, "tqc_fk_groups_e", "tqt_experiments"));
        t.columns.push_back(Column("id", T::SmallInt));
        t.columns.push_back(Column("src_exper_id", T::Int));
        t.columns.push_back(Column("src_group_id", T::SmallInt));
        // The key pairs `id` with `exper_id`, so the same group id can occur in several
        // experiments. The second entry points back to this table; its two columns are nullable,
        // and a row with NULL there is not checked against any source.
        t.keys = {{"tqc_pk_groups", {"exper_id", "id"}, ""},
                  {"tqc_fk_groups_g", {"src_exper_id", "src_group_id"}, "tqt_groups"}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_gels", VersionColumns("gels", false), {}, {}, ""};
        t.columns.push_back(ForeignKeyColumn("exper_id", T::Int, false, "tqc_fk_gels_e", "tqt_experiments"));
        t.columns.push_back(Column("id", T::SmallInt));
        t.keys = {{"tqc_pk_gels", {"exper_id", "id"}, ""}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_spots", VersionColumns("spots", true), {}, {}, ""};
        t.columns.push_back(Column("exper_id", T::Int, true));
        t.columns.push_back(Column("gel_id", T::SmallInt, true));
        t.columns.push_back(Column("id", T::Int, true));
        t.columns.push_back(Column("actv", T::Bit, true));
        for (const char* c : {"x", "y", "r", "intn"})
            t.columns.push_back(Column(c, T::Real, true));
        t.columns.push_back(Column("flags", T::Int, true));
        t.columns.push_back(Column("data", T::Blob, true));
        // A reference over two columns cannot be written behind one column, so it is a table key.
        // It leads to the primary key (exper_id, id) of tqt_gels, and through that table on to the
        // experiment.
        t.keys = {{"tqc_fk_spots_g", {"exper_id", "gel_id"}, "tqt_gels"}};
        // The trailing `true` asks for a clustered index, not a unique one. Since no key covers
        // the spot columns, the same spot can have several rows that differ in valid_from.
        t.indexes = {{"tqti_spots1", {"exper_id", "gel_id", "id", "valid_from"}, true},
                     {"tqti_spots2", {"valid_from"}},
                     {"tqti_spots3", {"valid_to"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_superspots", VersionColumns("superspots", false), {}, {}, "tqs_superspots"};
        t.columns.push_back(PrimaryKeyColumn("id", T::Identity, "tqc_pk_superspots"));
        t.columns.push_back(Column("global_id", T::UniqueId));
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_spot_superspots", VersionColumns("spot_ss", true), {}, {}, ""};
        t.columns.push_back(Column("exper_id", T::Int, true));
        t.columns.push_back(Column("gel_id", T::SmallInt, true));
        t.columns.push_back(Column("spot_id", T::Int, true));
        t.columns.push_back(ForeignKeyColumn("ss_id", T::Int, true, "tqc_fk_spot_ss_ss", "tqt_superspots"));
        t.keys = {{"tqc_fk_spot_ss_g", {"exper_id", "gel_id"}, "tqt_gels"}};
        t.indexes = {{"tqti_spot_superspots1", {"exper_id", "gel_id", "spot_id", "valid_from"}, true},
                     {"tqti_spot_superspots2", {"ss_id", "valid_to"}},
                     {"tqti_spot_superspots3", {"valid_to"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_superspot_sets", VersionColumns("ss_sets", true), {}, {}, ""};
        t.columns.push_back(ForeignKeyColumn("exper_id", T::Int, false, "tqc_fk_ss_sets_e", "tqt_experiments"));
        t.columns.push_back(Column("ss_set_id", T::Int));
        t.columns.push_back(Column("id", T::Int));
        t.columns.push_back(ForeignKeyColumn("ss_id", T::Int, true, "tqc_fk_ss_sets_ss", "tqt_superspots"));
        t.indexes = {{"tqti_superspot_sets0", {"exper_id", "ss_set_id", "id"}, true},
                     {"tqti_superspot_sets1", {"ss_id", "exper_id", "valid_to"}},
                     {"tqti_superspot_sets2", {"exper_id", "valid_to", "ss_id"}},
                     {"tqti_superspot_sets3", {"valid_to"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_matches", VersionColumns("matches", false), {}, {}, "tqs_matches"};
        t.columns.push_back(PrimaryKeyColumn("id", T::Identity, "tqc_pk_matches"));
        t.columns.push_back(Column("exper0_id", T::Int, true));
        t.columns.push_back(Column("exper1_id", T::Int, true));
        t.columns.push_back(Column("gel0_id", T::SmallInt, true));
        t.columns.push_back(Column("gel1_id", T::SmallInt, true));
        // Each side has its own experiment and gel, so a match can join gels of two different
        // experiments.
        t.keys = {{"tqc_fk_matches_g0", {"exper0_id", "gel0_id"}, "tqt_gels"},
                  {"tqc_fk_matches_g1", {"exper1_id", "gel1_id"}, "tqt_gels"}};
        t.indexes = {{"tqti_matches1", {"exper0_id", "gel0_id"}}, {"tqti_matches2", {"exper1_id", "gel1_id"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_vectors", VersionColumns("vectors", true), {}, {}, ""};
        // Only the match is a foreign key. The spot ids cannot be, because tqt_spots has no
        // primary key to refer to.
        t.columns.push_back(ForeignKeyColumn("match_id", T::Int, true, "tqc_fk_vectors_m", "tqt_matches"));
        t.columns.push_back(Column("spot0_id", T::Int, true));
        t.columns.push_back(Column("spot1_id", T::Int, true));
        t.columns.push_back(Column("vec_type", T::Char1, true));
        t.indexes = {{"tqti_vectors1", {"match_id", "spot0_id"}, true},
                     {"tqti_vectors2", {"match_id", "spot1_id"}},
                     {"tqti_vectors3", {"valid_from"}},
                     {"tqti_vectors4", {"valid_to"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_mesh_coords", VersionColumns("mesh_coords", true), {}, {}, ""};
        t.columns.push_back(ForeignKeyColumn("match_id", T::Int, true, "tqc_fk_mesh_coords_m", "tqt_matches"));
        t.columns.push_back(Column("row_id", T::SmallInt, true));
        t.columns.push_back(Column("col_id", T::SmallInt, true));
        t.columns.push_back(Column("inverse", T::Bit, true));
        for (const char* c : {"x0", "y0", "x1", "y1"})
            t.columns.push_back(Column(c, T::Real, true));
        t.indexes = {{"tqti_mesh_coords1", {"match_id", "row_id", "col_id"}, true},
                     {"tqti_mesh_coords2", {"valid_to"}}};
        tables.push_back(std::move(t));
    }

    {
        SchemaTable t{"tqt_analysis_sets", VersionColumns("analysis_sets", true), {}, {}, ""};
        t.columns.push_back(Column("exper_id", T::Int, true));
        t.columns.push_back(Column("anset_id", T::Int, true));
        // ss_id may be NULL although the experiment and set columns may not, so a row can name a
        // set without a superspot.
        t.columns.push_back(ForeignKeyColumn("ss_id", T::Int, false, "tqc_fk_analysis_sets_ss", "tqt_superspots"));
        t.columns.push_back(Column("removed", T::Bit, true));
        t.indexes = {{"tqti_analysis_sets1", {"exper_id", "anset_id", "ss_id"}, true},
                     {"tqti_analysis_sets2", {"ss_id", "valid_to"}},
                     {"tqti_analysis_sets3", {"valid_to"}}};
        tables.push_back(std::move(t));
    }
    return tables;
}

// The separator goes in only once there is text before it: "a" and "b" give "a,b", one part stays
// as it is, and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += separator;
        out += p;
    }
    return out;
}

std::string ColumnList(const std::vector<std::string>& columns)
{
    return std::string("(").append(Join(columns, ",")).append(")");
}

// A referenced table's key, which MySQL wants spelled out.
std::vector<std::string> PrimaryKeyOf(const std::string& tableName)
{
    // Goes through SchemaTables, so BuildTables must not call this: the static list would be asked
    // for while it is still being initialized.
    const SchemaTable& t = SchemaTableNamed(tableName);
    // A key on a column is tried first, then the table keys. tqt_matches answers `id` from its
    // column, while tqt_gels answers exper_id and id from its key list.
    for (const SchemaColumn& c : t.columns)
        if (!c.constraint.empty() && c.references.empty())
            return {c.name};
    for (const SchemaKey& k : t.keys)
        if (k.references.empty())
            return k.columns;
    // Reached for a table such as tqt_spots, which has indexes but no primary key. A new foreign
    // key to such a table fails here when its MySQL statement is built.
    throw std::logic_error("schema: table without primary key: " + tableName);
}

std::string CreateTable(const std::string& name, const std::vector<std::string>& lines, const char* suffix = "")
{
    return "CREATE TABLE " + name + " (\n  " + Join(lines, ",\n  ") + "\n)" + suffix;
}

// The type words of the generic statements, each with its leading blank.
std::string GenericType(const SchemaColumn& c)
{
    // The words and their leading blanks are also the search texts of GenericDialectReplacements.
    // A word changed here and not there would reach the engine unreplaced.
    switch (c.type) {
    case ColumnType::Int: return " INT";
    case ColumnType::SmallInt: return " SMALLINT";
    case ColumnType::Real: return " REAL";
    case ColumnType::Bit: return " BIT";
    case ColumnType::Char1: return " CHAR(1)";
    case ColumnType::VarChar: return " VARCHAR(" + std::to_string(c.length) + ")";
    case ColumnType::DateTime: return " DATETIME";
    case ColumnType::Double: return " DOUBLE";
    case ColumnType::Blob: return " BLOB";
    case ColumnType::Identity: return " INT IDENTITY";
    // NOT NULL is part of the type text because the Oracle and Access lists replace the whole
    // phrase at once; NotNull therefore adds nothing for this type.
    case ColumnType::UniqueId: return " UNIQUEIDENTIFIER NOT NULL DEFAULT NEWID()";
    // A placeholder, not a type of any engine. Every dialect list replaces it, so a generic
    // statement has to pass through RewriteGenericDdl before it is run.
    case ColumnType::SessionId: return " SPID_TYPE";
    }
    return "";
}

// The experiment's virtual flag is nullable with a default on MySQL.
bool IsMySqlDefaultedFlag(const SchemaTable& t, const SchemaColumn& c)
{
    return t.name == "tqt_experiments" && c.name == "virtual";
}

std::string MySqlType(const SchemaTable& t, const SchemaColumn& c)
{
    // Tested before the type, since the general Bit case would give the column no default.
    if (IsMySqlDefaultedFlag(t, c))
        return " BIT DEFAULT 0";
    switch (c.type) {
    case ColumnType::Double: return " FLOAT(53)";
    // A spot's outline record grows with the spot; BLOB's 64 KiB could refuse
    // a large one, so the column takes up to 16 MiB.
    case ColumnType::Blob: return " MEDIUMBLOB";
    // MySQL accepts AUTO_INCREMENT only on a column that is a key, which the primary key
    // constraint in the same statement provides.
    case ColumnType::Identity: return " INT AUTO_INCREMENT";
    case ColumnType::UniqueId: return " VARCHAR(16) DEFAULT ''";
    case ColumnType::SessionId: return " VARCHAR(100)";
    default: return GenericType(c);
    }
}

std::string SqliteType(const SchemaColumn& c)
{
    switch (c.type) {
    // Has to be exactly INTEGER: SQLite refuses AUTOINCREMENT on a column declared INT.
    case ColumnType::Identity: return " INTEGER";
    // SQLite wants parentheses around a default that is an expression. Sixteen random bytes in hex
    // make a text of 32 characters.
    case ColumnType::UniqueId: return " TEXT NOT NULL DEFAULT (lower(hex(randomblob(16))))";
    case ColumnType::SessionId: return " INT";
    default: return GenericType(c);
    }
}

std::string NotNull(const SchemaColumn& c)
{
    return c.notNull && c.type != ColumnType::UniqueId ? " NOT NULL" : "";
}

std::string InlineConstraint(const SchemaColumn& c)
{
    if (c.constraint.empty())
        return "";
    // The reference names no column, which means the primary key of the referenced table. For
    // match_id of tqt_vectors the result is " CONSTRAINT tqc_fk_vectors_m REFERENCES tqt_matches".
    return " CONSTRAINT " + c.constraint + (c.references.empty() ? " PRIMARY KEY" : " REFERENCES " + c.references);
}

std::string TableConstraint(const SchemaKey& k, bool withReferencedColumns)
{
    if (k.references.empty())
        return "CONSTRAINT " + k.name + " PRIMARY KEY " + ColumnList(k.columns);
    // With the referenced columns, the gel key of tqt_spots ends in "FOREIGN KEY (exper_id,gel_id)
    // REFERENCES tqt_gels (exper_id,id)"; without them it stops after the table name.
    std::string s = "CONSTRAINT " + k.name + " FOREIGN KEY " + ColumnList(k.columns) + " REFERENCES " + k.references;
    if (withReferencedColumns)
        s.append(" ").append(ColumnList(PrimaryKeyOf(k.references)));
    return s;
}

// A primary key on the identity column alone.
bool IsIdentityKey(const SchemaTable& table, const SchemaKey& key)
{
    // True for the key of tqt_operations on `id`. False for tqt_versions, whose single key column
    // is a VarChar, and for keys of two columns such as that of tqt_gels.
    if (!key.references.empty() || key.columns.size() != 1)
        return false;
    for (const SchemaColumn& c : table.columns)
        if (c.name == key.columns[0])
            return c.type == ColumnType::Identity;
    return false;
}

std::string ShortName(const SchemaTable& t)
{
    // Relies on the prefix being there: a longer name without it would lose its first four
    // characters, and a name shorter than four would throw.
    return t.name.substr(4);  // without "tqt_"
}

}  // namespace

const std::vector<SchemaTable>& SchemaTables()
{
    // Built on the first call and never changed afterwards, so references to its tables stay valid
    // while the program runs.
    static const std::vector<SchemaTable> tables = BuildTables();
    return tables;
}

const SchemaTable& SchemaTableNamed(std::string_view name)
{
    for (const SchemaTable& t : SchemaTables())
        if (t.name == name)
            return t;
    // An unknown name is an error in the caller and throws, so the returned reference always
    // belongs to a real table.
    throw std::out_of_range("schema: no table " + std::string(name));
}

std::string SchemaVersionInsert()
{
    // The object text must stay equal to the one in SchemaVersionQuery, or the stored version
    // would not be found again.
    return "INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA'," + std::to_string(kSchemaVersion) + ")";
}

std::string SchemaVersionQuery()
{
    return "SELECT version FROM tqt_versions WHERE object = 'TQ_SCHEMA'";
}

std::string GenericCreateTable(const SchemaTable& table)
{
    std::vector<std::string> lines;
    // Column constraints stay behind their column and table keys follow after all columns. Indexes
    // are not part of this statement; GenericCreateIndex makes one statement for each.
    for (const SchemaColumn& c : table.columns)
        lines.push_back(c.name + GenericType(c) + NotNull(c) + InlineConstraint(c));
    for (const SchemaKey& k : table.keys)
        lines.push_back(TableConstraint(k, false));
    return CreateTable(table.name, lines);
}

std::string GenericCreateIndex(const SchemaTable& table, const SchemaIndex& index)
{
    return std::string(index.clustered ? "CREATE CLUSTERED INDEX " : "CREATE INDEX ") + index.name + " ON " +
           table.name + " " + ColumnList(index.columns);
}

std::string MySqlCreateTable(const SchemaTable& table)
{
    std::vector<std::string> lines;
    std::vector<std::string> primary;
    std::vector<std::string> foreign;
    for (const SchemaColumn& c : table.columns) {
        // The schema marks this flag as notNull, so NotNull has to be bypassed to keep the column
        // nullable.
        lines.push_back(c.name + MySqlType(table, c) + (IsMySqlDefaultedFlag(table, c) ? "" : NotNull(c)));
        if (c.constraint.empty())
            continue;
        // MySQL parses a REFERENCES behind a column and ignores it, so every
        // key becomes a table constraint.
        const SchemaKey key{c.constraint, {c.name}, c.references};
        (c.references.empty() ? primary : foreign).push_back(TableConstraint(key, true));
    }
    for (const SchemaKey& k : table.keys)
        (k.references.empty() ? primary : foreign).push_back(TableConstraint(k, true));
    // Keys were gathered apart from the columns so that the statement lists columns, then primary
    // keys, then foreign keys, whatever order the schema has them in.
    lines.insert(lines.end(), primary.begin(), primary.end());
    lines.insert(lines.end(), foreign.begin(), foreign.end());
    // Indexes are created along with the table, so MySQL needs no separate index statements. The
    // clustered mark is dropped.
    for (const SchemaIndex& i : table.indexes)
        lines.push_back("INDEX " + i.name + " " + ColumnList(i.columns));
    // The schema lists no index for this table. This one has no name, so MySQL chooses it.
    if (table.name == "tqt_experiments")
        lines.push_back("INDEX (valid_from)");
    return CreateTable(table.name, lines, " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

std::string SqliteCreateTable(const SchemaTable& table)
{
    std::vector<std::string> lines;
    for (const SchemaColumn& c : table.columns) {
        std::string line = c.name + SqliteType(c) + NotNull(c);
        if (c.type == ColumnType::Identity) {
            // Only INTEGER PRIMARY KEY AUTOINCREMENT gives ids that are never
            // used again, so the key moves behind its column.
            std::string key = c.constraint;
            // For tqt_experiments the column has no constraint name, so tqc_pk_experiments is
            // picked up from the table keys. For tqt_matches no table key fits and the column's
            // own name stays.
            for (const SchemaKey& k : table.keys)
                if (IsIdentityKey(table, k))
                    key = k.name;
            line += " CONSTRAINT " + key + " PRIMARY KEY AUTOINCREMENT";
        } else {
            line += InlineConstraint(c);
        }
        // SQLite does not enforce the length in VARCHAR(n) or CHAR(1), so a CHECK does. vec_type
        // of tqt_vectors gets the constraint tqc_len_vectors_vec_type with length(vec_type) <= 1.
        // NULL passes the check.
        if (c.type == ColumnType::VarChar || c.type == ColumnType::Char1) {
            const int length = c.type == ColumnType::VarChar ? c.length : 1;
            line += " CONSTRAINT tqc_len_" + ShortName(table) + "_" + c.name + " CHECK (length(" + c.name +
                    ") <= " + std::to_string(length) + ")";
        }
        lines.push_back(line);
    }
    // An identity key already stands behind its column, and SQLite refuses a table with two
    // primary keys.
    for (const SchemaKey& k : table.keys)
        if (!IsIdentityKey(table, k))
            lines.push_back(TableConstraint(k, false));
    return CreateTable(table.name, lines);
}

std::string SqliteCreateIndex(const SchemaTable& table, const SchemaIndex& index)
{
    // SQLite has no clustered indexes, so `clustered` is ignored and each index becomes an
    // ordinary one.
    return "CREATE INDEX " + index.name + " ON " + table.name + " " + ColumnList(index.columns);
}

// The pairs are applied from first to last to the whole statement, each one seeing the result of
// those before it. Matching is case-sensitive and includes the leading blank, so the lower-case
// table and column names are not touched.
const std::vector<std::pair<std::string, std::string>>& GenericDialectReplacements(GenericDialect dialect)
{
    static const std::vector<std::pair<std::string, std::string>> sqlServer = {
        {" CLOB", " TEXT"}, {" BLOB", " IMAGE"}, {" DOUBLE", " FLOAT(53)"}, {" SPID_TYPE", " INT"}};
    // Without IDENTITY the id column is a plain INT that no longer counts by itself. BLOB is not
    // listed because Oracle has that type.
    static const std::vector<std::pair<std::string, std::string>> oracle = {
        {" IDENTITY", " "},
        {" UNIQUEIDENTIFIER NOT NULL DEFAULT NEWID()", " RAW(32) DEFAULT SYS_GUID()"},
        {" CLUSTERED", " "},
        {" DATETIME", " DATE"},
        {" BIT", " NUMBER(1)"},
        {" DOUBLE", " FLOAT(53)"},
        {" SPID_TYPE", " VARCHAR(100)"}};
    static const std::vector<std::pair<std::string, std::string>> mySql = {
        {" IDENTITY", " "}, {" CLUSTERED", " "}, {" DOUBLE", " FLOAT(53)"}, {" SPID_TYPE", " VARCHAR(100)"}};
    // The closing bracket makes the length exact: value_str with VARCHAR(4000) becomes MEMO, while
    // user_name with VARCHAR(128) stays. A long column of a new length needs its own pair, as an
    // Access text field ends at 255 characters.
    static const std::vector<std::pair<std::string, std::string>> access = {
        {" INT IDENTITY", " AUTOINCREMENT"},
        {" UNIQUEIDENTIFIER NOT NULL DEFAULT NEWID()", " GUID NOT NULL"},
        {" CLUSTERED", " "},
        {" CLOB", " MEMO"},
        {" BLOB", " MEMO"},
        {" VARCHAR(500)", " MEMO"},
        {" VARCHAR(3000)", " MEMO"},
        {" VARCHAR(4000)", " MEMO"},
        {" ON DELETE CASCADE", " "},
        {" SPID_TYPE", " INT"}};
    switch (dialect) {
    case GenericDialect::SqlServer: return sqlServer;
    case GenericDialect::Oracle: return oracle;
    case GenericDialect::MySql: return mySql;
    case GenericDialect::Access: return access;
    }
    // Only a value outside the enumeration gets here; it is treated as Access.
    return access;
}

std::string RewriteGenericDdl(std::string statement, GenericDialect dialect)
{
    for (const auto& [word, text] : GenericDialectReplacements(dialect)) {
        // The search resumes behind the inserted text, so a replacement is not scanned again for
        // its own word and the loop ends. For Oracle, "id INT IDENTITY" matches at 6, the nine
        // characters become one blank, and the search goes on from 7.
        for (std::size_t at = statement.find(word); at != std::string::npos; at = statement.find(word, at + text.size()))
            statement.replace(at, word.size(), text);
    }
    return statement;
}
