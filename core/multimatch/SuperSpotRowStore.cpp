/*
 * Writes superspots to three tables through the database manager and reads them back: the
 * superspot rows, the versioned set rows that make superspots members of an experiment, and the
 * link rows that tie them to spots. Storing runs in that order, because set and link rows both
 * need the superspot's id. Loading goes the other way, joining current set rows with link rows and
 * then connecting spot and superspot objects in memory. An id of 0 stands for "not stored" or
 * "failed" throughout. Of the writing methods only StoreSuperSpotSet commits; the others leave the
 * transaction to their caller.
 */
#include "core/multimatch/SuperSpotRowStore.h"

#include "core/database/BulkRows.h"
#include "core/spot/SpotSuperSpotLinkRows.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/match/MatchContext.h"
#include "core/database/QueryRows.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "core/multimatch/SuperSpot.h"

#include <cstddef>
#include <string>

namespace {


// Longest gel name a description takes; a longer one is a failed read.
constexpr std::size_t kMaxNameLength = 7999;
// The creation date text is cut to this length.
constexpr std::size_t kMaxDateLength = 199;

std::string Number(int value)
{
    return std::to_string(value);
}

// The spot an entry holds, or null for an empty entry and an estimated
// position.
Spot* SpotOfEntry(const SuperSpotEntry& entry)
{
    // Both cases must be ruled out before the cast below, since neither value is the address of a
    // spot.
    if (entry.value == 0 || SuperSpot::IsPackedPosition(entry.value))
        return nullptr;
    return reinterpret_cast<Spot*>(entry.value);
}

// One link row as LoadSuperSpots reads it.
struct LinkRow {
    // The experiment that holds the gel, taken from the link row. It need not be the experiment
    // whose set is being loaded, so a gel is looked up by both ids.
    int experimentId = 0;
    int gelId = 0;
    // Counts from 1 within the gel's spot list.
    int spotId = 0;
    int superSpotId = 0;
};

}  // namespace

// The maximum runs over ended rows as well, as there is no valid_to condition. The number of a
// closed set is therefore not given out again.
bool SuperSpotRowStore::QueryHighestSetNumber(int experimentId, int& setNumber)
{
    setNumber = 0;
    return db_.QueryValue("SELECT MAX(ss_set_id) FROM tqt_superspot_sets WHERE exper_id = " + Number(experimentId),
                          setNumber);
}

// Ended members count here too, so appending after the last member was removed still moves on to a
// fresh number.
bool SuperSpotRowStore::QueryHighestMemberNumber(int experimentId, int setNumber, int& memberNumber)
{
    memberNumber = 0;
    return db_.QueryValue("SELECT MAX(id) FROM tqt_superspot_sets WHERE exper_id = " + Number(experimentId) +
                              " AND ss_set_id = " + Number(setNumber),
                          memberNumber);
}

int SuperSpotRowStore::InsertSuperSpotRow(int operation)
{
    int id = 0;
    // An id of 0 is treated as a failure even when the insert reports success, because callers
    // take 0 to mean that no row exists.
    if (!db_.InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(operation)}, id) || id == 0) {
        db_.ReportError("Cannot get inserted ss_id", true);
        return 0;
    }
    return id;
}

bool SuperSpotRowStore::InsertSetRow(int operation, int experimentId, int setNumber, int memberNumber,
                                     int superSpotId)
{
    if (db_.ExecuteBound("INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,?,?,?)",
                         {SqlParam::Int(operation), SqlParam::Int(experimentId), SqlParam::Int(setNumber),
                          SqlParam::Int(memberNumber), SqlParam::Int(superSpotId)}))
        return true;
    db_.ReportError("", true);
    return false;
}

// Works in phases: settle the set and member numbers, give ids to new superspots, write set rows,
// write link rows, then point the spots at their superspots and commit. Each database failure is
// reported and ends the method before the commit.
bool SuperSpotRowStore::StoreSuperSpotSet(int operation, int experimentId, std::span<SuperSpot* const> superSpots,
                                          bool newSet)
{
    int setNumber = 0;
    if (!QueryHighestSetNumber(experimentId, setNumber)) {
        db_.ReportError("", true);
        return false;
    }
    // Stays 0 for a new set, so its members count from 1. When appending it becomes the highest
    // member number in use.
    int memberStart = 0;
    if (newSet) {
        // With sets 1 to 3 on record the new one is 4; without any rows the query gives 0 and the
        // first set is 1.
        ++setNumber;
        // Has to run before the new set rows are inserted: they too have no valid_to, so a later
        // update would end them along with the old set.
        if (!db_.ExecuteSql("UPDATE tqt_superspot_sets SET valid_to = " + Number(operation) +
                            " WHERE valid_to IS NULL AND exper_id = " + Number(experimentId))) {
            db_.ReportError("", true);
            return false;
        }
    } else if (!QueryHighestMemberNumber(experimentId, setNumber, memberStart)) {
        db_.ReportError("", true);
        return false;
    }

    // The rows go in three runs, each alone on the statement handle: the
    // superspot rows one by one (the engine gives each its id, and inserts
    // of one form back to back are the cheap case), then the set rows and
    // the link rows in the engine's bulk shape. The rows and their order are
    // those of storing superspot by superspot. Only superspots that get
    // their id here need link rows: the others keep the links written when
    // they got theirs.
    std::vector<int> ids(superSpots.size(), 0);
    // Needed besides ids, because after the first loop a nonzero id no longer tells whether the
    // superspot was stored just now or earlier.
    std::vector<bool> newlyStored(superSpots.size(), false);
    for (std::size_t i = 0; i < superSpots.size(); ++i) {
        const SuperSpot* superSpot = superSpots[i];
        // A skipped superspot keeps id 0 in ids, which is the mark the later loops use to pass
        // over it. This also keeps them from dereferencing a null pointer.
        if (superSpot == nullptr || superSpot->Count() == 0)
            continue;
        ids[i] = superSpot->DatabaseId();
        if (ids[i] == 0) {
            ids[i] = InsertSuperSpotRow(operation);
            if (ids[i] == 0)
                return false;
            newlyStored[i] = true;
        }
    }

    using Type = BulkRows::Type;
    // The SetInt positions below count from 0 and must follow the column order of this statement.
    BulkRows setRows(db_, "INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES ",
                     "(?,?,?,?,?)", {Type::Int32, Type::Int32, Type::Int32, Type::Int32, Type::Int32});
    bool sent = true;
    for (std::size_t i = 0; i < superSpots.size() && sent; ++i) {
        if (ids[i] == 0)
            continue;
        setRows.SetInt(0, operation);
        setRows.SetInt(1, experimentId);
        setRows.SetInt(2, setNumber);
        // Numbered by position in the input, not by rows written. With memberStart 7 and three
        // superspots of which the second is empty, the members are 8 and 10.
        setRows.SetInt(3, memberStart + static_cast<int>(i) + 1);
        setRows.SetInt(4, ids[i]);
        sent = setRows.EndRow();
    }
    // A failed row skips the flush. The set rows must be flushed before the link rows start using
    // the same connection.
    if (!sent || !setRows.Flush()) {
        db_.ReportError("", true);
        return false;
    }
    // The objects learn their ids only once the set rows are accepted. A failure before this point
    // leaves new superspots with id 0, so another attempt inserts them afresh.
    for (std::size_t i = 0; i < superSpots.size(); ++i) {
        if (ids[i] != 0)
            superSpots[i]->SetDatabaseId(ids[i]);
    }

    SpotSuperSpotLinkRows linkRows(db_);
    for (std::size_t i = 0; i < superSpots.size() && sent; ++i) {
        if (!newlyStored[i])
            continue;
        for (const SuperSpotEntry& entry : superSpots[i]->Entries()) {
            const Spot* spot = SpotOfEntry(entry);
            if (spot == nullptr)
                continue;
            // An entry without a gel is written with experiment 0 and gel 0.
            if (!linkRows.Add(operation, entry.gel != nullptr ? entry.gel->GetExperimentId() : 0,
                              static_cast<int16_t>(entry.gel != nullptr ? entry.gel->DatabaseId() : 0), spot->id,
                              ids[i])) {
                sent = false;
                break;
            }
        }
    }
    if (!sent || !linkRows.Flush()) {
        db_.ReportError("", true);
        return false;
    }

    // Covers superspots that already had an id as well, since their spots may still point
    // elsewhere in memory. If a spot sits in two of the superspots, the later one in the list
    // wins.
    for (SuperSpot* superSpot : superSpots) {
        if (superSpot == nullptr)
            continue;
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            if (Spot* spot = SpotOfEntry(entry))
                spot->SetSuperSpot(superSpot);
        }
    }
    return db_.Commit();
}

// The first call looks up set and member number, later ones count on from there. If set 2 ends at
// member 5, the first call stores member 6 and a continuing call stores 7 without a query. The
// experiment is not compared between calls, so a batch must stay within one experiment.
int SuperSpotRowStore::InsertSuperSpot(int operation, int experimentId, bool continuing)
{
    const int id = InsertSuperSpotRow(operation);
    if (id == 0)
        return 0;
    // A batch that never started reads its numbers as a first call would.
    if (!continuing || !batchStarted_) {
        int setNumber = 0;
        int lastMember = 0;
        if (!QueryHighestSetNumber(experimentId, setNumber)) {
            db_.ReportError("", true);
            return 0;
        }
        // For an experiment without sets, the member query on set 1 then finds nothing and the
        // first member gets number 1.
        if (setNumber == 0)
            setNumber = 1;
        if (!QueryHighestMemberNumber(experimentId, setNumber, lastMember)) {
            db_.ReportError("", true);
            return 0;
        }
        batchSetNumber_ = setNumber;
        batchNextMember_ = lastMember + 1;
        batchStarted_ = true;
    }
    if (!InsertSetRow(operation, experimentId, batchSetNumber_, batchNextMember_, id))
        return 0;
    // Advances only after the row was written, so a failed insert does not use up its member
    // number.
    ++batchNextMember_;
    return id;
}

void SuperSpotRowStore::RemoveSuperSpotFromSet(int operation, int experimentId, int superSpotId)
{
    if (operation == -1)
        return;
    // The valid_to condition keeps memberships that ended earlier at the operation that ended
    // them.
    if (!db_.ExecuteSql("UPDATE tqt_superspot_sets SET valid_to = " + Number(operation) +
                        " WHERE valid_to IS NULL AND exper_id = " + Number(experimentId) +
                        " AND ss_id = " + Number(superSpotId)))
        db_.ReportError("", true);
}

void SuperSpotRowStore::LoadSuperSpots(Experiment& experiment, SuperSpotDirectory& directory)
{
    // The experiment as its pair matches see it: its id, and its gels found
    // by source.
    MatchContext& context = *MatchContextOf(&experiment);
    const int experimentId = context.MatchExperimentId();
    const std::string sql = "SELECT " + db_.IndexHintAfterSelect("tqti_superspot_sets2", "tqt_superspot_sets") +
                            " " + db_.IndexHintAfterSelect("tqti_spot_superspots2", "tqt_spot_superspots") +
                            "  ss.exper_id, ss.gel_id, ss.spot_id, ss.ss_id   FROM tqt_superspot_sets sm" +
                            db_.IndexHintAfterTable("tqti_superspot_sets2", "sm") + "       ,tqt_spot_superspots ss" +
                            db_.IndexHintAfterTable("tqti_spot_superspots2", "ss") +
                            "   WHERE ss.ss_id = sm.ss_id AND sm.exper_id = " + Number(experimentId) +
                            db_.VersionFilter("ss.") + db_.VersionFilter("sm.") + db_.QueryOptionSuffix(true);

    // Every row is read before any is connected: connecting may load a
    // gel's spot list, which must not run while this result set is open.
    std::vector<LinkRow> rows;
    const QueryOutcome outcome = ForEachRow(db_, sql, {}, [&] {
        LinkRow row;
        // Result columns count from 1, in the order of the SELECT list.
        if (!ReadIntOrZero(db_, 1, row.experimentId) || !ReadIntOrZero(db_, 2, row.gelId) ||
            !ReadIntOrZero(db_, 3, row.spotId) || !ReadIntOrZero(db_, 4, row.superSpotId))
            return false;
        rows.push_back(row);
        return true;
    });
    if (outcome == QueryOutcome::StatementFailed) {
        db_.ReportError("", true);
        return;
    }
    // Either kind of failure returns before the loop below, so a partly read result connects
    // nothing.
    if (outcome == QueryOutcome::ReadFailed) {
        db_.ReportError("Cannot load super-spots", true);
        return;
    }

    for (const LinkRow& row : rows) {
        Gel* gel = context.FindMatchGel(row.experimentId, row.gelId);
        if (gel == nullptr)
            continue;
        SpotList& spots = gel->Spots();
        const int count = spots.GetCount();
        // Spot ids map to list positions by subtracting one: with 50 spots, ids 1 to 50 reach
        // items 0 to 49, and other ids are skipped.
        if (row.spotId < 1 || row.spotId > count)
            continue;
        Spot* spot = spots.ItemAt(row.spotId - 1);
        if (SuperSpot* superSpot = directory.FindSuperSpot(row.superSpotId)) {
            superSpot->AddSpot(gel, spot);
            spot->SetSuperSpot(superSpot);
        } else {
            spot->SetSuperSpotIdLink(row.superSpotId);
        }
    }
}

// Joins the link table to itself: s2 is fixed to the given superspot and s1 matches every row with
// the same experiment, gel and spot. If superspots 7 and 4 share a spot, asking for 4 yields 7,
// then 4.
void SuperSpotRowStore::FindLinkedSuperSpots(int superSpotId, std::vector<int32_t>& ids, bool annotatedOnly)
{
    std::string sql;
    if (annotatedOnly) {
        sql = "SELECT DISTINCT s1.ss_id FROM tqt_spot_superspots s1, tqt_spot_superspots s2, tqt_object_info i"
              " WHERE s1.exper_id = s2.exper_id AND s1.gel_id = s2.gel_id AND s1.spot_id = s2.spot_id"
              "   AND s2.ss_id = " +
              Number(superSpotId) +
              "   AND i.exper_id IS NULL AND i.object_type = 'SUPER_SPOT' AND i.object_id = s1.ss_id" +
              db_.VersionFilter("i.");
    } else {
        sql = "SELECT DISTINCT s1.ss_id FROM tqt_spot_superspots s1, tqt_spot_superspots s2"
              " WHERE s1.exper_id = s2.exper_id AND s1.gel_id = s2.gel_id AND s1.spot_id = s2.spot_id"
              "   AND s2.ss_id = " +
              Number(superSpotId);
    }
    sql += db_.VersionFilter("s1.") + db_.VersionFilter("s2.") + " ORDER BY 1 DESC";
    const QueryOutcome outcome = ForEachRow(db_, sql, {}, [&] {
        int id = 0;
        if (!ReadIntOrZero(db_, 1, id))
            return false;
        ids.push_back(id);
        return true;
    });
    // Ids appended before a failed read stay in the list, and the caller gets no status back.
    if (outcome != QueryOutcome::Done)
        db_.ReportError("", true);
}

bool SuperSpotRowStore::ReadNames(const std::string& statement, std::string& text)
{
    const QueryOutcome outcome = ForEachRow(db_, statement, {}, [&] {
        std::string name;
        // A name of 7999 bytes is accepted, one of 8000 stops the query and makes the method
        // return false. Text gathered up to then remains, so callers should drop it on failure.
        if (!ReadTextOrEmpty(db_, 1, name) || name.size() > kMaxNameLength)
            return false;
        text += name;
        text += '\n';
        return true;
    });
    if (outcome == QueryOutcome::Done)
        return true;
    db_.ReportError("", true);
    return false;
}

// Gathers all three texts in local strings first, so that a failing query leaves the caller's list
// untouched.
int SuperSpotRowStore::DescribeSuperSpot(int superSpotId, std::vector<std::string>& texts)
{
    const std::string id = Number(superSpotId);

    std::string date;
    bool haveDate = false;
    const QueryOutcome dateOutcome =
        ForEachRow(db_,
                   "SELECT " + PlainDateColumn(db_, "date_time", false) +
                       " FROM tqt_superspots s, tqt_operations o WHERE o.id = s.valid_from AND s.id = " + id,
                   {}, [&] {
                       // Only the first row supplies the date; further rows are passed over
                       // without being read. Without a row the date stays an empty text and is
                       // still appended.
                       if (haveDate)
                           return true;
                       haveDate = true;
                       return ReadTextOrEmpty(db_, 1, date);
                   });
    if (dateOutcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return 0;
    }
    if (date.size() > kMaxDateLength)
        date.resize(kMaxDateLength);

    std::string gels;
    // Has no DISTINCT, so a gel holding several spots of the superspot is named once for each
    // matching link row.
    if (!ReadNames("SELECT value_str FROM tqt_spot_superspots s, tqt_object_info i"
                   " WHERE i.object_type = 'GEL' AND i.info_type = 'NAME'"
                   "   AND i.exper_id = s.exper_id AND i.object_id = s.gel_id AND s.ss_id = " +
                       id + db_.VersionFilter("i.") + db_.VersionFilter("s."),
                   gels))
        return 0;

    // The set rows are not filtered by version, so experiments whose
    // earlier sets held the superspot are named too.
    std::string experiments;
    if (!ReadNames("SELECT " + db_.IndexHintAfterSelect("tqti_superspot_sets1", "tqt_superspot_sets") +
                       " DISTINCT value_str FROM tqt_object_info i, tqt_superspot_sets s" +
                       db_.IndexHintAfterTable("tqti_superspot_sets1", "tqt_superspot_sets") +
                       " WHERE i.object_type = 'EXPERIMENT' AND i.info_type = 'NAME'"
                       "   AND i.exper_id = s.exper_id AND i.object_id IS NULL AND s.ss_id = " +
                       id + db_.VersionFilter("i."),
                   experiments))
        return 0;

    texts.push_back(std::move(date));
    texts.push_back(std::move(gels));
    texts.push_back(std::move(experiments));
    // Counts what the list held before as well: a list that came in with two texts returns 5.
    return static_cast<int>(texts.size());
}
