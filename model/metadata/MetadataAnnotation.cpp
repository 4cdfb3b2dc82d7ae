/*
 * Keeps an object's annotation rows in a vector and finds them through a map from key id to row
 * index. Set and AppendRow point the map at a row; Remove empties the row but leaves it in place,
 * so the indices of other rows stay valid. Lookups treat an index of 0 or below as no row, and
 * scans start at 1 to pass over the template.
 */
#include "model/metadata/MetadataAnnotation.h"

#include <utility>

bool MetadataAnnotation::AddValueUnique(const std::string& text, const std::string& comment,
                                        const std::string& urlSuffix)
{
    const MetadataValue candidate{text, comment, urlSuffix, false};
    for (const MetadataValue& v : values) {
        if (v.SameTexts(candidate))
            return false;
    }
    values.push_back(candidate);
    return true;
}

void MetadataValueTable::Set(int keyId, MetadataAnnotation row)
{
    std::size_t at = 0;
    if (const auto it = index_.find(keyId); it != index_.end() && it->second > 0)
        at = static_cast<std::size_t>(it->second);
    // A free row is reused: with rows 1 and 2 filled and row 1's key removed, a new key goes to
    // row 1.
    for (std::size_t i = 1; at == 0 && i < rows_.size(); ++i) {
        if (!rows_[i].present)
            at = i;
    }
    if (at == 0) {
        rows_.emplace_back();
        at = rows_.size() - 1;
    }
    rows_[at] = std::move(row);
    // Set after the move, which overwrites both fields with the caller's.
    rows_[at].present = true;
    rows_[at].keyId = keyId;
    index_[keyId] = static_cast<int>(at);
}

bool MetadataValueTable::Remove(int keyId)
{
    const auto it = index_.find(keyId);
    const bool had = it != index_.end() && it->second > 0;
    if (had) {
        MetadataAnnotation& row = rows_[static_cast<std::size_t>(it->second)];
        row.values.clear();
        row.present = false;
    }
    // The old index must not stay, because Set may give the freed row to another key.
    index_[keyId] = -1;
    return had;
}

bool MetadataValueTable::IsEmpty() const
{
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        if (rows_[i].present)
            return false;
    }
    return true;
}

void MetadataValueTable::Clear()
{
    index_.clear();
    rows_.resize(1);
    rows_[0] = MetadataAnnotation{};
}

const MetadataAnnotation& MetadataValueTable::Row(int keyId) const
{
    const auto it = index_.find(keyId);
    if (it == index_.end() || it->second <= 0)
        return rows_[0];
    return rows_[static_cast<std::size_t>(it->second)];
}

MetadataAnnotation* MetadataValueTable::FindRow(int keyId)
{
    const auto it = index_.find(keyId);
    if (it == index_.end() || it->second <= 0)
        return nullptr;
    MetadataAnnotation& row = rows_[static_cast<std::size_t>(it->second)];
    return row.present ? &row : nullptr;
}

// The reference holds only until the table next grows, which may move the rows.
MetadataAnnotation& MetadataValueTable::AppendRow(int keyId)
{
    rows_.emplace_back();
    MetadataAnnotation& row = rows_.back();
    row.keyId = keyId;
    row.present = true;
    index_[keyId] = static_cast<int>(rows_.size() - 1);
    return row;
}
