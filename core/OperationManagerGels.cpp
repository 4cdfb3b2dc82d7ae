// The journaled operations on gels: adding, deleting and moving them, their
// MFA triplets, and the changes of their images and crop polygons.

#include "core/OperationManager.h"

#include "core/Experiment.h"
#include "core/ExperimentStore.h"
#include "core/ExperimentView.h"
#include "core/Gel.h"
#include "core/GelGroup.h"
#include "core/GelImageStore.h"
#include "core/GelLists.h"
#include "core/GroupRows.h"
#include "core/OperationScope.h"
#include "core/ProgressScope.h"

#include <algorithm>
#include <set>

namespace {

// Returns 0 when no gel has a positive index, so that the caller's + 1 numbers the first set 1.
// Index 0 marks a gel that belongs to no set.
int LargestMfaIndex(Experiment& experiment)
{
    int largest = 0;
    for (Gel* gel : CollectExperimentGels(experiment))
        largest = std::max(largest, gel->GetMfaIndex());
    return largest;
}

}  // namespace

// Returns true once the operation has begun and the list is worked through. Gels that end up
// without a database id are passed over and do not turn the result into false.
bool OperationManager::AddGels(Experiment& experiment, const std::vector<Gel*>& gels, bool mfa)
{
    experiment.EnsureLoaded();
    OperationScope scope(experiment);
    if (!scope.Begin(mfa ? OperationCode::ADD_MFA_GELS : OperationCode::ADD_GEL))
        return false;
    const int operation = scope.OperationId();
    DatabaseManager* db = experiment.GetOpenDatabase();
    SetProgressText("Add gels");
    for (Gel* gel : gels) {
        SetProgressText("Add gel " + gel->GetName());
        // With no open database no row is added, so a gel gets past the id check below only if it
        // already had an id.
        if (db != nullptr)
            GroupRowStore(*db).AddGelRow(operation, *gel);
        // A gel without a row would store its values under no gel.
        if (gel->DatabaseId() == 0)
            continue;
        LocateGelImage(*gel);
        // A gel whose image could not be copied keeps pointing at its source,
        // so that it can be found and loaded later.
        if (!SaveGelImage(operation, *gel))
            gel->Info().StoreFilePath(operation);
        gel->Info().SaveAttributes(operation);
        // The index and the IPS mark are read from the gel itself, so the caller must have set
        // them before the call. This step only writes them under the operation.
        if (mfa)
            gel->Info().SetMfaInfo(operation, gel->GetMfaIndex(), gel->IsIpsGel());
    }
    return true;
}

// Removal goes through each gel's group; a gel without one is skipped. The view is told once after
// the loop rather than for each gel.
bool OperationManager::DeleteGels(Experiment& experiment, const std::vector<Gel*>& gels)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::REMOVE_GELS))
        return false;
    SetProgressText("Delete Gels");
    for (Gel* gel : gels) {
        SetProgressText("Delete gel " + gel->GetName());
        if (GelGroup* group = gel->Group())
            group->DeleteGel(scope.OperationId(), gel);
    }
    if (ExperimentView* view = experiment.View())
        view->OnObjectChanged(nullptr, true);
    return true;
}

bool OperationManager::MoveGels(GelGroup& target, const std::vector<Gel*>& gels, Gel* targetGel)
{
    // Dereferenced without a check: target must already belong to an experiment.
    Experiment& experiment = *target.GetExperiment();
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::MOVE_GEL))
        return false;
    for (Gel* gel : gels) {
        if (gel == targetGel)
            continue;
        // Looked up again for each gel because every insertion shifts targetGel. Gels X and Y from
        // another group, put at C in A, B, C, use index 2 and then 3 and so keep their order. A
        // negative index, as with no targetGel, appends.
        const int index = targetGel != nullptr ? target.IndexOf(targetGel) : -1;
        if (GelGroup* from = gel->Group()) {
            // Its look-up entries name its old group.
            experiment.ForgetGel(*gel);
            // The same object is inserted into target below, so it has to outlive its removal
            // here.
            from->Remove(gel, false);
        }
        if (index >= 0)
            target.InsertAt(index, gel);
        else
            target.Append(gel);
        gel->SetGroup(&target);
    }
    // Positions are saved for the whole of target, since one insertion moves each gel behind it.
    for (int i = 0; i < target.GetCount(); ++i)
        target.Item(i)->Info().SaveGroupPosition(scope.OperationId());
    return true;
}

// Gives all the gels one new common index and marks the first of them as the IPS gel, so the order
// of the list matters. If the largest index in use is 4, they all get 5.
bool OperationManager::SetMfaTriplet(Experiment& experiment, const std::vector<Gel*>& gels)
{
    // Checked before the scope opens, so a list too short to form a set begins no operation.
    if (gels.size() < 2)
        return false;
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::SET_MFA_TRIPLET))
        return false;
    // Taken over the whole experiment, not just the given gels, so that the new set cannot share
    // its number with an existing one.
    const int index = LargestMfaIndex(experiment) + 1;
    for (size_t i = 0; i < gels.size(); ++i)
        gels[i]->Info().SetMfaInfo(scope.OperationId(), index, i == 0);
    return true;
}

// Works in two passes: the IPS mark is cleared in each set touched, then given to the listed gels.
// If gel 1 holds the mark in the set of gels 1, 2 and 3, passing gel 3 leaves it on gel 3 alone.
bool OperationManager::SetMfaIpsImages(Experiment& experiment, const std::vector<Gel*>& gels)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::SET_MFA_IPS_IMAGES))
        return false;
    std::set<int> indexes;
    for (Gel* gel : gels) {
        // Index 0 is kept out, or the clearing pass would unmark every gel that belongs to no set.
        if (gel->GetMfaIndex() != 0)
            indexes.insert(gel->GetMfaIndex());
    }
    for (Gel* gel : CollectExperimentGels(experiment)) {
        if (indexes.count(gel->GetMfaIndex()) != 0)
            gel->Info().SetMfaInfo(scope.OperationId(), gel->GetMfaIndex(), false);
    }
    // Must follow the clearing pass, which would otherwise wipe the marks set here.
    for (Gel* gel : gels)
        gel->Info().SetMfaInfo(scope.OperationId(), gel->GetMfaIndex(), true);
    return true;
}

// Only the given gels leave their set; others with the same index keep it.
bool OperationManager::ResetMfaInfo(Experiment& experiment, const std::vector<Gel*>& gels)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::RESET_MFA_INFO))
        return false;
    for (Gel* gel : gels)
        gel->Info().SetMfaInfo(scope.OperationId(), 0, false);
    return true;
}

bool OperationManager::InvertImages(Experiment& experiment, const std::vector<Gel*>& gels)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::INVERT_IMAGES))
        return false;
    for (Gel* gel : gels)
        gel->InvertImage(scope.OperationId());
    return true;
}

bool OperationManager::RotateImages(Experiment& experiment, const std::vector<Gel*>& gels, bool clockwise,
                                    bool quarterTurn, double degrees)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::ROTATE_IMAGES))
        return false;
    for (Gel* gel : gels) {
        // A quarter turn ignores degrees. Otherwise the direction becomes the sign: 15 degrees
        // clockwise is passed as 15, anticlockwise as -15.
        if (quarterTurn)
            gel->Rotate90(scope.OperationId(), clockwise);
        else
            gel->RotateImage(scope.OperationId(), clockwise ? degrees : -degrees);
    }
    return true;
}

bool OperationManager::FlipImages(Experiment& experiment, const std::vector<Gel*>& gels, bool leftRight)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::FLIP_IMAGES))
        return false;
    for (Gel* gel : gels)
        gel->FlipImage(scope.OperationId(), leftRight);
    return true;
}

// The caller picks the operation code. A null polygon saves each gel's present crop polygon as it
// stands.
bool OperationManager::SetCropPolygon(Experiment& experiment, const std::vector<Gel*>& gels,
                                      const OutlinePolygon* polygon, int code)
{
    OperationScope scope(experiment);
    if (!scope.Begin(code))
        return false;
    for (Gel* gel : gels) {
        // Held by reference, so that Assign changes the gel's own polygon and the save below sees
        // the new one.
        OutlinePolygon& crop = gel->Info().CropPolygon();
        if (polygon != nullptr) {
            // A gel that already has this polygon is neither changed nor saved again.
            if (crop.Equals(*polygon))
                continue;
            crop.Assign(*polygon);
        }
        gel->Info().SaveCropPolygon(scope.OperationId());
    }
    return true;
}
