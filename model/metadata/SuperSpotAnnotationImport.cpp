#include "model/metadata/SuperSpotAnnotationImport.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SqlParam.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentMultiMatch.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/StoredChange.h"
#include "core/multimatch/SuperSpot.h"
#include "model/metadata/CsvFields.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The leading decimal number of the text (blanks and a sign allowed), 0
// when there is none or it does not fit.
long LeadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (n > 100000000L)
            return 0;
        n = n * 10 + (text[i] - '0');
    }
    return negative ? -n : n;
}

bool HasLetter(const std::string& text)
{
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

int ResolveSuperSpot(MultiMatch& multiMatch, const std::vector<SuperSpot*>& superSpots, const std::string& first)
{
    const long n = LeadingNumber(first);
    if (HasLetter(first) || n == 0) {
        for (const SuperSpot* superSpot : superSpots) {
            if (superSpot->Name() == first)
                return superSpot->DatabaseId();
        }
        return -1;
    }
    if (n < 0)
        return -1;
    SuperSpot* superSpot = multiMatch.FindSuperSpot(static_cast<int32_t>(n));
    return superSpot != nullptr ? superSpot->DatabaseId() : -1;
}

// Reads the rest of a record after its first field: up to four fields,
// skipping any beyond.
void ReadRestOfRecord(std::istream& in, bool firstOk, std::string (&fields)[4])
{
    bool ok = firstOk;
    for (std::string& field : fields) {
        if (!ok || CsvRecordEnded())
            return;
        ok = ReadCsvField(in, field);
    }
    std::string skipped;
    while (ok && !CsvRecordEnded())
        ok = ReadCsvField(in, skipped);
}

// One record of the file: the line it starts on (1-based), the superspot
// text, the key name (never empty), the value text, comment and URL suffix.
struct Record {
    long line = 0;
    std::string first;
    std::string key;
    std::string text;
    std::string comment;
    std::string suffix;
};

// The records of the file's text, in order; records with an empty first
// field are left out (the field after it is read as a first field again).
std::vector<Record> ReadRecords(const std::string& content)
{
    std::vector<Record> records;
    std::istringstream in(content, std::ios::binary);
    long line = 1;
    std::size_t counted = 0;  // characters of `content` whose line ends are in `line`
    std::string first;
    for (;;) {
        const std::streamoff at = in.tellg();
        if (at >= 0) {
            const auto start = static_cast<std::size_t>(at);
            line += static_cast<long>(std::count(content.begin() + static_cast<std::ptrdiff_t>(counted),
                                                 content.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
            counted = start;
        }
        const bool ok = ReadCsvField(in, first);
        if (!ok && first.empty() && !CsvRecordEnded())
            break;
        std::string fields[4];
        ReadRestOfRecord(in, ok, fields);
        if (!first.empty())
            records.push_back(Record{line, first, fields[0].empty() ? std::string("Description") : fields[0],
                                     fields[1], fields[2], fields[3]});
        if (!ok)
            break;
    }
    return records;
}

// The text of a record the store cannot take, as the refusal names it;
// empty when every text fits in its column.
std::string TooLongText(const Record& record, const std::filesystem::path& path)
{
    const std::pair<const char*, const std::string*> texts[] = {
        {"key name", &record.key}, {"value", &record.text}, {"comment", &record.comment}, {"URL suffix", &record.suffix}};
    for (const auto& [what, text] : texts) {
        const std::size_t chars = Utf8Length(*text);
        if (chars > ObjectInfoStore::kValueChars)
            return "Line " + std::to_string(record.line) + " of " + path.filename().string() + ": the " + what +
                   " has " + std::to_string(chars) + " characters; at most " +
                   std::to_string(ObjectInfoStore::kValueChars) + " can be stored. Nothing was imported.";
    }
    return {};
}

// Stores the matched records under the import's operation; false at the
// first refusal (told by the database's dialog).
bool StoreRecords(DatabaseManager& db, int operation, const std::vector<std::pair<int, const Record*>>& matched)
{
    for (const auto& [superSpotId, record] : matched) {
        // Its MD_KEY_CREATION is part of the import: it goes with it.
        const int keyId = EnsureMetadataKey(record->key, kEntitySuperSpot, false);
        if (keyId < 1)
            return false;
        ObjectAnnotations& annotations = GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot);
        // The stored values first, so that the file's values add to them
        // whether or not the superspot was cached.
        annotations.Get(keyId);
        MetadataAnnotation* row = annotations.Table().FindRow(keyId);
        const bool made = row == nullptr;
        if (made) {
            annotations.Table().Set(keyId, MetadataAnnotation{});
            row = annotations.Table().FindRow(keyId);
        }
        // Added on a copy: the cached row takes it once it is stored.
        MetadataAnnotation added;
        added.values = row->values;
        if (!added.AddValueUnique(record->text, record->comment, record->suffix))
            continue;
        if (!annotations.Store(keyId, added.values, true, &db, operation)) {
            // A row made for a store that did not happen would show as
            // stored.
            if (made)
                annotations.Table().Remove(keyId);
            return false;
        }
    }
    return true;
}

}  // namespace

AnnotationImportResult ImportAnnotationsCsv(Experiment& experiment, const std::filesystem::path& path)
{
    AnnotationImportResult result;
    DatabaseManager* db = experiment.GetOpenDatabase();
    if (db == nullptr) {
        result.outcome = AnnotationImportResult::Outcome::NotStored;
        result.reason = "No database is open: nothing was imported.";
        return result;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        result.outcome = AnnotationImportResult::Outcome::FileNotValid;
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string content = in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                                   : std::string();
    if (!in.is_open() || in.bad()) {
        result.outcome = AnnotationImportResult::Outcome::FileNotValid;
        return result;
    }
    const std::vector<Record> records = ReadRecords(content);

    // A refusal of the "Description" keys, made at this first use, was told
    // and ends the import before it begins.
    const int reportedBefore = db->ReportedErrorCount();
    SetMetadataCore(experiment.GetOwnerCore());
    static_cast<void>(GetMetadataRegistry());  // what it could not make is missing; told by the database's dialog
    if (db->ReportedErrorCount() != reportedBefore) {
        result.outcome = AnnotationImportResult::Outcome::NotStored;
        return result;
    }

    // Which record goes to which superspot, and whether the store takes each
    // of their texts, before anything is stored.
    MultiMatch& multiMatch = experiment.GetMultiMatch();
    const std::vector<SuperSpot*> superSpots = multiMatch.SuperSpots();
    std::vector<std::pair<int, const Record*>> matched;
    int current = -1;
    const std::string* remembered = nullptr;
    for (const Record& record : records) {
        if (remembered == nullptr || record.first != *remembered) {
            remembered = &record.first;
            current = ResolveSuperSpot(multiMatch, superSpots, record.first);
        }
        if (current == -1) {
            result.unmatched.insert(record.first);
            continue;
        }
        if (std::string refusal = TooLongText(record, path); !refusal.empty()) {
            result.outcome = AnnotationImportResult::Outcome::Refused;
            result.reason = std::move(refusal);
            result.unmatched.clear();
            return result;
        }
        matched.emplace_back(current, &record);
    }

    // One operation: every value and every key it creates are stored
    // together, or none of them (the key creations' own journal rows
    // included). Memory forgets what was not stored when the change ends.
    bool stored = false;
    {
        StoredChange change(db, "IMP_ANNOT_CSV", 0);
        stored = change.Begun() && StoreRecords(*db, change.Operation(), matched) && change.Commit();
    }
    for (SuperSpot* superSpot : multiMatch.SuperSpots())
        superSpot->ReadAnnotations();
    result.outcome = stored ? AnnotationImportResult::Outcome::Imported : AnnotationImportResult::Outcome::NotStored;
    if (!stored)
        result.unmatched.clear();
    return result;
}

std::string AnnotationImportMessage(const AnnotationImportResult& result)
{
    switch (result.outcome) {
    case AnnotationImportResult::Outcome::FileNotValid: return "File not valid";
    case AnnotationImportResult::Outcome::Refused:
    case AnnotationImportResult::Outcome::NotStored: return result.reason;
    case AnnotationImportResult::Outcome::Imported: break;
    }
    if (result.unmatched.empty())
        return "Imported successfully";
    return std::to_string(result.unmatched.size()) + " Superspots couldn't be matched.";
}
