/*
 * Turns typed reads and writes of settings into calls on one shared wxConfig object, giving each
 * key an absolute path first. Readers fall back to the caller's default when the read fails.
 * Writes go to the configuration object, and Flush asks it to save them.
 */
#include "app/FileConfigStore.h"

#include <wx/confbase.h>
#include <wx/log.h>

namespace {

// The leading slash makes the path absolute: "a/b" becomes "/a/b".
wxString RootKey(const std::string& key) { return "/" + wxString::FromUTF8(key); }

}  // namespace

std::string FileConfigStore::ReadString(const std::string& key, const std::string& defaultValue) const
{
    wxString value;
    if (!config_.Read(RootKey(key), &value))
        return defaultValue;
    return value.utf8_string();
}

long FileConfigStore::ReadLong(const std::string& key, long defaultValue) const
{
    long value = defaultValue;
    return config_.Read(RootKey(key), &value) ? value : defaultValue;
}

double FileConfigStore::ReadDouble(const std::string& key, double defaultValue) const
{
    double value = defaultValue;
    return config_.Read(RootKey(key), &value) ? value : defaultValue;
}

bool FileConfigStore::ReadBool(const std::string& key, bool defaultValue) const
{
    long value = 0;
    if (!config_.Read(RootKey(key), &value))
        return defaultValue;
    // Booleans are kept as numbers, so a stored 2 also reads as true.
    return value != 0;
}

bool FileConfigStore::WriteString(const std::string& key, const std::string& value)
{
    return config_.Write(RootKey(key), wxString::FromUTF8(value));
}

bool FileConfigStore::WriteLong(const std::string& key, long value) { return config_.Write(RootKey(key), value); }

bool FileConfigStore::WriteDouble(const std::string& key, double value)
{
    return config_.Write(RootKey(key), value);
}

bool FileConfigStore::WriteBool(const std::string& key, bool value)
{
    return config_.Write(RootKey(key), value ? 1L : 0L);
}

bool FileConfigStore::Has(const std::string& key) const { return config_.HasEntry(RootKey(key)); }

std::vector<std::string> FileConfigStore::ListGroupEntries(const std::string& group) const
{
    std::vector<std::string> names;
    const wxString path = RootKey(group);
    // SetPath creates a group that does not exist, so a mere listing would add it without this
    // check.
    if (!config_.HasGroup(path))
        return names;
    // The enumeration works on the current group: visit it and come back.
    const wxString previous = config_.GetPath();
    config_.SetPath(path);
    wxString name;
    long cookie = 0;
    // Yields bare names, without the group path, and skips subgroups.
    for (bool more = config_.GetFirstEntry(name, cookie); more; more = config_.GetNextEntry(name, cookie))
        names.push_back(name.utf8_string());
    config_.SetPath(previous);
    return names;
}

bool FileConfigStore::Delete(const std::string& key)
{
    // The false argument keeps a group whose last entry is deleted.
    return config_.HasEntry(RootKey(key)) && config_.DeleteEntry(RootKey(key), false);
}

bool FileConfigStore::Flush()
{
    // Log messages stay off until the return, so only the result tells of a failure.
    wxLogNull quiet;  // an unwritable folder keeps the values in memory
    return config_.Flush();
}
