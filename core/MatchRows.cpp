/*
 * Ends and copies stored pair matches as versioned rows. Ending a row sets its valid_to to the
 * operation, and a copy reads just the rows still open and writes them under a new match id with
 * the operation as valid_from. Both methods commit in stages, so a failure leaves the stages
 * before it in place.
 */
#include "core/MatchRows.h"

#include "core/DatabaseManager.h"
#include "core/ObjectInfoStore.h"
#include "core/ProgressScope.h"
#include "core/QueryRows.h"

#include <vector>

namespace {

// $1 is the operation, $2 the match copied from and $3 the new match, in the order CopyMatches
// passes them. $id and $seq are resolved before the script runs.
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

struct StoredMatch {
    int id = 0;
    int experiment0 = 0;
    int experiment1 = 0;
    int gel0 = 0;
    int gel1 = 0;
};

}  // namespace

void MatchRowStore::DeleteMatch(int operation, int matchId)
{
    if (operation < 1)
        return;
    ObjectInfoStore(db_).InvalidateObjectInfo(operation, 0, 0, std::string("MATCH"), matchId, std::nullopt, -1, 0);
    // The info is committed first because it decides whether the match is present: if the script
    // below fails, CopyMatches already passes the match over.
    db_.Commit();
    if (!db_.ExecuteScript(false,
                           "UPDATE tqt_vectors     SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/"
                           "UPDATE tqt_mesh_coords SET valid_to = $1 WHERE valid_to IS NULL AND match_id = $2 $/",
                           operation, matchId)) {
        db_.ReportError("", true);
        return;
    }
    db_.Commit();
}

bool MatchRowStore::CopyMatches(int operation, int targetExperimentId, int sourceExperimentId)
{
    std::vector<StoredMatch> matches;
    StoredMatch m;
    // The one PRIMARY_VEC_COUNT info serves as the mark of presence. Both sides must belong to the
    // source experiment, so matches with gels of another experiment are left out. The rows are
    // collected first, and the inserts start once the query is done.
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
    const std::string script = db_.ResolveIdPlaceholders(kCopyMatchRows, "tqs_object_info");
    // Only the experiment ids are translated. The gel ids are stored unchanged, so the target's
    // gels must carry the same numbers as the source's.
    const auto inTarget = [&](int experiment) {
        return experiment == sourceExperimentId ? targetExperimentId : experiment;
    };
    const int n = static_cast<int>(matches.size());
    for (int i = 0; i < n; ++i) {
        const StoredMatch& match = matches[static_cast<std::size_t>(i)];
        SetProgressText("Copying matches (" + std::to_string(i + 1) + "/" + std::to_string(n) + ")...");
        // Receives the id of the inserted row, which the script needs as $3; the row therefore has
        // to come before its info, vectors and mesh nodes.
        int newId = 0;
        if (!db_.InsertReturningId("matches", "valid_from,exper0_id,gel0_id,exper1_id,gel1_id", "?,?,?,?,?",
                                   {SqlParam::Int(operation), SqlParam::Int(inTarget(match.experiment0)),
                                    SqlParam::Int(match.gel0), SqlParam::Int(inTarget(match.experiment1)),
                                    SqlParam::Int(match.gel1)},
                                   newId) ||
            !db_.ExecuteScript(false, script, operation, match.id, newId)) {
            db_.ReportError("", true);
            return false;
        }
        // If the third of five matches fails, the first two stay copied although the method
        // returns false.
        db_.Commit();
    }
    return true;
}
