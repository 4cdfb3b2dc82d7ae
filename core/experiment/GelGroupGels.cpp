// The group's side of its gels.

#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"

#include <algorithm>

int GelGroup::GetGelCount(bool countAverageToCome)
{
    const int count = GetCount();
    if (!countAverageToCome || count < 2)
        return count;
    for (int i = 0; i < count; ++i) {
        if (Item(i)->IsAverageGel())
            return count;
    }
    return count + 1;
}

void GelGroup::DeleteGel(int operation, Gel* gel)
{
    gel->ImageFileMapping().Close();
    if (experiment_ != nullptr) {
        // A gel of a group borrowed from another experiment has its rows
        // under that experiment's id.
        if (DatabaseManager* db = experiment_->GetOpenDatabase())
            ExperimentStore(*db).DeleteGel(operation, gel->GetExperimentId(), gel->DatabaseId());
        experiment_->ForgetGel(*gel);
    }
    Remove(gel, true);
}
