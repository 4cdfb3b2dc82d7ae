/*
 * Resolves the gel's experiment through its group, with null or 0 without one.
 */
#include "core/Gel.h"

#include "core/GelGroup.h"

Experiment* Gel::GetExperiment() const
{
    return group_ != nullptr ? group_->GetExperiment() : nullptr;
}

int Gel::GetExperimentId() const
{
    return group_ != nullptr ? group_->SourceExperimentId() : 0;
}
