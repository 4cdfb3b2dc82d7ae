/*
 * Writes, ends, copies and loads the rows of pair matches through one DatabaseManager. Replacing
 * or deleting erases nothing: it sets `valid_to` on the current rows, and new rows carry the
 * operation in `valid_from`. InsertMatch hands out the id under which SaveMatch, or the smaller
 * Insert and Store methods, file the vectors, mesh nodes and info. On the way back LoadMatches
 * finds the ids, and LoadVectors and LoadMeshCoords fetch the bulk for one id. The Write methods
 * and EndMatchRows leave the commit to their callers, which is what lets SaveMatch join them in
 * one transaction.
 */
#include "core/match/MatchRows.h"

#include "core/database/BulkRows.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"
#include "core/match/TransformMesh.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Three statements, each closed by `$/`. CopyMatches passes the operation as $1, the source
// match's id as $2 and the copy's id as $3, so that argument order is fixed by this text. $id and
// $seq must be resolved before the script runs. Each SELECT takes rows whose `valid_to` is NULL:
// ended versions stay behind, and the copies start their life at the operation.
const char* const kCopyMatchRows =
    "\t\t\t\tINSERT INTO tqt_object_info ($id,valid_from,exper_id,object_type,object_id,info_type,value_int)"
    " \t\t\t\t  SELECT $seq,$1,exper_id,object_type,$3,info_type,value_int"
    " \t\t\t\t  FROM tqt_object_info"
    " \t\t\t\t  WHERE exper_id IS NULL AND object_type = 'MATCH' AND object_id = $2 AND valid_to IS NULL"
    " \t\t\t\t$/"
    "\t\t\t\tINSERT INTO tqt_vectors (valid_from,match_id,spot0_id,spot1_id,vec_type)"
    " \t\t\t\t  SELECT $1,$3,spot0_id,spot1_id,vec_type"
    " \t\t\t\t  FROM tqt_vectors WHERE match_id = $2 AND valid_to IS NULL"
    " \t\t\t\t$/"
    "\t\t\t\tINSERT INTO tqt_mesh_coords (valid_from,match_id,row_id,col_id,inverse,x0,y0,x1,y1)"
    " \t\t\t\t  SELECT $1,$3,row_id,col_id,inverse,x0,y0,x1,y1"
    " \t\t\t\t  FROM tqt_mesh_coords WHERE match_id = $2 AND valid_to IS NULL"
    " \t\t\t\t$/";


// The order is shared by position: WriteMatchInfo lines its four values up with it, and
// LoadMatches joins i1 to i4 in the same order and reads them as columns 6 to 9. Moving an entry
// here alone would file, say, hand counts as secondary counts.
const char* const kInfoTypes[] = {"PRIMARY_VEC_COUNT", "SECONDARY_VEC_COUNT", "HAND_VEC_COUNT", "VALID"};

// The mesh node at (row, column) as a stored row narrows to single precision.
double Narrow(double value)
{
    // The round trip through float drops what single precision cannot hold: 16777217 becomes
    // 16777216. It is applied both on writing and on reading, so a node comes back the same
    // whether the engine keeps the column in single or double precision.
    return static_cast<double>(static_cast<float>(value));
}

}  // namespace

// Works in two commits. Ending the info comes first because LoadMatches joins on it: once that
// commit is through, the match is no longer listed, even if ending its vectors and mesh nodes then
// fails. EndMatchRows ends the same rows without a commit between, for use inside a larger
// transaction.
void MatchRowStore::DeleteMatch(int operation, int matchId)
{
    if (operation < 1)
        return;
    // A refusal is reported and fails a batch line.
    static_cast<void>(
        ObjectInfoStore(db_).InvalidateObjectInfo(operation, 0, 0, std::string("MATCH"), matchId, std::nullopt, -1, 0));
    if (!db_.Commit())
        return;  // reported; the vectors stay with the match they belong to
    if (!db_.ExecuteScript(false,
                           "UPDATE tqt_vectors     SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/"
                           "UPDATE tqt_mesh_coords SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/",
                           operation, matchId)) {
        db_.ReportError("", true);
        return;
    }
    (void)db_.Commit();  // a refusal was reported; the match stays as it was
}

// Reads the whole list of matches before the first insert, so the inserts neither run inside the
// open query nor add rows to it. The join asks for one info type, PRIMARY_VEC_COUNT, which gives
// one row per present match instead of one for each of its info values.
bool MatchRowStore::CopyMatches(int operation, int targetExperimentId, int sourceExperimentId)
{
    std::vector<StoredMatch> matches;
    StoredMatch m;
    const QueryOutcome outcome =
        ForEachRow(db_,
                   "SELECT m.id, exper0_id, exper1_id, gel0_id, gel1_id FROM tqt_matches m, tqt_object_info i"
                   " WHERE exper0_id = ? AND exper1_id = ?   AND object_type = 'MATCH'"
                   " AND info_type = 'PRIMARY_VEC_COUNT'   AND exper_id IS NULL AND object_id = m.id"
                   " AND valid_to IS NULL",
                   {SqlParam::Int(sourceExperimentId), SqlParam::Int(sourceExperimentId)}, [&] {
                       if (!ReadIntOrZero(db_, 1, m.id) || !ReadIntOrZero(db_, 2, m.experiment0) ||
                           !ReadIntOrZero(db_, 3, m.experiment1) || !ReadIntOrZero(db_, 4, m.gel0) ||
                           !ReadIntOrZero(db_, 5, m.gel1))
                           return false;
                       matches.push_back(m);
                       return true;
                   });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return false;
    }
    // Resolved once, ahead of the loop: the result still holds $1 to $3, which ExecuteScript fills
    // in anew for each match.
    const std::string script = db_.ResolveIdPlaceholders(kCopyMatchRows, "tqs_object_info");
    // Moves the experiment ids over while gel ids stay as they are. With source 7 and target 12, a
    // match of gels 31 and 32 stored as (7, 31, 7, 32) is copied as (12, 31, 12, 32).
    const auto inTarget = [&](int experiment) {
        return experiment == sourceExperimentId ? targetExperimentId : experiment;
    };
    const int n = static_cast<int>(matches.size());
    for (int i = 0; i < n; ++i) {
        const StoredMatch& match = matches[static_cast<std::size_t>(i)];
        SetProgressText("Copying matches (" + std::to_string(i + 1) + "/" + std::to_string(n) + ")...");
        int newId = 0;
        // The match row has to come first, since its new id is what the script writes as $3 into
        // the copied rows. A failure ends the copying: if the fifth match fails, the four
        // committed before it remain in the target experiment.
        if (!db_.InsertReturningId("matches", "valid_from,exper0_id,gel0_id,exper1_id,gel1_id", "?,?,?,?,?",
                                   {SqlParam::Int(operation), SqlParam::Int(inTarget(match.experiment0)),
                                    SqlParam::Int(match.gel0), SqlParam::Int(inTarget(match.experiment1)),
                                    SqlParam::Int(match.gel1)},
                                   newId) ||
            !db_.ExecuteScript(false, script, operation, match.id, newId)) {
            db_.ReportError("", true);
            return false;
        }
        if (!db_.Commit())
            return false;
    }
    return true;
}

// Kinds other than 1 and 2 become 'S', which reads back as 0, so a kind of 3 would not survive a
// save and load.
char MatchRowStore::KindLetter(uint8_t kind)
{
    switch (kind) {
    case 1: return 'P';
    case 2: return 'H';
    default: return 'S';
    }
}

// These numbers are repeated in the SQL CASE of LoadVectorsOfRowRun, where they also have to fit
// two bits. A new kind needs both places and KindLetter changed together, or the two ways of
// loading vectors would disagree.
uint8_t MatchRowStore::KindOfLetter(char letter)
{
    switch (letter) {
    case 'P': return 1;
    case 'H': return 2;
    default: return 0;
    }
}

// Leaves the commit to a later step. The row alone does not make the match present: LoadMatches
// passes it over until all four info values exist, so an id without a following SaveMatch or
// StoreMatchInfo stays unseen.
int MatchRowStore::InsertMatch(int operation, int experiment0, int gel0, int experiment1, int gel1)
{
    int id = 0;
    if (!db_.InsertReturningId("matches", "valid_from,exper0_id,gel0_id,exper1_id,gel1_id", "?,?,?,?,?",
                               {SqlParam::Int(operation), SqlParam::Int(experiment0), SqlParam::Int(gel0),
                                SqlParam::Int(experiment1), SqlParam::Int(gel1)},
                               id)) {
        db_.ReportError("", true);
        return 0;
    }
    return id;
}

bool MatchRowStore::WriteVectors(int operation, int matchId, std::span<const StoredVector> vectors)
{
    if (vectors.empty())
        return true;
    using Type = BulkRows::Type;
    // Operation and match id are the same for every row, so they are written into the row pattern
    // and three values a row remain to be bound. For operation 42 and match 7 the pattern is
    // "(42,7,?,?,?)". The indexes 0 to 2 below count those question marks and must agree with the
    // type list.
    BulkRows rows(db_, "INSERT INTO tqt_vectors (valid_from,match_id,spot0_id,spot1_id,vec_type) VALUES ",
                  "(" + std::to_string(operation) + "," + std::to_string(matchId) + ",?,?,?)",
                  {Type::Int32, Type::Int32, Type::Letter});
    for (const StoredVector& vector : vectors) {
        rows.SetInt(0, vector.spot0Id);
        rows.SetInt(1, vector.spot1Id);
        rows.SetLetter(2, KindLetter(vector.kind));
        if (!rows.EndRow())
            return false;
    }
    // Sends the rows still waiting in the last, partly filled batch; leaving it out would lose the
    // end of the list.
    return rows.Flush();
}

// An operation below 1 counts as success, so callers that work in memory only need no branch of
// their own.
bool MatchRowStore::InsertVectors(int operation, int matchId, std::span<const StoredVector> vectors)
{
    if (operation < 1)
        return true;
    if (!WriteVectors(operation, matchId, vectors)) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

bool MatchRowStore::WriteMeshCoords(int operation, int matchId, const TransformMesh& mesh, bool inverse)
{
    if (mesh.IsEmpty())
        return true;
    using Type = BulkRows::Type;
    // `inverse` stands last in the column list so that its constant can close the row pattern
    // behind the six bound values. x0 and y0 take the grid position, x1 and y1 the mapped one;
    // LoadMeshCoords depends on that assignment.
    BulkRows rows(db_, "INSERT INTO tqt_mesh_coords (valid_from,match_id,row_id,col_id,x0,y0,x1,y1,inverse) VALUES ",
                  "(" + std::to_string(operation) + "," + std::to_string(matchId) + ",?,?,?,?,?,?," +
                      (inverse ? "1" : "0") + ")",
                  {Type::Int16, Type::Int16, Type::Double, Type::Double, Type::Double, Type::Double});
    // Row and column ids are SMALLINT: a mesh beyond 32767 nodes a side
    // cannot be stored whole, so it is cut there rather than wrapped.
    const int32_t rowCount = std::min<int32_t>(mesh.rows, INT16_MAX);
    // Cutting at INT16_MAX keeps the casts below exact. A side of 40000 nodes is stored as ids 0
    // to 32766 and loads again with 32767 nodes.
    const int32_t columnCount = std::min<int32_t>(mesh.columns, INT16_MAX);
    for (int32_t r = 0; r < rowCount; ++r) {
        for (int32_t c = 0; c < columnCount; ++c) {
            const MeshNode& node = mesh.At(r, c);
            rows.SetShort(0, static_cast<int16_t>(r));
            rows.SetShort(1, static_cast<int16_t>(c));
            rows.SetDouble(2, Narrow(node.gridX));
            rows.SetDouble(3, Narrow(node.gridY));
            rows.SetDouble(4, Narrow(node.mappedX));
            rows.SetDouble(5, Narrow(node.mappedY));
            if (!rows.EndRow())
                return false;
        }
    }
    return rows.Flush();
}

// The commit at the end covers the open transaction, so vector rows sent by InsertVectors just
// before become permanent together with the mesh.
bool MatchRowStore::InsertMeshCoords(int operation, int matchId, const TransformMesh& mesh, bool inverse)
{
    if (operation < 1)
        return true;
    if (!WriteMeshCoords(operation, matchId, mesh, inverse)) {
        db_.ReportError("", true);
        return false;
    }
    return db_.Commit();
}

// Handles one type at a time: the current row is ended before the new one goes in, which keeps a
// single current row per type. Two would make the join in LoadMatches return the match twice. Zero
// is a real value and is written; {120, -1, 4, -1} replaces the primary and hand counts and leaves
// the other two alone.
bool MatchRowStore::WriteMatchInfo(int operation, int matchId, const MatchInfoValues& values)
{
    ObjectInfoStore store(db_);
    const int given[] = {values.primaryCount, values.secondaryCount, values.handCount, values.valid};
    for (std::size_t i = 0; i < std::size(given); ++i) {
        if (given[i] < 0)
            continue;
        const std::string type = kInfoTypes[i];
        if (!store.InvalidateObjectInfo(operation, 0, 0, std::string("MATCH"), matchId, type, -1, 0))
            return false;
        if (store.InsertObjectInfo(operation, 0, 0, "MATCH", matchId, type, given[i], nullptr, true) < 0)
            return false;
    }
    return true;
}

bool MatchRowStore::StoreMatchInfo(int operation, int matchId, const MatchInfoValues& values)
{
    // The info store reports its own failures.
    const bool ok = operation < 1 || WriteMatchInfo(operation, matchId, values);
    // Kept apart from the return expression on purpose: in `ok && db_.Commit()` the commit would
    // be skipped after a failed write, whereas here it runs in every case.
    const bool committed = db_.Commit();
    return ok && committed;
}

// The clauses for the two spots narrow the update independently: (-1, 55) ends the vectors that
// lead to spot 55 of the second gel, (-1, -1) all current ones of the match. The commit is left to
// the caller.
bool MatchRowStore::InvalidateVectors(int operation, int matchId, int spot0Id, int spot1Id)
{
    if (operation < 1)
        return true;
    std::string sql = "UPDATE tqt_vectors SET valid_to = ? WHERE valid_to IS NULL AND match_id = ?";
    sql += DatabaseManager::AndIntClause("spot0_id", spot0Id);
    sql += DatabaseManager::AndIntClause("spot1_id", spot1Id);
    if (!db_.ExecuteBound(sql, {SqlParam::Int(operation), SqlParam::Int(matchId)})) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

// Ends the rows stored as 'P' or 'S' and keeps those marked 'H', so a match can be computed again
// without losing hand-set vectors. The caller commits.
bool MatchRowStore::InvalidateAutomaticVectors(int operation, int matchId)
{
    if (operation < 1)
        return true;
    if (!db_.ExecuteBound("UPDATE tqt_vectors SET valid_to = ? WHERE valid_to IS NULL AND vec_type <> 'H'"
                          " AND match_id = ?",
                          {SqlParam::Int(operation), SqlParam::Int(matchId)})) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

// Neither commits nor shows an error itself, so SaveMatch can run it as the first step of its
// transaction. If ending the info fails, the script is not run.
bool MatchRowStore::EndMatchRows(int operation, int matchId)
{
    return ObjectInfoStore(db_).InvalidateObjectInfo(operation, 0, 0, std::string("MATCH"), matchId, std::nullopt,
                                                     -1, 0) &&
           db_.ExecuteScript(false,
                             "UPDATE tqt_vectors     SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/"
                             "UPDATE tqt_mesh_coords SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/",
                             operation, matchId);
}

// `replace` is for a match that already has current rows; one fresh from InsertMatch has none to
// end. In both cases `rows.info` needs all four values at 0 or above: a negative one is not
// written, and since LoadMatches asks for all four, the match would not be listed afterwards.
bool MatchRowStore::SaveMatch(int operation, int matchId, bool replace, const MatchRowsToSave& rows)
{
    if (operation < 1)
        return true;
    // The info goes last: until the commit, and after any failure on the
    // way, the match has no current info and is not loaded.
    const auto meshesNext = [&] {
        // Wrapped to return true so that it can stand in the chain below. It runs after the
        // vectors succeeded, even when both mesh pointers are null.
        if (rows.beforeMeshes)
            rows.beforeMeshes();
        return true;
    };
    // The && chain stops at the first failure, so a later step cannot run on top of a broken one.
    // Its order is part of the design: the info must stay the last link.
    const bool ok = (!replace || EndMatchRows(operation, matchId)) &&
                    WriteVectors(operation, matchId, rows.vectors) && meshesNext() &&
                    (rows.forward == nullptr || WriteMeshCoords(operation, matchId, *rows.forward, false)) &&
                    (rows.inverse == nullptr || WriteMeshCoords(operation, matchId, *rows.inverse, true)) &&
                    WriteMatchInfo(operation, matchId, rows.info);
    if (!ok) {
        db_.ReportError("", true);
        return false;
    }
    return db_.Commit();
}

// Joins each match to its four info rows, one alias per type. As these are inner joins, a match
// that lacks a single value in the viewed state drops out. Rows are appended to `matches`, which
// is not cleared first, and those read before a failure stay in it.
bool MatchRowStore::LoadMatches(int experimentId, bool builtFromOthers, std::vector<StoredMatch>& matches)
{
    std::string sql =
        "SELECT m.id, exper0_id, exper1_id, gel0_id, gel1_id     , i1.value_int, i2.value_int, i3.value_int,"
        " i4.value_int FROM tqt_matches m    , tqt_object_info i1    , tqt_object_info i2    , tqt_object_info i3"
        "    , tqt_object_info i4 WHERE ";
    // Both forms hold exactly two question marks, so the same parameters serve either. The group
    // form tests the two sides separately and thereby also finds matches between gels of two
    // different source experiments.
    sql += builtFromOthers ? "exper0_id IN (SELECT src_exper_id FROM tqt_groups WHERE exper_id = ?) AND exper1_id IN"
                             " (SELECT src_exper_id FROM tqt_groups WHERE exper_id = ?)"
                           : "exper0_id = ? AND exper1_id = ?";
    for (int i = 1; i <= 4; ++i) {
        const std::string alias = "i" + std::to_string(i) + ".";
        sql += " AND " + alias + "object_type = 'MATCH' AND " + alias + "info_type = '" + kInfoTypes[i - 1] +
               "' AND " + alias + "exper_id IS NULL AND " + alias + "object_id = m.id";
    }
    for (const char* alias : {"i1.", "i2.", "i3.", "i4."})
        sql += db_.VersionFilter(alias);
    sql += db_.QueryOptionSuffix(false);
    StoredMatch m;
    const QueryOutcome outcome =
        ForEachRow(db_, sql, {SqlParam::Int(experimentId), SqlParam::Int(experimentId)}, [&] {
            int valid = 0;
            // The record is shared by all rows, so it is reset to keep values of the previous
            // match from showing through.
            m = StoredMatch{};
            if (!ReadIntOrZero(db_, 1, m.id) || !ReadIntOrZero(db_, 2, m.experiment0) ||
                !ReadIntOrZero(db_, 3, m.experiment1) || !ReadIntOrZero(db_, 4, m.gel0) ||
                !ReadIntOrZero(db_, 5, m.gel1) || !ReadIntOrZero(db_, 6, m.primaryCount) ||
                !ReadIntOrZero(db_, 7, m.secondaryCount) || !ReadIntOrZero(db_, 8, m.handCount) ||
                !ReadIntOrZero(db_, 9, valid))
                return false;
            m.valid = valid != 0;
            matches.push_back(m);
            return true;
        });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

// Works in three steps: find the range of the match's row ids, let the engine pack the rows of
// that range into one text, then unpack it. Results gather in a local list and reach `vectors`
// after the last check. That matters because LoadVectors reads everything again when this returns
// false, and rows already appended would then appear twice.
bool MatchRowStore::LoadVectorsOfRowRun(int matchId, std::vector<StoredVector>& vectors)
{
    const std::string rowId = db_.RowIdColumn();
    if (rowId.empty() || db_.HistoryOperation() != 0)
        return false;
    // A match's rows go in together, so its row ids form a short run; rows
    // of other matches or versions inside it are read and passed over. A
    // sparse run (the match stored piece by piece) is left to the index.
    std::int64_t first = 0, last = 0, all = 0;
    bool found = false;
    const QueryOutcome range = ForEachRow(
        db_, "SELECT min(" + rowId + "), max(" + rowId + "), count(*) FROM tqt_vectors WHERE match_id = ?",
        {SqlParam::Int(matchId)}, [&] {
            bool empty = false;
            // An aggregate query gives a row even when nothing matches; min is then NULL, `empty`
            // is set and `found` stays false.
            found = db_.ReadInt64(1, first, &empty) && !empty && db_.ReadInt64(2, last) && db_.ReadInt64(3, all);
            return true;
        });
    if (range != QueryOutcome::Done)
        return false;
    if (!found)
        return true;  // no rows at all
    // `all` counts ended versions as well as current rows. A match with 3000 rows may spread over
    // up to 25024 row ids: ids 5000 to 7999 pass, while a range from 5000 to 90000 is refused
    // because it would read mostly rows of other matches.
    if (last - first + 1 > 8 * all + 1024)
        return false;
    // Each row as one integer: (spot0 * 4 + kind) * 2^32 + spot1 + 2^31,
    // listed in row-id order in one text. A row whose ids lie beyond that
    // form or are no numbers (text and blobs sort above every number) gives
    // NULL, which the list leaves out; a fraction makes the sum no integer.
    // The count then tells, and the rows are read one by one.
    std::int64_t count = 0;
    std::string list;
    // NOT INDEXED keeps SQLite from going through an index on the columns, so it walks the row-id
    // range itself and the text comes out in row-id order. The sort further down relies on that
    // for equal ids. count(*) also counts rows whose packed value is NULL, which is how left-out
    // rows are noticed.
    const QueryOutcome run = ForEachRow(
        db_,
        "SELECT count(*), group_concat(CASE WHEN spot0_id BETWEEN -536870912 AND 536870911 AND spot1_id BETWEEN "
        "-2147483648 AND 2147483647 THEN (spot0_id * 4 + CASE vec_type WHEN 'P' THEN 1 WHEN 'H' THEN 2 ELSE 0 END) "
        "* 4294967296 + spot1_id + 2147483648 END) FROM tqt_vectors NOT INDEXED WHERE " +
            rowId + " BETWEEN ? AND ? AND match_id = ?" + db_.VersionFilter(""),
        {SqlParam::Int(first), SqlParam::Int(last), SqlParam::Int(matchId)}, [&] {
            return db_.ReadInt64(1, count) && ReadTextOrEmpty(db_, 2, list);
        });
    if (run != QueryOutcome::Done)
        return false;
    std::vector<StoredVector> read;
    // The clamp limits the memory reserved up front to 16777216 entries; a longer list would still
    // grow as needed.
    read.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, 1 << 24)));
    const char* at = list.c_str();
    const char* const end = at + list.size();
    while (at < end) {
        const bool negative = *at == '-';
        at += negative ? 1 : 0;
        // At most 19 digits: the value fits 63 bits.
        uint64_t magnitude = 0;
        // Digits are gathered unsigned because the smallest packed value is -2^63 (spot0
        // -536870912, kind 0, spot1 -2147483648), whose magnitude is one more than a signed 64-bit
        // integer holds. Negating it unsigned and then casting gives the right value.
        int digits = 0;
        for (; at < end && *at >= '0' && *at <= '9' && digits < 19; ++at, ++digits)
            magnitude = magnitude * 10 + static_cast<uint64_t>(*at - '0');
        // After the digits there must be a comma or the end. A decimal point, an exponent or a
        // twentieth digit therefore sends the match to the one-by-one reading.
        if (digits == 0 || (at < end && *at++ != ','))
            return false;
        const auto value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
        // Example: spot0 5, kind 1 and spot1 9 are packed as 21 * 2^32 + 9 + 2^31 = 92341796873.
        // The shift gives 21, hence 21 >> 2 = 5 and 21 & 3 = 1, and the low half less 2^31 is 9.
        // Negative ids work as well: spot0 -1 with kind 2 gives -2, which splits into -1 and 2.
        const std::int64_t high = value >> 32;  // spot0 * 4 + kind, rounded down
        StoredVector v;
        v.spot0Id = static_cast<int32_t>(high >> 2);
        v.kind = static_cast<uint8_t>(high & 3);
        v.spot1Id = static_cast<int32_t>((value & 0xFFFFFFFF) - 2147483648);
        read.push_back(v);
    }
    if (static_cast<std::int64_t>(read.size()) != count)
        return false;
    // The index on (match_id, spot1_id) is what the one-by-one query
    // reads, so its rows come by the second spot's id and, among equal
    // ids, in row-id order: the same order here.
    std::stable_sort(read.begin(), read.end(),
                     [](const StoredVector& a, const StoredVector& b) { return a.spot1Id < b.spot1Id; });
    vectors.insert(vectors.end(), read.begin(), read.end());
    return true;
}

// Tries the packed reading first; its false covers both "does not apply" and "failed", and either
// way the block query below starts from an unchanged list.
bool MatchRowStore::LoadVectors(int matchId, std::vector<StoredVector>& vectors)
{
    if (LoadVectorsOfRowRun(matchId, vectors))
        return true;
    // A match has thousands of rows: they come a block at a time into
    // arrays, the kind's letter cut to its first byte (all it is read by).
    // NULL ids read as 0 and a NULL or empty letter as 'S'.
    constexpr std::size_t kBlockRows = 1024;
    // Room for the letter and the terminating zero that ODBC puts behind character data; a size of
    // 1 would leave no room for the letter.
    constexpr odbc::Length kLetterBytes = 2;
    std::vector<std::int64_t> spot0(kBlockRows), spot1(kBlockRows);
    std::vector<char> letters(kBlockRows * kLetterBytes);
    // One array split into three runs of 1024, one per column: spot0 from 0, spot1 from 1024, the
    // letters from 2048. The pointers in the callback divide it the same way.
    std::vector<odbc::Length> indicators(3 * kBlockRows);
    const std::vector<odbc::BlockColumn> columns{
        {odbc::CType::Int64, spot0.data(), 0, indicators.data()},
        {odbc::CType::Int64, spot1.data(), 0, indicators.data() + kBlockRows},
        {odbc::CType::Char, letters.data(), kLetterBytes, indicators.data() + 2 * kBlockRows}};
    const QueryOutcome outcome = ForEachBlock(
        db_, "SELECT spot0_id, spot1_id, vec_type FROM tqt_vectors WHERE match_id = ?" + db_.VersionFilter(""),
        {SqlParam::Int(matchId)}, columns, kBlockRows, [&](std::size_t rows) {
            const odbc::Length* const null0 = indicators.data();
            const odbc::Length* const null1 = null0 + kBlockRows;
            const odbc::Length* const letterLength = null1 + kBlockRows;
            for (std::size_t r = 0; r < rows; ++r) {
                StoredVector v;
                v.spot0Id = null0[r] == odbc::kNullData ? 0 : static_cast<int>(spot0[r]);
                v.spot1Id = null1[r] == odbc::kNullData ? 0 : static_cast<int>(spot1[r]);
                // Checked before the buffer is looked at, because a NULL leaves no letter of this
                // row there.
                const bool noLetter = letterLength[r] == odbc::kNullData || letterLength[r] == 0;
                v.kind = KindOfLetter(noLetter ? 'S' : letters[r * kLetterBytes]);
                vectors.push_back(v);
            }
            return true;
        });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

// Collects the rows of both meshes first, then sizes and fills each. Both meshes are cleared
// before the outcome is tested, so after a failure they are empty and do not keep an earlier
// match's nodes.
bool MatchRowStore::LoadMeshCoords(int matchId, TransformMesh& forward, TransformMesh& inverse)
{
    struct NodeRow {
        int row = 0;
        int column = 0;
        MeshNode node;
        bool inverse = false;
    };
    std::vector<NodeRow> nodes;
    NodeRow n;
    const QueryOutcome outcome =
        ForEachRow(db_,
                   "SELECT row_id,col_id,x0,y0,x1,y1,inverse FROM tqt_mesh_coords WHERE match_id = ?" +
                       db_.VersionFilter("") + " ORDER BY row_id DESC, col_id DESC",
                   {SqlParam::Int(matchId)}, [&] {
                       double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                       int flag = 0;
                       if (!ReadIntOrZero(db_, 1, n.row) || !ReadIntOrZero(db_, 2, n.column) ||
                           !db_.ReadDouble(3, x0) || !db_.ReadDouble(4, y0) || !db_.ReadDouble(5, x1) ||
                           !db_.ReadDouble(6, y1) || !ReadIntOrZero(db_, 7, flag))
                           return false;
                       // The braces fill MeshNode by position, so this line must follow the order
                       // of its members. x1 and y1 hold what WriteMeshCoords took from the mapped
                       // position, x0 and y0 what it took from the grid position.
                       n.node = {Narrow(x1), Narrow(y1), Narrow(x0), Narrow(y0)};
                       n.inverse = flag != 0;
                       nodes.push_back(n);
                       return true;
                   });
    forward.Clear();
    inverse.Clear();
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return false;
    }
    std::array<std::size_t, 2> stored{};
    for (const NodeRow& row : nodes)
        ++stored[row.inverse ? 1 : 0];
    // The descending order puts each mesh's last node first: it gives the
    // size. Sizes come from stored rows, so they are checked against the
    // nodes that exist before anything is allocated.
    std::array<bool, 2> damaged{};
    // `damaged` has to be remembered per mesh: an empty mesh also means "not sized yet", so
    // without the flag the next, lower node would be taken for the last one and give a smaller
    // mesh.
    for (const NodeRow& row : nodes) {
        TransformMesh& mesh = row.inverse ? inverse : forward;
        const std::size_t which = row.inverse ? 1 : 0;
        if (damaged[which])
            continue;
        if (mesh.IsEmpty()) {
            // Computed in 64 bits, so neither the + 1 nor the product can overflow. If the first
            // node is (3, 4), the mesh is 4 by 5 and needs at least 20 stored rows; with 12 it
            // counts as damaged.
            const int64_t rows = int64_t{row.row} + 1;
            const int64_t columns = int64_t{row.column} + 1;
            if (rows < 1 || columns < 1 || rows * columns > static_cast<int64_t>(stored[which])) {
                damaged[which] = true;
                continue;
            }
            mesh.Allocate(static_cast<int32_t>(rows), static_cast<int32_t>(columns), static_cast<int32_t>(columns));
        }
        // The first node has the highest row but not necessarily the highest column: after (3, 4),
        // a node (2, 9) lies outside the 5 columns and is passed over, as is one with a negative
        // id.
        if (row.row < 0 || row.row >= mesh.rows || row.column < 0 || row.column >= mesh.columns)
            continue;
        mesh.At(row.row, row.column) = row.node;
    }
    return true;
}
