/*
 * Keeps the folder tree and the names and places of experiments as versioned key rows, and reads
 * them back. A change begins an operation, or takes the caller's, then ends the current row of a
 * key and inserts its successor under the same operation number. The two replace helpers do this
 * for folders and experiments alike, differing in object type and ids. Listings and the experiment
 * header use SQL of their own, narrowed by the manager's version filter. The writing methods leave
 * the commit to the caller, while a completed listing commits by itself.
 */
#include "core/experiment/Folders.h"

#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/database/QueryRows.h"

namespace {

constexpr const char* kFolder = "FOLDER";
constexpr const char* kExperiment = "EXPERIMENT";

// The current rows of one key, read with the object info store.
std::vector<ObjectInfoRow> ReadKey(DatabaseManager& db, int experimentId, const char* objectType, int objectId,
                                   const char* key)
{
    ObjectInfoQuery query;
    query.experiment = experimentId;
    query.objectType = objectType;
    query.objectId = objectId;
    query.infoType = key;
    query.parent = 0;
    return ObjectInfoStore(db).ReadObjectInfo(query);
}

}  // namespace

// The new row is inserted after the old one was ended without refusal, so a refused first step
// leaves the key without a second current row.
bool FolderStore::ReplaceText(int operation, int experimentId, const char* objectType, int objectId,
                              const char* key, const std::string& text)
{
    ObjectInfoStore store(db_);
    // Each refusal is reported where it happens.
    return store.InvalidateObjectInfo(operation, 0, experimentId, objectType, objectId, key, -1, 0) &&
           store.InsertObjectInfo(operation, 0, experimentId, objectType, objectId, key, 0, &text, false) > 0;
}

bool FolderStore::ReplaceFolderLink(int operation, int experimentId, const char* objectType, int objectId,
                                    int folderId)
{
    ObjectInfoStore store(db_);
    // Each refusal is reported where it happens.
    if (!store.InvalidateObjectInfo(operation, 0, experimentId, objectType, objectId, "FOLDER_ID", -1, 0))
        return false;
    // The top level is a row whose values are all NULL: an empty text.
    const std::string none;
    // Folder 12 is written as the number 12 with no text. Folder 0 passes the empty text instead,
    // which leaves the number NULL; ListFolders and GetParentFolderId both rely on that form for
    // the top level.
    return store.InsertObjectInfo(operation, 0, experimentId, objectType, objectId, "FOLDER_ID", folderId,
                                  folderId == 0 ? &none : nullptr, true) > 0;
}

int FolderStore::CreateFolder(const std::string& name, int parentFolderId)
{
    // The operation's number doubles as the folder's id, so the operation must begin before either
    // row can be written.
    const int folder = db_.BeginOperation("CREATE_FOLDER", 0);
    if (folder < 1)
        return -1;
    // A refusal was reported; the caller commits what was taken.
    static_cast<void>(ReplaceText(folder, 0, kFolder, folder, "NAME", name) &&
                      ReplaceFolderLink(folder, 0, kFolder, folder, parentFolderId));
    // The id is returned even when a row was refused; a valid id does not prove that both rows
    // exist.
    return folder;
}

void FolderStore::MoveFolder(int folderId, const std::string& name, int parentFolderId)
{
    const int operation = db_.BeginOperation("MOVE_FOLDER", 0);
    if (operation < 1)
        return;
    // A refusal was reported; the caller commits what was taken.
    static_cast<void>(ReplaceText(operation, 0, kFolder, folderId, "NAME", name) &&
                      ReplaceFolderLink(operation, 0, kFolder, folderId, parentFolderId));
}

void FolderStore::RemoveFolder(int folderId)
{
    // Checked before the operation begins, so the top level (0) or a negative id leaves no
    // operation behind.
    if (folderId < 1)
        return;
    const int operation = db_.BeginOperation("REMOVE_FOLDER", 0);
    if (operation < 1)
        return;
    // A refusal is reported and fails a batch line.
    static_cast<void>(ObjectInfoStore(db_).InvalidateObjectInfo(operation, -1, 0, std::string(kFolder), folderId,
                                                                std::nullopt, -1, 0));
}

void FolderStore::ListFolders(std::vector<std::string>& names, std::vector<int>& ids, int parentFolderId,
                              const std::string* name)
{
    // Joins each folder's NAME row (i1) to its FOLDER_ID row (i2); a folder lacking either one is
    // not listed.
    std::string sql =
        "SELECT i1.object_id,i1.value_str FROM tqt_object_info i1, tqt_object_info i2"
        " WHERE i1.exper_id IS NULL AND i1.object_type = 'FOLDER' AND i1.info_type = 'NAME'"
        "   AND i2.exper_id IS NULL AND i2.object_type = 'FOLDER' AND i2.info_type = 'FOLDER_ID'"
        "   AND i2.object_id = i1.object_id";
    SqlParams params;
    // Parent 7 compares with the number 7, parent 0 looks for NULL, and a negative parent adds no
    // condition.
    if (parentFolderId > 0) {
        sql += " AND i2.value_int = ?";
        params.push_back(SqlParam::Int(parentFolderId));
    } else if (parentFolderId == 0) {
        sql += " AND i2.value_int IS NULL";
    }
    // An empty name is stored as NULL, which "= ?" would never match. The name's parameter must
    // follow the parent's, as the placeholders do in the text.
    if (name != nullptr) {
        // Narrows the rows; the exact comparison below decides.
        sql += name->empty() ? " AND i1.value_str IS NULL" : " AND i1.value_str = ?";
        if (!name->empty())
            params.push_back(SqlParam::Text(*name));
    }
    // Both aliases need the filter: with one unfiltered, a current name would also pair with ended
    // parent rows and the folder would appear more than once.
    sql += db_.VersionFilter("i1.") + db_.VersionFilter("i2.");
    int id = 0;
    std::string text;
    const QueryOutcome outcome = ForEachRow(db_, sql, params, [&] {
        if (!ReadIntOrZero(db_, 1, id) || !ReadTextOrEmpty(db_, 2, text))
            return false;
        // An engine that ignores case may return "gels" for "Gels"; this comparison drops it.
        if (name == nullptr || text == *name) {
            ids.push_back(id);
            names.push_back(text);
        }
        return true;
    });
    // Rows appended before a failure stay in both lists, and the commit is skipped.
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return;
    }
    (void)db_.Commit();  // ends the reading transaction; a refusal was reported
}

// Goes through ListFolders and therefore commits too: call it before beginning an operation, not
// between the writes of one.
bool FolderStore::FolderExists(const std::string& name, int parentFolderId)
{
    std::vector<std::string> names;
    std::vector<int> ids;
    ListFolders(names, ids, parentFolderId, &name);
    return !ids.empty();
}

int FolderStore::GetParentFolderId(int folderId)
{
    const std::vector<ObjectInfoRow> rows = ReadKey(db_, 0, kFolder, folderId, "FOLDER_ID");
    if (rows.size() != 1)
        return 0;
    // A text row is the top level's form, so its number is not used.
    return rows.front().kind == ObjectInfoRow::Text ? 0 : static_cast<int>(rows.front().number);
}

bool FolderStore::RenameExperiment(int operation, int experimentId, const std::string& name)
{
    // A nonzero operation is one the caller has begun, which lets several changes share it.
    if (operation == 0)
        operation = db_.BeginOperation("RENAME_EXPERIMENT", experimentId);
    if (operation < 1)
        return false;
    return ReplaceText(operation, experimentId, kExperiment, 0, "NAME", name);
}

bool FolderStore::MoveExperiment(int operation, int experimentId, int folderId)
{
    if (operation == 0)
        operation = db_.BeginOperation("MOVE_EXPERIMENT", experimentId);
    if (operation < 1)
        return false;
    return ReplaceFolderLink(operation, experimentId, kExperiment, 0, folderId);
}

std::string FolderStore::GetExperimentName(int experimentId)
{
    return ObjectInfoStore(db_).ReadExperimentName(experimentId);
}

int FolderStore::LoadExperimentHeader(int experimentId, std::vector<std::string>& texts)
{
    // The reads below go by column position, 1 to 4. The inner SELECT gives NULL when the
    // experiment has no MFA_MODE row, which is read as 0.
    const std::string sql = "SELECT virtual, user_name, " + PlainDateColumn(db_, "date_time", false) +
                            "  ,(SELECT 1 FROM tqt_object_info     WHERE exper_id = e.id AND object_id IS NULL"
                            "       AND object_type = 'EXPERIMENT' AND info_type = 'MFA_MODE'" +
                            db_.VersionFilter("") +
                            "   ) AS mfa FROM tqt_experiments e, tqt_operations o"
                            " WHERE o.id = e.valid_from AND e.id = ?";
    int isVirtual = 0;
    int mfa = 0;
    std::string user, date;
    bool found = false;
    const QueryOutcome outcome = ForEachRow(db_, sql, {SqlParam::Int(experimentId)}, [&] {
        // Later rows are passed over; returning false here would count as a failed read.
        if (found)
            return true;
        found = true;
        return ReadIntOrZero(db_, 1, isVirtual) && ReadTextOrEmpty(db_, 2, user) && ReadTextOrEmpty(db_, 3, date) &&
               ReadIntOrZero(db_, 4, mfa);
    });
    if (outcome == QueryOutcome::StatementFailed) {
        db_.ReportError("Cannot load an experiment", true);
        return 0;
    }
    if (outcome == QueryOutcome::ReadFailed) {
        db_.ReportError("", true);
        return 0;
    }
    if (found) {
        // The virtual flag is tested first, so an experiment with both marks shows "X-Exp".
        texts.push_back(isVirtual != 0 ? "X-Exp" : mfa != 0 ? "MFA" : "");
        texts.push_back(date);
        texts.push_back(user);
    }
    // Counts what the caller's list already held: an empty list gives 3 for a found experiment and
    // 0 for an unknown one.
    return static_cast<int>(texts.size());
}
