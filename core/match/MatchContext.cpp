/*
 * Keeps one installed conversion through which match code reaches an experiment's context without
 * including the experiment's header.
 */
#include "core/match/MatchContext.h"

#include "core/base/LinkSlot.h"

namespace {

LinkSlot<Experiment, MatchContext> g_contexts;

}  // namespace

void InstallMatchContextOf(MatchContextOfExperiment conversion)
{
    g_contexts.Install(conversion);
}

MatchContext* MatchContextOf(Experiment* experiment)
{
    return g_contexts.Of(experiment);
}
