#pragma once

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataValue.h"

#include <string>

class DatabaseManager;

// MetadataKey: one metadata key: a name for one entity, a comment, a URL
// prefix (joined with a value's suffix to make a link), a value type and the
// default values (for the option types the options, `state` marking the
// preselected ones; a text key has at most one, its default text).
//
// Stored as rows of tqt_object_info without experiment: the key row
// ("MD_KEY"/"MDK_ENTITY", its id is the key id) with the name, type, prefix
// and comment rows below it, and four "MD_VALUE" rows per default value,
// numbered 1, 2, ... in the value's object id. Every change is one
// journaled StoredChange (MD_KEY_CREATION, MD_KEY_MODIFY, MD_KEY_DELETE)
// through the registry's database: its journal row and all its rows are one
// transaction, stored whole or not at all, and its writers stop at the first
// refused statement. Inside other running work (an import) the change is
// part of that work and goes with it.
//
// The id is -1 while the key is not stored. A copy made by construction is a
// new key (id -1); assignment takes the id too. The built-in flag marks an
// entity's "Description" key and is never stored.
class MetadataKey {
public:
    MetadataKey() = default;
    MetadataKey(std::string name, int entity, int valueType = kValueTypeSingleLine);
    MetadataKey(const MetadataKey& other);
    MetadataKey& operator=(const MetadataKey& other) = default;
    MetadataKey(MetadataKey&&) noexcept = default;
    MetadataKey& operator=(MetadataKey&&) noexcept = default;

    bool IsBuiltIn() const { return builtIn_; }
    void SetBuiltIn(bool builtIn) { builtIn_ = builtIn; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetComment() const { return comment_; }
    void SetComment(const std::string& comment) { comment_ = comment; }
    const std::string& GetUrlPrefix() const { return urlPrefix_; }
    void SetUrlPrefix(const std::string& prefix) { urlPrefix_ = prefix; }
    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }
    bool IsStored() const { return id_ > 0; }
    int GetEntity() const { return entity_; }
    void SetEntity(int entity) { entity_ = entity; }
    int GetValueType() const { return valueType_; }
    void SetValueType(int type) { valueType_ = type; }
    bool IsOptionType() const { return valueType_ == kValueTypeSingleSelect || valueType_ == kValueTypeMultiSelect; }
    bool IsMultiSelect() const { return valueType_ == kValueTypeMultiSelect; }
    bool IsMultiLineText() const { return valueType_ == kValueTypeMultiLine; }
    const char* GetValueTypeName() const { return MetadataValueTypeName(valueType_); }
    MetadataValueList& DefaultValues() { return defaults_; }
    const MetadataValueList& DefaultValues() const { return defaults_; }

    // Id and entity -1, so that a copy can be stored as a new key.
    void ClearIds()
    {
        id_ = -1;
        entity_ = -1;
    }

    // Fills the key from its current rows (needs the id). False for id -1,
    // without a database, or when the key has no name row. An option key
    // gets every stored value; a text key only the first, selected.
    bool Load();
    // MD_KEY_CREATION: writes the key and its default values; the key gets
    // its id once they are stored. False, with nothing stored and the id
    // still -1, for a stored key, when the operation cannot begin, a write
    // is refused or the commit is.
    [[nodiscard]] bool Create();
    // MD_KEY_MODIFY: ends every row below the key row and writes name, type,
    // prefix, comment and the default values again (numbered from 1); the
    // key row, and with it the id and the entity, stays. False, with the old
    // definition still stored, when any of it is refused.
    [[nodiscard]] bool Modify();
    // MD_KEY_DELETE: ends the key row and every row below it, the
    // annotations of every object made with the key included; the id
    // becomes -1. False when nothing changed. The caller removes the key from
    // the registry.
    [[nodiscard]] bool Delete();

    // The rows of a new key under the operation, without committing; the
    // new key row's id, or -1 at the first refused insert (reported), after
    // which the operation's work must not be stored.
    [[nodiscard]] int WriteKeyRows(DatabaseManager& db, int operation) const;
    // Ends the key row and everything below it under the operation.
    [[nodiscard]] bool EndRows(DatabaseManager& db, int operation) const;

    // The selected default values, one line each: text, " /COMMENT: "
    // comment and "/URL: " suffix when not empty, "\n".
    std::string GetDefaultValuesText() const;

    // Same name, comment and prefix (loosely), same entity and the same
    // default values (SameValueLists). Type and states are not compared.
    bool SameDefinition(const MetadataKey& other) const;
    // Merges an imported key into this one: empty comment and prefix are
    // filled, the type widens (text to multi-line, text to an option type,
    // single to multi select, never back), the first default text fills gaps
    // (text keys) or options are matched by text without regard to case,
    // filling gaps, and the unmatched ones appended (option keys). Options
    // of `other` that matched are removed from it.
    void MergeFrom(MetadataKey& other);

    // A blank name becomes "?".
    void EnsureName();
    // EnsureName; a key without default values gets one empty selected
    // value; a key none of whose values is selected gets its first selected.
    void Normalize();

private:
    // The name, type, prefix and comment rows and the default values below
    // the key row `keyId`; false at the first refused insert.
    [[nodiscard]] bool WriteDefinitionRows(DatabaseManager& db, int operation, int keyId) const;

    bool builtIn_ = false;
    std::string name_;
    std::string comment_;
    std::string urlPrefix_;
    int id_ = -1;
    int entity_ = kEntityExperiment;
    MetadataValueList defaults_;
    int valueType_ = kValueTypeSingleLine;
};
