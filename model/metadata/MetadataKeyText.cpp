/*
 * Writes metadata keys as CSV records and reads them back, and does the same for the annotations
 * of one object. A key is a five-field record followed by one record per default value, whose
 * empty first field ties it to the key above, so the order of records carries meaning. Both key
 * readers feed a KeyRecordCollector, which holds the current key until the next one or a final
 * Flush files it. ParseMetadataKeyRecords is lenient, while ReadKeysFileText, used by
 * LoadKeysCsvFile, refuses the whole text at the first fault. Annotation records name their key,
 * and the registry turns names into ids.
 */
#include "model/metadata/MetadataKeyText.h"

#include "model/metadata/CsvFields.h"
#include "core/helpers/Utf8.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

void AppendKeyRecords(std::string& text, const MetadataKey& key, const char* lineEnd)
{
    AppendCsvField(text, MetadataEntityObjectType(key.GetEntity()));
    AppendCsvField(text, key.GetName());
    AppendCsvField(text, key.GetComment());
    AppendCsvField(text, key.GetUrlPrefix());
    // The last field is quoted without AppendCsvField, because the line end closes it.
    text += QuoteCsvField(key.GetValueTypeName());
    text += lineEnd;
    for (const MetadataValue& value : key.DefaultValues()) {
        AppendCsvField(text, "");
        // A selected "Silver" is written as "Silver*"; AddValue takes the star off again.
        AppendCsvField(text, value.state ? value.text + "*" : value.text);
        AppendCsvField(text, value.comment);
        AppendCsvField(text, value.urlSuffix);
        text += QuoteCsvField("");
        text += lineEnd;
    }
}

namespace {

// The keys read so far, and the key whose default values follow.
class KeyRecordCollector {
public:
    // Keeps a reference, so the lists must outlive the collector. They are emptied here, so
    // whatever they held before is gone even if the reading fails later.
    explicit KeyRecordCollector(MetadataKeyLists& lists) : lists_(lists)
    {
        for (auto& list : lists_)
            list.clear();
    }

    // A key record: entity object-type name; name; comment; URL prefix;
    // value-type name. An unknown entity gives 0, an unknown type Multi
    // Line Text.
    void AddKey(const std::string& entity, const std::string& name, const std::string& comment,
                const std::string& prefix, const std::string& type)
    {
        // Files the previous key with its values; emplace below would otherwise overwrite it.
        Flush();
        int valueType = GetValueTypeByName(type);
        if (valueType == kValueTypeUnknown)
            valueType = kValueTypeMultiLine;
        pending_.emplace(name, MetadataEntityByObjectType(entity), valueType);
        pending_->SetComment(comment);
        pending_->SetUrlPrefix(prefix);
    }

    // A value record of the pending key: the text ends in "*" when the value
    // is selected. False when no key is pending.
    bool AddValue(std::string text, const std::string& comment, const std::string& suffix)
    {
        if (!pending_)
            return false;
        // One star is taken off at most: "A**" becomes the selected value "A*", and a lone "*" a
        // selected value with empty text.
        const bool selected = !text.empty() && text.back() == '*';
        if (selected)
            text.pop_back();
        pending_->DefaultValues().push_back(MetadataValue{text, comment, suffix, selected});
        return true;
    }

    void Flush()
    {
        if (!pending_)
            return;
        // Runs once per key, when all its default values have been added.
        pending_->Normalize();
        // The entity is used as an index without a check, so it must lie within the lists.
        lists_[static_cast<std::size_t>(pending_->GetEntity())].push_back(std::move(*pending_));
        // A moved-from optional still counts as filled, so without the reset a second Flush would
        // file the emptied key too.
        pending_.reset();
    }

private:
    MetadataKeyLists& lists_;
    std::optional<MetadataKey> pending_;
};

}  // namespace

// Takes five fields at a time without asking where lines end. It returns false only when a value
// record comes before the first key, as from then on a key is always pending; the lists are still
// empty in that case.
bool ParseMetadataKeyRecords(std::istream& in, MetadataKeyLists& lists)
{
    KeyRecordCollector keys(lists);
    std::string first;
    for (;;) {
        bool ok = ReadCsvField(in, first);
        if (!ok && first.empty())
            break;
        std::string f2, f3, f4, f5;
        // Once a read fails, the remaining fields stay empty, but the record is still used before
        // the loop ends, so a last record cut short is not dropped.
        ok = ok && ReadCsvField(in, f2);
        ok = ok && ReadCsvField(in, f3);
        ok = ok && ReadCsvField(in, f4);
        ok = ok && ReadCsvField(in, f5);
        if (!first.empty())
            keys.AddKey(first, f2, f3, f4, f5);
        else if (!keys.AddValue(f2, f3, f4))
            return false;
        if (!ok)
            break;
    }
    keys.Flush();
    return true;
}

bool ParseMetadataKeysText(const std::string& text, MetadataKeyLists& lists)
{
    std::istringstream in(text, std::ios::binary);
    return ParseMetadataKeyRecords(in, lists);
}

namespace {

// Far above any keys file (ten thousand keys take well under a megabyte);
// a larger file is no keys file and is not read into memory.
constexpr std::uintmax_t kMaxKeysFileBytes = 16u * 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The 1-based line of a byte of the text, asked for in ascending offsets.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    int LineAt(std::size_t offset)
    {
        for (; from_ < offset && from_ < text_.size(); ++from_)
            line_ += text_[from_] == '\n' ? 1 : 0;
        return line_;
    }

private:
    std::string_view text_;
    std::size_t from_ = 0;
    int line_ = 1;
};

std::string AtLine(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

std::string Hex(unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Two digits are enough, as the callers pass a byte or a control character below 0xA0.
    return std::string("0x") + kDigits[(value >> 4) & 0xF] + kDigits[value & 0xF];
}

// A control character: C0 (tab and line ends are told apart by the
// callers), DEL and C1.
bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The first byte that is not text: malformed UTF-8, or a control character
// other than tab, carriage return and line feed. The text's size when none.
// `base` is the text's offset in the file, for `why`.
std::size_t FirstNonText(std::string_view text, std::size_t base, std::string& why)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text, at);
        if (!c.valid) {
            why = "the byte " + Hex(static_cast<unsigned char>(text[at])) + " at offset " +
                  std::to_string(base + at) + " is not UTF-8 text (a keys file is text)";
            return at;
        }
        // Tests the decoded character, not its bytes: U+0085 is stored as C2 85 and reported as
        // 0x85, at the offset of C2.
        if (IsControl(c.value) && c.value != '\t' && c.value != '\r' && c.value != '\n') {
            why = "the control character " + Hex(static_cast<unsigned>(c.value)) + " at offset " +
                  std::to_string(base + at) + " is not text (a keys file is text)";
            return at;
        }
        at += c.length;
    }
    return text.size();
}

// The object-type names of the entities a keys file holds, for the refusal.
std::string ListedObjectTypes()
{
    std::string names;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        if (!IsListedMetadataEntity(entity))
            continue;
        names += (names.empty() ? "" : ", ") + std::string(MetadataEntityObjectType(entity));
    }
    return names;
}

}  // namespace

// Returns an empty string on success, else the reason with its line.
std::string ReadKeysFileText(std::string_view text, MetadataKeyLists& lists)
{
    KeyRecordCollector keys(lists);
    // Emptying the lists drops the keys already filed. The key still pending in the collector is
    // lost with it, as only Flush files one.
    const auto refuse = [&lists](const std::string& why) {
        for (auto& list : lists)
            list.clear();
        return why;
    };
    // The mark is cut off before reading, or it would become part of the first field. Its length
    // is kept so that reported offsets still count from the start of the file.
    const std::size_t base = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    text.remove_prefix(base);
    LineCounter lines(text);
    std::string why;
    const std::size_t bad = FirstNonText(text, base, why);
    if (bad < text.size())
        return refuse(AtLine(lines.LineAt(bad), why));

    std::istringstream in{std::string(text), std::ios::binary};
    std::string field;
    for (;;) {
        const std::streamoff start = in.tellg();
        std::vector<std::string> fields;
        bool more = ReadCsvField(in, field);
        if (!more && field.empty())
            break;  // the end of the file
        fields.push_back(field);
        // CsvRecordEnded takes no argument and speaks of the latest ReadCsvField, so it has to be
        // asked before the next read.
        while (more && !CsvRecordEnded()) {
            more = ReadCsvField(in, field);
            fields.push_back(field);
        }
        // The line on which the record starts. tellg gives -1 once the stream has failed, and the
        // end of the text is used then.
        const int line = lines.LineAt(start < 0 ? text.size() : static_cast<std::size_t>(start));
        if (fields.size() == 1 && fields.front().empty())
            continue;  // a blank line
        if (fields.size() != 5)
            return refuse(
                AtLine(line, "a keys file record has 5 fields, this one has " + std::to_string(fields.size())));
        if (!fields[0].empty()) {
            // This check and the next must come before AddKey, which would quietly turn an unknown
            // entity into 0 and an unknown type into Multi Line Text.
            if (!IsListedMetadataEntity(MetadataEntityByObjectType(fields[0])))
                return refuse(AtLine(line, "\"" + fields[0] + "\" is not a kind of object that keys are made for (" +
                                               ListedObjectTypes() + ")"));
            if (GetValueTypeByName(fields[4]) == kValueTypeUnknown)
                return refuse(AtLine(line, "\"" + fields[4] + "\" is not a value type"));
            keys.AddKey(fields[0], fields[1], fields[2], fields[3], fields[4]);
        } else {
            // AppendKeyRecords leaves this field empty. Without the check, a key record lacking
            // its entity name would pass as a default value of the key above.
            if (!fields[4].empty())
                return refuse(AtLine(line, "the fifth field of a default value is not empty"));
            if (!keys.AddValue(fields[1], fields[2], fields[3]))
                return refuse(AtLine(line, "a default value comes before any key"));
        }
        if (!more)
            break;
    }
    // No further key record follows to file the last key, so it would be missing without this
    // call.
    keys.Flush();
    return {};
}

bool LoadKeysCsvFile(const std::filesystem::path& path, MetadataKeyLists& lists, std::string* error)
{
    for (auto& list : lists)
        list.clear();
    const auto refuse = [&](const std::string& why) {
        if (error != nullptr)
            *error = path.string() + ": " + why;
        return false;
    };
    // With an error code the file system calls report failure here instead of throwing.
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure))
        return refuse("it is not a file that can be read");
    const std::uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure)
        return refuse("it is not a file that can be read");
    // Refused before the buffer below is allocated at the size of the file.
    if (size > kMaxKeysFileBytes)
        return refuse("it has " + std::to_string(size) + " bytes, more than a keys file holds");
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // Asks for exactly the size measured above, so a file that has shrunk since then fails here,
    // while an empty one passes with zero bytes read.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return refuse("it could not be read");
    const std::string why = ReadKeysFileText(text, lists);
    if (!why.empty())
        return refuse(why);
    if (error != nullptr)
        error->clear();
    return true;
}

std::string ExportObjectAnnotations(int objectId, int experimentId, int entity)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    ObjectAnnotations annotations(objectId, experimentId, entity);
    for (const auto& [keyId, key] : registry.KeysOfEntity(entity)) {
        // The result is not used; the call is made for the rows that the loop below finds in
        // Table().
        if (key.IsStored())
            annotations.Get(keyId);
    }
    std::string text;
    for (const MetadataAnnotation& row : annotations.Table().Rows()) {
        if (!row.present || row.keyId < 1)
            continue;
        // The text carries the key's name instead of its id, because the import looks keys up by
        // name.
        const MetadataKey* key = registry.FindById(entity, row.keyId);
        if (key == nullptr)
            continue;
        // One record per value: a key with three values gives three lines with the same name, and
        // a row without values gives none.
        for (const MetadataValue& value : row.values) {
            AppendCsvField(text, key->GetName());
            AppendCsvField(text, value.text);
            AppendCsvField(text, value.comment);
            // Quoted, unlike older texts: unquoted, a ';' or '"' in the
            // suffix shifted every later record.
            text += QuoteCsvField(value.urlSuffix);
            text += '\n';
        }
    }
    return text;
}

// All records are read before StoreAll is called, so malformed text returns false with nothing
// stored, even if its first records were good.
bool ImportObjectAnnotations(DatabaseManager* db, int operation, const std::string& text, int objectId,
                             int experimentId, int entity)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    ObjectAnnotations annotations(objectId, experimentId, entity);
    std::istringstream in(text, std::ios::binary);
    std::string name;
    for (;;) {
        const bool ok = ReadCsvField(in, name);
        if (!ok && name.empty())
            break;
        // Four fields on one line, the last ended by the line end.
        std::string fields[3];
        for (int i = 0; i < 3; ++i) {
            // Refuses a record that ended too early, be it after the name or after one of the
            // first two fields.
            if (CsvRecordEnded() || !ok)
                return false;
            // A failed read is accepted for the third field alone, where the text may end along
            // with the record.
            if (!ReadCsvField(in, fields[i]) && i < 2)
                return false;
            if (i == 2 && !CsvRecordEnded())
                return false;
        }
        const auto it = registry.FindKey(name, entity);
        // The iterator may be used only after a successful find. Records of unknown or unstored
        // keys are passed over, and the rest is still imported.
        if (!registry.LastFindSucceeded() || !it->second.IsStored())
            continue;
        const int keyId = it->second.GetId();
        MetadataAnnotation* row = annotations.Table().FindRow(keyId);
        // The first record of a key makes its row; later ones with the same name add their values
        // to it.
        if (row == nullptr) {
            annotations.Table().Set(keyId, MetadataAnnotation{});
            row = annotations.Table().FindRow(keyId);
        }
        row->values.push_back(MetadataValue{fields[0], fields[1], fields[2], false});
    }
    const bool stored = annotations.StoreAll(db, operation);
    // Done whether or not the store succeeded, but not reached when the text was malformed.
    ForgetObjectAnnotations(objectId, experimentId, entity);
    return stored;
}
