#include "core/experiment/AverageGel.h"

#include "core/gel/AverageGelImage.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageStore.h"
#include "core/gel/GelLists.h"
#include "core/experiment/GroupRows.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/multimatch/MultiMatch.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

int OrdinaryGelCount(GelGroup& group)
{
    int count = 0;
    for (int i = 0; i < group.GetCount(); ++i) {
        if (!group.Item(i)->IsAverageGel())
            ++count;
    }
    return count;
}

bool AverageGelWanted(GelGroup& group)
{
    const Experiment* experiment = group.GetExperiment();
    return experiment != nullptr && experiment->Settings().Live().CreateAverageGelImages &&
           OrdinaryGelCount(group) >= 2;
}

std::string AnnotationOf(const GelGroup& group, const Experiment& experiment)
{
    const CoreParameters& settings = experiment.Settings().Live();
    std::string text = settings.ArtificialAverageImage ? "Spot" : "Pixel";
    text += "-mean based average gel for group '" + group.Name() + "' in experiment '" + experiment.Name() + "'.\n";
    text += " Average spot percentage is " + std::to_string(settings.AverageSpotPercentage) + "%.";
    return text;
}

// Step 3: drops the average gels the group should not keep and readies the
// one it keeps (the last one) for new content; the kept one, or null.
Gel* KeepAtMostOneAverageGel(GelGroup& group, int operation, bool wanted)
{
    Experiment& experiment = *group.GetExperiment();
    DatabaseManager* db = experiment.GetOpenDatabase();
    Gel* kept = nullptr;
    for (int i = group.GetCount() - 1; i >= 0; --i) {
        Gel* gel = group.Item(i);
        if (!gel->IsAverageGel())
            continue;
        if (!wanted || kept != nullptr) {
            group.DeleteGel(operation, gel);
            continue;
        }
        kept = gel;
        gel->DetachFromExperiment();
        if (db != nullptr && gel->DatabaseId() > 0)
            ExperimentStore(*db).DeleteGelData(operation, gel->GetExperimentId(), gel->DatabaseId());
    }
    return kept;
}

// Step 5: a new average gel at the head of the group, stored with its image
// path, its text in its Description.
Gel* AddAverageGel(GelGroup& group, int operation)
{
    Experiment& experiment = *group.GetExperiment();
    std::string name = group.Name();
    SanitizeFileName(name);
    SetProgressText("Create average gel '" + name + "'");
    auto owned = std::make_unique<Gel>(&group, 0);
    owned->SetAverageGel(true);
    owned->SetPreparedImage(true);
    Gel* gel = owned.release();
    group.InsertAt(0, gel);
    experiment.GetMultiMatch().RefreshGelList();
    if (DatabaseManager* db = experiment.GetOpenDatabase())
        GroupRowStore(*db).AddGelRow(operation, *gel);
    gel->MakeImageFilePath(operation, name + "(Average)");
    // Its text once, as its Description: an ANNOT copy would move there a
    // second time at the next load.
    static_cast<void>(gel->Info().SetDescriptionText(AnnotationOf(group, experiment)));  // else kept as ANNOT
    return gel;
}

// Step 9: the match (average gel, gel) joins every superspot's spots on the
// two gels by primary vectors; its meshes are computed from them and stored.
void MatchThroughSuperSpots(Experiment& experiment, Gel& average, Gel& gel, int operation)
{
    PairMatch* match = experiment.GetMatchMatrix().GetOrCreateMatch(0, &average, &gel);
    if (match == nullptr)
        return;
    for (SuperSpot* superSpot : experiment.GetMultiMatch().SuperSpots()) {
        Spot* onGel = superSpot->GetSpotOnGel(&gel);
        Spot* onAverage = superSpot->GetSpotOnGel(&average);
        if (onGel != nullptr && onAverage != nullptr)
            match->AddVector(-1, onGel, onAverage, MatchVector::kPrimary);
    }
    // False on a cancel, which the caller reads, or a refusal the manager reported.
    static_cast<void>(match->Recompute(operation, false, true));
}

// Step 11 without the artificial image: each gel warped onto the average
// gel's frame adds its share of the pixel mean.
void AddWarpedGel(Experiment& experiment, Gel& average, Gel& gel, Image16& sum, int gelCount)
{
    PairMatch* match = experiment.GetMatchMatrix().FindMatch(&average, &gel);
    if (match == nullptr)
        return;
    SetProgressText("Transforming image (" + gel.GetName() + ") ...");
    // The warp target is a gel of no group, so that nothing lists it.
    Gel warped(nullptr, 0);
    matchanalysis::ComputeWarpForMatch(average.GetCore(), *match, warped);
    match->Unload();
    AddMeanShare(sum, warped.RawImage(), gelCount);
}

}  // namespace

void CreateAverageGel(GelGroup& group, int operation)
{
    Experiment* experiment = group.GetExperiment();
    if (experiment == nullptr)
        return;
    const int gelCount = OrdinaryGelCount(group);
    const bool wanted = AverageGelWanted(group);
    SetProgressText("Creating average gel...");
    Gel* average = KeepAtMostOneAverageGel(group, operation, wanted);
    YieldForProgress();
    if (!wanted)
        return;
    if (average == nullptr)
        average = AddAverageGel(group, operation);

    // The frame of the average image holds every gel; a puzzle gel's
    // gradient shift widens it.
    GelList gels;
    for (int i = 0; i < group.GetCount(); ++i)
        gels.push_back(group.Item(i));
    SortByPuzzleFraction(gels);
    GelList acquired;
    int rows = 0;
    int columns = 0;
    for (Gel* gel : gels) {
        if (gel == average)
            continue;
        // The use count rises either way and is released below; a gel whose
        // image cannot be had adds no pixels.
        static_cast<void>(gel->AcquireImage());
        acquired.push_back(gel);
        rows = std::max(rows, gel->RawImage().height);
        columns = std::max(columns, gel->RawImage().width);
    }
    if (!gels.empty())
        columns += gels.back()->GetPuzzleGradientValue();

    Image16 sum;
    if (sum.InitSized(rows, columns))
        sum.Fill(0);
    // A kept average gel's raw image was a view of its old image file;
    // Assign lets go of that view.
    average->RawImage().Assign(sum);

    experiment->GetMultiMatch().CreateSpotsFromSuperSpots(operation, gels, average);
    YieldForProgress();
    for (Gel* gel : acquired)
        MatchThroughSuperSpots(*experiment, *average, *gel, operation);

    SetProgressText("Creating average image...");
    if (experiment->Settings().Live().ArtificialAverageImage) {
        std::vector<const Spot*> spots;
        for (int i = 0; i < average->Spots().GetCount(); ++i)
            spots.push_back(&average->Spots()[i]);
        RenderSpotsImage(sum, spots);
    } else {
        for (Gel* gel : acquired)
            AddWarpedGel(*experiment, *average, *gel, sum, gelCount);
    }

    average->RawImage().Assign(sum);
    average->MarkImageChanged();
    average->ComputeIntensityRange(average->RawImage());
    // The average's pixels are the sum just assigned: it has them.
    static_cast<void>(average->AcquireImage());
    acquired.push_back(average);
    for (Gel* gel : acquired)
        gel->ReleaseImage();

    static_cast<void>(SaveGelImage(operation, *average));  // a failed save was shown as "Cannot save gel"
    average->Info().SaveAttributes(operation);
}
