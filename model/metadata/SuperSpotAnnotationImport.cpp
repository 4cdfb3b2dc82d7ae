#include "model/metadata/SuperSpotAnnotationImport.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentMultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "model/metadata/CsvFields.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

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

}  // namespace

bool ImportAnnotationsCsv(Experiment& experiment, const std::filesystem::path& path,
                          std::set<std::string>& unmatched)
{
    DatabaseManager* db = experiment.GetOpenDatabase();
    if (db == nullptr)
        return false;
    SetMetadataCore(experiment.GetOwnerCore());
    const int operation = db->BeginOperation("IMP_ANNOT_CSV", 0);
    if (operation < 1)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;

    MultiMatch& multiMatch = experiment.GetMultiMatch();
    const std::vector<SuperSpot*> superSpots = multiMatch.SuperSpots();
    int current = -1;
    std::string remembered;
    bool resolvedOnce = false;
    std::string first;
    for (;;) {
        const bool ok = ReadCsvField(in, first);
        if (!ok && first.empty() && !CsvRecordEnded())
            break;
        std::string fields[4];
        ReadRestOfRecord(in, ok, fields);
        if (first.empty()) {
            if (!ok)
                break;
            continue;
        }
        const std::string keyName = fields[0].empty() ? std::string("Description") : fields[0];
        if (!resolvedOnce || first != remembered) {
            remembered = first;
            resolvedOnce = true;
            current = ResolveSuperSpot(multiMatch, superSpots, first);
        }
        if (current == -1) {
            unmatched.insert(first);
        } else if (const int keyId = EnsureMetadataKey(keyName, kEntitySuperSpot, false); keyId > 0) {
            ObjectAnnotations& annotations = GetObjectAnnotations(current, 0, kEntitySuperSpot);
            // The stored values first, so that the file's values add to
            // them whether or not the superspot was cached.
            annotations.Get(keyId);
            MetadataAnnotation* row = annotations.Table().FindRow(keyId);
            if (row == nullptr) {
                annotations.Table().Set(keyId, MetadataAnnotation{});
                row = annotations.Table().FindRow(keyId);
            }
            if (row->AddValueUnique(fields[1], fields[2], fields[3]))
                annotations.Store(keyId, row->values, true, db, operation, false);
        }
        if (!ok)
            break;
    }
    const bool committed = db->Commit();
    for (SuperSpot* superSpot : multiMatch.SuperSpots())
        superSpot->ReadAnnotations();
    return committed;
}

std::string AnnotationImportMessage(bool imported, const std::set<std::string>& unmatched)
{
    if (!imported)
        return "File not valid";
    if (unmatched.empty())
        return "Imported successfully";
    return std::to_string(unmatched.size()) + " Superspots couldn't be matched.";
}
