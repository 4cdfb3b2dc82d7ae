/*
 * Loads, stores, ends and merges one metadata key together with its default values. Load finds the
 * key's rows by their parent id and rebuilds the fields and the value list. Create, Modify and
 * Delete each open a StoredChange, write or end rows under its operation, commit, and only then
 * call NoteKeyChangedInWork. WriteKeyRows and EndRows do the row work without committing, so they
 * can also run under a caller's own operation. MergeFrom and Normalize change only memory.
 */
#include "model/metadata/MetadataKey.h"

#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/StoredChange.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataWork.h"

#include <cmath>
#include <map>
#include <set>

namespace {

const std::string kKeyType = "MD_KEY";
const std::string kValueType = "MD_VALUE";

int InsertText(ObjectInfoStore& store, int operation, int parent, const std::string& objectType, int objectId,
               const std::string& infoType, const std::string& text)
{
    return store.InsertObjectInfo(operation, parent, 0, objectType, objectId, infoType, 0, &text, false);
}

int InsertInt(ObjectInfoStore& store, int operation, int parent, const std::string& objectType, int objectId,
              const std::string& infoType, int value)
{
    return store.InsertObjectInfo(operation, parent, 0, objectType, objectId, infoType, value, nullptr, true);
}

}  // namespace

MetadataKey::MetadataKey(std::string name, int entity, int valueType)
    : name_(std::move(name)), entity_(entity), valueType_(valueType)
{
}

// Every field but the id is copied, so Create on the copy writes a second key instead of refusing.
MetadataKey::MetadataKey(const MetadataKey& other)
    : builtIn_(other.builtIn_),
      name_(other.name_),
      comment_(other.comment_),
      urlPrefix_(other.urlPrefix_),
      id_(-1),
      entity_(other.entity_),
      defaults_(other.defaults_),
      valueType_(other.valueType_)
{
}

bool MetadataKey::Load()
{
    if (id_ == -1)
        return false;
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr)
        return false;
    ObjectInfoStore store(*db);
    // A key without an MDK_VALUE_TYPE row ends up as single-line text, whatever type the object
    // had before.
    valueType_ = kValueTypeSingleLine;

    ObjectInfoQuery keyQuery;
    keyQuery.experiment = 0;
    keyQuery.objectType = kKeyType;
    keyQuery.objectId = 0;
    keyQuery.parent = id_;
    bool foundName = false;
    for (const ObjectInfoRow& row : store.ReadObjectInfo(keyQuery)) {
        // The first name row wins, while for the other fields a later row replaces an earlier one.
        if (row.infoType == "MDK_NAME" && !foundName) {
            name_ = row.text;
            foundName = true;
        } else if (row.infoType == "MDK_URL_PREFIX") {
            urlPrefix_ = row.text;
        } else if (row.infoType == "MDK_COMMENT") {
            comment_ = row.text;
        } else if (row.infoType == "MDK_VALUE_TYPE") {
            valueType_ = static_cast<int>(std::trunc(row.number));
        }
    }
    if (!foundName)
        return false;

    // All value rows of the key in one read, grouped by value number; the
    // last row of a field counts.
    defaults_.clear();
    ObjectInfoQuery valueQuery;
    valueQuery.experiment = 0;
    valueQuery.objectType = kValueType;
    valueQuery.parent = id_;
    // Collects only numbers that have a name row, so a comment, suffix or state stored without one
    // yields no value. The set also puts the values in ascending order, whatever order the rows
    // arrive in.
    std::set<int> numbers;
    std::map<int, MetadataValue> byNumber;
    std::map<int, bool> stateRows;
    for (const ObjectInfoRow& row : store.ReadObjectInfo(valueQuery)) {
        MetadataValue& value = byNumber[row.objectId];
        if (row.infoType == "MDV_NAME") {
            numbers.insert(row.objectId);
            value.text = row.text;
        } else if (row.infoType == "MDV_STATE") {
            stateRows[row.objectId] = row.number != 0;
        } else if (row.infoType == "MDV_COMMENT") {
            value.comment = row.text;
        } else if (row.infoType == "MDV_URL_SUFFIX") {
            value.urlSuffix = row.text;
        }
    }
    for (const int n : numbers) {
        MetadataValue value = byNumber[n];
        // Relies on the type read above, so the key's own rows must be read before this loop. An
        // option without a state row counts as not selected.
        if (IsOptionType()) {
            value.state = stateRows.count(n) != 0 && stateRows[n];
            defaults_.push_back(std::move(value));
        } else {
            // A text key has one default text: further numbers are ignored.
            value.state = true;
            defaults_.push_back(std::move(value));
            break;
        }
    }
    return true;
}

// Writes four rows for the key and four per default value, so a key with two values takes twelve
// inserts. The entity is not among them, so Modify does not store a changed entity.
bool MetadataKey::WriteDefinitionRows(DatabaseManager& db, int operation, int keyId) const
{
    // Every insert answers a row id; the first refusal (reported) ends the
    // writing, so that nothing of the key stands without what came before.
    ObjectInfoStore store(db);
    if (InsertText(store, operation, keyId, kKeyType, 0, "MDK_NAME", name_) < 1 ||
        InsertInt(store, operation, keyId, kKeyType, 0, "MDK_VALUE_TYPE", valueType_) < 1 ||
        InsertText(store, operation, keyId, kKeyType, 0, "MDK_URL_PREFIX", urlPrefix_) < 1 ||
        InsertText(store, operation, keyId, kKeyType, 0, "MDK_COMMENT", comment_) < 1)
        return false;
    int n = 0;
    for (const MetadataValue& value : defaults_) {
        ++n;
        if (InsertText(store, operation, keyId, kValueType, n, "MDV_NAME", value.text) < 1 ||
            InsertInt(store, operation, keyId, kValueType, n, "MDV_STATE", value.state ? 1 : 0) < 1 ||
            InsertText(store, operation, keyId, kValueType, n, "MDV_COMMENT", value.comment) < 1 ||
            InsertText(store, operation, keyId, kValueType, n, "MDV_URL_SUFFIX", value.urlSuffix) < 1)
            return false;
    }
    return true;
}

// The key row comes first because its row id becomes the key id, the parent of every definition
// row.
int MetadataKey::WriteKeyRows(DatabaseManager& db, int operation) const
{
    ObjectInfoStore store(db);
    const int keyId = InsertInt(store, operation, 0, kKeyType, 0, "MDK_ENTITY", entity_);
    // No row may hang below a key row that was not written.
    if (keyId < 1 || !WriteDefinitionRows(db, operation, keyId))
        return -1;
    return keyId;
}

bool MetadataKey::EndRows(DatabaseManager& db, int operation) const
{
    // The key row by its id, then every row below it whatever its object:
    // the key's own rows, its default values and every annotation made with
    // it (the store's deeper levels keep the first level's object filters,
    // so there are none).
    return ObjectInfoStore(db).InvalidateObjectInfo(operation, 0, -1, std::nullopt, -1, std::nullopt, id_, 0);
}

bool MetadataKey::Create()
{
    if (IsStored())
        return false;
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr)
        return false;
    // The key row, its definition and its default values are one
    // transaction with the journal row: a key is stored whole or not at all.
    // Not begun (a history view, or the journal refused) is nothing stored.
    StoredChange change(db, "MD_KEY_CREATION", 0);
    const int keyId = change.Begun() ? WriteKeyRows(*db, change.Operation()) : -1;
    if (keyId < 1 || !change.Commit())
        return false;
    // Assigned only after the commit, so a failed Create leaves the id as it was and can be tried
    // again.
    id_ = keyId;
    NoteKeyChangedInWork(*db, change.Operation(), entity_, keyId);
    return true;
}

bool MetadataKey::Modify()
{
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr || !IsStored())
        return false;
    // The old definition ends in the transaction that writes the new one:
    // a refusal leaves the old definition, in the database and (the caller
    // keeps its copy) in the registry.
    StoredChange change(db, "MD_KEY_MODIFY", 0);
    // The old rows end before the new ones are written below the same key row, because the ending
    // is told only the operation and the key. Each step runs only when the one before it
    // succeeded.
    if (!change.Begun() || !ObjectInfoStore(*db).InvalidateKeyValues(change.Operation(), id_) ||
        !WriteDefinitionRows(*db, change.Operation(), id_) || !change.Commit())
        return false;
    NoteKeyChangedInWork(*db, change.Operation(), entity_, id_);
    return true;
}

bool MetadataKey::Delete()
{
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr || !IsStored())
        return false;
    StoredChange change(db, "MD_KEY_DELETE", 0);
    if (!change.Begun() || !EndRows(*db, change.Operation()) || !change.Commit())
        return false;
    // Must come before the id is cleared, since it passes the id on.
    NoteKeyChangedInWork(*db, change.Operation(), entity_, id_);
    id_ = -1;
    return true;
}

// For text "red", comment "warm" and suffix "r1" the line is "red /COMMENT: warm/URL: r1";
// unselected values are left out.
std::string MetadataKey::GetDefaultValuesText() const
{
    std::string text;
    for (const MetadataValue& value : defaults_) {
        if (!value.state)
            continue;
        text += value.text;
        if (!value.comment.empty())
            text += " /COMMENT: " + value.comment;
        if (!value.urlSuffix.empty())
            text += "/URL: " + value.urlSuffix;
        text += "\n";
    }
    return text;
}

bool MetadataKey::SameDefinition(const MetadataKey& other) const
{
    return EqualNamesLoosely(name_, other.name_) && EqualNamesLoosely(comment_, other.comment_) &&
           EqualNamesLoosely(urlPrefix_, other.urlPrefix_) && entity_ == other.entity_ &&
           SameValueLists(defaults_, other.defaults_);
}

// What this key already has is kept, so when several keys are merged in turn, the first non-empty
// comment, prefix or suffix survives.
void MetadataKey::MergeFrom(MetadataKey& other)
{
    if (comment_.empty())
        comment_ = other.comment_;
    if (urlPrefix_.empty())
        urlPrefix_ = other.urlPrefix_;

    // Single-line plus multi-line gives multi-line, multi-line plus single select gives single
    // select, and multi select plus single select stays multi select. An incoming single-line key
    // leaves the type alone.
    if (valueType_ != other.valueType_) {
        if (other.valueType_ == kValueTypeMultiLine) {
            if (!IsOptionType())
                valueType_ = kValueTypeMultiLine;
        } else if (other.IsOptionType()) {
            if (!IsOptionType() || other.valueType_ == kValueTypeMultiSelect)
                valueType_ = other.valueType_;
        }
    }

    // Goes by the type after widening, so a text key that has just become an option key has its
    // default text treated as an option below.
    if (!IsOptionType()) {
        if (!defaults_.empty() && !other.defaults_.empty()) {
            MetadataValue& mine = defaults_.front();
            const MetadataValue& theirs = other.defaults_.front();
            if (mine.text.empty())
                mine.text = theirs.text;
            if (mine.comment.empty())
                mine.comment = theirs.comment;
            if (mine.urlSuffix.empty())
                mine.urlSuffix = theirs.urlSuffix;
        }
        return;
    }
    // With red and blue here and Red and green coming in, red takes Red's comment and suffix where
    // its own are empty, Red is erased, and green is appended: red, blue, green.
    for (MetadataValue& mine : defaults_) {
        for (auto it = other.defaults_.begin(); it != other.defaults_.end(); ++it) {
            if (!EqualIgnoringCase(mine.text, it->text))
                continue;
            if (mine.comment.empty())
                mine.comment = it->comment;
            if (mine.urlSuffix.empty())
                mine.urlSuffix = it->urlSuffix;
            // Erasing lets an incoming option match only once. It also invalidates the iterator,
            // so the inner loop has to end here.
            other.defaults_.erase(it);
            break;
        }
    }
    // Runs after the matching loop because push_back may move the elements that loop walks over.
    for (const MetadataValue& rest : other.defaults_)
        defaults_.push_back(rest);
}

void MetadataKey::EnsureName()
{
    // LooseForm trims, so a name of only white space is replaced too.
    if (LooseForm(name_).empty())
        name_ = "?";
}

// An empty list gets its value before the selection check, so front() below has an element to
// select. Existing selections are left as they are.
void MetadataKey::Normalize()
{
    EnsureName();
    if (defaults_.empty())
        defaults_.push_back(MetadataValue{{}, {}, {}, true});
    bool anySelected = false;
    for (const MetadataValue& value : defaults_)
        anySelected = anySelected || value.state;
    if (!anySelected)
        defaults_.front().state = true;
}
