#include "model/metadata/MetadataKeyText.h"

#include "model/metadata/CsvFields.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <fstream>
#include <optional>
#include <sstream>

void AppendKeyRecords(std::string& text, const MetadataKey& key, const char* lineEnd)
{
    AppendCsvField(text, MetadataEntityObjectType(key.GetEntity()));
    AppendCsvField(text, key.GetName());
    AppendCsvField(text, key.GetComment());
    AppendCsvField(text, key.GetUrlPrefix());
    text += QuoteCsvField(key.GetValueTypeName());
    text += lineEnd;
    for (const MetadataValue& value : key.DefaultValues()) {
        AppendCsvField(text, "");
        AppendCsvField(text, value.state ? value.text + "*" : value.text);
        AppendCsvField(text, value.comment);
        AppendCsvField(text, value.urlSuffix);
        text += QuoteCsvField("");
        text += lineEnd;
    }
}

bool ParseMetadataKeyRecords(std::istream& in, MetadataKeyLists& lists)
{
    for (auto& list : lists)
        list.clear();
    std::optional<MetadataKey> pending;
    const auto flush = [&] {
        if (!pending)
            return;
        pending->Normalize();
        lists[static_cast<std::size_t>(pending->GetEntity())].push_back(std::move(*pending));
        pending.reset();
    };
    std::string first;
    for (;;) {
        bool ok = ReadCsvField(in, first);
        if (!ok && first.empty())
            break;
        std::string f2, f3, f4, f5;
        ok = ok && ReadCsvField(in, f2);
        ok = ok && ReadCsvField(in, f3);
        ok = ok && ReadCsvField(in, f4);
        ok = ok && ReadCsvField(in, f5);
        if (!first.empty()) {
            flush();
            int type = GetValueTypeByName(f5);
            if (type == kValueTypeUnknown)
                type = kValueTypeMultiLine;
            pending.emplace(f2, MetadataEntityByObjectType(first), type);
            pending->SetComment(f3);
            pending->SetUrlPrefix(f4);
        } else {
            if (!pending)
                return false;
            const bool selected = !f2.empty() && f2.back() == '*';
            if (selected)
                f2.pop_back();
            pending->DefaultValues().push_back(MetadataValue{f2, f3, f4, selected});
        }
        if (!ok)
            break;
    }
    flush();
    return true;
}

bool ParseMetadataKeysText(const std::string& text, MetadataKeyLists& lists)
{
    std::istringstream in(text, std::ios::binary);
    return ParseMetadataKeyRecords(in, lists);
}

bool LoadKeysCsvFile(const std::filesystem::path& path, MetadataKeyLists& lists)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    return ParseMetadataKeyRecords(in, lists);
}

std::string ExportObjectAnnotations(int objectId, int experimentId, int entity)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    ObjectAnnotations annotations(objectId, experimentId, entity);
    for (const auto& [keyId, key] : registry.KeysOfEntity(entity)) {
        if (key.IsStored())
            annotations.Get(keyId);
    }
    std::string text;
    for (const MetadataAnnotation& row : annotations.Table().Rows()) {
        if (!row.present || row.keyId < 1)
            continue;
        const MetadataKey* key = registry.FindById(entity, row.keyId);
        if (key == nullptr)
            continue;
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
            if (CsvRecordEnded() || !ok)
                return false;
            if (!ReadCsvField(in, fields[i]) && i < 2)
                return false;
            if (i == 2 && !CsvRecordEnded())
                return false;
        }
        const auto it = registry.FindKey(name, entity);
        if (!registry.LastFindSucceeded() || !it->second.IsStored())
            continue;
        const int keyId = it->second.GetId();
        MetadataAnnotation* row = annotations.Table().FindRow(keyId);
        if (row == nullptr) {
            annotations.Table().Set(keyId, MetadataAnnotation{});
            row = annotations.Table().FindRow(keyId);
        }
        row->values.push_back(MetadataValue{fields[0], fields[1], fields[2], false});
    }
    const bool stored = annotations.StoreAll(db, operation);
    ForgetObjectAnnotations(objectId, experimentId, entity);
    return stored;
}
