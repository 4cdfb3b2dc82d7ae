#pragma once

#include "model/metadata/MetadataValue.h"

#include <map>
#include <string>
#include <vector>

// MetadataAnnotation: the values one object has for one key. `keyName` and
// `keyUrlPrefix` are filled only by windows for display and sorting.
struct MetadataAnnotation {
    int keyId = -1;
    MetadataValueList values;
    std::string keyName;
    std::string keyUrlPrefix;
    bool present = false;

    // Appends the value (state false) unless one with the same text, comment
    // and suffix (exact) is there; whether it was appended.
    bool AddValueUnique(const std::string& text, const std::string& comment, const std::string& urlSuffix);

    static bool LessByName(const MetadataAnnotation& a, const MetadataAnnotation& b) { return a.keyName < b.keyName; }
};

// MetadataValueTable: the annotation rows of one object. Row 0 is an empty
// template (key id -1, no values, not present) that Get answers for a key
// the object has no row for; a map entry of 0 means the same. Removed rows
// stay as free rows that the next Set reuses.
class MetadataValueTable {
public:
    MetadataValueTable() : rows_(1) {}

    // Stores `row` as the key's row: into its row when it has one, else the
    // first free row above 0, else a new one; marks it present. Taken by
    // value: a new row may move the table's rows, and `row` may be one of
    // them.
    void Set(int keyId, MetadataAnnotation row);
    // Empties the key's row (no values, not present) and forgets the key;
    // whether it had a row.
    bool Remove(int keyId);
    // Whether no row above 0 is present.
    bool IsEmpty() const;
    // Forgets every row but the template.
    void Clear();
    // Marks the key as known without a row (map entry 0).
    void MarkKnown(int keyId) { index_[keyId] = 0; }

    // The key's row, or the template.
    const MetadataAnnotation& Row(int keyId) const;
    // The key's row, or null when it has none.
    MetadataAnnotation* FindRow(int keyId);
    // Appends a present row for the key (used while reading, in stored order).
    MetadataAnnotation& AppendRow(int keyId);

    const std::vector<MetadataAnnotation>& Rows() const { return rows_; }
    // Key id to row index (0: none, -1: removed), ascending by key id.
    const std::map<int, int>& Index() const { return index_; }

private:
    std::map<int, int> index_;
    std::vector<MetadataAnnotation> rows_;
};
