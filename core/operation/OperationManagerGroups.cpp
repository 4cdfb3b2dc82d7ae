// The group operations of the operation manager.
#include "core/operation/OperationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/experiment/GroupRows.h"
#include "core/base/ProgressScope.h"

namespace {

// What a new group stores in its first save. MoveGroup saves the position bit alone.
constexpr unsigned kNewGroupBits = GelGroup::kNameBit | GelGroup::kPositionBit | GelGroup::kColourBit;

}  // namespace

bool OperationManager::CreateGroup(Experiment& experiment, int sourceExperimentId, int sourceGroupId, bool mfa)
{
    // The stored work-flow step must be known before the operation checks
    // and stores it.
    experiment.EnsureLoaded();
    // Chosen after loading, and by the same test as in DeleteGroup, so adding and removing use
    // matching pairs of codes.
    const int code = experiment.IsBuiltFromOthers() ? OperationCode::ADD_GROUP : OperationCode::CREATE_GROUP;
    return RunOperation(experiment, code, [&](int operation) {
        DatabaseManager* db = experiment.GetOpenDatabase();
        if (db == nullptr)
            return false;
        // The row is made first because the loaded group needs its id; an id of 0 means there is
        // no row, and the work ends before a group is added.
        const int id = GroupRowStore(*db).AddGroupRow(operation, experiment.DatabaseId(), sourceExperimentId,
                                                       sourceGroupId);
        if (id == 0)
            return false;
        // The last argument is the role that CreateMfaGroups sets to 0, 1 or 2; -1 lies outside
        // that range.
        if (!experiment.AddGroup(id, sourceExperimentId, sourceGroupId, -1)->SaveAttributes(operation, kNewGroupBits))
            return false;
        if (mfa)
            experiment.Attributes().SetMfaMode(operation);
        return true;
    });
}

// Works in two passes: all rows are made first, then the loaded groups. If a row fails, no group
// has been added to the experiment yet.
bool OperationManager::CreateMfaGroups(Experiment& experiment, int count)
{
    experiment.EnsureLoaded();
    return RunOperation(experiment, OperationCode::CREATE_MFA_GROUP, [&](int operation) {
        DatabaseManager* db = experiment.GetOpenDatabase();
        if (db == nullptr)
            return false;
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            const int id = GroupRowStore(*db).AddGroupRow(operation, experiment.DatabaseId(), 0, 0);
            if (id == 0)
                return false;
            ids.push_back(id);
        }
        experiment.Attributes().SetMfaMode(operation);
        // With a count of 6 the roles are 0, 1, 2, 0, 1, 2; a count of 4 ends with a lone 0, so
        // whole triplets need a multiple of three.
        for (int i = 0; i < count; ++i) {
            // Roles run IPS, A, B within each triplet.
            if (!experiment.AddGroup(ids[static_cast<std::size_t>(i)], 0, 0, i % 3)
                     ->SaveAttributes(operation, kNewGroupBits))
                return false;
        }
        return true;
    });
}

// The group must belong to an experiment, since that pointer is dereferenced unchecked. A null
// target, or one not found in the experiment, moves the group to the end.
bool OperationManager::MoveGroup(GelGroup& group, GelGroup* target)
{
    Experiment& experiment = *group.GetExperiment();
    experiment.EnsureLoaded();
    return RunOperation(experiment, OperationCode::MOVE_GROUP, [&](int operation) {
        // Both indexes are read before the removal shifts the list. The group takes the index the
        // target had: in A B C D, moving D to B uses index 1 and gives A D B C.
        const int targetIndex = target != nullptr ? experiment.GetGroupIndex(target) : -1;
        const int from = experiment.GetGroupIndex(&group);
        if (from < 0)
            return true;
        // The same group is put back below, so this removal must leave it alive.
        experiment.RemoveAt(from, false);
        if (targetIndex >= 0)
            experiment.InsertAt(targetIndex, &group);
        else
            experiment.Append(&group);
        // One move can shift several groups, so the positions of all are saved, not just that of
        // the moved one.
        for (int i = 0; i < experiment.GetCount(); ++i)
            if (!experiment.Item(i)->SaveAttributes(operation, GelGroup::kPositionBit))
                return false;
        return true;
    });
}

bool OperationManager::DeleteGroup(GelGroup& group)
{
    Experiment& experiment = *group.GetExperiment();
    experiment.EnsureLoaded();
    const int code = experiment.IsBuiltFromOthers() ? OperationCode::REMOVE_GROUP : OperationCode::DELETE_GROUP;
    return RunOperation(experiment, code, [&](int operation) {
        // The stored group is deleted by its ids; this method does not itself take the loaded
        // group off the experiment.
        if (DatabaseManager* db = experiment.GetOpenDatabase())
            ExperimentStore(*db).DeleteGelGroup(operation, experiment.DatabaseId(), group.Id());
        return true;
    });
}
