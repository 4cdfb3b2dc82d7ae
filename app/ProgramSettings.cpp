#include "app/ProgramSettings.h"

#include <cstdlib>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/debug.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include <sys/stat.h>

namespace settings {
namespace {

namespace fs = std::filesystem;

// A settings file that writes itself after every change. wxConfigBase routes
// booleans and doubles through the string and long writers, so these cover
// every kind of value.
class FlushingFileConfig : public wxFileConfig {
public:
    explicit FlushingFileConfig(const fs::path& file)
        : wxFileConfig(wxString(), wxString(), wxString::FromUTF8(file.string()), wxString(),
                       // The path is absolute already: no look-up of standard folders.
                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH),
          file_(file)
    {
        // The file holds the enciphered database password: owner only.
        SetUmask(0077);
    }

    ~FlushingFileConfig() override
    {
        wxLogNull quiet;  // an unwritable folder is no reason for a message box at exit
        FlushNow();
    }

    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
    {
        return Flushed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
    }
    bool DeleteGroup(const wxString& key) override { return Flushed(wxFileConfig::DeleteGroup(key)); }
    bool RenameEntry(const wxString& from, const wxString& to) override
    {
        return Flushed(wxFileConfig::RenameEntry(from, to));
    }
    bool RenameGroup(const wxString& from, const wxString& to) override
    {
        return Flushed(wxFileConfig::RenameGroup(from, to));
    }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        return Flushed(wxFileConfig::DoWriteString(key, value));
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        return Flushed(wxFileConfig::DoWriteLong(key, value));
    }

private:
    bool Flushed(bool result)
    {
        FlushNow();
        return result;
    }

    void FlushNow()
    {
        wxLogNull quiet;  // write failures are ignored: the values stay in memory
        if (!wxFileConfig::Flush())
            return;
        std::error_code ec;
        if (fs::exists(file_, ec))
            fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
    }

    fs::path file_;
};

// Damaged lines of a settings file are skipped without a message; a line
// without a key trips an assertion of the parser, which is no reason to stop
// either.
class QuietParse {
public:
    QuietParse() : previous_(wxSetAssertHandler(nullptr)) {}
    ~QuietParse() { wxSetAssertHandler(previous_); }
    QuietParse(const QuietParse&) = delete;
    QuietParse& operator=(const QuietParse&) = delete;

private:
    wxLogNull noLog_;
    wxAssertHandler_t previous_;
};

fs::path HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home);
    return fs::path(wxGetHomeDir().utf8_string());
}

bool FileExists(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Settings that live in memory only: read from nothing, never written.
std::unique_ptr<wxFileConfig> SettingsInMemory()
{
    wxStringInputStream nothing(wxString{});
    return std::make_unique<wxFileConfig>(nothing);
}

// Reads a settings file without ever writing it back.
std::unique_ptr<wxFileConfig> ReadOnlySettings(const fs::path& file)
{
    const QuietParse quiet;
    wxFileInputStream in(wxString::FromUTF8(file.string()));
    if (!in.IsOk())
        return nullptr;
    return std::make_unique<wxFileConfig>(in);
}

void CopyEarlierSettings(const fs::path& earlierFile, const fs::path& currentFile)
{
    const auto earlier = ReadOnlySettings(earlierFile);
    if (!earlier)
        return;
    const auto current = OpenSettingsFile(currentFile);
    CopyConfigEntries(*earlier, *current);

    // First-level groups only: collect their names before changing paths,
    // since the enumeration cookie belongs to the current path.
    std::vector<wxString> groups;
    wxString name;
    long cookie = 0;
    for (bool more = earlier->GetFirstGroup(name, cookie); more; more = earlier->GetNextGroup(name, cookie))
        groups.push_back(name);
    for (const wxString& group : groups) {
        earlier->SetPath("/" + group);
        current->SetPath("/" + group);
        CopyConfigEntries(*earlier, *current);
    }
}

void CleanUpCurrentSettings(const fs::path& currentFile, const PasswordCipher& encipher)
{
    const bool hasOldPassword = [&] {
        const auto probe = ReadOnlySettings(currentFile);
        return probe && (probe->HasEntry("DB pw") || probe->HasEntry("HTMLREPORT_TRANSFORMPATH"));
    }();
    if (!hasOldPassword)
        return;  // do not create or rewrite the file for nothing

    const auto current = OpenSettingsFile(currentFile);
    if (current->HasEntry("DB pw")) {
        const std::string plain = current->Read("DB pw", wxString()).utf8_string();
        const std::string stored = plain.empty() ? std::string() : encipher(plain);
        current->Write("DB password", wxString::FromUTF8(stored));
        current->DeleteEntry("DB pw", false);
    }
    if (current->HasEntry("HTMLREPORT_TRANSFORMPATH"))
        current->DeleteEntry("HTMLREPORT_TRANSFORMPATH", false);
}

}  // namespace

fs::path ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg);
    return HomeFolder() / ".config";
}

fs::path CurrentSettingsFile() { return ConfigFolder() / "Marvello" / "Tessarune.conf"; }

fs::path EarlierSettingsFile() { return ConfigFolder() / "Halvorith" / "Tessarune3.conf"; }

std::string SettingsFileProblem(const fs::path& file)
{
    // stat, not open: opening a named pipe would wait for a writer, out of
    // reach of SIGTERM. A link counts as what it points to.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    return "The settings file '" + file.string() +
           "' is not a regular file: the program's settings are neither read from it nor saved to it in this "
           "session.";
}

std::unique_ptr<wxFileConfig> OpenSettingsFile(const fs::path& file)
{
    if (!SettingsFileProblem(file).empty())
        return SettingsInMemory();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);  // failing is fine: settings stay in memory
    const QuietParse quiet;
    return std::make_unique<FlushingFileConfig>(file);
}

wxConfigBase& InstallProgramSettings()
{
    delete wxConfigBase::Set(OpenSettingsFile(CurrentSettingsFile()).release());
    return *wxConfigBase::Get(false);
}

void ReleaseProgramSettings()
{
    wxLogNull quiet;
    delete wxConfigBase::Set(nullptr);
}

void FlushProgramSettings()
{
    wxLogNull quiet;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Flush();
}

void CopyConfigEntries(const wxConfigBase& source, wxConfigBase& target)
{
    wxString key;
    long cookie = 0;
    for (bool more = source.GetFirstEntry(key, cookie); more; more = source.GetNextEntry(key, cookie)) {
        switch (source.GetEntryType(key)) {
        case wxConfigBase::Type_String:
            target.Write(key, source.Read(key, wxString()));
            break;
        case wxConfigBase::Type_Boolean:
            target.Write(key, source.ReadBool(key, false));
            break;
        case wxConfigBase::Type_Integer:
            target.Write(key, source.ReadLong(key, 0));
            break;
        case wxConfigBase::Type_Float:
            target.Write(key, source.ReadDouble(key, 0.0));
            break;
        default:
            break;  // unknown kinds are skipped
        }
    }
}

void MigrateSettings(const fs::path& earlierFile, const fs::path& currentFile, const PasswordCipher& encipher)
{
    // Whatever stands under the current name instead of a file is left as
    // it is; copying into it or reading it could wait for ever.
    if (!SettingsFileProblem(currentFile).empty())
        return;
    if (FileExists(earlierFile) && !FileExists(currentFile))
        CopyEarlierSettings(earlierFile, currentFile);
    CleanUpCurrentSettings(currentFile, encipher);
}

}  // namespace settings
