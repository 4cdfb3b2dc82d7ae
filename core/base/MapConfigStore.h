#pragma once

#include "core/base/ConfigStore.h"

#include <map>

// MapConfigStore: a ConfigStore in memory, for tests and for runs without a
// settings file. Values are kept as text exactly as a file-backed store
// would write them; Flush only counts the calls.
class MapConfigStore : public ConfigStore {
public:
    std::string ReadString(const std::string& key, const std::string& defaultValue) const override;
    long ReadLong(const std::string& key, long defaultValue) const override;
    double ReadDouble(const std::string& key, double defaultValue) const override;
    bool ReadBool(const std::string& key, bool defaultValue) const override;

    bool WriteString(const std::string& key, const std::string& value) override;
    bool WriteLong(const std::string& key, long value) override;
    bool WriteDouble(const std::string& key, double value) override;
    bool WriteBool(const std::string& key, bool value) override;

    bool Has(const std::string& key) const override;
    // In key order.
    std::vector<std::string> ListGroupEntries(const std::string& group) const override;
    bool Delete(const std::string& key) override;
    [[nodiscard]] bool Flush() override;

    const std::map<std::string, std::string>& Values() const { return values_; }
    int FlushCount() const { return flushes_; }

private:
    std::map<std::string, std::string> values_;
    int flushes_ = 0;
};
