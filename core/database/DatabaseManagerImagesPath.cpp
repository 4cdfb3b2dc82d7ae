// The default images folder: the one database-wide value the database layer
// itself needs, a "DATABASE" row of tqt_object_info with the key
// "DEFAULT_IMAGES_PATH".
#include "core/database/DatabaseManager.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/database/DatabaseUi.h"

#include <system_error>

namespace {

const char* const kImagesPathRows =
    " WHERE exper_id IS NULL AND object_type = 'DATABASE' AND object_id IS NULL"
    " AND info_type = 'DEFAULT_IMAGES_PATH' AND object_info_id IS NULL";

bool IsNetworkPath(const std::string& path)
{
    return path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
}

// A database name as part of a folder name: letters, digits, '-', '_' and
// '.' stay, anything else (a separator above all) becomes '_'.
std::string FolderNamePart(const std::string& name)
{
    std::string part;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        part += plain ? c : '_';
    }
    if (part.empty() || part == "." || part == "..")
        part = "server";
    return part;
}

}  // namespace

std::string DatabaseManager::GetDefaultImagesPath()
{
    std::string path;
    int rows = 0;
    bool ok = OpenQuery(std::string("SELECT value_str FROM tqt_object_info") + kImagesPathRows + VersionFilter(""));
    while (ok) {
        const FetchResult r = Fetch();
        if (r != FetchResult::Row) {
            ok = r == FetchResult::End;
            break;
        }
        if (++rows == 1)
            ok = ReadText(1, path);
    }
    CloseQuery();
    if (!ok) {
        ReportError("", true);
        return "";
    }
    // No row or several rows: no folder.
    return rows == 1 ? path : std::string();
}

void DatabaseManager::SetDefaultImagesPath(const std::string& path)
{
    const int operation = BeginOperation("SET_DEF_IMAGES_PATH", 0);
    if (operation < 1 || !EndDefaultImagesPath(operation))
        return;
    int id = -1;
    // An empty text is stored as NULL.
    const SqlParam value = path.empty() ? SqlParam::Null() : SqlParam::Text(path, 4000);
    if (!InsertReturningId("object_info",
                           "valid_from,object_type,object_id,exper_id,object_info_id,info_type,value_str,"
                           "value_real,value_int",
                           "?,'DATABASE',NULL,NULL,NULL,'DEFAULT_IMAGES_PATH',?,NULL,NULL",
                           {SqlParam::Int(operation), value}, id))
        ReportError("Cannot get inserted object_info_id", true);
}

bool DatabaseManager::EndDefaultImagesPath(int operation)
{
    if (!ExecuteBound(std::string("UPDATE tqt_object_info SET valid_to = ?") + kImagesPathRows +
                          " AND valid_to IS NULL",
                      {SqlParam::Int(operation)})) {
        ReportError("", true);
        return false;
    }
    return true;
}

std::string DatabaseManager::SelectedDatabaseName()
{
    return GetDataSourceName();
}

std::filesystem::path DatabaseManager::UnattendedImagesFolder()
{
    return DatabaseManagerSQLite::DefaultDatabasePath().parent_path() /
           ("tq_images_" + FolderNamePart(SelectedDatabaseName()));
}

void DatabaseManager::ChooseDefaultImagesPath(bool onlyWhenUnset, bool withCancel)
{
    (void)withCancel;  // the folder chooser's own Cancel ends the choice
    const std::string current = GetDefaultImagesPath();
    if (onlyWhenUnset && !current.empty())
        return;
    // A batch run on a database that never had a folder: no one could answer
    // the chooser, and without a folder no gel could be stored.
    if (onlyWhenUnset && Ui().Unattended()) {
        const std::filesystem::path folder = UnattendedImagesFolder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            Tell(GetCoreServices(),
                 "Cannot create folder '" + folder.string() + "'\n(" + error.message() +
                     ")\nPlease check 'Default Gels Folder' in Options Menu manually",
                 true);
            return;
        }
        SetDefaultImagesPath(folder.string());
        Tell(GetCoreServices(), "The default images folder is now '" + folder.string() + "'.", false);
        return;
    }
    for (;;) {
        const std::optional<std::string> chosen =
            Ui().ChooseFolder("Please select a folder where gel files will be stored", current);
        if (!chosen || chosen->empty())
            return;
        // Gel files of a server database are shared by several users, so a
        // local folder is worth a question; a file database is one user's.
        if (!IsNetworkPath(*chosen) && DatabaseType() != kSqlite) {
            CoreServices* core = GetCoreServices();
            if (core == nullptr)
                return;
            if (!core->Ask("The given path is not a network path! Do you really want to use this path?\nSharing "
                           "gel files with other users can be limited.",
                           false, true))
                continue;
        }
        SetDefaultImagesPath(*chosen);
        return;
    }
}
