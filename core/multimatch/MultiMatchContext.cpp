/*
 * Installing fills one file-local slot and lookups read it, so the conversion must be installed
 * before any context is needed.
 */
#include "core/multimatch/MultiMatchContext.h"

#include "core/base/LinkSlot.h"

namespace {

LinkSlot<Experiment, MultiMatchContext> g_contexts;

}  // namespace

void InstallMultiMatchContextOf(MultiMatchContextOfExperiment conversion)
{
    g_contexts.Install(conversion);
}

MultiMatchContext* MultiMatchContextOf(Experiment* experiment)
{
    return g_contexts.Of(experiment);
}
