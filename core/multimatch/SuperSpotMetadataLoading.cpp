#include "core/multimatch/SuperSpotMetadataLoading.h"

#include "core/database/DatabaseManager.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/StoredChange.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"
#include "core/multimatch/SuperSpot.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace {

SuperSpotMetadataServices* g_services = nullptr;

// Longest info type and value an annotation row may carry; a longer one is a
// failed read.
constexpr std::size_t kMaxInfoTypeLength = 24;
constexpr std::size_t kMaxValueLength = 8999;

// The old-style texts of one object row set, in the order NAME, URL, ANNOT.
using OwnTexts = std::array<std::string, 3>;

int TextSlot(const std::string& infoType)
{
    if (infoType == "NAME")
        return 0;
    if (infoType == "URL")
        return 1;
    if (infoType == "ANNOT")
        return 2;
    return -1;
}

}  // namespace

SuperSpotMetadataServices* GetSuperSpotMetadataServices()
{
    return g_services;
}

SuperSpotMetadataServices* SetSuperSpotMetadataServices(SuperSpotMetadataServices* services)
{
    return std::exchange(g_services, services);
}

bool& ExperimentWindowOpening()
{
    static bool opening = false;
    return opening;
}

void SuperSpotMetadataLoader::LoadSuperSpotMetadata(Experiment& experiment, MultiMatch& multiMatch)
{
    const JournaledExperiment& journal = MultiMatchContextOf(&experiment)->MultiMatchJournal();
    SetProgressText("Loading superspots...");
    SuperSpotMetadataServices* services = GetSuperSpotMetadataServices();
    SuperSpotMetadata* metadata = GetSuperSpotMetadata();
    if (services != nullptr)
        services->UseCore(journal.GetOwnerCore());
    std::optional<int32_t> descriptionKey;
    if (metadata != nullptr)
        descriptionKey = metadata->FindDescriptionKey();
    const int32_t keyId = descriptionKey.value_or(-1);
    const int experimentId = journal.DatabaseId();

    // ---- The superspots of the current set ----
    int created = 0;
    const QueryOutcome setOutcome =
        ForEachRow(db_, "SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ?" + db_.VersionFilter(""),
                   {SqlParam::Int(experimentId)}, [&] {
                       int id = 0;
                       if (!ReadIntOrZero(db_, 1, id))
                           return false;
                       auto superSpot = std::make_unique<SuperSpot>(&multiMatch);
                       superSpot->SetDatabaseId(id);
                       superSpot->SetAnnotationKeyId(keyId);
                       multiMatch.AddSuperSpot(std::move(superSpot));
                       ++created;
                       return true;
                   });
    if (setOutcome == QueryOutcome::StatementFailed) {
        db_.ReportError("", true);
        return;
    }
    if (setOutcome == QueryOutcome::ReadFailed) {
        db_.ReportError("Cannot load a super-spot", true);
        return;
    }
    if (created == 0)
        return;

    SetProgressText("Loading superspot metadata...");
    // Own annotations only, unless a virtual experiment's superspots may take
    // over those of the superspots they share spots with; the first load while
    // its window opens reads only its own.
    const bool ownOnly = !journal.IsBuiltFromOthers() || ExperimentWindowOpening();
    std::string sql;
    SqlParams params;
    if (ownOnly) {
        // The superspots' own rows are those of either object type, and the
        // description key's values whatever their type. Each kind is its own
        // branch, so that every superspot row looks its rows up by the full
        // key (no experiment, type, superspot) and the key's values are read
        // once: a condition that ORs the three lets an engine without
        // statistics walk all rows without an experiment for every
        // superspot, which grows with the database's whole history. UNION
        // keeps each row once, as DISTINCT did.
        const std::string own = "SELECT " + db_.IndexHintAfterSelect("tqti_object_info1", "tqt_object_info") +
                                " ss.ss_id, i.object_id, i.info_type, i.value_str"
                                " FROM tqt_superspot_sets ss CROSS JOIN tqt_object_info i" +
                                db_.IndexHintAfterTable("tqti_object_info1", "i") +
                                " WHERE ss.exper_id = ?" + db_.VersionFilter("ss.") +
                                " AND i.exper_id IS NULL AND i.object_type = ? AND i.object_id = ss.ss_id" +
                                db_.VersionFilter("i.");
        sql = own + " UNION " + own +
              " UNION SELECT i.object_id, i.object_id, i.info_type, i.value_str"
              " FROM tqt_object_info i CROSS JOIN tqt_superspot_sets ss"
              " WHERE i.object_info_id = ? AND i.exper_id IS NULL" +
              db_.VersionFilter("i.") + " AND ss.exper_id = ? AND ss.ss_id = i.object_id" + db_.VersionFilter("ss.");
        params = {SqlParam::Int(experimentId), SqlParam::Text("SUPERSPOT"), SqlParam::Int(experimentId),
                  SqlParam::Text("SUPER_SPOT"), SqlParam::Int(keyId), SqlParam::Int(experimentId)};
    } else {
        sql = "SELECT " + db_.IndexHintAfterSelect("tqti_object_info1", "tqt_object_info") +
              " DISTINCT ss.ss_id, object_id, info_type, value_str FROM tqt_object_info i" +
              db_.IndexHintAfterTable("tqti_object_info1", "i") +
              "    , tqt_spot_superspots s1    , tqt_spot_superspots s2    , tqt_superspot_sets ss"
              " WHERE s1.exper_id = s2.exper_id AND s1.gel_id = s2.gel_id AND s1.spot_id = s2.spot_id"
              "   AND s2.ss_id = ss.ss_id AND ss.exper_id = ?   AND i.exper_id IS NULL " +
              db_.VersionFilter("i.") + " AND i.object_id = s1.ss_id AND i.object_info_id = ? " +
              db_.VersionFilter("ss.") + db_.VersionFilter("s1.") + db_.VersionFilter("s2.");
        params = {SqlParam::Int(experimentId), SqlParam::Int(keyId)};
    }
    sql += db_.QueryOptionSuffix(true);

    // Sorted by superspot id, so that the writing below runs in id order.
    std::map<int32_t, std::map<int32_t, OwnTexts>> ownTexts;
    std::map<int32_t, std::set<int32_t>> annotationSources;
    std::map<int32_t, SuperSpot*> touched;
    const QueryOutcome outcome =
        ForEachRow(db_, sql, params, [&] {
            int superSpotId = 0;
            int objectId = 0;
            std::string infoType;
            std::string value;
            if (!ReadIntOrZero(db_, 1, superSpotId) || !ReadIntOrZero(db_, 2, objectId) ||
                !ReadTextOrEmpty(db_, 3, infoType) || !ReadTextOrEmpty(db_, 4, value) ||
                infoType.size() > kMaxInfoTypeLength || value.size() > kMaxValueLength)
                return false;
            SuperSpot* superSpot = multiMatch.FindSuperSpot(superSpotId);
            if (superSpot == nullptr)
                return true;
            if (const int slot = TextSlot(infoType); slot >= 0) {
                ownTexts[superSpotId][objectId][static_cast<std::size_t>(slot)] = value;
                touched[superSpotId] = superSpot;
                std::string name = superSpot->Name();
                std::string url = superSpot->Url();
                std::string annotation = superSpot->Annotation();
                (slot == 0 ? name : slot == 1 ? url : annotation) = value;
                superSpot->SetTexts(std::move(name), std::move(annotation), std::move(url));
            } else if (infoType == "MD_VALUE_DEF") {
                annotationSources[superSpotId].insert(objectId);
                touched[superSpotId] = superSpot;
            }
            return true;
        });
    if (outcome == QueryOutcome::StatementFailed) {
        db_.ReportError("", true);
        return;
    }
    ExperimentWindowOpening() = false;
    if (outcome == QueryOutcome::ReadFailed) {
        db_.ReportError("Cannot annotations", true);
        return;
    }
    // Without the metadata layer nothing can move: the old texts stay where
    // they are, stored and in memory.
    if (services == nullptr)
        return;

    SetProgressText("Process metadata...");
    // The superspots whose writing failed or was not reached keep what is
    // stored of them, in memory too: their old texts are moved at a later
    // load.
    std::set<int32_t> notMoved;
    bool refused = false;
    for (const auto& [superSpotId, byObject] : ownTexts) {
        SuperSpot* superSpot = touched[superSpotId];
        if (refused) {
            notMoved.insert(superSpotId);
            continue;
        }
        const bool hasTexts = !superSpot->Name().empty() || !superSpot->Url().empty() ||
                              !superSpot->Annotation().empty();
        // The Description values and the endings of the old rows are one
        // change: the old rows end only where their texts are stored anew.
        // A superspot without texts only gets its (empty) Description.
        std::optional<StoredChange> change;
        if (hasTexts)
            change.emplace(&db_, "SPT_ANNOT_UPDATE", experimentId);
        // No row may be ended under the id of a history view or a failure.
        bool moved = !change || change->Begun();
        for (auto it = byObject.begin(); moved && it != byObject.end(); ++it)
            moved = services->SetDescription(superSpotId, it->second[0], it->second[1], it->second[2]);
        const std::string name = superSpot->Name();
        const std::string url = superSpot->Url();
        const std::string annotation = superSpot->Annotation();
        if (moved && change)
            moved = superSpot->LoadAnnotations(change->Operation()) && change->Commit();
        if (!moved) {
            refused = true;
            notMoved.insert(superSpotId);
            // Still stored as they were: the texts stay in memory too.
            superSpot->SetTexts(name, annotation, url);
        }
    }

    if (metadata != nullptr && !refused) {
        for (const auto& [superSpotId, sources] : annotationSources) {
            if (refused || services->HasAnyAnnotation(superSpotId))
                continue;
            std::vector<int32_t> linked;
            for (const int32_t id : sources) {
                if (id != superSpotId)
                    linked.push_back(id);
            }
            if (linked.empty())
                continue;
            for (const int32_t key : services->SuperSpotKeys()) {
                std::vector<SuperSpotAnnotationValue> gathered;
                bool present = false;
                for (const int32_t id : linked) {
                    if (!metadata->IsPresent(id, key))
                        continue;
                    present = true;
                    for (SuperSpotAnnotationValue& value : metadata->ReadValues(id, key))
                        gathered.push_back(std::move(value));
                }
                if (!present)
                    continue;
                // The cache takes the values once they are stored; the first
                // refusal ends the taking over (a later load does it).
                if (!metadata->Store(-1, journal.DatabaseId(), superSpotId, key, gathered)) {
                    refused = true;
                    break;
                }
            }
        }
    }
    if (metadata != nullptr) {
        for (const auto& [superSpotId, superSpot] : touched) {
            if (notMoved.count(superSpotId) == 0)
                superSpot->ReadAnnotations();
        }
    }
    SetProgressText("Loading superspots done");
}
