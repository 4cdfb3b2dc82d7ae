// Any bytes given as a superspot annotation file end in "File not valid",
// an import or superspots that could not be matched, never in a crash; the
// annotations of the superspots are then read again from the database. The
// experiment of the fuzz database has two gels and three superspots, numbered
// 1 to 3, so that inputs naming them reach the stored values.

#include "bench/fuzz/FuzzCore.h"
#include "bench/fuzz/FuzzFile.h"
#include "bench/fuzz/FuzzMetadata.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/ObjectAnnotations.h"
#include "model/metadata/SuperSpotAnnotationImport.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSuperSpots = 3;

struct Annotated {
    Experiment* experiment = nullptr;
    std::vector<int> superSpotIds;
};

Annotated MakeExperiment(Core& core)
{
    Annotated made;
    DatabaseManager& db = *core.Database();
    Experiment* experiment = core.CreateExperiment("annotations", 0, 0, false);
    GelGroup* group = experiment != nullptr ? experiment->CreateGroup() : nullptr;
    if (group == nullptr)
        return made;
    experiment->SetAllOperationsAllowed(true);
    std::vector<Gel*> gels;
    for (int g = 0; g < 2; ++g) {
        Gel* gel = group->AddGelForFile("/scans/annotated" + std::to_string(g) + ".tif");
        if (gel == nullptr)
            return made;
        std::vector<std::unique_ptr<DetailedSpot>> owned;
        std::vector<DetailedSpot*> spots;
        for (int id = 1; id <= kSuperSpots; ++id) {
            owned.push_back(std::make_unique<DetailedSpot>(nullptr, 10.0f * id, 20.0f * id, 4.0f, 0, 1.0f));
            owned.back()->id = id;
            spots.push_back(owned.back().get());
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)SpotRowStore(db).StoreSpots(db.BeginOperation("DETECT_SPOTS", experiment->DatabaseId()), *gel, spots, false);
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
        gel->Spots().Unload();
        gel->Spots().EnsureLoaded();
        gels.push_back(gel);
    }
    std::vector<std::unique_ptr<SuperSpot>> owned;
    std::vector<SuperSpot*> superSpots;
    for (int i = 0; i < kSuperSpots; ++i) {
        owned.push_back(std::make_unique<SuperSpot>());
        for (Gel* gel : gels)
            owned.back()->AddSpot(gel, gel->Spots().ItemAt(i));
        superSpots.push_back(owned.back().get());
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SuperSpotRowStore(db).StoreSuperSpotSet(db.BeginOperation("MULTIMATCH_SPOTS", experiment->DatabaseId()),
                                            experiment->DatabaseId(), superSpots, true);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    for (const SuperSpot* superSpot : superSpots)
        made.superSpotIds.push_back(superSpot->DatabaseId());
    experiment->GetMultiMatch().Unload();
    experiment->GetMultiMatch().EnsureLoaded();
    made.experiment = experiment;
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    Core* core = FuzzDatabaseCore();
    if (core == nullptr)
        return 0;
    InstallFuzzMetadata(*core);
    static const Annotated annotated = MakeExperiment(*core);
    if (annotated.experiment == nullptr)
        return 0;
    const AnnotationImportResult imported =
        ImportAnnotationsCsv(*annotated.experiment, WriteFuzzInput(data, size, ".csv"));
    static_cast<void>(AnnotationImportMessage(imported));  // only has to be made without a fault
    // A cold read, as after opening the experiment again.
    ClearMetadataCaches();
    for (const int id : annotated.superSpotIds)
        GetObjectAnnotations(id, 0, kEntitySuperSpot);
    return 0;
}
