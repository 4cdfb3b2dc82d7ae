/*
 * Stores, loads, lists and copies the rows behind analysis sets: hand-made members in
 * tqt_analysis_sets and, for ids, exported names and copies, the set values in tqt_object_info.
 * Rows are versioned: a change ends the current row by writing the operation into valid_to and
 * inserts a new row with the operation as valid_from. The loading and listing methods append to
 * the caller's vectors and do not clear them first. Failures go to the database manager's
 * ReportError; only CopyAnalysisSet also tells its caller, by returning 0.
 */
#include "core/analysisset/AnalysisSetRowStore.h"

#include "core/database/DatabaseManager.h"
#include "core/analysisset/AnalysisSetOwner.h"
#include "core/gel/Gel.h"
#include "core/database/QueryRows.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <cstddef>

namespace {

// Names longer than this are cut (at a character boundary).
constexpr std::size_t kMaxNameLength = 8999;

const char* const kCannotLoadMembers = "Cannot load analysis set members";
const char* const kCannotLoadIds = "Cannot load analysis set ids";

// Counts the bytes that start a UTF-8 character and cuts just before the first one beyond the
// limit, so the last kept character keeps all its bytes. With a limit of 2, an "a", a two-byte
// letter and a "b" give 1 at index 0 and 2 at index 1; index 2 is skipped, and index 3 finds the
// limit reached, so three bytes remain.
void CutToCharacters(std::string& text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0u) == 0x80u)
            continue;  // continues the character before
        if (chars == maxChars) {
            text.resize(i);
            return;
        }
        ++chars;
    }
}

// Runs the query and appends column 1 of each row; a failed statement is
// reported with `failure`, a failed read with the default message.
void AppendIntColumn(DatabaseManager& db, const std::string& sql, const SqlParams& params, const char* failure,
                     std::vector<int32_t>& values)
{
    int value = 0;
    const QueryOutcome outcome = ForEachRow(db, sql, params, [&] {
        if (!ReadIntOrZero(db, 1, value))
            return false;
        values.push_back(value);
        return true;
    });
    // Values appended before a failed read stay in the vector, so a reported error can leave a
    // partial list.
    if (outcome == QueryOutcome::StatementFailed)
        db.ReportError(failure, true);
    else if (outcome == QueryOutcome::ReadFailed)
        db.ReportError("", true);
}

// One member spot row as LoadAnalysisSetSpots reads it.
struct MemberSpotRow {
    // The experiment the spot's gel comes from, as stored with the spot; it need not be the
    // experiment that owns the set.
    int experimentId = 0;
    int gelId = 0;
    int spotId = 0;
    int removed = 0;
};

}  // namespace

// Works in two passes, first ending the old rows of all superspots, then inserting the new ones.
// The ids should be distinct, because an id listed twice is also inserted twice. An empty span
// changes no row, as the statements are prepared but not executed.
void AnalysisSetRowStore::StoreAnalysisSetMembers(int operation, int experimentId, int setId,
                                                  std::span<const int32_t> superSpotIds, bool removed)
{
    // The statements are bound to the addresses of these variables, so they must live until the
    // last execution. That is also why setting boundSuperSpot is enough to move on to the next
    // superspot without binding again.
    int32_t boundOperation = operation;
    int32_t boundExperiment = experimentId;
    int32_t boundSet = setId;
    int32_t boundSuperSpot = 0;
    int32_t boundRemoved = removed ? 1 : 0;

    // Both statements take operation, experiment, set and superspot as
    // parameters 1 to 4; the insert also the flag.
    const auto prepare = [&](const char* statement, bool withFlag) {
        return db_.PrepareStatement(statement) && db_.BindIntParameter(1, &boundOperation) &&
               db_.BindIntParameter(2, &boundExperiment) && db_.BindIntParameter(3, &boundSet) &&
               db_.BindIntParameter(4, &boundSuperSpot) && (!withFlag || db_.BindIntParameter(5, &boundRemoved));
    };
    // Runs the prepared statement once per superspot, up to the first
    // failure (reported).
    const auto executeForEach = [&] {
        for (const int32_t id : superSpotIds) {
            boundSuperSpot = id;
            if (!db_.ExecutePrepared()) {
                db_.ReportError("", true);
                // Leaves only the lambda: the remaining superspots of this statement are skipped,
                // but the method itself goes on.
                return;
            }
        }
    };

    // A superspot keeps one current row per set: its old row ends first,
    // whatever flag it had. A failure there still lets the new rows go in.
    if (!prepare("UPDATE tqt_analysis_sets SET valid_to = ? WHERE valid_to IS NULL AND exper_id = ?"
                 " AND anset_id = ? AND ss_id = ?",
                 false)) {
        db_.ReportError("", true);
        // Unlike a failed execution, a failed preparation ends the whole store here, before any
        // row has changed.
        return;
    }
    executeForEach();
    if (!prepare("INSERT INTO tqt_analysis_sets (valid_from,exper_id,anset_id,ss_id,removed) VALUES (?,?,?,?,?)",
                 true)) {
        db_.ReportError("", true);
        return;
    }
    executeForEach();
}

// Ends the current member rows instead of removing them, so they stay as history. The test on
// valid_to keeps rows that ended earlier at their own operation. The set's values in
// tqt_object_info are not touched.
void AnalysisSetRowStore::DeleteAnalysisSet(int operation, int experimentId, int setId)
{
    if (!db_.ExecuteBound("UPDATE tqt_analysis_sets SET valid_to = ? WHERE valid_to IS NULL AND exper_id = ?"
                          " AND anset_id = ?",
                          {SqlParam::Int(operation), SqlParam::Int(experimentId), SqlParam::Int(setId)}))
        db_.ReportError("", true);
}

// Returns the superspots of one flag value only; a caller that wants both added and removed ones
// has to call it twice.
void AnalysisSetRowStore::LoadAnalysisSetMembers(int experimentId, int setId, bool removed,
                                                 std::vector<int32_t>& superSpotIds)
{
    AppendIntColumn(db_,
                    "SELECT ss_id FROM tqt_analysis_sets WHERE exper_id = ? AND anset_id = ? AND removed = ?" +
                        db_.VersionFilter(""),
                    {SqlParam::Int(experimentId), SqlParam::Int(setId), SqlParam::Int(removed ? 1 : 0)},
                    kCannotLoadMembers, superSpotIds);
}

void AnalysisSetRowStore::ListAnalysisSetIds(int experimentId, std::vector<int32_t>& setIds)
{
    // DISTINCT is needed because a set has several info rows, such as NAME and FLAG, under the
    // same object id. Member rows play no part, so a set without hand-made members is listed too.
    const std::string sql = "SELECT " + db_.IndexHintAfterSelect("tqti_object_info1", "tqt_object_info") +
                            "DISTINCT object_id FROM tqt_object_info" +
                            db_.IndexHintAfterTable("tqti_object_info1", "tqt_object_info") +
                            " WHERE exper_id = ? AND object_type = 'ANALYS_SET'" + db_.VersionFilter("") +
                            " ORDER BY object_id";
    AppendIntColumn(db_, sql, {SqlParam::Int(experimentId)}, kCannotLoadIds, setIds);
}

// Turns stored superspot members into the spots of the experiment's gels. Both vectors grow
// together, so the flag at an index belongs to the spot at that index, provided they had equal
// lengths on entry.
void AnalysisSetRowStore::LoadAnalysisSetSpots(AnalysisSetOwner& experiment, int experimentId, int setId,
                                               std::vector<Spot*>& spots, std::vector<uint8_t>& removed)
{
    // The join gives one row per spot of each member superspot, so a removed superspot with three
    // spots yields three rows that all carry flag 1. The experiment id is taken from the spot, not
    // from the set, because gels are looked up by their source.
    const std::string sql =
        "SELECT " + db_.IndexHintAfterSelect("tqti_spot_superspots2", "tqt_spot_superspots") + " " +
        db_.IndexHintAfterSelect("tqti_analysis_sets1", "tqt_analysis_sets") +
        " s.exper_id, s.gel_id, s.spot_id, a.removed   FROM tqt_spot_superspots s" +
        db_.IndexHintAfterTable("tqti_spot_superspots2", "tqt_spot_superspots") + "       ,tqt_analysis_sets a" +
        db_.IndexHintAfterTable("tqti_analysis_sets1", "tqt_analysis_sets") +
        "   WHERE s.ss_id = a.ss_id AND a.exper_id = ? AND a.anset_id = ?" + db_.VersionFilter("s.") +
        db_.VersionFilter("a.");

    // Every row is read before any gel is asked for its spots: that may load
    // a spot list, which must not run while this result set is open.
    std::vector<MemberSpotRow> rows;
    MemberSpotRow row;
    const QueryOutcome outcome = ForEachRow(db_, sql, {SqlParam::Int(experimentId), SqlParam::Int(setId)}, [&] {
        if (!ReadIntOrZero(db_, 1, row.experimentId) || !ReadIntOrZero(db_, 2, row.gelId) ||
            !ReadIntOrZero(db_, 3, row.spotId) || !ReadIntOrZero(db_, 4, row.removed))
            return false;
        rows.push_back(row);
        return true;
    });
    if (outcome == QueryOutcome::StatementFailed) {
        db_.ReportError(kCannotLoadMembers, true);
        // Returning here drops the rows read so far, so after a failure the caller's vectors are
        // unchanged.
        return;
    }
    if (outcome == QueryOutcome::ReadFailed) {
        db_.ReportError("", true);
        return;
    }

    for (const MemberSpotRow& r : rows) {
        Gel* gel = experiment.FindGelBySource(r.experimentId, r.gelId);
        // A member spot whose gel the experiment does not have is passed over without an error.
        if (gel == nullptr)
            continue;
        SpotList& list = gel->Spots();
        const int count = list.GetCount();
        // Spot ids count from 1 and list positions from 0. With three spots, id 3 gives position
        // 2, while ids 0 and 4 are skipped.
        if (count == 0 || r.spotId < 1 || r.spotId > count)
            continue;
        spots.push_back(list.ItemAt(r.spotId - 1));
        removed.push_back(r.removed != 0 ? 1 : 0);
    }
}

// Finds exported sets, of whatever experiment, that share a spot with this experiment's
// superspots. The three vectors are filled in step, one element each per set found.
void AnalysisSetRowStore::ListExportedAnalysisSets(int experimentId, std::vector<int32_t>& experimentIds,
                                                   std::vector<int32_t>& setIds, std::vector<std::string>& names)
{
    // The path runs from the experiment's superspots (sm) to their spots (s1), to every superspot
    // holding the same spot (s2), and to the sets with such a member (a); i1 supplies the name and
    // i2 requires EXPORTED to be 1. If superspots 5 and 90 both hold one spot, a set containing 90
    // is found through 5. Many spots can lead to the same set, hence DISTINCT.
    const std::string sql =
        "SELECT " + db_.IndexHintAfterSelect("tqti_superspot_sets2", "tqt_superspot_sets") +
        db_.IndexHintAfterSelect("tqti_spot_superspots2", "s1") +
        db_.IndexHintAfterSelect("tqti_spot_superspots1", "s2") + db_.IndexHintAfterSelect("tqti_analysis_sets2", "a") +
        " DISTINCT a.exper_id, a.anset_id, i1.value_str FROM tqt_superspot_sets sm" +
        db_.IndexHintAfterTable("tqti_superspot_sets2", "tqt_superspot_sets") + "\t  ,tqt_spot_superspots s1" +
        db_.IndexHintAfterTable("tqti_spot_superspots2", "s1") + "     ,tqt_spot_superspots s2" +
        db_.IndexHintAfterTable("tqti_spot_superspots1", "s2") + "     ,tqt_analysis_sets a" +
        db_.IndexHintAfterTable("tqti_analysis_sets2", "a") +
        "     ,tqt_object_info i1     ,tqt_object_info i2  WHERE sm.exper_id = ?"
        "    AND s1.ss_id = sm.ss_id"
        "    AND s2.exper_id = s1.exper_id AND s2.gel_id = s1.gel_id AND s2.spot_id = s1.spot_id"
        "    AND a.ss_id = s2.ss_id"
        "    AND i1.exper_id = a.exper_id AND i1.object_id = a.anset_id"
        "    AND i1.object_type = 'ANALYS_SET' AND i1.info_type = 'NAME'"
        "    AND i2.exper_id = a.exper_id AND i2.object_id = a.anset_id"
        "    AND i2.object_type = 'ANALYS_SET' AND i2.info_type = 'EXPORTED' AND i2.value_int = 1" +
        db_.VersionFilter("sm.") + db_.VersionFilter("s1.") + db_.VersionFilter("s2.") + db_.VersionFilter("a.") +
        db_.VersionFilter("i1.") + db_.VersionFilter("i2.");
    int experiment = 0;
    int set = 0;
    std::string name;
    const QueryOutcome outcome = ForEachRow(db_, sql, {SqlParam::Int(experimentId)}, [&] {
        if (!ReadIntOrZero(db_, 1, experiment) || !ReadIntOrZero(db_, 2, set) || !ReadTextOrEmpty(db_, 3, name))
            return false;
        CutToCharacters(name, kMaxNameLength);
        experimentIds.push_back(experiment);
        setIds.push_back(set);
        names.push_back(name);
        return true;
    });
    if (outcome == QueryOutcome::StatementFailed)
        db_.ReportError(kCannotLoadIds, true);
    else if (outcome == QueryOutcome::ReadFailed)
        db_.ReportError("", true);
}

// Copies a set's current top-level values and current member rows, with their flags, under a new
// id in the target experiment. Returns that id, or 0 when a step failed, which cannot be mistaken
// for a set since new ids follow the largest one used.
int AnalysisSetRowStore::CopyAnalysisSet(int operation, int targetExperimentId, int sourceExperimentId,
                                         int sourceSetId)
{
    // Ended rows count too: a set id is never given twice, so the history of
    // an earlier set with that id cannot mix with the copy.
    int largest = 0;
    if (!db_.QueryValue("SELECT MAX(object_id) FROM tqt_object_info WHERE exper_id = ? AND object_type = 'ANALYS_SET'",
                        {SqlParam::Int(targetExperimentId)}, largest)) {
        db_.ReportError("", true);
        return 0;
    }
    // If the largest id ever used is 7, the copy becomes 8, even when set 7 has ended.
    const int newId = largest + 1;

    // Only the top-level values: the conditions below FILTERS stay with the
    // source set.
    const std::string copyInfo = db_.ResolveIdPlaceholders(
        "INSERT INTO tqt_object_info  ($id,valid_from,exper_id,object_id,object_type,info_type,value_str,value_int,"
        "value_real) SELECT " +
            db_.IndexHintAfterSelect("tqti_object_info1", "tqt_object_info") +
            " $seq,?,?,?,object_type,info_type,value_str,value_int,value_real  FROM tqt_object_info" +
            db_.IndexHintAfterTable("tqti_object_info1", "tqt_object_info") +
            "  WHERE exper_id = ? AND object_id = ? AND valid_to IS NULL    AND object_type = 'ANALYS_SET'"
            " AND object_info_id IS NULL",
        "tqs_object_info");
    // Both statements share these five values, so their question marks must keep the same order:
    // the operation, target experiment and new id for the inserted row, then the source experiment
    // and set for the condition.
    const SqlParams params = {SqlParam::Int(operation), SqlParam::Int(targetExperimentId), SqlParam::Int(newId),
                              SqlParam::Int(sourceExperimentId), SqlParam::Int(sourceSetId)};
    // The member rows are copied only after the info rows went in, because the second call is not
    // reached when the first fails.
    if (!db_.ExecuteBound(copyInfo, params) ||
        !db_.ExecuteBound("INSERT INTO tqt_analysis_sets (valid_from,exper_id,anset_id,ss_id,removed)"
                          "  SELECT ?,?,?,ss_id,removed  FROM tqt_analysis_sets"
                          "  WHERE exper_id = ? AND anset_id = ? AND valid_to IS NULL",
                          params)) {
        db_.ReportError("Can't copy analysis set", true);
        return 0;
    }
    return newId;
}
