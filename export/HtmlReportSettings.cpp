/*
 * Moves the report author between the settings store and a plain struct, using the same five keys
 * both ways, and derives a per-user data folder from the environment. A key missing from the store
 * reads as an empty string.
 */
#include "export/HtmlReportSettings.h"

#include "core/base/ConfigStore.h"

#include <cstdlib>
#include <filesystem>

ReportAuthor ReadReportAuthor(const ConfigStore& store)
{
    ReportAuthor author;
    author.name = store.ReadString(kAuthorNameKey, "");
    author.job = store.ReadString(kAuthorJobKey, "");
    author.address = store.ReadString(kAuthorAddressKey, "");
    author.mail = store.ReadString(kAuthorMailKey, "");
    author.home = store.ReadString(kAuthorHomeKey, "");
    return author;
}

void WriteReportAuthor(ConfigStore& store, const ReportAuthor& author)
{
    store.WriteString(kAuthorNameKey, author.name);
    store.WriteString(kAuthorJobKey, author.job);
    store.WriteString(kAuthorAddressKey, author.address);
    store.WriteString(kAuthorMailKey, author.mail);
    store.WriteString(kAuthorHomeKey, author.home);
}

std::string DefaultGeneratorBase()
{
    std::filesystem::path base;
    // Only an absolute path counts; a relative or empty value falls through to HOME. With
    // HOME=/home/a the result is /home/a/.local/share/Tessarune.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    return (base / "Tessarune").string();
}
