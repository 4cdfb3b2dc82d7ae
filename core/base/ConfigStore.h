#pragma once

#include <string>
#include <vector>

// ConfigStore: the program settings (window geometry, database connection,
// defaults), a flat set of keys such as "DB type" with text values. Numbers
// and flags are stored as their decimal text, flags as "1" and "0", so that a
// value written as one type reads back as another where that makes sense.
//
// Reads return the default when the key is missing or its text does not parse
// as the asked type. Writes return false when the store could not keep the
// value. The application implements the store over its configuration file;
// tests and batch runs without one use MapConfigStore.
class ConfigStore {
public:
    virtual ~ConfigStore() = default;

    virtual std::string ReadString(const std::string& key, const std::string& defaultValue) const = 0;
    virtual long ReadLong(const std::string& key, long defaultValue) const = 0;
    virtual double ReadDouble(const std::string& key, double defaultValue) const = 0;
    virtual bool ReadBool(const std::string& key, bool defaultValue) const = 0;

    // Separate names, not overloads: a string literal would otherwise pick the
    // bool overload.
    virtual bool WriteString(const std::string& key, const std::string& value) = 0;
    virtual bool WriteLong(const std::string& key, long value) = 0;
    virtual bool WriteDouble(const std::string& key, double value) = 0;
    virtual bool WriteBool(const std::string& key, bool value) = 0;

    virtual bool Has(const std::string& key) const = 0;
    // The names of the values directly in a group ("MFAWIZARD_PROFILES" for
    // the keys "MFAWIZARD_PROFILES/<name>"), in the store's own order; the
    // group's subgroups are not listed. Empty when the group does not exist.
    virtual std::vector<std::string> ListGroupEntries(const std::string& group) const = 0;
    // Removes the key; false when it was not there.
    virtual bool Delete(const std::string& key) = 0;
    // Writes pending changes to permanent storage.
    [[nodiscard]] virtual bool Flush() = 0;
};

// The process-wide settings store. Never null: until the application installs
// its store (and after it removes it), an in-memory store that starts empty
// answers, so reads give their defaults.
ConfigStore& GetConfigStore();

// Installs a store that the caller keeps alive, or null for the in-memory
// one; returns the previously installed store (null for the in-memory one).
ConfigStore* SetConfigStore(ConfigStore* store);

// Installs a store for the life of a scope, then restores the previous one.
class ScopedConfigStore {
public:
    explicit ScopedConfigStore(ConfigStore& store) : previous_(SetConfigStore(&store)) {}
    ~ScopedConfigStore() { SetConfigStore(previous_); }
    ScopedConfigStore(const ScopedConfigStore&) = delete;
    ScopedConfigStore& operator=(const ScopedConfigStore&) = delete;

private:
    ConfigStore* previous_;
};
