// The journaled operations on gels: adding, deleting and moving them, their
// MFA triplets, and the changes of their images and crop polygons.

#include "core/operation/OperationManager.h"

#include "core/base/CoreServices.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/ExperimentView.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageStore.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationScope.h"
#include "core/experiment/GroupRows.h"
#include "core/base/ProgressScope.h"

#include <algorithm>
#include <set>

namespace {

int LargestMfaIndex(Experiment& experiment)
{
    int largest = 0;
    for (Gel* gel : CollectExperimentGels(experiment))
        largest = std::max(largest, gel->GetMfaIndex());
    return largest;
}

// The gels whose image may be turned or mirrored. A gel with spots is refused
// (they would no longer lie on the image) and the user told, before the
// operation is opened: a refusal leaves nothing in the journal.
std::vector<Gel*> TransformableGels(const std::vector<Gel*>& gels)
{
    std::vector<Gel*> free;
    for (Gel* gel : gels) {
        if (!gel->HasSpots()) {
            free.push_back(gel);
            continue;
        }
        if (CoreServices* core = gel->GetCore())
            core->Ask("Please delete spots before transforming the image", true, false);
    }
    return free;
}

}  // namespace

bool OperationManager::AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa,
                               std::vector<Gel*>* unstoredImages)
{
    if (gels.empty())
        return true;
    experiment.EnsureLoaded();
    const bool done = RunOperation(experiment, mfa ? OperationCode::ADD_MFA_GELS : OperationCode::ADD_GEL, [&](int operation) {
        DatabaseManager* db = experiment.GetOpenDatabase();
        SetProgressText("Add gels");
        for (Gel* gel : gels) {
            SetProgressText("Add gel " + gel->GetName());
            if (db != nullptr)
                GroupRowStore(*db).AddGelRow(operation, *gel);
            // A gel without a row would store its values under no gel.
            if (gel->DatabaseId() == 0)
                continue;
            LocateGelImage(*gel);
            // A gel whose image could not be copied keeps pointing at its
            // source, so that it can be found and loaded later.
            if (!SaveGelImage(operation, *gel)) {
                gel->Info().StoreFilePath(operation);
                if (unstoredImages != nullptr)
                    unstoredImages->push_back(gel);
            }
            gel->Info().SaveAttributes(operation);
            if (mfa)
                gel->Info().SetMfaInfo(operation, gel->GetMfaIndex(), gel->IsIpsGel());
        }
        return true;
    });
    if (mfa)
        experiment.FollowMfaLinks();
    return done;
}

bool OperationManager::DeleteGels(Experiment& experiment, const std::vector<Gel*>& gels)
{
    if (gels.empty())
        return true;
    const bool done = RunOperation(experiment, OperationCode::REMOVE_GELS, [&](int operation) {
        SetProgressText("Delete Gels");
        for (Gel* gel : gels) {
            SetProgressText("Delete gel " + gel->GetName());
            if (GelGroup* group = gel->Group())
                group->DeleteGel(operation, gel);
        }
        if (ExperimentView* view = experiment.View())
            view->OnObjectChanged(nullptr, true);
        return true;
    });
    // The last linked gels may have gone.
    experiment.FollowMfaLinks();
    return done;
}

bool OperationManager::MoveGels(GelGroup& target, const std::vector<Gel*>& gels, Gel* targetGel)
{
    if (gels.empty())
        return true;
    Experiment& experiment = *target.GetExperiment();
    return RunOperation(experiment, OperationCode::MOVE_GEL, [&](int operation) {
        for (Gel* gel : gels) {
            if (gel == targetGel)
                continue;
            const int index = targetGel != nullptr ? target.IndexOf(targetGel) : -1;
            if (GelGroup* from = gel->Group()) {
                // Its look-up entries name its old group.
                experiment.ForgetGel(*gel);
                from->Remove(gel, false);
            }
            if (index >= 0)
                target.InsertAt(index, gel);
            else
                target.Append(gel);
            gel->SetGroup(&target);
        }
        for (int i = 0; i < target.GetCount(); ++i)
            target.Item(i)->Info().SaveGroupPosition(operation);
        return true;
    });
}

bool OperationManager::SetMfaTriplet(Experiment& experiment, const std::vector<Gel*>& gels)
{
    if (gels.size() < 2)
        return false;
    const bool done = RunOperation(experiment, OperationCode::SET_MFA_TRIPLET, [&](int operation) {
        const int index = LargestMfaIndex(experiment) + 1;
        for (size_t i = 0; i < gels.size(); ++i)
            gels[i]->Info().SetMfaInfo(operation, index, i == 0);
        return true;
    });
    experiment.FollowMfaLinks();
    return done;
}

bool OperationManager::SetMfaIpsImages(Experiment& experiment, const std::vector<Gel*>& gels)
{
    if (gels.empty())
        return true;
    return RunOperation(experiment, OperationCode::SET_MFA_IPS_IMAGES, [&](int operation) {
        std::set<int> indexes;
        for (Gel* gel : gels) {
            if (gel->GetMfaIndex() != 0)
                indexes.insert(gel->GetMfaIndex());
        }
        for (Gel* gel : CollectExperimentGels(experiment)) {
            if (indexes.count(gel->GetMfaIndex()) != 0)
                gel->Info().SetMfaInfo(operation, gel->GetMfaIndex(), false);
        }
        for (Gel* gel : gels)
            gel->Info().SetMfaInfo(operation, gel->GetMfaIndex(), true);
        return true;
    });
}

bool OperationManager::ResetMfaInfo(Experiment& experiment, const std::vector<Gel*>& gels)
{
    const bool done = ForEachGel(experiment, OperationCode::RESET_MFA_INFO, gels,
                                 [](int operation, Gel& gel) { gel.Info().SetMfaInfo(operation, 0, false); });
    experiment.FollowMfaLinks();
    return done;
}

bool OperationManager::InvertImages(Experiment& experiment, const std::vector<Gel*>& gels)
{
    return ForEachGel(experiment, OperationCode::INVERT_IMAGES, gels,
                      [](int operation, Gel& gel) { gel.InvertImage(operation); });
}

bool OperationManager::RotateImages(Experiment& experiment, const std::vector<Gel*>& gels, bool clockwise,
                                    bool quarterTurn, double degrees)
{
    // A refusal of the operation itself is told before any of a gel.
    if (gels.empty() || !CheckOperationAllowed(experiment, OperationCode::ROTATE_IMAGES))
        return gels.empty();
    return ForEachGel(experiment, OperationCode::ROTATE_IMAGES, TransformableGels(gels), [&](int operation, Gel& gel) {
        if (quarterTurn)
            gel.Rotate90(operation, clockwise);
        else
            gel.RotateImage(operation, clockwise ? degrees : -degrees);
    });
}

bool OperationManager::FlipImages(Experiment& experiment, const std::vector<Gel*>& gels, bool leftRight)
{
    if (gels.empty() || !CheckOperationAllowed(experiment, OperationCode::FLIP_IMAGES))
        return gels.empty();
    return ForEachGel(experiment, OperationCode::FLIP_IMAGES, TransformableGels(gels),
                      [&](int operation, Gel& gel) { gel.FlipImage(operation, leftRight); });
}

bool OperationManager::SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels,
                                      const OutlinePolygon* polygon, int code)
{
    // A polygon that is not complete is never stored: applied, it would
    // take every spot of the gel out of the analysis. Refused before the
    // operation begins, so that the journal keeps nothing of it.
    if (polygon != nullptr && !polygon->MayBeStored())
        return false;
    // Gels that have the polygon already are left alone; when that is every
    // gel, there is nothing to journal.
    std::vector<Gel*> changing;
    for (Gel* gel : gels) {
        if (polygon == nullptr && !gel->Info().CropPolygon().MayBeStored())
            return false;
        if (polygon == nullptr || !gel->Info().CropPolygon().Equals(*polygon))
            changing.push_back(gel);
    }
    return ForEachGel(experiment, code, changing, [&](int operation, Gel& gel) {
        if (polygon != nullptr)
            gel.Info().CropPolygon().Assign(*polygon);
        gel.Info().SaveCropPolygon(operation);
        gel.ApplyCropPolygonToSpots();
        if (Experiment* owner = gel.GetExperiment())
            owner->GetMatchMatrix().InvalidateMatchesOfGel(operation, &gel, true);
    });
}
