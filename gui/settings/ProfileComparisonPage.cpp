/*
 * Writes an HTML table of settings that differ from a profile, and creates the files such pages
 * can go into. The two public functions are independent: the caller gets an empty file's path from
 * one and passes its own stream to the other. Files share one temporary folder, held by a static
 * object that deletes it on destruction.
 */
#include "gui/settings/ProfileComparisonPage.h"

#include "gui/settings/SettingValueText.h"
#include "core/helpers/TextOutput.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace {

// The program's private folder for comparison pages, made on first use and
// removed with everything in it when the program ends.
class PrivateFolder {
public:
    ~PrivateFolder()
    {
        if (!path_.empty()) {
            // An exception leaving a destructor would end the program, so errors are dropped.
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }

    std::optional<std::filesystem::path> Get()
    {
        // Keeps two threads from each making a folder on first use.
        std::lock_guard lock(mutex_);
        if (path_.empty()) {
            std::error_code ec;
            const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
            if (ec)
                return std::nullopt;
            std::string pattern = (base / "tessarune-XXXXXX").string();
            // mkdtemp fills in the X characters in place. After a failure path_ stays empty, so
            // the next call tries again.
            if (::mkdtemp(pattern.data()) == nullptr)
                return std::nullopt;
            path_ = pattern;
        }
        return path_;
    }

private:
    std::mutex mutex_;
    std::filesystem::path path_;
};

PrivateFolder& Folder()
{
    static PrivateFolder folder;
    return folder;
}

}  // namespace

void WriteProfileComparison(std::ostream& out, const std::string& profileName,
                            const std::vector<ProfileDifference>& differences)
{
    out << "<table border=1><tr><th>Parameter</th><th>Current value</th><th>Profile: ";
    WriteHtmlText(out, profileName);
    out << "</th></tr>";
    for (const ProfileDifference& row : differences) {
        out << "<tr><td>";
        WriteHtmlText(out, row.label);
        out << "</td><td align=right>" << FormatGeneral(row.current) << "</td><td align=right>" << FormatGeneral(row.profile)
            << "</td></tr>";
    }
    out << "</table>";
}

std::optional<std::filesystem::path> CreateComparisonFile()
{
    const std::optional<std::filesystem::path> folder = Folder().Get();
    if (!folder)
        return std::nullopt;
    std::string pattern = (*folder / "tqXXXXXX.html").string();
    // The 5 is the length of ".html", which must stay behind the replaced characters. The file
    // exists from here on, which reserves its name after the descriptor is closed.
    const int fd = ::mkstemps(pattern.data(), 5);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::filesystem::path(pattern);
}
