#pragma once

#include "core/base/ConfigStore.h"

class wxConfigBase;

// The program settings store of the core, over a configuration object of the
// GUI library (the settings file). Keys are taken from the root group,
// whatever group the configuration object was left in. Not owning.
class FileConfigStore : public ConfigStore {
public:
    explicit FileConfigStore(wxConfigBase& config) : config_(config) {}

    std::string ReadString(const std::string& key, const std::string& defaultValue) const override;
    long ReadLong(const std::string& key, long defaultValue) const override;
    double ReadDouble(const std::string& key, double defaultValue) const override;
    bool ReadBool(const std::string& key, bool defaultValue) const override;

    bool WriteString(const std::string& key, const std::string& value) override;
    bool WriteLong(const std::string& key, long value) override;
    bool WriteDouble(const std::string& key, double value) override;
    bool WriteBool(const std::string& key, bool value) override;

    bool Has(const std::string& key) const override;
    // In the configuration's enumeration order, which sorts by name.
    std::vector<std::string> ListGroupEntries(const std::string& group) const override;
    bool Delete(const std::string& key) override;
    bool Flush() override;

private:
    wxConfigBase& config_;
};
