#include "core/database/DatabaseManagerSQLite.h"

#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/database/DatabaseSchema.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kFilePathSetting = "Access file path";

// The byte of the database file whose lock keeps a second program out:
// 2^62, far beyond SQLite's lock bytes (1 GiB and the 512 after it) and
// beyond any file it could grow to.
constexpr off_t kFileLockOffset = off_t{1} << 62;

std::string SystemErrorText(int error)
{
    return std::generic_category().message(error);
}

// "file:" URI of an absolute path: every byte outside the unreserved set and
// '/' is written as %XX, so the driver sees neither ';' nor '?'.
std::string FileUri(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec)
        absolute = file;
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : absolute.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

namespace {

// Sets up the SQLite library that the SQLite ODBC driver loads, once a
// process and before its first connection (the library takes settings only
// before it starts). Without memory statistics SQLite takes no global lock
// and keeps no counts around each of its allocations; this SQLite build has
// no per-connection small-block allocator, so a row written costs dozens of
// them: writing object info rows spent 6 % of all instructions on the
// statistics. Nothing here reads them (they serve sqlite3_memory_used and a
// heap limit). The library is the one the driver links by name, so the
// driver finds it already loaded; without it, or once started, nothing
// changes.
void SetUpSqliteLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;  // the driver brings its own or none: nothing to set
        using ConfigFunction = int (*)(int, ...);
        const auto config = reinterpret_cast<ConfigFunction>(dlsym(library, "sqlite3_config"));
        constexpr int kConfigMemStatus = 9;  // SQLITE_CONFIG_MEMSTATUS of sqlite3.h, a fixed value
        if (config != nullptr)
            config(kConfigMemStatus, 0);
        // The library stays loaded for the life of the process.
    });
}

}  // namespace

DatabaseManagerSQLite::DatabaseManagerSQLite(const Services& services) : DatabaseManager(services)
{
    screensSearchValues_ = true;
    SetUpSqliteLibrary();
}

DatabaseManagerSQLite::~DatabaseManagerSQLite()
{
    // The connection goes before the lock, so no other program can open the
    // file while this one still writes to it.
    CloseConnection();
    ReleaseFileLock();
}

std::filesystem::path DatabaseManagerSQLite::DefaultDatabasePath()
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "Tessarune" / "tq_data.db";
}

bool DatabaseManagerSQLite::OnNetworkFileSystem(const std::filesystem::path& file)
{
    // Kinds whose locking and shared memory SQLite cannot rely on.
    static constexpr unsigned long kNetworkKinds[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x73757245,  // Coda
        0x5346414F,  // AFS
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x65735546,  // FUSE (sshfs and other remote mounts)
    };
    struct statfs info {};
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (statfs(folder.c_str(), &info) != 0)
        return false;
    const auto kind = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    return std::find(std::begin(kNetworkKinds), std::end(kNetworkKinds), kind) != std::end(kNetworkKinds);
}

std::string DatabaseManagerSQLite::ConnectionStringForFile(const std::filesystem::path& file, bool mayCreate,
                                                           bool writeAhead)
{
    // Timeout: a busy file fails after 2 s rather than the driver's 100 s.
    std::string cs = "DRIVER=SQLite3;Database=" + FileUri(file);
    if (!mayCreate)
        cs += ";NoCreat=1";
    cs += ";Timeout=2000;FKSupport=1";
    // Every operation commits, and the journal writes many small ones: with
    // write-ahead logging a commit writes its pages once and syncs once (the
    // rollback journal writes them twice and syncs three times), still
    // synced at every commit (FULL). It needs shared memory beside the file,
    // which network file systems do not give reliably.
    if (writeAhead && !OnNetworkFileSystem(file))
        cs += ";JournalMode=WAL;SyncPragma=FULL";
    return cs;
}

std::string DatabaseManagerSQLite::GetDataSourceName() const
{
    return ConnectionStringForFile(Config().ReadString(kFilePathSetting, ""), false);
}

std::string DatabaseManagerSQLite::StoreIdentity()
{
    std::error_code ec;
    const std::filesystem::path file(Config().ReadString(kFilePathSetting, ""));
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    return "sqlite:" + (ec ? file : canonical).string();
}

std::filesystem::path DatabaseManagerSQLite::LocalDataFile()
{
    return Config().ReadString(kFilePathSetting, "");
}

std::string DatabaseManagerSQLite::LoginName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return pw->pw_name;
    if (const char* user = std::getenv("USER"))
        return user;
    return "";
}

void DatabaseManagerSQLite::ResetConnection()
{
    DatabaseManager::ResetConnection();
    ReleaseFileLock();
}

DatabaseManagerSQLite::LockResult DatabaseManagerSQLite::TakeFileLock(const std::filesystem::path& file,
                                                                      std::string& error)
{
    ReleaseFileLock();
    // The lock is taken on the database file itself, so that it holds for
    // the file whatever name reaches it: a symbolic link, a hard link, a
    // bind mount or a second mount of the same file system all lead to the
    // same lock. O_NONBLOCK: a named pipe planted under the name must not
    // hold the open; only a regular file is a database.
    const int fd = ::open(file.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = file.string() + ": " + SystemErrorText(errno);
        return LockResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = file.string() + ": not a regular file";
        return LockResult::Failed;
    }
    // An open-file-description lock on one byte far past anything SQLite
    // locks (its lock bytes lie at 1 GiB) or stores: it belongs to this
    // descriptor, so SQLite's own locks and the closing of its descriptors
    // leave it alone, a second manager in the same process is refused like
    // another program, and network file systems pass it to the server.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kFileLockOffset;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EAGAIN || e == EACCES)
            return LockResult::Busy;
        error = file.string() + ": " + SystemErrorText(e);
        return LockResult::Failed;
    }
    lockFd_ = fd;
    return LockResult::Taken;
}

void DatabaseManagerSQLite::ReleaseFileLock()
{
    if (lockFd_ >= 0) {
        // Closing the descriptor releases its lock.
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool DatabaseManagerSQLite::CreateDatabaseFile(const std::filesystem::path& file, std::string& error)
{
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    std::string temp = (folder / std::string(".").append(file.filename().string()).append(".new-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = SystemErrorText(errno);
        return false;
    }
    ::close(fd);
    // An empty file is an empty SQLite database; the schema goes in through
    // this manager's own connection, which is then dropped again. It is
    // written with the rollback journal, so that the finished file holds
    // everything before it is linked under its name.
    CloseConnection();
    bool ok = OpenConnection(ConnectionStringForFile(temp, false, false), "", "");
    if (ok)
        ok = CreateTables(nullptr);
    // The caller tells the user why; the commit's refusal is that reason.
    if (ok)
        ok = CommitTransaction();
    if (!ok) {
        error = Errors().Empty() ? std::string("the schema could not be created")
                                 : Errors().Entries().front().Describe();
    }
    CloseConnection();
    if (ok && ::link(temp.c_str(), file.c_str()) != 0) {
        // EEXIST: another program made the file meanwhile; its file is used.
        if (errno != EEXIST) {
            error = SystemErrorText(errno);
            ok = false;
        }
    }
    ::unlink(temp.c_str());
    return ok;
}

bool DatabaseManagerSQLite::Open(CoreServices& core, bool)
{
    ConfigStore& config = Config();
    bool firstStart = false;
    if (!config.Has("DB type")) {
        config.WriteLong("DB type", kSqlite);
        config.WriteString(kFilePathSetting, DefaultDatabasePath().string());
        firstStart = true;
    }
    const std::string path = config.ReadString(kFilePathSetting, "");

    bool createdNow = false;
    std::error_code ec;
    if (!path.empty() && !std::filesystem::exists(path, ec)) {
        if (!firstStart && !core.Ask("The database file '" + path +
                                         "' does not exist.\nDo you want to create an empty one?",
                                     false, true))
            return false;
        std::string error;
        if (!CreateDatabaseFile(path, error)) {
            Tell(&core, "Cannot create file '" + path + "'\n(" + error + ")\n", true);
            return false;
        }
        createdNow = true;
    }

    ResetConnection();
    const std::string couldNotOpen =
        "Could not open the database file '" + path + "'.\nMake sure it is a valid SQLite database file.";
    if (path.empty()) {
        SetOwnError("HY000", "no database file is set");
        ReportError(couldNotOpen, false);
        return false;
    }
    std::string lockError;
    const LockResult lock = TakeFileLock(path, lockError);
    if (lock == LockResult::Busy) {
        Tell(&core,
             "There is already a user connected to the Tessarune database.\nA database server is required to "
             "connect more users.",
             true);
        return false;
    }
    if (lock == LockResult::Failed) {
        SetOwnError("HY000", lockError);
        ReportError(couldNotOpen, false);
        return false;
    }
    // The driver opens lazily: a file that is no database shows only at the
    // first statement.
    if (!OpenConnection(GetDataSourceName(), "", "") || !ExecuteSql("SELECT COUNT(*) FROM sqlite_master")) {
        ReportError(couldNotOpen, false);
        ResetConnection();
        return false;
    }
    TuneConnection();

    // A missing row reads as 36, the version of the oldest file databases.
    int version = 36;
    if (!QueryValue(SchemaVersionQuery(), version)) {
        ReportError("Cannot read the schema version info.\nPlease make sure the DB schema is created.", false);
        ResetConnection();
        return false;
    }
    if (version != kSchemaVersion) {
        Tell(&core,
             "You have a wrong version of the database. (v." + std::to_string(version) + ", it should be v." +
                 std::to_string(kSchemaVersion) +
                 ")\nPlease create an empty database file by changing\n'Options -> Database Settings... -> Access "
                 "Database File Path'.\nWhen you are asked for the Default Images Folder,\nplease choose an empty "
                 "one.",
             false);
        ResetConnection();
        return false;
    }

    if (firstStart && createdNow) {
        const std::filesystem::path images = std::filesystem::path(path).parent_path() / "tq_images";
        std::filesystem::create_directories(images, ec);
        if (ec)
            Tell(&core,
                 "Cannot create folder '" + images.string() + "'\n(" + ec.message() +
                     ")\nPlease check 'Default Gels Folder' in Options Menu manually",
                 true);
        else
            SetDefaultImagesPath(images.string());
    }
    ChooseDefaultImagesPath(true, false);
    return Commit();
}

void DatabaseManagerSQLite::TuneConnection()
{
    // Both only change what stays in memory and when the log is copied into
    // the file; every commit is still synced. A failure leaves SQLite's
    // defaults, which work too.
    //
    // The pages an operation touches lie all over the indexes of the object
    // info and spot tables; with SQLite's default of 2 MB, writing object
    // info rows read a page back from the file for every other row. 64 MB at
    // most, taken only as pages are read.
    static_cast<void>(ExecuteSql("PRAGMA cache_size = -65536"));  // a refused tuning costs speed only
    // A checkpoint copies the pages of the write-ahead log into the file and
    // syncs both. At SQLite's default of 1000 pages it came every 25
    // operations of object info rows and copied the same index pages again
    // each time; at 8000 (32 MB of log) a page that many operations change is
    // copied once for all of them.
    static_cast<void>(ExecuteSql("PRAGMA wal_autocheckpoint = 8000"));  // a refused tuning costs speed only
    // SQLite takes and gives back a few hundred kB for each statement that
    // changes several rows (its statement journal and temporary trees).
    // Where that memory lay at the top of the heap, glibc's default trim
    // threshold of 128 kB handed it back to the system after every statement
    // and the next one faulted it in again: ending object info rows in 1000
    // operations cost 47,000 page faults and seconds of system time. The
    // setting is the process's. Setting one threshold also stops glibc from
    // raising both as large blocks come and go, which is what keeps a gel's
    // images and rasters in reused heap memory instead of fresh mappings
    // faulted in page by page; so both are set where glibc would raise them
    // at most: blocks up to 32 MB from the heap, up to 64 MB of freed memory
    // kept.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

DatabaseManagerSQLite::EngineTransaction DatabaseManagerSQLite::ProbeTransaction()
{
    odbc::ErrorList refusal;
    if (odbc::Succeeded(ExecuteAside("BEGIN", &refusal)))
        return EngineTransaction::Begun;
    // SQLite's own words for a BEGIN inside a transaction ("cannot start a
    // transaction within a transaction").
    for (const odbc::Diagnostic& d : refusal.Entries())
        if (d.message.find("within a transaction") != std::string::npos)
            return EngineTransaction::Open;
    return EngineTransaction::Unknown;
}

bool DatabaseManagerSQLite::SettleWithEngine()
{
    // Called after the driver's ROLLBACK failed. With the engine inside a
    // transaction again (the probe's or its own), the driver's ROLLBACK ends
    // it, and both agree that none is open.
    if (ProbeTransaction() == EngineTransaction::Unknown)
        return false;
    return Connection() != nullptr && Connection()->Rollback();
}

bool DatabaseManagerSQLite::EngineEndedTransaction()
{
    // A failure that undid only its own statement leaves the transaction
    // open; one that undid the whole transaction leaves the engine outside
    // it, and the probe's BEGIN then gives driver and engine one open
    // transaction again.
    return ProbeTransaction() == EngineTransaction::Begun;
}

bool DatabaseManagerSQLite::RestoreSession()
{
    TuneConnection();
    return true;
}

std::filesystem::path DatabaseManagerSQLite::UnattendedImagesFolder()
{
    const std::string file = Config().ReadString(kFilePathSetting, "");
    return (file.empty() ? DefaultDatabasePath() : std::filesystem::path(file)).parent_path() / "tq_images";
}

bool DatabaseManagerSQLite::CreateNewDatabase(CoreServices* core, const std::string& databaseName,
                                              const std::string& dataFilePath, const std::string& adminLogin,
                                              const std::string& adminPassword, const std::string& userLogin,
                                              const std::string& userPassword, bool createDatabase,
                                              bool createTables, bool createLogin,
                                              const std::string& scriptFileName, int serverVersion)
{
    if (!scriptFileName.empty())
        return DatabaseManager::CreateNewDatabase(core, databaseName, dataFilePath, adminLogin, adminPassword,
                                                  userLogin, userPassword, createDatabase, createTables,
                                                  createLogin, scriptFileName, serverVersion);
    const std::string path = dataFilePath.empty() ? Config().ReadString(kFilePathSetting, "") : dataFilePath;
    std::error_code ec;
    std::string error;
    if (path.empty() || std::filesystem::exists(path, ec))
        error = path.empty() ? "no file name" : "the file exists already";
    if (error.empty() && CreateDatabaseFile(path, error))
        return true;
    Tell(GetCoreServices(), "Cannot create file '" + path + "'\n(" + error + ")\n", true);
    return false;
}

bool DatabaseManagerSQLite::CreateTables(std::ostream* script)
{
    return CreateSchemaObjects(script, {&SqliteCreateTable, &SqliteCreateIndex, &SqliteCreateTable});
}

bool DatabaseManagerSQLite::TableExists(const std::string& name)
{
    int count = 0;
    return QueryValue("SELECT COUNT(*) FROM sqlite_master WHERE name = ?", {SqlParam::Text(name)}, count) &&
           count > 0;
}

bool DatabaseManagerSQLite::RunGenericDdl(const std::string& statement, std::ostream* script)
{
    std::string s = statement;
    for (const auto& [word, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {" UNIQUEIDENTIFIER NOT NULL DEFAULT NEWID()", " TEXT NOT NULL DEFAULT (lower(hex(randomblob(16))))"},
             {" IDENTITY", " "},
             {" CLUSTERED", " "},
             {" SPID_TYPE", " INT"}}) {
        for (std::size_t at = s.find(word); at != std::string::npos; at = s.find(word, at))
            s.replace(at, std::strlen(word), text);
    }
    return RunDdlStatement(s, script);
}

bool DatabaseManagerSQLite::InsertReturningId(const std::string& table, const std::string& columns,
                                              const std::string& values, const SqlParams& params, int& id)
{
    // SQLite hands RETURNING rows over through a temporary table that every
    // execution builds and drops: for object info rows, more than a quarter
    // of the instructions of an insert. While nothing else has used the connection since the last
    // insert of the same form, the engine's next id is known: one above that
    // row's (the ids are AUTOINCREMENT keys, taken in order, and the file
    // lock keeps other programs out), so the insert sends it itself. Should
    // the engine refuse it, the row goes again the usual way, whose id or
    // error is the engine's own.
    if (nextId_.atUse == ConnectionUses() && nextId_.id > 0 && nextId_.table == table &&
        nextId_.columns == columns && nextId_.values == values) {
        SqlParams withId;
        withId.reserve(params.size() + 1);
        withId.push_back(SqlParam::Int(nextId_.id));
        withId.insert(withId.end(), params.begin(), params.end());
        int none = 0;  // the statement returns no row
        if (QueryReusedValue(nextId_.statement, withId, none)) {
            id = nextId_.id;
            NoteInsertedId(table, columns, values, id);
            return true;
        }
    }
    // One statement returns the id. The SQLite ODBC driver gives result
    // columns only for statements it takes for queries, which it tells by
    // their first word, so the insert comes behind an empty WITH; that also
    // keeps the statement prepared, where the driver would prepare any other
    // statement again at every execution.
    if (!QueryReusedValue("WITH tq_insert AS (SELECT 1) INSERT INTO tqt_" + table + " (" + columns + ") VALUES (" +
                              values + ") RETURNING id",
                          params, id))
        return false;
    NoteInsertedId(table, columns, values, id);
    return true;
}

bool DatabaseManagerSQLite::ExecuteCountingChanges(const std::string& statement, const SqlParams& params,
                                                   std::int64_t& changed)
{
    // The driver compiles a statement it does not take for a query again at
    // every execution, and tells queries by their first word: behind an
    // empty WITH the statement stays prepared on its handle. It then counts
    // no changed rows, so the engine's own count is asked for, a query that
    // stays prepared too.
    int count = 0;
    if (!ExecuteReused("WITH tq_counted AS (SELECT 1) " + statement, params) ||
        !QueryReusedValue("SELECT changes()", {}, count))
        return false;
    changed = count;
    return true;
}

void DatabaseManagerSQLite::NoteInsertedId(const std::string& table, const std::string& columns,
                                           const std::string& values, int id)
{
    if (nextId_.table != table || nextId_.columns != columns || nextId_.values != values) {
        nextId_.table = table;
        nextId_.columns = columns;
        nextId_.values = values;
        nextId_.statement =
            "WITH tq_insert AS (SELECT 1) INSERT INTO tqt_" + table + " (id," + columns + ") VALUES (?," + values + ")";
    }
    // No guess past the largest int: the caller could not hold that id.
    nextId_.id = id > 0 && id < std::numeric_limits<int>::max() ? id + 1 : 0;
    nextId_.atUse = ConnectionUses();
}

bool DatabaseManagerSQLite::CreateDatabaseAndLogin(const std::string&, const std::string&, const std::string&,
                                                   const std::string&, int, std::ostream* script,
                                                   bool& tablesCreated)
{
    // A file database has no server objects: only the tables remain to be
    // written, which happens in script mode alone (see CreateNewDatabase).
    tablesCreated = false;
    return script != nullptr;
}

std::string DatabaseManagerSQLite::HistoryVersionFilter(int v, const std::string& a) const
{
    return RangeVersionFilter(v, a);
}

std::string DatabaseManagerSQLite::NowAndUserValues() const
{
    return "datetime('now','localtime')," + QuoteString(LoginName());
}

std::string DatabaseManagerSQLite::FormatDateColumn(const std::string& column, bool withTime) const
{
    return withTime ? "strftime('%%Y.%%m.%%d %%H:%%M:%%S', " + column + ")"
                    : "strftime('%%Y.%%m.%%d', " + column + ")";
}

std::string DatabaseManagerSQLite::CharCodeExpression(int code) const
{
    return "char(" + std::to_string(code) + ")";
}

std::string DatabaseManagerSQLite::ConcatOperator() const
{
    return "||";
}

std::string DatabaseManagerSQLite::UnindexedColumn(const std::string& column) const
{
    // Unary plus leaves every value as it is and keeps the column from any
    // index; SQLite has no statistics to weigh indexes by (no ANALYZE).
    return "+" + column;
}

std::string DatabaseManagerSQLite::ExactRealColumn(const std::string& column) const
{
    // The driver turns a REAL into text with 15 digits before converting it
    // back; 17 significant digits read back to the same double.
    return "CASE WHEN " + column + " IS NULL THEN NULL ELSE printf('%!.17g', " + column + ") END";
}

bool DatabaseManagerSQLite::LastErrorIsFullDisk()
{
    return Errors().NativeError() == 13;  // SQLITE_FULL
}

bool DatabaseManagerSQLite::LastErrorIsDuplicateKey()
{
    // The driver says HY000 for nearly everything; 19 is SQLITE_CONSTRAINT.
    return Errors().NativeError() == 19 || DatabaseManager::LastErrorIsDuplicateKey();
}
